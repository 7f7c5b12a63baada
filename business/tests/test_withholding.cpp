// The withholding report: its template against the positions the form and the check rules use;
// fill, check and save, reopen, save again, print; the total the header carries.
#include "ReportsFixture.h"

#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"
#include "qx/common/CheckDialogs.h"

#include <QTreeWidget>

using namespace qx;
using namespace qx::business;

namespace {

// Opens a template from the program's cll folder with an empty password; an openFile result other
// than 1 is only a non-fatal failure, so the book is still returned and the caller's own
// assertions stop the test.
std::unique_ptr<cell::WorkbookOps> openTemplate(const QString &name) {
    auto book = std::make_unique<cell::WorkbookOps>();
    EXPECT_EQ(book->workbook().openFile(programPath(QStringLiteral("cll/") + name), QString()), 1);
    return book;
}

}  // namespace

// Fixture for the withholding form: openNew opens it on a fresh state built for its template, and
// fill passes a sheet to the shared fillWithholding helper so every test types the same values.
class Withholding : public ReportsFixture {
protected:
    TFrm_KJQYSDSBGB *openNew() { return open<TFrm_KJQYSDSBGB>("TFrm_KJQYSDSBGB", newState(TFrm_KJQYSDSBGB::kTemplate)); }
    static void fill(cell::SheetOps &c) { fillWithholding(c); }
};

TEST_F(Withholding, TemplateHoldsThePositionsTheFormAndTheRulesUse) {
    const auto book = openTemplate(TFrm_KJQYSDSBGB::kTemplate);
    const cell::SheetOps &c = *book;
    ASSERT_EQ(c.GetTotalSheets(), 1);
    using C = TFrm_KJQYSDSBGB::Cells;
    // One checked position: the cell, a fragment that the label to its left must contain, and
    // whether the template marks the cell for input (cellInput equal to 1).
    struct Pos {
        CellRef cell;
        const char *label;   // part of the row's label left of the cell
        bool editable;
    };
    const Pos positions[] = {
        // The taxpayer's number and name: written by the form on every opening, not typed.
        {C::periodStart, "税款所属期间", true},   {C::swdjzh, "纳税人识别号", false},
        {C::qymc, "扣缴义务人名称", false},       {{10, 8, 0}, "经济类型", true},
        {{10, 9, 0}, "行业", true},               {{4, 15, 0}, "居民国纳税人识别号", true},
        {C::country, "居民国（地区）名称", true}, {C::incomeType, "申报所得类型", true},
        {{10, 20, 0}, "所得取得日期", true},      {C::statutoryIncome, "本次申报收入", true},
        {C::currency, "外币名称", true},          {{8, 28, 0}, "外币金额", true},
        {{8, 29, 0}, "汇率", true},               {{8, 31, 0}, "人民币金额合计", false},
        {{8, 36, 0}, "实际征收率", true},         {C::statutoryTax, "实际应缴纳的企业所得税额", false},
        {C::designatedIncome, "本次申报的收入总额", true}, {{8, 43, 0}, "利润率", true},
        {{8, 45, 0}, "适用税率", true},           {C::designatedTax, "应纳企业所得税额", false},
    };
    for (const Pos &p : positions) {
        // The trace names the cell as (col,row), so a failing label or input flag points at its
        // position.
        SCOPED_TRACE(QStringLiteral("(%1,%2)").arg(p.cell.col).arg(p.cell.row).toStdString());
        // On failure the whole label found is printed, since the fragment alone does not show what
        // the template holds.
        EXPECT_TRUE(labelLeftOf(c, p.cell.col, p.cell.row, 0).contains(QString::fromUtf8(p.label)))
            << labelLeftOf(c, p.cell.col, p.cell.row, 0).toStdString();
        EXPECT_EQ(c.workbook().cellInput(p.cell.col, p.cell.row, 0) == 1, p.editable);
    }
    // Both period cells of row 5, at columns 6 and 8, must carry a date style; any nonzero style
    // passes.
    EXPECT_NE(c.workbook().cellDateStyle(6, 5, 0), 0);
    EXPECT_NE(c.workbook().cellDateStyle(8, 5, 0), 0);
    // The one statement (row 2) names the report's table and columns that exist.
    const QString stmt = c.GetCellString(c.GetCols(0) - 1, 2, 0);
    // The statement sits in the last column of row 2 and must parse against a table list holding
    // only D_QYSDSKJ; its first two parameters must be DT_ID and then ZBTAX_DATE.
    const RowStatement st = parseRowStatement(con(), stmt, {QStringLiteral("D_QYSDSKJ")});
    EXPECT_EQ(st.parameters.mid(0, 2), (QStringList{QStringLiteral("DT_ID"), QStringLiteral("ZBTAX_DATE")}));
    // No other row of the sheet carries a statement.
    for (int r = 1; r < c.GetRows(0); ++r)
        if (r != 2) {
            // Every row from 1 up except row 2 must be blank in the last column once trimmed, so
            // spaces pass but any text fails and prints the row.
            EXPECT_TRUE(c.GetCellString(c.GetCols(0) - 1, r, 0).trimmed().isEmpty()) << r;
        }
}

// The cases set incomes at (8,26) and (8,42) and taxes at (8,37) and (8,46): only statutory income
// gives its tax, only designated income gives the designated tax, and both or neither give 0.
TEST_F(Withholding, HeaderTotalFollowsThePartThatHasIncome) {
    cell::WorkbookOps c;
    // A bare workbook rather than the template, so only the four cells set in the loop feed
    // headerTotal.
    EXPECT_TRUE(c.workbook().insertSheets(0, 1, 10, 50));
    struct Case {
        double statutory, designated, expected;
    };
    // Worked through: 100 and 0 give 25, 0 and 40 give 10, 100 and 40 give 0; 100 with a
    // designated 0.001 still gives 25, so an amount that small counts as no designated income.
    const Case cases[] = {{100, 0, 25}, {0, 40, 10}, {100, 40, 0}, {0, 0, 0}, {100, 0.001, 25}};
    for (const Case &k : cases) {
        c.SetCellDouble(8, 26, 0, k.statutory);
        c.SetCellDouble(8, 42, 0, k.designated);
        // Each pass rewrites both taxes and overwrites the previous incomes, so no value carries
        // over between cases.
        c.SetCellDouble(8, 37, 0, 25);
        c.SetCellDouble(8, 46, 0, 10);
        EXPECT_DOUBLE_EQ(TFrm_KJQYSDSBGB::headerTotal(c), k.expected) << k.statutory << " " << k.designated;
    }
}

TEST_F(Withholding, FillCheckSaveReopenSaveAgainAndPrint) {
    auto *form = openNew();
    ASSERT_NE(form, nullptr);
    // An empty file name means the template did not open; the messages shown so far are printed to
    // say why.
    ASSERT_FALSE(form->Cell_BB->GetFileName().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("扣缴企业所得税报告表"));
    EXPECT_FALSE(form->tbcheck->isVisibleTo(form));
    EXPECT_FALSE(form->Panel4->isVisibleTo(form));
    EXPECT_EQ(form->GetPolicyDir(), QStringLiteral("QYSDSKJ"));
    cell::SheetOps &c = *form->Cell_BB;
    // The form writes the taxpayer's code, number and name into the header on opening, before
    // anything is typed.
    EXPECT_EQ(c.GetCellString(3, 2, 0), bt::kTaxpayer);
    EXPECT_EQ(c.GetCellString(4, 8, 0), QStringLiteral("330100123456789"));
    EXPECT_EQ(c.GetCellString(5, 9, 0), QStringLiteral("泽尔巴测试商贸有限公司"));
    EXPECT_TRUE(c.workbook().inputRule(4, 16, 0).dropItems.contains(QStringLiteral("美国-840")));
    EXPECT_FALSE(c.workbook().inputRule(8, 27, 0).dropItems.isEmpty());
    // The help of the sheet is loaded.
    EXPECT_TRUE(form->HelpKeyList.contains(QStringLiteral("8,26")));

    // Nothing filled: the check refuses (both parts empty among others) and nothing is stored.
    QStringList tree;
    // withModal clicks save and, once the findings dialog is up, collects the first-column text of
    // every tree item, so a finding can be matched by its exact words.
    EXPECT_TRUE(bt::withModal([&] { form->btnSave->click(); },
                              [&](QDialog *d) {
                                  auto *t = d->findChild<QTreeWidget *>();
                                  for (QTreeWidgetItemIterator it(t); *it; ++it) tree << (*it)->text(0);
                              }));
    EXPECT_TRUE(tree.contains(QStringLiteral("税款所属期间：\t【起日】不能为空"))) << tree.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);

    fill(c);
    // The filled sheet holds a statutory tax of 100 at (8,37), which is the header total stored
    // below.
    EXPECT_DOUBLE_EQ(c.GetCellDouble(8, 37, 0), 100);
    form->btnSave->click();
    // The plain success message, without the unchecked warning, shows the check ran and passed.
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    db::Query h(con(), QStringLiteral("select * from D_TAXKIND"));
    h.open();
    EXPECT_EQ(h.text(QStringLiteral("BTK_ID")), QStringLiteral("51"));
    EXPECT_EQ(h.text(QStringLiteral("DT_LEVYTYPE")), QStringLiteral("34"));
    // DH_DATE is stored as an empty string, not NULL: its text is empty yet isNull is false.
    EXPECT_EQ(h.text(QStringLiteral("DH_DATE")), QString());
    EXPECT_FALSE(h.isNull(QStringLiteral("DH_DATE")));
    EXPECT_EQ(h.text(QStringLiteral("DH_BEGINDATE")), QStringLiteral("2009-05-01"));
    EXPECT_EQ(h.text(QStringLiteral("DH_ENDDATE")), QStringLiteral("2009-05-31"));
    EXPECT_EQ(h.text(QStringLiteral("UPLOADFILE")), QStringLiteral("51KJ.dat"));
    EXPECT_DOUBLE_EQ(h.number(QStringLiteral("DH_TOTAL")), 100);
    const QString dtid = h.text(QStringLiteral("DT_ID"));
    db::Query r(con(), QStringLiteral("select * from D_QYSDSKJ"));
    r.open();
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.text(QStringLiteral("DT_ID")), dtid);
    EXPECT_EQ(r.text(QStringLiteral("QYBH")), bt::kTaxpayer);
    EXPECT_EQ(r.text(QStringLiteral("SSQQ")), QStringLiteral("2009-05-01"));
    EXPECT_EQ(r.text(QStringLiteral("SDQDRQ")), QStringLiteral("2009-05-12"));
    EXPECT_EQ(r.text(QStringLiteral("NSR_JMG")), QStringLiteral("美国-840"));
    EXPECT_EQ(r.text(QStringLiteral("KJR_MC")), QStringLiteral("泽尔巴测试商贸有限公司"));
    EXPECT_DOUBLE_EQ(r.number(QStringLiteral("FD_SBSR")), 1000);
    EXPECT_DOUBLE_EQ(r.number(QStringLiteral("FD_SJYJSDSE")), 100);
    EXPECT_EQ(r.text(QStringLiteral("FD_WBMC")), QString());
    EXPECT_TRUE(form->tbPrint->isEnabled());

    // Reopened: the saved values, and the taxpayer's current name in the header cells.
    form->close();
    // The name changes before reopening, so the header cell must show the current name, not the
    // saved one.
    trans->SetQYMC(QStringLiteral("泽尔巴测试商贸（新）有限公司"));
    auto *again = open<TFrm_KJQYSDSBGB>("TFrm_KJQYSDSBGB", savedState(QStringLiteral("34")));
    ASSERT_FALSE(again->Cell_BB->GetFileName().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(again->Cell_BB->GetCellString(5, 9, 0), QStringLiteral("泽尔巴测试商贸（新）有限公司"));
    EXPECT_DOUBLE_EQ(again->Cell_BB->GetCellDouble(8, 26, 0), 1000);
    // Doubling the income from 1000 to 2000 doubles the stored total from 100 to 200, so the tax
    // is worked out again before the save.
    again->Cell_BB->SetCellDouble(8, 26, 0, 2000);
    again->btnSave->click();
    // A second save replaces the header and the row under the same DT_ID instead of adding new
    // ones.
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    EXPECT_EQ(count(QStringLiteral("D_QYSDSKJ")), 1);
    EXPECT_EQ(again->fGetdtid(), dtid);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND")).toDouble(), 200);

    // Printed from the saved copy: key 51 + 34 + sheet, the report's title.
    const auto printed = print(*again, QStringLiteral("withholding.pdf"));
    ASSERT_FALSE(printed.pdf.isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(printed.code, QStringLiteral("51340"));
    EXPECT_EQ(printed.name, QStringLiteral("扣缴企业所得税报告表"));
    EXPECT_EQ(printed.endRow, 49);
    const QString text = qx::testing::pdfText(printed.pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("中华人民共和国扣缴企业所得税报告表"))) << text.left(400).toStdString();
    // Either amount format is accepted, since the extracted text may or may not group the
    // thousands.
    EXPECT_TRUE(text.contains(QStringLiteral("2,000.00")) || text.contains(QStringLiteral("2000.00")));
    screenshot(*again, QStringLiteral("withholding.png"));
}

TEST_F(Withholding, PrintOnlyOpeningLeavesSavingOff) {
    auto *form = openNew();
    fill(*form->Cell_BB);
    form->btnSave->click();
    form->close();
    // The extra true argument opens the saved return for printing only: saving and help are off,
    // printing and closing stay on, and the policy folder is unchanged.
    auto *printing = open<TFrm_KJQYSDSBGB>("TFrm_KJQYSDSBGB", savedState(QStringLiteral("34"), true));
    EXPECT_FALSE(printing->btnSave->isEnabled());
    EXPECT_FALSE(printing->tbHelp->isEnabled());
    EXPECT_TRUE(printing->tbPrint->isEnabled());
    EXPECT_TRUE(printing->btnClose->isEnabled());
    EXPECT_EQ(printing->GetPolicyDir(), QStringLiteral("QYSDSKJ"));
}
