// How forms open: in the main window's area, and as windows of their own without a window
// manager to size them.
#include "qx/testing/Support.h"
#include "qx/ui/AreaWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class AreaWindow : public ::testing::Test {
protected:
    void SetUp() override {
        main.setCentralWidget(area = new QMdiArea);
        main.setGeometry(0, 0, 1024, 720);
        main.show();
        settle();
    }
    QLabel *form(const char *name, QSize size = QSize(300, 200)) {
        auto *f = new QLabel(QString::fromLatin1(name));
        f->setObjectName(QString::fromLatin1(name));
        f->resize(size);
        return f;
    }
    QMainWindow main;
    QMdiArea *area = nullptr;
};

// A form that opens un-maximised (here: one closed by taking its frame out of the area, which
// leaves the area with no maximised window) does not change how later forms open: they fill the
// area as asked, and so does the panel once it is active again.
TEST_F(AreaWindow, FormsOpenAsAskedWhateverTheAreaWasLeftIn) {
    QMdiSubWindow *panel = qx::ui::showInArea(*area, form("panel"), true);
    settle();
    EXPECT_TRUE(panel->isMaximized());
    QMdiSubWindow *small = qx::ui::showInArea(*area, form("small", QSize(200, 100)), false);
    settle();
    area->removeSubWindow(small);
    delete small;
    settle();
    area->setActiveSubWindow(panel);
    panel->showNormal();   // the state such a close leaves behind
    settle();
    for (const char *name : {"later", "asks", "third"}) {
        QLabel *f = form(name);
        if (QByteArray(name) == "asks") f->setWindowState(Qt::WindowMaximized);
        QMdiSubWindow *sub = qx::ui::showInArea(*area, f, QByteArray(name) != "asks");
        settle();
        EXPECT_TRUE(sub->isMaximized()) << name;
        EXPECT_EQ(sub->geometry(), area->viewport()->rect()) << name;
        EXPECT_EQ(area->activeSubWindow(), sub) << name;
    }
}

// A maximised form that closes itself (its own exit button) leaves the window under it maximised,
// as closing it by its frame or Esc does.
TEST_F(AreaWindow, AMaximisedFormClosingItselfLeavesTheWindowUnderItMaximised) {
    QMdiSubWindow *panel = qx::ui::showInArea(*area, form("panel"), true);
    settle();
    for (bool byItself : {true, false}) {
        QLabel *list = form("list");
        list->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *sub = qx::ui::showInArea(*area, list, true);
        settle();
        ASSERT_TRUE(sub->isMaximized());
        if (byItself)
            list->close();
        else
            sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_EQ(area->activeSubWindow(), panel) << byItself;
        EXPECT_TRUE(panel->isMaximized()) << byItself;
        EXPECT_EQ(panel->geometry(), area->viewport()->rect()) << byItself;
    }
    // A form at its own size closing itself leaves the panel as it was.
    QLabel *small = form("small", QSize(200, 100));
    small->setAttribute(Qt::WA_DeleteOnClose);
    qx::ui::showInArea(*area, small, false);
    settle();
    small->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_TRUE(panel->isMaximized());
}

// A form that opens at its own size lies inside the area, also when it is larger than the area.
TEST_F(AreaWindow, AFormAtItsOwnSizeLiesInsideTheArea) {
    for (QSize size : {QSize(300, 200), QSize(3000, 2000)}) {
        QMdiSubWindow *sub = qx::ui::showInArea(*area, form("own", size), false);
        settle();
        EXPECT_FALSE(sub->isMaximized());
        EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry())) << size.width();
        sub->close();
        settle();
    }
}

// A window of its own that asks to be maximised gets the area's room as its size, with no
// window manager to give it one; a window larger than the screen is made to fit it.
TEST_F(AreaWindow, WindowsOfTheirOwnGetASizeWithoutAWindowManager) {
    qx::ui::installWindowPlacement();
    const QRect room = qx::ui::areaRoom();
    EXPECT_EQ(room.size(), area->viewport()->size());
    QPointer<QLabel> wants = form("wants");
    wants->setWindowState(Qt::WindowMaximized);
    wants->show();
    settle();
    EXPECT_EQ(wants->geometry(), room);
    EXPECT_FALSE(wants->windowState().testFlag(Qt::WindowMaximized));
    delete wants;

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QLabel *big = form("big", QSize(screen.width() + 500, screen.height() + 500));
    big->move(200, 200);
    big->show();
    settle();
    // Inside the screen's free part, the platform's frame aside.
    EXPECT_LE(big->width(), screen.width());
    EXPECT_LE(big->height(), screen.height());
    EXPECT_TRUE(screen.adjusted(-8, -8, 8, 8).contains(big->geometry())) << big->x() << "," << big->y();
    delete big;

    // The window that holds an area itself (the main window) fills the screen, not another
    // window's area nor its own.
    {
        QMainWindow shell;
        shell.setCentralWidget(new QMdiArea);
        shell.resize(400, 300);
        shell.showMaximized();
        settle();
        EXPECT_TRUE(screen.adjusted(-8, -8, 8, 8).contains(shell.geometry())) << shell.x() << "," << shell.y();
        EXPECT_GE(shell.frameGeometry().width(), screen.width() - 8);
        EXPECT_GE(shell.frameGeometry().height(), screen.height() - 8);
    }

    // A window that fits keeps its place and size.
    QLabel *fits = form("fits", QSize(300, 200));
    fits->move(40, 50);
    fits->show();
    settle();
    EXPECT_EQ(fits->size(), QSize(300, 200));
    EXPECT_LE((fits->pos() - QPoint(40, 50)).manhattanLength(), 8);   // the platform's frame aside
    delete fits;
}

// A window of its own that nobody placed opens centred on its parent's window: a dialog of a
// window placed off the screen's middle, a window of its own of a child widget; one without a
// parent (a wizard the panel opens) centred on the main window's area.
TEST_F(AreaWindow, AWindowNobodyPlacedOpensCentredOnItsParent) {
    qx::ui::installWindowPlacement();
    QWidget owner;
    owner.setGeometry(200, 150, 400, 300);
    owner.show();
    settle();
    auto *child = new QWidget(&owner);
    struct Case {
        const char *what;
        QWidget *window;
        QRect over;
    };
    auto *dialog = new QDialog(&owner);
    dialog->resize(200, 100);
    auto *ofChild = new QWidget(child, Qt::Window);
    ofChild->resize(120, 80);
    auto *wizard = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    wizard->resize(517, 353);
    const Case cases[] = {{"a dialog", dialog, owner.geometry()},
                          {"a window of a child widget", ofChild, owner.geometry()},
                          {"a window without a parent", wizard, qx::ui::areaRoom()}};
    for (const Case &c : cases) {
        c.window->show();
        settle();
        EXPECT_LE((c.window->geometry().center() - c.over.center()).manhattanLength(), 2)
            << c.what << " at " << c.window->x() << "," << c.window->y();
        c.window->hide();
    }
    delete wizard;
}

// Without a window manager the keys go, when a window of its own closes, to the window that had
// them last and still shows: the main window the operator went back to (a click on it), not a
// window of its own he left open behind it.
TEST_F(AreaWindow, AClosedWindowGivesTheKeysToTheWindowTheOperatorWentBackTo) {
    qx::ui::installWindowPlacement();
    main.activateWindow();
    qx::testing::waitUntil([&] { return QApplication::activeWindow() == &main; });
    const std::unique_ptr<QLabel> leftOpen(form("leftOpen"));
    leftOpen->show();
    qx::testing::waitUntil([&] { return QApplication::activeWindow() == leftOpen.get(); });
    main.activateWindow();
    qx::testing::waitUntil([&] { return QApplication::activeWindow() == &main; });
    const std::unique_ptr<QLabel> asked(form("asked"));
    asked->show();
    qx::testing::waitUntil([&] { return QApplication::activeWindow() == asked.get(); });
    asked->hide();
    qx::testing::waitUntil([&] { return QApplication::activeWindow() == &main; });
    EXPECT_TRUE(leftOpen->isVisible());
}

}  // namespace
