// The control's operations where the widget adds to what cell::SheetOps does on the workbook:
// the open edit, cursor and selection, tabs, frame and repaint.
#include "TCellPrivate.h"

#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qx::cellview {

using cell::Range;

cell::Workbook &TCell::workbook() { return d->wb; }
const cell::Workbook &TCell::workbook() const { return d->wb; }

bool TCell::UndoPick() {
    if (!d->beforePick) return false;
    d->beforePick->restore(d->wb);
    if (d->undo.size() > d->undoBeforePick) d->undo.erase(d->undo.begin() + std::ptrdiff_t(d->undoBeforePick), d->undo.end());
    d->beforePick = nullptr;
    d->pickUndone = true;
    viewport()->update();
    return true;
}

QStringList TCell::clippedTexts(int sheet) const {
    if (!d->wb.validSheet(sheet)) return {};
    SheetGeometry geo;
    geo.build(d->wb.sheet(sheet));
    return cellview::clippedTexts(d->wb, sheet, geo);
}

// ---- file ----

int TCell::OpenFile(const QString &path, const QString &password) {
    d->cancelEdit();
    const int rc = SheetOps::OpenFile(path, password);
    if (rc == cell::OpenCode::Opened) d->resetState();
    return rc;
}

void TCell::closefile() {
    d->cancelEdit();
    SheetOps::closefile();
    d->resetState();
}

void TCell::LocalizeControl(int languageId) { d->lang = languageId == 1033 ? Lang::English : Lang::Chinese; }

// ---- sheets ----

void TCell::SetCurSheet(int sheet) {
    if (!d->wb.validSheet(sheet) || sheet == d->wb.currentSheet()) return;
    SheetOps::SetCurSheet(sheet);
    const QPoint c = d->cursor();
    d->sel = Range(c.x(), c.y(), c.x(), c.y());
    d->anchor = c;
    d->geoSheet = -1;
    d->updateTabs();
    d->updateFrame();
    viewport()->update();
    emit OnSheetChanged(sheet);
}

void TCell::SetSheetLabel(int sheet, const QString &label) {
    SheetOps::SetSheetLabel(sheet, label);
    d->updateTabs();
}

void TCell::SetSheetVisible(int sheet, int visible) {
    SheetOps::SetSheetVisible(sheet, visible);
    d->updateTabs();
}

void TCell::InsertSheet(int index, int count) {
    SaveEdit();
    if (d->wb.insertSheets(index, count)) d->resetState();
}

void TCell::CopySheet(int target, int source) {
    SaveEdit();
    if (d->wb.copySheet(target, source)) d->resetState();
}

void TCell::DeleteSheet(int index, int count) {
    d->cancelEdit();
    if (d->wb.deleteSheets(index, count)) d->resetState();
}

// ---- values ----

void TCell::SaveEdit() { d->commitEdit(); }

void TCell::Clear(int kind) {
    d->cancelEdit();
    writingNames(d->sheet(), d->sel, [&] { d->wb.clearRange(d->sheet(), d->sel, kind); });
}

void TCell::ClearArea(int col1, int row1, int col2, int row2, int sheet, int kind) {
    if (sheet == d->editSheet && d->editing && Range(col1, row1, col2, row2).normalized().contains(d->editCol, d->editRow))
        d->cancelEdit();
    SheetOps::ClearArea(col1, row1, col2, row2, sheet, kind);
}

void TCell::SetCellInput(int col, int row, int sheet, int type) {
    SheetOps::SetCellInput(col, row, sheet, type);
    if (d->editing && type == cell::InputType::Locked && col == d->editCol && row == d->editRow && sheet == d->editSheet)
        d->cancelEdit();
}

// ---- rows, columns, ranges ----

void TCell::InsertRow(int row, int count, int sheet) {
    SaveEdit();
    if (insertRowsKeepingCursor(row, count, sheet) && sheet == d->sheet()) d->selectCursorCell();
}

void TCell::DeleteRow(int row, int count, int sheet) {
    d->cancelEdit();
    if (deleteRowsKeepingCursor(row, count, sheet) && sheet == d->sheet()) d->selectCursorCell();
}

namespace {

// The widest line of a text in a cell font, each distinct (font, text) measured once: a report
// repeats the same names, codes and states down its columns.
class TextWidths {
public:
    int width(const cell::Font &font, const QString &text) {
        Measured &m = of(font);
        const auto it = m.widths.constFind(text);
        if (it != m.widths.constEnd()) return it.value();
        int w = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) w = std::max(w, m.metrics.horizontalAdvance(line));
        m.widths.insert(text, w);
        return w;
    }

private:
    struct Measured {
        cell::Font font;
        QFontMetrics metrics;
        QHash<QString, int> widths;
    };
    Measured &of(const cell::Font &font) {
        if (last_ < fonts_.size() && fonts_[last_]->font == font) return *fonts_[last_];
        for (last_ = 0; last_ < fonts_.size(); ++last_)
            if (fonts_[last_]->font == font) return *fonts_[last_];
        fonts_.push_back(std::make_unique<Measured>(Measured{font, QFontMetrics(qtFont(font)), {}}));
        return *fonts_.back();
    }
    std::vector<std::unique_ptr<Measured>> fonts_;
    size_t last_ = 0;
};

// The best widths of the columns of sheet `s` (index = column), of column `only` alone when it is
// not 0, in one pass over the sheet's cells: the widest text of a column that lies in no merged
// range (a merged text spreads over several columns), plus a margin; the default width for a
// column without such a text.
std::vector<int> bestWidths(const cell::Workbook &wb, int s, int only) {
    std::vector<int> best(size_t(std::max(wb.cols(s), 0)), 0);
    TextWidths measured;
    const cell::Sheet &sheet = wb.sheet(s);
    // The columns merged in the row walked, found once a row.
    std::vector<char> merged(best.size(), 0);
    int mergedRow = -1;
    // The blanks of styled ranges (most of a report's cells) show no text: only stored cells are
    // walked, and of them those holding a value or a formula.
    sheet.forEachStoredCell([&](int c, int r, const cell::Cell &cl) {
        if ((only != 0 && c != only) || c < 1 || size_t(c) >= best.size()) return;
        if (cl.value.isEmpty() && !cl.formula()) return;
        if (r != mergedRow) {
            std::fill(merged.begin(), merged.end(), 0);
            sheet.forEachMergeInRow(r, [&](const cell::Range &m) {
                for (int mc = std::max(m.c1, 0); mc <= m.c2 && size_t(mc) < merged.size(); ++mc) merged[size_t(mc)] = 1;
            });
            mergedRow = r;
        }
        if (merged[size_t(c)]) return;
        const QString text = wb.cellString(cl, c, r, s);
        if (text.isEmpty()) return;
        best[size_t(c)] = std::max(best[size_t(c)], measured.width(cl.style->font, text) + 6);
    });
    for (int &w : best)
        if (w == 0) w = cell::Sheet::kDefaultColWidth;
    return best;
}

}  // namespace

int TCell::GetColBestWidth(int col) const {
    const int s = d->sheet();
    if (!d->wb.validCell(col, 1, s)) return 0;
    return bestWidths(d->wb, s, col)[size_t(col)];
}

std::vector<int> TCell::bestColWidths() const {
    const int s = d->sheet();
    if (!d->wb.validSheet(s)) return {};
    std::vector<int> best = bestWidths(d->wb, s, 0);
    if (!best.empty()) best[0] = 0;
    return best;
}

// ---- cursor ----

void TCell::MoveToCell(int col, int row) { d->requestMove(col, row); }

void TCell::EnableUndo(int enable) {
    SheetOps::EnableUndo(enable);
    if (enable == 0) d->undo.clear();
}

// ---- display ----

#define QX_OPTION(Setter)                 \
    void TCell::Setter(bool on) {         \
        SheetOps::Setter(on);             \
        viewport()->update();             \
    }

QX_OPTION(SetWorkbookReadonly)
QX_OPTION(SetAllowDragdrop)
QX_OPTION(SetAllowPaste)
QX_OPTION(SetAllowExtend)
QX_OPTION(SetAllowSizeColInGrid)
QX_OPTION(SetAllowSizeRowInGrid)
QX_OPTION(SetShowCellTip)
#undef QX_OPTION

void TCell::SetBorder(int border) {
    SheetOps::SetBorder(border);
    d->updateFrame();
}

// Per-sheet view settings: stored by SheetOps, repainted when the sheet is the one shown.
#define QX_VIEW(Show)                       \
    void TCell::Show(int show, int sheet) { \
        SheetOps::Show(show, sheet);        \
        d->viewChanged(sheet);              \
    }

QX_VIEW(ShowSheetLabel)
QX_VIEW(ShowTopLabel)
QX_VIEW(ShowSideLabel)
QX_VIEW(ShowGridLine)
QX_VIEW(ShowFixedLines)
#undef QX_VIEW

void TCell::SetSelectMode(int sheet, int mode) {
    SheetOps::SetSelectMode(sheet, mode);
    d->viewChanged(sheet);
}

void TCell::SetScreenScale(int sheet, double scale) {
    if (!std::isfinite(scale)) return;
    SheetOps::SetScreenScale(sheet, scale);
    d->viewChanged(sheet);
    if (d->editing) d->cancelEdit();
}

void TCell::ShowPageBreak(int show) {
    SheetOps::ShowPageBreak(show);
    viewport()->update();
}

}  // namespace qx::cellview
