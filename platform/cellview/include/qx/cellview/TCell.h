#pragma once
// TCell: the sheet control of the client. It shows a qx::cell::Workbook and offers the
// control's operations, properties and events under their usual names and argument orders.
//
// Addressing: sheets from 0, columns and rows from 1, a cell is (col, row, sheet); the last
// column of a sheet is GetCols(sheet) - 1, the last row GetRows(sheet) - 1.
//
// Events are Qt signals. An event with an approve argument passes it by reference: it starts
// at 1 and a handler sets it to 0 to refuse (connect handlers directly, never queued).
//
// Operator input follows the cell's input rules: input type 5 is locked (0, 1 and 2 are
// editable); a numeric cell takes only a number, within its sign rule (0: >= 0, 5: <= 0,
// 1: any); a date cell only a date; a text never exceeds the cell's length limit (GBK bytes).
// A typed text that breaks a rule is not taken: the cell keeps its value.
#include "qx/cell/Workbook.h"

#include <QAbstractScrollArea>
#include <QString>

#include <memory>
#include <stdexcept>

class QPrinter;

namespace qx::cellview {

// Raised by PrintSheet when nothing can be printed (no printer, the output cannot be opened,
// no such sheet).
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCellPrivate;

class TCell : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool WorkbookReadonly READ WorkbookReadonly WRITE SetWorkbookReadonly)
    Q_PROPERTY(bool AllowDragdrop READ AllowDragdrop WRITE SetAllowDragdrop)
    Q_PROPERTY(bool AllowPaste READ AllowPaste WRITE SetAllowPaste)
    Q_PROPERTY(bool AllowExtend READ AllowExtend WRITE SetAllowExtend)
    Q_PROPERTY(bool AllowSizeColInGrid READ AllowSizeColInGrid WRITE SetAllowSizeColInGrid)
    Q_PROPERTY(bool AllowSizeRowInGrid READ AllowSizeRowInGrid WRITE SetAllowSizeRowInGrid)
    Q_PROPERTY(bool ShowCellTip READ ShowCellTip WRITE SetShowCellTip)
    Q_PROPERTY(int Border READ Border WRITE SetBorder)

public:
    explicit TCell(QWidget *parent = nullptr);
    ~TCell() override;

    // The workbook shown. Changes made to it directly show on the next repaint.
    cell::Workbook &workbook();
    const cell::Workbook &workbook() const;

    // ---- file ----
    // 1 opened; otherwise cell::OpenCode (-1 missing, -2 wrong password, -3 damaged).
    int OpenFile(const QString &path, const QString &password);
    // 1 saved (with the file password when one is set); below 1 not saved. `type` is 0.
    int SaveFile(const QString &path, int type = 0);
    void SetFilePassword(const QString &password);
    void closefile();
    QString GetFileName() const;           // "" when nothing is open
    // 2052 Chinese (the default), 1033 English: the texts of the control's own windows.
    void LocalizeControl(int languageId);

    // ---- sheets ----
    int GetTotalSheets() const;
    int GetCurSheet() const;
    void SetCurSheet(int sheet);
    QString GetSheetLabel(int sheet) const;
    void SetSheetLabel(int sheet, const QString &label);
    int GetSheetIndex(const QString &label) const;   // -1 when no sheet has the label
    void SetSheetVisible(int sheet, int visible);
    void InsertSheet(int index, int count);
    void CopySheet(int target, int source);
    void DeleteSheet(int index, int count);
    int GetCols(int sheet) const;
    int GetRows(int sheet) const;

    // ---- values ----
    QString GetCellString(int col, int row, int sheet) const;
    void SetCellString(int col, int row, int sheet, const QString &text);   // "" empties the cell
    double GetCellDouble(int col, int row, int sheet) const;               // 0 for an empty cell
    void SetCellDouble(int col, int row, int sheet, double value);
    void S(int col, int row, int sheet, const QString &text) { SetCellString(col, row, sheet, text); }
    void D(int col, int row, int sheet, double value) { SetCellDouble(col, row, sheet, value); }
    // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"; a text that is no date leaves the cell unchanged.
    void SetCellDateTime(int col, int row, int sheet, const QString &text);
    QString GetFormula(int col, int row, int sheet) const;                 // "" when none
    void SetFormula(int col, int row, int sheet, const QString &formula);  // "" removes it
    void CalculateAll();
    void CalculateSheet(int sheet);
    // Ends the edit in progress (the typed text goes through the usual checks).
    void SaveEdit();
    // Empties the selection of the current sheet: kind 1 values and formulas, 0 everything,
    // 2 formats.
    void Clear(int kind);
    void ClearArea(int col1, int row1, int col2, int row2, int sheet, int kind);

    // ---- cell properties ----
    int GetCellDataType(int col, int row, int sheet) const;   // 1 text, 2 number
    int GetCellDateStyle(int col, int row, int sheet) const;  // 0 none
    void SetCellDateStyle(int col, int row, int sheet, int style);
    void SetCellNumType(int col, int row, int sheet, int type);
    int GetCellDigital(int col, int row, int sheet) const;
    void SetCellDigital(int col, int row, int sheet, int digits);
    int GetCellMinus(int col, int row, int sheet) const;
    void SetCellMinus(int col, int row, int sheet, int flag);
    int GetCellInput(int col, int row, int sheet) const;
    void SetCellInput(int col, int row, int sheet, int type);
    void SetCellLimitText(int col, int row, int sheet, int length);
    // Items separated by line breaks (CR LF, LF or CR); "" removes the list. Style 4: choose
    // from the list only; 6: choose from the list or type.
    void SetDroplistCell(int col, int row, int sheet, const QString &items, int style);
    QString GetCellTip(int col, int row, int sheet) const;
    void SetCellTip(int col, int row, int sheet, const QString &tip);
    // `colorIndex` is a palette index from FindColorIndex; -1 removes the background.
    void SetCellBackColor(int col, int row, int sheet, int colorIndex);
    // Palette index of a colour given as a Windows colour value (0x00BBGGRR, see RGB); with
    // add 1 an unknown colour joins the palette, with 0 it answers -1.
    int FindColorIndex(int colorRef, int add);
    static int RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
    // Adds a picture file to the workbook; answers its index, -1 when it cannot be read.
    int AddImage(const QString &file);
    // Places picture `image` in the cell (-1 removes it). style 1 own size, 2 stretched, 3
    // scaled keeping its shape; hAlign/vAlign 1 left/top, 2 centre, 3 right/bottom.
    void SetCellImage(int col, int row, int sheet, int image, int style, int hAlign, int vAlign);

    // ---- rows, columns, ranges ----
    void InsertRow(int row, int count, int sheet);   // before `row`
    void DeleteRow(int row, int count, int sheet);
    // Sizes: `type` 1 screen pixels, 0 tenths of a millimetre.
    int GetRowHeight(int type, int row, int sheet) const;
    void SetRowHeight(int type, int height, int row, int sheet);
    int GetColWidth(int type, int col, int sheet) const;
    void SetColWidth(int type, int width, int col, int sheet);
    // The width (pixels) that shows every text of the column on the current sheet.
    int GetColBestWidth(int col) const;
    // Copies a range of the current sheet for Paste.
    void CopyRange(int col1, int row1, int col2, int row2);
    // Pastes the copied range with its top-left at (col, row) of the current sheet. The paste
    // kind is the third argument, or the fifth when the third is 0: 0 everything, 1 values
    // and formulas, 2 values only, 3 formats and input rules.
    void Paste(int col, int row, int kind, int reserved, int kind2);
    void MergeCells(int col1, int row1, int col2, int row2);   // current sheet
    // 1 with the range when (col, row) of the current sheet lies in a merged range, else 0.
    int GetMergeRange(int col, int row, int &col1, int &row1, int &col2, int &row2) const;

    // ---- cursor ----
    int GetCurrentCol() const;
    int GetCurrentRow() const;
    // Moves the cursor on the current sheet; raises OnAllowMove (which may refuse) and then
    // OnSelChanged, as a move by the operator does.
    void MoveToCell(int col, int row);
    void EnableUndo(int enable);

    // ---- display ----
    bool WorkbookReadonly() const;
    void SetWorkbookReadonly(bool on);
    bool AllowDragdrop() const;
    void SetAllowDragdrop(bool on);
    bool AllowPaste() const;
    void SetAllowPaste(bool on);
    bool AllowExtend() const;
    void SetAllowExtend(bool on);
    bool AllowSizeColInGrid() const;
    void SetAllowSizeColInGrid(bool on);
    bool AllowSizeRowInGrid() const;
    void SetAllowSizeRowInGrid(bool on);
    bool ShowCellTip() const;
    void SetShowCellTip(bool on);
    int Border() const;
    void SetBorder(int border);
    // Per sheet; `show` 0 hides.
    void ShowSheetLabel(int show, int sheet);
    void ShowTopLabel(int show, int sheet);
    void ShowSideLabel(int show, int sheet);
    void ShowGridLine(int show, int sheet);
    void ShowFixedLines(int show, int sheet);
    void ShowPageBreak(int show);
    // 0 cells and ranges; any other mode selects single cells only.
    void SetSelectMode(int sheet, int mode);
    void SetScreenScale(int sheet, double scale);

    // ---- printing ----
    // The print range of a sheet, handed back in the order PrintRange takes it.
    void GetPrintRangeEx(int sheet, int &col1, int &row1, int &col2, int &row2) const;
    void PrintRange(int col1, int row1, int col2, int row2);   // current sheet
    // Margins in tenths of a millimetre, for every sheet: top, left, right, bottom.
    void PrintSetMargin(int top, int left, int right, int bottom);
    // index 0 left, 1 top, 2 right, 3 bottom (current sheet); -1 for another index.
    int PrintGetMargin(int index) const;
    // Paper code of the current sheet (9 A4, 8 A3, 11 A5, 1 Letter, 5 Legal, 13 B5, 256 user).
    int PrintGetPaper() const;
    static QString paperName(int code);
    // Prints to the system's default printer (the environment variable QX_PRINT_PDF, when set,
    // sends print jobs to that PDF file, or to numbered files in that folder).
    void PrintSetDefaultPrinter();
    // Prints the print range of `sheet`; 1 when printed. Raises PrintError when nothing can be
    // printed. The first argument is accepted for the callers' sake and does not change anything.
    int PrintSheet(int showDialog, int sheet);
    // The print preview of `sheet`, modal; printing from it goes where PrintSheet prints. The
    // first argument is accepted and does not change anything.
    int PrintPreview(int mode, int sheet);
    // Asks for a file name and writes the workbook as .xlsx; 1 written, 0 cancelled or failed
    // (the failure is shown).
    int ExportExcelDlg();

    // Renders the print range of `sheet` on a printer (or PDF printer) already set up: paper,
    // orientation and margins come from the sheet. Answers the number of pages, -1 when the
    // painter cannot start.
    int printTo(QPrinter &printer, int sheet);

    // The cell under a point of the viewport, false outside the cells.
    bool cellAt(const QPoint &viewportPos, int *col, int *row) const;
    // The rectangle of a cell (its merged range) in viewport coordinates.
    QRect cellRect(int col, int row) const;
    // True while an edit is open.
    bool isEditing() const;
    // The selection of the current sheet (the cursor cell when nothing larger is selected).
    cell::Range selection() const;

signals:
    // The cursor is about to leave (oldCol, oldRow) for (newCol, newRow); approve 0 keeps it.
    void OnAllowMove(int oldCol, int oldRow, int newCol, int newRow, int &approve);
    // The cursor moved.
    void OnSelChanged(int oldCol, int oldRow, int newCol, int newRow);
    // A key goes to the cell (col, row, sheet): Windows key code, shift state (1 Shift, 2 Alt,
    // 4 Ctrl); approve 0 drops the key.
    void OnKeyDown2(int col, int row, int sheet, int key, int shift, int &approve);
    // The operator starts resizing column `col`; approve 0 refuses.
    void OnAllowSizeCol(int col, int row, int &approve);
    // The operator typed a formula ("=...") into (col, row); approve 0 refuses it.
    void OnAllowInputFormula(int col, int row, int &approve);
    // An edit ends with `text`; approve 0 refuses the text (the cell keeps its value).
    void OnEditFinish(QString &text, int &approve);
    // A value was chosen from the drop list of (col, row).
    void OnDropCellSelected(int col, int row);
    // A button cell was clicked.
    void OnButtonCellClicked(int col, int row, int sheet);
    void OnMouseDClick(int col, int row);
    void OnMouseRClick(int col, int row);
    // The current sheet changed.
    void OnSheetChanged(int sheet);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend struct TCellPrivate;
    std::unique_ptr<TCellPrivate> d;
};

}  // namespace qx::cellview
