#pragma once
// Picks as the operator makes them: a drop-list cell of a sheet (F4 on the cell, a click on the
// item), a row of a list dragged to (the button pressed at one place, held down to another, let
// go there); what a sheet holds, to tell whether a step left it as it was; and the walk of a
// sheet's drop-list cells picked with the database locked; the cells a drop cell's pick writes and
// the ways the operator changes a drop cell.
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/testing/Faults.h"
#include "qx/ui/Dialogs.h"

#include <QAbstractItemView>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QTest>

namespace qx::testing {

// Opens the drop list of (col, row) with F4 and clicks `item`; false when the list does not open
// or holds no such item. The cursor is moved to the cell first unless `cursorThere`.
inline bool pickFromDropList(cellview::TCell &sheet, int col, int row, const QString &item, bool cursorThere = false) {
    if (!cursorThere) {
        sheet.setFocus();
        sheet.MoveToCell(col, row);
        if (sheet.GetCurrentCol() != col || sheet.GetCurrentRow() != row) return false;
    }
    QTest::keyClick(&sheet, Qt::Key_F4);
    // The list opened now (one closed before may wait for its deletion still).
    QListWidget *list = nullptr;
    for (QListWidget *open : sheet.findChildren<QListWidget *>(QStringLiteral("qx_droplist")))
        if (open->isVisible()) list = open;
    if (!list) return false;
    const QList<QListWidgetItem *> found = list->findItems(item, Qt::MatchExactly);
    if (found.isEmpty()) {
        QTest::keyClick(list, Qt::Key_Escape);
        return false;
    }
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    return true;
}

// The button pressed at `from` in the view, held down to `to` and let go there.
inline void dragInView(QAbstractItemView *view, QPoint from, QPoint to) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
}

// Every cell of every sheet that holds a text or a drop list: "sheet:col:row" -> text and items.
inline QMap<QString, QString> sheetContents(const cell::Workbook &wb) {
    QMap<QString, QString> out;
    for (int s = 0; s < wb.sheetCount(); ++s)
        wb.sheet(s).forEachCell([&](int col, int row, const cell::Cell &) {
            const QString text = wb.cellString(col, row, s);
            const QStringList items = wb.inputRule(col, row, s).dropItems;
            if (text.isEmpty() && items.isEmpty()) return;
            out.insert(QStringLiteral("%1:%2:%3").arg(s).arg(col).arg(row), text + QLatin1Char('|') + items.join(QLatin1Char(',')));
        });
    return out;
}

// The cells whose contents differ between `a` and `b`, as "sheet:col:row a -> b".
inline QStringList changedCells(const QMap<QString, QString> &a, const QMap<QString, QString> &b) {
    QStringList out;
    QStringList keys = a.keys() + b.keys();
    keys.removeDuplicates();
    for (const QString &k : keys)
        if (a.value(k) != b.value(k)) out << k + QLatin1Char(' ') + a.value(k) + QStringLiteral(" -> ") + b.value(k);
    return out;
}

// The cells ("col:row") that a pick of the drop cell (col, row) writes besides itself: those that
// two of its items picked in turn leave different (a cell the template computes is not written by
// the pick). None when it has fewer than two items or takes no pick.
inline QStringList writtenByPick(cellview::TCell &sheet, int col, int row) {
    const QStringList items = sheet.workbook().inputRule(col, row, 0).dropItems;
    if (items.size() < 2 || !pickFromDropList(sheet, col, row, items[0])) return {};
    const auto first = sheetContents(sheet.workbook());
    EXPECT_TRUE(pickFromDropList(sheet, col, row, items[1], true));
    const auto second = sheetContents(sheet.workbook());
    QStringList written;
    for (const QString &key : first.keys() + second.keys()) {
        const QString at = key.section(QLatin1Char(':'), 1);
        const int c = at.section(QLatin1Char(':'), 0, 0).toInt(), r = at.section(QLatin1Char(':'), 1, 1).toInt();
        if (first.value(key) != second.value(key) && sheet.GetFormula(c, r, 0).isEmpty() && (c != col || r != row) &&
            !written.contains(at))
            written << at;
    }
    return written;
}

// The drop cells of the first sheet the operator can change whose pick writes another cell, each
// with the cells ("col:row") it writes.
inline QMap<std::pair<int, int>, QStringList> fillingDropCells(cellview::TCell &sheet) {
    const cell::Workbook &wb = sheet.workbook();
    QList<std::pair<int, int>> drops;
    wb.sheet(0).forEachCell([&](int col, int row, const cell::Cell &) {
        if (!wb.inputRule(col, row, 0).dropItems.isEmpty() && !wb.inputRule(col, row, 0).locked()) drops << std::pair(col, row);
    });
    QMap<std::pair<int, int>, QStringList> filling;
    for (const auto &[col, row] : drops)
        if (const QStringList w = writtenByPick(sheet, col, row); !w.isEmpty()) filling.insert({col, row}, w);
    return filling;
}

// The program's own writes to each drop cell that fills another (`filling`, with the cells its pick
// writes): the cell is declared with the cell of its code, which is one its pick writes, and a name
// written through the sheet (another item, an emptied cell, a cleared area) leaves that code empty,
// while a name written with its code keeps the code. Each write starts from a pick of the first item.
inline void expectProgramWritesKeepNamesAndCodes(cellview::TCell &sheet, const QMap<std::pair<int, int>, QStringList> &filling) {
    const cell::Workbook &wb = sheet.workbook();
    for (auto it = filling.begin(); it != filling.end(); ++it) {
        const auto [col, row] = it.key();
        SCOPED_TRACE(QStringLiteral("(%1,%2)").arg(col).arg(row).toStdString());
        const auto code = wb.dropCodeCell(col, row, 0);
        ASSERT_TRUE(code.has_value()) << "no code cell declared";
        EXPECT_TRUE(it.value().contains(QStringLiteral("%1:%2").arg(code->col).arg(code->row)))
            << "the declared code cell " << code->col << ":" << code->row << " is not what the pick writes: "
            << it.value().join(QLatin1Char(' ')).toStdString();
        const QStringList items = wb.inputRule(col, row, 0).dropItems;
        const std::vector<std::pair<const char *, std::function<void()>>> writes{
            {"another name", [&] { sheet.SetCellString(col, row, 0, items.value(1)); }},
            {"emptied", [&] { sheet.SetCellString(col, row, 0, QString()); }},
            {"cleared", [&] { sheet.ClearArea(col, row, col, row, 0, 1); }},
        };
        for (const auto &[what, write] : writes) {
            SCOPED_TRACE(what);
            ASSERT_TRUE(pickFromDropList(sheet, col, row, items.value(0)));
            ASSERT_FALSE(sheet.GetCellString(code->col, code->row, 0).trimmed().isEmpty()) << "the pick wrote no code";
            write();
            EXPECT_EQ(sheet.GetCellString(code->col, code->row, 0), QString());
        }
        ASSERT_TRUE(pickFromDropList(sheet, col, row, items.value(0)));
        sheet.SetDropCellName(col, row, 0, items.value(1), QStringLiteral("X1"));
        EXPECT_EQ(sheet.GetCellString(code->col, code->row, 0), QStringLiteral("X1"));
    }
}

// A change the operator makes to a drop cell, by each of the ways the sheet offers: a pick, Delete,
// Backspace, F2 and the text removed, a paste, a cut (Ctrl+X, Shift+Delete), a pick taken back
// with Ctrl+Z.
struct DropCellAction {
    const char *what;
    // Changes the drop cell (col, row); `other` is an item it does not show.
    std::function<void(cellview::TCell &, int col, int row, const QString &other)> act;
};

inline void keyAtCell(cellview::TCell &s, int col, int row, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    s.setFocus();
    s.MoveToCell(col, row);
    QTest::keyClick(&s, key, mods);
}

inline const std::vector<DropCellAction> &dropCellActions() {
    static const std::vector<DropCellAction> actions{
        {"picked", [](cellview::TCell &s, int col, int row, const QString &other) { EXPECT_TRUE(pickFromDropList(s, col, row, other)); }},
        {"Delete", [](cellview::TCell &s, int col, int row, const QString &) { keyAtCell(s, col, row, Qt::Key_Delete); }},
        {"Backspace", [](cellview::TCell &s, int col, int row, const QString &) { keyAtCell(s, col, row, Qt::Key_Backspace); }},
        {"F2, emptied", [](cellview::TCell &s, int col, int row, const QString &) {
             keyAtCell(s, col, row, Qt::Key_F2);
             if (auto *editor = s.findChild<QLineEdit *>(); editor && editor->isVisible()) {
                 editor->clear();
                 QTest::keyClick(editor, Qt::Key_Return);
             }
         }},
        {"pasted", [](cellview::TCell &s, int col, int row, const QString &other) {
             QApplication::clipboard()->setText(other);
             keyAtCell(s, col, row, Qt::Key_V, Qt::ControlModifier);
         }},
        {"cut", [](cellview::TCell &s, int col, int row, const QString &) { keyAtCell(s, col, row, Qt::Key_X, Qt::ControlModifier); }},
        {"cut by Shift+Delete", [](cellview::TCell &s, int col, int row, const QString &) {
             keyAtCell(s, col, row, Qt::Key_Delete, Qt::ShiftModifier);
         }},
        {"picked, then undone", [](cellview::TCell &s, int col, int row, const QString &other) {
             EXPECT_TRUE(pickFromDropList(s, col, row, other));
             keyAtCell(s, col, row, Qt::Key_Z, Qt::ControlModifier);
         }},
    };
    return actions;
}

struct WalkResult {
    int undone = 0;       // picks whose look-up failed, undone whole
    QStringList undoneAt;
};

// Picks each drop-list cell of `sheet` twice: a first item with the database at hand, then
// another while it is locked. A locked pick that is said must leave every cell as the first pick
// left it; one that is not said needed no look-up.
inline WalkResult walkDropCells(cellview::TCell &sheet, ui::ScriptedDialogs &dialogs, const QString &name) {
    WalkResult result;
    const cell::Workbook &wb = sheet.workbook();
    const int s = sheet.GetCurSheet();
    // The next drop-list cell not picked yet, row by row: a pick may give other cells their lists
    // (a trade class the lists of its items).
    QList<std::pair<int, int>> picked;
    const auto next = [&]() -> std::optional<std::pair<int, int>> {
        std::optional<std::pair<int, int>> found;
        wb.sheet(s).forEachCell([&](int col, int row, const cell::Cell &) {
            if (wb.inputRule(col, row, s).dropItems.isEmpty() || picked.contains(std::pair(col, row))) return;
            if (!found || std::pair(row, col) < std::pair(found->second, found->first)) found = std::pair(col, row);
        });
        return found;
    };
    while (const auto at = next()) {
        const auto [col, row] = *at;
        picked << *at;
        const QStringList items = wb.inputRule(col, row, s).dropItems;
        const QString where = name + QStringLiteral(" (%1,%2)").arg(col).arg(row);
        SCOPED_TRACE(where.toStdString());
        dialogs.clear();
        if (!pickFromDropList(sheet, col, row, items.first())) continue;  // a cell the operator cannot change
        dialogs.clear();
        const QString second = items.value(1, items.first());
        const auto before = sheetContents(wb);
        bool said = false;
        {
            DatabaseFault locked(DatabaseFault::Locked);
            EXPECT_TRUE(pickFromDropList(sheet, col, row, second, true));
            said = locked.hits() > 0;
            if (said) {
                EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
                EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("原因："))) << dialogs.lastMessage().toStdString();
                EXPECT_EQ(changedCells(before, sheetContents(wb)), QStringList()) << "the failed pick of " << second.toStdString();
            } else {
                EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
            }
        }
        if (said) {
            ++result.undone;
            result.undoneAt << where;
        }
    }
    return result;
}

}  // namespace qx::testing
