#include "qx/ui/AreaWindow.h"

#include <QApplication>
#include <QEvent>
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

}  // namespace

QMdiSubWindow *showInArea(QMdiArea &area, QWidget *form, bool maximised) {
    const bool asked = maximised || form->windowState().testFlag(Qt::WindowMaximized);
    // The form's own state would travel into the frame and maximise it whatever is asked here.
    form->setWindowState(form->windowState() & ~Qt::WindowMaximized);
    QMdiSubWindow *sub = area.addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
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

}  // namespace qx::ui
