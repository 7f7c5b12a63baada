// The control's operations over a workbook.
#include "qx/cell/SheetOps.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <cmath>

namespace qx::cell {

SheetOps::~SheetOps() = default;

// ---- file ----

int SheetOps::OpenFile(const QString &path, const QString &password) {
    // The workbook's answer is passed back unchanged. Only a successful open rebuilds the
    // per-sheet cursors from the new file's views and drops the copied block, so a later Paste
    // does not place cells taken from the file that was open before.
    const int rc = workbook().openFile(path, password);
    if (rc == OpenCode::Opened) {
        resetCursors();
        copied_ = CellBlock();
    }
    return rc;
}

// Builds the result from the given words, or a fixed default text when they are empty, followed by
// the file name of the last tried file inside 【】. The brackets are left out when there is no name.
// Example: empty words and a tried file "/data/t1.xls" give the default text plus "【t1.xls】".
QString SheetOps::OpenFailureWords(const QString &words) const {
    // The template is named by its file, never by the opening's code, which tells the operator
    // nothing.
    const QString name = QFileInfo(workbook().triedFile()).fileName();
    return (words.isEmpty() ? QStringLiteral("加载数据模板错误") : words) +
           (name.isEmpty() ? QString() : QStringLiteral("【") + name + QStringLiteral("】"));
}

// Appends the workbook's recorded cause of the failed open to the words built by OpenFailureWords,
// through qx::withCause.
QString SheetOps::OpenFailureText(const QString &words) const {
    return qx::withCause(OpenFailureWords(words), workbook().openCause());
}

// The type argument is not used; the workbook's saveFile decides from the path alone.
int SheetOps::SaveFile(const QString &path, int /*type*/) {
    SaveEdit();
    return workbook().saveFile(path);
}

void SheetOps::SetFilePassword(const QString &password) { workbook().setFilePassword(password); }

// Unlike OpenFile, which resets only on success, closing always rebuilds the cursors and drops the
// copied block.
void SheetOps::closefile() {
    workbook().closeFile();
    resetCursors();
    copied_ = CellBlock();
}

QString SheetOps::GetFileName() const { return workbook().fileName(); }

// ---- sheets ----

int SheetOps::GetTotalSheets() const { return workbook().sheetCount(); }
int SheetOps::GetCurSheet() const { return workbook().currentSheet(); }

void SheetOps::SetCurSheet(int sheet) {
    // An invalid index, or the sheet that is already current, returns before SaveEdit runs, so
    // nothing at all happens.
    if (!workbook().validSheet(sheet) || sheet == workbook().currentSheet()) return;
    SaveEdit();
    workbook().setCurrentSheet(sheet);
}

QString SheetOps::GetSheetLabel(int sheet) const { return workbook().sheetLabel(sheet); }
void SheetOps::SetSheetLabel(int sheet, const QString &label) { workbook().setSheetLabel(sheet, label); }
int SheetOps::GetSheetIndex(const QString &label) const { return workbook().sheetIndex(label); }
void SheetOps::SetSheetVisible(int sheet, int visible) { workbook().setSheetVisible(sheet, visible != 0); }

void SheetOps::InsertSheet(int index, int count) {
    SaveEdit();
    // cursors_ is indexed by sheet position, so every cursor is rebuilt from the views after
    // sheets are inserted. This happens only when the workbook reports that it inserted them.
    if (workbook().insertSheets(index, count)) resetCursors();
}

void SheetOps::CopySheet(int target, int source) {
    SaveEdit();
    if (workbook().copySheet(target, source)) resetCursors();
}

void SheetOps::DeleteSheet(int index, int count) {
    // Removing sheets shifts the later sheets' positions, so the cursors are rebuilt only when the
    // delete took place.
    if (workbook().deleteSheets(index, count)) resetCursors();
}

// An invalid sheet answers 0 instead of asking the workbook.
int SheetOps::GetCols(int sheet) const { return workbook().validSheet(sheet) ? workbook().cols(sheet) : 0; }
int SheetOps::GetRows(int sheet) const { return workbook().validSheet(sheet) ? workbook().rows(sheet) : 0; }

// ---- values ----

QString SheetOps::GetCellString(int col, int row, int sheet) const { return workbook().cellString(col, row, sheet); }
// Every cell write goes through writingNames, which clears a drop cell's code when the write
// changed that drop cell's name text.
void SheetOps::SetCellString(int col, int row, int sheet, const QString &text) {
    writingNames(sheet, Range(col, row, col, row), [&] { workbook().setCellString(col, row, sheet, text); });
}
double SheetOps::GetCellDouble(int col, int row, int sheet) const { return workbook().cellDouble(col, row, sheet); }
void SheetOps::SetCellDouble(int col, int row, int sheet, double value) {
    writingNames(sheet, Range(col, row, col, row), [&] { workbook().setCellDouble(col, row, sheet, value); });
}
void SheetOps::SetCellDateTime(int col, int row, int sheet, const QString &text) {
    writingNames(sheet, Range(col, row, col, row), [&] {
        // dropped: the control's operation answers nothing; a text that is no date leaves the cell as it was
        (void)workbook().setCellDateTime(col, row, sheet, text);
    });
}
QString SheetOps::GetFormula(int col, int row, int sheet) const { return workbook().formula(col, row, sheet); }
void SheetOps::SetFormula(int col, int row, int sheet, const QString &formula) {
    writingNames(sheet, Range(col, row, col, row), [&] {
        // dropped: the control's operation answers nothing; a formula that does not parse leaves the cell as it was
        (void)workbook().setFormula(col, row, sheet, formula);
    });
}
void SheetOps::CalculateAll() { workbook().calculateAll(); }
void SheetOps::CalculateSheet(int sheet) { workbook().calculateSheet(sheet); }
void SheetOps::SaveEdit() {}

void SheetOps::Clear(int kind) {
    const int s = workbook().currentSheet();
    // Only the cursor cell of the current sheet is cleared. A sheet without an entry in cursors_
    // gets the default CursorCell from cursorOf.
    const CursorCell c = cursorOf(s);
    writingNames(s, Range(c.col, c.row, c.col, c.row), [&] { workbook().clearRange(s, Range(c.col, c.row, c.col, c.row), kind); });
}

void SheetOps::ClearArea(int col1, int row1, int col2, int row2, int sheet, int kind) {
    // Puts the corners in order first, so (5,3,2,1) clears columns 2..5 and rows 1..3, the same
    // cells as (2,1,5,3).
    const Range area = Range(col1, row1, col2, row2).normalized();
    writingNames(sheet, area, [&] { workbook().clearRange(sheet, area, kind); });
}

// ---- drop cells and their codes ----

void SheetOps::SetDropCodeCell(int col, int row, int sheet, int codeCol, int codeRow) {
    // dropped: the control's operation answers nothing; a cell outside the sheet declares nothing
    (void)workbook().setDropCodeCell(col, row, sheet, codeCol, codeRow);
}

void SheetOps::SetDropCellName(int col, int row, int sheet, const QString &name, const QString &code) {
    // The name is written before the code. Writing the name can make writingNames clear the code
    // cell, because the code lies outside the one-cell area. Writing the code afterwards keeps the
    // new code. Without a declared code cell, only the name is written.
    SetCellString(col, row, sheet, name);
    if (const auto at = workbook().dropCodeCell(col, row, sheet)) SetCellString(at->col, at->row, at->sheet, code);
}

SheetOps::NamesTogether::NamesTogether(SheetOps &sheet) : sheet_(sheet) {
    // Holds nest: only the outermost one records anything, and inner ones just raise the counter.
    // The outermost records the current text of the name and code cell of each drop cell declared
    // on every sheet.
    if (sheet_.namesTogether_++ > 0) return;
    // The texts held are empty here: the outermost hold takes them all as it ends.
    const Workbook &wb = sheet_.workbook();
    // Range(1, 1, cols, rows) spans the whole sheet, so every declaration on it is found.
    for (int s = 0; s < wb.sheetCount(); ++s)
        for (const auto &[name, code] : wb.dropCodeCells(s, Range(1, 1, wb.cols(s), wb.rows(s))))
            for (const CellAddress &at : {name, code}) sheet_.holdText(at);
}

SheetOps::NamesTogether::~NamesTogether() {
    // Only the end of the outermost hold acts. std::exchange takes the held texts and leaves
    // heldTexts_ empty for the next hold. The clears below call the workbook directly, so they are
    // not recorded again.
    if (--sheet_.namesTogether_ > 0) return;
    Workbook &wb = sheet_.workbook();
    const auto held = std::exchange(sheet_.heldTexts_, {});
    const auto text = [&](const CellAddress &at) { return wb.cellString(at.col, at.row, at.sheet); };
    // A cell that was never held was not written during the hold, so its current text is also the
    // text it had before.
    const auto before = [&](const CellAddress &at) {
        const auto it = held.find({at.sheet, at.row, at.col});
        return it != held.end() ? it->second : text(at);
    };
    // Every drop cell declared now, whether it was declared before the hold or within it (a
    // declaration stands on cells of the sheet: one whose cell goes goes with it).
    for (int s = 0; s < wb.sheetCount(); ++s)
        for (const auto &[name, code] : wb.dropCodeCells(s, Range(1, 1, wb.cols(s), wb.rows(s)))) {
            // A code is cleared only when its name changed during the hold and its code did not.
            // Example: the name goes from "A" to "B" while the code stays "01": the code is
            // cleared. If the code was also rewritten to "02", it is kept as the code written
            // along with the name.
            if (text(name) == before(name) || text(code) != before(code)) continue;
            wb.clearRange(s, Range(code.col, code.row, code.col, code.row), ClearKind::Contents);
        }
}

void SheetOps::holdText(const CellAddress &at) {
    // try_emplace keeps the first text recorded for a cell. Later writes in the same hold
    // therefore never replace the text the cell had before the hold touched it. The key is ordered
    // (sheet, row, col).
    heldTexts_.try_emplace({at.sheet, at.row, at.col}, workbook().cellString(at.col, at.row, at.sheet));
}

// Runs `write` and keeps drop codes consistent with their names. Inside a hold it only records the
// texts of the area's cells for the hold's end to compare. Outside a hold it compares name texts
// before and after this single write.
void SheetOps::writingNames(int sheet, const Range &area, const std::function<void()> &write) {
    Workbook &wb = workbook();
    if (namesTogether_ > 0) {
        // Each cell the write may change keeps the text it had before the hold, for a drop cell
        // declared later in the hold as much as for one declared already (a sheet that is not
        // there has no rows).
        const Range r = area.normalized();
        // The loops stay within rows 1..rows-1 and columns 1..cols-1, the same cell range the
        // cursors are clamped to.
        for (int row = std::max(r.r1, 1); row <= std::min(r.r2, wb.rows(sheet) - 1); ++row)
            for (int col = std::max(r.c1, 1); col <= std::min(r.c2, wb.cols(sheet) - 1); ++col) holdText({col, row, sheet});
        write();
        return;
    }
    std::vector<std::pair<std::pair<CellAddress, CellAddress>, QString>> names;
    // Each declaration that dropCodeCells reports for the area is paired with the text its name
    // cell had before the write.
    for (const auto &d : wb.dropCodeCells(sheet, area)) names.emplace_back(d, wb.cellString(d.first.col, d.first.row, sheet));
    write();
    for (const auto &[d, was] : names) {
        const auto &[at, code] = d;
        // A code is cleared when its name text changed and the code cell lies outside the written
        // area. A code inside the area was written by this same operation, for example a paste
        // covering both cells, so it stays as written.
        if (wb.cellString(at.col, at.row, sheet) == was || area.contains(code.col, code.row)) continue;
        wb.clearRange(sheet, Range(code.col, code.row, code.col, code.row), ClearKind::Contents);
    }
}

// ---- cell properties ----

int SheetOps::GetCellDataType(int col, int row, int sheet) const { return workbook().cellDataType(col, row, sheet); }
int SheetOps::GetCellDateStyle(int col, int row, int sheet) const { return workbook().cellDateStyle(col, row, sheet); }

void SheetOps::SetCellDateStyle(int col, int row, int sheet, int style) {
    if (!workbook().validCell(col, row, sheet)) return;
    CellStyle st = workbook().style(col, row, sheet);
    st.dateStyle = style;
    workbook().setStyle(col, row, sheet, st);
}

void SheetOps::SetCellNumType(int col, int row, int sheet, int type) {
    // Only values from 0 up to NumType::Text are taken; anything else leaves the style unchanged.
    if (!workbook().validCell(col, row, sheet) || type < 0 || type > int(NumType::Text)) return;
    CellStyle st = workbook().style(col, row, sheet);
    st.numType = NumType(type);
    workbook().setStyle(col, row, sheet, st);
}

int SheetOps::GetCellDigital(int col, int row, int sheet) const { return workbook().cellDigital(col, row, sheet); }

void SheetOps::SetCellDigital(int col, int row, int sheet, int digits) {
    if (!workbook().validCell(col, row, sheet)) return;
    CellStyle st = workbook().style(col, row, sheet);
    // The decimals are kept within -1..15, so 20 is stored as 15 and -5 as -1.
    st.decimals = std::clamp(digits, -1, 15);
    workbook().setStyle(col, row, sheet, st);
}

int SheetOps::GetCellMinus(int col, int row, int sheet) const { return workbook().cellMinus(col, row, sheet); }
void SheetOps::SetCellMinus(int col, int row, int sheet, int flag) { workbook().setCellMinus(col, row, sheet, flag); }
int SheetOps::GetCellInput(int col, int row, int sheet) const { return workbook().cellInput(col, row, sheet); }
void SheetOps::SetCellInput(int col, int row, int sheet, int type) { workbook().setCellInput(col, row, sheet, type); }
void SheetOps::SetCellLimitText(int col, int row, int sheet, int length) { workbook().setCellLimitText(col, row, sheet, length); }

void SheetOps::SetDroplistCell(int col, int row, int sheet, const QString &items, int style) {
    workbook().setDropList(col, row, sheet, items, style);
}

QString SheetOps::GetCellTip(int col, int row, int sheet) const { return workbook().cellTip(col, row, sheet); }
void SheetOps::SetCellTip(int col, int row, int sheet, const QString &tip) { workbook().setCellTip(col, row, sheet, tip); }

void SheetOps::SetCellBackColor(int col, int row, int sheet, int colorIndex) {
    if (!workbook().validCell(col, row, sheet)) return;
    CellStyle st = workbook().style(col, row, sheet);
    // A negative index removes the background colour (kNoColor); any other index is looked up in
    // the workbook palette.
    st.background = colorIndex < 0 ? kNoColor : workbook().paletteColor(colorIndex);
    workbook().setStyle(col, row, sheet, st);
}

int SheetOps::FindColorIndex(int colorRef, int add) {
    // colorRef holds red in the low byte, green in the next and blue in the third. So 0x0000FF
    // gives rgb(255, 0, 0) and 0xFF0000 gives rgb(0, 0, 255). Any nonzero `add` is passed on as
    // true.
    const Rgb c = rgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
    return workbook().findColorIndex(c, add != 0);
}

int SheetOps::AddImage(const QString &file) { return workbook().addImage(file); }

void SheetOps::SetCellImage(int col, int row, int sheet, int image, int style, int hAlign, int vAlign) {
    // dropped: the control's operation answers nothing; a picture it does not hold places none
    (void)workbook().setCellImage(col, row, sheet, image, style, hAlign, vAlign);
}

// ---- rows, columns, ranges ----

void SheetOps::InsertRow(int row, int count, int sheet) {
    SaveEdit();
    insertRowsKeepingCursor(row, count, sheet);
}

void SheetOps::DeleteRow(int row, int count, int sheet) { deleteRowsKeepingCursor(row, count, sheet); }

bool SheetOps::insertRowsKeepingCursor(int row, int count, int sheet) {
    if (!workbook().insertRows(sheet, row, count)) return false;
    if (sheet != workbook().currentSheet()) return true;
    // A cursor at or below the insertion moves down with its cell.
    CursorCell c = cursorOf(sheet);
    // A cursor at or below the inserted row moves down by count, but never past the last row.
    // Example: inserting 3 rows at row 5 moves a cursor on row 5 to row 8, while a cursor on row 4
    // stays.
    if (c.row >= row) c.row = std::min(c.row + count, workbook().rows(sheet) - 1);
    setCursorOf(sheet, c);
    return true;
}

bool SheetOps::deleteRowsKeepingCursor(int row, int count, int sheet) {
    if (!workbook().deleteRows(sheet, row, count)) return false;
    if (sheet != workbook().currentSheet()) return true;
    CursorCell c = cursorOf(sheet);
    // Example: deleting 3 rows at row 10 (rows 10..12) moves a cursor on row 15 to 12 and one on
    // row 11 to 10, the row that now follows the deletion. A cursor on row 9 stays. The clamp then
    // catches a deletion that reached the end of the sheet.
    if (c.row >= row + count) c.row -= count;
    else if (c.row >= row) c.row = row;
    c.row = std::clamp(c.row, 1, std::max(1, workbook().rows(sheet) - 1));
    setCursorOf(sheet, c);
    return true;
}

// Type 0 converts between tenths of a millimetre and pixels; any other type means the value is
// already in pixels.
static int toPixels(int type, int value) { return type == 0 ? SheetOps::tenthsMmToPixels(value) : value; }
static int fromPixels(int type, int px) { return type == 0 ? SheetOps::pixelsToTenthsMm(px) : px; }

int SheetOps::GetRowHeight(int type, int row, int sheet) const {
    // The row is checked through its cell in column 1, so an invalid row or sheet answers 0.
    if (!workbook().validCell(1, row, sheet)) return 0;
    return fromPixels(type, workbook().rowHeight(sheet, row));
}

void SheetOps::SetRowHeight(int type, int height, int row, int sheet) { workbook().setRowHeight(sheet, row, toPixels(type, height)); }

int SheetOps::GetColWidth(int type, int col, int sheet) const {
    if (!workbook().validCell(col, 1, sheet)) return 0;
    return fromPixels(type, workbook().colWidth(sheet, col));
}

void SheetOps::SetColWidth(int type, int width, int col, int sheet) { workbook().setColWidth(sheet, col, toPixels(type, width)); }

void SheetOps::CopyRange(int col1, int row1, int col2, int row2) {
    SaveEdit();
    // Copies from the current sheet only and replaces any block copied earlier.
    copied_ = workbook().copyRange(workbook().currentSheet(), Range(col1, row1, col2, row2).normalized());
}

void SheetOps::Paste(int col, int row, int kind, int /*reserved*/, int kind2) {
    if (copied_.isEmpty()) return;
    SaveEdit();
    const int s = workbook().currentSheet();
    // The paste covers an area the size of the copied source, with its top-left corner at (col,
    // row). Example: a source 3 wide and 2 high pasted at (4, 7) covers columns 4..6 and rows
    // 7..8, and writingNames guards that area.
    const Range area(col, row, col + copied_.source.width() - 1, row + copied_.source.height() - 1);
    writingNames(s, area, [&] {
        // dropped: the control's operation answers nothing; a place outside the sheet takes no cell
        (void)workbook().paste(s, col, row, copied_, kind != 0 ? kind : kind2);
    });
}

void SheetOps::MergeCells(int col1, int row1, int col2, int row2) {
    SaveEdit();
    // dropped: the control's operation answers nothing; a single cell is no merge, and nothing changes
    (void)workbook().mergeCells(workbook().currentSheet(), Range(col1, row1, col2, row2).normalized());
}

// Returns 1 and fills the four outputs when the cell lies in a merge on the current sheet.
// Otherwise it returns 0 and leaves the outputs untouched.
int SheetOps::GetMergeRange(int col, int row, int &col1, int &row1, int &col2, int &row2) const {
    const auto m = workbook().mergeRange(col, row, workbook().currentSheet());
    if (!m) return 0;
    col1 = m->c1;
    row1 = m->r1;
    col2 = m->c2;
    row2 = m->r2;
    return 1;
}

// ---- cursor ----

void SheetOps::resetCursors() {
    const Workbook &wb = workbook();
    cursors_.assign(size_t(std::max(0, wb.sheetCount())), CursorCell());
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const SheetView &v = wb.view(s);
        // The upper bound uses max(1, …) because std::clamp needs hi >= lo. A sheet with one row
        // or column or fewer still gets cursor (1, 1).
        cursors_[size_t(s)] = {std::clamp(v.currentCol, 1, std::max(1, wb.cols(s) - 1)),
                               std::clamp(v.currentRow, 1, std::max(1, wb.rows(s) - 1))};
    }
}

SheetOps::CursorCell SheetOps::cursorOf(int sheet) const {
    // A sheet outside cursors_ answers a default CursorCell.
    if (sheet < 0 || size_t(sheet) >= cursors_.size()) return CursorCell();
    return cursors_[size_t(sheet)];
}

void SheetOps::setCursorOf(int sheet, CursorCell c) {
    if (sheet < 0) return;
    // The vector grows only up to the workbook's sheet count. A sheet beyond that count is still
    // out of range, and nothing is stored.
    if (size_t(sheet) >= cursors_.size()) cursors_.resize(size_t(std::max(0, workbook().sheetCount())));
    if (size_t(sheet) < cursors_.size()) cursors_[size_t(sheet)] = c;
}

SheetOps::CursorCell SheetOps::moveTarget(int sheet, int col, int row) const {
    const Workbook &wb = workbook();
    col = std::clamp(col, 1, std::max(1, wb.cols(sheet) - 1));
    row = std::clamp(row, 1, std::max(1, wb.rows(sheet) - 1));
    // After clamping, a cell inside a merge snaps to the merge's top-left cell. Example: a target
    // (3, 4) inside the merge of columns 2..4 and rows 2..5 gives (2, 2).
    if (auto m = wb.mergeRange(col, row, sheet)) return {m->c1, m->r1};
    return {col, row};
}

int SheetOps::GetCurrentCol() const { return cursorOf(workbook().currentSheet()).col; }
int SheetOps::GetCurrentRow() const { return cursorOf(workbook().currentSheet()).row; }

void SheetOps::MoveToCell(int col, int row) {
    const int s = workbook().currentSheet();
    if (!workbook().validSheet(s)) return;
    setCursorOf(s, moveTarget(s, col, row));
}

void SheetOps::EnableUndo(int enable) {
    // Reads all options, changes one and writes them all back, so the other options keep their
    // values.
    WorkbookOptions o = workbook().options();
    o.undoEnabled = enable != 0;
    workbook().setOptions(o);
}

// ---- display ----

void SheetOps::changeOption(bool WorkbookOptions::*field, bool on) {
    WorkbookOptions o = workbook().options();
    o.*field = on;
    workbook().setOptions(o);
}

// Each use defines a getter that reads the named option field and a setter that changes it through
// changeOption.
#define QX_OPTION(Getter, Setter, field)                                         \
    bool SheetOps::Getter() const { return workbook().options().field; }         \
    void SheetOps::Setter(bool on) { changeOption(&WorkbookOptions::field, on); }

QX_OPTION(WorkbookReadonly, SetWorkbookReadonly, readOnly)
QX_OPTION(AllowDragdrop, SetAllowDragdrop, allowDragdrop)
QX_OPTION(AllowPaste, SetAllowPaste, allowPaste)
QX_OPTION(AllowExtend, SetAllowExtend, allowExtend)
QX_OPTION(AllowSizeColInGrid, SetAllowSizeColInGrid, allowSizeColInGrid)
QX_OPTION(AllowSizeRowInGrid, SetAllowSizeRowInGrid, allowSizeRowInGrid)
QX_OPTION(ShowCellTip, SetShowCellTip, showCellTip)
#undef QX_OPTION

void SheetOps::ShowPageBreak(int show) { changeOption(&WorkbookOptions::showPageBreak, show != 0); }

int SheetOps::Border() const { return workbook().options().border; }

void SheetOps::SetBorder(int border) {
    WorkbookOptions o = workbook().options();
    o.border = border;
    workbook().setOptions(o);
}

void SheetOps::ShowSheetLabel(int show, int sheet) { changeView(sheet, [&](SheetView &v) { v.showSheetLabel = show != 0; }); }
void SheetOps::ShowTopLabel(int show, int sheet) { changeView(sheet, [&](SheetView &v) { v.showTopLabel = show != 0; }); }
void SheetOps::ShowSideLabel(int show, int sheet) { changeView(sheet, [&](SheetView &v) { v.showSideLabel = show != 0; }); }
void SheetOps::ShowGridLine(int show, int sheet) { changeView(sheet, [&](SheetView &v) { v.showGridLine = show != 0; }); }
void SheetOps::ShowFixedLines(int show, int sheet) { changeView(sheet, [&](SheetView &v) { v.showFixedLines = show != 0; }); }
void SheetOps::SetSelectMode(int sheet, int mode) { changeView(sheet, [&](SheetView &v) { v.selectMode = mode; }); }

void SheetOps::SetScreenScale(int sheet, double scale) {
    // A NaN would pass through std::clamp unchanged, so non-finite scales are rejected first.
    // Finite ones are kept within 0.1..4.0, so 5 becomes 4.0.
    if (!std::isfinite(scale)) return;
    changeView(sheet, [&](SheetView &v) { v.screenScale = std::clamp(scale, 0.1, 4.0); });
}

// ---- print set-up ----

void SheetOps::GetPrintRangeEx(int sheet, int &col1, int &row1, int &col2, int &row2) const {
    // An invalid sheet gives all four outputs 0.
    if (!workbook().validSheet(sheet)) {
        col1 = row1 = col2 = row2 = 0;
        return;
    }
    const Range r = workbook().printRange(sheet);
    col1 = r.c1;
    row1 = r.r1;
    col2 = r.c2;
    row2 = r.r2;
}

void SheetOps::PrintRange(int col1, int row1, int col2, int row2) {
    workbook().setPrintRange(workbook().currentSheet(), Range(col1, row1, col2, row2).normalized());
}

void SheetOps::PrintSetMargin(int top, int left, int right, int bottom) {
    Workbook &wb = workbook();
    // The margins are set on every sheet, not only the current one, and negative values are raised
    // to 0.
    for (int s = 0; s < wb.sheetCount(); ++s) {
        PrintSetup p = wb.printSetup(s);
        p.marginTop = std::max(0, top);
        p.marginLeft = std::max(0, left);
        p.marginRight = std::max(0, right);
        p.marginBottom = std::max(0, bottom);
        wb.setPrintSetup(s, p);
    }
}

int SheetOps::PrintGetMargin(int index) const {
    const PrintSetup &p = workbook().printSetup(workbook().currentSheet());
    // The index order here is left, top, right, bottom, which differs from PrintSetMargin's
    // parameter order of top, left, right, bottom. Any other index answers -1.
    switch (index) {
    case 0: return p.marginLeft;
    case 1: return p.marginTop;
    case 2: return p.marginRight;
    case 3: return p.marginBottom;
    default: return -1;
    }
}

int SheetOps::PrintGetPaper() const { return workbook().printSetup(workbook().currentSheet()).paper; }

QString SheetOps::paperName(int code) {
    // Maps a paper code to a display name. Code 256 gives the custom-size text, and an unknown
    // code gives an empty string.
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

// ---- WorkbookOps ----

WorkbookOps::WorkbookOps() : own_(std::make_unique<Workbook>()), wb_(own_.get()) { resetCursors(); }
// Works on a workbook owned by the caller. own_ stays empty, whereas the default constructor
// creates and owns its own workbook.
WorkbookOps::WorkbookOps(Workbook &workbook) : wb_(&workbook) { resetCursors(); }
WorkbookOps::~WorkbookOps() = default;

}  // namespace qx::cell
