// The program's windows on a real X display that no window manager runs (QT_QPA_PLATFORM=xcb),
// shown, closed and followed as the program does, with real keys sent through X to wherever X
// sends the keyboard. After each step the probe says where the keys went: one line per step,
// "ok <step>" or "stuck <step>: <where they are>", and it exits 0 when no step is stuck. The
// window base's test starts it on a display of its own.
#include "qx/ui/AreaWindow.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

xcb_connection_t *display() {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window X sends the keys to now.
xcb_window_t keyboardWindow() {
    xcb_connection_t *c = display();
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = r ? r->focus : XCB_NONE;
    std::free(r);
    return w;
}

// The key code of a key symbol on this display's keyboard.
xcb_keycode_t keyCode(xcb_keysym_t symbol) {
    xcb_connection_t *c = display();
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *r =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    xcb_keycode_t code = 0;
    if (r) {
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(r);
        for (int k = 0; k < count && !code; ++k)
            for (int i = 0; i < r->keysyms_per_keycode && !code; ++i)
                if (symbols[k * r->keysyms_per_keycode + i] == symbol) code = xcb_keycode_t(setup->min_keycode + k);
    }
    std::free(r);
    return code;
}

// A key pressed and released where X sends the keyboard, as the operator's key is.
void pressKey(xcb_keysym_t symbol) {
    xcb_connection_t *c = display();
    const xcb_window_t to = keyboardWindow();
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = keyCode(symbol);
        e.time = XCB_CURRENT_TIME;
        e.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        e.event = to;
        e.child = XCB_NONE;
        e.same_screen = 1;
        xcb_send_event(c, 0, XCB_SEND_EVENT_DEST_ITEM_FOCUS, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                                                                  : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&e));
    }
    xcb_flush(c);
}
constexpr xcb_keysym_t kTab = 0xff09, kReturn = 0xff0d;

// Where the keys are: the window X sends them to and the control of the program that takes them.
QString keysAt() {
    const xcb_window_t x = keyboardWindow();
    QString window = QStringLiteral("X window 0x%1").arg(x, 0, 16);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->internalWinId() == x) window = top->objectName();
    QWidget *focus = QApplication::focusWidget();
    return QStringLiteral("X sends the keys to %1, the program's focus is on %2")
        .arg(window, focus ? focus->objectName() : QStringLiteral("nothing"));
}

// Whether the keys go to `control`: X sends them to its window, which the program holds active
// with the focus on it. Waits for it (the display answers in its own time) up to a bound.
bool keysReach(QWidget *control) {
    return QTest::qWaitFor(
        [control] {
            QWidget *window = control->window();
            return keyboardWindow() == window->internalWinId() && QApplication::activeWindow() == window &&
                   QApplication::focusWidget() == control;
        },
        5000);
}

int stuck = 0;
void report(const char *step, QWidget *control) {
    if (keysReach(control)) {
        std::printf("ok %s\n", step);
    } else {
        ++stuck;
        std::printf("stuck %s: %s, not on %s\n", step, qPrintable(keysAt()), qPrintable(control->objectName()));
    }
    std::fflush(stdout);
}

QLineEdit *line(const char *name, QWidget *parent) {
    auto *l = new QLineEdit(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A modal message over `owner` whose button the operator presses with Return.
void messageOver(QWidget *owner, const char *step, const char *stepBack, QWidget *back) {
    QDialog box(owner);
    box.setObjectName(QStringLiteral("message"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setObjectName(QStringLiteral("messageOk"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    (new QVBoxLayout(&box))->addWidget(ok);
    QTimer::singleShot(0, &box, [&box, ok, step] {
        report(step, ok);
        pressKey(kReturn);
        // A box the keys did not reach goes as the operator's click would take it.
        if (!QTest::qWaitFor([&box] { return !box.isVisible(); }, 2000)) box.reject();
    });
    box.exec();
    report(stepBack, back);
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!display()) {
        std::printf("stuck start: not on an X display\n");
        return 2;
    }
    qx::ui::installWindowPlacement();
    qx::ui::installInputWatch();

    // The first window (the login): its first input takes the keys.
    QDialog login;
    login.setObjectName(QStringLiteral("login"));
    QLineEdit *user = line("user", &login);
    QLineEdit *password = line("password", &login);
    auto *ll = new QVBoxLayout(&login);
    ll->addWidget(user);
    ll->addWidget(password);
    // It runs modally, as the login does until the main window opens.
    login.setModal(true);
    login.show();
    report("the first window takes the keys", user);
    pressKey(kTab);
    report("Tab goes on in the first window", password);

    // The main window opens as the first one goes: its first entry takes the keys.
    QMainWindow main;
    main.setObjectName(QStringLiteral("main"));
    auto *central = new QWidget(&main);
    auto *entry = new QPushButton(QStringLiteral("entry"), central);
    entry->setObjectName(QStringLiteral("entry"));
    auto *area = new QMdiArea(central);
    auto *cl = new QVBoxLayout(central);
    cl->addWidget(entry);
    cl->addWidget(area, 1);
    main.setCentralWidget(central);
    QPointer<QLineEdit> first, second;
    QObject::connect(entry, &QPushButton::clicked, area, [&] {
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("form"));
        first = line("formFirst", form);
        second = line("formSecond", form);
        auto *fl = new QHBoxLayout(form);
        fl->addWidget(first);
        fl->addWidget(second);
        qx::ui::showInArea(*area, form, true);
    });
    main.showMaximized();
    entry->setFocus();
    // A message of the login while the main window shows behind it (blocked by the login).
    messageOver(&login, "a message over the first window takes the keys", "the first window takes them back",
                password);
    login.hide();
    report("the main window takes the keys as the first window goes", entry);

    // Return on the entry opens a form in the area, which takes the keys; Tab goes on inside it.
    pressKey(kReturn);
    if (!QTest::qWaitFor([&] { return first != nullptr; }, 2000)) entry->click();
    report("a form the entry opens takes the keys", first);
    pressKey(kTab);
    report("Tab goes on in the form", second);
    messageOver(&main, "a message over the main window takes the keys", "the form takes them back", second);

    // A window of its own that a form opens, closed again.
    auto *own = new QWidget(first, Qt::Window);
    own->setObjectName(QStringLiteral("own"));
    QLineEdit *ownLine = line("ownLine", own);
    (new QVBoxLayout(own))->addWidget(ownLine);
    own->show();
    report("a window of its own takes the keys", ownLine);
    // The main window in front again while the window of its own stays: a message over it gives
    // the keys back to the main window, not to the window shown after it.
    qx::ui::bringToFront(&main);
    report("the main window in front again takes the keys", second);
    messageOver(&main, "a message over it takes the keys", "the main window takes them back", second);
    own->close();
    report("the form takes them back from it", second);
    return stuck == 0 ? 0 : 1;
}
