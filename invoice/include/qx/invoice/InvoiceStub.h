#pragma once
// One issued invoice in memory (TInvoiceEntity) and its reader (TInvoiceStub): from the invoice
// database by code and number, or from sheet 0 of an invoice sheet of one of the four ordinary
// layouts; and the check of a reversal invoice against the invoice it reverses.
#include "qx/common/InvoiceRecords.h"
#include "qx/db/Db.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qx::cell {
class SheetOps;
}

namespace qx::invoice {

class TInvoiceEntity {
public:
    TInvoiceEntity();
    std::unique_ptr<common::TCN_UPINVOICEINFO> InvoiceMain;
    std::vector<std::unique_ptr<common::TCN_UPINVOICEINFO_ITEM>> ItemList;
    std::vector<std::unique_ptr<common::TCN_UPINVOICEINFO_REPITEM>> RepItemList;

    void PAddUPINVOICEINFO_ITEM(std::unique_ptr<common::TCN_UPINVOICEINFO_ITEM> item);
    void PAddUPINVOICEINFO_REPITEM(std::unique_ptr<common::TCN_UPINVOICEINFO_REPITEM> item);
    void P_freeList();
};

class TInvoiceStub {
public:
    explicit TInvoiceStub(db::Connection &conn) : Connection(conn) {}
    db::Connection &Connection;

    // Empties the entity's key.
    static void Pclear(TInvoiceEntity &entity);
    // Reads the stored invoice of the entity's code and number: false unless exactly one row; a
    // read the database refuses raises.
    [[nodiscard]] bool fbSearchrinvoice(TInvoiceEntity &entity);
    // Reads an invoice from sheet 0 for layout 1 (yuan), 2 (foreign currency), 3 (freight in
    // yuan) or 4 (freight in foreign currency); any other layout reads nothing.
    static void pReadInputInfo(TInvoiceEntity &entity, const cell::SheetOps &cell, int layout);
    // Compares a reversal invoice with its source invoice; the differences are appended to
    // `messages`. True when `messages` is empty afterwards.
    [[nodiscard]] bool flstCheckOffset(TInvoiceEntity &reversal, QStringList &messages);

    // One field of the main record read from the sheet: the cell (column, row) of each layout, or
    // a fixed text when the column is 0.
    struct SheetField {
        int field;  // text index of TCN_UPINVOICEINFO
        struct Source {
            int col, row;
            const char *fixed;
        } layouts[4];
    };
    static const std::vector<SheetField> &sheetFields();
};

}  // namespace qx::invoice
