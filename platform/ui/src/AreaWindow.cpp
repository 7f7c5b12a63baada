#include "qx/ui/AreaWindow.h"

#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRect>
#include <QScreen>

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

class WindowPlacement : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) placeWindow(static_cast<QWidget *>(watched));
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
    if (room.isEmpty() || room.contains(window->geometry())) return;
    window->setGeometry(inside(window->geometry(), room));
}

void installWindowPlacement() {
    static QPointer<WindowPlacement> placement;
    if (placement || !qApp) return;
    placement = new WindowPlacement;
    placement->setParent(qApp);
    qApp->installEventFilter(placement);
}

void followFrame(QWidget *form, QMdiSubWindow *frame) {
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

bool UnsavedInput::acceptClose(QCloseEvent *event, const QWidget *saveButton, const std::function<void()> &save) const {
    std::function<bool()> offered;
    if (saveButton && saveButton->isEnabled() && save) offered = [this, &save] {
        save();
        return !pending_;
    };
    if (mayClose(offered)) return true;
    event->ignore();
    return false;
}

// ---------------------------------------------------------------- activation

void FormActivation::again() {
    if (input_ && input_->pending()) return;
    activate_();
}

void FormActivation::shown(QWidget *form) {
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
