// Rows, columns, sheets, merges, copy and paste: what moves, what grows, what becomes #REF!.
#include "qx/cell/Workbook.h"

#include <gtest/gtest.h>

#include <map>

using namespace qx::cell;

namespace {

// A detail block A10:A14 of amounts, a total row 15 = SUM(A10:A14), a marker-like named cell on
// the total, and a second sheet that reads the total.
struct Block {
    Workbook wb;
    Block() {
        EXPECT_TRUE(wb.setCols(0, 20));
        EXPECT_TRUE(wb.setRows(0, 40));
        for (int r = 10; r <= 14; ++r) wb.setCellDouble(1, r, 0, r);   // 10..14 -> 60
        EXPECT_TRUE(wb.setFormula(1, 15, 0, QStringLiteral("SUM(A10:A14)")));
        EXPECT_TRUE(wb.setFormula(2, 15, 0, QStringLiteral("A15*2")));
        EXPECT_TRUE(wb.setFormula(3, 3, 0, QStringLiteral("$A$12+A9")));
        EXPECT_TRUE(wb.defineName(QStringLiteral("total"), 1, 15, 0));
        EXPECT_TRUE(wb.mergeCells(0, Range(2, 10, 2, 14)));   // label column over the block
        EXPECT_TRUE(wb.mergeCells(0, Range(3, 20, 5, 20)));   // below
        wb.setRowHeight(0, 12, 33);
        wb.setPrintRange(0, Range(1, 1, 6, 20));
        EXPECT_TRUE(wb.insertSheets(1, 1));
        wb.setSheetLabel(1, QStringLiteral("汇总"));
        EXPECT_TRUE(wb.setFormula(1, 1, 1, QStringLiteral("Sheet1!A15+total")));
    }
};

TEST(Structure, InsertRowsShiftsAndGrowsEverything) {
    Block b;
    Workbook &wb = b.wb;
    ASSERT_TRUE(wb.insertRows(0, 12, 2));   // inside the block
    EXPECT_EQ(wb.rows(0), 42);
    EXPECT_EQ(wb.formula(1, 17, 0), QStringLiteral("SUM(A10:A16)"));
    EXPECT_EQ(wb.formula(2, 17, 0), QStringLiteral("A17*2"));
    EXPECT_EQ(wb.formula(3, 3, 0), QStringLiteral("$A$14+A9"));   // absolute references move too
    EXPECT_EQ(wb.formula(1, 1, 1), QStringLiteral("Sheet1!A17+total"));
    EXPECT_EQ(wb.namedCell(QStringLiteral("total"))->row, 17);
    EXPECT_EQ(wb.mergeRange(2, 16, 0), Range(2, 10, 2, 16));      // grows
    EXPECT_EQ(wb.mergeRange(3, 22, 0), Range(3, 22, 5, 22));      // moves
    EXPECT_EQ(wb.rowHeight(0, 14), 33);
    EXPECT_EQ(wb.printRange(0), Range(1, 1, 6, 22));
    EXPECT_EQ(wb.cellDouble(1, 14, 0), 12);
    EXPECT_TRUE(wb.value(1, 12, 0).isEmpty());
    wb.setCellDouble(1, 12, 0, 100);   // new rows count in the total
    EXPECT_EQ(wb.cellDouble(1, 17, 0), 160);
    EXPECT_EQ(wb.cellDouble(1, 1, 1), 320);
    // inserting just below a range does not grow it; at its first row moves it
    ASSERT_TRUE(wb.insertRows(0, 17, 1));
    EXPECT_EQ(wb.formula(1, 18, 0), QStringLiteral("SUM(A10:A16)"));
    ASSERT_TRUE(wb.insertRows(0, 10, 1));
    EXPECT_EQ(wb.formula(1, 19, 0), QStringLiteral("SUM(A11:A17)"));
    // append at the end, refuse beyond the limit
    EXPECT_TRUE(wb.insertRows(0, wb.rows(0), 1));
    EXPECT_FALSE(wb.insertRows(0, wb.rows(0) + 1, 1));
    EXPECT_FALSE(wb.insertRows(0, 1, kMaxRows));
}

// Cells written in any order (right to left, far apart, over each other) read back as written,
// and move with rows and columns inserted and deleted, as a plain map of (column, row) says.
TEST(Structure, CellsWrittenInAnyOrderMoveWithRowsAndColumns) {
    Workbook wb;
    ASSERT_TRUE(wb.setCols(0, 61));
    ASSERT_TRUE(wb.setRows(0, 3001));
    std::map<std::pair<int, int>, double> model;   // (row, column) -> value
    auto write = [&](int c, int r, double v) {
        ASSERT_TRUE(wb.setCellDouble(c, r, 0, v));
        model[{r, c}] = v;
    };
    for (int c = 60; c >= 1; c -= 3) write(c, 7, c);                     // right to left
    for (int r = 1; r <= 3000; r += 37) write(1 + r % 60, r, r);         // far apart
    for (int c = 1; c <= 60; c += 2) write(c, 7, 1000 + c);              // over and between
    unsigned seed = 7;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        write(1 + int(seed >> 8) % 60, 1 + int(seed >> 16) % 3000, i);
    }
    ASSERT_TRUE(wb.setCellValue(60, 7, 0, Value()));                   // emptied: the cell goes
    model.erase({7, 60});
    auto expectModel = [&](const char *after) {
        ASSERT_EQ(wb.sheet(0).cellCount(), qsizetype(model.size())) << after;
        std::map<std::pair<int, int>, double> seen;
        wb.sheet(0).forEachCell([&](int c, int r, const Cell &cell) { seen[{r, c}] = cell.value.asNumberRaw(); });
        EXPECT_EQ(seen, model) << after;
        for (const auto &[at, v] : model) ASSERT_EQ(wb.cellDouble(at.second, at.first, 0), v) << after;
    };
    expectModel("written");
    auto shift = [&](bool rows, int at, int count, bool insert) {
        std::map<std::pair<int, int>, double> moved;
        for (const auto &[place, v] : model) {
            auto [r, c] = place;
            int &x = rows ? r : c;
            if (insert && x >= at) x += count;
            if (!insert && x >= at && x < at + count) continue;
            if (!insert && x >= at + count) x -= count;
            moved[{r, c}] = v;
        }
        model = std::move(moved);
    };
    const struct {
        const char *what;
        bool rows;
        int at, count;
        bool insert;
    } steps[] = {{"rows inserted", true, 5, 40, true},
                 {"rows deleted", true, 100, 500, false},
                 {"columns inserted", false, 10, 4, true},
                 {"columns deleted", false, 20, 7, false}};
    for (const auto &st : steps) {
        ASSERT_TRUE(st.rows ? (st.insert ? wb.insertRows(0, st.at, st.count) : wb.deleteRows(0, st.at, st.count))
                            : (st.insert ? wb.insertCols(0, st.at, st.count) : wb.deleteCols(0, st.at, st.count)));
        shift(st.rows, st.at, st.count, st.insert);
        expectModel(st.what);
    }
    ASSERT_TRUE(wb.setRows(0, 1500));
    ASSERT_TRUE(wb.setCols(0, 30));
    std::erase_if(model, [](const auto &kv) { return kv.first.first >= 1500 || kv.first.second >= 30; });
    expectModel("cut");
}

TEST(Structure, DeleteRowsShrinksRangesAndBreaksLostReferences) {
    Block b;
    Workbook &wb = b.wb;
    ASSERT_TRUE(wb.deleteRows(0, 13, 2));   // rows 13 and 14 of the block
    EXPECT_EQ(wb.formula(1, 13, 0), QStringLiteral("SUM(A10:A12)"));
    EXPECT_EQ(wb.cellDouble(1, 13, 0), 33);
    EXPECT_EQ(wb.formula(3, 3, 0), QStringLiteral("$A$12+A9"));
    EXPECT_EQ(wb.mergeRange(2, 12, 0), Range(2, 10, 2, 12));
    EXPECT_EQ(wb.namedCell(QStringLiteral("total"))->row, 13);
    EXPECT_EQ(wb.cellDouble(1, 1, 1), 66);
    ASSERT_TRUE(wb.deleteRows(0, 12, 1));   // the row $A$12 pointed at
    EXPECT_EQ(wb.formula(3, 3, 0), QStringLiteral("#REF!+A9"));
    EXPECT_EQ(wb.value(3, 3, 0).errorCode(), ErrorCode::Ref);
    EXPECT_EQ(wb.formula(1, 12, 0), QStringLiteral("SUM(A10:A11)"));
    ASSERT_TRUE(wb.deleteRows(0, 9, 3));    // the whole block with the range
    EXPECT_EQ(wb.formula(1, 9, 0), QStringLiteral("SUM(#REF!)"));
    EXPECT_FALSE(wb.mergeRange(2, 9, 0).has_value());
    ASSERT_TRUE(wb.deleteRows(0, 9, 1));    // the named cell's row
    EXPECT_FALSE(wb.namedCell(QStringLiteral("total")).has_value());
    EXPECT_EQ(wb.formula(1, 1, 1), QStringLiteral("#REF!+total"));
    EXPECT_EQ(wb.value(1, 1, 1).errorCode(), ErrorCode::Ref);
    // a sheet keeps at least one row
    EXPECT_TRUE(wb.deleteRows(0, 1, 100000));
    EXPECT_EQ(wb.rows(0), 2);
}

TEST(Structure, ColumnsShiftLikeRows) {
    Block b;
    Workbook &wb = b.wb;
    ASSERT_TRUE(wb.insertCols(0, 1, 2));
    EXPECT_EQ(wb.formula(3, 15, 0), QStringLiteral("SUM(C10:C14)"));
    EXPECT_EQ(wb.formula(4, 15, 0), QStringLiteral("C15*2"));
    EXPECT_EQ(wb.formula(1, 1, 1), QStringLiteral("Sheet1!C15+total"));
    EXPECT_EQ(wb.cellDouble(3, 15, 0), 60);
    EXPECT_EQ(wb.namedCell(QStringLiteral("total"))->col, 3);
    ASSERT_TRUE(wb.deleteCols(0, 3, 1));
    EXPECT_EQ(wb.formula(3, 15, 0), QStringLiteral("#REF!*2"));
    EXPECT_EQ(wb.cols(0), 21);
}

TEST(Structure, SheetsInsertCopyDelete) {
    Block b;
    Workbook &wb = b.wb;
    ASSERT_TRUE(wb.insertSheets(0, 2));           // before everything
    EXPECT_EQ(wb.sheetCount(), 4);
    EXPECT_EQ(wb.sheetLabel(2), QStringLiteral("Sheet1"));
    EXPECT_EQ(wb.sheetIndex(QStringLiteral("汇总")), 3);
    EXPECT_EQ(wb.namedCell(QStringLiteral("total"))->sheet, 2);
    EXPECT_EQ(wb.cellDouble(1, 1, 3), 120);       // formulas follow their sheet, not its index
    ASSERT_TRUE(wb.copySheet(0, 2));              // the whole sheet, label kept
    EXPECT_NE(wb.sheetLabel(0), QStringLiteral("Sheet1"));
    EXPECT_EQ(wb.formula(1, 15, 0), QStringLiteral("SUM(A10:A14)"));
    wb.setCellDouble(1, 10, 0, 1000);             // the copy reads its own cells
    EXPECT_EQ(wb.cellDouble(1, 15, 0), 1050);
    EXPECT_EQ(wb.cellDouble(1, 15, 2), 60);
    EXPECT_EQ(wb.mergeRange(2, 11, 0), Range(2, 10, 2, 14));
    ASSERT_TRUE(wb.deleteSheets(2, 1));           // the sheet 汇总 reads
    EXPECT_EQ(wb.value(1, 1, 2).errorCode(), ErrorCode::Ref);
    EXPECT_FALSE(wb.namedCell(QStringLiteral("total")).has_value());
    EXPECT_FALSE(wb.deleteSheets(0, wb.sheetCount()));
    EXPECT_FALSE(wb.insertSheets(0, kMaxSheets));
    EXPECT_FALSE(wb.setSheetVisible(9, false));
    ASSERT_TRUE(wb.setSheetVisible(1, false));
    EXPECT_FALSE(wb.sheetVisible(1));
}

TEST(Structure, CopyAndPasteKinds) {
    Block b;
    Workbook &wb = b.wb;
    wb.updateStyle(0, Range(1, 15, 2, 15), [](CellStyle &s) { s.font.bold = true; });
    wb.setCellMinus(1, 15, 0, SignRule::NotNegative);
    wb.setCellTip(2, 15, 0, QStringLiteral("合计"));
    const CellBlock row = wb.copyRange(0, Range(1, 15, 3, 15));
    ASSERT_FALSE(row.isEmpty());

    // all: relative references move with the paste, absolute ones stay
    ASSERT_TRUE(wb.paste(0, 1, 30, row));
    EXPECT_EQ(wb.formula(1, 30, 0), QStringLiteral("SUM(A25:A29)"));
    EXPECT_EQ(wb.formula(2, 30, 0), QStringLiteral("A30*2"));
    EXPECT_TRUE(wb.style(1, 30, 0).font.bold);
    EXPECT_EQ(wb.cellTip(2, 30, 0), QStringLiteral("合计"));

    // formats, then contents: what the row insert of the detail blocks does
    ASSERT_TRUE(wb.insertRows(0, 16, 1));
    const CellBlock tmpl = wb.copyRange(0, Range(1, 15, 3, 15));
    ASSERT_TRUE(wb.paste(0, 1, 16, tmpl, PasteKind::Formats));
    EXPECT_TRUE(wb.style(1, 16, 0).font.bold);
    EXPECT_EQ(wb.cellMinus(1, 16, 0), SignRule::NotNegative);
    EXPECT_TRUE(wb.formula(1, 16, 0).isEmpty());
    ASSERT_TRUE(wb.paste(0, 1, 16, tmpl, PasteKind::Contents));
    EXPECT_EQ(wb.formula(1, 16, 0), QStringLiteral("SUM(A11:A15)"));

    // values only: formula results become constants
    ASSERT_TRUE(wb.paste(0, 5, 5, wb.copyRange(0, Range(1, 15, 2, 15)), PasteKind::Values));
    EXPECT_TRUE(wb.formula(5, 5, 0).isEmpty());
    EXPECT_EQ(wb.cellDouble(5, 5, 0), 60);
    EXPECT_EQ(wb.cellDouble(6, 5, 0), 120);
    EXPECT_FALSE(wb.style(5, 5, 0).font.bold);

    // a paste whose references would leave the sheet turns them into #REF!
    ASSERT_TRUE(wb.paste(0, 1, 1, wb.copyRange(0, Range(2, 15, 2, 15))));
    EXPECT_EQ(wb.formula(1, 1, 0), QStringLiteral("#REF!*2"));

    // merges come with the block
    const CellBlock merged = wb.copyRange(0, Range(1, 9, 3, 15));
    ASSERT_TRUE(wb.paste(0, 10, 20, merged));
    EXPECT_EQ(wb.mergeRange(11, 22, 0), Range(11, 21, 11, 25));
}

// A cell's formula, rule, tip and picture are held together; each changes alone, and a pasted copy
// keeps what it was given whatever later happens to the cell it came from.
TEST(Structure, ACellsFormulaRuleTipAndPictureChangeAloneAndCopiesKeepTheirOwn) {
    Block b;
    Workbook &wb = b.wb;
    const int picture = wb.addImageData(QByteArray("\x89PNG\r\n\x1a\n", 8));
    // A plain cell and a formula cell, each with a tip and a rule; the plain one with a picture.
    for (int col : {2, 4}) {
        wb.setCellTip(col, 15, 0, QStringLiteral("合计"));
        wb.setCellMinus(col, 15, 0, SignRule::NotNegative);
    }
    wb.setCellDouble(4, 15, 0, 5);
    ASSERT_TRUE(wb.setCellImage(4, 15, 0, picture, 2));
    ASSERT_TRUE(wb.paste(0, 2, 30, wb.copyRange(0, Range(2, 15, 4, 15))));

    for (int col : {2, 4}) {
        wb.setCellTip(col, 15, 0, QStringLiteral("小计"));
        wb.setCellMinus(col, 15, 0, SignRule::AnySign);
    }
    ASSERT_TRUE(wb.setCellImage(4, 15, 0, -1));
    // The sources: the tips and rules changed, the picture gone, the value and formula as they were.
    for (int col : {2, 4}) {
        SCOPED_TRACE(col);
        EXPECT_EQ(wb.cellTip(col, 15, 0), QStringLiteral("小计"));
        EXPECT_EQ(wb.cellMinus(col, 15, 0), SignRule::AnySign);
        EXPECT_EQ(wb.cellImage(col, 15, 0).index, -1);
    }
    EXPECT_EQ(wb.formula(2, 15, 0), QStringLiteral("A15*2"));
    EXPECT_EQ(wb.cellDouble(2, 15, 0), 120);
    EXPECT_EQ(wb.cellDouble(4, 15, 0), 5);
    // The copies: all they were given.
    for (int col : {2, 4}) {
        SCOPED_TRACE(col);
        EXPECT_EQ(wb.cellTip(col, 30, 0), QStringLiteral("合计"));
        EXPECT_EQ(wb.cellMinus(col, 30, 0), SignRule::NotNegative);
    }
    EXPECT_EQ(wb.formula(2, 30, 0), QStringLiteral("A30*2"));
    EXPECT_EQ(wb.cellDouble(4, 30, 0), 5);
    EXPECT_EQ(wb.cellImage(4, 30, 0).index, picture);
    EXPECT_EQ(wb.cellImage(4, 30, 0).style, 2);

    // A value written over the formula keeps the tip; the cell holds nothing once its tip, rule
    // and value go, and is no longer stored.
    wb.setCellDouble(2, 15, 0, 7);
    EXPECT_TRUE(wb.formula(2, 15, 0).isEmpty());
    EXPECT_EQ(wb.cellTip(2, 15, 0), QStringLiteral("小计"));
    const qsizetype stored = wb.sheet(0).cellCount();
    wb.setCellTip(2, 15, 0, QString());
    wb.setCellString(2, 15, 0, QString());
    EXPECT_EQ(wb.sheet(0).cell(2, 15), nullptr);
    EXPECT_EQ(wb.sheet(0).cellCount(), stored - 1);
}

// A text longer than a cell holds is cut to the longest it holds, written as text or as a value;
// a text of that length stays whole.
TEST(Structure, ATextBeyondTheLongestACellHoldsIsCut) {
    Workbook wb;
    const QString longest(kMaxTextLength, QLatin1Char('a'));
    const QString longer = longest + QStringLiteral("bcd");
    ASSERT_TRUE(wb.setCellString(1, 1, 0, longer));
    EXPECT_EQ(wb.cellString(1, 1, 0), longest);
    ASSERT_TRUE(wb.setCellValue(2, 1, 0, Value::text(longer)));
    EXPECT_EQ(wb.value(2, 1, 0).textRaw(), longest);
    ASSERT_TRUE(wb.setCellString(3, 1, 0, longest));
    EXPECT_EQ(wb.cellString(3, 1, 0).size(), kMaxTextLength);
}

TEST(Structure, MergesClearAndSizes) {
    Workbook wb;
    EXPECT_FALSE(wb.mergeCells(0, Range(1, 1, 1, 1)));
    EXPECT_FALSE(wb.mergeCells(0, Range(1, 1, wb.cols(0), 1)));
    ASSERT_TRUE(wb.mergeCells(0, Range(1, 1, 3, 1)));
    ASSERT_TRUE(wb.mergeCells(0, Range(3, 1, 3, 4)));       // overlapping: the old one goes
    EXPECT_FALSE(wb.mergeRange(1, 1, 0).has_value());
    EXPECT_EQ(wb.mergeRange(3, 2, 0), Range(3, 1, 3, 4));
    ASSERT_TRUE(wb.unmergeCells(0, Range(3, 3, 3, 3)));
    EXPECT_TRUE(wb.sheet(0).merges().empty());

    wb.setCellDouble(1, 1, 0, 5);
    EXPECT_TRUE(wb.setFormula(2, 1, 0, QStringLiteral("A1+1")));
    wb.updateStyle(0, Range(1, 1, 2, 1), [](CellStyle &s) { s.background = rgb(224, 224, 224); });
    ASSERT_TRUE(wb.clearRange(0, Range(1, 1, 2, 1), ClearKind::Contents));
    EXPECT_TRUE(wb.value(1, 1, 0).isEmpty());
    EXPECT_TRUE(wb.formula(2, 1, 0).isEmpty());
    EXPECT_EQ(wb.style(1, 1, 0).background, rgb(224, 224, 224));
    ASSERT_TRUE(wb.clearRange(0, Range(1, 1, 2, 1), ClearKind::Formats));
    EXPECT_EQ(wb.sheet(0).cellCount(), 0);

    EXPECT_EQ(wb.colWidth(0, 3), Sheet::kDefaultColWidth);
    ASSERT_TRUE(wb.setColWidth(0, 3, 0));                    // hidden
    EXPECT_EQ(wb.colWidth(0, 3), 0);
    EXPECT_FALSE(wb.setColWidth(0, wb.cols(0), 10));

    // colours: the palette index of RGB(224,224,224) is stable once added
    const int grey = wb.findColorIndex(rgb(224, 224, 224), true);
    EXPECT_EQ(wb.findColorIndex(rgb(224, 224, 224), false), grey);
    EXPECT_EQ(wb.paletteColor(grey), rgb(224, 224, 224));
    EXPECT_EQ(wb.findColorIndex(rgb(1, 2, 3), false), -1);

    // drop lists: CR LF separated, empty text removes the choices
    ASSERT_TRUE(wb.setDropList(1, 1, 0, QStringLiteral("甲\r\n乙\r\n"), DropStyle::ChooseOrType));
    EXPECT_EQ(wb.inputRule(1, 1, 0).dropItems, QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
    ASSERT_TRUE(wb.setDropList(1, 1, 0, QString(), DropStyle::ChooseOrType));
    EXPECT_TRUE(wb.inputRule(1, 1, 0).dropItems.isEmpty());
    EXPECT_EQ(wb.inputRule(1, 1, 0).dropStyle, DropStyle::None);

    // sign and length rules
    InputRule r;
    r.sign = SignRule::NotNegative;
    EXPECT_FALSE(r.signAllows(-0.01));
    r.sign = SignRule::NotPositive;
    EXPECT_FALSE(r.signAllows(1));
    r.limitText = 4;
    EXPECT_TRUE(r.textFits(QStringLiteral("中文")));
    EXPECT_FALSE(r.textFits(QStringLiteral("中文a")));
}

TEST(Structure, ChangeNotificationsAndRevision) {
    Workbook wb;
    int calls = 0, lastSheet = -2;
    wb.setChangeHandler([&](int s) {
        ++calls;
        lastSheet = s;
    });
    const auto rev = wb.revision();
    wb.setCellDouble(1, 1, 0, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastSheet, 0);
    EXPECT_GT(wb.revision(), rev);
    EXPECT_TRUE(wb.insertSheets(1, 1));
    EXPECT_EQ(lastSheet, -1);
}

}  // namespace

// The merge found for a cell, by the sheet's look-up and by a plain walk over its merges, must be
// the same after every kind of change of the merges: the look-up keeps an index of its own.
TEST(Structure, MergeLookUpsFollowEveryChangeOfTheMerges) {
    Workbook wb;
    EXPECT_TRUE(wb.setCols(0, 12));
    EXPECT_TRUE(wb.setRows(0, 40));
    auto agree = [&wb](const char *step) {
        const Sheet &sh = wb.sheet(0);
        for (int r = 1; r < wb.rows(0); ++r)
            for (int c = 1; c < wb.cols(0); ++c) {
                std::optional<Range> walked;
                for (const Range &m : sh.merges())
                    if (m.contains(c, r)) walked = m;
                ASSERT_EQ(wb.mergeRange(c, r, 0), walked) << step << " at " << c << "," << r;
            }
    };
    // Blocks as a report makes them: a tall column merge per block, beside a wide one.
    for (int top = 2; top < 30; top += 4) {
        ASSERT_TRUE(wb.mergeCells(0, Range(2, top, 2, top + 2)));
        ASSERT_TRUE(wb.mergeCells(0, Range(4, top + 1, 6, top + 1)));
    }
    agree("made");
    EXPECT_EQ(wb.mergeRange(2, 3, 0), Range(2, 2, 2, 4));
    ASSERT_TRUE(wb.mergeCells(0, Range(1, 3, 3, 7)));   // over two blocks: both dissolved
    agree("overlapping merge");
    EXPECT_EQ(wb.mergeRange(2, 7, 0), Range(1, 3, 3, 7));
    EXPECT_FALSE(wb.mergeRange(2, 8, 0).has_value());
    ASSERT_TRUE(wb.insertRows(0, 5, 3));
    agree("rows inserted");
    EXPECT_EQ(wb.mergeRange(2, 9, 0), Range(1, 3, 3, 10));
    ASSERT_TRUE(wb.deleteRows(0, 12, 6));
    agree("rows deleted");
    ASSERT_TRUE(wb.insertCols(0, 3, 2));
    agree("columns inserted");
    EXPECT_EQ(wb.mergeRange(7, 12, 0), Range(6, 12, 8, 12));
    ASSERT_TRUE(wb.deleteCols(0, 1, 1));
    agree("columns deleted");
    ASSERT_TRUE(wb.unmergeCells(0, Range(5, 13, 5, 13)));
    agree("unmerged");
    const CellBlock block = wb.copyRange(0, Range(1, 16, 8, 22));
    ASSERT_TRUE(wb.paste(0, 1, 30, block, PasteKind::All));
    agree("pasted");
    ASSERT_TRUE(wb.setRows(0, 25));
    agree("rows cut");
    ASSERT_TRUE(wb.setCols(0, 6));
    agree("columns cut");
    ASSERT_TRUE(wb.insertSheets(1, 1));
    ASSERT_TRUE(wb.copySheet(1, 0));
    ASSERT_TRUE(wb.unmergeCells(0, Range(1, 1, 5, 24)));
    agree("all dissolved");
    EXPECT_TRUE(wb.sheet(0).merges().empty());
    EXPECT_FALSE(wb.sheet(1).merges().empty());   // the copy keeps its own
    for (const Range &m : wb.sheet(1).merges()) EXPECT_EQ(wb.mergeRange(m.c2, m.r2, 1), m);
}

// A block's columns merged in one call end as merged one by one: on rows with nothing merged yet
// each column is a merge of its own; a merge in the block's way is dissolved as MergeCells would;
// a block of one row, a column or a row off the sheet merges nothing.
TEST(Structure, ABlocksColumnsMergedInOneCallEndAsMergedOneByOne) {
    Workbook wb;
    ASSERT_TRUE(wb.setCols(0, 12));
    ASSERT_TRUE(wb.setRows(0, 30));
    ASSERT_TRUE(wb.mergeCells(0, Range(3, 2, 3, 3)));    // above the block
    ASSERT_TRUE(wb.mergeColumns(0, 4, 6, {2, 3, 5}));
    EXPECT_EQ(wb.sheet(0).merges(), (std::vector<Range>{Range(3, 2, 3, 3), Range(2, 4, 2, 6), Range(3, 4, 3, 6),
                                                        Range(5, 4, 5, 6)}));
    EXPECT_EQ(wb.mergeRange(5, 6, 0), Range(5, 4, 5, 6));
    EXPECT_FALSE(wb.mergeRange(4, 5, 0).has_value());

    // In the way: a wide merge across the next block's rows, or a column named twice.
    ASSERT_TRUE(wb.mergeCells(0, Range(1, 8, 4, 8)));
    ASSERT_TRUE(wb.mergeColumns(0, 8, 9, {2, 3}));
    EXPECT_EQ(wb.mergeRange(1, 8, 0), std::nullopt);
    EXPECT_EQ(wb.mergeRange(3, 9, 0), Range(3, 8, 3, 9));
    EXPECT_EQ(wb.mergeRange(2, 9, 0), Range(2, 8, 2, 9));
    ASSERT_TRUE(wb.mergeColumns(0, 11, 12, {6, 6, 7}));
    EXPECT_EQ(wb.mergeRange(6, 12, 0), Range(6, 11, 6, 12));
    EXPECT_EQ(wb.mergeRange(7, 11, 0), Range(7, 11, 7, 12));
    EXPECT_EQ(wb.sheet(0).merges().size(), 8u);

    const std::vector<Range> before = wb.sheet(0).merges();
    EXPECT_FALSE(wb.mergeColumns(0, 14, 14, {2, 3}));     // one row
    EXPECT_FALSE(wb.mergeColumns(0, 14, 15, {2, 12}));    // column 12 is off the sheet
    EXPECT_FALSE(wb.mergeColumns(0, 28, 30, {2, 3}));     // row 30 is off the sheet
    EXPECT_EQ(wb.sheet(0).merges(), before);
}
