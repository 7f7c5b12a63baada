// The drop list and the calendar of a cell in a window of the area, driven with real keys and
// clicks: Esc and a click outside close them and keep the cell as it was, picking still writes,
// and the window's close paths work while one is open.
#include "qx/testing/Support.h"
#include "qx/cellview/TCell.h"
#include "qx/ui/AreaWindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qx;
using cellview::TCell;

namespace {

// Counts the events of one type that reach a widget (its presses; the hidings it hears, what a
// control does as it goes: its own hideEvent, a watch on it).
struct EventCount : QObject {
    EventCount(QWidget *w, QEvent::Type type) : type_(type) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == type_) ++count;
        return false;
    }
    int count = 0;

private:
    QEvent::Type type_;
};

class CellPopup : public ::testing::Test {
protected:
    void SetUp() override {
        main.resize(900, 650);
        main.setCentralWidget(area);
        main.show();
        // The keys go to the active window: on a display without a window manager it is made so.
        main.activateWindow();
        ASSERT_TRUE(qx::testing::waitUntilActive(&main));
        openWindow();
    }

    // A form of the area: the sheet, another box and 退出.
    void openWindow() {
        form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        cell = new TCell(form);
        other = new QLineEdit(form);
        quit = new QPushButton(QStringLiteral("退出"), form);
        layout->addWidget(cell);
        layout->addWidget(other);
        layout->addWidget(quit);
        QObject::connect(quit.data(), &QPushButton::clicked, form.data(), [this] { ui::closeForm(form); });
        form->resize(600, 420);
        cell->SetDroplistCell(2, 3, 0, QStringLiteral("中国\r\n美国\r\n日本\r\n"), 4);
        cell->SetCellString(2, 3, 0, QStringLiteral("美国"));
        cell->SetCellDateTime(3, 3, 0, QStringLiteral("2024-03-05"));
        cell->SetCellDateStyle(3, 3, 0, 22);
        frame = ui::showInArea(*area, form, false);
        frame->resize(700, 520);
        QApplication::processEvents();
        click(2, 3);
    }

    // One notch of the wheel over the middle of `w`.
    static void turnWheel(QWidget *w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    void click(int col, int row) { QTest::mouseClick(cell->viewport(), Qt::LeftButton, {}, cell->cellRect(col, row).center()); }
    // A click on the drop arrow at the right end of the cell the cursor is on.
    void clickArrow(int col, int row) {
        const QRect r = cell->cellRect(col, row);
        QTest::mouseClick(cell->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
    }
    // The pop-up shown, or null.
    template <class T>
    T *shown(const char *name) {
        T *w = cell ? cell->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        return w && w->isVisible() ? w : nullptr;
    }
    QListWidget *list() { return shown<QListWidget>("qx_droplist"); }
    QCalendarWidget *calendar() { return shown<QCalendarWidget>("qx_calendar"); }
    // Where a key the operator presses goes.
    QWidget *keyTarget() { return QApplication::focusWidget() ? QApplication::focusWidget() : cell.data(); }
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The close button of the frame's title bar, in the frame's coordinates.
    QPoint frameCloseButton() {
        QStyleOptionTitleBar opt;
        opt.initFrom(frame);
        opt.subControls = QStyle::SC_All;
        opt.titleBarFlags = frame->windowFlags();
        opt.titleBarState = frame->windowState();
        opt.text = frame->windowTitle();
        const int border = frame->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &opt, frame) ? 0 : 4;
        const int height = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, frame) - border;
        opt.rect = QRect(border, border, frame->width() - 2 * border, height);
        return frame->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, frame).center();
    }

    QMainWindow main;
    QMdiArea *area = new QMdiArea;
    QPointer<QWidget> form;
    QPointer<TCell> cell;
    QPointer<QLineEdit> other;
    QPointer<QPushButton> quit;
    QPointer<QMdiSubWindow> frame;
};

TEST_F(CellPopup, EscAndAClickOutsideCloseTheListAndKeepTheCell) {
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Esc", [&] { QTest::keyClick(keyTarget(), Qt::Key_Escape); }},
        {"a click on another box", [&] { QTest::mouseClick(other, Qt::LeftButton); }},
        {"a click on another cell", [&] { click(4, 6); }},
        {"a click on its arrow again", [&] { clickArrow(2, 3); }},
        {"a click on the form between its controls", [&] { QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(2, 2)); }},
        {"a turn of the wheel over another box", [&] { turnWheel(other); }},
    };
    for (const auto &[name, way] : ways) {
        SCOPED_TRACE(name);
        click(2, 3);
        cell->setFocus();
        clickArrow(2, 3);
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(list()->currentItem()->text(), QStringLiteral("美国"));   // the cell's value is chosen
        QTest::keyClick(keyTarget(), Qt::Key_Down);                           // moved in the list, not picked
        way();
        settle();
        ASSERT_FALSE(frame.isNull());   // the window stays
        EXPECT_EQ(list(), nullptr);
        EXPECT_EQ(cell->GetCellString(2, 3, 0), QStringLiteral("美国"));
        EXPECT_FALSE(ui::unsavedInputOf(form).pending());
    }
    // Esc hands the keys back to the sheet, which moves on as before.
    click(2, 3);
    clickArrow(2, 3);
    ASSERT_NE(list(), nullptr);
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), cell.data());
    QTest::keyClick(keyTarget(), Qt::Key_Down);
    EXPECT_EQ(cell->GetCurrentRow(), 4);
}

TEST_F(CellPopup, PickingWritesTheItemWhereTheCursorStays) {
    // With the keys: Alt+Down opens, Down moves, Return picks.
    QTest::keyClick(keyTarget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(list(), nullptr);
    QTest::keyClick(keyTarget(), Qt::Key_Down);
    QTest::keyClick(keyTarget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(cell->GetCellString(2, 3, 0), QStringLiteral("日本"));
    EXPECT_EQ(cell->GetCurrentRow(), 3);
    EXPECT_EQ(QApplication::focusWidget(), cell.data());
    EXPECT_TRUE(ui::unsavedInputOf(form).pending());
    // With the mouse: a click on an item.
    clickArrow(2, 3);
    ASSERT_NE(list(), nullptr);
    QListWidget *l = list();
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(0)).center());
    settle();
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(cell->GetCellString(2, 3, 0), QStringLiteral("中国"));
}

// The list opens below its cell while it fits there whole; otherwise on the side with more room,
// against the cell and within the sheet.
TEST_F(CellPopup, TheListOpensBelowWhereItFitsElseOnTheSideWithMoreRoom) {
    struct Placed {
        QRect list, cell;  // in the sheet's coordinates
        bool whole;        // every item shows without scrolling
    };
    const auto openAt = [&](int row) -> Placed {
        cell->SetDroplistCell(2, row, 0, QStringLiteral("一\r\n二\r\n三\r\n四\r\n五\r\n"), 4);
        click(2, row);
        clickArrow(2, row);
        QListWidget *l = list();
        EXPECT_NE(l, nullptr);
        if (!l) return {};
        const QRect r = cell->cellRect(2, row);
        const Placed p{l->geometry(), QRect(cell->viewport()->mapTo(cell, r.topLeft()), r.size()),
                       l->visualItemRect(l->item(l->count() - 1)).bottom() < l->viewport()->height()};
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        settle();
        return p;
    };
    const QRect sheet = cell->rect();
    // The rows shown whole in the viewport, top to bottom.
    QList<int> rows;
    for (int row = 1; row < cell->GetRows(0); ++row) {
        const QRect r = cell->cellRect(2, row);
        if (r.top() >= 0 && r.bottom() < cell->viewport()->height()) rows << row;
    }
    ASSERT_GE(rows.size(), 8);

    // At the top: below, whole.
    const Placed top = openAt(rows.first());
    EXPECT_TRUE(top.whole);
    EXPECT_EQ(top.list.top(), top.cell.bottom() + 1);
    const int height = top.list.height();
    // At the bottom: above, whole, against the cell.
    const Placed bottom = openAt(rows.last());
    EXPECT_TRUE(bottom.whole);
    EXPECT_EQ(bottom.list.bottom(), bottom.cell.top() - 1);
    EXPECT_GE(bottom.list.top(), sheet.top());
    // Where it fits below though there is more room above: below.
    int fits = -1;
    for (const int row : rows) {
        const QRect r = cell->cellRect(2, row);
        const QRect c(cell->viewport()->mapTo(cell.data(), r.topLeft()), r.size());
        if (sheet.bottom() - c.bottom() >= height && c.top() - sheet.top() > sheet.bottom() - c.bottom()) fits = row;
    }
    ASSERT_GT(fits, 0) << "no row has room for the list below and more above";
    const Placed middle = openAt(fits);
    EXPECT_TRUE(middle.whole);
    EXPECT_EQ(middle.list.top(), middle.cell.bottom() + 1);
    EXPECT_LE(middle.list.bottom(), sheet.bottom());
}

// A sheet exactly as wide as the list holds it: the list opens within the sheet, its left edge
// moved to the sheet's, not past the sheet's right edge over the form.
TEST_F(CellPopup, ASheetJustAsWideAsTheListHoldsIt) {
    clickArrow(2, 3);
    ASSERT_NE(list(), nullptr);
    const int width = list()->width();
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    settle();
    ASSERT_GT(cell->cellRect(2, 3).left(), 0);
    cell->setFixedWidth(width);
    QApplication::processEvents();
    ASSERT_EQ(cell->width(), width);
    click(2, 3);
    clickArrow(2, 3);
    // Wherever it opened, over the sheet or over the form round it.
    auto *l = form->findChild<QListWidget *>(QStringLiteral("qx_droplist"));
    ASSERT_TRUE(l && l->isVisible());
    const QRect sheet(cell->mapToGlobal(QPoint(0, 0)), cell->size());
    const QRect shown(l->mapToGlobal(QPoint(0, 0)), l->size());
    EXPECT_TRUE(sheet.contains(shown)) << "list " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                       << shown.height() << " outside the sheet " << sheet.x() << "," << sheet.y()
                                       << " " << sheet.width() << "x" << sheet.height();
}

// The list goes when its sheet hides (the window's form turned away), and stays open while
// another control of the form hides, which hears its hiding as it does without a list open.
// Gone so, it was closed by no press: the first press on its arrow once the sheet shows again
// opens it.
TEST_F(CellPopup, TheListGoesWithItsSheetNotWithAnotherControl) {
    clickArrow(2, 3);
    ASSERT_NE(list(), nullptr);
    EventCount heard(other, QEvent::Hide);
    other->hide();
    settle();
    EXPECT_NE(list(), nullptr);
    EXPECT_EQ(heard.count, 1);
    QPointer<QListWidget> open = list();
    cell->hide();
    settle();
    EXPECT_TRUE(open.isNull());
    cell->show();
    QApplication::processEvents();
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(cell->GetCellString(2, 3, 0), QStringLiteral("美国"));
    clickArrow(2, 3);
    EXPECT_NE(list(), nullptr);
}

TEST_F(CellPopup, EscAndAClickOutsideCloseTheCalendarAndKeepTheDate) {
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Esc", [&] { QTest::keyClick(keyTarget(), Qt::Key_Escape); }},
        {"a click on another box", [&] { QTest::mouseClick(other, Qt::LeftButton); }},
    };
    for (const auto &[name, way] : ways) {
        SCOPED_TRACE(name);
        click(3, 3);
        QTest::keyClick(keyTarget(), Qt::Key_F4);
        ASSERT_NE(calendar(), nullptr);
        QTest::keyClick(keyTarget(), Qt::Key_Right);   // another day, not picked
        way();
        settle();
        EXPECT_EQ(calendar(), nullptr);
        EXPECT_EQ(cell->GetCellString(3, 3, 0), QStringLiteral("2024-03-05"));
        ASSERT_FALSE(frame.isNull());
    }
}

TEST_F(CellPopup, TheWindowsClosePathsWorkWhileAListIsOpen) {
    const std::pair<const char *, std::function<void()>> paths[] = {
        {"Ctrl+F4", [&] { QTest::keyClick(keyTarget(), Qt::Key_F4, Qt::ControlModifier); }},
        {"退出", [&] { QTest::mouseClick(quit, Qt::LeftButton); }},
        {"the window's close button", [&] {
             // The click on ✕ reaches the frame: no pop-up holds the mouse. (The offscreen
             // platform does not hit the title bar's buttons, so the frame's close is its
             // button's own action, run after the click.)
             EventCount presses(frame, QEvent::MouseButtonPress);
             QTest::mouseClick(frame, Qt::LeftButton, {}, frameCloseButton());
             EXPECT_EQ(presses.count, 1);
             EXPECT_EQ(list(), nullptr);
             if (frame) frame->close();
         }},
        // The program ends the window with the list still open and holding the focus.
        {"the window deleted", [&] { delete frame.data(); }},
    };
    for (const auto &[name, close] : paths) {
        SCOPED_TRACE(name);
        if (frame.isNull()) openWindow();
        clickArrow(2, 3);
        ASSERT_NE(list(), nullptr);
        close();   // one key or one click
        settle();
        EXPECT_TRUE(frame.isNull());
        EXPECT_TRUE(form.isNull());
    }
}

// A list opened on a form not shown yet, laid over the form as the sheet is too low to hold it,
// goes at once with its sheet though it never showed, and with it its watch: a turn of the wheel
// on the form after reaches no part of it.
TEST(CellPopupUnshown, AListOpenedOnAFormNotShownGoesWithItsSheet) {
    QWidget form;
    form.resize(600, 400);
    auto *sheet = new TCell(&form);
    sheet->setGeometry(0, 0, 300, 40);
    sheet->SetDroplistCell(1, 1, 0, QStringLiteral("中国\r\n美国\r\n日本\r\n"), 4);
    sheet->MoveToCell(1, 1);
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(sheet, &f4);
    QPointer<QListWidget> list = form.findChild<QListWidget *>(QStringLiteral("qx_droplist"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->parentWidget(), &form);
    delete sheet;
    EXPECT_TRUE(list.isNull());
    const QPointF at(form.width() / 2.0, form.height() / 2.0);
    QWheelEvent wheel(at, form.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&form, &wheel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.findChildren<QWidget *>(), QList<QWidget *>());
}

}  // namespace
