#pragma once
// How a workbook shows the operator where to type, as the forms leave it on screen.
#include <QString>
#include <QStringList>

namespace qx::cell {
class Workbook;
}

namespace qx::testing {

// The cells of `wb` that break the look of a form, a line each naming `name`, the sheet and the
// cell (the covered cells of a merge are left out: typing and colour go to its first cell):
// - a formula takes no typing;
// - a visible cell that takes typing is white (no fill, or white);
// - in a sheet that takes typing somewhere, a visible locked cell that looks like an entry (a
//   framed cell that is empty, or a framed amount) is shaded, unless `lockedEntriesShaded` is
//   false.
QStringList cellLookFaults(const cell::Workbook &wb, const QString &name, bool lockedEntriesShaded = true);

// "A1"-style address of a cell.
QString cellAddress(int col, int row);

}  // namespace qx::testing
