#pragma once
// How a form shows its workbook.
#include <optional>

namespace qx::cell {

class SheetOps;

// The display of a workbook shown as a form. The workbook is never extended and shows no top or
// side labels and no grid lines; the rest is chosen here. An empty optional, or a "hide" left
// false, keeps what the workbook has.
struct FormDisplay {
    bool readOnly = false;  // the whole workbook refuses edits
    std::optional<bool> allowDragdrop = false;
    std::optional<bool> allowPaste = false;
    std::optional<bool> allowSizeColInGrid = false;
    std::optional<bool> allowSizeRowInGrid = false;
    std::optional<bool> showCellTip = std::nullopt;
    bool hideBorder = true;
    bool hidePageBreaks = true;
    bool hideSheetLabels = true;
    bool hideFixedLines = true;
    bool disableUndo = false;
    std::optional<int> selectMode = std::nullopt;      // on every sheet
    std::optional<double> screenScale = std::nullopt;  // on every sheet
};

// Shows the workbook as a form. By default nothing is dragged, pasted, extended or resized, and
// there is no border, page break, sheet, top or side label, grid or fixed line; the workbook stays
// editable where its cells allow.
void showAsForm(SheetOps &cell, const FormDisplay &how = {});

// The read-only display of a stored or printed sheet: nothing selected in a range, scale 1, the
// fixed lines as the workbook has them.
inline constexpr FormDisplay kPrintDisplay{.readOnly = true, .hideFixedLines = false, .selectMode = 0,
                                           .screenScale = 1.0};

}  // namespace qx::cell
