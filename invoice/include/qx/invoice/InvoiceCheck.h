#pragma once
// Sheet checks of the invoice templates. Before an invoice sheet is saved (or voided, or a
// hand-written invoice changed) the check class of its template number reads sheet 0 of the
// filled sheet and reports each missing or out-of-range value as one line; nothing is saved while
// a line is reported.
//
// TCheckInvCell runs the check of a template number and prefixes each line with the number
// ("2/汇率不能为空！"); TShowInvError shows the collected lines as a tree in the check-result dialog.
#include "qx/WriteFailure.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QTreeWidget;

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TInvoiceTrans;
class TCellPos;
}  // namespace qx::common

namespace qx::invoice {

// What the operator reads when a check could not run (its positions map could not be read, a
// look-up failed): the failure with its cause, never a verdict on the sheet.
QString checkFailureText(const std::exception &e);

// The base of the check classes. Both operations are abstract: calling them on the base raises.
class TInvoiceCellControl {
public:
    TInvoiceCellControl() = default;
    virtual ~TInvoiceCellControl() = default;
    TInvoiceCellControl(const TInvoiceCellControl &) = delete;
    TInvoiceCellControl &operator=(const TInvoiceCellControl &) = delete;

    // Checks the open workbook (always sheet 0) and appends one bare message per fault.
    virtual void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors);
    // Appends the sheets to check and their titles: "0" and "主表".
    virtual void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles);

    // The invoice context of the run (not owned); its single-invoice limit drives the face-value rule.
    common::TInvoiceTrans *Trans = nullptr;

    // The clock the date rules compare with (the invoice services' clock).
    static QDateTime now();
};

// The text of a cell without leading and trailing blanks and control characters.
QString trimmedCell(cell::SheetOps &cell, int col, int row);

// Templates 001 to 008 and 010 to 012: four layouts, one class each, inherited by the others.
class T_Check_1 : public TInvoiceCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
};
class T_Check_2 : public TInvoiceCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
};
class T_Check_3 : public TInvoiceCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
};
class T_Check_4 : public TInvoiceCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
};
class T_Check_5 : public T_Check_1 {};
class T_Check_6 : public T_Check_2 {};
class T_Check_7 : public T_Check_3 {};
class T_Check_8 : public T_Check_4 {};
class T_Check_10 : public T_Check_2 {};
class T_Check_11 : public T_Check_3 {};
class T_Check_12 : public T_Check_4 {};

// Template 009, the roll template.
class T_Check_9 : public TInvoiceCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
};
// Template 013 (mobile office) and 014 (housing administration).
class T_Check_13 : public TInvoiceCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
};
class T_Check_14 : public TInvoiceCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
};
// Template 018, hand-written invoices.
class T_Check_18 : public TInvoiceCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
};

// The checks that read the sheet by named positions: the map of their template ("020", "021" or
// "022"), named after the template file with ".xml" in place of ".cll", is loaded by the
// constructor and bound to the checked control at check time.
class TNamedPosCheck : public TInvoiceCellControl {
public:
    explicit TNamedPosCheck(const QString &mapTemplate);
    ~TNamedPosCheck() override;
    // The constructor raises qx::ReadError when the positions cannot be read: every rule would
    // read empty cells and report faults the sheet does not have.
    void PSetCheckTitle(cell::SheetOps &cell, int templateNo, QStringList &sheets, QStringList &titles) override;
    std::unique_ptr<common::TCellPos> CellPos;
};
// Real-estate invoice (020) and the network invoices of the real-estate library: penalty (101),
// stub record (102) and reversal (103), all on the positions of template 020.
class T_Check_20 : public TNamedPosCheck {
public:
    T_Check_20();
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
};
class T_Check_101 : public TNamedPosCheck {
public:
    T_Check_101();
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
};
class T_Check_102 : public TNamedPosCheck {
public:
    T_Check_102();
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
};
class T_Check_103 : public TNamedPosCheck {
public:
    T_Check_103();
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
};
// Auction service (021) and vehicle or vessel trading service (022).
class T_Check_21 : public TNamedPosCheck {
public:
    T_Check_21();
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
};
class T_Check_22 : public TNamedPosCheck {
public:
    T_Check_22();
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
};

class T_InvoiceClassFactory {
public:
    // A new check object of the template number (1 to 14, 18, 20, 21, 22, 101, 102, 103), owned by
    // the caller; null for any other number.
    static std::unique_ptr<TInvoiceCellControl> GetInvoiceClass(int templateNo);
};

class TCheckInvCell {
public:
    // Runs the check of the template number on the control and appends the fault lines
    // ("<number>/<message>") to `errors`. True when nothing was found, and when the number has no
    // check class (after the warning "没有找到对应的校验类"); false when a line was added. An
    // exception inside the check passes to the caller (the check object is freed first).
    bool fCheckCellData(common::TInvoiceTrans *trans, int templateNo, cell::SheetOps &cell, QStringList &errors);
    // The walk over the sheets with the check object already in CheckControl.
    [[nodiscard]] bool fCheckCellNew(int templateNo, cell::SheetOps &cell, QStringList &errors);

    std::unique_ptr<TInvoiceCellControl> CheckControl;
};

class TShowInvError {
public:
    // Shows the fault lines as a tree in a modal check-result dialog and returns when it closes.
    void ShowCheckError(QStringList &errors);
    // The tree: "发票错误信息" with one category node per template family, each holding its
    // messages in the order found. A line whose number is not a number raises ConvertError; a
    // number outside the families adds nothing.
    static void fillTree(QTreeWidget *tree, const QStringList &errors);
    // The category title of a template number, "" when it has none.
    static QString categoryTitle(int templateNo);
};

}  // namespace qx::invoice
