#include "qx/cell/FormDisplay.h"

#include "qx/cell/SheetOps.h"

namespace qx::cell {

void showAsForm(SheetOps &cell) {
    cell.SetWorkbookReadonly(false);
    cell.SetAllowDragdrop(false);
    cell.SetAllowPaste(false);
    cell.SetAllowExtend(false);
    cell.SetAllowSizeColInGrid(false);
    cell.SetAllowSizeRowInGrid(false);
    cell.SetBorder(0);
    cell.ShowPageBreak(0);
    for (int s = 0; s < cell.GetTotalSheets(); ++s) {
        cell.ShowSheetLabel(0, s);
        cell.ShowTopLabel(0, s);
        cell.ShowSideLabel(0, s);
        cell.ShowGridLine(0, s);
        cell.ShowFixedLines(0, s);
    }
}

}  // namespace qx::cell
