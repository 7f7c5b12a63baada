#pragma once
// A small reader of .xlsx workbooks (Office Open XML spreadsheets), enough to take back a sheet an
// operator filled in a spreadsheet program: the first sheet of the workbook, its cell texts from
// shared strings, inline strings, numbers, booleans and the cached values of formulas, and its used
// range. Styles, dates as dates, merged cells and further sheets are not read.
//
// The workbook comes from outside, so what is read is bounded: the member count and the unpacked
// bytes of the archive (counted as read, so a lying header does not help), the elements of each XML
// part (counted before the part is parsed, so that millions of tiny elements do not fill memory),
// and the rows and columns of the sheet. The parts are found as the package names them: the main
// part through the package's relationships, the sheet and the shared strings through the main
// part's. A legacy .xls workbook (the binary compound file of older spreadsheet
// programs) is recognised by its signature and refused as such.
#include <QString>

#include <map>

namespace qx::realty {

struct XlsxLimits {
    int maxEntries = 200;                        // members of the archive
    qint64 maxUnpackedBytes = 64LL * 1024 * 1024;  // all members read, together
    int maxRows = 10000;                         // the last row of the used range
    int maxColumns = 64;                         // the last column of the used range
    qint64 maxElements = 2000000;                // elements of one XML part
    // The limits of the [Excel] section of QxClient.ini (these values where a key is missing).
    static XlsxLimits fromSettings();
};

enum class XlsxStatus {
    Ok,
    Missing,      // no such file
    Unreadable,   // there, and the system refuses to read it (the cause left in qx::lastWriteCause())
    LegacyXls,    // a binary .xls workbook
    Damaged,      // not a zip archive, or not a spreadsheet inside
    NoSheet,      // a workbook without a worksheet
    TooLarge,     // too many members or unpacked bytes
    TooManyRows,
    TooManyColumns,
};

// The cells of one sheet by (row, column), both from 1.
class XlsxSheet {
public:
    QString name;
    int rows = 0;     // the last row holding a cell with a value; 0 for an empty sheet
    int columns = 0;  // the last column holding a cell with a value
    // The cell's text as the spreadsheet shows its value ("" for an empty or missing cell).
    QString text(int row, int column) const;
    void set(int row, int column, const QString &text);

private:
    std::map<std::pair<int, int>, QString> cells_;
};

// Reads the first sheet of the workbook at `path` into `out`; `why` says what failed (in English,
// for logs; the caller shows its own message per status).
XlsxStatus readFirstSheet(const QString &path, XlsxSheet &out, const XlsxLimits &limits = XlsxLimits(),
                          QString *why = nullptr);

// The number the cell text of a numeric cell stands for, written as a spreadsheet shows it:
// whole numbers without a decimal point, others with up to 15 significant digits ("905000",
// "0.5"); other texts unchanged.
QString xlsxNumberText(const QString &raw);

}  // namespace qx::realty
