// The control's operation set over a workbook without a screen: where the operations add
// something to the workbook's own calls (units, argument orders, answers, the cursor).
#include "qx/cell/SheetOps.h"

#include "qx/cell/FormDisplay.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace qx::cell;

namespace {

// Two sheets of 8 columns and 20 rows.
struct TwoSheets : ::testing::Test {
    WorkbookOps ops;
    // Inserting one sheet at index 1 gives the two sheets, 0 and 1, that each test reads; every
    // test starts on sheet 0.
    void SetUp() override { ops.InsertSheet(1, 1); }
};

TEST_F(TwoSheets, SizesTakeAndAnswerPixelsOrTenthsOfAMillimetre) {
    ops.SetColWidth(0, 254, 2, 0);   // 25.4 mm = one inch = 96 pixels
    EXPECT_EQ(ops.workbook().colWidth(0, 2), 96);
    // The first argument picks the unit: 1 answers the pixels the workbook stores, and 0 turns
    // them back into tenths of a millimetre, so 96 px reads as 254.
    EXPECT_EQ(ops.GetColWidth(1, 2, 0), 96);
    EXPECT_EQ(ops.GetColWidth(0, 2, 0), 254);
    // Set in pixels, so the workbook keeps 30 as given; in tenths of a millimetre it reads 30 / 96
    // * 254 = 79.4, answered as 79.
    ops.SetRowHeight(1, 30, 3, 0);
    EXPECT_EQ(ops.GetRowHeight(1, 3, 0), 30);
    EXPECT_EQ(ops.GetRowHeight(0, 3, 0), 79);   // 30 px = 7.94 mm
    EXPECT_EQ(ops.GetColWidth(1, 2, 7), 0);     // no such sheet
}

// A form's display sets what it names on the workbook and on every sheet, and keeps what it
// leaves empty.
TEST_F(TwoSheets, FormDisplaySetsWhatItNamesAndKeepsTheRest) {
    // With no display named, the form turns off every editing allowance and every label and line
    // on both sheets, leaves cell tips on and sets the border to 0.
    showAsForm(ops);
    const WorkbookOptions &o = ops.workbook().options();
    EXPECT_FALSE(o.readOnly);
    EXPECT_FALSE(o.allowDragdrop);
    EXPECT_FALSE(o.allowPaste);
    EXPECT_FALSE(o.allowExtend);
    EXPECT_FALSE(o.allowSizeColInGrid);
    EXPECT_FALSE(o.allowSizeRowInGrid);
    EXPECT_TRUE(o.showCellTip);
    EXPECT_EQ(o.border, 0);
    EXPECT_FALSE(o.showPageBreak);
    // Every sheet is checked, not only the current one.
    for (int s : {0, 1}) {
        const SheetView &v = ops.workbook().view(s);
        EXPECT_FALSE(v.showSheetLabel || v.showTopLabel || v.showSideLabel || v.showGridLine || v.showFixedLines) << s;
    }

    // These settings come before the second display, so the checks below show which of them it
    // overrides and which it keeps.
    ops.SetAllowPaste(true);
    ops.SetAllowSizeRowInGrid(true);
    ops.SetBorder(1);
    ops.ShowFixedLines(1, 1);
    ops.SetSelectMode(1, 3);
    ops.SetScreenScale(1, 2.0);
    // Emptying allowPaste and allowSizeRowInGrid, and clearing hideBorder, makes the print display
    // leave paste, row sizing and the border of 1 as they were.
    FormDisplay how = kPrintDisplay;
    how.allowPaste.reset();
    how.allowSizeRowInGrid.reset();
    how.hideBorder = false;
    showAsForm(ops, how);
    EXPECT_TRUE(o.readOnly);
    EXPECT_TRUE(o.allowPaste);
    EXPECT_TRUE(o.allowSizeRowInGrid);
    EXPECT_FALSE(o.allowSizeColInGrid);
    EXPECT_EQ(o.border, 1);
    // The fixed lines turned on for sheet 1 stay on, while its select mode of 3 and scale of 2.0
    // go back to 0 and 1.0.
    EXPECT_TRUE(ops.workbook().view(1).showFixedLines);
    EXPECT_EQ(ops.workbook().view(1).selectMode, 0);
    EXPECT_DOUBLE_EQ(ops.workbook().view(1).screenScale, 1.0);
}

TEST_F(TwoSheets, MarginsAreSetTopLeftRightBottomAndReadLeftTopRightBottom) {
    // The margins are set on every sheet at once, so the loop finds them on both sheets; -5 is
    // stored as 0, and index 4 names no margin and answers -1.
    ops.PrintSetMargin(10, 20, 30, -5);
    for (int sheet : {0, 1}) {
        ops.SetCurSheet(sheet);
        EXPECT_EQ(ops.PrintGetMargin(0), 20);
        EXPECT_EQ(ops.PrintGetMargin(1), 10);
        EXPECT_EQ(ops.PrintGetMargin(2), 30);
        EXPECT_EQ(ops.PrintGetMargin(3), 0);   // a negative margin is none
        EXPECT_EQ(ops.PrintGetMargin(4), -1);
    }
    // The corners are given far corner first and come back lowest column and row first: 5,6,2,3
    // reads as 2,3,5,6.
    ops.PrintRange(5, 6, 2, 3);
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    ops.GetPrintRangeEx(1, c1, r1, c2, r2);
    EXPECT_EQ(std::vector<int>({c1, r1, c2, r2}), std::vector<int>({2, 3, 5, 6}));
}

TEST_F(TwoSheets, MergeRangeAnswersOneWithTheRangeOnlyInsideAMergeOfTheCurrentSheet) {
    // As with the print range, the corners are put in order, so this merge covers columns 2 to 4
    // and rows 3 to 5.
    ops.MergeCells(4, 5, 2, 3);
    int c1 = -1, r1 = -1, c2 = -1, r2 = -1;
    // Cell (3,4) lies inside the merge, so the call answers 1 and fills all four outputs.
    EXPECT_EQ(ops.GetMergeRange(3, 4, c1, r1, c2, r2), 1);
    EXPECT_EQ(std::vector<int>({c1, r1, c2, r2}), std::vector<int>({2, 3, 4, 5}));
    c1 = r1 = c2 = r2 = -1;
    // Outside any merge the call answers 0 and leaves the outputs untouched, which is why c1 keeps
    // its -1.
    EXPECT_EQ(ops.GetMergeRange(5, 5, c1, r1, c2, r2), 0);
    EXPECT_EQ(c1, -1);
    ops.SetCurSheet(1);
    // The merge belongs to sheet 0, so on sheet 1 the same cell is in no merge.
    EXPECT_EQ(ops.GetMergeRange(3, 4, c1, r1, c2, r2), 0);
}

TEST_F(TwoSheets, TheCursorIsKeptPerSheetAndFollowsRowChanges) {
    ops.MoveToCell(3, 10);
    EXPECT_EQ(ops.GetCurrentCol(), 3);
    EXPECT_EQ(ops.GetCurrentRow(), 10);
    // A sheet not yet visited has its cursor on row 1.
    ops.SetCurSheet(1);
    EXPECT_EQ(ops.GetCurrentRow(), 1);
    ops.MoveToCell(99, -4);   // kept within the sheet
    // Column 99 is held to GetCols(1) - 1, the last column, and row -4 to row 1.
    EXPECT_EQ(ops.GetCurrentCol(), ops.GetCols(1) - 1);
    EXPECT_EQ(ops.GetCurrentRow(), 1);
    ops.SetCurSheet(0);
    // Sheet 0 gets back the row 10 it had before the switch.
    EXPECT_EQ(ops.GetCurrentRow(), 10);

    // The two rows go in at row 4, above the cursor on row 10, so the cursor moves down to 12.
    ops.InsertRow(4, 2, 0);
    EXPECT_EQ(ops.GetCurrentRow(), 12);
    // Rows 11 to 13 go, and they include the cursor's row 12, so the cursor stays on row 11.
    ops.DeleteRow(11, 3, 0);   // the cursor's row goes: it stays where the rows were
    EXPECT_EQ(ops.GetCurrentRow(), 11);
    ops.InsertRow(1, 5, 1);    // another sheet: this cursor stays
    EXPECT_EQ(ops.GetCurrentRow(), 11);

    // The corners come in any order, so the merge spans columns 2 to 4 and rows 2 to 3.
    ops.MergeCells(2, 2, 4, 3);
    ops.MoveToCell(4, 3);   // a merged range is entered at its top-left
    EXPECT_EQ(ops.GetCurrentCol(), 2);
    EXPECT_EQ(ops.GetCurrentRow(), 2);
    ops.SetCellString(2, 2, 0, QStringLiteral("x"));
    ops.SetCellString(3, 4, 0, QStringLiteral("y"));
    // After the move the cursor is on (2,2); cell (3,4) lies below the merge and keeps its text.
    ops.Clear(1);   // the cursor cell only
    EXPECT_EQ(ops.GetCellString(2, 2, 0), QString());
    EXPECT_EQ(ops.GetCellString(3, 4, 0), QStringLiteral("y"));
}

// A drop cell declared with the cell of its code keeps no code beside a name it no longer shows,
// whatever write of the sheet changes the name; a write that leaves the name as it was, or writes
// the code with it, keeps the code. Writes held together (a stored record read code first) pair
// at their end.
TEST_F(TwoSheets, AWriteThatChangesADeclaredNameEmptiesItsCode) {
    ops.SetDroplistCell(2, 3, 0, QStringLiteral("现金\n转帐"), 4);
    // Cell (4,3) is declared the code cell of drop cell (2,3) on sheet 0.
    ops.SetDropCodeCell(2, 3, 0, 4, 3);
    // The name is written before the code, so each case starts from the name 现金 with the code 01,
    // whatever the case before it did.
    const auto named = [&](const QString &name, const QString &code) {
        ops.SetCellString(2, 3, 0, name);
        ops.SetCellString(4, 3, 0, code);
    };
    // The source cell is emptied after the copy, so a paste can only bring in the copied text.
    const auto copyOf = [&](const QString &text) {
        ops.SetCellString(6, 10, 0, text);
        ops.CopyRange(6, 10, 6, 10);
        ops.SetCellString(6, 10, 0, QString());
    };
    // The drop cell declared only within a hold, between the writes `first` and `then`.
    const auto declaredWithin = [&](const std::function<void()> &first, const std::function<void()> &then) {
        // A code cell of 0,0 removes the declaration, so the cell is declared only inside the
        // hold.
        ops.SetDropCodeCell(2, 3, 0, 0, 0);
        // The hold lasts until the lambda returns, and the name and code written inside it are
        // paired only then.
        const SheetOps::NamesTogether together(ops);
        first();
        ops.SetDropCodeCell(2, 3, 0, 4, 3);
        then();
    };
    // These build writes that run later, so declaredWithin can place them before or after the
    // declaration.
    const auto name = [&](const char *text) { return [this, text] { ops.SetCellString(2, 3, 0, QString::fromUtf8(text)); }; };
    const auto code = [&](const char *text) { return [this, text] { ops.SetCellString(4, 3, 0, QString::fromUtf8(text)); }; };
    const auto nothing = [] {};
    struct Case {
        const char *what;
        std::function<void()> write;
        QString name, code;   // what the two cells hold after it
    };
    // Only writes that leave the name as 现金 keep 01, along with writes that give the code too;
    // "another sheet" writes sheet 1 and leaves sheet 0's pair as it was.
    const std::vector<Case> cases{
        {"another name", [&] { ops.SetCellString(2, 3, 0, QStringLiteral("转帐")); }, QStringLiteral("转帐"), QString()},
        {"the same name", [&] { ops.SetCellString(2, 3, 0, QStringLiteral("现金")); }, QStringLiteral("现金"), QStringLiteral("01")},
        {"emptied", [&] { ops.SetCellString(2, 3, 0, QString()); }, QString(), QString()},
        {"a number", [&] { ops.SetCellDouble(2, 3, 0, 7); }, QStringLiteral("7"), QString()},
        {"a formula", [&] { ops.SetFormula(2, 3, 0, QStringLiteral("1+1")); }, QStringLiteral("2"), QString()},
        {"an area cleared", [&] { ops.ClearArea(1, 1, 3, 5, 0, 1); }, QString(), QString()},
        {"an area over name and code", [&] { ops.ClearArea(1, 1, 5, 5, 0, 0); }, QString(), QString()},
        {"the cursor cell cleared", [&] { ops.MoveToCell(2, 3); ops.Clear(1); }, QString(), QString()},
        {"pasted over", [&] { copyOf(QStringLiteral("转帐")); ops.Paste(2, 3, 1, 0, 0); }, QStringLiteral("转帐"), QString()},
        {"name and code", [&] { ops.SetDropCellName(2, 3, 0, QStringLiteral("转帐"), QStringLiteral("04")); },
         QStringLiteral("转帐"), QStringLiteral("04")},
        {"code first, held together", [&] {
             // The hold puts off the check to its end, so the name's change does not empty the
             // code written just before it.
             const SheetOps::NamesTogether together(ops);
             ops.SetCellString(4, 3, 0, QStringLiteral("04"));
             ops.SetCellString(2, 3, 0, QStringLiteral("转帐"));
         }, QStringLiteral("转帐"), QStringLiteral("04")},
        {"a name alone, held together", [&] {
             // Inside a hold, a name written with no code still empties the code once the hold
             // ends.
             const SheetOps::NamesTogether together(ops);
             ops.SetCellString(2, 3, 0, QStringLiteral("转帐"));
         }, QStringLiteral("转帐"), QString()},
        {"declared within a hold, the name then changed", [&] { declaredWithin(nothing, name("转帐")); },
         QStringLiteral("转帐"), QString()},
        {"declared within a hold after the name changed", [&] { declaredWithin(name("转帐"), nothing); },
         QStringLiteral("转帐"), QString()},
        {"declared within a hold after the code, the name then changed", [&] { declaredWithin(code("04"), name("转帐")); },
         QStringLiteral("转帐"), QStringLiteral("04")},
        {"declared within a hold, the name changed and changed back", [&] { declaredWithin(name("转帐"), name("现金")); },
         QStringLiteral("现金"), QStringLiteral("01")},
        {"another sheet", [&] { ops.SetCellString(2, 3, 1, QStringLiteral("转帐")); }, QStringLiteral("现金"), QStringLiteral("01")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        named(QStringLiteral("现金"), QStringLiteral("01"));
        c.write();
        EXPECT_EQ(ops.GetCellString(2, 3, 0), c.name);
        EXPECT_EQ(ops.GetCellString(4, 3, 0), c.code);
    }
    // The declaration is the workbook's as shown: a file opened in its place has none.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(ops.SaveFile(dir.filePath(QStringLiteral("a.cll"))), 1);
    ASSERT_EQ(ops.OpenFile(dir.filePath(QStringLiteral("a.cll")), QString()), 1);
    // Opening the saved file replaces the workbook, and the declaration is not carried in the
    // file.
    EXPECT_FALSE(ops.workbook().dropCodeCell(2, 3, 0));
}

// A declaration moves with its drop cell and its code cell when rows, columns or sheets are
// inserted or deleted before them, and goes when either cell goes: a write of the moved name still
// empties the moved code, and no cell that took the old place holds a declaration.
TEST(WorkbookOps, ADeclarationMovesWithItsCellsOrGoesWithThem) {
    struct Case {
        const char *what;
        std::function<void(WorkbookOps &)> change;
        std::optional<std::pair<CellAddress, CellAddress>> after;   // where name and code went, if anywhere
    };
    // Builds the expected name cell (nc,nr) and code cell (cc,cr), both on sheet s.
    const auto pair = [](int nc, int nr, int cc, int cr, int s) {
        return std::optional(std::pair{CellAddress{nc, nr, s}, CellAddress{cc, cr, s}});
    };
    // setRows(0, 5) loses the code on row 5 and setRows(0, 6) keeps it, so a sheet of n rows holds
    // rows up to n - 1; setCols acts the same on columns.
    const std::vector<Case> cases{
        {"rows inserted above", [](WorkbookOps &o) { o.InsertRow(2, 2, 0); }, pair(2, 5, 4, 7, 0)},
        {"a row inserted between", [](WorkbookOps &o) { o.InsertRow(4, 1, 0); }, pair(2, 3, 4, 6, 0)},
        {"a row inserted below", [](WorkbookOps &o) { o.InsertRow(6, 1, 0); }, pair(2, 3, 4, 5, 0)},
        {"rows inserted on another sheet", [](WorkbookOps &o) { o.InsertRow(1, 3, 1); }, pair(2, 3, 4, 5, 0)},
        {"a row above deleted", [](WorkbookOps &o) { o.DeleteRow(1, 1, 0); }, pair(2, 2, 4, 4, 0)},
        {"the name's row deleted", [](WorkbookOps &o) { o.DeleteRow(3, 1, 0); }, std::nullopt},
        {"the code's row deleted", [](WorkbookOps &o) { o.DeleteRow(5, 1, 0); }, std::nullopt},
        {"a column inserted before", [](WorkbookOps &o) { ASSERT_TRUE(o.workbook().insertCols(0, 1, 1)); }, pair(3, 3, 5, 5, 0)},
        {"the code's column deleted", [](WorkbookOps &o) { ASSERT_TRUE(o.workbook().deleteCols(0, 4, 1)); }, std::nullopt},
        {"the sheet cut short", [](WorkbookOps &o) { ASSERT_TRUE(o.workbook().setRows(0, 5)); }, std::nullopt},
        {"the sheet cut short below the code", [](WorkbookOps &o) { ASSERT_TRUE(o.workbook().setRows(0, 6)); }, pair(2, 3, 4, 5, 0)},
        {"the sheet cut narrow", [](WorkbookOps &o) { ASSERT_TRUE(o.workbook().setCols(0, 4)); }, std::nullopt},
        {"the sheet cut narrow past the code", [](WorkbookOps &o) { ASSERT_TRUE(o.workbook().setCols(0, 5)); }, pair(2, 3, 4, 5, 0)},
        {"another sheet cut short and narrow", [](WorkbookOps &o) {
             ASSERT_TRUE(o.workbook().setRows(1, 2));
             ASSERT_TRUE(o.workbook().setCols(1, 2));
         }, pair(2, 3, 4, 5, 0)},
        {"a sheet inserted before", [](WorkbookOps &o) { o.InsertSheet(0, 1); }, pair(2, 3, 4, 5, 1)},
        {"a sheet after deleted", [](WorkbookOps &o) { o.DeleteSheet(1, 1); }, pair(2, 3, 4, 5, 0)},
        {"its sheet deleted", [](WorkbookOps &o) { o.DeleteSheet(0, 1); }, std::nullopt},
        {"two sheets inserted before, then deleted together", [](WorkbookOps &o) {
             o.InsertSheet(0, 2);
             o.DeleteSheet(0, 2);
         }, pair(2, 3, 4, 5, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookOps ops;
        ops.InsertSheet(1, 1);
        // Each case starts with drop cell (2,3) and code cell (4,5) on sheet 0 of a fresh
        // two-sheet workbook.
        ops.SetDropCodeCell(2, 3, 0, 4, 5);
        c.change(ops);
        std::vector<std::pair<CellAddress, CellAddress>> declared;
        // Every sheet is searched, so a declaration that moved to another sheet or stayed behind
        // would still be found.
        for (int s = 0; s < ops.GetTotalSheets(); ++s)
            for (const auto &d : ops.workbook().dropCodeCells(s, Range(1, 1, ops.GetCols(s), ops.GetRows(s)))) declared.push_back(d);
        if (!c.after) {
            EXPECT_TRUE(declared.empty());
            continue;
        }
        ASSERT_EQ(declared.size(), 1u);
        const auto &[name, code] = *c.after;
        EXPECT_EQ(declared[0].first, name);
        EXPECT_EQ(declared[0].second, code);
        // The name and code are written again at their new places; a later change of name must
        // then empty the moved code, which shows the declaration moved with its cells.
        ops.SetDropCellName(name.col, name.row, name.sheet, QStringLiteral("现金"), QStringLiteral("01"));
        ops.SetCellString(name.col, name.row, name.sheet, QStringLiteral("转帐"));
        EXPECT_EQ(ops.GetCellString(code.col, code.row, code.sheet), QString());
    }
}

TEST(WorkbookOps, WorksOnABorrowedWorkbookAndStoresDisplaySettingsInIt) {
    Workbook wb;
    // This ops works on wb, which the test owns, so every change shows up in wb directly.
    WorkbookOps ops(wb);
    ops.D(2, 3, 0, 12.5);
    ops.SetFormula(3, 3, 0, QStringLiteral("B3*2"));
    ops.CalculateAll();
    EXPECT_DOUBLE_EQ(wb.cellDouble(3, 3, 0), 25.0);
    ops.SetWorkbookReadonly(true);
    ops.ShowGridLine(0, 0);
    ops.SetScreenScale(0, 9.0);
    EXPECT_TRUE(wb.options().readOnly);
    EXPECT_FALSE(wb.view(0).showGridLine);
    // A scale of 9.0 is held to 4.0.
    EXPECT_DOUBLE_EQ(wb.view(0).screenScale, 4.0);
    // With 1 the colour is added when it is missing; with 0 it is only looked up, so an unknown
    // colour answers -1.
    const int red = ops.FindColorIndex(SheetOps::RGB(255, 0, 0), 1);
    ASSERT_GE(red, 0);
    EXPECT_EQ(ops.FindColorIndex(SheetOps::RGB(255, 0, 0), 0), red);
    EXPECT_EQ(ops.FindColorIndex(SheetOps::RGB(1, 2, 3), 0), -1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.cll"));
    ops.SetFilePassword(QStringLiteral("pw"));
    ASSERT_EQ(ops.SaveFile(path), 1);
    WorkbookOps other;
    // A wrong password answers OpenCode::WrongPassword rather than 1.
    EXPECT_EQ(other.OpenFile(path, QStringLiteral("wrong")), OpenCode::WrongPassword);
    ASSERT_EQ(other.OpenFile(path, QStringLiteral("pw")), 1);
    EXPECT_EQ(other.GetFileName(), path);
    EXPECT_DOUBLE_EQ(other.GetCellDouble(3, 3, 0), 25.0);
    // The read-only setting is saved in the file and comes back when the file is opened.
    EXPECT_TRUE(other.WorkbookReadonly());
}

}  // namespace
