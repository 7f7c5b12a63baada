// The edges of the sheet's keys and pop-ups: the keys a date cell that takes only a picked date
// lets pass, Tab through a read-only sheet, and where a calendar opens.
#include "qx/testing/Support.h"
#include "qx/cellview/TCell.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <utility>

using qx::cellview::TCell;

namespace {

// Windows key codes: the keys that move the cursor, open the calendar, empty the cell or close the
// window pass; their neighbours, typing and F2 do not.
TEST(DateCellKeys, OnlyKeysThatMoveOpenEmptyOrCloseDoPass) {
    struct Case {
        int key;
        const char *name;
        bool passes;
    };
    const Case cases[] = {
        {9, "Tab", true},        {13, "Enter", true},      {27, "Esc", true},        {46, "Delete", true},
        {115, "F4", true},       {33, "Page Up", true},    {34, "Page Down", true},  {35, "End", true},
        {36, "Home", true},      {37, "Left", true},       {38, "Up", true},         {39, "Right", true},
        {40, "Down", true},      {8, "Backspace", false},  {10, "10", false},        {12, "Clear", false},
        {14, "14", false},       {26, "26", false},        {28, "28", false},        {32, "Space", false},
        {41, "Select", false},   {45, "Insert", false},    {47, "Help", false},      {48, "0", false},
        {65, "A", false},        {113, "F2", false},       {114, "F3", false},       {116, "F5", false},
    };
    for (const Case &c : cases) EXPECT_EQ(qx::cellview::passesDateCellKey(c.key, 0), c.passes) << c.name;
}

constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// Windows key codes with their shift state: Ctrl+X and Shift+Delete cut; the same keys with
// another shift state, and a key the codes have no name for, do not. A date cell lets a cut pass
// and refuses the same letter typed.
TEST(CutKeys, OnlyTheCutKeysWithTheirShiftStateCut) {
    struct Case {
        const char *name;
        int key, shift;
        bool cuts;
    };
    const Case cases[] = {
        {"Ctrl+X", 88, kCtrl, true},          {"Shift+Delete", 46, kShift, true},  {"X", 88, 0, false},
        {"Shift+X", 88, kShift, false},       {"Ctrl+Shift+X", 88, kCtrl | kShift, false},
        {"Alt+X", 88, kAlt, false},           {"Delete", 46, 0, false},            {"Ctrl+Delete", 46, kCtrl, false},
        {"Ctrl+C", 67, kCtrl, false},         {"no code", 0, 0, false},            {"no code, Ctrl", 0, kCtrl, false},
        {"no code, Shift", 0, kShift, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qx::cellview::isCutKey(c.key, c.shift), c.cuts);
    }
    for (const Case &c : {Case{"Ctrl+X", 88, kCtrl, true}, Case{"Shift+Delete", 46, kShift, true}, Case{"X", 88, 0, false},
                          Case{"Shift+X", 88, kShift, false}, Case{"no code", 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qx::cellview::passesDateCellKey(c.key, c.shift), c.cuts);
    }
}

// Against cut keys of any platform's making: a key of one stroke with its shift state cuts; a key
// the Windows codes have no name for (the keyboard's own Cut key) does not, nor the first stroke
// of a key of two strokes, nor anything when there are no cut keys.
TEST(CutKeys, AGivenListCutsWithItsKeysOfOneStrokeOnly) {
    const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::Key_Cut),
                                   QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_F20)};
    struct Case {
        const char *name;
        int key, shift;
        bool cuts;
    };
    const Case cases[] = {
        {"Ctrl+X", 88, kCtrl, true},  {"F20", 131, 0, true},     {"X", 88, 0, false},
        {"no code", 0, 0, false},     {"Ctrl+K", 75, kCtrl, false}, {"Ctrl+W", 87, kCtrl, false},
        {"Shift+F20", 131, kShift, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qx::cellview::isCutKey(c.key, c.shift, keys), c.cuts);
    }
    EXPECT_FALSE(qx::cellview::isCutKey(88, kCtrl, {}));
}

// A read-only sheet (a report, a list) is one stop of Tab wherever its cursor stands: Tab goes on
// to the control after it, Shift+Tab to the one before, and the cursor stays.
TEST(TCellTabEdges, AReadOnlySheetIsOneStopOfTab) {
    QWidget form;
    auto *before = new QLineEdit(&form);
    auto *sheet = new TCell(&form);
    auto *after = new QLineEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    for (QWidget *w : std::initializer_list<QWidget *>{before, sheet, after}) layout->addWidget(w);
    sheet->SetWorkbookReadonly(true);
    form.resize(700, 400);
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    for (const auto &[key, to] : {std::pair{Qt::Key_Tab, static_cast<QWidget *>(after)},
                                  std::pair{Qt::Key_Backtab, static_cast<QWidget *>(before)}}) {
        SCOPED_TRACE(key);
        sheet->setFocus();
        sheet->MoveToCell(2, 2);
        QTest::keyClick(sheet, key);
        EXPECT_EQ(QApplication::focusWidget(), to);
        EXPECT_EQ(sheet->GetCurrentCol(), 2);
    }
}

// Where a calendar opens, found from its own size: over the sheet where the sheet holds it whole,
// else over the form round the sheet where that holds it below or above its cell (to the pixel),
// else over the sheet, cut; never over a window other than the sheet's own.
TEST(TCellPopupEdges, ACalendarOpensOverTheNearestWidgetThatHoldsItWhole) {
    QWidget main;
    main.resize(1000, 900);
    main.show();
    QDialog form(&main);   // a window of its own inside a larger one
    auto *sheet = new TCell(&form);
    sheet->SetCellDateTime(2, 2, 0, QStringLiteral("2024-03-05"));
    sheet->SetCellDateStyle(2, 2, 0, 22);
    form.resize(700, 700);
    sheet->setGeometry(0, 0, 700, 600);
    form.show();
    QApplication::processEvents();
    const auto calendar = [&] { return main.findChild<QCalendarWidget *>(QStringLiteral("qx_calendar")); };
    const auto open = [&] {
        sheet->setFocus();
        sheet->MoveToCell(2, 2);
        QTest::keyClick(sheet, Qt::Key_F4);
        QCalendarWidget *cal = calendar();
        EXPECT_TRUE(cal && cal->isVisible());
        return cal;
    };
    const auto close = [&] {
        QTest::keyClick(calendar(), Qt::Key_Escape);
        qx::testing::waitUntil([&] { return !calendar(); });
    };
    const QCalendarWidget *first = open();
    ASSERT_NE(first, nullptr);
    const QSize whole = first->sizeHint();
    close();
    // The cell in the sheet's coordinates.
    QRect cellInSheet = sheet->cellRect(2, 2);
    cellInSheet.moveTopLeft(sheet->viewport()->mapTo(sheet, cellInSheet.topLeft()));
    ASSERT_LT(cellInSheet.bottom() + 1 + whole.height(), 600);
    ASSERT_GT(whole.height(), 120);

    enum Side { Below, Above };
    struct Case {
        const char *what;
        QRect sheetAt;
        int formHeight;
        bool overForm, cut;
        Side side;
    };
    const int top = whole.height() - cellInSheet.top();   // the sheet's place with the cell just the calendar's height down
    const int even = cellInSheet.top() + cellInSheet.bottom() + 1;   // a sheet's height with the cell in its middle
    ASSERT_LT(even, whole.height());
    const Case cases[] = {
        {"a sheet just as wide and high enough", QRect(0, 0, whole.width(), 600), 700, false, false, Below},
        {"a sheet one pixel narrower", QRect(0, 0, whole.width() - 1, 600), 700, true, false, Below},
        {"a low sheet, the form just high enough below", QRect(0, 0, 700, 120),
         cellInSheet.bottom() + 1 + whole.height(), true, false, Below},
        {"a low sheet, the form one pixel too low below and no room above", QRect(0, 0, 700, 120),
         cellInSheet.bottom() + whole.height(), false, true, Below},
        {"a low sheet, the form high enough above only", QRect(0, top, 700, 120), top + 140, true, false, Above},
        // Held on neither side by the sheet or its form: cut to the side with more room, below on a tie.
        {"a low sheet in a low form, as much room above the cell as below", QRect(0, 0, 700, even), even, false, true,
         Below},
        {"a low sheet in a low form, one pixel more room above the cell", QRect(0, 0, 700, even - 1), even - 1, false,
         true, Above},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        form.resize(700, c.formHeight);
        sheet->setGeometry(c.sheetAt);
        QApplication::processEvents();
        ASSERT_EQ(form.height(), c.formHeight);
        QCalendarWidget *cal = open();
        ASSERT_NE(cal, nullptr);
        QWidget *host = c.overForm ? static_cast<QWidget *>(&form) : sheet;
        EXPECT_EQ(cal->parentWidget(), host);
        EXPECT_EQ(cal->size() != whole, c.cut) << cal->width() << "x" << cal->height();
        const QRect at(sheet->mapTo(host, cellInSheet.topLeft()), cellInSheet.size());
        if (c.side == Below) EXPECT_EQ(cal->geometry().top(), at.bottom() + 1);
        else EXPECT_EQ(cal->geometry().bottom(), at.top() - 1);
        EXPECT_TRUE(host->rect().contains(cal->geometry()));
        close();
    }
}

// A calendar opened on a wide cell scrolled partly past the sheet's left edge opens within the
// sheet, its left edge on the sheet's, not hanging out to the left over the form.
TEST(TCellPopupEdges, ACalendarOfACellScrolledPartlyOutOpensWithinTheSheet) {
    QWidget form;
    form.resize(700, 700);
    auto *sheet = new TCell(&form);
    sheet->setGeometry(0, 0, 600, 600);
    sheet->SetCellDateTime(2, 2, 0, QStringLiteral("2024-03-05"));
    sheet->SetCellDateStyle(2, 2, 0, 22);
    sheet->SetColWidth(0, 900, 2, 0);
    form.show();
    QApplication::processEvents();
    sheet->setFocus();
    sheet->MoveToCell(2, 2);
    QRect cellInSheet = sheet->cellRect(2, 2);
    sheet->horizontalScrollBar()->setValue(sheet->horizontalScrollBar()->value() + cellInSheet.left() +
                                          sheet->viewport()->x() + 200);
    QApplication::processEvents();
    cellInSheet = sheet->cellRect(2, 2);
    cellInSheet.moveTopLeft(sheet->viewport()->mapTo(sheet, cellInSheet.topLeft()));
    ASSERT_LT(cellInSheet.left(), 0);
    ASSERT_GT(cellInSheet.right(), 0);
    QTest::keyClick(sheet, Qt::Key_F4);
    auto *cal = form.findChild<QCalendarWidget *>(QStringLiteral("qx_calendar"));
    ASSERT_TRUE(cal && cal->isVisible());
    const QWidget *host = cal->parentWidget();
    EXPECT_EQ(cal->geometry().left(), 0);
    EXPECT_TRUE(host->rect().contains(cal->geometry()));
}

}  // namespace
