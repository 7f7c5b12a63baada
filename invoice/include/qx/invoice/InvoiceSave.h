#pragma once
// Saving a filled invoice sheet. The insert statements of an invoice stand in the last three
// columns of sheet 0 of its template; with C the sheet's column count (GetCols) and R its row
// count (GetRows), rows 1 to R-1 are examined:
//   column C-1: the main statement (an insert into CN_UPINVOICEINFO), run for every row that has one;
//   column C-3: a settlement item statement, run when column 14 of the row is filled;
//   column C-2: a collected-on-behalf statement, run when column 9 of the row is filled.
// A statement is a constant text of the template (a formula there is refused): one insert into one
// of the allowed tables, checked against the schema, whose values are named parameters only:
//   - the common values of the invoice record: CUL_FILECODE, ZBI_INVOICECODE, CUL_BANKCODE,
//     CUL_INVOICETYPE, CUL_IFRECVSOURINVOICE, CUL_INVOICESTATE, CUL_IFPATCHINVOICE,
//     CUL_BLANKOUTUSER, CUL_BLANKOUTDATE, CUL_CURRENTUNLOCKDATE, CUL_IFEXCEPTION,
//     CUL_BLANKOUTUSERNAME, ZBTAX_DATE (a main statement declares all thirteen; item and
//     collected-on-behalf statements declare CUL_FILECODE and ZBTAX_DATE);
//   - a cell of sheet 0 by its A1 address (":D9"): a text as text, a number as a number, a date
//     cell as "YYYY-MM-DD" (or "YYYY-MM-DD HH:MM:SS" when the cell shows a time), an empty cell as
//     an empty text (NULL in a numeric cell).
// Everything runs in one transaction with the number taken out of stock.
#include "qx/common/InvoiceRecords.h"
#include "qx/db/Db.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

namespace qx::cell {
class Workbook;
}

namespace qx::invoice {

// A template statement that cannot be run (not a plain insert, a table that is not allowed, a
// formula in the statement cell, a value that is no cell).
class TemplateStatementError : public std::runtime_error {
public:
    explicit TemplateStatementError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum class StatementKind { Main, Item, Collected };

struct SaveOptions {
    // 0: a new invoice (its number is taken out of stock); 1: a re-save of a stored invoice (its
    // rows are deleted first and nothing is taken out of stock).
    int saveMode = 0;
    // The sum check (total against items and collected-on-behalf rows); the roll template has none.
    bool sumCheck = true;
    // Where the invoice code and number of the saved invoice stand.
    int codeCol = 4, codeRow = 7, numberCol = 4, numberRow = 8;
    // The tax office id handed to the stock book.
    QString taxOfficeId;
    // The tables the template statements may insert into.
    QStringList tables{QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CN_UPINVOICEINFO_ITEM"),
                       QStringLiteral("CN_UPINVOICEINFO_REPITEM")};
    // Values bound by name in place of the record's common values and of cells (stub records carry
    // their own type, flags, void data and issue date; a hand-written invoice its voider, blank-out
    // date and source invoice); a name the statement does not declare is not bound.
    QVariantMap values;
    // Writes that belong to this invoice (the external data record it was issued from, marked
    // issued): run inside the save's transaction before its commit, so that a failure of theirs
    // fails the save and nothing of it stays.
    std::function<void(db::Connection &)> alongside;
};

// The statement column of a kind on a sheet with `cols` columns (GetCols).
int statementColumn(StatementKind kind, int cols);

// Prepares the statement text of a template cell with its values bound. Raises
// TemplateStatementError or db::Error.
db::Query prepareTemplateStatement(db::Connection &conn, const cell::Workbook &book, const QString &text,
                                   StatementKind kind, const common::TCN_UPINVOICEINFO &rec, const SaveOptions &opt);

// The sum check inside the save's transaction: the invoice's CUL_SUMRMB less the sums of its item
// and collected-on-behalf rows lies strictly between -1 and 1 yuan. A missing sum of rows counts
// as 0; no invoice row and a missing total answer false; a sum that cannot be read raises
// db::Error (the save says it with its cause).
[[nodiscard]] bool CheckInvoiceTax(db::Connection &conn, const QString &fileCode);

// The message of a stock take-out result, "" for 0.
QString stockOutMessage(int result);

// Saves the invoice of sheet 0 of `book` with the record's common values: true when committed.
// Every refusal shows its message (through the dialogs service) and leaves nothing written. A new
// invoice (save mode 0) whose record has no key yet draws its key inside the save's transaction
// into rec.CUL_FILECODE; a save that does not commit leaves the key empty and the counter as it was.
bool saveInvoiceSheet(db::Connection &conn, const cell::Workbook &book, common::TCN_UPINVOICEINFO &rec,
                      const SaveOptions &opt);

}  // namespace qx::invoice
