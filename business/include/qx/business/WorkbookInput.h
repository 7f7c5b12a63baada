#pragma once
// Input rules and growable detail blocks of workbook returns, on a sheet control of their own so
// that they run without a return form.
//
// Column conventions, counted from the right edge of each sheet (cols = GetCols(sheet)):
//   cols - 1  statement column: the database statement of the row (see WorkbookSave.h)
//   cols - 2  marker column: a region marker such as "cell_1_1" on the row where a region ends
//   cols - 5  control column of a delete button: a formula whose value is greater than 0 while
//             the block may still lose a row
// Button cells: a button cell whose tip is "0" inserts, "1" deletes. Both sit on the row just
// below their detail block: insertion copies the row above the button row, deletion removes it.
#include <QString>

namespace qx::cell {
class SheetOps;
}

namespace qx::business::workbookinput {

inline int statementColumn(int cols) { return cols - 1; }
inline int markerColumn(int cols) { return cols - 2; }
inline int controlColumn(int cols) { return cols - 5; }

// Keys the workbook returns let through in a picked-date cell: Tab, Enter and Delete.
constexpr int kKeyTab = 9, kKeyEnter = 13, kKeyDelete = 46;

// The number of decimals a number carries in its general text (up to 15 significant digits):
// 1.234 has 3, 5 has 0, 1.5e-7 has 8.
int typedDecimals(double value);

// The rules on leaving a cell: "" when the cell may be left, else the message that refuses it.
// A number may carry no more decimals than the cell's decimal places; then the sign rule (0 not
// negative, 5 not positive) applies to every cell. A number cell (data type 2) with a date style
// passes at once, unless `datedDecimals` asks for the decimal rule on it too (the sign rule is
// still not applied to it).
QString leaveCellMessage(const cell::SheetOps &cell, int col, int row, int sheet, bool datedDecimals = false);

// Refuses leaving (col, row) of the current sheet: the warning (titled "系统信息"), the cursor
// back on the cell, the cell emptied.
void rejectCell(cell::SheetOps &cell, int col, int row, const QString &message);

// The key filter: a cell that is no text cell and has the picked-date style (22) takes only
// Tab, Enter and Delete; every other cell takes every key.
[[nodiscard]] bool keyAllowed(const cell::SheetOps &cell, int col, int row, int sheet, int key);

// Inserts one row before `row` of `sheet`, copying the row above it (the template row): formats
// and input rules, then values and formulas (formulas shift with the row); the new row gets the
// template row's height, input modes and merged ranges (a range over several rows grows by the
// new row). The template row keeps its content. Errors are swallowed.
void insertDetailRow(cell::SheetOps &cell, int sheet, int colCount, int row);
// Insert button at (col, row) of the current sheet: inserts the new row before the button row
// and moves the cursor to (col, row), now in the new row (to its merged range's top-left).
void insertRowAtButton(cell::SheetOps &cell, int &col, int &row);
// Delete button on `row` of the current sheet: deletes the row above it while the control
// column of the button row is greater than 0; otherwise the warning
// "已经到达最小行数，不能再继续删除！" and nothing is deleted. True when a row went.
bool deleteRowAtButton(cell::SheetOps &cell, int &row);
// A click on a button cell: tip "0" inserts, "1" re-evaluates the control column of the row and
// deletes; any other tip does nothing.
void buttonCellClicked(cell::SheetOps &cell, int col, int row, int sheet);

}  // namespace qx::business::workbookinput
