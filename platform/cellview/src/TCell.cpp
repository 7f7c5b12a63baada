// The sheet widget: painting, cursor and selection, operator input, pop-ups, mouse.
#include "TCellPrivate.h"
#include "TCellPopup.h"
#include "qx/Gbk.h"
#include "qx/ui/KeyPaths.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QToolTip>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace qx::cellview {

using cell::Range;

namespace {

// Refuses input beyond a length in GBK bytes.
class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(int limit, QObject *parent) : QValidator(parent), limit_(limit) {}
    State validate(QString &input, int &) const override {
        return gbk::byteLength(input) <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
};

}  // namespace

// ---- key codes ----

bool isCutKey(int key, int shift) { return isCutKey(key, shift, QKeySequence::keyBindings(QKeySequence::Cut)); }

bool isCutKey(int key, int shift, const QList<QKeySequence> &cutKeys) {
    if (key == 0) return false;   // a key the Windows codes have no name for
    return std::ranges::any_of(cutKeys, [&](const QKeySequence &seq) {
        if (seq.count() != 1) return false;
        const QKeyCombination k = seq[0];
        return windowsKeyCode(k.key(), k.keyboardModifiers()) == key && shiftState(k.keyboardModifiers()) == shift;
    });
}

bool passesDateCellKey(int key, int shift) {
    if (isCutKey(key, shift)) return true;
    switch (key) {
    case 9:            // Tab
    case 13:           // Enter
    case 27:           // Esc
    case 46:           // Delete
    case 115: return true;   // F4
    default: return key >= 33 && key <= 40;   // Page Up and Down, End, Home, the arrows
    }
}

int windowsKeyCode(int key, Qt::KeyboardModifiers mods) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return (mods & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Asterisk: return (mods & Qt::KeypadModifier) ? 106 : 56;
    case Qt::Key_Plus: return (mods & Qt::KeypadModifier) ? 107 : 187;
    case Qt::Key_Minus: return (mods & Qt::KeypadModifier) ? 109 : 189;
    case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? 110 : 190;
    case Qt::Key_Slash: return (mods & Qt::KeypadModifier) ? 111 : 191;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Semicolon: return 186;
    default: return key < 0x80 ? key : 0;
    }
}

int shiftState(Qt::KeyboardModifiers mods) {
    int s = 0;
    if (mods & Qt::ShiftModifier) s |= 1;
    if (mods & Qt::AltModifier) s |= 2;
    if (mods & Qt::ControlModifier) s |= 4;
    return s;
}

// ---- state ----

double TCellPrivate::scale() const {
    const double s = view().screenScale;
    return std::isfinite(s) ? std::clamp(s, 0.1, 4.0) : 1.0;
}

int TCellPrivate::fixedCols() const { return std::clamp(view().fixedCols, 0, std::max(0, wb.cols(sheet()) - 2)); }
int TCellPrivate::fixedRows() const { return std::clamp(view().fixedRows, 0, std::max(0, wb.rows(sheet()) - 2)); }

void TCellPrivate::ensureGeometry() {
    if (geoSheet == sheet() && geoRevision == wb.revision()) return;
    geo.build(wb.sheet(sheet()));
    geoSheet = sheet();
    geoRevision = wb.revision();
    updateScrollBars();
}

void TCellPrivate::resetState() {
    closePopup();
    freshCursor = true;
    q->resetCursors();
    const QPoint c = cursor();
    sel = Range(c.x(), c.y(), c.x(), c.y());
    anchor = c;
    images.clear();
    q->copied_ = cell::CellBlock();
    undo.clear();
    geoSheet = -1;
    q->horizontalScrollBar()->setValue(0);
    q->verticalScrollBar()->setValue(0);
    updateTabs();
    updateFrame();
    q->viewport()->update();
}

QPoint TCellPrivate::cursor() const {
    const auto c = q->cursorOf(sheet());
    return QPoint(c.col, c.row);
}

void TCellPrivate::setCursor(QPoint c) { q->setCursorOf(sheet(), {c.x(), c.y()}); }

void TCellPrivate::selectCursorCell() {
    const QPoint c = cursor();
    sel = cell::Range(c.x(), c.y(), c.x(), c.y());
}

void TCellPrivate::viewChanged(int s) {
    if (!wb.validSheet(s) || s != sheet()) return;
    geoSheet = -1;
    updateTabs();
    updateScrollBars();
    q->viewport()->update();
}

Range TCellPrivate::mergedOrSingle(int col, int row) const {
    if (auto m = wb.mergeRange(col, row, sheet())) return *m;
    return Range(col, row, col, row);
}

int TCellPrivate::sheetToViewX(int sx, int col) const {
    const int base = headerWidth() + sx;
    return col <= fixedCols() ? base : base - q->horizontalScrollBar()->value();
}

int TCellPrivate::sheetToViewY(int sy, int row) const {
    const int base = headerHeight() + sy;
    return row <= fixedRows() ? base : base - q->verticalScrollBar()->value();
}

QRect TCellPrivate::viewRect(const Range &r) const {
    const double s = scale();
    const int x1 = sheetToViewX(geo.x(r.c1), r.c1), x2 = sheetToViewX(geo.x(r.c2 + 1), r.c2);
    const int y1 = sheetToViewY(geo.y(r.r1), r.r1), y2 = sheetToViewY(geo.y(r.r2 + 1), r.r2);
    return QRect(QPoint(int(std::floor(x1 * s)), int(std::floor(y1 * s))),
                 QPoint(int(std::ceil(x2 * s)) - 1, int(std::ceil(y2 * s)) - 1));
}

bool TCellPrivate::hit(const QPoint &pos, int *col, int *row, bool *inTopHeader, bool *inSideHeader) const {
    const double s = scale();
    const int mx = int(pos.x() / s), my = int(pos.y() / s);
    const int hw = headerWidth(), hh = headerHeight();
    if (inTopHeader) *inTopHeader = my < hh && mx >= hw;
    if (inSideHeader) *inSideHeader = mx < hw && my >= hh;
    const int frozenW = geo.x(fixedCols() + 1), frozenH = geo.y(fixedRows() + 1);
    int sx = mx - hw, sy = my - hh;
    if (sx >= frozenW) sx += q->horizontalScrollBar()->value();
    if (sy >= frozenH) sy += q->verticalScrollBar()->value();
    if (sx >= geo.totalWidth() || sy >= geo.totalHeight()) {
        if (!(inTopHeader && *inTopHeader) && !(inSideHeader && *inSideHeader)) return false;
    }
    *col = geo.colAt(std::max(0, sx));
    *row = geo.rowAt(std::max(0, sy));
    return (mx >= hw || (inSideHeader && *inSideHeader)) && (my >= hh || (inTopHeader && *inTopHeader));
}

void TCellPrivate::updateScrollBars() {
    const double s = scale();
    const int visW = int(q->viewport()->width() / s) - headerWidth() - geo.x(fixedCols() + 1);
    const int visH = int(q->viewport()->height() / s) - headerHeight() - geo.y(fixedRows() + 1);
    const int scrollW = geo.totalWidth() - geo.x(fixedCols() + 1);
    const int scrollH = geo.totalHeight() - geo.y(fixedRows() + 1);
    q->horizontalScrollBar()->setRange(0, std::max(0, scrollW - visW));
    q->horizontalScrollBar()->setPageStep(std::max(1, visW));
    q->horizontalScrollBar()->setSingleStep(cell::Sheet::kDefaultColWidth);
    q->verticalScrollBar()->setRange(0, std::max(0, scrollH - visH));
    q->verticalScrollBar()->setPageStep(std::max(1, visH));
    q->verticalScrollBar()->setSingleStep(cell::Sheet::kDefaultRowHeight);
    // The scroll bars are shown or hidden, and the viewport sized to match, now rather than when
    // the scroll area's queued layout gets its turn: a paint before that would draw the sheet at a
    // width it is about to lose, and draw it again. Never within a paint (the viewport is not
    // resized in its own paint) nor within a layout (a resize of the viewport comes from one).
    if (painting || layingOut) return;
    const QScopedValueRollback inLayout(layingOut, true);
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(q, &layout);
}

void TCellPrivate::ensureVisible(int col, int row) {
    ensureGeometry();
    const double s = scale();
    const Range r = mergedOrSingle(col, row);
    if (r.c1 > fixedCols()) {
        const int visW = int(q->viewport()->width() / s) - headerWidth() - geo.x(fixedCols() + 1);
        const int left = geo.x(r.c1) - geo.x(fixedCols() + 1), right = geo.x(r.c2 + 1) - geo.x(fixedCols() + 1);
        QScrollBar *h = q->horizontalScrollBar();
        if (left < h->value()) h->setValue(left);
        else if (right > h->value() + visW) h->setValue(std::min(left, right - visW));
    }
    if (r.r1 > fixedRows()) {
        const int visH = int(q->viewport()->height() / s) - headerHeight() - geo.y(fixedRows() + 1);
        const int top = geo.y(r.r1) - geo.y(fixedRows() + 1), bottom = geo.y(r.r2 + 1) - geo.y(fixedRows() + 1);
        QScrollBar *v = q->verticalScrollBar();
        if (top < v->value()) v->setValue(top);
        else if (bottom > v->value() + visH) v->setValue(std::min(top, bottom - visH));
    }
}

void TCellPrivate::updateTabs() {
    if (!tabs) return;
    std::vector<int> wanted;
    QStringList labels;
    for (int s = 0; s < wb.sheetCount(); ++s) {
        if (!wb.sheetVisible(s)) continue;
        wanted.push_back(s);
        labels << wb.sheetLabel(s);
    }
    updatingTabs = true;
    bool same = wanted == tabSheets && tabs->count() == int(labels.size());
    for (int i = 0; same && i < tabs->count(); ++i) same = tabs->tabText(i) == labels[i];
    if (!same) {
        while (tabs->count() > 0) tabs->removeTab(0);
        for (const QString &label : labels) tabs->addTab(label);
        tabSheets = wanted;
    }
    for (size_t i = 0; i < tabSheets.size(); ++i)
        if (tabSheets[i] == sheet()) tabs->setCurrentIndex(int(i));
    updatingTabs = false;
    tabs->setVisible(view().showSheetLabel && !tabSheets.empty());
}

void TCellPrivate::updateFrame() {
    q->setFrameShape(wb.options().border == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
}

// ---- moves ----

bool TCellPrivate::requestMove(int col, int row) {
    const int s = sheet();
    if (!wb.validSheet(s)) return false;
    col = std::clamp(col, 1, std::max(1, wb.cols(s) - 1));
    row = std::clamp(row, 1, std::max(1, wb.rows(s) - 1));
    if (auto m = wb.mergeRange(col, row, s)) {
        col = m->c1;
        row = m->r1;
    }
    commitEdit();
    // The cursor and the selection on the cell, brought into view (the sheet may have been
    // scrolled, or have grown, even where the cursor stays).
    const auto place = [&] {
        setCursor(QPoint(col, row));
        sel = Range(col, row, col, row);
        anchor = QPoint(col, row);
        ensureVisible(col, row);
        q->viewport()->update();
    };
    const QPoint old = cursor();
    if (old == QPoint(col, row) || inAllowMove) {
        // A handler of OnAllowMove moving the cursor itself: no further events.
        place();
        return true;
    }
    int approve = 1;
    inAllowMove = true;
    emit q->OnAllowMove(old.x(), old.y(), col, row, approve);
    inAllowMove = false;
    if (approve == 0 || sheet() != s) {
        q->viewport()->update();
        return false;
    }
    place();
    emit q->OnSelChanged(old.x(), old.y(), col, row);
    return true;
}

// One step of the cursor by keyboard, over merged ranges and hidden columns and rows; with
// `extend` the selection grows instead.
void TCellPrivate::step(int dc, int dr, bool extend) {
    ensureGeometry();
    const int s = sheet();
    // The cell that moves: the cursor, or the corner of the selection opposite its anchor.
    const QPoint from = extend ? QPoint(anchor.x() == sel.c1 ? sel.c2 : sel.c1, anchor.y() == sel.r1 ? sel.r2 : sel.r1)
                               : cursor();
    const Range here = extend ? Range(from.x(), from.y(), from.x(), from.y()) : mergedOrSingle(from.x(), from.y());
    int col = dc > 0 ? here.c2 + 1 : (dc < 0 ? here.c1 - 1 : from.x());
    int row = dr > 0 ? here.r2 + 1 : (dr < 0 ? here.r1 - 1 : from.y());
    const int lastCol = wb.cols(s) - 1, lastRow = wb.rows(s) - 1;
    while (dc != 0 && col >= 1 && col <= lastCol && geo.width(col) <= 0) col += dc;
    while (dr != 0 && row >= 1 && row <= lastRow && geo.height(row) <= 0) row += dr;
    const bool canExtend = wb.options().allowExtend && !wb.options().readOnly && !extend;
    if (col > lastCol) {
        if (!canExtend || !wb.setCols(s, lastCol + 2)) col = lastCol;
    }
    if (row > lastRow) {
        if (!canExtend || !wb.setRows(s, lastRow + 2)) row = lastRow;
    }
    col = std::max(col, 1);
    row = std::max(row, 1);
    if (extend && view().selectMode == 0) {
        sel = Range(std::min(anchor.x(), col), std::min(anchor.y(), row), std::max(anchor.x(), col), std::max(anchor.y(), row));
        ensureVisible(col, row);
        q->viewport()->update();
        return;
    }
    requestMove(col, row);
}

void TCellPrivate::tabStep(bool next) {
    // A cell of the row that shows, past the cursor's (merged) cell: Tab never grows the sheet.
    ensureGeometry();
    const int s = sheet(), dc = next ? 1 : -1;
    const QPoint from = cursor();
    const Range here = mergedOrSingle(from.x(), from.y());
    int col = next ? here.c2 + 1 : here.c1 - 1;
    // A sheet the operator does not type into (a report, a list) is one stop: its rows are moved
    // by the arrows, and Tab goes on to the next control at once.
    if (wb.options().readOnly) {
        ui::focusNextControl(q, next);
        return;
    }
    // Past the labels, locked and hidden cells and the cells a merged range covers to the next
    // cell of the row the operator types into.
    while (col >= 1 && col < wb.cols(s) && !takesTyping(col, from.y())) col += dc;
    if (col < 1 || col >= wb.cols(s)) ui::focusNextControl(q, next);
    else requestMove(col, from.y());
}

bool TCellPrivate::takesTyping(int col, int row) const {
    const Range m = mergedOrSingle(col, row);
    return m.c1 == col && m.r1 == row && geo.width(col) > 0 && geo.height(row) > 0 && editable(col, row, sheet());
}

void TCellPrivate::cursorOntoInput(bool last) {
    if (wb.options().readOnly) return;
    ensureGeometry();
    const QPoint c = cursor();
    if (takesTyping(c.x(), c.y())) return;
    const int s = sheet(), cols = wb.cols(s), rows = wb.rows(s);
    for (int i = 0; i < (cols - 1) * (rows - 1); ++i) {
        const int at = last ? (cols - 1) * (rows - 1) - 1 - i : i;
        const int col = 1 + at % (cols - 1), row = 1 + at / (cols - 1);
        if (!takesTyping(col, row)) continue;
        requestMove(col, row);
        return;
    }
}

// ---- input rules ----

bool TCellPrivate::editable(int col, int row, int s) const {
    if (wb.options().readOnly || !wb.validCell(col, row, s)) return false;
    const cell::InputRule rule = wb.inputRule(col, row, s);
    return !rule.locked() && !rule.button;
}

bool TCellPrivate::isNumericCell(int col, int row, int s) const {
    const cell::InputRule rule = wb.inputRule(col, row, s);
    if (rule.dataType == cell::DataType::Number) return true;
    if (rule.dataType == cell::DataType::Text) return false;
    const cell::NumType t = wb.style(col, row, s).numType;
    return t == cell::NumType::Number || t == cell::NumType::Currency || t == cell::NumType::Percent;
}

bool TCellPrivate::isDateCell(int col, int row, int s) const {
    return wb.cellDateStyle(col, row, s) != cell::DateStyle::None && wb.cellDataType(col, row, s) != cell::DataType::Text &&
           wb.style(col, row, s).numType != cell::NumType::Text;
}

bool TCellPrivate::passesRules(int col, int row, int s, QString &text) const {
    const cell::InputRule rule = wb.inputRule(col, row, s);
    if (rule.limitText > 0 && gbk::byteLength(text) > rule.limitText) text = gbk::left(text, rule.limitText);
    if (text.trimmed().isEmpty()) return true;
    if (text.startsWith(QLatin1Char('='))) return true;   // formulas are checked by the model
    double v = 0;
    if (isDateCell(col, row, s)) return cell::parseDateTimeText(text.trimmed(), &v);
    const bool isNumber = cell::parseNumber(text, &v);
    if (isNumericCell(col, row, s) && !isNumber) return false;
    const bool keptAsText = rule.dataType == cell::DataType::Text || wb.style(col, row, s).numType == cell::NumType::Text;
    if (isNumber && !keptAsText && !rule.signAllows(v)) return false;
    return true;
}

void TCellPrivate::applyOperatorText(int col, int row, int s, QString text, bool raiseEvents, bool picked) {
    if (!editable(col, row, s)) return;
    const bool formula = text.startsWith(QLatin1Char('=')) && text.size() > 1;
    if (raiseEvents && formula) {
        int approve = 1;
        emit q->OnAllowInputFormula(col, row, approve);
        if (approve == 0) return;
    }
    if (raiseEvents) {
        int approve = 1;
        emit q->OnEditFinish(text, approve);
        if (approve == 0) return;
    }
    // A list to choose from only: its handlers look up the code of what it holds, so it holds an
    // item of the list or nothing (a name typed or pasted past the list is not taken).
    const cell::InputRule rule = wb.inputRule(col, row, s);
    if (rule.dropStyle == cell::DropStyle::ChooseOnly && !rule.dropItems.isEmpty() && !text.trimmed().isEmpty() &&
        !rule.dropItems.contains(text))
        return;
    if (!passesRules(col, row, s, text)) return;
    const bool kept = operatorChange({QPoint(col, row)}, s, [&] {
        pushUndo(col, row, s);
        if (wb.enterText(col, row, s, text)) return true;
        if (!undo.empty()) undo.pop_back();
        return false;
    }, picked);
    if (!kept) return;
    q->viewport()->update();
    emit q->OnOperatorInput();
}

bool TCellPrivate::operatorChange(const std::vector<QPoint> &cells, int s, const std::function<bool()> &write, bool picked) {
    std::vector<std::pair<QPoint, QString>> drops;
    for (const QPoint &c : cells)
        if (!wb.inputRule(c.x(), c.y(), s).dropItems.isEmpty() || wb.dropCodeCell(c.x(), c.y(), s))
            drops.emplace_back(c, wb.cellString(c.x(), c.y(), s));
    if (drops.empty()) return write();
    const cell::CellsSnapshot before(wb);
    const size_t undoDepth = undo.size();
    if (!write()) return false;
    // The code of a declared name the change changed goes with the name; the handlers below write
    // the code of the name now shown.
    for (const auto &[at, was] : drops) {
        const auto code = wb.dropCodeCell(at.x(), at.y(), s);
        if (code && wb.cellString(at.x(), at.y(), s) != was) {
            const cell::CellAddress c = code.value();   // checked: a cell with no code cell has none to clear
            wb.clearRange(s, Range(c.col, c.row, c.col, c.row), cell::ClearKind::Contents);
        }
    }
    // A handler may change a drop-list cell of its own accord: the change heard of before it
    // comes back when it is done.
    const auto outer = std::tuple(beforePick, undoBeforePick, pickUndone);
    const auto done = qScopeGuard([&] { std::tie(beforePick, undoBeforePick, pickUndone) = outer; });
    for (const auto &[at, was] : drops) {
        if (!picked && wb.cellString(at.x(), at.y(), s) == was) continue;
        beforePick = &before;
        undoBeforePick = undoDepth;
        pickUndone = false;
        emit q->OnDropCellSelected(at.x(), at.y());
        if (pickUndone) return false;   // UndoPick repainted the cells it put back
    }
    return true;
}

void TCellPrivate::pushUndo(int col, int row, int s) {
    if (!wb.options().undoEnabled) return;
    undo.push_back({s, col, row, wb.value(col, row, s), wb.formula(col, row, s)});
    if (undo.size() > 100) undo.erase(undo.begin());
}

void TCellPrivate::undoLast() {
    if (undo.empty() || wb.options().readOnly) return;
    const UndoEntry e = undo.back();
    undo.pop_back();
    const bool kept = operatorChange({QPoint(e.col, e.row)}, e.sheet, [&] {
        // dropped: the formula put back is one the cell held, so it parses
        if (!e.formula.isEmpty()) (void)wb.setFormula(e.col, e.row, e.sheet, e.formula);
        else wb.setCellValue(e.col, e.row, e.sheet, e.value);
        return true;
    });
    if (!kept) {
        // The handlers of a drop-list cell undid the step: it waits to be taken again.
        undo.push_back(e);
        return;
    }
    q->viewport()->update();
    emit q->OnOperatorInput();
}

// ---- the edit ----

bool TCellPrivate::beginEdit(const QString &initial, bool byTyping) {
    const QPoint c = cursor();
    const int s = sheet();
    if (editing || !editable(c.x(), c.y(), s)) return false;
    ensureGeometry();
    const cell::CellStyle st = wb.style(c.x(), c.y(), s);
    const cell::InputRule rule = wb.inputRule(c.x(), c.y(), s);
    QFont f = qtFont(st.font);
    f.setPixelSize(std::max(1, int(f.pixelSize() * scale() + 0.5)));
    editor->setFont(f);
    Qt::Alignment h = Qt::AlignLeft;
    if (st.hAlign == cell::HAlign::Center) h = Qt::AlignHCenter;
    if (st.hAlign == cell::HAlign::Right || (st.hAlign == cell::HAlign::General && isNumericCell(c.x(), c.y(), s)))
        h = Qt::AlignRight;
    editor->setAlignment(h | Qt::AlignVCenter);
    delete editor->validator();
    editor->setValidator(rule.limitText > 0 ? new ByteLengthValidator(rule.limitText, editor) : nullptr);
    QRect r = viewRect(mergedOrSingle(c.x(), c.y()));
    editor->setGeometry(r.adjusted(1, 1, -1, -1));
    editCol = c.x();
    editRow = c.y();
    editSheet = s;
    editByTyping = byTyping;
    editing = true;
    QString text = initial;
    if (rule.limitText > 0 && gbk::byteLength(text) > rule.limitText) text = gbk::left(text, rule.limitText);
    editor->setText(text);
    if (!byTyping) editor->selectAll();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    return true;
}

void TCellPrivate::takeFocusFromEditor() {
    // The sheet takes the focus before the editor hides: a focused widget that hides hands the
    // focus to the next control of the form, whose focus-in would run for a control the operator
    // never went to.
    if (editor->hasFocus()) q->setFocus(Qt::OtherFocusReason);
    editor->hide();
}

void TCellPrivate::commitEdit() {
    if (!editing || committing) return;
    committing = true;
    const QString text = editor->text();
    editing = false;
    takeFocusFromEditor();
    applyOperatorText(editCol, editRow, editSheet, text, true);
    committing = false;
    q->viewport()->update();
}

void TCellPrivate::cancelEdit() {
    if (!editing) return;
    editing = false;
    takeFocusFromEditor();
    q->viewport()->update();
}

// ---- pop-ups ----

QRect TCellPrivate::cellRectInSheet(int col, int row) const {
    const QRect r = viewRect(mergedOrSingle(col, row));
    return QRect(q->viewport()->mapTo(q, r.topLeft()), r.size());
}

void TCellPrivate::closePopup() {
    if (auto *open = dynamic_cast<Dismissable *>(popup.data())) open->dismiss();
}

bool TCellPrivate::popupOpen() const { return popup && popup->isVisible(); }

void TCellPrivate::openDropList() {
    const QPoint c = cursor();
    const int s = sheet();
    const cell::InputRule rule = wb.inputRule(c.x(), c.y(), s);
    if (rule.dropItems.isEmpty() || !editable(c.x(), c.y(), s)) return;
    cancelEdit();
    closePopup();
    auto *list = new CellPopup<QListWidget>(q, [this] { pressClosedPopup = true; });
    list->setObjectName(QStringLiteral("qx_droplist"));
    list->addItems(rule.dropItems);
    const QString current = wb.cellString(c.x(), c.y(), s);
    const auto found = list->findItems(current, Qt::MatchExactly);
    list->setCurrentRow(found.isEmpty() ? 0 : list->row(found.first()));
    const QRect r = cellRectInSheet(c.x(), c.y());
    const int rows = std::min<int>(12, int(rule.dropItems.size()));
    const int col = c.x(), row = c.y();
    QObject::connect(list, &QListWidget::itemActivated, q, [this, list, col, row, s](QListWidgetItem *item) {
        const QString text = item->text();
        list->dismiss();
        pickDropItem(col, row, s, text);
    });
    QObject::connect(list, &QListWidget::itemClicked, list, [list](QListWidgetItem *item) { emit list->itemActivated(item); });
    popup = list;
    list->open(r, QSize(std::max(r.width(), 120), rows * list->sizeHintForRow(0) + 2 * list->frameWidth() + 2));
}

void TCellPrivate::pickDropItem(int col, int row, int s, const QString &item) {
    applyOperatorText(col, row, s, item, true, true);
}

void TCellPrivate::openCalendar() {
    const QPoint c = cursor();
    const int s = sheet();
    if (!isDateCell(c.x(), c.y(), s) || !editable(c.x(), c.y(), s)) return;
    cancelEdit();
    closePopup();
    auto *cal = new CellPopup<QCalendarWidget>(q, [this] { pressClosedPopup = true; });
    cal->setObjectName(QStringLiteral("qx_calendar"));
    int y = 0, m = 0, day = 0;
    const cell::Value v = wb.value(c.x(), c.y(), s);
    if (v.isNumber() && cell::serialToDate(v.asNumberRaw(), &y, &m, &day)) cal->setSelectedDate(QDate(y, m, day));
    else cal->setSelectedDate(QDate::currentDate());
    const int col = c.x(), row = c.y();
    QObject::connect(cal, &QCalendarWidget::activated, q, [this, cal, col, row, s](QDate date) {
        cal->dismiss();
        applyOperatorText(col, row, s, date.toString(QStringLiteral("yyyy-MM-dd")), true);
    });
    QObject::connect(cal, &QCalendarWidget::clicked, cal, [cal](QDate date) { emit cal->activated(date); });
    popup = cal;
    cal->open(cellRectInSheet(c.x(), c.y()), cal->sizeHint());
}

// ---- clipboard, delete, drag ----

void TCellPrivate::copySelection() {
    const int s = sheet();
    q->copied_ = wb.copyRange(s, sel);
    QString text;
    for (int r = sel.r1; r <= sel.r2; ++r) {
        QStringList line;
        for (int c = sel.c1; c <= sel.c2; ++c) line << wb.cellString(c, r, s);
        text += line.join(QLatin1Char('\t'));
        if (r < sel.r2) text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

void TCellPrivate::pasteClipboard() {
    if (!wb.options().allowPaste || wb.options().readOnly) return;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    const int s = sheet();
    const QPoint at = cursor();
    if (lines.size() == 1 && !lines[0].contains(QLatin1Char('\t'))) {
        // One value goes into the cursor cell as if typed there: the form sees the end of the edit.
        QString value = lines[0];
        if (value.endsWith(QLatin1Char('\r'))) value.chop(1);
        if (!value.startsWith(QLatin1Char('='))) applyOperatorText(at.x(), at.y(), s, value, true);
        return;
    }
    // A block is entered cell by cell as the operator types it: the cursor moves to the cell, so
    // the cell before is left under the form's leaving checks (decimals, size, sign), and the value
    // ends an edit there. A refused move ends the paste where it stands, as it stops typing; the
    // last cell is checked when the cursor leaves it. A formula is pasted as nothing.
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        for (int j = 0; j < fields.size(); ++j) {
            const int col = at.x() + j, row = at.y() + i;
            if (!wb.validCell(col, row, s) || !editable(col, row, s)) continue;
            if (fields[j].startsWith(QLatin1Char('='))) continue;
            if (const auto m = wb.mergeRange(col, row, s); m && (m->c1 != col || m->r1 != row)) continue;
            if (cursor() != QPoint(col, row) && !requestMove(col, row)) return;
            applyOperatorText(col, row, s, fields[j], true);
        }
    }
}

void TCellPrivate::cutSelection() {
    if (wb.options().readOnly) return;
    copySelection();
    deleteSelection();
}

void TCellPrivate::deleteSelection() {
    const int s = sheet();
    if (sel.isSingleCell() || mergedOrSingle(sel.c1, sel.r1) == sel) {
        applyOperatorText(sel.c1, sel.r1, s, QString(), true);
        return;
    }
    std::vector<QPoint> cells;
    for (int r = sel.r1; r <= sel.r2; ++r)
        for (int c = sel.c1; c <= sel.c2; ++c)
            if (editable(c, r, s)) cells.emplace_back(c, r);
    if (cells.empty()) return;
    const bool kept = operatorChange(cells, s, [&] {
        for (const QPoint &c : cells) {
            pushUndo(c.x(), c.y(), s);
            wb.clearRange(s, Range(c.x(), c.y(), c.x(), c.y()), cell::ClearKind::Contents);
        }
        return true;
    });
    q->viewport()->update();
    if (kept) emit q->OnOperatorInput();
}

void TCellPrivate::moveBlock(QPoint fromCell, QPoint toCell) {
    const int s = sheet();
    const int dc = toCell.x() - fromCell.x(), dr = toCell.y() - fromCell.y();
    if (dc == 0 && dr == 0) return;
    const Range target(sel.c1 + dc, sel.r1 + dr, sel.c2 + dc, sel.r2 + dr);
    // Every cell the move empties or fills must be open to input (none is on a sheet read only, nor
    // past its edges).
    for (const Range &r : {sel, target})
        for (int row = r.r1; row <= r.r2; ++row)
            for (int col = r.c1; col <= r.c2; ++col)
                if (!editable(col, row, s)) return;
    std::vector<QPoint> cells;
    for (int row = sel.r1; row <= sel.r2; ++row)
        for (int col = sel.c1; col <= sel.c2; ++col) cells.emplace_back(col, row);
    for (int row = target.r1; row <= target.r2; ++row)
        for (int col = target.c1; col <= target.c2; ++col)
            if (!sel.contains(col, row)) cells.emplace_back(col, row);
    const bool kept = operatorChange(cells, s, [&] {
        const cell::CellBlock block = wb.copyRange(s, sel);
        wb.clearRange(s, sel, cell::ClearKind::Contents);
        // dropped: every cell of the target was found open to input above, so the target lies in the sheet
        (void)wb.paste(s, target.c1, target.r1, block, cell::PasteKind::Contents);
        return true;
    });
    if (!kept) return;
    sel = target;
    setCursor(QPoint(target.c1, target.r1));
    anchor = cursor();
    q->viewport()->update();
    emit q->OnOperatorInput();
}

// ---- TCell ----

TCell::TCell(QWidget *parent) : QAbstractScrollArea(parent), d(std::make_unique<TCellPrivate>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    d->editor = new QLineEdit(viewport());
    d->editor->setFrame(false);
    d->editor->hide();
    d->editor->installEventFilter(this);
    // The operator's changes are the typed input of the form the sheet is in.
    connect(this, &TCell::OnOperatorInput, this, [this] { ui::operatorTyped(this); });
    d->tabs = new QTabBar(this);
    d->tabs->setShape(QTabBar::RoundedSouth);
    d->tabs->setDrawBase(false);
    d->tabs->setExpanding(false);
    // Sheet tabs sit beside the horizontal scroll bar: as high as the bar.
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    QFont tabFont = d->tabs->font();
    tabFont.setPixelSize(std::max(9, barHeight - 5));
    d->tabs->setFont(tabFont);
    d->tabs->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; padding: 0px 10px; }").arg(barHeight));
    addScrollBarWidget(d->tabs, Qt::AlignLeft);
    connect(d->tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (d->updatingTabs || index < 0 || size_t(index) >= d->tabSheets.size()) return;
        SetCurSheet(d->tabSheets[size_t(index)]);
    });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A batch of changes (a report writes tens of thousands of cells) asks for one repaint, not one
    // a cell: the first change asks for it, and once the batch is done the view is asked again
    // (for what changed after a paint within the batch) and the tabs are renewed, since sheets
    // may have been added, renamed or hidden through the model.
    // The batch's end also lays the sheet out, so that its paint finds the scroll bars as the
    // sheet now needs them; a viewport painted whole after the batch's last change is not asked
    // again.
    d->wb.setChangeHandler([this](int) {
        d->changedSincePaint = true;
        if (d->changesPending) return;
        d->changesPending = true;
        viewport()->update();
        QMetaObject::invokeMethod(this, [this] {
            d->changesPending = false;
            d->ensureGeometry();
            if (d->changedSincePaint) viewport()->update();
            d->updateTabs();
        }, Qt::QueuedConnection);
    });
    d->resetState();
}

TCell::~TCell() {
    // An open pop-up goes first, while the sheet it writes to is whole.
    delete d->popup.data();
    d->wb.setChangeHandler({});
}

bool TCell::cellAt(const QPoint &pos, int *col, int *row) const {
    d->ensureGeometry();
    int c = 0, r = 0;
    if (!d->hit(pos, &c, &r)) return false;
    *col = c;
    *row = r;
    return true;
}

QRect TCell::cellRect(int col, int row) const {
    d->ensureGeometry();
    return d->viewRect(d->mergedOrSingle(col, row));
}

bool TCell::isEditing() const { return d->editing; }
bool TCell::commitOpenEdit() {
    // Text the sheet's rules refuse is dropped as on any other end of the edit; the cell keeps
    // its value and the form goes on closing.
    d->commitEdit();
    return true;
}
cell::Range TCell::selection() const { return d->sel; }

// ---- painting ----

void TCell::paintEvent(QPaintEvent *event) {
    const QScopedValueRollback painting(d->painting, true);
    d->ensureGeometry();
    if (event->rect().contains(viewport()->rect())) d->changedSincePaint = false;
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    const double s = d->scale();
    p.scale(s, s);
    const int s_ = d->sheet();
    const cell::Workbook &wb = d->wb;
    const SheetGeometry &geo = d->geo;
    const int hw = d->headerWidth(), hh = d->headerHeight();
    const int fc = d->fixedCols(), fr = d->fixedRows();
    const int frozenW = geo.x(fc + 1), frozenH = geo.y(fr + 1);
    const int viewW = int(std::ceil(viewport()->width() / s)), viewH = int(std::ceil(viewport()->height() / s));
    const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
    const int lastCol = wb.cols(s_) - 1, lastRow = wb.rows(s_) - 1;
    if (lastCol < 1 || lastRow < 1) return;

    RenderOptions opt;
    opt.gridLines = wb.view(s_).showGridLine;
    opt.widget = this;
    opt.currentCol = d->cursor().x();
    opt.currentRow = d->cursor().y();
    opt.showDropArrow = hasFocus() || d->editor->hasFocus();

    // Visible columns and rows of the scrolled part.
    const int firstCol = geo.colAt(frozenW + sx), endCol = geo.colAt(frozenW + sx + std::max(0, viewW - hw - frozenW));
    const int firstRow = geo.rowAt(frozenH + sy), endRow = geo.rowAt(frozenH + sy + std::max(0, viewH - hh - frozenH));
    const int c1 = std::max(firstCol, fc + 1), r1 = std::max(firstRow, fr + 1);

    auto region = [&](int ca, int cb, int ra, int rb, QRect clip, QPoint origin) {
        if (ca > cb || ra > rb || clip.isEmpty()) return;
        p.save();
        p.setClipRect(clip);
        paintCells(p, wb, s_, geo, Range(ca, ra, cb, rb), origin, opt, d->images);
        p.restore();
    };
    const QRect scrollArea(hw + frozenW, hh + frozenH, std::max(0, viewW - hw - frozenW), std::max(0, viewH - hh - frozenH));
    const int ox = hw + geo.x(c1) - sx, oy = hh + geo.y(r1) - sy;
    region(c1, endCol, r1, endRow, scrollArea, QPoint(ox, oy));
    if (fr > 0) region(c1, endCol, 1, fr, QRect(hw + frozenW, hh, scrollArea.width(), frozenH), QPoint(ox, hh));
    if (fc > 0) region(1, fc, r1, endRow, QRect(hw, hh + frozenH, frozenW, scrollArea.height()), QPoint(hw, oy));
    if (fc > 0 && fr > 0) region(1, fc, 1, fr, QRect(hw, hh, frozenW, frozenH), QPoint(hw, hh));

    // Page breaks of the print range.
    if (wb.options().showPageBreak) {
        const cell::PrintSetup &ps = wb.printSetup(s_);
        const QSizeF mm = paperSizeMm(ps);
        const int pw = int(mm.width() * kPixelsPerMm) - tenthsMmToPixels(ps.marginLeft) - tenthsMmToPixels(ps.marginRight);
        const int ph = int(mm.height() * kPixelsPerMm) - tenthsMmToPixels(ps.marginTop) - tenthsMmToPixels(ps.marginBottom);
        const auto pages = paginate(geo, wb.printRange(s_), pw, ph);
        QPen pen(QColor(0x40, 0x40, 0xC0), 0, Qt::DashLine);
        p.setPen(pen);
        for (const PageSlice &pg : pages) {
            const int x = d->sheetToViewX(geo.x(pg.cells.c2 + 1), pg.cells.c2) - 1;
            const int y = d->sheetToViewY(geo.y(pg.cells.r2 + 1), pg.cells.r2) - 1;
            p.drawLine(x, hh, x, viewH);
            p.drawLine(hw, y, viewW, y);
        }
    }

    // Lines of the fixed rows and columns.
    if (wb.view(s_).showFixedLines) {
        p.setPen(QPen(Qt::black, 0));
        if (fc > 0) p.drawLine(hw + frozenW - 1, hh, hw + frozenW - 1, viewH);
        if (fr > 0) p.drawLine(hw, hh + frozenH - 1, viewW, hh + frozenH - 1);
    }

    // Headers.
    const QColor headerBg(0xF0, 0xF0, 0xF0), headerLine(0xB0, 0xB0, 0xB0);
    QFont hf = font();
    hf.setPixelSize(12);
    p.setFont(hf);
    if (hh > 0) {
        p.fillRect(QRect(0, 0, viewW, hh), headerBg);
        auto colHeader = [&](int c) {
            if (geo.width(c) <= 0) return;
            const int x1 = d->sheetToViewX(geo.x(c), c), x2 = d->sheetToViewX(geo.x(c + 1), c);
            if (c > fc && x1 < hw + frozenW - 1) return;
            const QRect rc(x1, 0, x2 - x1, hh);
            const bool on = c >= d->sel.c1 && c <= d->sel.c2;
            if (on) p.fillRect(rc, QColor(0xD8, 0xE4, 0xF8));
            p.setPen(headerLine);
            p.drawLine(rc.right(), 0, rc.right(), hh - 1);
            p.setPen(Qt::black);
            p.drawText(rc, Qt::AlignCenter, cell::columnName(c));
        };
        for (int c = 1; c <= fc; ++c) colHeader(c);
        for (int c = c1; c <= endCol; ++c) colHeader(c);
        p.setPen(headerLine);
        p.drawLine(0, hh - 1, viewW, hh - 1);
    }
    if (hw > 0) {
        p.fillRect(QRect(0, hh, hw, viewH), headerBg);
        auto rowHeader = [&](int r) {
            if (geo.height(r) <= 0) return;
            const int y1 = d->sheetToViewY(geo.y(r), r), y2 = d->sheetToViewY(geo.y(r + 1), r);
            if (r > fr && y1 < hh + frozenH - 1) return;
            const QRect rc(0, y1, hw, y2 - y1);
            if (r >= d->sel.r1 && r <= d->sel.r2) p.fillRect(rc, QColor(0xD8, 0xE4, 0xF8));
            p.setPen(headerLine);
            p.drawLine(0, rc.bottom(), hw - 1, rc.bottom());
            p.setPen(Qt::black);
            p.drawText(rc, Qt::AlignCenter, QString::number(r));
        };
        for (int r = 1; r <= fr; ++r) rowHeader(r);
        for (int r = r1; r <= endRow; ++r) rowHeader(r);
        p.setPen(headerLine);
        p.drawLine(hw - 1, hh, hw - 1, viewH);
    }
    if (hw > 0 && hh > 0) p.fillRect(QRect(0, 0, hw - 1, hh - 1), headerBg);

    // Selection and cursor (in device pixels).
    p.resetTransform();
    if (!(d->sel.isSingleCell() || d->mergedOrSingle(d->sel.c1, d->sel.r1) == d->sel)) {
        const QRect sr = d->viewRect(d->sel);
        p.fillRect(sr, QColor(0x33, 0x66, 0xCC, 0x30));
        p.setPen(QPen(QColor(0x33, 0x66, 0xCC), 1));
        p.drawRect(sr.adjusted(0, 0, -1, -1));
    }
    const QRect cur = d->viewRect(d->mergedOrSingle(d->cursor().x(), d->cursor().y()));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(cur.adjusted(0, 0, -1, -1));
}

void TCell::resizeEvent(QResizeEvent *event) {
    // A pop-up stays over its cell only while the sheet holds still.
    d->closePopup();
    QAbstractScrollArea::resizeEvent(event);
    // The scroll area lays itself out after a resize (a range changed here asks it again).
    const QScopedValueRollback layingOut(d->layingOut, true);
    d->updateScrollBars();
}

void TCell::scrollContentsBy(int, int) {
    d->closePopup();
    if (d->editing) {
        d->editor->setGeometry(d->viewRect(d->mergedOrSingle(d->editCol, d->editRow)).adjusted(1, 1, -1, -1));
    }
    viewport()->update();
}

// ---- keys ----

bool TCell::event(QEvent *event) {
    // Tab and Shift+Tab move the cursor between cells, not the focus between widgets.
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TCell::keyPressEvent(QKeyEvent *event) {
    if (d->editing) {
        // A key the editor leaves unhandled (Shift or Ctrl alone, a shortcut) climbs back up to
        // the sheet: pass it on to the form rather than hand it to the editor again.
        if (d->forwardingKey) {
            event->ignore();
            return;
        }
        d->forwardingKey = true;
        QCoreApplication::sendEvent(d->editor, event);
        d->forwardingKey = false;
        event->accept();   // the editor's climb already took it past the sheet
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Esc and Ctrl+F4 outside an edit belong to the window the sheet is in (they close it).
    if ((key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
        (key == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const QPoint c = d->cursor();
    const int s = d->sheet();
    int approve = 1;
    emit OnKeyDown2(c.x(), c.y(), s, windowsKeyCode(key, event->modifiers()), shiftState(event->modifiers()), approve);
    event->accept();
    if (approve == 0) return;

    // Cut (Ctrl+X, and Shift+Delete where the platform's keys have it): the selection copied, then
    // emptied as Delete empties it, so a drop cell's code goes with its name.
    if (isCutKey(windowsKeyCode(key, event->modifiers()), shiftState(event->modifiers()))) {
        d->cutSelection();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool extend = shift && d->view().selectMode == 0;
    switch (key) {
    case Qt::Key_Left: d->step(-1, 0, extend); return;
    case Qt::Key_Right: d->step(1, 0, extend); return;
    case Qt::Key_Up: d->step(0, -1, extend); return;
    case Qt::Key_Down:
        if (mods & Qt::AltModifier) {
            if (d->isDateCell(c.x(), c.y(), s)) d->openCalendar();
            else d->openDropList();
            return;
        }
        d->step(0, 1, extend);
        return;
    case Qt::Key_Tab: d->tabStep(!shift); return;
    case Qt::Key_Backtab: d->tabStep(false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: d->step(0, shift ? -1 : 1, false); return;
    case Qt::Key_Home: d->requestMove(1, ctrl ? 1 : c.y()); return;
    case Qt::Key_End: d->requestMove(ctrl ? GetCols(s) - 1 : c.x(), ctrl ? GetRows(s) - 1 : c.y()); return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        d->ensureGeometry();
        const int page = std::max(1, int(viewport()->height() / d->scale()) / cell::Sheet::kDefaultRowHeight - 1);
        d->requestMove(c.x(), c.y() + (key == Qt::Key_PageDown ? page : -page));
        return;
    }
    case Qt::Key_F2: d->beginEdit(d->wb.formula(c.x(), c.y(), s).isEmpty() ? d->wb.cellString(c.x(), c.y(), s)
                                                                             : QLatin1Char('=') + d->wb.formula(c.x(), c.y(), s),
                                  false);
        return;
    case Qt::Key_F4:
        if (d->isDateCell(c.x(), c.y(), s)) d->openCalendar();
        else d->openDropList();
        return;
    case Qt::Key_Delete: d->deleteSelection(); return;
    case Qt::Key_Backspace:
        if (d->editable(c.x(), c.y(), s) && d->wb.inputRule(c.x(), c.y(), s).dropStyle != 4) d->beginEdit(QString(), true);
        return;
    default: break;
    }
    if (ctrl) {
        if (key == Qt::Key_C) d->copySelection();
        else if (key == Qt::Key_V) d->pasteClipboard();
        else if (key == Qt::Key_Z) d->undoLast();
        return;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return;
    if (!d->editable(c.x(), c.y(), s)) {
        QApplication::beep();
        return;
    }
    const cell::InputRule rule = d->wb.inputRule(c.x(), c.y(), s);
    if (!rule.dropItems.isEmpty() && rule.dropStyle == 4) {
        // A list to choose from only: a key opens the list.
        d->openDropList();
        return;
    }
    d->beginEdit(text, true);
}

void TCell::inputMethodEvent(QInputMethodEvent *event) {
    if (!d->editing) {
        const QPoint c = d->cursor();
        const cell::InputRule rule = d->wb.inputRule(c.x(), c.y(), d->sheet());
        if (rule.dropItems.isEmpty() || rule.dropStyle != 4) d->beginEdit(QString(), true);
    }
    if (d->editing && !d->forwardingKey) {
        d->forwardingKey = true;
        QCoreApplication::sendEvent(d->editor, event);
        d->forwardingKey = false;
        event->accept();
    }
}

bool TCell::eventFilter(QObject *watched, QEvent *event) {
    if (watched == d->editor && d->editing) {
        if (event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            const int key = ke->key();
            if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) return false;
            int approve = 1;
            emit OnKeyDown2(d->editCol, d->editRow, d->editSheet, windowsKeyCode(key, ke->modifiers()),
                            shiftState(ke->modifiers()), approve);
            if (approve == 0) return true;
            const bool shift = ke->modifiers() & Qt::ShiftModifier;
            switch (key) {
            case Qt::Key_Escape: d->cancelEdit(); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                d->commitEdit();
                d->step(0, shift ? -1 : 1, false);
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                d->commitEdit();
                d->tabStep(key == Qt::Key_Tab && !shift);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                d->commitEdit();
                d->step(0, key == Qt::Key_Up ? -1 : 1, false);
                return true;
            case Qt::Key_Left:
            case Qt::Key_Right:
                if (d->editByTyping) {
                    d->commitEdit();
                    d->step(key == Qt::Key_Left ? -1 : 1, 0, false);
                    return true;
                }
                return false;
            default: return false;
            }
        }
        if (event->type() == QEvent::FocusOut) {
            QWidget *next = QApplication::focusWidget();
            if (next != this && (!d->popup || next != d->popup)) d->commitEdit();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TCell::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    // The keys come to the sheet (the form opened, Tab or Shift+Tab reached it): the cursor
    // stands on a cell the operator types into, not on a title. A click places the cursor
    // itself, and a window coming back to the front finds it where it was left.
    const Qt::FocusReason reason = event->reason();
    const bool placed = reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason ||
                        (reason == Qt::ActiveWindowFocusReason && !d->freshCursor);
    d->freshCursor = false;
    if (!placed && !d->editing) d->cursorOntoInput(reason == Qt::BacktabFocusReason);
}

void TCell::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- mouse ----

static constexpr int kResizeGrip = 3;

void TCell::mousePressEvent(QMouseEvent *event) {
    d->ensureGeometry();
    const QPoint pos = event->position().toPoint();
    int col = 0, row = 0;
    bool inTop = false, inSide = false;
    const bool onCell = d->hit(pos, &col, &row, &inTop, &inSide);
    // A click anywhere on the sheet ends the open edit (on the headers and button cells too, which
    // do not move the cursor), so nothing typed next lands in the cell edited before. The focus
    // comes first: what an input method still holds for the edited cell goes into it.
    if (d->editing) {
        setFocus(Qt::MouseFocusReason);
        d->commitEdit();
    }
    // The press that closed a drop list or calendar (on its own arrow too) opens none.
    const bool closedPopup = std::exchange(d->pressClosedPopup, false);
    d->lastPressClosedPopup = closedPopup;
    if (!onCell) return;
    setFocus(Qt::MouseFocusReason);
    const double s = d->scale();
    const int mx = int(pos.x() / s), my = int(pos.y() / s);

    if (event->button() == Qt::LeftButton) {
        // Column or row edge: resizing.
        const bool inCells = !inTop && !inSide;
        const int sxRight = d->sheetToViewX(d->geo.x(col + 1), col);
        const int syBottom = d->sheetToViewY(d->geo.y(row + 1), row);
        const int sxLeft = d->sheetToViewX(d->geo.x(col), col);
        int edgeCol = 0;
        if (std::abs(mx - sxRight) <= kResizeGrip) edgeCol = col;
        else if (std::abs(mx - sxLeft) <= kResizeGrip && col > 1) edgeCol = col - 1;
        if (edgeCol > 0 && !inSide && (inTop || d->wb.options().allowSizeColInGrid)) {
            int approve = 1;
            emit OnAllowSizeCol(edgeCol, inTop ? 0 : row, approve);
            if (approve != 0) {
                d->commitEdit();
                d->drag = TCellPrivate::Drag::ResizeCol;
                d->dragIndex = edgeCol;
                d->dragStart = mx;
                d->dragOrigSize = d->wb.colWidth(d->sheet(), edgeCol);
                return;
            }
        }
        if (std::abs(my - syBottom) <= kResizeGrip && !inTop && (inSide || (inCells && d->wb.options().allowSizeRowInGrid))) {
            d->commitEdit();
            d->drag = TCellPrivate::Drag::ResizeRow;
            d->dragIndex = row;
            d->dragStart = my;
            d->dragOrigSize = d->wb.rowHeight(d->sheet(), row);
            return;
        }
        if (inTop || inSide) return;

        const Range unit = d->mergedOrSingle(col, row);
        const QRect unitRect = d->viewRect(unit);
        const cell::InputRule rule = d->wb.inputRule(unit.c1, unit.r1, d->sheet());
        if (rule.button) {
            d->drag = TCellPrivate::Drag::Button;
            d->pressCell = QPoint(unit.c1, unit.r1);
            return;
        }
        // Moving the selection by its frame.
        if (d->wb.options().allowDragdrop && !d->wb.options().readOnly) {
            const QRect sr = d->viewRect(d->sel);
            const bool onFrame = sr.adjusted(-kResizeGrip, -kResizeGrip, kResizeGrip, kResizeGrip).contains(pos) &&
                                 !sr.adjusted(kResizeGrip, kResizeGrip, -kResizeGrip, -kResizeGrip).contains(pos);
            if (onFrame) {
                d->drag = TCellPrivate::Drag::MoveBlock;
                d->pressCell = QPoint(col, row);
                return;
            }
        }
        if ((event->modifiers() & Qt::ShiftModifier) && d->view().selectMode == 0) {
            d->commitEdit();
            d->sel = Range(std::min(d->anchor.x(), col), std::min(d->anchor.y(), row), std::max(d->anchor.x(), col),
                           std::max(d->anchor.y(), row));
            viewport()->update();
            return;
        }
        const QPoint before = d->cursor();
        const bool wasHere = before == QPoint(unit.c1, unit.r1);
        if (!d->requestMove(col, row)) return;
        d->drag = TCellPrivate::Drag::Select;
        if (wasHere && !closedPopup && (!rule.dropItems.isEmpty() || d->isDateCell(unit.c1, unit.r1, d->sheet())) &&
            dropArrowRect(unitRect).contains(pos)) {
            d->drag = TCellPrivate::Drag::None;
            if (d->isDateCell(unit.c1, unit.r1, d->sheet())) d->openCalendar();
            else d->openDropList();
        }
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (inTop || inSide) return;
        if (!d->sel.contains(col, row)) d->requestMove(col, row);
        emit OnMouseRClick(col, row);
    }
}

void TCell::mouseMoveEvent(QMouseEvent *event) {
    d->ensureGeometry();
    const QPoint pos = event->position().toPoint();
    const double s = d->scale();
    const int mx = int(pos.x() / s), my = int(pos.y() / s);
    switch (d->drag) {
    case TCellPrivate::Drag::ResizeCol:
        d->wb.setColWidth(d->sheet(), d->dragIndex, std::max(0, d->dragOrigSize + mx - d->dragStart));
        return;
    case TCellPrivate::Drag::ResizeRow:
        d->wb.setRowHeight(d->sheet(), d->dragIndex, std::max(0, d->dragOrigSize + my - d->dragStart));
        return;
    case TCellPrivate::Drag::Select: {
        if (d->view().selectMode != 0) return;
        int col = 0, row = 0;
        if (!d->hit(pos, &col, &row)) return;
        const Range a = d->mergedOrSingle(d->anchor.x(), d->anchor.y());
        const Range b = d->mergedOrSingle(col, row);
        d->sel = Range(std::min(a.c1, b.c1), std::min(a.r1, b.r1), std::max(a.c2, b.c2), std::max(a.r2, b.r2));
        viewport()->update();
        return;
    }
    default: break;
    }
    // Cursor shape over column and row edges.
    int col = 0, row = 0;
    bool inTop = false, inSide = false;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (d->hit(pos, &col, &row, &inTop, &inSide)) {
        const int xr = d->sheetToViewX(d->geo.x(col + 1), col), xl = d->sheetToViewX(d->geo.x(col), col);
        const int yb = d->sheetToViewY(d->geo.y(row + 1), row);
        const bool nearCol = std::abs(mx - xr) <= kResizeGrip || (std::abs(mx - xl) <= kResizeGrip && col > 1);
        if (nearCol && !inSide && (inTop || d->wb.options().allowSizeColInGrid)) shape = Qt::SplitHCursor;
        else if (std::abs(my - yb) <= kResizeGrip && !inTop && (inSide || d->wb.options().allowSizeRowInGrid))
            shape = Qt::SplitVCursor;
    }
    viewport()->setCursor(shape);
}

void TCell::mouseReleaseEvent(QMouseEvent *event) {
    const TCellPrivate::Drag drag = d->drag;
    d->drag = TCellPrivate::Drag::None;
    const QPoint pos = event->position().toPoint();
    int col = 0, row = 0;
    const bool onCell = d->hit(pos, &col, &row);
    if (drag == TCellPrivate::Drag::Button && onCell) {
        const Range unit = d->mergedOrSingle(col, row);
        if (QPoint(unit.c1, unit.r1) != d->pressCell) return;
        if (d->cursor() != d->pressCell && !d->requestMove(unit.c1, unit.r1)) return;
        emit OnButtonCellClicked(unit.c1, unit.r1, d->sheet());
    } else if (drag == TCellPrivate::Drag::MoveBlock && onCell) {
        d->moveBlock(d->pressCell, QPoint(col, row));
    }
}

void TCell::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    int col = 0, row = 0;
    bool inTop = false, inSide = false;
    if (event->button() != Qt::LeftButton || !d->hit(pos, &col, &row, &inTop, &inSide) || inTop || inSide) return;
    const Range unit = d->mergedOrSingle(col, row);
    emit OnMouseDClick(col, row);
    if (d->cursor() != QPoint(unit.c1, unit.r1) || std::exchange(d->lastPressClosedPopup, false)) return;
    const int s = d->sheet();
    const cell::InputRule rule = d->wb.inputRule(unit.c1, unit.r1, s);
    if (rule.button) return;
    if (d->isDateCell(unit.c1, unit.r1, s)) d->openCalendar();
    else if (!rule.dropItems.isEmpty()) d->openDropList();
    else d->beginEdit(d->wb.formula(unit.c1, unit.r1, s).isEmpty() ? d->wb.cellString(unit.c1, unit.r1, s)
                                                                   : QLatin1Char('=') + d->wb.formula(unit.c1, unit.r1, s),
                      false);
}

bool TCell::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(event);
        int col = 0, row = 0;
        QString tip;
        if (d->wb.options().showCellTip && d->hit(he->pos(), &col, &row)) {
            const Range unit = d->mergedOrSingle(col, row);
            tip = d->wb.cellTip(unit.c1, unit.r1, d->sheet());
        }
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(he->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace qx::cellview
