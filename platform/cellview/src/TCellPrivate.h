#pragma once
// Inner state of TCell: cursor, selection, the open edit, pop-ups, drag state, undo.
#include "SheetRender.h"
#include "qx/cell/CellsSnapshot.h"
#include "qx/cellview/TCell.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <vector>

class QLineEdit;
class QTabBar;

namespace qx::cellview {

enum class Lang { Chinese, English };

struct TCellPrivate {
    explicit TCellPrivate(TCell *owner) : q(owner) {}

    TCell *q;
    cell::Workbook wb;
    SheetGeometry geo;
    quint64 geoRevision = ~quint64(0);
    int geoSheet = -1;
    ImageCache images;
    Lang lang = Lang::Chinese;

    // The selection of the current sheet (the cursor of each sheet is kept by cell::SheetOps).
    cell::Range sel{1, 1, 1, 1};
    QPoint anchor{1, 1};
    bool inAllowMove = false;

    // The open edit.
    QLineEdit *editor = nullptr;
    bool editing = false;
    bool editByTyping = false;
    int editCol = 0, editRow = 0, editSheet = 0;
    bool committing = false;
    bool forwardingKey = false;   // a key is on its way to the editor

    // Drop list / calendar pop-up.
    QPointer<QWidget> popup;
    bool pressClosedPopup = false;   // a press on the cells closed the pop-up: it opens nothing
    bool lastPressClosedPopup = false;   // nor does the double click that press begins

    // Mouse.
    enum class Drag { None, Select, ResizeCol, ResizeRow, MoveBlock, Button };
    Drag drag = Drag::None;
    int dragIndex = 0;        // column or row being resized
    int dragStart = 0;        // sheet pixels at the press
    int dragOrigSize = 0;
    QPoint pressCell;         // cell under the press

    // Undo (the block CopyRange took is kept by cell::SheetOps).
    struct UndoEntry {
        int sheet, col, row;
        cell::Value value;
        QString formula;
    };
    std::vector<UndoEntry> undo;
    // The cells before the change of a drop-list cell whose handlers run now, the undo depth then,
    // and whether a handler undid it (TCell::UndoPick).
    const cell::CellsSnapshot *beforePick = nullptr;
    size_t undoBeforePick = 0;
    bool pickUndone = false;

    QTabBar *tabs = nullptr;
    std::vector<int> tabSheets;   // tab index -> sheet
    bool updatingTabs = false;
    bool changesPending = false;   // a repaint and the tabs asked for the current batch of changes
    bool changedSincePaint = false;   // the sheet changed after the viewport was last painted whole
    bool painting = false;            // inside the viewport's paint
    bool layingOut = false;           // the scroll bars and the viewport being laid out

    // Printing target: the default printer (or QX_PRINT_PDF).
    int pdfJob = 0;

    // ---- helpers ----
    int sheet() const { return wb.currentSheet(); }
    const cell::SheetView &view() const { return wb.view(sheet()); }
    double scale() const;
    int headerWidth() const { return view().showSideLabel ? 40 : 0; }
    int headerHeight() const { return view().showTopLabel ? 20 : 0; }
    int fixedCols() const;
    int fixedRows() const;
    void ensureGeometry();
    void resetState();
    QPoint cursor() const;
    void setCursor(QPoint c);
    // The selection becomes the cursor cell.
    void selectCursorCell();
    // A view setting of `sheet` changed: repaint when it is the one shown.
    void viewChanged(int sheet);
    cell::Range mergedOrSingle(int col, int row) const;

    // Coordinates: sheet pixels (from column 1 / row 1) <-> viewport pixels.
    int sheetToViewX(int sx, int col) const;
    int sheetToViewY(int sy, int row) const;
    QRect viewRect(const cell::Range &r) const;
    [[nodiscard]] bool hit(const QPoint &viewportPos, int *col, int *row, bool *inTopHeader = nullptr, bool *inSideHeader = nullptr) const;

    void updateScrollBars();
    void ensureVisible(int col, int row);
    void updateTabs();
    void updateFrame();

    // Moves, edits.
    bool requestMove(int col, int row);
    void step(int dc, int dr, bool extend);
    // Tab (Shift+Tab with `next` false): the cursor to the next cell of the row that takes typing
    // (the one before; in a read-only workbook the next cell of the row); where there is none
    // (Tab never grows the sheet), the focus goes on to the next control of the form (the one
    // before). A move the form refuses keeps the focus in the sheet.
    void tabStep(bool next);
    bool editable(int col, int row, int sheet) const;
    // Whether the operator can type into the cell at (col, row) of the current sheet as the
    // cursor stands on it: it is editable, shows (its column and row are not hidden) and starts
    // its merged range. Needs the geometry of the current sheet.
    bool takesTyping(int col, int row) const;
    // The cursor, when it stands on a cell that takes no typing (a title, a label, a locked
    // cell), onto the first cell of the sheet that does in reading order (the last with `last`);
    // it stays where the sheet has none.
    void cursorOntoInput(bool last);
    // The sheet has not had the focus since its file opened: the first focus puts the cursor
    // on an input whatever brought it.
    bool freshCursor = true;
    bool isNumericCell(int col, int row, int sheet) const;
    bool isDateCell(int col, int row, int sheet) const;
    bool beginEdit(const QString &initial, bool byTyping);
    void commitEdit();
    void cancelEdit();
    // Hides the editor, the focus it held going back to the sheet.
    void takeFocusFromEditor();
    // Runs the checks and events of operator input and writes the text, unless refused or
    // undone. A list to choose from only takes one of its items or nothing. `picked`: the text
    // was chosen from the cell's list, and its handlers hear of it even when the cell held it.
    void applyOperatorText(int col, int row, int sheet, QString text, bool raiseEvents, bool picked = false);
    // The one step of every change the operator makes to cell values (a pick, Delete, typing,
    // a paste, undo, a dragged block): `write` makes it (false: refused, nothing changed). Each
    // drop-list cell among `cells` whose value it changed (or that was `picked`) then raises
    // OnDropCellSelected while the cells as they were before the change are kept, so that its
    // handlers write what follows from the value it now holds (the code of the name shown, none
    // for an empty cell) or undo the whole change (TCell::UndoPick): a name never stands beside
    // another entry's code. False when refused or undone.
    bool operatorChange(const std::vector<QPoint> &cells, int sheet, const std::function<bool()> &write, bool picked = false);
    // Rule checks only (length, number, date, sign); may cut the text to the length limit.
    [[nodiscard]] bool passesRules(int col, int row, int sheet, QString &text) const;
    void pushUndo(int col, int row, int sheet);
    void undoLast();
    void openDropList();
    // Writes the item picked from the drop list of (col, row) through operatorChange.
    void pickDropItem(int col, int row, int sheet, const QString &item);
    void openCalendar();
    void closePopup();
    bool popupOpen() const;
    // The rectangle of the cell (or its merged range) in the sheet widget's own coordinates.
    QRect cellRectInSheet(int col, int row) const;
    void copySelection();
    void pasteClipboard();
    void deleteSelection();
    // The selection copied to the clipboard, then emptied in the one step of Delete.
    void cutSelection();
    void moveBlock(QPoint fromCell, QPoint toCell);

    // Printing.
    QString tr(const char *zh, const char *en) const;
    void setupPage(QPrinter &printer, int sheet);
    int renderPages(QPrinter &printer, int sheet);
    // Points the printer at the PDF of QX_PRINT_PDF or the default printer; false when there is
    // no printer.
    [[nodiscard]] bool selectTarget(QPrinter &printer, QString *why);
};

int windowsKeyCode(int qtKey, Qt::KeyboardModifiers mods);
int shiftState(Qt::KeyboardModifiers mods);

}  // namespace qx::cellview
