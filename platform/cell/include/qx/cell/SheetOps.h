#pragma once
// SheetOps: the spreadsheet control's operation set over a Workbook, under the control's names,
// argument orders and result codes. Code that reads and writes sheets without showing them
// (checks, saves, exports, position maps) takes a SheetOps; the sheet widget is one, and
// WorkbookOps is the one without a screen.
//
// Addressing: sheets from 0, columns and rows from 1, a cell is (col, row, sheet); the last
// column of a sheet is GetCols(sheet) - 1, the last row GetRows(sheet) - 1.
//
// Without a screen there is no open edit (SaveEdit does nothing), the cursor is a cell per sheet
// that MoveToCell sets, and the display options and views are only stored in the workbook (they
// travel with its file).
#include "qx/cell/Workbook.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace qx::cell {

class SheetOps {
public:
    virtual ~SheetOps();
    SheetOps(const SheetOps &) = delete;
    SheetOps &operator=(const SheetOps &) = delete;

    virtual Workbook &workbook() = 0;
    virtual const Workbook &workbook() const = 0;

    // ---- file ----
    // 1 opened; otherwise OpenCode (-1 missing, -2 wrong password, -3 damaged).
    virtual int OpenFile(const QString &path, const QString &password);
    // What the operator reads when a template did not open: `words` ("加载数据模板错误" when empty)
    // naming the file the last opening tried, "【<file name>】", and that opening's cause on its own
    // line (a missing file, a refused read, a password that does not open it, a damaged file).
    // Every template loader says its failure through it.
    QString OpenFailureText(const QString &words = {}) const;
    // The same words and file name without the cause, for a loader that knows a cause of its own.
    QString OpenFailureWords(const QString &words = {}) const;
    // 1 saved (with the file password when one is set); below 1 not saved. `type` is 0.
    virtual int SaveFile(const QString &path, int type = 0);
    virtual void SetFilePassword(const QString &password);
    virtual void closefile();
    virtual QString GetFileName() const;   // "" when nothing is open

    // ---- sheets ----
    virtual int GetTotalSheets() const;
    virtual int GetCurSheet() const;
    virtual void SetCurSheet(int sheet);
    virtual QString GetSheetLabel(int sheet) const;
    virtual void SetSheetLabel(int sheet, const QString &label);
    virtual int GetSheetIndex(const QString &label) const;   // -1 when no sheet has the label
    virtual void SetSheetVisible(int sheet, int visible);
    virtual void InsertSheet(int index, int count);
    virtual void CopySheet(int target, int source);
    virtual void DeleteSheet(int index, int count);
    virtual int GetCols(int sheet) const;
    virtual int GetRows(int sheet) const;

    // ---- values ----
    virtual QString GetCellString(int col, int row, int sheet) const;
    virtual void SetCellString(int col, int row, int sheet, const QString &text);   // "" empties the cell
    virtual double GetCellDouble(int col, int row, int sheet) const;               // 0 for an empty cell
    virtual void SetCellDouble(int col, int row, int sheet, double value);
    void S(int col, int row, int sheet, const QString &text) { SetCellString(col, row, sheet, text); }
    void D(int col, int row, int sheet, double value) { SetCellDouble(col, row, sheet, value); }
    // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"; a text that is no date leaves the cell unchanged.
    virtual void SetCellDateTime(int col, int row, int sheet, const QString &text);
    virtual QString GetFormula(int col, int row, int sheet) const;                 // "" when none
    virtual void SetFormula(int col, int row, int sheet, const QString &formula);  // "" removes it
    virtual void CalculateAll();
    virtual void CalculateSheet(int sheet);
    // Ends the edit in progress (the typed text goes through the usual checks); nothing to do
    // without a screen.
    virtual void SaveEdit();
    // Empties the selection of the current sheet (without a screen: the cursor cell): kind 1
    // values and formulas, 0 everything, 2 formats.
    virtual void Clear(int kind);
    virtual void ClearArea(int col1, int row1, int col2, int row2, int sheet, int kind);

    // ---- cell properties ----
    virtual int GetCellDataType(int col, int row, int sheet) const;   // 1 text, 2 number
    virtual int GetCellDateStyle(int col, int row, int sheet) const;  // 0 none
    virtual void SetCellDateStyle(int col, int row, int sheet, int style);
    virtual void SetCellNumType(int col, int row, int sheet, int type);
    virtual int GetCellDigital(int col, int row, int sheet) const;
    virtual void SetCellDigital(int col, int row, int sheet, int digits);
    virtual int GetCellMinus(int col, int row, int sheet) const;
    virtual void SetCellMinus(int col, int row, int sheet, int flag);
    virtual int GetCellInput(int col, int row, int sheet) const;
    virtual void SetCellInput(int col, int row, int sheet, int type);
    virtual void SetCellLimitText(int col, int row, int sheet, int length);
    // Items separated by line breaks (CR LF, LF or CR); "" removes the list. Style 4: choose
    // from the list only; 6: choose from the list or type.
    virtual void SetDroplistCell(int col, int row, int sheet, const QString &items, int style);
    virtual QString GetCellTip(int col, int row, int sheet) const;
    virtual void SetCellTip(int col, int row, int sheet, const QString &tip);
    // `colorIndex` is a palette index from FindColorIndex; -1 removes the background.
    virtual void SetCellBackColor(int col, int row, int sheet, int colorIndex);
    // Palette index of a colour given as a Windows colour value (0x00BBGGRR, see RGB); with
    // add 1 an unknown colour joins the palette, with 0 it answers -1.
    virtual int FindColorIndex(int colorRef, int add);
    static int RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
    // Adds a picture file to the workbook; answers its index, -1 when it cannot be read.
    virtual int AddImage(const QString &file);
    // Places picture `image` in the cell (-1 removes it). style 1 own size, 2 stretched, 3
    // scaled keeping its shape; hAlign/vAlign 1 left/top, 2 centre, 3 right/bottom.
    virtual void SetCellImage(int col, int row, int sheet, int image, int style, int hAlign, int vAlign);

    // ---- rows, columns, ranges ----
    // Rows before `row`; the cursor of the current sheet stays on its cell.
    virtual void InsertRow(int row, int count, int sheet);
    virtual void DeleteRow(int row, int count, int sheet);
    // Sizes: `type` 1 screen pixels, 0 tenths of a millimetre.
    virtual int GetRowHeight(int type, int row, int sheet) const;
    virtual void SetRowHeight(int type, int height, int row, int sheet);
    virtual int GetColWidth(int type, int col, int sheet) const;
    virtual void SetColWidth(int type, int width, int col, int sheet);
    // Copies a range of the current sheet for Paste.
    virtual void CopyRange(int col1, int row1, int col2, int row2);
    // Pastes the copied range with its top-left at (col, row) of the current sheet. The paste
    // kind is the third argument, or the fifth when the third is 0: 0 everything, 1 values
    // and formulas, 2 values only, 3 formats and input rules.
    virtual void Paste(int col, int row, int kind, int reserved, int kind2);
    virtual void MergeCells(int col1, int row1, int col2, int row2);   // current sheet
    // 1 with the range when (col, row) of the current sheet lies in a merged range, else 0.
    virtual int GetMergeRange(int col, int row, int &col1, int &row1, int &col2, int &row2) const;

    // ---- cursor ----
    virtual int GetCurrentCol() const;
    virtual int GetCurrentRow() const;
    // Moves the cursor of the current sheet (within the sheet; a cell of a merged range goes to
    // the range's top-left).
    virtual void MoveToCell(int col, int row);
    virtual void EnableUndo(int enable);

    // ---- display (stored in the workbook's options and sheet views) ----
    virtual bool WorkbookReadonly() const;
    virtual void SetWorkbookReadonly(bool on);
    virtual bool AllowDragdrop() const;
    virtual void SetAllowDragdrop(bool on);
    virtual bool AllowPaste() const;
    virtual void SetAllowPaste(bool on);
    virtual bool AllowExtend() const;
    virtual void SetAllowExtend(bool on);
    virtual bool AllowSizeColInGrid() const;
    virtual void SetAllowSizeColInGrid(bool on);
    virtual bool AllowSizeRowInGrid() const;
    virtual void SetAllowSizeRowInGrid(bool on);
    virtual bool ShowCellTip() const;
    virtual void SetShowCellTip(bool on);
    virtual int Border() const;
    virtual void SetBorder(int border);
    // ---- drop cells and their codes ----
    // Declares (codeCol, codeRow) of `sheet` the cell that holds the code of the name shown in the
    // drop cell (col, row). From then on a write through the sheet that changes that name (the
    // program's SetCellString, SetCellDouble, SetCellDateTime, SetFormula, Clear, ClearArea and
    // Paste, and the operator's input in the widget) empties the code with it: whoever writes a
    // name writes its code after it, or both at once through SetDropCellName, so that a name never
    // stands beside the code of another.
    void SetDropCodeCell(int col, int row, int sheet, int codeCol, int codeRow);
    // The name into the drop cell (col, row) and `code` into the cell declared to hold its code.
    void SetDropCellName(int col, int row, int sheet, const QString &name, const QString &code);
    // While one lives, a program's writes of names and codes to the sheet are taken as one: a
    // reader of a stored record that writes each code before its name keeps the pair. When the
    // outermost ends, every drop cell declared then (before the hold or within it) whose name the
    // hold changed and whose code it left as it was has its code emptied, as a single write would
    // have.
    class NamesTogether {
    public:
        explicit NamesTogether(SheetOps &sheet);
        ~NamesTogether();
        NamesTogether(const NamesTogether &) = delete;
        NamesTogether &operator=(const NamesTogether &) = delete;

    private:
        SheetOps &sheet_;
    };
    // Per sheet; `show` 0 hides.
    virtual void ShowSheetLabel(int show, int sheet);
    virtual void ShowTopLabel(int show, int sheet);
    virtual void ShowSideLabel(int show, int sheet);
    virtual void ShowGridLine(int show, int sheet);
    virtual void ShowFixedLines(int show, int sheet);
    virtual void ShowPageBreak(int show);
    // 0 cells and ranges; any other mode selects single cells only.
    virtual void SetSelectMode(int sheet, int mode);
    virtual void SetScreenScale(int sheet, double scale);

    // ---- print set-up ----
    // The print range of a sheet, handed back in the order PrintRange takes it.
    virtual void GetPrintRangeEx(int sheet, int &col1, int &row1, int &col2, int &row2) const;
    virtual void PrintRange(int col1, int row1, int col2, int row2);   // current sheet
    // Margins in tenths of a millimetre, for every sheet: top, left, right, bottom.
    virtual void PrintSetMargin(int top, int left, int right, int bottom);
    // index 0 left, 1 top, 2 right, 3 bottom (current sheet); -1 for another index.
    virtual int PrintGetMargin(int index) const;
    // Paper code of the current sheet (9 A4, 8 A3, 11 A5, 1 Letter, 5 Legal, 13 B5, 256 user).
    virtual int PrintGetPaper() const;
    static QString paperName(int code);

    // Screen pixels per millimetre (96 dpi) and the conversions of the size units.
    static constexpr double kPixelsPerMm = 96.0 / 25.4;
    static int tenthsMmToPixels(int tenths) { return int(tenths * kPixelsPerMm / 10.0 + 0.5); }
    static int pixelsToTenthsMm(int px) { return int(px / kPixelsPerMm * 10.0 + 0.5); }

protected:
    SheetOps() = default;

    // The cursor of each sheet without a screen, seeded from the sheet views.
    struct CursorCell {
        int col = 1;
        int row = 1;
        bool operator==(const CursorCell &) const = default;
    };
    void resetCursors();
    CursorCell cursorOf(int sheet) const;
    void setCursorOf(int sheet, CursorCell c);
    // Inserts/deletes rows and keeps the cursor on its cell when `sheet` is the current sheet;
    // false when nothing changed.
    bool insertRowsKeepingCursor(int row, int count, int sheet);
    bool deleteRowsKeepingCursor(int row, int count, int sheet);
    // The cell a move to (col, row) of `sheet` lands on: clamped to the sheet, and the top-left
    // of a merged range.
    CursorCell moveTarget(int sheet, int col, int row) const;
    // Changes the view of a sheet; false for no such sheet.
    template <typename F>
    bool changeView(int sheet, F change) {
        if (!workbook().validSheet(sheet)) return false;
        SheetView v = workbook().view(sheet);
        change(v);
        workbook().setView(sheet, v);
        return true;
    }

    // Runs `write`, which may change cells of `area` on `sheet`, then empties the code of each
    // declared drop cell of the area whose text the write changed (a code cell inside the area is
    // left as the write made it).
    void writingNames(int sheet, const Range &area, const std::function<void()> &write);

    // The range CopyRange took, for Paste.
    CellBlock copied_;

private:
    void changeOption(bool WorkbookOptions::*field, bool on);
    std::vector<CursorCell> cursors_;
    // The open NamesTogether scopes, and the text each cell that may be a name or a code had when
    // the outermost began: every declared name and code, and every cell written since.
    void holdText(const CellAddress &at);
    int namesTogether_ = 0;
    std::map<std::tuple<int, int, int>, QString> heldTexts_;   // (sheet, row, col)
};

// The operation set over a workbook without any screen: owns a workbook of its own, or works
// on one it is handed (which must outlive it).
class WorkbookOps : public SheetOps {
public:
    WorkbookOps();
    explicit WorkbookOps(Workbook &workbook);
    ~WorkbookOps() override;

    Workbook &workbook() override { return *wb_; }
    const Workbook &workbook() const override { return *wb_; }

private:
    std::unique_ptr<Workbook> own_;
    Workbook *wb_;
};

}  // namespace qx::cell
