// Input rules on leaving a cell and on key presses, and the growable detail blocks.
#include "BusinessFixture.h"

#include "qx/business/WorkbookInput.h"
#include "qx/cell/Workbook.h"
#include "qx/common/CheckDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace qx;
using namespace qx::business;
namespace wi = qx::business::workbookinput;

namespace {

// A sheet control with one sheet whose cells carry the rules a test needs.
struct Sheet {
    cell::WorkbookOps cell;
    Sheet() { EXPECT_TRUE(cell.workbook().setRows(0, 30)); }
    void rule(int col, int row, int dataType, int sign, int decimals, int dateStyle = 0) {
        cell::InputRule r;
        r.inputType = 1;
        r.dataType = dataType;
        r.sign = sign;
        cell.workbook().setInputRule(col, row, 0, r);
        cell::CellStyle st;
        st.numType = dataType == 2 ? cell::NumType::Number : cell::NumType::Text;
        st.decimals = decimals;
        st.dateStyle = dateStyle;
        if (dateStyle) st.numType = cell::NumType::Date;
        cell.workbook().setStyle(col, row, 0, st);
    }
    // A value written the way no operator could type it, so that the form's rule must catch it.
    void put(int col, int row, double v) { cell.workbook().setCellValue(col, row, 0, cell::Value::number(v)); }
};

}  // namespace

TEST(InputRules, DecimalsTypedAndSignRulesOnLeavingACell) {
    Sheet s;
    s.rule(2, 2, 2, 1, 2);
    s.rule(3, 2, 2, 0, 2);
    s.rule(4, 2, 2, 5, 2);
    s.rule(5, 2, 2, 0, 2, 2);   // a date cell: no rule applies
    s.rule(6, 2, 1, 0, -1);     // a text cell
    struct Case {
        int col;
        double value;
        QString message;
    } cases[] = {
        {2, 1.234, QStringLiteral("单元格小数长度为：2,而您输入的小数长度:3")},
        {2, 1.23, QString()},
        {2, -5, QString()},
        {3, -5, QStringLiteral("您输入的数据必须为正数")},
        {3, 0, QString()},
        {4, 5, QStringLiteral("您输入的数据必须为负数")},
        {4, -5.5, QString()},
        {5, -40000.125, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.col);
        SCOPED_TRACE(c.value);
        s.put(c.col, 2, c.value);
        EXPECT_EQ(wi::leaveCellMessage(s.cell, c.col, 2, 0), c.message);
    }
    s.cell.SetCellString(6, 2, 0, QStringLiteral("文字"));
    EXPECT_EQ(wi::leaveCellMessage(s.cell, 6, 2, 0), QString());
}

TEST(InputRules, TypedDecimalsCountTheGeneralText) {
    EXPECT_EQ(wi::typedDecimals(1.234), 3);
    EXPECT_EQ(wi::typedDecimals(5), 0);
    EXPECT_EQ(wi::typedDecimals(0.1), 1);
    EXPECT_EQ(wi::typedDecimals(1.5e-7), 8);
    EXPECT_EQ(wi::typedDecimals(1.1 + 2.2), 1);   // 3.3000000000000003 at 15 digits is 3.3
    EXPECT_EQ(wi::typedDecimals(1e20), 0);
}

TEST(InputRules, PickedDateCellsTakeOnlyTabEnterAndDelete) {
    Sheet s;
    s.rule(2, 2, 2, 1, 0, 22);
    s.rule(3, 2, 2, 1, 2);
    for (int key : {int('A'), int('1'), 32, 8})
        EXPECT_FALSE(wi::keyAllowed(s.cell, 2, 2, 0, key)) << key;
    for (int key : {wi::kKeyTab, wi::kKeyEnter, wi::kKeyDelete}) EXPECT_TRUE(wi::keyAllowed(s.cell, 2, 2, 0, key)) << key;
    EXPECT_TRUE(wi::keyAllowed(s.cell, 3, 2, 0, int('A')));
}

class FormInputRules : public BusinessFixture {};

TEST_F(FormInputRules, ARefusedCellIsEmptiedAndKeepsTheCursor) {
    auto *form = openNew();
    cellview::TCell &cell = *form->Cell_BB;
    cell.MoveToCell(7, 10);
    cell.workbook().setCellValue(7, 10, 0, cell::Value::number(1.234));
    cell.MoveToCell(8, 10);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("单元格小数长度为：2,而您输入的小数长度:3"));
    EXPECT_EQ(cell.GetCurrentCol(), 7);
    EXPECT_EQ(cell.GetCurrentRow(), 10);
    EXPECT_TRUE(cell.GetCellString(7, 10, 0).isEmpty());

    // A valid value lets the cursor go.
    cell.SetCellDouble(7, 10, 0, 12.5);
    cell.MoveToCell(8, 10);
    EXPECT_EQ(cell.GetCurrentCol(), 8);

    // The form refuses typed formulas, allows column sizing and filters keys of picked dates.
    int approve = 1;
    form->Cell_BBAllowInputFormula(7, 10, approve);
    EXPECT_EQ(approve, 0);
    form->Cell_BBAllowSizeCol(7, 10, approve);
    EXPECT_EQ(approve, 1);
    form->Cell_BBKeyDown2(10, 10, 0, int('X'), 0, approve);
    EXPECT_EQ(approve, 0);
    form->Cell_BBKeyDown2(10, 10, 0, wi::kKeyDelete, 0, approve);
    EXPECT_EQ(approve, 1);
}

// The workbook takes no paste: Ctrl+V outside a cell editor writes nothing. Where a sheet does
// take a pasted block, each cell passes the leaving checks of a typed value: "1.234" and "5.678"
// pasted into the two-decimal column stop at the first cell with the decimals message, and the
// second is never written; a block that passes lands, and its last cell is checked on leaving.
TEST_F(FormInputRules, TheWorkbookTakesNoPasteAndAPastedBlockPassesTheTypedRules) {
    auto *form = openNew();
    form->show();
    cellview::TCell &cell = *form->Cell_BB;
    const QString decimals = QStringLiteral("单元格小数长度为：2,而您输入的小数长度:3");
    const auto paste = [&](const QString &text) {
        QApplication::clipboard()->setText(text);
        cell.setFocus();
        cell.MoveToCell(7, 10);
        dialogs.clear();
        QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
    };
    paste(QStringLiteral("1.234\n5.678"));
    EXPECT_TRUE(cell.GetCellString(7, 10, 0).isEmpty());
    EXPECT_TRUE(cell.GetCellString(7, 11, 0).isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());

    cell.SetAllowPaste(true);
    paste(QStringLiteral("1.234\n5.678"));
    EXPECT_EQ(dialogs.messages(), QStringList{decimals});
    EXPECT_TRUE(cell.GetCellString(7, 10, 0).isEmpty());
    EXPECT_TRUE(cell.GetCellString(7, 11, 0).isEmpty());
    EXPECT_EQ(cell.GetCurrentRow(), 10);

    paste(QStringLiteral("1.23\n5.678\n"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(7, 10, 0), 1.23);
    EXPECT_EQ(cell.GetCurrentRow(), 11);
    cell.MoveToCell(7, 12);
    EXPECT_EQ(dialogs.messages(), QStringList{decimals});
    EXPECT_TRUE(cell.GetCellString(7, 11, 0).isEmpty());
    EXPECT_EQ(cell.GetCurrentRow(), 11);
}

TEST_F(FormInputRules, DetailRowsGrowAndShrinkByTheirButtons) {
    auto *form = openNew();
    cellview::TCell &cell = *form->Cell_BB;
    fillRow(cell, 10, QStringLiteral("代理费"), 100);
    fillRow(cell, 12, QStringLiteral("咨询费"), 50);
    ASSERT_EQ(form->fiGetBottomMark(0, QStringLiteral("cell_0_1")), 13);
    const int cols = cell.GetCols(0);

    // Insert: a copy of the last detail row before the button row.
    form->Cell_BBButtonCellClicked(1, 13, 0);
    EXPECT_EQ(form->fiGetBottomMark(0, QStringLiteral("cell_0_1")), 14);
    EXPECT_EQ(cell.GetCellTip(1, 14, 0), QStringLiteral("0"));
    EXPECT_EQ(cell.GetCurrentRow(), 13);
    EXPECT_EQ(cell.GetFormula(1, 13, 0), QStringLiteral("A12+1"));
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(1, 13, 0), 4);
    EXPECT_EQ(cell.GetCellString(5, 13, 0), QStringLiteral("咨询费"));   // the template row's content comes along
    EXPECT_EQ(cell.GetCellString(5, 12, 0), QStringLiteral("咨询费"));   // and stays
    EXPECT_EQ(cell.GetCellInput(7, 13, 0), cell.GetCellInput(7, 12, 0));
    EXPECT_EQ(cell.GetCellInput(1, 13, 0), 5);
    EXPECT_EQ(cell.GetRowHeight(1, 13, 0), cell.GetRowHeight(1, 12, 0));
    EXPECT_TRUE(cell.GetFormula(18, 13, 0).contains(QStringLiteral("TRIM(B13)")));
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(7, 15, 0), 200);        // the total reaches the new row
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(cols - 5, 14, 0), 3);   // four rows: three may go

    // Delete down to one row, then the minimum is refused.
    for (int i = 0; i < 3; ++i) {
        const int buttonRow = form->fiGetBottomMark(0, QStringLiteral("cell_0_1"));
        form->Cell_BBButtonCellClicked(2, buttonRow, 0);
    }
    EXPECT_EQ(form->fiGetBottomMark(0, QStringLiteral("cell_0_1")), 11);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    form->Cell_BBButtonCellClicked(2, 11, 0);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("已经到达最小行数，不能再继续删除！"));
    EXPECT_EQ(form->fiGetBottomMark(0, QStringLiteral("cell_0_1")), 11);
    EXPECT_EQ(cell.GetCellString(5, 10, 0), QStringLiteral("代理费"));

    // Saving the shrunk return writes its one line.
    ASSERT_TRUE(form->fbSaveData(form->record(), false));
    EXPECT_EQ(count(QStringLiteral("D_ESALE_BALANCELEVY")), 1);
    // A cell without a button tip does nothing.
    form->Cell_BBButtonCellClicked(5, 10, 0);
    EXPECT_EQ(form->fiGetBottomMark(0, QStringLiteral("cell_0_1")), 11);
}

TEST(DetailRows, MergesOfTheTemplateRowComeAlong) {
    Sheet s;
    cell::Workbook &wb = s.cell.workbook();
    EXPECT_TRUE(wb.setCols(0, 12));
    EXPECT_TRUE(wb.mergeCells(0, cell::Range(2, 5, 4, 5)));   // one row high: repeated on the new row only
    EXPECT_TRUE(wb.mergeCells(0, cell::Range(6, 4, 6, 5)));   // two rows high, ending on the template row: grows
    wb.setRowHeight(0, 5, 33);
    s.cell.SetCellString(2, 5, 0, QStringLiteral("明细"));
    wi::insertDetailRow(s.cell, 0, s.cell.GetCols(0), 6);
    EXPECT_EQ(wb.mergeRange(2, 5, 0), std::optional<cell::Range>(cell::Range(2, 5, 4, 5)));
    EXPECT_EQ(wb.mergeRange(3, 6, 0), std::optional<cell::Range>(cell::Range(2, 6, 4, 6)));
    EXPECT_EQ(wb.mergeRange(6, 6, 0), std::optional<cell::Range>(cell::Range(6, 4, 6, 6)));
    EXPECT_EQ(wb.rowHeight(0, 6), 33);
    EXPECT_EQ(s.cell.GetCellString(2, 6, 0), QStringLiteral("明细"));
}

// A sheet that holds as many rows as a sheet can takes no detail row: the refusal is said and the
// sheet stays as it was (no row, the template row's input rules kept).
TEST(DetailRows, AFullSheetRefusesTheRowAndStaysAsItWas) {
    Sheet s;
    cell::Workbook &wb = s.cell.workbook();
    EXPECT_TRUE(wb.setCols(0, 12));
    wb.setCellInput(3, 5, 0, 2);
    s.cell.SetCellString(2, 5, 0, QStringLiteral("明细"));
    ASSERT_TRUE(wb.insertRows(0, 7, cell::kMaxRows + 1 - wb.rows(0)));
    qx::ui::ScriptedDialogs dialogs;
    wi::insertDetailRow(s.cell, 0, s.cell.GetCols(0), 6);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("已经到达最大行数，不能再继续增加！"));
    EXPECT_EQ(wb.rows(0), cell::kMaxRows + 1);
    EXPECT_EQ(wb.cellInput(3, 5, 0), 2);
    EXPECT_TRUE(s.cell.GetCellString(2, 6, 0).isEmpty());
}

TEST(DetailRows, BottomMarkIgnoresCaseAndBlanks) {
    Sheet s;
    const int marker = s.cell.GetCols(0) - 2;
    s.cell.SetCellString(marker, 7, 0, QStringLiteral("  CELL_1_1 "));
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(s.cell, 0, QStringLiteral("cell_1_1")), 7);
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(s.cell, 0, QStringLiteral("cell_0_2")), 0);
}
