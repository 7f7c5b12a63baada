#pragma once
// How a form shows its workbook.
namespace qx::cell {

class SheetOps;

// Shows the workbook as a form: nothing dragged, pasted, extended or resized, no border, page
// breaks, sheet, top or side labels, grid or fixed lines; the workbook stays editable where its
// cells allow.
void showAsForm(SheetOps &cell);

}  // namespace qx::cell
