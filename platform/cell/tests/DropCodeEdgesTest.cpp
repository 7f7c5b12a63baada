// The edges of a drop cell declared with the cell of its code: a declaration on either sheet, at
// the first and the last cell of a sheet, writes held together across nested holds and past the
// sheet's own operations, and what a declaration takes.
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace qx::cell;

namespace {

// Where a declared drop cell and its code stand, with an area round the name that leaves the code out.
struct Place {
    const char *what;
    CellAddress name, code;
    Range round;
};

// Every write of the sheet that changes a declared name empties its code, wherever on the
// workbook the pair stands: on the second sheet, the name in the first cell and the code in the
// last, or the other way round. The second sheet is wider and longer than the first, so its last
// cell lies past the first sheet's last column and row.
TEST(DropCodeEdges, EveryWriteOfANameEmptiesItsCodeWhereverThePairStands) {
    WorkbookOps ops;
    ops.InsertSheet(1, 1);
    ASSERT_TRUE(ops.workbook().setCols(1, ops.GetCols(0) + 3));
    ASSERT_TRUE(ops.workbook().setRows(1, ops.GetRows(0) + 3));
    const int lastCol = ops.GetCols(1) - 1, lastRow = ops.GetRows(1) - 1;
    const std::vector<Place> places{
        {"the first sheet", {2, 3, 0}, {4, 3, 0}, Range(1, 1, 3, 5)},
        {"the second sheet, the name first", {1, 1, 1}, {lastCol, lastRow, 1}, Range(1, 1, 2, 2)},
        {"the second sheet, the code first", {lastCol, lastRow, 1}, {1, 1, 1}, Range(lastCol - 1, lastRow - 1, lastCol, lastRow)},
        // A write of the name alone reaches neither the row below it nor the column after it.
        {"the code right below the name", {3, 6, 0}, {3, 7, 0}, Range(1, 1, 4, 6)},
        {"the code right after the name", {5, 9, 0}, {6, 9, 0}, Range(1, 1, 5, 12)},
    };
    const QString cash = QStringLiteral("现金"), transfer = QStringLiteral("转帐");
    for (const Place &p : places) {
        SCOPED_TRACE(p.what);
        const CellAddress n = p.name, c = p.code;
        const int s = n.sheet, other = 1 - s;
        ops.SetDroplistCell(n.col, n.row, s, cash + QLatin1Char('\n') + transfer, 4);
        ops.SetDropCodeCell(n.col, n.row, s, c.col, c.row);
        ops.SetCurSheet(s);
        const auto setName = [&](const QString &text) { ops.SetCellString(n.col, n.row, s, text); };
        const auto setCode = [&](const QString &text) { ops.SetCellString(c.col, c.row, s, text); };
        struct Case {
            const char *what;
            std::function<void()> write;
            std::optional<QString> name;   // what the name shows after it, where it is known
            QString code;
            // What the name and its code show before the write, where it is not cash and its code.
            std::optional<std::pair<QString, QString>> before = std::nullopt;
        };
        const std::vector<Case> cases{
            {"another name", [&] { setName(transfer); }, transfer, QString()},
            {"a number", [&] { ops.SetCellDouble(n.col, n.row, s, 7); }, QStringLiteral("7"), QString()},
            {"a formula", [&] { ops.SetFormula(n.col, n.row, s, QStringLiteral("1+1")); }, QStringLiteral("2"), QString()},
            {"an area cleared, its corners given last first",
             [&] { ops.ClearArea(p.round.c2, p.round.r2, p.round.c1, p.round.r1, s, 1); }, QString(), QString()},
            {"the cursor cell cleared", [&] { ops.MoveToCell(n.col, n.row); ops.Clear(1); }, QString(), QString()},
            {"pasted over", [&] {
                 ops.SetCellString(5, 10, s, transfer);
                 ops.CopyRange(5, 10, 5, 10);
                 ops.SetCellString(5, 10, s, QString());
                 ops.Paste(n.col, n.row, 1, 0, 0);
             }, transfer, QString()},
            {"name and code", [&] { ops.SetDropCellName(n.col, n.row, s, transfer, QStringLiteral("04")); }, transfer,
             QStringLiteral("04")},
            {"a name alone, held together", [&] {
                 const SheetOps::NamesTogether together(ops);
                 setName(transfer);
             }, transfer, QString()},
            // A hold judges the name by what it showed when the hold began, however often it is
            // written in between.
            {"the name written twice, held together", [&] {
                 const SheetOps::NamesTogether together(ops);
                 setName(transfer);
                 setName(transfer);
             }, transfer, QString()},
            {"the name changed and back, held together", [&] {
                 const SheetOps::NamesTogether together(ops);
                 setName(transfer);
                 setName(cash);
             }, cash, QStringLiteral("01")},
            {"code first, held together", [&] {
                 const SheetOps::NamesTogether together(ops);
                 setCode(QStringLiteral("04"));
                 setName(transfer);
             }, transfer, QStringLiteral("04")},
            {"the code in the outer hold, the name in an inner one", [&] {
                 const SheetOps::NamesTogether outer(ops);
                 setCode(QStringLiteral("04"));
                 const SheetOps::NamesTogether inner(ops);
                 setName(transfer);
             }, transfer, QStringLiteral("04")},
            {"the code in an inner hold, the name after it in the outer one", [&] {
                 const SheetOps::NamesTogether outer(ops);
                 {
                     const SheetOps::NamesTogether inner(ops);
                     setCode(QStringLiteral("04"));
                 }
                 setName(transfer);
             }, transfer, QStringLiteral("04")},
            // An empty name or code before the hold is a text of its own, as any other.
            {"no name before, a name held together", [&] {
                 const SheetOps::NamesTogether together(ops);
                 setName(transfer);
             }, transfer, QString(), std::pair{QString(), QStringLiteral("01")}},
            {"no code before, name and code held together", [&] {
                 const SheetOps::NamesTogether together(ops);
                 ops.SetDropCellName(n.col, n.row, s, transfer, QStringLiteral("04"));
             }, transfer, QStringLiteral("04"), std::pair{cash, QString()}},
            {"neither before, name and code held together", [&] {
                 const SheetOps::NamesTogether together(ops);
                 ops.SetDropCellName(n.col, n.row, s, transfer, QStringLiteral("04"));
             }, transfer, QStringLiteral("04"), std::pair{QString(), QString()}},
            // Declared only within the hold, after the write of the name or of the code.
            {"declared within a hold after the name changed", [&] {
                 ops.SetDropCodeCell(n.col, n.row, s, 0, 0);
                 const SheetOps::NamesTogether together(ops);
                 setName(transfer);
                 ops.SetDropCodeCell(n.col, n.row, s, c.col, c.row);
             }, transfer, QString()},
            {"declared within a hold after the code, the name then changed", [&] {
                 ops.SetDropCodeCell(n.col, n.row, s, 0, 0);
                 const SheetOps::NamesTogether together(ops);
                 setCode(QStringLiteral("04"));
                 ops.SetDropCodeCell(n.col, n.row, s, c.col, c.row);
                 setName(transfer);
             }, transfer, QStringLiteral("04")},
            // A hold pairs what the workbook holds at its end with what it held at its start,
            // whichever way a cell was written in between.
            {"the name written into the workbook itself within a hold", [&] {
                 const SheetOps::NamesTogether together(ops);
                 ops.workbook().setCellString(n.col, n.row, s, transfer);
             }, transfer, QString()},
            {"the code written into the workbook itself, then the name, within a hold", [&] {
                 const SheetOps::NamesTogether together(ops);
                 ops.workbook().setCellString(c.col, c.row, s, QStringLiteral("04"));
                 setName(transfer);
             }, transfer, QStringLiteral("04")},
            {"the same place on the other sheet", [&] { ops.SetCellString(n.col, n.row, other, transfer); }, cash,
             QStringLiteral("01")},
            // Last: the date leaves its style on the cell.
            {"a date", [&] { ops.SetCellDateTime(n.col, n.row, s, QStringLiteral("2024-05-01")); }, std::nullopt, QString()},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.what);
            const auto [name, code] = k.before.value_or(std::pair{cash, QStringLiteral("01")});
            ops.SetDropCellName(n.col, n.row, s, name, code);
            ASSERT_EQ(ops.GetCellString(n.col, n.row, s), name);
            ASSERT_EQ(ops.GetCellString(c.col, c.row, s), code);
            k.write();
            if (k.name) EXPECT_EQ(ops.GetCellString(n.col, n.row, s), *k.name);
            else EXPECT_NE(ops.GetCellString(n.col, n.row, s), cash);
            EXPECT_EQ(ops.GetCellString(c.col, c.row, s), k.code);
        }
        ops.SetDropCellName(n.col, n.row, s, QString(), QString());
        ops.SetDropCodeCell(n.col, n.row, s, 0, 0);
    }
}

// A block pasted over a name and its code writes both: the code pasted stays beside the name.
TEST(DropCodeEdges, ABlockPastedOverNameAndCodeKeepsTheCodePasted) {
    WorkbookOps ops;
    ops.SetDropCodeCell(2, 3, 0, 4, 3);
    ops.SetDropCellName(2, 3, 0, QStringLiteral("现金"), QStringLiteral("01"));
    ops.SetCellString(2, 8, 0, QStringLiteral("转帐"));
    ops.SetCellString(4, 8, 0, QStringLiteral("04"));
    ops.CopyRange(1, 8, 5, 8);
    ops.Paste(1, 3, 1, 0, 0);
    EXPECT_EQ(ops.GetCellString(2, 3, 0), QStringLiteral("转帐"));
    EXPECT_EQ(ops.GetCellString(4, 3, 0), QStringLiteral("04"));
}

// A block pasted over a name empties its code standing outside the block, whatever the block's
// shape: a row of cells with the name in its last column, a column with the name in its last row.
TEST(DropCodeEdges, ABlockPastedOverANameEmptiesItsCodeWhateverTheBlocksShape) {
    struct Case {
        const char *what;
        Range source;   // the block copied, its last cell holding the new name
        int col, row;   // where it is pasted
        CellAddress name, code;
    };
    const Case cases[] = {
        {"a row of five", Range(1, 10, 5, 10), 1, 3, {5, 3, 0}, {7, 3, 0}},
        {"a column of five", Range(2, 10, 2, 14), 2, 2, {2, 6, 0}, {4, 6, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookOps ops;
        ops.SetDropCodeCell(c.name.col, c.name.row, 0, c.code.col, c.code.row);
        ops.SetDropCellName(c.name.col, c.name.row, 0, QStringLiteral("现金"), QStringLiteral("01"));
        ops.SetCellString(c.source.c2, c.source.r2, 0, QStringLiteral("转帐"));
        ops.CopyRange(c.source.c1, c.source.r1, c.source.c2, c.source.r2);
        ops.Paste(c.col, c.row, PasteKind::Contents, 0, 0);
        EXPECT_EQ(ops.GetCellString(c.name.col, c.name.row, 0), QStringLiteral("转帐"));
        EXPECT_EQ(ops.GetCellString(c.code.col, c.code.row, 0), QString());
    }
}

// A declaration takes two cells of one sheet: one outside the sheet declares nothing and is
// answered false; declared again, the drop cell has the new code cell only; column 0 takes it
// back, and closing the file takes them all. The drop cells of a range are those whose name stands
// in it.
TEST(DropCodeEdges, ADeclarationTakesTwoCellsOfTheSheetAndIsReplacedOrTakenBack) {
    Workbook wb;
    const int cols = wb.cols(0), rows = wb.rows(0);
    const auto declared = [&] { return wb.dropCodeCells(0, Range(0, 0, cols, rows)); };
    struct Refused {
        const char *what;
        int col, row, s, codeCol, codeRow;
    };
    for (const Refused &r : {Refused{"the name in column 0", 0, 3, 0, 4, 3}, Refused{"the name past the last column", cols, 3, 0, 4, 3},
                             Refused{"the name past the last row", 2, rows, 0, 4, 3}, Refused{"no such sheet", 2, 3, 1, 4, 3},
                             Refused{"the code past the last row", 2, 3, 0, 4, rows},
                             Refused{"the code in row 0", 2, 3, 0, 4, 0}}) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(wb.setDropCodeCell(r.col, r.row, r.s, r.codeCol, r.codeRow));
        EXPECT_TRUE(declared().empty());
    }
    // A neighbouring declaration stands through the other's replacement and taking back.
    ASSERT_TRUE(wb.setDropCodeCell(1, 5, 0, 1, 6));
    ASSERT_TRUE(wb.setDropCodeCell(2, 3, 0, 4, 3));
    ASSERT_TRUE(wb.setDropCodeCell(2, 3, 0, 5, 6));
    ASSERT_EQ(declared().size(), 2u);
    EXPECT_EQ(wb.dropCodeCell(2, 3, 0), (CellAddress{5, 6, 0}));
    EXPECT_EQ(wb.dropCodeCells(0, Range(2, 3, 2, 3)).size(), 1u);
    EXPECT_TRUE(wb.dropCodeCells(0, Range(1, 1, 5, 2)).empty());
    EXPECT_TRUE(wb.dropCodeCells(0, Range(3, 3, 5, 6)).empty()) << "the code cell's place is not the drop cell's";
    // Code column 0 takes the declaration back, whatever row comes with it.
    EXPECT_TRUE(wb.setDropCodeCell(2, 3, 0, 0, 6));
    EXPECT_FALSE(wb.dropCodeCell(2, 3, 0));
    EXPECT_EQ(declared().size(), 1u);
    EXPECT_EQ(wb.dropCodeCell(1, 5, 0), (CellAddress{1, 6, 0}));
    // Closing the file takes the declarations with it.
    ASSERT_TRUE(wb.setDropCodeCell(2, 3, 0, 4, 3));
    wb.closeFile();
    EXPECT_FALSE(wb.dropCodeCell(2, 3, 0));
}

}  // namespace

// Clear and ClearArea empty what their kind names and keep the rest: a value, and an input rule
// (a cell the operator may not type into). The cell right after what is cleared and the one right
// below it keep everything.
TEST(DropCodeEdges, ClearingTakesWhatItsKindNames) {
    struct Case {
        const char *what;
        int kind;
        QString value;
        int input;
    };
    const Case cases[] = {
        {"everything", ClearKind::All, QString(), 0},
        {"the contents", ClearKind::Contents, QString(), 5},
        {"the formats", ClearKind::Formats, QStringLiteral("kept"), 0},
    };
    for (const Case &c : cases) {
        for (const bool area : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (area ? ", an area" : ", the cursor cell"));
            WorkbookOps ops;
            const Range cleared = area ? Range(2, 2, 5, 6) : Range(3, 4, 3, 4);
            const std::pair<int, int> beside[] = {{cleared.c2 + 1, 4}, {3, cleared.r2 + 1}};
            for (const auto &[col, row] : beside) {
                ops.SetCellString(col, row, 0, QStringLiteral("beside"));
                ops.SetCellInput(col, row, 0, 5);
            }
            ops.SetCellString(3, 4, 0, QStringLiteral("kept"));
            ops.SetCellInput(3, 4, 0, 5);
            ops.MoveToCell(3, 4);
            if (area) ops.ClearArea(cleared.c1, cleared.r1, cleared.c2, cleared.r2, 0, c.kind);
            else ops.Clear(c.kind);
            EXPECT_EQ(ops.GetCellString(3, 4, 0), c.value);
            EXPECT_EQ(ops.GetCellInput(3, 4, 0), c.input);
            for (const auto &[col, row] : beside) {
                SCOPED_TRACE(testing::Message() << "beside at " << col << "," << row);
                EXPECT_EQ(ops.GetCellString(col, row, 0), QStringLiteral("beside"));
                EXPECT_EQ(ops.GetCellInput(col, row, 0), 5);
            }
        }
    }
}

// A code emptied beside a changed name loses its text only: the code cell keeps its input rule,
// whether the name was written alone or within a hold.
TEST(DropCodeEdges, AnEmptiedCodeKeepsItsInputRule) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held together" : "written alone");
        WorkbookOps ops;
        ops.SetDropCodeCell(2, 3, 0, 4, 3);
        ops.SetDropCellName(2, 3, 0, QStringLiteral("现金"), QStringLiteral("01"));
        ops.SetCellInput(4, 3, 0, 5);
        {
            std::optional<SheetOps::NamesTogether> together;
            if (held) together.emplace(ops);
            ops.SetCellString(2, 3, 0, QStringLiteral("转帐"));
        }
        EXPECT_EQ(ops.GetCellString(4, 3, 0), QString());
        EXPECT_EQ(ops.GetCellInput(4, 3, 0), 5);
    }
}

namespace {
// A drop cell declared only within a hold is paired with the text its name had before the hold,
// whatever cell of a write's area the name is: the last row and column of an area cleared or of a
// block pasted, the last column of a sheet wider than it is long, the last row of one longer than
// it is wide.
TEST(DropCodeEdges, ADropCellDeclaredWithinAHoldIsPairedWithTheNameItShowedBefore) {
    struct Case {
        const char *what;
        int cols, rows;   // the sheet's size: its last column and row are one less
        CellAddress name, code;
        std::function<void(WorkbookOps &)> write;   // changes the name and leaves the code
    };
    const QString cash = QStringLiteral("现金"), transfer = QStringLiteral("转帐");
    const std::vector<Case> cases{
        {"an area cleared", 9, 21, {3, 5, 0}, {6, 8, 0}, [](WorkbookOps &o) { o.ClearArea(1, 1, 3, 5, 0, ClearKind::Contents); }},
        {"a block pasted", 9, 21, {3, 5, 0}, {6, 8, 0}, [&](WorkbookOps &o) {
             o.CopyRange(1, 15, 3, 17);   // empty but for its last cell
             o.Paste(1, 3, PasteKind::Contents, 0, 0);
         }},
        {"a sheet wider than it is long", 12, 4, {11, 2, 0}, {1, 3, 0}, [&](WorkbookOps &o) { o.SetCellString(11, 2, 0, transfer); }},
        {"a sheet longer than it is wide", 4, 30, {2, 29, 0}, {3, 1, 0}, [&](WorkbookOps &o) { o.SetCellString(2, 29, 0, transfer); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookOps ops;
        ASSERT_TRUE(ops.workbook().setCols(0, c.cols));
        ASSERT_TRUE(ops.workbook().setRows(0, c.rows));
        ops.SetCellString(3, 17, 0, transfer);
        ops.SetCellString(c.name.col, c.name.row, 0, cash);
        ops.SetCellString(c.code.col, c.code.row, 0, QStringLiteral("01"));
        {
            const SheetOps::NamesTogether together(ops);
            c.write(ops);
            ops.SetDropCodeCell(c.name.col, c.name.row, 0, c.code.col, c.code.row);
        }
        EXPECT_NE(ops.GetCellString(c.name.col, c.name.row, 0), cash);
        EXPECT_EQ(ops.GetCellString(c.code.col, c.code.row, 0), QString());
    }
}

// A hold and a write over several declared drop cells judge each on its own: a name left as it was
// (declared before the others, or already empty) keeps its code and does not end the look at the
// names after it, whose codes go with them.
TEST(DropCodeEdges, EachDeclaredNameOfAHoldOrAnAreaIsJudgedOnItsOwn) {
    const QString cash = QStringLiteral("现金"), transfer = QStringLiteral("转帐");
    struct Case {
        const char *what;
        std::function<void(WorkbookOps &)> write;   // leaves (2, 3) as it was, changes (2, 5) and (2, 7)
    };
    const std::vector<Case> cases{
        {"held together", [&](WorkbookOps &o) {
             const SheetOps::NamesTogether together(o);
             o.SetCellString(2, 5, 0, transfer);
             o.SetCellString(2, 7, 0, transfer);
         }},
        {"an area cleared", [](WorkbookOps &o) { o.ClearArea(2, 3, 2, 7, 0, ClearKind::Contents); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookOps ops;
        for (const int row : {3, 5, 7}) ops.SetDropCodeCell(2, row, 0, 4, row);
        ops.SetDropCellName(2, 3, 0, QString(), QStringLiteral("00"));
        ops.SetDropCellName(2, 5, 0, cash, QStringLiteral("01"));
        ops.SetDropCellName(2, 7, 0, cash, QStringLiteral("01"));
        c.write(ops);
        EXPECT_EQ(ops.GetCellString(4, 3, 0), QStringLiteral("00"));
        EXPECT_NE(ops.GetCellString(2, 5, 0), cash);
        EXPECT_EQ(ops.GetCellString(4, 5, 0), QString());
        EXPECT_EQ(ops.GetCellString(4, 7, 0), QString());
    }
}

// A write held together is made once, as the same write outside a hold: the workbook ends with
// the same cells and has heard as many changes (a formula written again is a change heard again).
TEST(DropCodeEdges, AWriteHeldTogetherIsMadeOnce) {
    struct Case {
        const char *what;
        std::function<void(WorkbookOps &)> write;
    };
    const std::vector<Case> cases{
        {"a text", [](WorkbookOps &o) { o.SetCellString(2, 3, 0, QStringLiteral("a")); }},
        {"a number", [](WorkbookOps &o) { o.SetCellDouble(2, 3, 0, 7); }},
        {"a formula", [](WorkbookOps &o) { o.SetFormula(2, 3, 0, QStringLiteral("1+2")); }},
        {"a date", [](WorkbookOps &o) { o.SetCellDateTime(2, 3, 0, QStringLiteral("2024-05-01")); }},
        {"an area cleared", [](WorkbookOps &o) { o.ClearArea(1, 1, 3, 5, 0, ClearKind::Contents); }},
        {"a block pasted", [](WorkbookOps &o) {
             o.CopyRange(5, 5, 6, 5);
             o.Paste(2, 3, 1, 0, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto filled = [] {
            auto o = std::make_unique<WorkbookOps>();
            o->SetFormula(2, 4, 0, QStringLiteral("2*3"));
            o->SetCellString(5, 5, 0, QStringLiteral("x"));
            o->SetFormula(6, 5, 0, QStringLiteral("E5"));
            return o;
        };
        const auto plain = filled(), held = filled();
        const quint64 plainFrom = plain->workbook().revision(), heldFrom = held->workbook().revision();
        c.write(*plain);
        {
            const SheetOps::NamesTogether together(*held);
            c.write(*held);
        }
        EXPECT_GT(plain->workbook().revision(), plainFrom);
        EXPECT_EQ(held->workbook().revision() - heldFrom, plain->workbook().revision() - plainFrom);
        for (const auto &[col, row] : {std::pair{2, 3}, {3, 3}, {2, 4}, {5, 5}, {6, 5}}) {
            EXPECT_EQ(held->GetCellString(col, row, 0), plain->GetCellString(col, row, 0)) << col << "," << row;
            EXPECT_EQ(held->GetFormula(col, row, 0), plain->GetFormula(col, row, 0)) << col << "," << row;
        }
    }
}

// A workbook handed on by a move (a template read into a fresh workbook and then put in place)
// takes its drop cells' declarations with its cells; the one moved from keeps none.
TEST(DropCodeEdges, AWorkbookMovedKeepsItsDeclarations) {
    const CellAddress name{2, 3, 0}, code{4, 3, 0};
    const auto declared = [&] {
        Workbook wb;
        EXPECT_TRUE(wb.setDropCodeCell(name.col, name.row, name.sheet, code.col, code.row));
        return wb;
    };
    const auto codeOf = [&](const Workbook &wb) { return wb.dropCodeCell(name.col, name.row, name.sheet); };
    Workbook from = declared();
    const Workbook built(std::move(from));
    ASSERT_TRUE(codeOf(built).has_value()) << "moved by construction";
    EXPECT_EQ(*codeOf(built), code);
    EXPECT_FALSE(codeOf(from).has_value());
    Workbook assigned;
    Workbook source = declared();
    assigned = std::move(source);
    ASSERT_TRUE(codeOf(assigned).has_value()) << "moved by assignment";
    EXPECT_EQ(*codeOf(assigned), code);
    EXPECT_FALSE(codeOf(source).has_value());
}

// A write on a later sheet, the first sheet shown, is judged by the later sheet alone, whichever
// write it is, made alone or held together: the first sheet holding the old name at the same place
// does not keep the code of the name changed, and its own cell at the code's place keeps its text.
TEST(DropCodeEdges, AWriteOnALaterSheetIsJudgedByThatSheetAlone) {
    WorkbookOps ops;
    ops.InsertSheet(1, 1);
    ASSERT_EQ(ops.GetCurSheet(), 0);
    const QString cash = QStringLiteral("现金"), transfer = QStringLiteral("转帐");
    ops.SetCellString(2, 3, 0, cash);
    ops.SetCellString(4, 3, 0, QStringLiteral("01"));
    ops.SetDropCodeCell(2, 3, 1, 4, 3);
    struct Case {
        const char *what;
        std::function<void()> write;
    };
    const std::vector<Case> cases{
        {"a text", [&] { ops.SetCellString(2, 3, 1, transfer); }},
        {"a number", [&] { ops.SetCellDouble(2, 3, 1, 7); }},
        {"a formula", [&] { ops.SetFormula(2, 3, 1, QStringLiteral("1+1")); }},
        {"an area cleared", [&] { ops.ClearArea(1, 1, 3, 5, 1, 1); }},
        {"a text held together", [&] {
             const SheetOps::NamesTogether together(ops);
             ops.SetCellString(2, 3, 1, transfer);
         }},
        {"a text written into the workbook itself, held together", [&] {
             const SheetOps::NamesTogether together(ops);
             ops.workbook().setCellString(2, 3, 1, transfer);
         }},
        // Last: the date leaves its style on the cell.
        {"a date", [&] { ops.SetCellDateTime(2, 3, 1, QStringLiteral("2024-05-01")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ops.SetDropCellName(2, 3, 1, cash, QStringLiteral("01"));
        c.write();
        EXPECT_NE(ops.GetCellString(2, 3, 1), cash);
        EXPECT_EQ(ops.GetCellString(4, 3, 1), QString());
        EXPECT_EQ(ops.GetCellString(2, 3, 0), cash);
        EXPECT_EQ(ops.GetCellString(4, 3, 0), QStringLiteral("01"));
    }
}

// A drop cell on a later sheet, the first sheet shown, is read and written on its own sheet alone:
// the shown sheet holding another name and the same code at their places neither changes nor
// stands for them, whether the name is written again as it was, changed with its code, or
// changed within a hold that declares it afterwards.
TEST(DropCodeEdges, ADropCellOnASheetNotShownIsReadAndWrittenOnItsOwnSheet) {
    const QString cash = QStringLiteral("现金"), transfer = QStringLiteral("转帐");
    struct Case {
        const char *what;
        std::function<void(WorkbookOps &)> write;
        QString name, code;   // what the later sheet shows after it
    };
    const std::vector<Case> cases{
        {"the same name again", [&](WorkbookOps &o) { o.SetCellString(2, 3, 1, cash); }, cash, QStringLiteral("01")},
        {"the same name again, held together", [&](WorkbookOps &o) {
             const SheetOps::NamesTogether together(o);
             o.SetCellString(2, 3, 1, cash);
         }, cash, QStringLiteral("01")},
        {"name and code", [&](WorkbookOps &o) { o.SetDropCellName(2, 3, 1, transfer, QStringLiteral("04")); }, transfer,
         QStringLiteral("04")},
        {"declared within a hold after the name changed", [&](WorkbookOps &o) {
             o.SetDropCodeCell(2, 3, 1, 0, 0);
             const SheetOps::NamesTogether together(o);
             o.SetCellString(2, 3, 1, transfer);
             o.SetDropCodeCell(2, 3, 1, 4, 3);
         }, transfer, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookOps ops;
        ops.InsertSheet(1, 1);
        ASSERT_EQ(ops.GetCurSheet(), 0);
        ops.SetCellString(2, 3, 0, QStringLiteral("其他"));
        ops.SetCellString(4, 3, 0, QStringLiteral("01"));
        ops.SetDropCodeCell(2, 3, 1, 4, 3);
        ops.SetCellString(2, 3, 1, cash);
        ops.SetCellString(4, 3, 1, QStringLiteral("01"));
        c.write(ops);
        EXPECT_EQ(ops.GetCellString(2, 3, 1), c.name);
        EXPECT_EQ(ops.GetCellString(4, 3, 1), c.code);
        EXPECT_EQ(ops.GetCellString(2, 3, 0), QStringLiteral("其他"));
        EXPECT_EQ(ops.GetCellString(4, 3, 0), QStringLiteral("01"));
    }
}

// Paste takes its kind from the third argument, or from the fifth where the third is 0: a cell
// with a value and an input rule pasted by each.
TEST(SheetOpsPaste, TheKindIsTheThirdArgumentElseTheFifth) {
    WorkbookOps ops;
    ops.SetCellString(2, 2, 0, QStringLiteral("v"));
    ops.SetCellInput(2, 2, 0, 5);
    const int rule = ops.workbook().inputRule(2, 2, 0).inputType;
    ASSERT_NE(rule, ops.workbook().inputRule(3, 3, 0).inputType);
    ops.CopyRange(2, 2, 2, 2);
    const struct {
        const char *what;
        int kind, kind2;
        bool value, rule;   // what the target takes
    } cases[] = {
        {"contents by the third, all in the fifth", 1, 0, true, false},
        {"formats by the third, contents in the fifth", 3, 1, false, true},
        {"contents by the fifth", 0, 1, true, false},
        {"all by the fifth", 0, 0, true, true},
    };
    int row = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ops.Paste(3, row, c.kind, 0, c.kind2);
        EXPECT_EQ(ops.GetCellString(3, row, 0), c.value ? QStringLiteral("v") : QString());
        EXPECT_EQ(ops.workbook().inputRule(3, row, 0).inputType == rule, c.rule);
        ++row;
    }
}
}  // namespace
