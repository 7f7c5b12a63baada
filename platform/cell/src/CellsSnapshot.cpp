#include "qx/cell/CellsSnapshot.h"

#include <optional>

namespace qx::cell {

namespace {

// Whether the cell the sheet holds now is the one kept: a formula cell by its formula (its value
// is the formula's result), any other by its value; both by style, rule, tip and picture.
bool sameCell(const Cell *now, const std::optional<Cell> &kept) {
    const bool nowBlank = !now || now->isBlank(), keptBlank = !kept || kept->isBlank();
    if (nowBlank || keptBlank) return nowBlank == keptBlank;
    if (now->formula() != kept->formula()) return false;
    if (!now->formula() && !(now->value == kept->value)) return false;
    return now->style == kept->style && now->sameExtras(*kept);
}

}  // namespace

CellsSnapshot::CellsSnapshot(const Workbook &wb) {
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const Sheet &sh = wb.sheet(s);
        sheets_.push_back(wb.copyRange(s, Range(1, 1, sh.cols() - 1, sh.rows() - 1)));
    }
}

void CellsSnapshot::restore(Workbook &wb) const {
    for (const CellBlock &block : sheets_) {
        if (block.isEmpty() || !wb.validSheet(block.sheet)) continue;
        const Range &r = block.source;
        // Only formulas and what was written are compared, so the results need not be current.
        const Sheet &sheet = wb.sheet(block.sheet);
        for (int row = r.r1; row <= r.r2; ++row)
            for (int col = r.c1; col <= r.c2; ++col) {
                const std::optional<Cell> &kept = block.cells[size_t(row - r.r1) * size_t(r.width()) + size_t(col - r.c1)];
                if (sameCell(sheet.cell(col, row), kept)) continue;
                CellBlock one;
                one.sheet = block.sheet;
                one.source = Range(col, row, col, row);
                one.cells.push_back(kept);
                // dropped: the cell goes back to its own place, inside the sheet's size, which a step
                // that changes cells leaves as it was
                (void)wb.paste(block.sheet, col, row, one);
            }
    }
}

}  // namespace qx::cell
