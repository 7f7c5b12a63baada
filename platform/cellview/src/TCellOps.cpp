// The control's operations that read and write the workbook.
#include "TCellPrivate.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qx::cellview {

using cell::Range;

cell::Workbook &TCell::workbook() { return d->wb; }
const cell::Workbook &TCell::workbook() const { return d->wb; }

// ---- file ----

int TCell::OpenFile(const QString &path, const QString &password) {
    d->cancelEdit();
    const int rc = d->wb.openFile(path, password);
    if (rc == cell::OpenCode::Opened) d->resetState();
    return rc;
}

int TCell::SaveFile(const QString &path, int /*type*/) {
    SaveEdit();
    return d->wb.saveFile(path);
}

void TCell::SetFilePassword(const QString &password) { d->wb.setFilePassword(password); }

void TCell::closefile() {
    d->cancelEdit();
    d->wb.closeFile();
    d->resetState();
}

QString TCell::GetFileName() const { return d->wb.fileName(); }

void TCell::LocalizeControl(int languageId) { d->lang = languageId == 1033 ? Lang::English : Lang::Chinese; }

// ---- sheets ----

int TCell::GetTotalSheets() const { return d->wb.sheetCount(); }
int TCell::GetCurSheet() const { return d->wb.currentSheet(); }

void TCell::SetCurSheet(int sheet) {
    if (!d->wb.validSheet(sheet) || sheet == d->wb.currentSheet()) return;
    SaveEdit();
    d->wb.setCurrentSheet(sheet);
    const QPoint c = d->cursor();
    d->sel = Range(c.x(), c.y(), c.x(), c.y());
    d->anchor = c;
    d->geoSheet = -1;
    d->updateTabs();
    d->updateFrame();
    viewport()->update();
    emit OnSheetChanged(sheet);
}

QString TCell::GetSheetLabel(int sheet) const { return d->wb.sheetLabel(sheet); }

void TCell::SetSheetLabel(int sheet, const QString &label) {
    d->wb.setSheetLabel(sheet, label);
    d->updateTabs();
}

int TCell::GetSheetIndex(const QString &label) const { return d->wb.sheetIndex(label); }

void TCell::SetSheetVisible(int sheet, int visible) {
    d->wb.setSheetVisible(sheet, visible != 0);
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

int TCell::GetCols(int sheet) const { return d->wb.validSheet(sheet) ? d->wb.cols(sheet) : 0; }
int TCell::GetRows(int sheet) const { return d->wb.validSheet(sheet) ? d->wb.rows(sheet) : 0; }

// ---- values ----

QString TCell::GetCellString(int col, int row, int sheet) const { return d->wb.cellString(col, row, sheet); }
void TCell::SetCellString(int col, int row, int sheet, const QString &text) { d->wb.setCellString(col, row, sheet, text); }
double TCell::GetCellDouble(int col, int row, int sheet) const { return d->wb.cellDouble(col, row, sheet); }
void TCell::SetCellDouble(int col, int row, int sheet, double value) { d->wb.setCellDouble(col, row, sheet, value); }
void TCell::SetCellDateTime(int col, int row, int sheet, const QString &text) { d->wb.setCellDateTime(col, row, sheet, text); }
QString TCell::GetFormula(int col, int row, int sheet) const { return d->wb.formula(col, row, sheet); }
void TCell::SetFormula(int col, int row, int sheet, const QString &formula) { d->wb.setFormula(col, row, sheet, formula); }
void TCell::CalculateAll() { d->wb.calculateAll(); }
void TCell::CalculateSheet(int sheet) { d->wb.calculateSheet(sheet); }
void TCell::SaveEdit() { d->commitEdit(); }

void TCell::Clear(int kind) {
    d->cancelEdit();
    d->wb.clearRange(d->sheet(), d->sel, kind);
}

void TCell::ClearArea(int col1, int row1, int col2, int row2, int sheet, int kind) {
    if (sheet == d->editSheet && d->editing && Range(col1, row1, col2, row2).normalized().contains(d->editCol, d->editRow))
        d->cancelEdit();
    d->wb.clearRange(sheet, Range(col1, row1, col2, row2).normalized(), kind);
}

// ---- cell properties ----

int TCell::GetCellDataType(int col, int row, int sheet) const { return d->wb.cellDataType(col, row, sheet); }
int TCell::GetCellDateStyle(int col, int row, int sheet) const { return d->wb.cellDateStyle(col, row, sheet); }

void TCell::SetCellDateStyle(int col, int row, int sheet, int style) {
    if (!d->wb.validCell(col, row, sheet)) return;
    cell::CellStyle st = d->wb.style(col, row, sheet);
    st.dateStyle = style;
    d->wb.setStyle(col, row, sheet, st);
}

void TCell::SetCellNumType(int col, int row, int sheet, int type) {
    if (!d->wb.validCell(col, row, sheet) || type < 0 || type > int(cell::NumType::Text)) return;
    cell::CellStyle st = d->wb.style(col, row, sheet);
    st.numType = cell::NumType(type);
    d->wb.setStyle(col, row, sheet, st);
}

int TCell::GetCellDigital(int col, int row, int sheet) const { return d->wb.cellDigital(col, row, sheet); }

void TCell::SetCellDigital(int col, int row, int sheet, int digits) {
    if (!d->wb.validCell(col, row, sheet)) return;
    cell::CellStyle st = d->wb.style(col, row, sheet);
    st.decimals = std::clamp(digits, -1, 15);
    d->wb.setStyle(col, row, sheet, st);
}

int TCell::GetCellMinus(int col, int row, int sheet) const { return d->wb.cellMinus(col, row, sheet); }
void TCell::SetCellMinus(int col, int row, int sheet, int flag) { d->wb.setCellMinus(col, row, sheet, flag); }
int TCell::GetCellInput(int col, int row, int sheet) const { return d->wb.cellInput(col, row, sheet); }

void TCell::SetCellInput(int col, int row, int sheet, int type) {
    d->wb.setCellInput(col, row, sheet, type);
    if (d->editing && type == cell::InputType::Locked && col == d->editCol && row == d->editRow && sheet == d->editSheet)
        d->cancelEdit();
}

void TCell::SetCellLimitText(int col, int row, int sheet, int length) { d->wb.setCellLimitText(col, row, sheet, length); }

void TCell::SetDroplistCell(int col, int row, int sheet, const QString &items, int style) {
    d->wb.setDropList(col, row, sheet, items, style);
}

QString TCell::GetCellTip(int col, int row, int sheet) const { return d->wb.cellTip(col, row, sheet); }
void TCell::SetCellTip(int col, int row, int sheet, const QString &tip) { d->wb.setCellTip(col, row, sheet, tip); }

void TCell::SetCellBackColor(int col, int row, int sheet, int colorIndex) {
    if (!d->wb.validCell(col, row, sheet)) return;
    cell::CellStyle st = d->wb.style(col, row, sheet);
    st.background = colorIndex < 0 ? cell::kNoColor : d->wb.paletteColor(colorIndex);
    d->wb.setStyle(col, row, sheet, st);
}

int TCell::FindColorIndex(int colorRef, int add) {
    const cell::Rgb c = cell::rgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
    return d->wb.findColorIndex(c, add != 0);
}

int TCell::AddImage(const QString &file) {
    const int index = d->wb.addImage(file);
    return index;
}

void TCell::SetCellImage(int col, int row, int sheet, int image, int style, int hAlign, int vAlign) {
    d->wb.setCellImage(col, row, sheet, image, style, hAlign, vAlign);
}

// ---- rows, columns, ranges ----

void TCell::InsertRow(int row, int count, int sheet) {
    SaveEdit();
    if (!d->wb.insertRows(sheet, row, count)) return;
    if (sheet == d->sheet()) {
        // The cursor stays on its cell: a cell at or below the insertion moves down with it.
        QPoint c = d->cursor();
        if (c.y() >= row) c.setY(std::min(c.y() + count, d->wb.rows(sheet) - 1));
        d->setCursor(c);
        d->sel = Range(c.x(), c.y(), c.x(), c.y());
    }
}

void TCell::DeleteRow(int row, int count, int sheet) {
    d->cancelEdit();
    if (!d->wb.deleteRows(sheet, row, count)) return;
    if (sheet == d->sheet()) {
        QPoint c = d->cursor();
        if (c.y() >= row + count) c.setY(c.y() - count);
        else if (c.y() >= row) c.setY(row);
        c.setY(std::clamp(c.y(), 1, std::max(1, d->wb.rows(sheet) - 1)));
        d->setCursor(c);
        d->sel = Range(c.x(), c.y(), c.x(), c.y());
    }
}

static int toPixels(int type, int value) { return type == 0 ? tenthsMmToPixels(value) : value; }
static int fromPixels(int type, int px) { return type == 0 ? int(px / kPixelsPerMm * 10.0 + 0.5) : px; }

int TCell::GetRowHeight(int type, int row, int sheet) const {
    if (!d->wb.validCell(1, row, sheet)) return 0;
    return fromPixels(type, d->wb.rowHeight(sheet, row));
}

void TCell::SetRowHeight(int type, int height, int row, int sheet) { d->wb.setRowHeight(sheet, row, toPixels(type, height)); }

int TCell::GetColWidth(int type, int col, int sheet) const {
    if (!d->wb.validCell(col, 1, sheet)) return 0;
    return fromPixels(type, d->wb.colWidth(sheet, col));
}

void TCell::SetColWidth(int type, int width, int col, int sheet) { d->wb.setColWidth(sheet, col, toPixels(type, width)); }

int TCell::GetColBestWidth(int col) const {
    const int s = d->sheet();
    if (!d->wb.validCell(col, 1, s)) return 0;
    int best = 0;
    const cell::Sheet &sh = d->wb.sheet(s);
    sh.forEachCell([&](int c, int r, const cell::Cell &cl) {
        if (c != col) return;
        if (d->wb.mergeRange(c, r, s)) return;   // a merged text spreads over several columns
        const QString text = d->wb.cellString(c, r, s);
        if (text.isEmpty()) return;
        int w = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) w = std::max(w, QFontMetrics(qtFont(cl.style.font)).horizontalAdvance(line));
        best = std::max(best, w + 6);
    });
    return best > 0 ? best : cell::Sheet::kDefaultColWidth;
}

void TCell::CopyRange(int col1, int row1, int col2, int row2) {
    SaveEdit();
    d->copied = d->wb.copyRange(d->sheet(), Range(col1, row1, col2, row2).normalized());
}

void TCell::Paste(int col, int row, int kind, int /*reserved*/, int kind2) {
    if (d->copied.isEmpty()) return;
    SaveEdit();
    d->wb.paste(d->sheet(), col, row, d->copied, kind != 0 ? kind : kind2);
}

void TCell::MergeCells(int col1, int row1, int col2, int row2) {
    SaveEdit();
    d->wb.mergeCells(d->sheet(), Range(col1, row1, col2, row2).normalized());
}

int TCell::GetMergeRange(int col, int row, int &col1, int &row1, int &col2, int &row2) const {
    const auto m = d->wb.mergeRange(col, row, d->sheet());
    if (!m) return 0;
    col1 = m->c1;
    row1 = m->r1;
    col2 = m->c2;
    row2 = m->r2;
    return 1;
}

// ---- cursor ----

int TCell::GetCurrentCol() const { return d->cursor().x(); }
int TCell::GetCurrentRow() const { return d->cursor().y(); }
void TCell::MoveToCell(int col, int row) { d->requestMove(col, row); }

void TCell::EnableUndo(int enable) {
    cell::WorkbookOptions o = d->wb.options();
    o.undoEnabled = enable != 0;
    d->wb.setOptions(o);
    if (!o.undoEnabled) d->undo.clear();
}

// ---- display ----

#define QX_OPTION(Getter, Setter, field)                   \
    bool TCell::Getter() const { return d->wb.options().field; } \
    void TCell::Setter(bool on) {                           \
        cell::WorkbookOptions o = d->wb.options();          \
        o.field = on;                                       \
        d->wb.setOptions(o);                                \
        viewport()->update();                               \
    }

QX_OPTION(WorkbookReadonly, SetWorkbookReadonly, readOnly)
QX_OPTION(AllowDragdrop, SetAllowDragdrop, allowDragdrop)
QX_OPTION(AllowPaste, SetAllowPaste, allowPaste)
QX_OPTION(AllowExtend, SetAllowExtend, allowExtend)
QX_OPTION(AllowSizeColInGrid, SetAllowSizeColInGrid, allowSizeColInGrid)
QX_OPTION(AllowSizeRowInGrid, SetAllowSizeRowInGrid, allowSizeRowInGrid)
QX_OPTION(ShowCellTip, SetShowCellTip, showCellTip)
#undef QX_OPTION

int TCell::Border() const { return d->wb.options().border; }

void TCell::SetBorder(int border) {
    cell::WorkbookOptions o = d->wb.options();
    o.border = border;
    d->wb.setOptions(o);
    d->updateFrame();
}

template <typename F>
static void changeView(TCellPrivate *d, int sheet, F change) {
    if (!d->wb.validSheet(sheet)) return;
    cell::SheetView v = d->wb.view(sheet);
    change(v);
    d->wb.setView(sheet, v);
    if (sheet == d->sheet()) {
        d->geoSheet = -1;
        d->updateTabs();
        d->updateScrollBars();
        d->q->viewport()->update();
    }
}

void TCell::ShowSheetLabel(int show, int sheet) { changeView(d.get(), sheet, [&](cell::SheetView &v) { v.showSheetLabel = show != 0; }); }
void TCell::ShowTopLabel(int show, int sheet) { changeView(d.get(), sheet, [&](cell::SheetView &v) { v.showTopLabel = show != 0; }); }
void TCell::ShowSideLabel(int show, int sheet) { changeView(d.get(), sheet, [&](cell::SheetView &v) { v.showSideLabel = show != 0; }); }
void TCell::ShowGridLine(int show, int sheet) { changeView(d.get(), sheet, [&](cell::SheetView &v) { v.showGridLine = show != 0; }); }
void TCell::ShowFixedLines(int show, int sheet) { changeView(d.get(), sheet, [&](cell::SheetView &v) { v.showFixedLines = show != 0; }); }
void TCell::SetSelectMode(int sheet, int mode) { changeView(d.get(), sheet, [&](cell::SheetView &v) { v.selectMode = mode; }); }

void TCell::SetScreenScale(int sheet, double scale) {
    if (!std::isfinite(scale)) return;
    changeView(d.get(), sheet, [&](cell::SheetView &v) { v.screenScale = std::clamp(scale, 0.1, 4.0); });
    if (d->editing) d->cancelEdit();
}

void TCell::ShowPageBreak(int show) {
    cell::WorkbookOptions o = d->wb.options();
    o.showPageBreak = show != 0;
    d->wb.setOptions(o);
    viewport()->update();
}

// ---- print set-up ----

void TCell::GetPrintRangeEx(int sheet, int &col1, int &row1, int &col2, int &row2) const {
    if (!d->wb.validSheet(sheet)) {
        col1 = row1 = col2 = row2 = 0;
        return;
    }
    const Range r = d->wb.printRange(sheet);
    col1 = r.c1;
    row1 = r.r1;
    col2 = r.c2;
    row2 = r.r2;
}

void TCell::PrintRange(int col1, int row1, int col2, int row2) {
    d->wb.setPrintRange(d->sheet(), Range(col1, row1, col2, row2).normalized());
}

void TCell::PrintSetMargin(int top, int left, int right, int bottom) {
    for (int s = 0; s < d->wb.sheetCount(); ++s) {
        cell::PrintSetup p = d->wb.printSetup(s);
        p.marginTop = std::max(0, top);
        p.marginLeft = std::max(0, left);
        p.marginRight = std::max(0, right);
        p.marginBottom = std::max(0, bottom);
        d->wb.setPrintSetup(s, p);
    }
}

int TCell::PrintGetMargin(int index) const {
    const cell::PrintSetup &p = d->wb.printSetup(d->sheet());
    switch (index) {
    case 0: return p.marginLeft;
    case 1: return p.marginTop;
    case 2: return p.marginRight;
    case 3: return p.marginBottom;
    default: return -1;
    }
}

int TCell::PrintGetPaper() const { return d->wb.printSetup(d->sheet()).paper; }

QString TCell::paperName(int code) {
    switch (code) {
    case 1: return QStringLiteral("Letter");
    case 5: return QStringLiteral("Legal");
    case 8: return QStringLiteral("A3");
    case 9: return QStringLiteral("A4");
    case 11: return QStringLiteral("A5");
    case 13: return QStringLiteral("B5");
    case 256: return QStringLiteral("自定义");
    default: return QString();
    }
}

}  // namespace qx::cellview
