#pragma once
// TCell: the sheet control of the client. It shows a qx::cell::Workbook and offers the
// control's operations (cell::SheetOps), properties and events under their usual names and
// argument orders.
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
//
// When the keys come to the sheet (its window opens, Tab or Shift+Tab reach it) and the cursor
// stands on a cell that takes no typing (a title, a label, a locked, hidden or covered cell), the
// cursor goes to the first cell that takes typing (the last, by Shift+Tab); a click and a window
// coming back to the front leave it where it is. Tab goes along the row to its next cell that
// takes typing and from the row's last on to the next control of the form; a read-only workbook (a
// report, a list) is one stop of Tab, its cursor moved by the arrows.
//
// Esc and Ctrl+F4 outside an edit are left to the sheet's window (the key is ignored, so it climbs
// to the parents); Ctrl+V pastes the clipboard when AllowPaste is on: a single value goes into
// the cursor cell as a typed one (OnEditFinish may refuse it), a block of tab- and line-separated
// values fills the cells from the cursor on, each under the typed-text checks. Ctrl+X (and
// Shift+Delete, the platform's other cut key) copies the selection and empties it as Delete does.
//
// A drop-list cell's value changes in one step, whatever changes it (a pick, Delete, F2 and
// typing, a paste, Ctrl+Z, a dragged block): the step raises OnDropCellSelected, so the cell that
// holds its code follows it, or the step is undone whole. A drop cell declared with the cell of its
// code (SetDropCodeCell) has that code emptied by the step before its handlers write the code of
// the name now shown. A list to choose from only (style 4) holds one of its items or nothing.
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"
#include "qx/ui/AreaWindow.h"

#include <QAbstractScrollArea>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class QPrinter;

namespace qx::cellview {

// Raised by PrintSheet when nothing can be printed (no printer, the output cannot be opened,
// no such sheet).
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCellPrivate;

class TCell : public QAbstractScrollArea, public cell::SheetOps, public ui::OpenEdit {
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
    cell::Workbook &workbook() override;
    const cell::Workbook &workbook() const override;
    // The cells of `sheet` whose text the widget cannot show whole, by name ("B15"): a wrapped
    // text taller than its cell, an unwrapped one wider than its room, a number or date shown as
    // "#" for want of width.
    QStringList clippedTexts(int sheet) const;
    // While the handlers of OnDropCellSelected run: puts every cell back as it was before the
    // change (the drop-list cell, every other cell the same step changed, and whatever the
    // handlers wrote since), for a change whose look-up failed. False when no change is under way
    // (or it was undone already).
    bool UndoPick();

    // The operations of cell::SheetOps, with what the widget adds to them: the open edit ends
    // (or is dropped) first, the cursor and selection follow, tabs, frame and view repaint.
    int OpenFile(const QString &path, const QString &password) override;
    void closefile() override;
    // 2052 Chinese (the default), 1033 English: the texts of the control's own windows.
    void LocalizeControl(int languageId);

    void SetCurSheet(int sheet) override;
    void SetSheetLabel(int sheet, const QString &label) override;
    void SetSheetVisible(int sheet, int visible) override;
    void InsertSheet(int index, int count) override;
    void CopySheet(int target, int source) override;
    void DeleteSheet(int index, int count) override;

    // Ends the edit in progress (the typed text goes through the usual checks).
    void SaveEdit() override;
    // Empties the selection of the current sheet: kind 1 values and formulas, 0 everything,
    // 2 formats.
    void Clear(int kind) override;
    void ClearArea(int col1, int row1, int col2, int row2, int sheet, int kind) override;
    void SetCellInput(int col, int row, int sheet, int type) override;

    void InsertRow(int row, int count, int sheet) override;   // before `row`
    void DeleteRow(int row, int count, int sheet) override;
    // The width (pixels) that shows every text of the column on the current sheet.
    int GetColBestWidth(int col) const;
    // GetColBestWidth of every column of the current sheet at once (index = column, 0 at index 0),
    // in one pass over its cells: what a report sets its widths from.
    std::vector<int> bestColWidths() const;

    // Moves the cursor on the current sheet; raises OnAllowMove (which may refuse) and then
    // OnSelChanged, as a move by the operator does.
    void MoveToCell(int col, int row) override;
    void EnableUndo(int enable) override;

    void SetWorkbookReadonly(bool on) override;
    void SetAllowDragdrop(bool on) override;
    void SetAllowPaste(bool on) override;
    void SetAllowExtend(bool on) override;
    void SetAllowSizeColInGrid(bool on) override;
    void SetAllowSizeRowInGrid(bool on) override;
    void SetShowCellTip(bool on) override;
    void SetBorder(int border) override;
    void ShowSheetLabel(int show, int sheet) override;
    void ShowTopLabel(int show, int sheet) override;
    void ShowSideLabel(int show, int sheet) override;
    void ShowGridLine(int show, int sheet) override;
    void ShowFixedLines(int show, int sheet) override;
    void ShowPageBreak(int show) override;
    void SetSelectMode(int sheet, int mode) override;
    void SetScreenScale(int sheet, double scale) override;

    // ---- printing ----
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
    [[nodiscard]] bool cellAt(const QPoint &viewportPos, int *col, int *row) const;
    // The rectangle of a cell (its merged range) in viewport coordinates.
    QRect cellRect(int col, int row) const;
    // True while an edit is open.
    bool isEditing() const;
    // Commits an open edit (SaveEdit) before the form closes.
    bool commitOpenEdit() override;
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
    // The operator changed the value of the drop-list cell (col, row): picked an item, deleted it,
    // typed, pasted, undid or dragged it (a pick is heard of even when the cell held the item).
    // Whatever a handler writes from it (the code of the name now shown, or none for an empty
    // cell) goes with the change; a handler whose look-up fails undoes it whole (UndoPick).
    void OnDropCellSelected(int col, int row);
    // A button cell was clicked.
    void OnButtonCellClicked(int col, int row, int sheet);
    void OnMouseDClick(int col, int row);
    void OnMouseRClick(int col, int row);
    // The current sheet changed.
    void OnSheetChanged(int sheet);
    // The operator changed a value of the workbook (typing, a pasted value, a drop list or the
    // calendar, deleting, undo, dragging a block); never raised by the program's own writes.
    void OnOperatorInput();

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
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend struct TCellPrivate;
    std::unique_ptr<TCellPrivate> d;
};

// Whether a key of OnKeyDown2 (its Windows key code and shift state) is the sheet's cut: the
// platform's cut keys (Ctrl+X, Shift+Delete, ...), on which the sheet copies the selection and then
// empties it as Delete does. The sheet itself decides a cut by this, so a form's filter that asks it
// agrees with the sheet on every key.
bool isCutKey(int key, int shift);
// The same against the cut keys given (the platform's, above): a key of one stroke each; a key the
// Windows codes have no name for is never a cut.
bool isCutKey(int key, int shift, const QList<QKeySequence> &cutKeys);

// Whether a key of OnKeyDown2 (its Windows key code and shift state) passes in a date cell that
// takes no typing, only a date picked from its calendar: the keys that move the cursor, open the
// calendar (F4, Alt+Down), empty the cell (Delete, and cut, which copies it first) or close the
// window pass; a character, Backspace and F2 (which would open the cell's text for typing) do not.
bool passesDateCellKey(int key, int shift);

}  // namespace qx::cellview
