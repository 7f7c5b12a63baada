// Operator input through the widget: the cursor protocol, edits and their checks, pop-ups,
// mouse events.
#include "qx/testing/Support.h"
#include "SampleSheet.h"
#include "qx/cellview/TCell.h"
#include "../src/TCellPopup.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

using namespace qx;
using cellview::TCell;

namespace {

// The sheet inside a form window, as every sheet of the program sits. The program's watch over
// its windows closes a window that Esc reaches, and it sees a key before the window does: were the
// sheet a window of its own, an Esc handed to it during an edit would close it, and the edit would
// be kept as the editor lost the focus, instead of the sheet dropping the edit.
class TCellInput : public ::testing::Test {
protected:
    void SetUp() override {
        form.resize(700, 400);
        cell.resize(700, 400);
        form.show();
        cell.setFocus();
        QApplication::processEvents();
    }
    // Types `text` into the current cell and presses Enter.
    void type(const QString &text) {
        keys(text);
        QTest::keyClick(&cell, Qt::Key_Return);
    }
    // Key presses carrying the characters (QTest::keyClicks passes Latin-1 only).
    void keys(const QString &text) {
        for (QChar ch : text) {
            if (ch.unicode() < 0x80) {
                QTest::keyClick(&cell, ch.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&cell, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&cell, &release);
        }
    }
    // Delete over the block of column 1 and the drop cell beside it, row 3.
    void deleteBlockOverTheDropCell() {
        cell.MoveToCell(1, 3);
        QTest::keyClick(&cell, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&cell, Qt::Key_Delete);
    }
    QWidget form;
    TCell cell{&form};
};

TEST_F(TCellInput, AllowMoveRefusalKeepsTheCursorAndRaisesNoSelChanged) {
    std::vector<std::tuple<int, int, int, int>> asked, moved;
    bool refuse = true;
    QObject::connect(&cell, &TCell::OnAllowMove, [&](int oc, int orow, int nc, int nr, int &approve) {
        asked.emplace_back(oc, orow, nc, nr);
        if (refuse) {
            // As the forms do: put the cursor back on the old cell, then refuse.
            cell.MoveToCell(oc, orow);
            approve = 0;
        }
    });
    QObject::connect(&cell, &TCell::OnSelChanged,
                     [&](int oc, int orow, int nc, int nr) { moved.emplace_back(oc, orow, nc, nr); });
    cell.MoveToCell(2, 2);   // refused: the cursor stays at (1, 1)
    EXPECT_EQ(cell.GetCurrentCol(), 1);
    EXPECT_EQ(cell.GetCurrentRow(), 1);
    EXPECT_TRUE(moved.empty());

    QTest::keyClick(&cell, Qt::Key_Right);   // the keyboard asks the same way
    EXPECT_EQ(cell.GetCurrentCol(), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], std::make_tuple(1, 1, 2, 1));

    refuse = false;
    cell.MoveToCell(3, 4);
    EXPECT_EQ(cell.GetCurrentCol(), 3);
    EXPECT_EQ(cell.GetCurrentRow(), 4);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], std::make_tuple(1, 1, 3, 4));
}

TEST_F(TCellInput, LeavingAnEditedCellCommitsBeforeOnAllowMoveSeesIt) {
    double seen = -1;
    QObject::connect(&cell, &TCell::OnAllowMove, [&](int oc, int orow, int, int, int &) {
        seen = cell.GetCellDouble(oc, orow, 0);
    });
    keys(QStringLiteral("12.5"));
    EXPECT_TRUE(cell.isEditing());
    QTest::keyClick(&cell, Qt::Key_Tab);
    EXPECT_FALSE(cell.isEditing());
    EXPECT_DOUBLE_EQ(seen, 12.5);
    EXPECT_EQ(cell.GetCurrentCol(), 2);
}

// Code that takes the widget as a cell::SheetOps still gets the widget's protocol: the open
// edit is committed before a save, and a move asks OnAllowMove.
TEST_F(TCellInput, ThroughSheetOpsTheWidgetCommitsItsEditAndAsksBeforeMoving) {
    cell::SheetOps &ops = cell;
    keys(QStringLiteral("12.5"));
    ASSERT_TRUE(cell.isEditing());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edit.cll"));
    ASSERT_EQ(ops.SaveFile(path), 1);
    EXPECT_FALSE(cell.isEditing());
    cell::WorkbookOps saved;
    ASSERT_EQ(saved.OpenFile(path, QString()), 1);
    EXPECT_DOUBLE_EQ(saved.GetCellDouble(1, 1, 0), 12.5);

    int asked = 0;
    QObject::connect(&cell, &TCell::OnAllowMove, [&](int, int, int, int, int &approve) {
        ++asked;
        approve = 0;
    });
    ops.MoveToCell(3, 4);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ops.GetCurrentCol(), 1);
    EXPECT_EQ(ops.GetCurrentRow(), 1);
}

TEST_F(TCellInput, EditFinishCanRefuseATextAndSeesWhatWasTyped) {
    cell.SetCellString(1, 1, 0, QStringLiteral("old"));
    QStringList texts;
    QObject::connect(&cell, &TCell::OnEditFinish, [&](QString &text, int &approve) {
        texts << text;
        if (text.contains(QLatin1Char('\''))) approve = 0;
    });
    type(QStringLiteral("it's"));
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("old"));
    cell.MoveToCell(1, 1);
    type(QStringLiteral("fine"));
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("fine"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("it's"), QStringLiteral("fine")}));
}

TEST_F(TCellInput, TypedFormulaNeedsApproval) {
    cell.SetCellDouble(2, 1, 0, 4);
    int approveWith = 0;
    QObject::connect(&cell, &TCell::OnAllowInputFormula, [&](int col, int row, int &approve) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 1);
        approve = approveWith;
    });
    type(QStringLiteral("=B1*2"));
    EXPECT_TRUE(cell.GetFormula(1, 1, 0).isEmpty());
    EXPECT_TRUE(cell.GetCellString(1, 1, 0).isEmpty());
    approveWith = 1;
    cell.MoveToCell(1, 1);
    type(QStringLiteral("=B1*2"));
    EXPECT_EQ(cell.GetFormula(1, 1, 0), QStringLiteral("B1*2"));
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(1, 1, 0), 8);
}

TEST_F(TCellInput, LockedCellsAndReadOnlyWorkbooksRefuseInput) {
    cell.SetCellString(1, 1, 0, QStringLiteral("kept"));
    for (int type : {0, 1, 2}) {
        cell.SetCellInput(1, 1, 0, type);
        QTest::keyClick(&cell, Qt::Key_X);
        EXPECT_TRUE(cell.isEditing()) << "input type " << type;
        QTest::keyClick(&cell, Qt::Key_Escape);
    }
    cell.SetCellInput(1, 1, 0, 5);
    type(QStringLiteral("new"));
    QTest::keyClick(&cell, Qt::Key_Delete);
    QTest::mouseDClick(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(1, 1).center());
    EXPECT_FALSE(cell.isEditing());
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("kept"));

    cell.SetCellInput(1, 1, 0, 1);
    cell.SetWorkbookReadonly(true);
    cell.MoveToCell(1, 1);
    type(QStringLiteral("new"));
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("kept"));
    cell.SetWorkbookReadonly(false);
    cell.MoveToCell(1, 1);
    type(QStringLiteral("new"));
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("new"));
}

// Delete over a block clears the cells open to input and leaves every cell closed to it as it was.
TEST_F(TCellInput, DeleteOverABlockLeavesTheCellsClosedToInput) {
    for (int col = 1; col <= 2; ++col)
        for (int row = 1; row <= 2; ++row) cell.SetCellString(col, row, 0, QStringLiteral("v"));
    cell.SetCellInput(2, 1, 0, 5);
    cell.MoveToCell(1, 1);
    QTest::keyClick(&cell, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&cell, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&cell, Qt::Key_Delete);
    EXPECT_EQ(cell.GetCellString(2, 1, 0), QStringLiteral("v"));
    EXPECT_TRUE(cell.GetCellString(1, 1, 0).isEmpty());
    EXPECT_TRUE(cell.GetCellString(1, 2, 0).isEmpty());
    EXPECT_TRUE(cell.GetCellString(2, 2, 0).isEmpty());
}

TEST_F(TCellInput, SignRulesAndNumberCellsTakeOnlyWhatTheyAllow) {
    struct Case {
        int sign;
        const char *typed;
        bool taken;
    };
    const Case cases[] = {
        {0, "-5", false}, {0, "5", true},   {0, "0", true},  {5, "5", false}, {5, "-5", true},
        {5, "0", true},   {1, "-5", true},  {1, "5", true},  {0, "abc", false},
    };
    for (const Case &c : cases) {
        cell.SetCellNumType(1, 1, 0, int(cell::NumType::Number));
        cell.SetCellMinus(1, 1, 0, c.sign);
        cell.SetCellDouble(1, 1, 0, 0.5 * (c.sign == 5 ? -1 : 1));
        const QString before = cell.GetCellString(1, 1, 0);
        cell.MoveToCell(1, 1);
        type(QString::fromLatin1(c.typed));
        const QString after = cell.GetCellString(1, 1, 0);
        if (c.taken) {
            EXPECT_DOUBLE_EQ(cell.GetCellDouble(1, 1, 0), QString::fromLatin1(c.typed).toDouble()) << c.typed;
        } else {
            EXPECT_EQ(after, before) << "sign " << c.sign << " typed " << c.typed;
        }
    }
}

TEST_F(TCellInput, LengthLimitCountsGbkBytesAndNeverSplitsACharacter) {
    cell.SetCellLimitText(1, 1, 0, 5);
    type(QStringLiteral("中文字"));            // 6 bytes: the third character does not fit
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("中文"));
    cell.MoveToCell(1, 1);
    type(QStringLiteral("abcdefg"));
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("abcde"));
    cell.SetCellLimitText(1, 1, 0, 0);         // 0 lifts the limit
    cell.MoveToCell(1, 1);
    type(QStringLiteral("abcdefg"));
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("abcdefg"));
}

TEST_F(TCellInput, KeyDown2FiltersKeysOfDateCells) {
    cell.SetCellDateTime(2, 2, 0, QStringLiteral("2024-03-05"));
    cell.SetCellDateStyle(2, 2, 0, 22);
    std::vector<int> keys;
    // The forms' filter: a date cell of style 22 takes no typing, only a date from its calendar.
    QObject::connect(&cell, &TCell::OnKeyDown2, [&](int col, int row, int sheet, int key, int shift, int &approve) {
        keys.push_back(key);
        if (cell.GetCellDataType(col, row, sheet) != 1 && cell.GetCellDateStyle(col, row, sheet) == 22)
            approve = cellview::passesDateCellKey(key, shift) ? 1 : 0;
    });
    cell.MoveToCell(2, 2);
    // A digit, a letter, Backspace and F2 open no edit.
    for (const Qt::Key typing : {Qt::Key_1, Qt::Key_A, Qt::Key_Backspace, Qt::Key_F2}) {
        QTest::keyClick(&cell, typing);
        EXPECT_FALSE(cell.isEditing()) << typing;
    }
    // Alt+Down and F4 open the calendar, Esc closes it and the keys come back to the sheet.
    for (const auto &[key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
        QTest::keyClick(&cell, key, mods);
        auto *cal = cell.findChild<QCalendarWidget *>(QStringLiteral("qx_calendar"));
        ASSERT_TRUE(cal && cal->isVisible()) << key;
        QTest::keyClick(cal, Qt::Key_Escape);
        qx::testing::waitUntil([&] { return !cell.findChild<QCalendarWidget *>(QStringLiteral("qx_calendar")); });
        EXPECT_EQ(cell.GetCurrentRow(), 2);
    }
    // The arrows and Tab move the cursor.
    QTest::keyClick(&cell, Qt::Key_Down);
    EXPECT_EQ(cell.GetCurrentRow(), 3);
    QTest::keyClick(&cell, Qt::Key_Up);
    QTest::keyClick(&cell, Qt::Key_Tab);
    EXPECT_EQ(cell.GetCurrentCol(), 3);
    EXPECT_EQ(keys, (std::vector<int>{49, 65, 8, 113, 40, 115, 40, 38, 9}));
    EXPECT_EQ(cell.GetCellString(2, 2, 0), QStringLiteral("2024-03-05"));
}

TEST_F(TCellInput, DatePickerWritesTheChosenDate) {
    cell.SetCellDateTime(2, 2, 0, QStringLiteral("2024-03-05"));
    cell.SetCellDateStyle(2, 2, 0, 22);
    cell.MoveToCell(2, 2);
    QTest::keyClick(&cell, Qt::Key_F4);
    auto *cal = cell.findChild<QCalendarWidget *>(QStringLiteral("qx_calendar"));
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->selectedDate(), QDate(2024, 3, 5));
    emit cal->activated(QDate(2024, 12, 31));
    EXPECT_EQ(cell.GetCellString(2, 2, 0), QStringLiteral("2024-12-31"));
}

TEST_F(TCellInput, DropListChoiceWritesTheItemAndRaisesOnDropCellSelected) {
    cell.SetDroplistCell(2, 3, 0, QStringLiteral("现金\r\n转账\r\n"), 4);
    std::vector<std::pair<int, int>> chosen;
    QObject::connect(&cell, &TCell::OnDropCellSelected, [&](int c, int r) { chosen.emplace_back(c, r); });
    cell.MoveToCell(2, 3);
    QTest::keyClick(&cell, Qt::Key_A);   // style 4: a key opens the list, it types nothing
    EXPECT_FALSE(cell.isEditing());
    auto *list = cell.findChild<QListWidget *>(QStringLiteral("qx_droplist"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    emit list->itemActivated(list->item(1));
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("转账"));
    EXPECT_EQ(chosen, (std::vector<std::pair<int, int>>{{2, 3}}));

    cell.SetDroplistCell(2, 3, 0, QStringLiteral("现金\r\n转账\r\n"), 6);   // 6 also takes typed text
    cell.MoveToCell(2, 3);
    type(QStringLiteral("汇票"));
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("汇票"));
}

// A pick whose handler undoes it (its look-up failed) leaves every cell as it was before the pick:
// the picked cell, the code and the list the handler had written, on another sheet too; the
// operator's undo then steps over the pick to his own entry before it. Outside a pick there is
// nothing to undo, and a pick that stands keeps what its handler wrote.
TEST_F(TCellInput, APickItsHandlerUndoesLeavesEveryCellAsBefore) {
    cell.InsertSheet(1, 1);
    cell.SetDroplistCell(2, 3, 0, QStringLiteral("现金\r\n转帐\r\n"), 4);
    cell.SetDroplistCell(2, 5, 0, QStringLiteral("咨询业\r\n"), 4);
    cell.SetCellString(2, 3, 0, QStringLiteral("现金"));
    cell.SetCellString(4, 3, 0, QStringLiteral("01"));
    cell.SetCellString(4, 3, 1, QStringLiteral("第二页"));
    cell.SetFormula(8, 3, 0, QStringLiteral("1+1"));
    // Cells the handler changes in one respect each: colour, tip, picture.
    cell.SetCellString(5, 3, 0, QStringLiteral("色"));
    cell.SetCellString(6, 3, 0, QStringLiteral("提示"));
    cell.SetCellString(5, 3, 1, QStringLiteral("图"));
    QTemporaryDir dir;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("p.png"))));
    const int image = cell.AddImage(dir.filePath(QStringLiteral("p.png")));
    ASSERT_GE(image, 0);
    cell.EnableUndo(1);
    cell.MoveToCell(6, 6);
    type(QStringLiteral("typed"));
    EXPECT_FALSE(cell.UndoPick());

    bool fail = true;
    std::vector<bool> undone;
    QObject::connect(&cell, &TCell::OnDropCellSelected, [&](int c, int r) {
        cell.SetCellString(4, r, 0, QStringLiteral("02"));
        cell.SetCellString(4, r, 1, QString());
        cell.SetDroplistCell(2, 5, 0, QStringLiteral("代理业\r\n"), 4);
        cell.SetCellString(7, r, 0, QStringLiteral("x"));
        cell.SetCellDouble(8, r, 0, 2);   // the formula's own result: only the formula goes
        cell.SetCellBackColor(5, r, 0, cell.FindColorIndex(TCell::RGB(200, 0, 0), 1));
        cell.SetCellTip(6, r, 0, QStringLiteral("tip"));
        cell.SetCellImage(5, r, 1, image, 1, 2, 2);
        cell.SetCellString(cell.GetCols(0) - 1, cell.GetRows(0) - 1, 0, QStringLiteral("corner"));
        if (fail) {
            undone.push_back(cell.UndoPick());
            undone.push_back(cell.UndoPick());
        }
        EXPECT_EQ(c, 2);
    });
    const auto pick = [&](int row) {
        cell.MoveToCell(2, row);
        QTest::keyClick(&cell, Qt::Key_F4);
        auto *list = cell.findChild<QListWidget *>(QStringLiteral("qx_droplist"));
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(QStringLiteral("转帐"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    };
    pick(3);
    EXPECT_EQ(undone, (std::vector<bool>{true, false}));
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("现金"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("01"));
    EXPECT_EQ(cell.GetCellString(4, 3, 1), QStringLiteral("第二页"));
    EXPECT_EQ(cell.workbook().inputRule(2, 5, 0).dropItems, QStringList{QStringLiteral("咨询业")});
    EXPECT_TRUE(cell.GetCellString(7, 3, 0).isEmpty());
    EXPECT_EQ(cell.GetFormula(8, 3, 0), QStringLiteral("1+1"));
    EXPECT_TRUE(cell.workbook().style(5, 3, 0) == cell.workbook().style(5, 4, 0));
    EXPECT_TRUE(cell.GetCellTip(6, 3, 0).isEmpty());
    EXPECT_EQ(cell.workbook().cellImage(5, 3, 1).index, -1);
    EXPECT_TRUE(cell.GetCellString(cell.GetCols(0) - 1, cell.GetRows(0) - 1, 0).isEmpty());
    EXPECT_FALSE(cell.UndoPick());
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(cell.GetCellString(6, 6, 0).isEmpty());
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("现金"));

    fail = false;
    pick(3);
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("转帐"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("02"));
    EXPECT_EQ(cell.workbook().inputRule(2, 5, 0).dropItems, QStringList{QStringLiteral("代理业")});
    EXPECT_FALSE(cell.UndoPick());
}

// Whatever the operator does to a drop-list cell, its handlers hear of it, so the code cell they
// fill follows the name shown: a pick, Delete of the cell or of a block over it, F2 and typing, a
// paste of one value or of a block, undo, a dragged block. A list to choose from only takes no
// name past its items (typed or pasted), and Backspace opens no edit there. A change whose
// handler undoes it leaves name and code as they were, its undo entry included.
TEST_F(TCellInput, EveryChangeOfADropCellIsHeardSoItsCodeFollowsTheName) {
    const QMap<QString, QString> codes{{QString(), QString()}, {QStringLiteral("现金"), QStringLiteral("01")},
                                       {QStringLiteral("转帐"), QStringLiteral("04")}};
    cell.SetDroplistCell(2, 3, 0, QStringLiteral("现金\r\n转帐\r\n"), 4);
    cell.SetCellString(2, 3, 0, QStringLiteral("现金"));
    cell.SetCellString(4, 3, 0, QStringLiteral("01"));
    cell.SetAllowPaste(true);
    cell.SetAllowDragdrop(true);
    cell.EnableUndo(1);
    bool fail = false;
    int heard = 0;
    QObject::connect(&cell, &TCell::OnDropCellSelected, [&](int c, int r) {
        ++heard;
        ASSERT_EQ(std::pair(c, r), std::pair(2, 3));
        cell.SetCellString(4, 3, 0, codes.value(cell.GetCellString(2, 3, 0), QStringLiteral("?")));
        if (fail) {
            EXPECT_TRUE(cell.UndoPick());
        }
    });
    const auto pick = [&](const QString &item) {
        cell.MoveToCell(2, 3);
        QTest::keyClick(&cell, Qt::Key_F4);
        auto *list = cell.findChild<QListWidget *>(QStringLiteral("qx_droplist"));
        ASSERT_NE(list, nullptr);
        emit list->itemActivated(list->findItems(item, Qt::MatchExactly).value(0));
    };
    const auto paste = [&](int col, const QString &text) {
        cell.MoveToCell(col, 3);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
    };
    const auto f2 = [&](const QString &text) {
        cell.MoveToCell(2, 3);
        QTest::keyClick(&cell, Qt::Key_F2);
        cell.findChild<QLineEdit *>()->setText(text);
        QTest::keyClick(cell.findChild<QLineEdit *>(), Qt::Key_Return);
    };
    const auto key = [&](int col, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        cell.MoveToCell(col, 3);
        QTest::keyClick(&cell, k, mods);
    };
    // A cut copies the name before it empties the cell.
    const auto cut = [&](Qt::Key k, Qt::KeyboardModifiers mods) {
        QApplication::clipboard()->clear();
        key(2, k, mods);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("转帐"));
    };
    const auto deleteBlock = [&] { deleteBlockOverTheDropCell(); };
    // Selects `rows` rows from (col, row) down, takes the block by its top edge and lets it go over
    // (toCol, toRow).
    const auto drag = [&](int col, int row, int rows, int toCol, int toRow) {
        cell.MoveToCell(col, row);
        for (int i = 1; i < rows; ++i) QTest::keyClick(&cell, Qt::Key_Down, Qt::ShiftModifier);
        const QRect from = cell.cellRect(col, row);
        QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, QPoint(from.center().x(), from.top() + 1));
        QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(toCol, toRow).center());
    };
    struct Step {
        const char *what;
        std::function<void()> act;
        QString name;   // what the drop cell shows after it
        bool heard;
    };
    const std::vector<Step> steps{
        {"pick", [&] { pick(QStringLiteral("转帐")); }, QStringLiteral("转帐"), true},
        {"Delete", [&] { key(2, Qt::Key_Delete); }, QString(), true},
        {"undo", [&] { key(2, Qt::Key_Z, Qt::ControlModifier); }, QStringLiteral("转帐"), true},
        {"Backspace", [&] { key(2, Qt::Key_Backspace); }, QStringLiteral("转帐"), false},
        {"F2 and a name past the list", [&] { f2(QStringLiteral("汇票")); }, QStringLiteral("转帐"), false},
        {"F2 and the text removed", [&] { f2(QString()); }, QString(), true},
        {"paste of one name", [&] { paste(2, QStringLiteral("现金")); }, QStringLiteral("现金"), true},
        {"paste of a name past the list", [&] { paste(2, QStringLiteral("汇票")); }, QStringLiteral("现金"), false},
        {"paste of a block", [&] { paste(1, QStringLiteral("x\t转帐\ty")); }, QStringLiteral("转帐"), true},
        {"Delete of a block", deleteBlock, QString(), true},
        {"undo of the block", [&] { key(2, Qt::Key_Z, Qt::ControlModifier); }, QStringLiteral("转帐"), true},
        {"Ctrl+X", [&] { cut(Qt::Key_X, Qt::ControlModifier); }, QString(), true},
        {"undo of the cut", [&] { key(2, Qt::Key_Z, Qt::ControlModifier); }, QStringLiteral("转帐"), true},
        {"Shift+Delete", [&] { cut(Qt::Key_Delete, Qt::ShiftModifier); }, QString(), true},
        {"paste of what was cut", [&] { key(2, Qt::Key_V, Qt::ControlModifier); }, QStringLiteral("转帐"), true},
        {"a dragged block", [&] { drag(2, 3, 1, 2, 6); }, QString(), true},
        // Its first row on the drop cell, the rows it leaves elsewhere: the name dragged in is heard,
        // and dragged away again.
        {"a block dragged with its first row onto it", [&] { drag(2, 6, 2, 2, 3); }, QStringLiteral("转帐"), true},
        {"a dragged block, again", [&] { drag(2, 3, 1, 2, 6); }, QString(), true},
        // Its last row on the drop cell: the name dragged in is heard.
        {"a block dragged onto it", [&] { drag(2, 5, 2, 2, 2); }, QStringLiteral("转帐"), true},
        {"Delete of a block, last", deleteBlock, QString(), true},
        // A change that leaves the name as it was is not heard.
        {"Delete of the block again", deleteBlock, QString(), false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        heard = 0;
        step.act();
        EXPECT_EQ(cell.GetCellString(2, 3, 0), step.name);
        EXPECT_EQ(cell.GetCellString(4, 3, 0), codes.value(step.name));
        EXPECT_EQ(heard > 0, step.heard);
    }

    // Undone by its handler: Delete leaves name and code, and undo still steps back past it.
    pick(QStringLiteral("现金"));
    pick(QStringLiteral("转帐"));
    fail = true;
    key(2, Qt::Key_Delete);
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("转帐"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("04"));
    key(2, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("转帐"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("04"));
    fail = false;
    key(2, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("现金"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("01"));
    cell.EnableUndo(0);
}

// A drop list too long for the room below its cell and for the room above it opens on the side
// with more room, takes all of it and stays within the sheet, next to the cell.
TEST_F(TCellInput, ADropListThatFitsOnNeitherSideTakesTheLargerSide) {
    QString items;
    for (int i = 1; i <= 30; ++i) items += QStringLiteral("项目%1\r\n").arg(i);
    // The form round the sheet has no more room than the sheet.
    form.resize(700, 300);
    cell.resize(700, 300);
    std::vector<bool> opensBelow;
    for (int row : {6, 8}) {
        SCOPED_TRACE(row);
        cell.SetDroplistCell(2, row, 0, items, 4);
        cell.MoveToCell(2, row);
        QTest::keyClick(&cell, Qt::Key_F4);
        auto *list = cell.findChild<QListWidget *>(QStringLiteral("qx_droplist"));
        ASSERT_NE(list, nullptr);
        QRect at = cell.cellRect(2, row);
        at.moveTopLeft(cell.viewport()->mapTo(&cell, at.topLeft()));
        const int below = cell.rect().bottom() - at.bottom(), above = at.top() - cell.rect().top();
        ASSERT_GT(12 * list->sizeHintForRow(0), std::max(below, above)) << "the list would fit on one side";
        const QRect shown = list->geometry();
        EXPECT_TRUE(cell.rect().contains(shown)) << shown.y() << "+" << shown.height();
        EXPECT_EQ(shown.height(), std::max(below, above));
        opensBelow.push_back(below >= above);
        if (below >= above) EXPECT_EQ(shown.top(), at.bottom() + 1);
        else EXPECT_EQ(shown.bottom(), at.top() - 1);
        QTest::keyClick(list, Qt::Key_Escape);
        qx::testing::waitUntil([&] { return !cell.findChild<QListWidget *>(QStringLiteral("qx_droplist")); });
    }
    EXPECT_EQ(opensBelow, (std::vector<bool>{true, false}));
}

// A calendar opened in a sheet too low to hold it (the upper of two sheets of a form) shows whole
// over the form round the sheet, below its cell where the form has the room, and goes with the
// sheet's hiding; in a sheet that holds it, it stays inside the sheet.
TEST_F(TCellInput, ACalendarThatTheSheetCannotHoldShowsWholeOverTheForm) {
    form.resize(700, 600);
    cell.SetCellDateTime(2, 2, 0, QStringLiteral("2024-03-05"));
    cell.SetCellDateStyle(2, 2, 0, 22);
    cell.MoveToCell(2, 2);
    const auto calendar = [&] { return form.findChild<QCalendarWidget *>(QStringLiteral("qx_calendar")); };
    for (const int height : {120, 400}) {
        SCOPED_TRACE(height);
        cell.setGeometry(0, 0, 700, height);
        QTest::keyClick(&cell, Qt::Key_F4);
        QCalendarWidget *cal = calendar();
        ASSERT_TRUE(cal && cal->isVisible());
        EXPECT_EQ(cal->size(), cal->sizeHint()) << "the calendar is cut";
        QRect at = cell.cellRect(2, 2);
        at.moveTopLeft(cell.viewport()->mapTo(&form, at.topLeft()));
        const QRect shown(cal->mapTo(&form, QPoint(0, 0)), cal->size());
        EXPECT_EQ(shown.top(), at.bottom() + 1);
        EXPECT_EQ(cal->parentWidget() == &cell, height == 400);
        // The sheet hides: the calendar goes with it.
        cell.hide();
        qx::testing::waitUntil([&] { return !calendar(); });
        cell.show();
        cell.setFocus();
    }
}

// A pop-up laid over the form goes when its sheet is hidden with the page that holds it (another
// tab of the form chosen), not only when the sheet itself is hidden: no pop-up is left open over
// the form, and the page shown again shows none.
TEST(TCellPopupHost, ACalendarGoesWhenThePageHoldingItsSheetIsHidden) {
    QWidget form;
    form.resize(700, 600);
    auto *page = new QWidget(&form);
    page->setGeometry(0, 0, 700, 150);
    auto *sheet = new TCell(page);
    sheet->setGeometry(0, 0, 700, 120);
    form.show();
    sheet->setFocus();
    QApplication::processEvents();
    sheet->SetCellDateTime(2, 2, 0, QStringLiteral("2024-03-05"));
    sheet->SetCellDateStyle(2, 2, 0, 22);
    sheet->MoveToCell(2, 2);
    QTest::keyClick(sheet, Qt::Key_F4);
    const auto calendar = [&] { return form.findChild<QCalendarWidget *>(QStringLiteral("qx_calendar")); };
    ASSERT_TRUE(calendar() && calendar()->isVisible());
    ASSERT_EQ(calendar()->parentWidget(), &form);  // neither the sheet nor its page can hold it
    page->hide();
    qx::testing::waitUntil([&] { return !calendar(); });
    page->show();
    EXPECT_FALSE(calendar() && calendar()->isVisible());
}

// The pop-up alone, over a sheet of any kind, opened over the form round a sheet too low to hold
// it (the form shown or not yet) or not opened yet: it goes with the sheet deleted under it (hidden
// at once, then deleted), and neither a press nor a turn of the wheel on the form after that is
// one for the sheet gone or closes the pop-up again.
TEST(TCellPopupHost, APopUpGoesWithTheSheetDeletedUnderIt) {
    enum class Way { OpenedShown, OpenedUnshown, NotOpened };
    for (const Way way : {Way::OpenedShown, Way::OpenedUnshown, Way::NotOpened}) {
        SCOPED_TRACE(way == Way::OpenedShown     ? "opened over the form"
                     : way == Way::OpenedUnshown ? "opened over the form not shown yet"
                                                 : "not opened");
        QWidget form;
        form.resize(400, 400);
        auto *sheet = new QAbstractScrollArea(&form);
        sheet->setGeometry(0, 0, 300, 40);
        if (way != Way::OpenedUnshown) form.show();
        QApplication::processEvents();
        int pressesOnSheet = 0;
        auto *list = new cellview::CellPopup<QListWidget>(sheet, [&] { ++pressesOnSheet; });
        const QPointer<QWidget> popup = list;
        struct CloseCount : QObject {
            bool eventFilter(QObject *, QEvent *event) override {
                if (event->type() == QEvent::Close) ++count;
                return false;
            }
            int count = 0;
        } closes;
        list->installEventFilter(&closes);
        if (way != Way::NotOpened) {
            list->open(QRect(10, 10, 50, 20), QSize(100, 150));
            ASSERT_EQ(popup->isVisible(), way == Way::OpenedShown);
            ASSERT_EQ(popup->parentWidget(), &form);  // the sheet cannot hold it
        }
        delete sheet;
        EXPECT_FALSE(popup && popup->isVisible());
        const QPointF at(350, 350);
        QWheelEvent wheel(at, form.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&form, &wheel);
        EXPECT_EQ(closes.count, 0);
        if (way != Way::OpenedUnshown) QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(350, 350));
        qx::testing::waitUntil([&] { return !popup; });
        EXPECT_EQ(pressesOnSheet, 0);
        EXPECT_TRUE(form.findChildren<QListWidget *>().isEmpty());
    }
}

TEST_F(TCellInput, MouseEventsButtonCellsAndColumnResizing) {
    cellview::sample::fillSampleForm(cell.workbook());
    cell.ShowTopLabel(0, 0);
    cell.ShowSideLabel(0, 0);
    std::vector<std::tuple<int, int, int>> buttons;
    std::vector<std::pair<int, int>> dclicks, rclicks;
    QObject::connect(&cell, &TCell::OnButtonCellClicked, [&](int c, int r, int s) { buttons.emplace_back(c, r, s); });
    QObject::connect(&cell, &TCell::OnMouseDClick, [&](int c, int r) { dclicks.emplace_back(c, r); });
    QObject::connect(&cell, &TCell::OnMouseRClick, [&](int c, int r) { rclicks.emplace_back(c, r); });

    QTest::mouseClick(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(6, 11).center());
    EXPECT_EQ(buttons, (std::vector<std::tuple<int, int, int>>{{6, 11, 0}}));
    QTest::mouseClick(cell.viewport(), Qt::RightButton, {}, cell.cellRect(2, 6).center());
    EXPECT_EQ(rclicks, (std::vector<std::pair<int, int>>{{2, 6}}));
    EXPECT_EQ(cell.GetCurrentRow(), 6);
    QTest::mouseDClick(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(2, 7).center());
    EXPECT_EQ(dclicks, (std::vector<std::pair<int, int>>{{2, 7}}));

    // Dragging the right edge of column B resizes it only when OnAllowSizeCol approves.
    int approveWith = 0, asked = 0;
    QObject::connect(&cell, &TCell::OnAllowSizeCol, [&](int col, int, int &approve) {
        ++asked;
        EXPECT_EQ(col, 2);
        approve = approveWith;
    });
    auto drag = [&] {
        const QRect r = cell.cellRect(2, 6);
        const QPoint edge(r.right() + 1, r.center().y());
        QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, edge);
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(30, 0)), cell.viewport()->mapToGlobal(QPointF(edge + QPoint(30, 0))),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell.viewport(), &move);
        QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, edge + QPoint(30, 0));
    };
    const int before = cell.GetColWidth(1, 2, 0);
    drag();
    EXPECT_EQ(cell.GetColWidth(1, 2, 0), before);
    approveWith = 1;
    drag();
    EXPECT_EQ(cell.GetColWidth(1, 2, 0), before + 30);
    EXPECT_EQ(asked, 2);
    cell.SetAllowSizeColInGrid(false);   // without the top labels the grid is the only handle
    drag();
    EXPECT_EQ(cell.GetColWidth(1, 2, 0), before + 30);
    EXPECT_EQ(asked, 2);
}

// A block taken by its frame moves by the step from the cell it was taken at to the cell it is let
// go over, so long as it stays within the sheet: its texts land there and overwrite what was
// there, the cells it leaves are emptied, the selection and the cursor go with it, and the form
// hears of one input. Let go where it was taken, past an edge, or once the sheet became read only,
// nothing moves and nothing is heard.
TEST_F(TCellInput, ADraggedBlockMovesByTheStepWithinTheSheetOnly) {
    int inputs = 0;
    QObject::connect(&cell, &TCell::OnOperatorInput, [&] { ++inputs; });
    cell.SetAllowDragdrop(true);
    cell.SetAllowSizeColInGrid(false);   // a press by a cell's edge takes the frame, not the column
    cell.SetAllowSizeRowInGrid(false);
    ASSERT_TRUE(cell.workbook().setCols(0, 7));   // columns 1..6
    ASSERT_TRUE(cell.workbook().setRows(0, 9));   // rows 1..8
    using Grid = std::map<std::pair<int, int>, QString>;
    const Grid start{{{3, 3}, QStringLiteral("a")}, {{4, 3}, QStringLiteral("b")}, {{3, 4}, QStringLiteral("c")},
                     {{4, 4}, QStringLiteral("d")}, {{5, 4}, QStringLiteral("z")}, {{6, 8}, QStringLiteral("y")}};
    const auto shown = [&] {
        Grid g;
        for (int row = 1; row <= 8; ++row)
            for (int col = 1; col <= 6; ++col)
                if (const QString t = cell.GetCellString(col, row, 0); !t.isEmpty()) g[{col, row}] = t;
        return g;
    };
    // The block of columns 3 and 4, rows 3 and 4, with its top left corner moved to `to`.
    const auto movedTo = [&](QPoint to) {
        Grid g = start;
        for (int row = 3; row <= 4; ++row)
            for (int col = 3; col <= 4; ++col) g.erase({col, row});
        for (int row = 3; row <= 4; ++row)
            for (int col = 3; col <= 4; ++col) g[{to.x() + col - 3, to.y() + row - 3}] = start.at({col, row});
        return g;
    };
    enum class Edge { Top, Left };
    struct Case {
        const char *what;
        QPoint taken;   // the cell whose edge on the frame is pressed
        Edge edge;
        QPoint letGo;
        bool readOnly;   // the sheet made read only while the block is held
        std::optional<QPoint> to;   // where the top left corner lands, none where nothing moves
        std::optional<QPoint> closed = std::nullopt;   // a cell closed to input
    };
    const Case cases[] = {
        {"let go where it was taken", {3, 3}, Edge::Top, {3, 3}, false, std::nullopt},
        {"let go on another cell of its own", {3, 3}, Edge::Top, {4, 4}, false, QPoint(4, 4)},
        {"a column on", {3, 3}, Edge::Top, {4, 3}, false, QPoint(4, 3)},
        {"a column back", {4, 3}, Edge::Top, {3, 3}, false, QPoint(2, 3)},
        {"a row down", {3, 3}, Edge::Top, {3, 4}, false, QPoint(3, 4)},
        {"a row up", {3, 4}, Edge::Left, {3, 3}, false, QPoint(3, 2)},
        {"to the first column and row", {3, 3}, Edge::Top, {1, 1}, false, QPoint(1, 1)},
        {"past the first column", {4, 3}, Edge::Top, {1, 3}, false, std::nullopt},
        {"past the first row", {3, 4}, Edge::Left, {3, 1}, false, std::nullopt},
        {"to the last column", {3, 3}, Edge::Top, {5, 3}, false, QPoint(5, 3)},
        {"past the last column", {3, 3}, Edge::Top, {6, 3}, false, std::nullopt},
        {"to the last row", {3, 3}, Edge::Top, {3, 7}, false, QPoint(3, 7)},
        {"past the last row", {3, 3}, Edge::Top, {3, 8}, false, std::nullopt},
        {"to the last column and row", {3, 3}, Edge::Top, {5, 7}, false, QPoint(5, 7)},
        {"on a sheet made read only", {3, 3}, Edge::Top, {4, 3}, true, std::nullopt},
        {"onto a cell closed to input", {3, 3}, Edge::Top, {4, 3}, false, std::nullopt, QPoint(5, 4)},
        {"off a cell closed to input", {3, 3}, Edge::Top, {4, 3}, false, std::nullopt, QPoint(3, 4)},
        {"beside a cell closed to input", {3, 3}, Edge::Top, {4, 3}, false, QPoint(4, 3), QPoint(6, 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cell.SetWorkbookReadonly(false);
        cell.ClearArea(1, 1, 6, 8, 0, 0);
        for (const auto &[at, text] : start) cell.SetCellString(at.first, at.second, 0, text);
        if (c.closed) cell.SetCellInput(c.closed->x(), c.closed->y(), 0, 5);
        // Selected from its bottom right corner: the cursor stays there.
        cell.MoveToCell(4, 4);
        QTest::keyClick(&cell, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(&cell, Qt::Key_Up, Qt::ShiftModifier);
        ASSERT_EQ(std::tuple(cell.selection().c1, cell.selection().r1, cell.selection().c2, cell.selection().r2),
                  std::tuple(3, 3, 4, 4));
        inputs = 0;
        const QRect from = cell.cellRect(c.taken.x(), c.taken.y());
        const QPoint press = c.edge == Edge::Top ? QPoint(from.center().x(), from.top() + 1) : QPoint(from.left() + 1, from.center().y());
        QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, press);
        if (c.readOnly) cell.SetWorkbookReadonly(true);
        QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(c.letGo.x(), c.letGo.y()).center());
        const QPoint corner = c.to.value_or(QPoint(3, 3));
        EXPECT_EQ(shown(), c.to ? movedTo(*c.to) : start);
        EXPECT_EQ(std::tuple(cell.selection().c1, cell.selection().r1, cell.selection().c2, cell.selection().r2),
                  std::tuple(corner.x(), corner.y(), corner.x() + 1, corner.y() + 1));
        EXPECT_EQ(QPoint(cell.GetCurrentCol(), cell.GetCurrentRow()), c.to ? *c.to : QPoint(4, 4));
        EXPECT_EQ(inputs, c.to ? 1 : 0);
        // The selection grows on from its new top left corner, or still from the cursor's corner.
        cell.SetWorkbookReadonly(false);
        QTest::keyClick(&cell, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(std::tuple(cell.selection().c1, cell.selection().r1, cell.selection().c2, cell.selection().r2),
                  c.to ? std::tuple(corner.x(), corner.y(), corner.x() + 1, std::min(corner.y() + 2, 8)) : std::tuple(3, 4, 4, 4));
        if (c.closed) cell.SetCellInput(c.closed->x(), c.closed->y(), 0, 0);
    }
}

// On a later sheet the cells a dragged block would leave or fill are judged open to input by that
// sheet: a cell closed there stops the move, though the first sheet leaves the same place open;
// opened again, the block moves, and the first sheet is left as it was.
TEST_F(TCellInput, ADraggedBlockOnALaterSheetStopsAtACellClosedThere) {
    cell.SetAllowDragdrop(true);
    cell.SetAllowSizeColInGrid(false);   // a press by a cell's edge takes the frame, not the column
    cell.SetAllowSizeRowInGrid(false);
    cell.InsertSheet(1, 1);
    cell.SetCurSheet(1);
    cell.SetCellString(3, 3, 1, QStringLiteral("a"));
    cell.SetCellString(4, 3, 0, QStringLiteral("kept"));
    const auto drag = [&] {
        cell.MoveToCell(3, 3);
        const QRect from = cell.cellRect(3, 3);
        QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, QPoint(from.center().x(), from.top() + 1));
        QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(4, 3).center());
    };
    cell.SetCellInput(4, 3, 1, 5);
    drag();
    EXPECT_EQ(cell.GetCellString(3, 3, 1), QStringLiteral("a"));
    EXPECT_EQ(cell.GetCellString(4, 3, 1), QString());
    cell.SetCellInput(4, 3, 1, 0);
    drag();
    EXPECT_EQ(cell.GetCellString(3, 3, 1), QString());
    EXPECT_EQ(cell.GetCellString(4, 3, 1), QStringLiteral("a"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("kept"));
    EXPECT_EQ(cell.GetCellString(3, 3, 0), QString());
}

TEST_F(TCellInput, PasteTakesItsKindFromTheThirdOrTheFifthArgument) {
    cell.SetCellDouble(1, 1, 0, 7);
    cell.SetCellBackColor(1, 1, 0, cell.FindColorIndex(TCell::RGB(241, 243, 250), 1));
    cell.CopyRange(1, 1, 1, 1);
    cell.Paste(1, 3, 3, 0, 0);   // formats only
    cell.Paste(1, 4, 0, 0, 3);   // the same, kind given last
    cell.Paste(1, 5, 1, 0, 0);   // values and formulas only
    for (int row : {3, 4}) {
        EXPECT_TRUE(cell.GetCellString(1, row, 0).isEmpty()) << row;
        EXPECT_EQ(cell.workbook().style(1, row, 0).background, cell::rgb(241, 243, 250)) << row;
    }
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(1, 5, 0), 7);
    EXPECT_EQ(cell.workbook().style(1, 5, 0).background, cell::kNoColor);
}

TEST_F(TCellInput, PasteExtendDragAndUndoFollowTheirSwitches) {
    // Paste from the clipboard: typed-text checks apply, locked cells keep their value.
    cell.SetCellString(2, 1, 0, QStringLiteral("locked"));
    cell.SetCellInput(2, 1, 0, 5);
    QApplication::clipboard()->setText(QStringLiteral("a\tb\tc\n1\t2\t3\n"));
    cell.SetAllowPaste(false);
    QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(cell.GetCellString(1, 1, 0).isEmpty());
    cell.SetAllowPaste(true);
    QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("a"));
    EXPECT_EQ(cell.GetCellString(2, 1, 0), QStringLiteral("locked"));
    EXPECT_EQ(cell.GetCellString(3, 2, 0), QStringLiteral("3"));

    // Moving down from the last row grows the sheet only with AllowExtend.
    const int rows = cell.GetRows(0);
    cell.MoveToCell(1, rows - 1);
    cell.SetAllowExtend(false);
    QTest::keyClick(&cell, Qt::Key_Down);
    EXPECT_EQ(cell.GetRows(0), rows);
    cell.SetAllowExtend(true);
    QTest::keyClick(&cell, Qt::Key_Down);
    EXPECT_EQ(cell.GetRows(0), rows + 1);
    EXPECT_EQ(cell.GetCurrentRow(), rows);

    // Dragging the cursor cell by its frame moves its content when AllowDragdrop is on.
    cell.MoveToCell(1, 2);
    const QRect from = cell.cellRect(1, 2);
    const QPoint grip(from.left() + 1, from.center().y());
    const QPoint drop = cell.cellRect(4, 5).center();
    cell.SetAllowDragdrop(false);
    QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, grip);
    QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, drop);
    EXPECT_EQ(cell.GetCellString(1, 2, 0), QStringLiteral("1"));
    cell.SetAllowDragdrop(true);
    cell.MoveToCell(1, 2);
    QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, grip);
    QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, drop);
    EXPECT_TRUE(cell.GetCellString(1, 2, 0).isEmpty());
    EXPECT_EQ(cell.GetCellString(4, 5, 0), QStringLiteral("1"));

    // Undo of typed input only while enabled.
    cell.EnableUndo(1);
    cell.MoveToCell(5, 5);
    type(QStringLiteral("first"));
    cell.MoveToCell(5, 5);
    type(QStringLiteral("second"));
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(5, 5, 0), QStringLiteral("first"));
    // A formula typed over comes back as the formula, which goes on following its cells.
    cell.SetCellDouble(6, 6, 0, 2);
    cell.SetFormula(5, 6, 0, QStringLiteral("F6*3"));
    cell.MoveToCell(5, 6);
    type(QStringLiteral("7"));
    ASSERT_TRUE(cell.GetFormula(5, 6, 0).isEmpty());
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetFormula(5, 6, 0), QStringLiteral("F6*3"));
    cell.SetCellDouble(6, 6, 0, 5);
    cell.CalculateAll();
    EXPECT_EQ(cell.GetCellDouble(5, 6, 0), 15);
    cell.EnableUndo(0);
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(5, 5, 0), QStringLiteral("first"));
}

// A formula typed over and then undone comes back in its own cell, one whose column and row
// differ, on its own sheet, and nowhere else; the value it gives is computed again.
TEST_F(TCellInput, AnUndoneFormulaComesBackInItsOwnCell) {
    cell.InsertSheet(1, 1);
    cell.SetCellDouble(1, 1, 0, 4);
    cell.EnableUndo(1);
    // Types `formula` into a cell of the sheet shown, then a number over it.
    const auto typeFormulaThenOver = [&](int col, int row, const QString &formula) {
        cell.MoveToCell(col, row);
        type(QLatin1Char('=') + formula);
        ASSERT_EQ(cell.GetFormula(col, row, cell.GetCurSheet()), formula);
        cell.MoveToCell(col, row);
        type(QStringLiteral("9"));
    };
    ASSERT_NO_FATAL_FAILURE(typeFormulaThenOver(2, 5, QStringLiteral("A1*2")));
    EXPECT_TRUE(cell.GetFormula(2, 5, 0).isEmpty());
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetFormula(2, 5, 0), QStringLiteral("A1*2"));
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(2, 5, 0), 8);
    EXPECT_TRUE(cell.GetFormula(5, 2, 0).isEmpty());
    EXPECT_TRUE(cell.GetCellString(5, 2, 0).isEmpty());
    // Typed over on a later sheet and undone once the first sheet is shown: it comes back on its
    // own sheet, computed there, and the first sheet's cell at the same place keeps its text.
    cell.SetCellDouble(1, 1, 1, 5);
    cell.SetCellString(3, 6, 0, QStringLiteral("first"));
    cell.SetCurSheet(1);
    ASSERT_NO_FATAL_FAILURE(typeFormulaThenOver(3, 6, QStringLiteral("A1*3")));
    cell.SetCurSheet(0);
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetFormula(3, 6, 1), QStringLiteral("A1*3"));
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(3, 6, 1), 15);
    EXPECT_TRUE(cell.GetFormula(3, 6, 0).isEmpty());
    EXPECT_EQ(cell.GetCellString(3, 6, 0), QStringLiteral("first"));
    cell.EnableUndo(0);
}

TEST_F(TCellInput, SheetTabsFollowTheWorkbookAndRaiseOnSheetChanged) {
    std::vector<int> changed;
    QObject::connect(&cell, &TCell::OnSheetChanged, [&](int s) { changed.push_back(s); });
    cell.InsertSheet(1, 2);
    cell.SetSheetLabel(1, QStringLiteral("附表一"));
    cell.SetSheetVisible(2, 0);
    auto *tabs = cell.findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);   // the hidden sheet has no tab
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("附表一"));
    cell.SetCurSheet(1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    tabs->setCurrentIndex(0);      // the operator picks the first tab
    EXPECT_EQ(cell.GetCurSheet(), 0);
    EXPECT_EQ(changed, (std::vector<int>{1, 0}));
    cell.ShowSheetLabel(0, 0);
    EXPECT_FALSE(tabs->isVisible());

    // Labels: with the top and side labels hidden the first cell starts at the corner.
    cell.ShowTopLabel(0, 0);
    cell.ShowSideLabel(0, 0);
    EXPECT_EQ(cell.cellRect(1, 1).topLeft(), QPoint(0, 0));
    cell.SetScreenScale(0, 2.0);
    EXPECT_EQ(cell.cellRect(2, 1).left(), 2 * cell.GetColWidth(1, 1, 0));
}

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
    int *paints;
    explicit PaintCounter(int *p) : paints(p) {}
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++*paints;
        return false;
    }
};

// A batch of changes asks for one repaint, and every later batch for its own.
TEST_F(TCellInput, EveryBatchOfChangesIsPainted) {
    int paints = 0;
    PaintCounter counter(&paints);
    cell.viewport()->installEventFilter(&counter);
    for (int batch = 0; batch < 3; ++batch) {
        const int before = paints;
        for (int r = 1; r <= 50; ++r) cell.SetCellString(1 + batch, r, 0, QString::number(r));
        qx::testing::waitUntil([&] { return paints > before; });
    }
    cell.viewport()->removeEventFilter(&counter);
}

// A sheet grown within a batch is laid out when the cursor is placed on it: a paint forced before
// the batch ends already finds the scroll bar the grown sheet needs, and the batch's end asks for
// no second paint. The cell the cursor is on is brought back into view by a move onto it.
TEST_F(TCellInput, ASheetGrownInABatchIsLaidOutBeforeItsPaintAndPaintedOnce) {
    cell.DeleteRow(4, cell.GetRows(0) - 4, 0);
    qx::testing::waitUntil([&] { return !cell.verticalScrollBar()->isVisible(); });
    const int wide = cell.viewport()->width();
    int paints = 0;
    PaintCounter counter(&paints);
    cell.viewport()->installEventFilter(&counter);
    cell.InsertRow(2, 300, 0);
    ASSERT_EQ(QPoint(cell.GetCurrentCol(), cell.GetCurrentRow()), QPoint(1, 1));
    cell.MoveToCell(1, 1);   // where the cursor is already
    EXPECT_TRUE(cell.verticalScrollBar()->isVisible());
    const int narrow = cell.viewport()->width();
    EXPECT_LT(narrow, wide);
    cell.viewport()->repaint();
    EXPECT_EQ(paints, 1);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(cell.viewport()->width(), narrow);
    EXPECT_EQ(paints, 1);
    cell.viewport()->removeEventFilter(&counter);

    cell.verticalScrollBar()->setValue(cell.verticalScrollBar()->maximum());
    cell.MoveToCell(1, 1);
    EXPECT_EQ(cell.verticalScrollBar()->value(), 0);
}

// A sheet in a form with a drop-list cell (2, 3) of a list to choose from only and the cell (4, 3)
// its handler fills with the code of the name shown; the handler undoes the change while `fail`.
class TCellDropEdges : public TCellInput {
protected:
    void SetUp() override {
        TCellInput::SetUp();
        cell.SetDroplistCell(2, 3, 0, QStringLiteral("现金\r\n转帐\r\n"), 4);
        cell.SetCellString(2, 3, 0, QStringLiteral("转帐"));
        cell.SetAllowPaste(true);
        cell.SetAllowDragdrop(true);
        cell.EnableUndo(1);
        QObject::connect(&cell, &TCell::OnDropCellSelected, [this](int c, int r) {
            ++heard;
            const QString name = cell.GetCellString(c, r, 0);
            cell.SetCellString(4, r, 0, name == QStringLiteral("现金") ? QStringLiteral("01")
                                        : name == QStringLiteral("转帐") ? QStringLiteral("04")
                                                                          : QString());
            if (fail) {
                EXPECT_TRUE(cell.UndoPick());
            }
        });
        QObject::connect(&cell, &TCell::OnOperatorInput, [this] { ++inputs; });
    }
    void TearDown() override { cell.EnableUndo(0); }
    void pick(const QString &item) {
        cell.MoveToCell(2, 3);
        QTest::keyClick(&cell, Qt::Key_F4);
        auto *list = cell.findChild<QListWidget *>(QStringLiteral("qx_droplist"));
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(item, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        emit list->itemActivated(found.first());
    }
    void key(int col, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        cell.MoveToCell(col, 3);
        QTest::keyClick(&cell, k, mods);
    }
    bool fail = false;
    int heard = 0, inputs = 0;
};

// A pick is heard even of the item the cell holds, so a code the cell lost is written again.
TEST_F(TCellDropEdges, APickOfTheItemTheCellHoldsIsHeard) {
    cell.SetCellString(4, 3, 0, QString());
    pick(QStringLiteral("转帐"));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("04"));
}

// A pick is the operator's input as typing is: OnEditFinish hears the item picked, and a pick it
// refuses leaves the cell, its code and the handlers as they were.
TEST_F(TCellDropEdges, APickIsAskedOfOnEditFinishAsTypedTextIs) {
    cell.SetCellString(4, 3, 0, QStringLiteral("04"));
    QStringList asked;
    int approve = 0;
    QObject::connect(&cell, &TCell::OnEditFinish, [&](QString &text, int &a) {
        asked << text;
        a = approve;
    });
    pick(QStringLiteral("现金"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("现金")});
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("转帐"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("04"));
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(inputs, 0);
    approve = 1;
    pick(QStringLiteral("现金"));
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("现金"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("01"));
    EXPECT_EQ(inputs, 1);
}

// A change its handler undoes is no input of the operator's, whichever way it came: the cells, the
// cursor and the undo entries stay as they were, and the undo undone waits to be taken again.
TEST_F(TCellDropEdges, AChangeItsHandlerUndoesIsNoInputAndAnUndoUndoneWaits) {
    pick(QStringLiteral("现金"));
    ASSERT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("01"));
    const auto drag = [&] {
        cell.MoveToCell(2, 3);
        const QRect from = cell.cellRect(2, 3);
        QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, QPoint(from.center().x(), from.top() + 1));
        QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(2, 6).center());
    };
    const auto deleteBlock = [&] { deleteBlockOverTheDropCell(); };
    // Each step with what the drop-list cell holds once it stands (the undo takes the pick back).
    struct Step {
        const char *what;
        std::function<void()> act;
        QString standing;
    };
    const Step steps[] = {
        {"undo", [&] { key(2, Qt::Key_Z, Qt::ControlModifier); }, QStringLiteral("转帐")},
        {"Delete", [&] { key(2, Qt::Key_Delete); }, QString()},
        {"Delete of a block", deleteBlock, QString()},
        {"a dragged block", drag, QString()},
    };
    fail = true;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        heard = inputs = 0;
        step.act();
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(inputs, 0);
        EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("现金"));
        EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("01"));
        EXPECT_TRUE(cell.GetCellString(2, 6, 0).isEmpty());
        EXPECT_EQ(cell.GetCurrentRow(), 3);
    }
    fail = false;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        inputs = 0;
        step.act();
        EXPECT_EQ(inputs, 1);
        EXPECT_EQ(cell.GetCellString(2, 3, 0), step.standing);
    }
}

// A handler that undoes the pick and then changes another drop-list cell as the operator would:
// the change it made is the operator's input, the pick it undid is none.
TEST_F(TCellDropEdges, APickUndoneBeforeItsHandlersOwnChangeStaysNoInput) {
    cell.SetDroplistCell(2, 5, 0, QStringLiteral("现金\r\n转帐\r\n"), 4);
    cell.SetCellString(2, 5, 0, QStringLiteral("现金"));
    QObject::connect(&cell, &TCell::OnDropCellSelected, [this](int, int r) {
        if (r != 3) return;
        EXPECT_TRUE(cell.UndoPick());
        cell.MoveToCell(2, 5);
        QTest::keyClick(&cell, Qt::Key_Delete);
    });
    pick(QStringLiteral("现金"));
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("转帐"));
    EXPECT_TRUE(cell.GetCellString(2, 5, 0).isEmpty());
    EXPECT_EQ(inputs, 1);
}

// A handler that makes a change of its own (another drop-list cell deleted) and then finds its
// look-up failed still undoes its pick whole: both cells as they were, and the steps to undo from
// before the pick kept.
TEST_F(TCellDropEdges, APickUndoneAfterItsHandlersOwnChangeIsUndoneWhole) {
    cell.SetDroplistCell(2, 5, 0, QStringLiteral("现金\r\n转帐\r\n"), 4);
    cell.SetCellString(2, 5, 0, QStringLiteral("现金"));
    cell.SetCellString(5, 5, 0, QStringLiteral("x"));
    cell.MoveToCell(5, 5);
    QTest::keyClick(&cell, Qt::Key_Delete);   // a step before the pick
    ASSERT_TRUE(cell.GetCellString(5, 5, 0).isEmpty());
    const QString before = cell.GetCellString(2, 3, 0);
    bool undone = false;
    QObject::connect(&cell, &TCell::OnDropCellSelected, [&](int, int r) {
        if (r != 3) return;
        cell.MoveToCell(2, 5);
        QTest::keyClick(&cell, Qt::Key_Delete);
        undone = cell.UndoPick();
    });
    cell.MoveToCell(2, 3);
    pick(before == QStringLiteral("转帐") ? QStringLiteral("现金") : QStringLiteral("转帐"));
    EXPECT_TRUE(undone);
    EXPECT_EQ(cell.GetCellString(2, 3, 0), before);
    EXPECT_EQ(cell.GetCellString(2, 5, 0), QStringLiteral("现金"));
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(5, 5, 0), QStringLiteral("x"));
}

// A block dragged one row on, its drop-list cell in both the rows it leaves and those it fills, is
// heard of once.
TEST_F(TCellDropEdges, ABlockDraggedOverItsOwnDropCellIsHeardOnce) {
    cell.SetCellString(2, 2, 0, QStringLiteral("现金"));
    cell.MoveToCell(2, 2);
    QTest::keyClick(&cell, Qt::Key_Down, Qt::ShiftModifier);
    const QRect from = cell.cellRect(2, 2);
    QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, QPoint(from.center().x(), from.top() + 1));
    QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(2, 3).center());
    EXPECT_EQ(cell.GetCellString(2, 4, 0), QStringLiteral("转帐"));
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("现金"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("01"));
    EXPECT_EQ(heard, 1);
}

// Delete over a block is heard of each drop-list cell it emptied: a drop-list cell that was empty
// already, before it in the block, is passed over and does not end the step.
TEST_F(TCellDropEdges, DeleteOverABlockIsHeardOfEachDropCellItEmptied) {
    cell.SetDroplistCell(2, 2, 0, QStringLiteral("现金\r\n转帐\r\n"), 4);
    cell.SetCellString(4, 3, 0, QStringLiteral("04"));
    std::vector<std::pair<int, int>> handed;
    QObject::connect(&cell, &TCell::OnDropCellSelected, [&](int c, int r) { handed.emplace_back(c, r); });
    cell.MoveToCell(2, 2);
    QTest::keyClick(&cell, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&cell, Qt::Key_Delete);
    EXPECT_EQ(handed, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_TRUE(cell.GetCellString(2, 3, 0).isEmpty());
    EXPECT_TRUE(cell.GetCellString(4, 3, 0).isEmpty());
    EXPECT_EQ(inputs, 1);
}

// Delete over a block of cells all closed to input changes nothing and is no input.
TEST_F(TCellDropEdges, DeleteOverABlockClosedToInputIsNoInput) {
    for (const auto &[col, row] : {std::pair{5, 5}, std::pair{6, 5}, std::pair{5, 6}, std::pair{6, 6}}) {
        cell.SetCellString(col, row, 0, QStringLiteral("kept"));
        cell.SetCellInput(col, row, 0, 5);
    }
    cell.MoveToCell(5, 5);
    QTest::keyClick(&cell, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&cell, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&cell, Qt::Key_Delete);
    EXPECT_EQ(inputs, 0);
    EXPECT_EQ(cell.GetCellString(6, 6, 0), QStringLiteral("kept"));
}

// A formula the cell cannot take (approved, but not one that parses) is no input: it leaves no
// step for the undo, which still takes back the entry before it, and a drop-list cell's handlers
// do not hear of it.
TEST_F(TCellDropEdges, AFormulaThatDoesNotParseIsNoInputAndNoStepToUndo) {
    cell.SetDroplistCell(6, 3, 0, QStringLiteral("现金\r\n转帐\r\n"), 6);   // 6 also takes typed text
    cell.SetCellString(6, 3, 0, QStringLiteral("汇票"));
    cell.MoveToCell(1, 1);
    QTest::keyClicks(&cell, QStringLiteral("7"));
    QTest::keyClick(&cell, Qt::Key_Return);
    ASSERT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("7"));
    for (const int col : {1, 6}) {
        SCOPED_TRACE(col);
        heard = inputs = 0;
        cell.MoveToCell(col, 3);
        QTest::keyClicks(&cell, QStringLiteral("=1+"));
        QTest::keyClick(&cell, Qt::Key_Return);
        EXPECT_EQ(inputs, 0);
        EXPECT_EQ(heard, 0);
        EXPECT_TRUE(cell.GetFormula(col, 3, 0).isEmpty());
    }
    EXPECT_EQ(cell.GetCellString(6, 3, 0), QStringLiteral("汇票"));
    key(1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(cell.GetCellString(1, 1, 0).isEmpty());
}

// A list to choose from whose items are not filled in yet (as a template may hold it) refuses no
// name: there is nothing to hold it to.
TEST_F(TCellDropEdges, AListToChooseFromWithNoItemsYetTakesAPastedName) {
    cell::InputRule rule = cell.workbook().inputRule(6, 3, 0);
    rule.dropStyle = cell::DropStyle::ChooseOnly;
    rule.dropItems.clear();
    ASSERT_TRUE(cell.workbook().setInputRule(6, 3, 0, rule));
    cell.MoveToCell(6, 3);
    QApplication::clipboard()->setText(QStringLiteral("汇票"));
    QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(6, 3, 0), QStringLiteral("汇票"));
}

// A list to choose from takes blanks as nothing: pasted over an item, they empty the cell, as
// Delete does, rather than being refused as a name past the list. Whatever is pasted, the cell
// holds one of the items or nothing: never a name past the list, nor an item with blanks round it.
TEST_F(TCellDropEdges, AListToChooseFromTakesBlanksAsNothing) {
    cell::InputRule rule = cell.workbook().inputRule(6, 3, 0);
    rule.dropStyle = cell::DropStyle::ChooseOnly;
    rule.dropItems = QStringList{QStringLiteral("现金"), QStringLiteral("转帐")};
    ASSERT_TRUE(cell.workbook().setInputRule(6, 3, 0, rule));
    for (const QString &pasted : {QStringLiteral("  "), QStringLiteral(" 转帐 "), QStringLiteral("转帐 "), QStringLiteral("汇票"),
                                  QStringLiteral("转帐")}) {
        SCOPED_TRACE(pasted.toStdString());
        cell.SetCellString(6, 3, 0, QStringLiteral("现金"));
        cell.MoveToCell(6, 3);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
        const QString held = cell.GetCellString(6, 3, 0);
        EXPECT_TRUE(held.trimmed().isEmpty() ? pasted.trimmed().isEmpty() : rule.dropItems.contains(held)) << held.toStdString();
    }
    EXPECT_EQ(cell.GetCellString(6, 3, 0), QStringLiteral("转帐"));
}

// A list to choose from only is the rule of its own sheet: on a later sheet it refuses a name past
// the list, and a plain cell there takes the name though the first sheet has a list at its place.
// So it stays where the form's OnEditFinish turns the sheet shown to the first one.
TEST_F(TCellDropEdges, AListToChooseFromIsTheRuleOfItsOwnSheet) {
    cell.InsertSheet(1, 1);
    cell.SetDroplistCell(6, 3, 1, QStringLiteral("现金\r\n转帐\r\n"), 4);
    const QString clipboard = QApplication::clipboard()->text();
    QApplication::clipboard()->setText(QStringLiteral("汇票"));
    bool turns = false;
    QObject::connect(&cell, &TCell::OnEditFinish, [&](QString &, int &) {
        if (turns) cell.SetCurSheet(0);
    });
    for (const bool turn : {false, true}) {
        turns = turn;
        for (const auto &[col, held] : {std::pair{2, QStringLiteral("汇票")}, std::pair{6, QStringLiteral("现金")}}) {
            SCOPED_TRACE(std::string(turn ? "turned to the first sheet, column " : "column ") + std::to_string(col));
            cell.SetCellString(2, 3, 1, QString());
            cell.SetCellString(6, 3, 1, QStringLiteral("现金"));
            cell.SetCurSheet(1);
            cell.MoveToCell(col, 3);
            QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(cell.GetCurSheet(), turn ? 0 : 1);
            EXPECT_EQ(cell.GetCellString(col, 3, 1), held);
            EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("转帐"));
        }
    }
    QApplication::clipboard()->setText(clipboard);
}

// Whatever the operator does that changes the name empties its code, with or without a drop
// list on the cell; a change that leaves the name as it was keeps the code. The program's Clear of
// the cursor cell does the same.
TEST_F(TCellInput, AnOperatorsChangeOfADeclaredNameEmptiesItsCode) {
    cell.SetAllowPaste(true);
    cell.SetDropCodeCell(2, 3, 0, 4, 3);
    // The code cell takes no typing: emptying its code leaves that as it was.
    cell.SetCellInput(4, 3, 0, 5);
    const auto named = [&](const QString &name, const QString &code) {
        cell.SetDropCellName(2, 3, 0, name, code);
        cell.MoveToCell(2, 3);
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&cell, k, mods); };
    const QString clipboard = QApplication::clipboard()->text();
    struct Case {
        const char *what;
        std::function<void()> act;
        QString name, code;
    };
    const std::vector<Case> cases{
        {"another name typed", [&] { type(QStringLiteral("bank")); }, QStringLiteral("bank"), QString()},
        {"the same name typed", [&] { type(QStringLiteral("cash")); }, QStringLiteral("cash"), QStringLiteral("01")},
        {"Delete", [&] { key(Qt::Key_Delete); }, QString(), QString()},
        {"Ctrl+X", [&] { key(Qt::Key_X, Qt::ControlModifier); }, QString(), QString()},
        {"Ctrl+V", [&] {
             QApplication::clipboard()->setText(QStringLiteral("bank"));
             key(Qt::Key_V, Qt::ControlModifier);
         }, QStringLiteral("bank"), QString()},
        {"the program's Clear", [&] { cell.Clear(1); }, QString(), QString()},
    };
    for (const bool listed : {false, true}) {
        if (listed) cell.SetDroplistCell(2, 3, 0, QStringLiteral("cash\r\nbank\r\n"), 2);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (listed ? ", a drop list" : ", no drop list"));
            named(QStringLiteral("cash"), QStringLiteral("01"));
            c.act();
            EXPECT_EQ(cell.GetCellString(2, 3, 0), c.name);
            EXPECT_EQ(cell.GetCellString(4, 3, 0), c.code);
            EXPECT_EQ(cell.GetCellInput(4, 3, 0), 5);
        }
    }
    QApplication::clipboard()->setText(clipboard);
}

// Delete over a block with a declared name it leaves as it was (empty already) and, after it, a
// drop-list cell with no code cell that it empties: the code of the name stays, and no other cell
// of the sheet changes.
TEST_F(TCellInput, DeleteOverABlockKeepsTheCodeOfANameItLeftAsItWas) {
    cell.SetDropCodeCell(2, 3, 0, 4, 3);
    cell.SetCellString(4, 3, 0, QStringLiteral("01"));
    cell.SetDroplistCell(3, 3, 0, QStringLiteral("cash\r\nbank\r\n"), 2);
    cell.SetCellString(3, 3, 0, QStringLiteral("bank"));
    for (const auto &[col, row] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{5, 3}, std::pair{2, 4}, std::pair{4, 4}, std::pair{3, 2}})
        cell.SetCellString(col, row, 0, QStringLiteral("t%1%2").arg(col).arg(row));
    int inputs = 0;
    QObject::connect(&cell, &TCell::OnOperatorInput, [&] { ++inputs; });
    const auto deleteBlock = [&] {
        cell.MoveToCell(2, 3);
        QTest::keyClick(&cell, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&cell, Qt::Key_Delete);
    };
    const auto texts = [&] {
        QStringList t;
        for (int row = 1; row <= 5; ++row)
            for (int col = 1; col <= 6; ++col)
                if (const QString s = cell.GetCellString(col, row, 0); !s.isEmpty()) t << QStringLiteral("%1,%2=%3").arg(col).arg(row).arg(s);
        return t;
    };
    const QStringList others{QStringLiteral("1,1=t11"), QStringLiteral("3,2=t32"), QStringLiteral("1,3=t13"),
                             QStringLiteral("5,3=t53"), QStringLiteral("2,4=t24"), QStringLiteral("4,4=t44")};
    deleteBlock();
    QStringList expected = others;
    expected.insert(3, QStringLiteral("4,3=01"));
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(inputs, 1);
    // A name it does empty takes its code with it, and only that.
    cell.SetCellString(2, 3, 0, QStringLiteral("cash"));
    deleteBlock();
    EXPECT_EQ(texts(), others);
    EXPECT_EQ(inputs, 2);
}

// A commit does not nest: an edit a handler of the committed input opens waits, open, for the
// operator, though the handler asks to save it; it is taken when the operator ends it.
TEST_F(TCellInput, AnEditOpenedByAHandlerOfACommitWaitsForTheOperator) {
    std::vector<std::pair<int, int>> inputs;
    bool editingAfterSave = false;
    QString textAfterSave = QStringLiteral("unseen");
    QObject::connect(&cell, &TCell::OnOperatorInput, [&] {
        inputs.emplace_back(cell.GetCurrentCol(), cell.GetCurrentRow());
        if (inputs.size() > 1) return;
        cell.MoveToCell(3, 3);
        keys(QStringLiteral("7"));
        cell.SaveEdit();
        editingAfterSave = cell.isEditing();
        textAfterSave = cell.GetCellString(3, 3, 0);
    });
    keys(QStringLiteral("5"));
    cell.SaveEdit();
    EXPECT_TRUE(editingAfterSave);
    EXPECT_EQ(textAfterSave, QString());
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QStringLiteral("5"));
    EXPECT_TRUE(cell.isEditing());
    EXPECT_TRUE(cell.GetCellString(3, 3, 0).isEmpty());
    EXPECT_EQ(inputs, (std::vector<std::pair<int, int>>{{1, 1}}));
    QTest::keyClick(cell.findChild<QLineEdit *>(), Qt::Key_Return);
    EXPECT_FALSE(cell.isEditing());
    EXPECT_EQ(cell.GetCellString(3, 3, 0), QStringLiteral("7"));
    EXPECT_EQ(inputs, (std::vector<std::pair<int, int>>{{1, 1}, {3, 3}}));
    EXPECT_EQ(QPoint(cell.GetCurrentCol(), cell.GetCurrentRow()), QPoint(3, 4));
}

// The program's Clear during an edit drops the edit: the text typed so far is not written over the
// cleared cell when the operator then presses Enter.
TEST_F(TCellInput, TheProgramsClearDropsAnOpenEdit) {
    cell.SetCellString(1, 2, 0, QStringLiteral("a"));
    cell.MoveToCell(1, 2);
    keys(QStringLiteral("xyz"));
    auto *editor = cell.findChild<QLineEdit *>();
    ASSERT_TRUE(editor && editor->isVisible());
    cell.Clear(1);
    EXPECT_FALSE(editor->isVisible());
    QTest::keyClick(&cell, Qt::Key_Return);
    EXPECT_EQ(cell.GetCellString(1, 2, 0), QString());
}

// The program's Clear on a later sheet empties the code of the name it clears there, and leaves
// the pair at the same place of the first sheet as it was. Clearing the contents keeps the name's
// drop list. A selected block is cleared whole: a name anywhere in it, not only at its first cell,
// takes its code along.
TEST_F(TCellInput, TheProgramsClearOnALaterSheetEmptiesTheCodeThere) {
    cell.InsertSheet(1, 1);
    struct Case {
        const char *what;
        QPoint from;   // the cursor, the block's first cell
        int right, down;   // the block's width and height past it (Shift+arrows)
    };
    const Case cases[] = {
        {"the cursor cell", QPoint(2, 3), 0, 0},
        {"a block the name ends", QPoint(1, 2), 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cell.SetCurSheet(0);
        for (int s : {0, 1}) {
            cell.SetDropCodeCell(2, 3, s, 4, 3);
            cell.SetDropCellName(2, 3, s, QStringLiteral("cash"), QStringLiteral("01"));
        }
        cell.SetDroplistCell(2, 3, 1, QStringLiteral("cash\r\nbank\r\n"), 2);
        cell.SetCurSheet(1);
        cell.MoveToCell(c.from.x(), c.from.y());
        for (int i = 0; i < c.right; ++i) QTest::keyClick(&cell, Qt::Key_Right, Qt::ShiftModifier);
        for (int i = 0; i < c.down; ++i) QTest::keyClick(&cell, Qt::Key_Down, Qt::ShiftModifier);
        cell.Clear(1);
        EXPECT_EQ(cell.GetCellString(2, 3, 1), QString());
        EXPECT_EQ(cell.GetCellString(4, 3, 1), QString());
        EXPECT_EQ(cell.workbook().inputRule(2, 3, 1).dropItems, (QStringList{QStringLiteral("cash"), QStringLiteral("bank")}));
        EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("cash"));
        EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("01"));
    }
}

// The operator's change of a declared name on a later sheet (typed, deleted alone or in a block,
// pasted over or dragged away) empties the code declared for it there, where the first sheet
// declares another code cell for the same place and holds text in this one: the first sheet keeps
// all three.
TEST_F(TCellInput, AnOperatorsChangeOnALaterSheetEmptiesTheCodeDeclaredThere) {
    cell.SetAllowPaste(true);
    cell.SetAllowDragdrop(true);
    cell.InsertSheet(1, 1);
    cell.SetDropCodeCell(2, 3, 0, 6, 3);
    cell.SetDropCellName(2, 3, 0, QStringLiteral("cash"), QStringLiteral("01"));
    cell.SetCellString(4, 3, 0, QStringLiteral("kept"));
    cell.SetDropCodeCell(2, 3, 1, 4, 3);
    cell.SetCurSheet(1);
    const QString clipboard = QApplication::clipboard()->text();
    struct Case {
        const char *what;
        std::function<void()> act;
    };
    const std::vector<Case> cases{
        {"another name typed", [&] { type(QStringLiteral("bank")); }},
        {"Delete", [&] { QTest::keyClick(&cell, Qt::Key_Delete); }},
        {"Ctrl+V", [&] {
             QApplication::clipboard()->setText(QStringLiteral("bank"));
             QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
         }},
        {"Delete over a block of it and the cell before", [&] {
             QTest::keyClick(&cell, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(&cell, Qt::Key_Delete);
         }},
        {"the name dragged two rows down", [&] {
             const QRect from = cell.cellRect(2, 3);
             QTest::mousePress(cell.viewport(), Qt::LeftButton, {}, QPoint(from.center().x(), from.top() + 1));
             QTest::mouseRelease(cell.viewport(), Qt::LeftButton, {}, cell.cellRect(2, 5).center());
             EXPECT_EQ(cell.GetCellString(2, 5, 1), QStringLiteral("cash"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cell.SetDropCellName(2, 3, 1, QStringLiteral("cash"), QStringLiteral("01"));
        cell.MoveToCell(2, 3);
        c.act();
        EXPECT_NE(cell.GetCellString(2, 3, 1), QStringLiteral("cash"));
        EXPECT_EQ(cell.GetCellString(4, 3, 1), QString());
        EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("cash"));
        EXPECT_EQ(cell.GetCellString(6, 3, 0), QStringLiteral("01"));
        EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("kept"));
    }
    QApplication::clipboard()->setText(clipboard);
}

// An operator's change on a later sheet is judged by that sheet alone, whatever the first sheet
// holds at the same place: there a text and neither a declaration nor a drop list. The name typed
// anew empties its code and is handed to the handler, the same name typed again keeps its code and
// is not, and a drop-list cell emptied is handed to the handler.
TEST_F(TCellInput, AnOperatorsChangeOnALaterSheetIsJudgedByThatSheetAlone) {
    cell.InsertSheet(1, 1);
    cell.SetCellString(2, 3, 0, QStringLiteral("bank"));
    cell.SetDropCodeCell(2, 3, 1, 4, 3);
    cell.SetDroplistCell(2, 5, 1, QStringLiteral("cash\r\nbank\r\n"), 6);
    cell.SetCurSheet(1);
    std::vector<std::pair<int, int>> handed;
    QObject::connect(&cell, &TCell::OnDropCellSelected, [&](int c, int r) { handed.emplace_back(c, r); });
    struct Case {
        const char *what;
        QString typed;
        QString code;   // what the code shows after it
        bool handed;
    };
    for (const Case &c : {Case{"the first sheet's text typed", QStringLiteral("bank"), QString(), true},
                          Case{"the same name typed again", QStringLiteral("cash"), QStringLiteral("01"), false}}) {
        SCOPED_TRACE(c.what);
        cell.SetDropCellName(2, 3, 1, QStringLiteral("cash"), QStringLiteral("01"));
        cell.MoveToCell(2, 3);
        handed.clear();
        type(c.typed);
        EXPECT_EQ(cell.GetCellString(2, 3, 1), c.typed);
        EXPECT_EQ(cell.GetCellString(4, 3, 1), c.code);
        EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("bank"));
        using Places = std::vector<std::pair<int, int>>;
        EXPECT_EQ(handed, (c.handed ? Places{{2, 3}} : Places{}));
    }
    cell.SetCellString(2, 5, 1, QStringLiteral("cash"));
    handed.clear();
    cell.MoveToCell(2, 5);
    QTest::keyClick(&cell, Qt::Key_Delete);
    EXPECT_EQ(cell.GetCellString(2, 5, 1), QString());
    EXPECT_EQ(handed, (std::vector<std::pair<int, int>>{{2, 5}}));
}

// A text typed on a later sheet whose OnEditFinish handler turns the sheet shown to the first one
// is still judged by the sheet it was typed on, whatever the first sheet holds at the same place
// (the text typed, the name replaced, or a drop cell of its own): a name declared here loses its
// code, a drop-list cell here is heard of, and the first sheet's cells are left as they were.
TEST_F(TCellInput, ATextWhoseEditFinishTurnsToAnotherSheetIsJudgedByItsOwnSheet) {
    const QString cash = QStringLiteral("cash"), bank = QStringLiteral("bank"), list = QStringLiteral("cash\r\nbank\r\n");
    cell.InsertSheet(1, 1);
    struct Case {
        const char *what;
        int row;
        std::function<void()> setUp;
        bool heard;        // the handler hears of (2, row)
        bool codeEmptied;  // the later sheet's code (4, row) goes with the name
    };
    const std::vector<Case> cases{
        {"declared here, the first sheet holding the text typed", 3, [&] {
             cell.SetDropCodeCell(2, 3, 1, 4, 3);
             cell.SetDropCellName(2, 3, 1, cash, QStringLiteral("01"));
             cell.SetCellString(2, 3, 0, bank);
         }, true, true},
        {"declared here, the first sheet holding the name replaced", 5, [&] {
             cell.SetDropCodeCell(2, 5, 1, 4, 5);
             cell.SetDropCellName(2, 5, 1, cash, QStringLiteral("01"));
             cell.SetCellString(2, 5, 0, cash);
         }, true, true},
        {"a drop list here alone", 7, [&] {
             cell.SetDroplistCell(2, 7, 1, list, 6);
             cell.SetCellString(2, 7, 1, cash);
             cell.SetCellString(4, 7, 1, QStringLiteral("01"));
         }, true, false},
        {"declared with a drop list on the first sheet alone", 9, [&] {
             cell.SetDroplistCell(2, 9, 0, list, 6);
             cell.SetDropCodeCell(2, 9, 0, 4, 9);
             cell.SetDropCellName(2, 9, 0, cash, QStringLiteral("01"));
             cell.SetCellString(2, 9, 1, cash);
             cell.SetCellString(4, 9, 1, QStringLiteral("01"));
         }, false, false},
    };
    std::vector<std::pair<int, int>> handed;
    QObject::connect(&cell, &TCell::OnDropCellSelected, [&](int c, int r) { handed.emplace_back(c, r); });
    const auto turn = QObject::connect(&cell, &TCell::OnEditFinish, [&](QString &, int &) { cell.SetCurSheet(0); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        cell.SetCellString(4, c.row, 0, QStringLiteral("kept"));
        const QString first = cell.GetCellString(2, c.row, 0);
        cell.SetCurSheet(1);
        cell.MoveToCell(2, c.row);
        handed.clear();
        type(bank);
        EXPECT_EQ(cell.GetCurSheet(), 0);
        EXPECT_EQ(cell.GetCellString(2, c.row, 1), bank);
        EXPECT_EQ(cell.GetCellString(4, c.row, 1), c.codeEmptied ? QString() : QStringLiteral("01"));
        using Places = std::vector<std::pair<int, int>>;
        EXPECT_EQ(handed, (c.heard ? Places{{2, c.row}} : Places{}));
        EXPECT_EQ(cell.GetCellString(2, c.row, 0), first);
        EXPECT_EQ(cell.GetCellString(4, c.row, 0), QStringLiteral("kept"));
    }
    QObject::disconnect(turn);
}

// A text typed on a later sheet whose OnEditFinish handler turns the sheet shown to the first one is
// checked by the rules of the sheet it was typed on, and undo takes it back there: a number cell
// there refuses letters and a plain cell there takes them, whatever the first sheet holds at the
// same place (a plain cell, a number cell), and the first sheet's cells are left as they were.
TEST_F(TCellInput, ATextWhoseEditFinishTurnsToAnotherSheetIsCheckedAndUndoneOnItsOwnSheet) {
    cell.InsertSheet(1, 1);
    cell.EnableUndo(1);
    // Column 3: a number cell on the later sheet, a plain one on the first; column 5 the other way.
    cell.SetCellNumType(3, 4, 1, int(cell::NumType::Number));
    cell.SetCellDouble(3, 4, 1, 7);
    cell.SetCellString(3, 4, 0, QStringLiteral("first"));
    cell.SetCellString(5, 4, 1, QStringLiteral("old"));
    cell.SetCellNumType(5, 4, 0, int(cell::NumType::Number));
    cell.SetCellDouble(5, 4, 0, 9);
    const QString number = cell.GetCellString(3, 4, 1), firstNumber = cell.GetCellString(5, 4, 0);
    QObject::connect(&cell, &TCell::OnEditFinish, [&](QString &, int &) { cell.SetCurSheet(0); });
    const auto typeAt = [&](int col) {
        cell.SetCurSheet(1);
        cell.MoveToCell(col, 4);
        type(QStringLiteral("abc"));
        EXPECT_EQ(cell.GetCurSheet(), 0);
    };
    const auto firstSheetAsItWas = [&] {
        EXPECT_EQ(cell.GetCellString(3, 4, 0), QStringLiteral("first"));
        EXPECT_EQ(cell.GetCellString(5, 4, 0), firstNumber);
    };
    typeAt(3);
    EXPECT_EQ(cell.GetCellString(3, 4, 1), number);
    firstSheetAsItWas();
    typeAt(5);
    EXPECT_EQ(cell.GetCellString(5, 4, 1), QStringLiteral("abc"));
    firstSheetAsItWas();
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(5, 4, 1), QStringLiteral("old"));
    EXPECT_EQ(cell.GetCellString(3, 4, 1), number);
    firstSheetAsItWas();
    cell.EnableUndo(0);
}

// An undo taken after the operator went to another sheet is judged by the sheet of the change it
// takes back, not by the sheet shown: the drop cell's name comes back there, its code goes with the
// name and the handler hears of it, while the sheet shown (a plain text at the same place, with a
// text where the later sheet has its code) is left as it was.
TEST_F(TCellInput, AnUndoAfterASwitchOfSheetsIsJudgedByTheSheetOfTheChange) {
    cell.InsertSheet(1, 1);
    cell.SetCellString(2, 3, 0, QStringLiteral("bank"));
    cell.SetCellString(4, 3, 0, QStringLiteral("kept"));
    cell.SetDropCodeCell(2, 3, 1, 4, 3);
    cell.SetDroplistCell(2, 3, 1, QStringLiteral("cash\r\nbank\r\n"), 2);
    cell.SetDropCellName(2, 3, 1, QStringLiteral("cash"), QStringLiteral("01"));
    cell.EnableUndo(1);
    // The form's handler writes the code of the name its drop cell on the later sheet holds.
    std::vector<std::pair<int, int>> handed;
    QObject::connect(&cell, &TCell::OnDropCellSelected, [&](int c, int r) {
        handed.emplace_back(c, r);
        const QString name = cell.GetCellString(2, 3, 1);
        cell.SetCellString(4, 3, 1, name == QStringLiteral("cash") ? QStringLiteral("01")
                                    : name == QStringLiteral("bank") ? QStringLiteral("02")
                                                                     : QString());
    });
    cell.SetCurSheet(1);
    cell.MoveToCell(2, 3);
    type(QStringLiteral("bank"));
    ASSERT_EQ(cell.GetCellString(4, 3, 1), QStringLiteral("02"));
    cell.SetCurSheet(0);
    cell.MoveToCell(2, 3);
    handed.clear();
    QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCellString(2, 3, 1), QStringLiteral("cash"));
    EXPECT_EQ(cell.GetCellString(4, 3, 1), QStringLiteral("01"));
    EXPECT_EQ(handed, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("bank"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("kept"));
    cell.EnableUndo(0);
}

// A cut by either key copies the cell and is one step: one undo brings back the cell it emptied.
TEST_F(TCellInput, ACutIsUndoneInOneStep) {
    const QString clipboard = QApplication::clipboard()->text();
    cell.EnableUndo(1);
    for (const auto &[k, mods] : {std::pair{Qt::Key_X, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                  std::pair{Qt::Key_Delete, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        SCOPED_TRACE(QKeySequence(k | mods).toString().toStdString());
        cell.SetCellString(1, 2, 0, QStringLiteral("a"));
        cell.MoveToCell(1, 2);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&cell, k, mods);
        EXPECT_EQ(cell.GetCellString(1, 2, 0), QString());
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a"));
        QTest::keyClick(&cell, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell.GetCellString(1, 2, 0), QStringLiteral("a"));
    }
    cell.EnableUndo(0);
    QApplication::clipboard()->setText(clipboard);
}

// A cut in a workbook that takes no input copies nothing and empties nothing, the code of a
// declared name included.
TEST_F(TCellInput, ACutInAReadOnlyWorkbookLeavesClipboardNameAndCode) {
    const QString clipboard = QApplication::clipboard()->text();
    cell.SetDropCodeCell(2, 3, 0, 4, 3);
    cell.SetDropCellName(2, 3, 0, QStringLiteral("cash"), QStringLiteral("01"));
    cell.MoveToCell(2, 3);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    cell.SetWorkbookReadonly(true);
    QTest::keyClick(&cell, Qt::Key_X, Qt::ControlModifier);
    cell.SetWorkbookReadonly(false);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(cell.GetCellString(2, 3, 0), QStringLiteral("cash"));
    EXPECT_EQ(cell.GetCellString(4, 3, 0), QStringLiteral("01"));
    QApplication::clipboard()->setText(clipboard);
}

}  // namespace

// Key and mouse events as the window system delivers them: to the window, then to whichever
// widget holds the focus (the cell editor while a cell is being edited), inside a form.
class TCellInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        form.resize(700, 400);
        cell = new TCell(&form);
        cell->setGeometry(0, 0, 700, 400);
        form.show();
        ASSERT_TRUE(qx::testing::waitUntilExposed(&form));
        form.activateWindow();
        cell->setFocus();
        QApplication::processEvents();
    }
    QWindow *window() { return form.windowHandle(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(window(), k, mods); }
    void key(char c, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(window(), c, mods); }
    // What an input method hands over when the operator picks a character.
    void commitText(const QString &text) {
        QInputMethodEvent ev;
        ev.setCommitString(text);
        QApplication::sendEvent(QGuiApplication::focusObject(), &ev);
    }
    void click(int col, int row) { QTest::mouseClick(cell->viewport(), Qt::LeftButton, {}, cell->cellRect(col, row).center()); }
    QWidget form;
    TCell *cell = nullptr;
};

TEST_F(TCellInWindow, ModifierKeysShortcutsAndInputMethodDuringAnEdit) {
    QApplication::clipboard()->clear();
    key('a');
    ASSERT_TRUE(cell->isEditing());
    // Shift and Ctrl alone, then with letters: the editor leaves the bare modifier unhandled.
    QTest::keyPress(window(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyRelease(window(), Qt::Key_Shift, Qt::NoModifier);
    key('B', Qt::ShiftModifier);
    QTest::keyPress(window(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyRelease(window(), Qt::Key_Control, Qt::NoModifier);
    key(Qt::Key_Alt, Qt::AltModifier);
    key('k', Qt::ControlModifier);   // no shortcut of the editor
    key('a', Qt::ControlModifier);
    key('c', Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("aB"));
    key(Qt::Key_End);
    key('v', Qt::ControlModifier);
    commitText(QStringLiteral("次"));
    EXPECT_TRUE(cell->isEditing());
    key(Qt::Key_Tab);
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(cell->GetCellString(1, 1, 0), QStringLiteral("aBaB次"));
    EXPECT_EQ(cell->GetCurrentCol(), 2);

    // Esc drops the edit; Enter keeps it and moves down; an input method starts an edit too.
    key('x');
    key(Qt::Key_Shift, Qt::ShiftModifier);
    key(Qt::Key_Escape);
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(cell->GetCellString(2, 1, 0), QString());
    commitText(QStringLiteral("税"));
    key('Q', Qt::ShiftModifier);
    key(Qt::Key_Return);
    EXPECT_EQ(cell->GetCellString(2, 1, 0), QStringLiteral("税Q"));
    EXPECT_EQ(cell->GetCurrentRow(), 2);

    // Outside an edit Ctrl+C and Ctrl+V copy and paste cells.
    cell->MoveToCell(2, 1);
    key('c', Qt::ControlModifier);
    cell->MoveToCell(3, 3);
    key('v', Qt::ControlModifier);
    EXPECT_EQ(cell->GetCellString(3, 3, 0), QStringLiteral("税Q"));
}

TEST_F(TCellInWindow, ClickingAnotherCellWhileTypingSendsTheNextKeysThere) {
    cellview::sample::fillSampleForm(cell->workbook());
    // A click that does not move the cursor (a column header, a button cell) still ends the edit.
    cell->MoveToCell(2, 5);
    key('a');
    commitText(QStringLiteral("次"));
    ASSERT_TRUE(cell->isEditing());
    const QRect header = cell->cellRect(3, 5);
    QTest::mouseClick(cell->viewport(), Qt::LeftButton, {}, QPoint(header.center().x(), 2));
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(cell->GetCellString(2, 5, 0), QStringLiteral("a次"));

    cell->MoveToCell(2, 6);
    key('c');
    QTest::mousePress(cell->viewport(), Qt::LeftButton, {}, cell->cellRect(6, 11).center());   // a button cell
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(cell->GetCellString(2, 6, 0), QStringLiteral("c"));
    QTest::mouseRelease(cell->viewport(), Qt::LeftButton, {}, cell->cellRect(6, 11).center());

    // Another cell: the edit is kept, the next characters go to the clicked cell.
    cell->MoveToCell(2, 7);
    key('b');
    click(2, 8);
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(cell->GetCellString(2, 7, 0), QStringLiteral("b"));
    commitText(QStringLiteral("次"));
    key(Qt::Key_Tab);
    EXPECT_EQ(cell->GetCellString(2, 7, 0), QStringLiteral("b"));
    EXPECT_EQ(cell->GetCellString(2, 8, 0), QStringLiteral("次"));
}

namespace tcell_tab_test {

// A form of a box, a sheet and a box, in that order of Tab.
struct TabForm {
    QWidget form;
    QLineEdit *before = new QLineEdit(&form);
    TCell *sheet = new TCell(&form);
    QLineEdit *after = new QLineEdit(&form);
    TabForm() {
        auto *layout = new QVBoxLayout(&form);
        for (QWidget *w : std::initializer_list<QWidget *>{before, sheet, after}) layout->addWidget(w);
    }
    void show() {
        form.resize(700, 400);
        form.show();
        form.activateWindow();
        QApplication::processEvents();
    }
};

// Tab goes along the row and, from its last cell, on to the next control of the form (Shift+Tab
// from the first cell to the one before); an edit open there is kept. A move the form refuses
// keeps the focus in the sheet.
TEST(TCellTab, TabLeavesTheSheetOnlyWhereNoCellIsLeft) {
    TabForm f;
    auto [before, sheet, after] = std::tuple(f.before, f.sheet, f.after);
    f.show();
    const int last = sheet->GetCols(0) - 1;
    ASSERT_GT(last, 2);

    sheet->setFocus();
    sheet->MoveToCell(last - 1, 2);
    QTest::keyClick(sheet, Qt::Key_Tab);
    EXPECT_EQ(sheet->GetCurrentCol(), last);
    EXPECT_EQ(QApplication::focusWidget(), sheet);
    QTest::keyClick(sheet, Qt::Key_7);
    ASSERT_TRUE(sheet->isEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(sheet->GetCellString(last, 2, 0), QStringLiteral("7"));
    EXPECT_EQ(sheet->GetCurrentCol(), last);

    sheet->setFocus();
    sheet->MoveToCell(2, 2);
    QTest::keyClick(sheet, Qt::Key_Backtab);
    EXPECT_EQ(sheet->GetCurrentCol(), 1);
    EXPECT_EQ(QApplication::focusWidget(), sheet);
    QTest::keyClick(sheet, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);

    // The form refuses the move: the cursor and the focus stay.
    QObject::connect(sheet, &TCell::OnAllowMove, [](int, int, int, int, int &approve) { approve = 0; });
    sheet->setFocus();
    QTest::keyClick(sheet, Qt::Key_Tab);
    EXPECT_EQ(sheet->GetCurrentCol(), 1);
    EXPECT_EQ(QApplication::focusWidget(), sheet);
}

// A form of five columns and four rows: a title row, then labels (locked) beside the cells the
// operator types into. Row 2 takes typing in columns 3 and 5 (column 4 takes typing but is
// hidden), row 4 in the merged range of columns 2-3, row 1 (hidden) in column 5; everything else
// is locked.
TEST(TCellTab, TheKeysComeToCellsThatTakeTypingAndTabPassesTheRest) {
    TabForm f;
    auto [before, sheet, after] = std::tuple(f.before, f.sheet, f.after);
    ASSERT_TRUE(sheet->workbook().setCols(0, 6));
    ASSERT_TRUE(sheet->workbook().setRows(0, 5));
    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= 5; ++col) sheet->SetCellInput(col, row, 0, 5);
    for (const QPoint c : {QPoint(5, 1), QPoint(3, 2), QPoint(4, 2), QPoint(5, 2), QPoint(2, 4)})
        sheet->SetCellInput(c.x(), c.y(), 0, 1);
    sheet->SetCellString(1, 1, 0, QStringLiteral("开具"));
    sheet->SetColWidth(1, 0, 4, 0);
    sheet->SetRowHeight(1, 0, 1, 0);
    sheet->MergeCells(2, 4, 3, 4);
    f.show();
    const auto at = [&] { return QPoint(sheet->GetCurrentCol(), sheet->GetCurrentRow()); };
    ASSERT_EQ(at(), QPoint(1, 1));

    // The keys reach the sheet first (Tab from the control before): its first cell that takes
    // typing, not the title.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet);
    EXPECT_EQ(at(), QPoint(3, 2));
    // Tab passes the hidden column; from the row's last input it leaves the sheet, an edit kept.
    QTest::keyClick(sheet, Qt::Key_Tab);
    EXPECT_EQ(at(), QPoint(5, 2));
    QTest::keyClick(sheet, Qt::Key_8);
    ASSERT_TRUE(sheet->isEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(sheet->GetCellString(5, 2, 0), QStringLiteral("8"));
    // Shift+Tab back (the focus coming by Shift+Tab, the sheet's own tab bar aside): the cursor
    // where it was, then the row's inputs backwards, then the control before (the labels of
    // columns 1 and 2 are passed).
    sheet->setFocus(Qt::BacktabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), sheet);
    EXPECT_EQ(at(), QPoint(5, 2));
    QTest::keyClick(sheet, Qt::Key_Backtab);
    EXPECT_EQ(at(), QPoint(3, 2));
    QTest::keyClick(sheet, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(at(), QPoint(3, 2));

    // Shift+Tab into a sheet whose cursor is on a label: its last input (the merged range's
    // first cell, not the cell the range covers).
    sheet->MoveToCell(5, 4);
    after->setFocus();
    sheet->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(at(), QPoint(2, 4));
    // From a merged input Tab leaves past the range (the rest of the row is locked).
    QTest::keyClick(sheet, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);

    // A click on a label puts the cursor there, and the window coming back to the front keeps it.
    const QRect label = sheet->cellRect(1, 3);
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, label.center());
    ASSERT_EQ(QApplication::focusWidget(), sheet);
    EXPECT_EQ(at(), QPoint(1, 3));
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(sheet, &back);
    EXPECT_EQ(at(), QPoint(1, 3));
    // Tab from a label goes to the row's next input; a row without one is left at once.
    QTest::keyClick(sheet, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    sheet->setFocus();
    sheet->MoveToCell(1, 2);
    QTest::keyClick(sheet, Qt::Key_Tab);
    EXPECT_EQ(at(), QPoint(3, 2));

    // A read-only workbook (a report, a list) has no cell to type into: the cursor stays where it
    // is, the arrows move it, and it is one stop of Tab either way, wherever the cursor stands.
    before->setFocus();
    sheet->MoveToCell(1, 1);
    sheet->SetWorkbookReadonly(true);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet);
    EXPECT_EQ(at(), QPoint(1, 1));
    QTest::keyClick(sheet, Qt::Key_Down);
    QTest::keyClick(sheet, Qt::Key_Right);
    EXPECT_EQ(at(), QPoint(2, 2));
    QTest::keyClick(sheet, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    sheet->setFocus(Qt::BacktabFocusReason);   // back past the sheet's own tab bar
    EXPECT_EQ(at(), QPoint(2, 2));
    QTest::keyClick(sheet, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
}

// Ending an edit (Enter, Tab along the row, Esc) keeps the focus in the sheet all along: the
// control after the sheet never gets it, not even for an instant, so nothing that runs as the
// focus enters that control runs.
TEST(TCellTab, EndingAnEditNeverLendsTheFocusToTheNextControl) {
    TabForm f;
    f.sheet->ShowSheetLabel(0, 0);   // without the tab row the box after is next in the chain
    f.show();
    int entered = 0;
    const auto watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget *, QWidget *now) {
        if (now == f.after) ++entered;
    });
    for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Escape}) {
        SCOPED_TRACE(end);
        f.sheet->setFocus();
        QTest::keyClick(f.sheet, Qt::Key_7);
        ASSERT_TRUE(f.sheet->isEditing());
        QTest::keyClick(QApplication::focusWidget(), end);
        EXPECT_FALSE(f.sheet->isEditing());
        EXPECT_EQ(QApplication::focusWidget(), f.sheet);
        EXPECT_EQ(entered, 0);
    }
    QObject::disconnect(watch);
}

// A sheet given the keys as its window first comes to the front starts on its first input: the
// first focus counts whatever reason it came with.
TEST(TCellTab, AnOpenedSheetStartsOnItsFirstInput) {
    TCell sheet;
    ASSERT_TRUE(sheet.workbook().setCols(0, 4));
    ASSERT_TRUE(sheet.workbook().setRows(0, 4));
    for (int col = 1; col <= 3; ++col) sheet.SetCellInput(col, 1, 0, 5);
    sheet.SetCellInput(1, 2, 0, 5);
    sheet.show();
    QApplication::processEvents();
    ASSERT_EQ(sheet.GetCurrentCol(), 1);
    QFocusEvent first(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&sheet, &first);
    EXPECT_EQ(QPoint(sheet.GetCurrentCol(), sheet.GetCurrentRow()), QPoint(2, 2));
}

}  // namespace tcell_tab_test
