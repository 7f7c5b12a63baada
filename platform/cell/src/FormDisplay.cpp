/*
 * Applies a form-style look and editing limits to a spreadsheet control from a FormDisplay
 * description. Each optional setting is applied only when it is present, and otherwise the control
 * keeps its current value. Extension is always turned off, and top labels, side labels and grid
 * lines are always hidden.
 */
#include "qx/cell/FormDisplay.h"

#include "qx/cell/SheetOps.h"

namespace qx::cell {

void showAsForm(SheetOps &cell, const FormDisplay &how) {
    if (how.disableUndo) cell.EnableUndo(0);
    cell.SetWorkbookReadonly(how.readOnly);
    if (how.allowDragdrop) cell.SetAllowDragdrop(*how.allowDragdrop);
    if (how.allowPaste) cell.SetAllowPaste(*how.allowPaste);
    cell.SetAllowExtend(false);
    if (how.allowSizeColInGrid) cell.SetAllowSizeColInGrid(*how.allowSizeColInGrid);
    if (how.allowSizeRowInGrid) cell.SetAllowSizeRowInGrid(*how.allowSizeRowInGrid);
    if (how.showCellTip) cell.SetShowCellTip(*how.showCellTip);
    if (how.hideBorder) cell.SetBorder(0);
    if (how.hidePageBreaks) cell.ShowPageBreak(0);
    // Per-sheet settings reach only the sheets that exist when this runs, counted by
    // GetTotalSheets.
    for (int s = 0; s < cell.GetTotalSheets(); ++s) {
        if (how.selectMode) cell.SetSelectMode(s, *how.selectMode);
        if (how.hideSheetLabels) cell.ShowSheetLabel(0, s);
        cell.ShowTopLabel(0, s);
        cell.ShowSideLabel(0, s);
        cell.ShowGridLine(0, s);
        if (how.hideFixedLines) cell.ShowFixedLines(0, s);
        if (how.screenScale) cell.SetScreenScale(s, *how.screenScale);
    }
}

}  // namespace qx::cell
