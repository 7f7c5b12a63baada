#include "qx/ui/AreaWindow.h"
#include "AppFilter.h"

#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"
#include "qx/ui/KeyPaths.h"
#include "DisplayKeys.h"

#include "qx/FileUtil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>

namespace qx::ui {

namespace {

QRect screenRoom(const QWidget *window) {
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The rectangle `r` moved (and, when larger, shrunk) so that it lies inside `room`.
QRect inside(QRect r, const QRect &room) {
    r.setSize(r.size().boundedTo(room.size()));
    if (r.right() > room.right()) r.moveRight(room.right());
    if (r.bottom() > room.bottom()) r.moveBottom(room.bottom());
    if (r.left() < room.left()) r.moveLeft(room.left());
    if (r.top() < room.top()) r.moveTop(room.top());
    return r;
}

// A window of its own the operator works in (a window or a dialog, not a popup, a tool tip or a
// frame of the area).
bool ownTopWindow(const QWidget *window) {
    if (!window->isWindow() || qobject_cast<const QMdiSubWindow *>(window)) return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// A window of its own that shows takes the keys, as a window manager would give them: without
// one (a bare X display) the keys would stay with the window behind it, and Return would not
// press the new window's default button. One a modal window blocks does not take them.
void activateShown(QWidget *window) {
    if (!ownTopWindow(window) || window->testAttribute(Qt::WA_ShowWithoutActivating) ||
        (window->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        return;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window && !window->isModal()) return;
    if (QApplication::activeWindow() != window) window->activateWindow();
}

// A window of its own that the operator works in: not the main window, which holds the area and
// chooses the focus itself, nor a popup or a tool tip.
bool takesFirstInputFocus(const QWidget *window) {
    return ownTopWindow(window) && window->findChildren<QMdiArea *>().isEmpty();
}

class WindowPlacement : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            placeWindow(window);
            // The focus is chosen before the window takes the keys, which gives it there; the
            // window's own choice, made while it shows, comes after and wins.
            // A window that lays out its inputs while it shows (its pages, its steps) has them
            // once the show is over: the focus goes there then, unless it is on one already.
            if (takesFirstInputFocus(window)) {
                focusFirstInput(window, false);
                QTimer::singleShot(0, window, [window] { focusFirstInput(window, false); });
            }
            if (ownTopWindow(window)) {
                keysTaken(window);
                // The program is worked by the keys: the control that has them shows it from the
                // window's first showing, not only once a key has moved them.
                window->setAttribute(Qt::WA_KeyboardFocusChange);
            }
            activateShown(window);
        } else if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            if (auto *window = static_cast<QWidget *>(watched); ownTopWindow(window)) keysTaken(window);
        } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            // A window that goes takes the keys along where no window manager hands them on:
            // they go back to the window that had them before it.
            if (auto *window = static_cast<QWidget *>(watched); ownTopWindow(window)) {
                const WId gone = window->internalWinId();
                QTimer::singleShot(0, qApp, [gone] { keysAfterGone(gone); });
            }
        }
        return false;
    }
};

// Watches a form and its frame in the area.
class FrameFollower : public QObject {
public:
    FrameFollower(QWidget *form, QMdiSubWindow *frame) : QObject(frame), frame_(frame), frameObject_(frame) {
        form->installEventFilter(this);
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The form's close itself takes the closing step of every form (mayCloseForm, through
        // the input watch).
        if (watched == frameObject_ && event->type() == QEvent::KeyPress) {
            // A key that no control of the form took climbs to the frame: Esc and Ctrl+F4 close
            // the window as the desktop does for windows of an area.
            auto *ke = static_cast<QKeyEvent *>(event);
            const bool esc = ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier;
            const bool ctrlF4 = ke->key() == Qt::Key_F4 && ke->modifiers() == Qt::ControlModifier;
            if (esc || ctrlF4) {
                frame_->close();
                return true;
            }
        } else if (watched != frameObject_ && event->type() == QEvent::DeferredDelete && frame_) {
            // The form closed itself and is about to go: its frame leaves the area at once (the
            // window active before it becomes active again) and goes after it. A frame closed by
            // its own close button has already left the area.
            if (QMdiArea *area = frame_->mdiArea(); area && area->subWindowList().contains(frame_)) {
                // As when a maximised window is closed by its frame: the window that becomes
                // active fills the area too, not the size it had under the maximised one.
                const bool wasMaximized = frame_->isMaximized();
                area->removeSubWindow(frame_);
                const QList<QMdiSubWindow *> left = area->subWindowList(QMdiArea::ActivationHistoryOrder);
                QMdiSubWindow *next = left.isEmpty() ? nullptr : left.last();
                if (next && area->activeSubWindow() != next) area->setActiveSubWindow(next);
                if (wasMaximized && next && !next->isMaximized() &&
                    (next->windowFlags() & Qt::WindowMaximizeButtonHint))
                    next->showMaximized();
            }
            frame_->deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QMdiSubWindow> frame_;
    // The frame as the object it was made as, to tell its events from the form's by address: the
    // form's events still arrive while the frame is being destroyed, when it is no longer a
    // QMdiSubWindow and reading frame_ would cast it to one.
    const QObject *const frameObject_;
};

}  // namespace

QMdiSubWindow *showInArea(QMdiArea &area, QWidget *form, bool maximised) {
    const bool asked = maximised || form->windowState().testFlag(Qt::WindowMaximized);
    // The form's own state would travel into the frame and maximise it whatever is asked here.
    form->setWindowState(form->windowState() & ~Qt::WindowMaximized);
    // The focus goes to the form's first input (or the control it chose) when its window becomes
    // the active one, never to the window's frame, where Tab would not reach the form.
    focusFirstInput(form, true);
    QMdiSubWindow *sub = area.addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    followFrame(form, sub);
    if (asked) {
        sub->showMaximized();
    } else {
        const QRect room = area.viewport()->rect();
        QRect r(QPoint(), sub->sizeHint());
        r.moveCenter(room.center());
        sub->setGeometry(inside(r, room));
        sub->show();
    }
    area.setActiveSubWindow(sub);
    focusFirstInput(form, true);
    return sub;
}

QRect areaRoom() {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->isMinimized()) continue;
        for (const QMdiArea *area : top->findChildren<QMdiArea *>()) {
            if (!area->isVisible()) continue;
            const QWidget *viewport = area->viewport();
            return QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        }
    }
    return screenRoom(nullptr);
}

void placeWindow(QWidget *window) {
    if (!window || !window->isWindow() || qobject_cast<QMdiSubWindow *>(window)) return;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: break;
    default: return;  // popups, tool tips, splash screens, the desktop
    }
    if (window->windowState().testFlag(Qt::WindowMaximized)) {
        if (!window->findChildren<QMdiArea *>().isEmpty()) {
            // The window that holds an area (the main window) is never placed in one: it takes the
            // screen's free part, which nothing else gives it without a window manager, and stays
            // maximised for a window manager that maximises it.
            const QRect screen = screenRoom(window);
            if (screen.isEmpty() || window->geometry() == screen) return;
            window->setGeometry(screen);
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
            return;
        }
        const QRect room = areaRoom();
        if (room.isEmpty()) return;
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
        window->setGeometry(room);
        return;
    }
    const QRect room = screenRoom(window);
    if (room.isEmpty()) return;
    QRect r = window->geometry();
    if (!window->testAttribute(Qt::WA_Moved)) {
        // A window nobody placed opens centred on the window it belongs to (its parent's), or on
        // the main window's area, never where the platform happens to put it (the screen's corner).
        const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        const QRect over = parent && parent->isVisible() ? parent->geometry() : areaRoom();
        if (!over.isEmpty()) r.moveCenter(over.center());
    }
    if (r != window->geometry() || !room.contains(r)) window->setGeometry(inside(r, room));
}

void installWindowPlacement() { installAppFilterOnce<WindowPlacement>(); }

void followFrame(QWidget *form, QMdiSubWindow *frame) {
    installInputWatch();
    if (form && frame) new FrameFollower(form, frame);
}

QWidget *windowOf(QWidget *form) {
    if (!form) return nullptr;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) return sub;
    return form;
}

bool closeForm(QWidget *form) {
    QWidget *w = windowOf(form);
    return w ? w->close() : true;
}

// ---------------------------------------------------------------- windows of their own

namespace {

// Set on a window of its own while it is hidden because another window of the area is in front.
constexpr char kSetAside[] = "qx_setAside";

// A modal window belongs to the step that runs it, which closes it; it is never set aside.
bool isOwnWindow(const QWidget *w) {
    if (!w->isWindow() || w->isModal() || qobject_cast<const QMdiSubWindow *>(w)) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

void setAside(QWidget *window) {
    if (!window->isVisible()) return;
    window->setProperty(kSetAside, true);
    window->hide();
}

// The window of `area` whose form owns `window`, or null.
QMdiSubWindow *ownerFrame(const QMdiArea &area, const QWidget *window) {
    for (QWidget *p = window->parentWidget(); p; p = p->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p); sub && sub->mdiArea() == &area) return sub;
    return nullptr;
}

bool insideArea(const QMdiArea &area, const QWidget *w) {
    if (w->window() == area.window()) return true;
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p == &area) return true;
    return false;
}

// Every window of the area in the order of Ctrl+Tab: the area's windows as they were opened, each
// followed by the windows of their own its form owns.
QList<QWidget *> cycleOrder(const QMdiArea &area) {
    QList<QWidget *> out;
    for (QMdiSubWindow *sub : area.subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isHidden() && !sub->isMinimized()) continue;
        out << sub;
        if (sub->widget()) out << ownedWindows(sub->widget());
    }
    return out;
}

class AreaReach : public QObject {
public:
    explicit AreaReach(QMdiArea &area) : QObject(&area), area_(area) {
        connect(&area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *active) { follow(active); });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool tab = ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab;
        if (!tab || !(ke->modifiers() & Qt::ControlModifier) || (ke->modifiers() & Qt::AltModifier)) return false;
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
        if (!insideArea(area_, static_cast<QWidget *>(watched))) return false;
        const bool back = ke->key() == Qt::Key_Backtab || (ke->modifiers() & Qt::ShiftModifier);
        step(back ? -1 : 1);
        return true;
    }

private:
    // Windows of their own follow their form: shown and raised with it, set aside behind others.
    void follow(QMdiSubWindow *active) {
        if (!active) return;
        for (QMdiSubWindow *sub : area_.subWindowList()) {
            if (sub == active || !sub->widget()) continue;
            for (QWidget *w : ownedWindows(sub->widget())) setAside(w);
        }
        if (!active->widget()) return;
        // One set aside comes back as the operator left it: in front of its form, with the focus.
        for (QWidget *w : ownedWindows(active->widget())) {
            if (w->property(kSetAside).toBool()) bringToFront(w);
            else w->raise();
        }
    }

    void step(int by) {
        const QList<QWidget *> order = cycleOrder(area_);
        if (order.isEmpty()) return;
        int at = order.indexOf(QApplication::activeWindow());
        if (at < 0) at = order.indexOf(area_.activeSubWindow() ? area_.activeSubWindow() : area_.currentSubWindow());
        const int n = int(order.size());
        QWidget *next = order.at(at < 0 ? (by > 0 ? 0 : n - 1) : ((at + by) % n + n) % n);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(next)) {
            activateFrame(area_, sub);
            return;
        }
        if (QMdiSubWindow *owner = ownerFrame(area_, next)) area_.setActiveSubWindow(owner);
        bringToFront(next);
    }

    QMdiArea &area_;
};

}  // namespace

QList<QWidget *> ownedWindows(const QWidget *form) {
    QList<QWidget *> out;
    if (!form) return out;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (isOwnWindow(w) && (w->isVisible() || w->property(kSetAside).toBool())) out << w;
    return out;
}

bool closeOwnedWindows(const QWidget *form) {
    const QList<QWidget *> windows = ownedWindows(form);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QPointer<QWidget> w = *it;
        if (!w || (!w->isVisible() && !w->property(kSetAside).toBool())) continue;
        bringToFront(w);
        if (!w->close()) return false;
        // A window that hides rather than goes is no longer set aside.
        if (w) w->setProperty(kSetAside, false);
    }
    return true;
}

void bringToFront(QWidget *window) {
    if (!window) return;
    window->setProperty(kSetAside, false);
    window->show();
    window->raise();
    window->activateWindow();
}

void activateFrame(QMdiArea &area, QMdiSubWindow *frame) {
    area.window()->activateWindow();
    area.setActiveSubWindow(frame);
}

void keepAreaWindowsReachable(QMdiArea &area) {
    if (area.property("qx_reachable").toBool()) return;
    area.setProperty("qx_reachable", true);
    new AreaReach(area);
}

// ---------------------------------------------------------------- unsaved input

bool UnsavedInput::mayClose(const std::function<bool()> &save) const {
    if (!pending_) return true;
    if (!save)
        return dialogs().askYesNo(QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？"),
                                  titleSystemInfo(), No);
    const int answer = dialogs().message(QStringLiteral("是否保存录入的数据？"), titleSystemInfo(), Icon::Question,
                                         Yes | No | Cancel, Yes);
    if (answer == Yes) return save();
    return answer == No;
}


// ---------------------------------------------------------------- activation

void stopForm(QWidget *inside, const QString &text) {
    QWidget *form = formOf(inside);
    form->setEnabled(false);
    dialogs().warn(text);
    QTimer::singleShot(0, form, [form] { closeForm(form); });
}

void runOrStop(QWidget *form, const std::function<void()> &step) {
    try {
        step();
    } catch (const ReadError &e) {
        stopForm(form, withCause(e.words(), e.cause()));
    }
}

void FormActivation::again() {
    if (input_ && input_->pending()) return;
    activate_();
}

void FormActivation::shown(QWidget *form) {
    // From the first showing on, every activation of the form is stopped by a file it cannot read.
    if (!shownOnce_) activate_ = [activate = std::move(activate_), form] { runOrStop(form, activate); };
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (sub && sub->mdiArea() && !areaHooked_) {
        areaHooked_ = true;
        QObject::connect(sub->mdiArea(), &QMdiArea::subWindowActivated, form, [this, sub](QMdiSubWindow *w) {
            if (w == sub) again();
        });
        if (sub->mdiArea()->activeSubWindow() == sub) again();
        shownOnce_ = true;
        return;
    }
    if (!shownOnce_) {
        shownOnce_ = true;
        activate_();
    }
}

}  // namespace qx::ui
