#include "qx/ui/KeyPaths.h"
#include "AppFilter.h"

#include <QAbstractButton>
#include <QAction>
#include <QShortcut>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace qx::ui {

namespace {

// The widget Tab goes round in: the window of the area that holds `w`, else its window.
QWidget *tabRoot(QWidget *w) {
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QMdiSubWindow *>(p)) return p;
        if (p->isWindow()) return p;
    }
    return w;
}

// The descendants of `form` in the order of its focus chain.
QList<QWidget *> chainOf(QWidget *form) {
    QList<QWidget *> out;
    QWidget *w = form->nextInFocusChain();
    for (int guard = 0; w && w != form && guard < 100000; w = w->nextInFocusChain(), ++guard)
        if (form->isAncestorOf(w)) out << w;
    return out;
}

// A cursor move of a view that its key handling keeps to itself.
struct ViewMoves : QAbstractItemView {
    static QModelIndex moved(QAbstractItemView *view, bool next) {
        return (view->*&ViewMoves::moveCursor)(next ? MoveNext : MovePrevious, Qt::NoModifier);
    }
    static bool editing(const QAbstractItemView *view) { return (view->*&ViewMoves::state)() == EditingState; }
};

// A page control whose tabs are hidden (its pages turned by the form) takes the focus for its tab
// row, where no key could reach it: Tab would stop there unseen. Such a tab row takes no focus
// while it is hidden, and takes it again when it shows.
void quietHiddenTabs(QWidget *root) {
    for (QTabWidget *pages : root->findChildren<QTabWidget *>()) {
        QTabBar *tabs = pages->tabBar();
        const bool hidden = tabs->isHidden();
        if (hidden && tabs->focusPolicy() != Qt::NoFocus) {
            tabs->setProperty("qx_tabFocus", int(tabs->focusPolicy()));
            tabs->setFocusPolicy(Qt::NoFocus);
        } else if (!hidden && tabs->property("qx_tabFocus").isValid()) {
            tabs->setFocusPolicy(Qt::FocusPolicy(tabs->property("qx_tabFocus").toInt()));
            tabs->setProperty("qx_tabFocus", QVariant());
        }
    }
}

// Whether Tab (Shift+Tab with `next` false) in `view` would keep the cursor where it is or bring
// it round to the other end: there is no cell to go to.
bool atEnd(QAbstractItemView *view, bool next) {
    // A list the operator types into no cell of (no editor opens, no control sits in a cell) is
    // one stop: its rows and columns are moved by the arrows, a tick set by Space.
    if (view->editTriggers() == QAbstractItemView::NoEditTriggers) {
        bool cellControl = false;
        for (const QWidget *w : view->viewport()->findChildren<QWidget *>())
            cellControl = cellControl || takesTab(w, view);
        if (!cellControl) return true;
    }
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) return false;
    const QModelIndex to = ViewMoves::moved(view, next);
    if (!to.isValid() || to == current) return true;
    const QRect here = view->visualRect(current), there = view->visualRect(to);
    // Round the end: a row above (below), or the same row on the wrong side.
    if (to.row() != current.row()) return next ? to.row() < current.row() : to.row() > current.row();
    return next ? there.left() < here.left() : there.left() > here.left();
}

// The view whose open editor is `w`, or whose cells `w` is.
QAbstractItemView *gridOf(QWidget *w, QWidget **editor) {
    *editor = nullptr;
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) return qobject_cast<QHeaderView *>(view) ? nullptr : view;
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(p);
        if (!view) continue;
        QWidget *open = view->indexWidget(view->currentIndex());
        if (!ViewMoves::editing(view) || !open || (open != w && !open->isAncestorOf(w))) return nullptr;
        *editor = open;
        return view;
    }
    return nullptr;
}

class GridTabExit : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        // The frame of a window of the area that Tab reached (round the end of its form) hands
        // the focus on to the form's first control (Shift+Tab: its last): the frame keeps no keys.
        if (event->type() == QEvent::FocusIn && qobject_cast<QMdiSubWindow *>(w)) {
            // After the frame's own handling of the focus, which would take it back.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                const QPointer<QWidget> frame(w);
                QTimer::singleShot(0, w, [frame, reason] {
                    if (frame && QApplication::focusWidget() == frame) focusNextControl(frame, reason == Qt::TabFocusReason);
                });
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        // Return or Enter on a button that has the focus presses it, in a window of the area as
        // in a dialog (where Qt presses only a dialog's push buttons so), a tool bar's button too.
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (enter && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            auto *push = qobject_cast<QPushButton *>(w);
            auto *tool = qobject_cast<QToolButton *>(w);
            // Qt presses a push button that is the default or pressed by Return by default itself
            // (its own handling of the key decides). A disabled button never holds the focus.
            if ((!push && !tool) || (push && (push->autoDefault() || push->isDefault())) || !w->hasFocus())
                return false;
            static_cast<QAbstractButton *>(w)->click();
            return true;
        }
        // Esc that no control of a window of its own took (it climbed to the window) closes it,
        // as it closes a dialog and a window of the area; the main window, which holds the area,
        // stays.
        if (ke->key() == Qt::Key_Escape && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            w->isWindow() && w->windowType() == Qt::Window && !qobject_cast<QDialog *>(w) &&
            w->findChildren<QMdiArea *>().isEmpty()) {
            w->close();
            return true;
        }
        if (ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab) return false;
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const bool forward = ke->key() == Qt::Key_Tab && !(ke->modifiers() & Qt::ShiftModifier);
        quietHiddenTabs(tabRoot(w));
        // A text box of several lines takes no tab character: Tab goes on to the next control, as
        // from the frame of a window that has the focus itself.
        auto *text = qobject_cast<QTextEdit *>(w);
        auto *plain = qobject_cast<QPlainTextEdit *>(w);
        if ((text && !text->tabChangesFocus()) || (plain && !plain->tabChangesFocus()) || qobject_cast<QMdiSubWindow *>(w))
            return focusNextControl(w, forward);
        QWidget *editor = nullptr;
        QAbstractItemView *view = gridOf(w, &editor);
        if (!view || !view->tabKeyNavigation()) return false;
        const bool next = forward;
        if (!atEnd(view, next)) return false;
        if (editor) {
            // The edit ends as Tab ends it, keeping what was typed, and the focus goes on.
            QAbstractItemDelegate *delegate = view->itemDelegateForIndex(view->currentIndex());
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        focusNextControl(view, next);
        return true;
    }
};

}  // namespace

bool takesTab(const QWidget *w, const QWidget *root) {
    if (!w || !root || w == root || !root->isAncestorOf(w) || !w->isVisibleTo(root) || !w->isEnabled()) return false;
    // A control that hands the focus on takes it as the one it hands it to.
    const QWidget *proxy = w;
    while (proxy->focusProxy()) proxy = proxy->focusProxy();
    return proxy->isEnabled() && (proxy->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

bool isKeyInput(const QWidget *w) {
    if (auto *line = qobject_cast<const QLineEdit *>(w)) return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(w)) return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w)) return !plain->isReadOnly();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) return !spin->isReadOnly();
    if (qobject_cast<const QComboBox *>(w) || qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
        return true;
    if (auto *slider = qobject_cast<const QAbstractSlider *>(w)) return !qobject_cast<const QScrollBar *>(slider);
    if (qobject_cast<const QHeaderView *>(w)) return false;
    // A list, a grid, a sheet: the scrolled views that take the keys themselves (not the area's
    // windows nor a panel that only scrolls other controls).
    if (qobject_cast<const QAbstractScrollArea *>(w)) return !qobject_cast<const QScrollArea *>(w) && !qobject_cast<const QMdiArea *>(w);
    return false;
}

void focusFirstInput(QWidget *form, bool orFirstControl) {
    if (!form) return;
    const QList<QWidget *> chain = chainOf(form);
    QWidget *target = nullptr;
    // The form's own choice (an input or a button it gave the focus to), if it can still take it;
    // not a control that took it on the way (a page's tab, a tool bar).
    if (QWidget *chosen = form->focusWidget(); chosen && chosen != form && takesTab(chosen, form) &&
                                               (isKeyInput(chosen) || qobject_cast<QAbstractButton *>(chosen)))
        target = chosen;
    for (QWidget *w : chain) {
        if (target) break;
        if (takesTab(w, form) && isKeyInput(w)) target = w;
    }
    // Without an input: the first control that acts (a button), before a box that only shows.
    for (const bool acts : {true, false}) {
        for (QWidget *w : chain) {
            if (target || !orFirstControl) break;
            if (takesTab(w, form) && (!acts || qobject_cast<QAbstractButton *>(w))) target = w;
        }
    }
    if (target && QApplication::focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
}

bool focusNextControl(QWidget *from, bool next) {
    if (!from) return false;
    QWidget *root = tabRoot(from);
    QWidget *w = from;
    for (int guard = 0; guard < 100000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) return false;
        // The controls inside `from` are passed over, unless `from` is the window itself.
        if ((from != root && from->isAncestorOf(w)) || !takesTab(w, root)) continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

namespace {

// Whether a key of `context` held by `holder` answers while the focus is on `focus`.
bool answersAt(const QWidget *holder, Qt::ShortcutContext context, const QWidget *focus) {
    if (!holder || !holder->isVisible() || !holder->isEnabled()) return false;
    switch (context) {
    case Qt::WidgetShortcut: return holder == focus;
    case Qt::WidgetWithChildrenShortcut: return holder == focus || holder->isAncestorOf(focus);
    case Qt::WindowShortcut:
        // Inside a window of the area only while the focus is in that window.
        if (holder->window() != focus->window()) return false;
        for (const QWidget *p = holder; p && !p->isWindow(); p = p->parentWidget())
            if (qobject_cast<const QMdiSubWindow *>(p)) return p == focus || p->isAncestorOf(focus);
        return true;
    case Qt::ApplicationShortcut: return true;
    }
    return false;
}

}  // namespace

bool keyBoundAt(const QWidget *focus, const QKeySequence &key, const QShortcut *besides) {
    if (!focus) return false;
    const QWidget *window = focus->window();
    for (const QShortcut *s : window->findChildren<QShortcut *>()) {
        if (s == besides || !s->isEnabled() || !s->keys().contains(key)) continue;
        if (answersAt(qobject_cast<const QWidget *>(s->parent()), s->context(), focus)) return true;
    }
    for (const QAction *a : window->findChildren<QAction *>()) {
        if (!a->isEnabled() || !a->shortcuts().contains(key)) continue;
        for (const QObject *o : a->associatedObjects())
            if (answersAt(qobject_cast<const QWidget *>(o), a->shortcutContext(), focus)) return true;
    }
    return false;
}

void installGridTabExit() { installAppFilterOnce<GridTabExit>(); }

}  // namespace qx::ui
