#include "DisplayKeys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QStringList>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qx::ui {

namespace {

// The program's connection to its X display; null on any other platform.
xcb_connection_t *xDisplay() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <class Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Whether `id` is the root window of one of the display's screens.
bool isRoot(xcb_connection_t *c, xcb_window_t id) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        if (it.data->root == id) return true;
    return false;
}

// Whether X shows the window `id` (it and every window around it are mapped): only such a window
// can take the keys.
bool viewable(xcb_connection_t *c, xcb_window_t id) {
    const XReply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The window X sends the keys to.
xcb_window_t keyWindow(xcb_connection_t *c) {
    const XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                &std::free);
    return r ? r->focus : xcb_window_t(XCB_NONE);
}

// Gives the keys to `window` at the display's current time, which X never takes as stale, and
// lets the program know it has them through X's own focus event.
void giveKeys(xcb_connection_t *c, QWidget *window) {
    const auto id = xcb_window_t(window->internalWinId());
    if (!id || !viewable(c, id)) return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(c);
}

// The windows of their own that took the keys, the last one last.
QList<QPointer<QWidget>> &keyHistory() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

}  // namespace

bool bareXDisplay() {
    xcb_connection_t *c = xDisplay();
    if (!c) return false;
    // A window manager is the one client that redirects the mapping of the root's children.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const XReply<xcb_get_window_attributes_reply_t> r(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, it.data->root), nullptr), &std::free);
        if (!r || (r->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT)) return false;
    }
    return true;
}

void keysTaken(QWidget *window) {
    QList<QPointer<QWidget>> &history = keyHistory();
    history.removeIf([window](const QPointer<QWidget> &w) { return !w || w == window; });
    history << window;
}

bool withoutWindowManager() {
    if (xDisplay()) return bareXDisplay();
    // The platforms that draw the program's windows straight onto a screen of their own.
    static const QStringList bare{QStringLiteral("offscreen"), QStringLiteral("minimal"), QStringLiteral("linuxfb"),
                                  QStringLiteral("eglfs"), QStringLiteral("vnc")};
    return bare.contains(QGuiApplication::platformName());
}

void keysAfterGone(WId gone) {
    if (!withoutWindowManager()) return;
    xcb_connection_t *c = xDisplay();
    if (c) {
        // Only keys that went with the window are handed on: the display's own window (its root,
        // or none) holds them, or the window that went still does; another program's window
        // keeps them.
        const xcb_window_t at = keyWindow(c);
        if (at != XCB_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT && !isRoot(c, at) && at != xcb_window_t(gone)) return;
    } else if (QApplication::activeWindow()) {
        return;
    }
    // While a modal window runs, the others are blocked: the keys go to it.
    QWidget *next = QApplication::activeModalWidget();
    const QList<QPointer<QWidget>> &history = keyHistory();
    for (auto it = history.crbegin(); !next && it != history.crend(); ++it)
        if (*it && (*it)->isVisible()) next = *it;
    if (!next || !next->isVisible()) return;
    if (c) giveKeys(c, next);
    else next->activateWindow();
}

}  // namespace qx::ui
