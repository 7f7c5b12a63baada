#pragma once
// What the cells of every sheet of a workbook hold at one moment (value, formula, style, input
// rule, tip, picture), kept so that a step which changed some of them and then failed can put
// back exactly those cells: the rest of the workbook (merges, sizes, the view) is not touched.
#include "qx/cell/Workbook.h"

#include <vector>

namespace qx::cell {

class CellsSnapshot {
public:
    explicit CellsSnapshot(const Workbook &wb);
    // Puts back every cell that differs from what it held when the snapshot was taken. Sheets
    // added since are left alone.
    void restore(Workbook &wb) const;

private:
    std::vector<CellBlock> sheets_;
};

}  // namespace qx::cell
