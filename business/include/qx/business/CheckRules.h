#pragma once
// What every check-rule class shares: the catalogue of the classes (one per tax kind and report
// type), and the conventions their rule tables rely on (reading cells, comparing amounts,
// variable-length blocks, scratch formulas, message parts, date readings).
//
// A check-rule class derives from common::TCellControl, adds no field, and overrides
// PcheckSheetNew (clears the message list, then appends one plain message per failed rule of the
// sheet, in rule order) and PSetCheckTitle (appends, never clears, the sheet indexes to check as
// decimal text and their titles, at the same positions). It joins the factory by registering
// itself under its key (see CheckCell.h, LevyClassRegistrar).
//
// Addressing follows the sheet control: cells (column, row) from 1, sheets from 0.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TTrans;
}

namespace qx::business {

// ---------------------------------------------------------------- catalogue

struct CheckSheet {
    int sheet = 0;
    QString title;
};

struct CheckCatalogueEntry {
    QString taxKind;       // "C", "51", "15", "12", "05", "02"
    QString reportType;    // "44", "13", ...
    QString className;     // "T_check_C_44"; "T_Check_12_48" and "T_Check_02_66" with a capital C
    QString unit;          // the unit the class lives in, "U_checkc_44"
    QString workbook;      // the template (or the return) the class checks
    // The sheets PSetCheckTitle lists, in list order, when they are fixed; empty when the class
    // chooses them at run time (by settlement type, report type name, workbook or taxpayer).
    std::vector<CheckSheet> sheets;
};

// The 24 classes, in catalogue order.
const std::vector<CheckCatalogueEntry> &checkCatalogue();
// The entry of a key, compared exactly ("05" is not "5", "c" is not "C"); null when none.
const CheckCatalogueEntry *findCheckEntry(const QString &taxKind, const QString &reportType);
// Appends the fixed sheet list of a key to `sheets` and `titles` (nothing for a key without one).
void appendCatalogueSheets(const QString &taxKind, const QString &reportType, QStringList &sheets,
                           QStringList &titles);

// ---------------------------------------------------------------- conventions

namespace checkrules {

// Reading cells: an amount is the cell's number (an empty cell reads 0), a text the cell's text.
double amount(cell::SheetOps &cell, int col, int row, int sheet);
QString text(cell::SheetOps &cell, int col, int row, int sheet);
// Empty: no characters. Blank: nothing but spaces (empty after trimming).
inline bool isEmpty(const QString &t) { return t.isEmpty(); }
inline bool isBlank(const QString &t) { return t.trimmed().isEmpty(); }

// S (scaled): the amount times 10000, rounded to the nearest integer with ties to even, as a
// signed 64-bit integer (amounts beyond its range are held at its limits).
int64_t scaled(double v);
// -1, 0, 1 comparing two amounts scaled.
int compareS(double a, double b);
[[nodiscard]] inline bool equalS(double a, double b) { return compareS(a, b) == 0; }
// "a >= b" fails when b > a.
[[nodiscard]] inline bool atLeastS(double a, double b) { return compareS(a, b) >= 0; }
[[nodiscard]] inline bool zeroS(double v) { return scaled(v) == 0; }
// F (floating): as read.
[[nodiscard]] inline bool equalF(double a, double b) { return a == b; }
// T (text): both formatted "0.00" and the texts compared.
QString text2(double v);
[[nodiscard]] inline bool equalT(double a, double b) { return text2(a) == text2(b); }

// Message parts: a line or row number in decimal, an amount as "0.00".
inline QString n(int v) { return QString::number(v); }
inline QString amountText(double v) { return text2(v); }

// Variable-length blocks: the first row whose marker cell (column GetCols(sheet) - 2), trimmed,
// equals `mark` without regard to case; 0 when none.
int bottomMark(cell::SheetOps &cell, int sheet, const QString &mark);
// The rows of a block from `firstRow` to the row above `markerRow`. A block whose marker row is
// not below its first row (or is missing, 0) has no rows.
struct BlockRows {
    int first = 0;
    int last = -1;
    bool isEmpty() const { return last < first; }
    int count() const { return isEmpty() ? 0 : last - first + 1; }
};
BlockRows blockRows(int firstRow, int markerRow);

// Scratch formulas: writes `formula` (yielding 1 or 0) into cell (2,2) of `sheet`, recalculates
// the sheet and answers the cell's text. The formula stays in the cell.
QString scratch(cell::SheetOps &cell, int sheet, const QString &formula);

// Dates. Each raises common::ConvertError for a text that is no date, except `cnDate`, which
// answers an invalid date (the "0" of the rule tables).
// (a) year-month-day with "-" as the separator ("2009-5-1", "2009-05-01"), optionally followed by
//     a time that is ignored.
QDate dashDate(const QString &text);
// (b) the usual short date of the desktop: year, month and day separated by "-" or "/".
QDate shortDate(const QString &text);
// (c) year, month and day separated by "-", "." or "/"; invalid when unreadable.
QDate cnDate(const QString &text);
// (d) characters 1-4 the year, 6-7 the month, 9-10 the day.
QDate ParseIsoDateText(const QString &text);

// True when the taxpayer was registered within the statement period: the period runs from the
// text of (4,2) to the text of (5,2) of sheet 0 (both read with ParseIsoDateText, also when the
// registration date is empty); false when the context holds no registration date.
bool IsNewInPeriod(cell::SheetOps &cell, const common::TTrans *trans);

}  // namespace checkrules

}  // namespace qx::business
