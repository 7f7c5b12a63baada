// The related-party transactions report: its template against the block rules and the positions
// the wizard and the check rules use; the wizard; the investee dialog; the detail blocks, their
// limits and help; check and save, reopen, remove an investee, save, print.
#include "ReportsFixture.h"

#include "qx/business/Dwtzb.h"
#include "qx/business/WiszardGL.h"
#include <QTabBar>
#include <QTest>
#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"
#include "qx/common/CheckDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

using namespace qx;
using namespace qx::business;

namespace {

int mark(cell::SheetOps &c, int sheet, const QString &m) { return common::TCellControl::fiGetBottomMark(c, sheet, m); }

// The insert a statement cell holds: its text, or the quoted insert inside its formula.
QString statementOf(const cell::Workbook &wb, int col, int row, int sheet) {
    const QString f = wb.formula(col, row, sheet);
    if (f.isEmpty()) return wb.value(col, row, sheet).toText();
    static const QRegularExpression quoted(QStringLiteral("\"(insert into[^\"]*)\""));
    const auto m = quoted.match(f);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

class RelatedParty : public ReportsFixture {
protected:
    // A new report as the wizard opens it, with two investees.
    TFrm_QYSDSGL *fromWizard() {
        auto *w = new TFrm_WiszardGL;
        w->Trans = trans.get();
        w->show();
        w->basic->edtTEL->setText(QStringLiteral("0571-88886666"));
        w->basic->edtFDDB->setText(QStringLiteral(" 张三 "));
        w->basic->redtAddr->setPlainText(QStringLiteral("杭州市西湖区\n文三路 1 号"));
        w->basic->rdtSBRQ->setDate(QDate(2009, 5, 20));
        w->basic->sedtYear->setValue(2008);
        w->SPNext->click();
        EXPECT_EQ(w->Step(), 1);
        EXPECT_EQ(w->finish->cell(1, 6), QStringLiteral("杭州市西湖区文三路 1 号"));
        QPointer<TFrm_WiszardGL> guard = w;
        w->SPFinish->click();
        TFrm_QYSDSGL *form = w->report();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
        if (form) forms << form;
        return form;
    }
    // The investee dialog driven as the operator would: "新增", the two texts, "保存".
    static void addThroughDialog(TFrm_QYSDSGL &form, const QString &name, const QString &number) {
        TFrm_QYSDSGL::showInvesteeDialog = [&](TFrm_QYSDSGL &f) {
            TFrm_DWTZB d;
            d.Cell = f.Cell_BB;
            d.FormActivate();
            d.btnnewClick();
            d.edtQYMC->setText(name);
            d.edtNSRSBH->setText(number);
            d.btnSaveClick();
        };
        form.btnfb8Click();
    }
    void choose(TFrm_QYSDSGL &form, int item) {
        form.cbBBSelect->setCurrentIndex(item);
        form.cbBBSelectChange();
    }
    void TearDown() override {
        TFrm_QYSDSGL::showInvesteeDialog = [](TFrm_QYSDSGL &f) {
            TFrm_DWTZB d;
            d.Cell = f.Cell_BB;
            d.exec();
        };
        ReportsFixture::TearDown();
    }
};

TEST_F(RelatedParty, TemplateHoldsTheBlocksAndPositionsTheCodeUses) {
    cell::WorkbookOps c;
    ASSERT_EQ(c.workbook().openFile(programPath(QStringLiteral("cll/QYSDSGLB.cll")), QString()), 1);
    ASSERT_EQ(c.GetTotalSheets(), 10);
    const QStringList labels{"主表", "表一：关联关系表", "表二：关联交易汇总表", "表三：购销表", "表四：劳务表", "表五：无形资产表",
                             "表六：固定资产表", "表七：融通资金表", "表八：对外投资情况表", "表九：对外支付款项情况表"};
    for (int s = 0; s < 10; ++s) EXPECT_EQ(c.GetSheetLabel(s), labels[s]);

    // Every block holds exactly its minimum, so that the first delete refuses and an insert
    // allows one.
    for (const GLDetailBlock &b : TFrm_QYSDSGL::detailBlocks()) {
        const int m = mark(c, b.sheet, b.marker);
        ASSERT_GT(m, 0) << b.marker.toStdString();
        const int first = b.after.isEmpty() ? b.firstRow : mark(c, b.sheet, b.after) + b.firstRow;
        EXPECT_EQ(m - first, b.minRows) << b.marker.toStdString();
        EXPECT_EQ(c.workbook().cellInput(2, first, b.sheet) == 1 || c.workbook().cellInput(3, first, b.sheet) == 1, true)
            << b.marker.toStdString();
    }
    // The print shifts count from the markers' template rows.
    for (const PrintRangeShift &p : TFrm_QYSDSGL::PrintShifts())
        if (!p.marker.isEmpty()) {
            EXPECT_EQ(mark(c, p.sheet == PrintRangeShift::kAnySheet ? 8 : p.sheet, p.marker), p.templateRow)
                << p.marker.toStdString();
        }
    // The cells the wizard and the investee dialog write, and those the check rules read.
    using C = TFrm_QYSDSGL::Cells;
    for (const CellRef &r : {C::qybh, C::year, C::name, C::swdjzh, C::legal, C::phone, C::date, C::t8Name, C::t8Swdjzh,
                             C::t8Address, C::t8Legal, CellRef{3, 9, 8}, CellRef{14, 9, 8}})
        EXPECT_FALSE(labelLeftOf(c, r.col, r.row, r.sheet).isEmpty()) << r.col << "," << r.row << " has no label";
    EXPECT_NE(c.workbook().cellDateStyle(C::date.col, C::date.row, 0), 0);
    const QStringList kinds{"材料(商品)购入", "商品(材料)销售", "劳务收入", "劳务支出", "受让无形资产", "出让无形资产",
                            "受让固定资产", "出让固定资产", "融资应计利息收入", "融资应计利息支出", "其他", "合计"};
    for (int i = 0; i < kinds.size(); ++i) EXPECT_EQ(c.GetCellString(2, 9 + i, 2), kinds[i]);
    for (const auto &[col, row, sheet] : std::vector<std::tuple<int, int, int>>{
             {4, 4, 2}, {5, 4, 2}, {14, 4, 2}, {15, 4, 2}, {7, 4, 7}, {7, 21, 8}, {9, 21, 8}, {7, 22, 8}, {9, 22, 8},
             {11, 26, 8}, {14, 26, 8}, {14, 58, 8}})
        EXPECT_EQ(c.workbook().cellInput(col, row, sheet), 1) << col << "," << row << "," << sheet;

    // Every statement of the template names a table of its configuration and existing columns,
    // and binds DEG_ID and ZBTAX_DATE.
    QStringList tables;
    db::Query q(con(), QStringLiteral("select TABLENAME from Z_TBTOSHEET where CLLFILE='QYSDSGLB.cll'"));
    for (q.open(); !q.eof(); q.next()) tables << q.text(0);
    int statements = 0;
    for (int s = 0; s < 10; ++s)
        for (int r = 1; r < c.GetRows(s); ++r) {
            const QString text = statementOf(c.workbook(), c.GetCols(s) - 1, r, s);
            if (text.isEmpty()) continue;
            ++statements;
            const RowStatement st = parseRowStatement(con(), text, tables);
            EXPECT_EQ(st.parameters.mid(0, 2), (QStringList{"DEG_ID", "ZBTAX_DATE"})) << s << "," << r;
        }
    EXPECT_GT(statements, 80);
}

TEST_F(RelatedParty, WizardChecksItsFieldsInOrderAndGoesBack) {
    QPointer<TFrm_WiszardGL> w = new TFrm_WiszardGL;
    w->Trans = trans.get();
    w->show();
    EXPECT_EQ(w->basic->sedtYear->value(), QDate::currentDate().year() - 1);
    EXPECT_EQ(w->RzPageControl1->tabText(0), QStringLiteral(" 企业年度关联业务往来报告表导航"));
    // Phone and representative both empty: the phone is named first.
    w->SPNext->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请输入【联系电话】"));
    EXPECT_EQ(w->Step(), 0);
    w->basic->edtTEL->setText(QStringLiteral("88886666"));
    w->SPNext->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请输入【法定代表人】"));
    w->basic->edtFDDB->setText(QStringLiteral("张三"));
    w->SPNext->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请输入【注册地址】"));
    w->basic->redtAddr->setPlainText(QStringLiteral("杭州"));
    w->SPNext->click();
    ASSERT_EQ(w->Step(), 1);
    const QStringList expected{"纳税人识别号", "330100123456789", "纳税人名称", "泽尔巴测试商贸有限公司", "所属年度",
                               QString::number(QDate::currentDate().year() - 1), "法定代表人", "张三", "联系电话",
                               "88886666", "申报日期", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                               "注册地址", "杭州"};
    QStringList grid;
    for (int r = 0; r < 7; ++r) grid << w->finish->cell(0, r) << w->finish->cell(1, r);
    EXPECT_EQ(grid, expected);
    screenshot(*w, QStringLiteral("related_wizard_summary.png"), false);
    w->spPori->click();
    EXPECT_EQ(w->Step(), 0);
    EXPECT_EQ(w->basic->edtFDDB->text(), QStringLiteral("张三"));
    w->spPori->click();   // at the first step: closes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// Text typed into the wizard is asked about before 取消, the window's close or the tab's ✕ drop it;
// 否 keeps the wizard and the text, 是 drops them.
TEST_F(RelatedParty, WizardAsksBeforeTypedTextIsDropped) {
    QPointer<TFrm_WiszardGL> w = new TFrm_WiszardGL;
    w->Trans = trans.get();
    w->show();
    w->basic->edtTEL->setFocus();
    QTest::keyClicks(w->basic->edtTEL, QStringLiteral("88886666"));
    const QString ask = QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？");
    const std::vector<std::pair<const char *, std::function<void()>>> paths{
        {"取消", [&] { QTest::mouseClick(w->SpeedButton2, Qt::LeftButton); }},
        {"the window's close", [&] { w->close(); }},
        {"the tab's close", [&] {
             QWidget *x = w->RzPageControl1->tabBar()->tabButton(0, QTabBar::RightSide);
             ASSERT_NE(x, nullptr);
             QTest::mouseClick(x, Qt::LeftButton);
         }},
    };
    for (const auto &[name, run] : paths) {
        SCOPED_TRACE(name);
        dialogs.clear();
        dialogs.queueButton(qx::ui::No);
        run();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(w.isNull());
        EXPECT_EQ(dialogs.messages(), QStringList{ask});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->basic->edtTEL->text(), QStringLiteral("88886666"));
    }
    screenshot(*w, QStringLiteral("related_wizard_kept.png"), false);
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    EXPECT_TRUE(w.isNull());
}

TEST_F(RelatedParty, InvesteeDialogAddsRefusesDuplicatesAndDeletesTheChosenSheet) {
    cell::WorkbookOps c;
    ASSERT_EQ(c.workbook().openFile(programPath(QStringLiteral("cll/QYSDSGLB.cll")), QString()), 1);
    TFrm_DWTZB d;
    d.Cell = &c;
    d.FormActivate();
    EXPECT_EQ(d.tvBB->topLevelItem(0)->childCount(), 0);
    struct Entry {
        const char *name, *number, *message;
    };
    const Entry entries[] = {{"", "1", "请输入企业名称"},
                             {"A公司", "  ", "请输入纳税人识别号"},
                             {"A公司", "123", "保存成功"},
                             {" A公司 ", " 123", "已经存在了该企业的【对外投资情况表】信息,不能再增加"},
                             {" B公司", "456", "保存成功"}};
    for (const Entry &e : entries) {
        d.btnnewClick();
        EXPECT_TRUE(d.pnl_New->isVisibleTo(&d));
        d.edtQYMC->setText(QString::fromUtf8(e.name));
        d.edtNSRSBH->setText(QString::fromUtf8(e.number));
        d.btnSaveClick();
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(e.message)) << e.name;
        d.btnRetClick();
    }
    ASSERT_EQ(c.GetTotalSheets(), 12);
    screenshot(d, QStringLiteral("related_investees.png"), false);
    EXPECT_EQ(c.GetSheetLabel(10), QStringLiteral("对外投资情况表_A公司(123)"));
    EXPECT_EQ(c.GetCellString(3, 9, 10), QStringLiteral("A公司"));
    EXPECT_EQ(c.GetCellString(14, 9, 10), QStringLiteral("123"));
    // The label and the cell keep the blanks as typed.
    EXPECT_EQ(c.GetSheetLabel(11), QStringLiteral("对外投资情况表_ B公司(456)"));
    EXPECT_EQ(c.GetCellString(3, 9, 11), QStringLiteral(" B公司"));
    // The copy carries table eight's blocks.
    EXPECT_EQ(mark(c, 11, QStringLiteral("cell_8_2")), 34);

    // The root is no report; a third sheet with the first one's label (as an older workbook may
    // have) is deleted as the node chosen, not as the first sheet of that label.
    d.tvBB->setCurrentItem(d.tvBB->topLevelItem(0));
    d.btnDelClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择要删除的报表"));
    TFrm_DWTZB::addInvestee(c, QStringLiteral("A公司"), QStringLiteral("123"));
    c.SetCellString(2, 18, 12, QStringLiteral("third"));
    d.PSetTree();
    ASSERT_EQ(d.tvBB->topLevelItem(0)->childCount(), 3);
    dialogs.queueButton(ui::No);
    d.tvBB->setCurrentItem(d.tvBB->topLevelItem(0)->child(2));
    d.btnDelClick();
    EXPECT_EQ(c.GetTotalSheets(), 13);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请确认要删除本报表【对外投资情况表_A公司(123)】吗?"));
    d.tvBB->setCurrentItem(d.tvBB->topLevelItem(0)->child(2));
    d.btnDelClick();   // the scripted dialogs answer Yes by default
    ASSERT_EQ(c.GetTotalSheets(), 12);
    EXPECT_EQ(c.GetCellString(2, 18, 10), QString());   // the first A公司 stays
    EXPECT_EQ(c.GetSheetLabel(11), QStringLiteral("对外投资情况表_ B公司(456)"));
}

TEST_F(RelatedParty, DeleteStopsAtEachBlocksMinimumAndInsertGrowsTheBlock) {
    auto *form = open<TFrm_QYSDSGL>("TFrm_QYSDSGL", newState(TFrm_QYSDSGL::kTemplate));
    ASSERT_FALSE(form->Cell_BB->GetFileName().isEmpty());
    cell::SheetOps &c = *form->Cell_BB;
    TFrm_DWTZB::addInvestee(c, QStringLiteral("A公司"), QStringLiteral("1"));
    form->PsetListValue();
    for (const GLDetailBlock &b : TFrm_QYSDSGL::detailBlocks()) {
        SCOPED_TRACE(b.marker.toStdString());
        const int sheet = b.sheet == 8 ? 10 : b.sheet;
        choose(*form, form->itemOfSheet(sheet));
        const int before = mark(c, sheet, b.marker);
        dialogs.clear();
        form->NDelClick(b.marker);
        EXPECT_EQ(dialogs.lastMessage(), b.minMessage);
        EXPECT_EQ(mark(c, sheet, b.marker), before);
        form->NInsertClick(b.marker);
        EXPECT_EQ(mark(c, sheet, b.marker), before + 1);
        form->NDelClick(b.marker);
        EXPECT_EQ(mark(c, sheet, b.marker), before);
        form->NDelClick(b.marker);
        EXPECT_EQ(mark(c, sheet, b.marker), before);
    }
    // Table seven: the label of the domestic block reaches down to a new row.
    choose(*form, 7);
    form->NInsertClick(QStringLiteral("cell_7_2"));
    const int m1 = mark(c, 7, QStringLiteral("cell_7_1")), m2 = mark(c, 7, QStringLiteral("cell_7_2"));
    int c1, r1, c2, r2;
    ASSERT_TRUE(c.GetMergeRange(2, m2 - 1, c1, r1, c2, r2));
    EXPECT_EQ(std::make_tuple(c1, r1, c2, r2), std::make_tuple(2, m1 + 3, 2, m2 - 1));
    EXPECT_EQ(c.GetCurrentCol(), 3);
    EXPECT_EQ(c.GetCurrentRow(), m2 - 1);
    // The menu shows the items of the chosen table only.
    const auto visible = [&](int item) {
        choose(*form, item);
        form->pmQYSDSGLBPopup();
        QStringList names;
        for (QAction *a : form->menuItems)
            if (a->isVisible()) names << a->objectName();
        return names;
    };
    EXPECT_EQ(visible(1), (QStringList{"NInsert_cell_1_1", "NDel_cell_1_1"}));
    EXPECT_EQ(visible(8), (QStringList{"NInsert_cell_9_1", "NDel_cell_9_1"}));
    EXPECT_EQ(visible(9).size(), 4);
    EXPECT_TRUE(visible(2).isEmpty());
    EXPECT_EQ(visible(3).first(), QStringLiteral("NInsert_cell_3_1"));
}

// The delete limits as the report states them: a delete is refused, with its message, when the
// block's marker stands at its limit row (absolute, or counted from the marker before it); one
// inserted row makes one delete possible again. Two limits keep the minimum their message names
// rather than one row less: the import block of table three starts two rows below the marker
// before it (5 = 2 + 3 rows), and table seven's foreign block starts on row 8, under the row of
// column numbers (13 = 8 + 5 rows).
TEST_F(RelatedParty, DeleteLimitsOfEveryBlock) {
    struct Limit {
        const char *marker;
        int sheet;             // the form's sheet (table eight: the investee's copy)
        const char *previous;  // the limit counts from this marker's row, when set
        int limit;             // refused while the marker row (or its distance) is at most this
        const char *message;
    } limits[] = {
        {"cell_1_1", 1, nullptr, 21, "您不能再删除了,附表明细最小明细行数为16行"},
        {"cell_3_1", 3, nullptr, 22, "您不能再删除了,最小明细行数为3行"},
        {"cell_3_2", 3, "cell_3_1", 4, "您不能再删除了,最小明细行数为3行"},
        {"cell_3_3", 3, "cell_3_2", 5, "您不能再删除了,最小明细行数为3行"},
        {"cell_3_4", 3, "cell_3_3", 4, "您不能再删除了,最小明细行数为3行"},
        {"cell_4_1", 4, nullptr, 20, "您不能再删除了,最小明细行数为4行"},
        {"cell_4_2", 4, "cell_4_1", 5, "您不能再删除了,最小明细行数为4行"},
        {"cell_4_3", 4, "cell_4_2", 6, "您不能再删除了,最小明细行数为4行"},
        {"cell_4_4", 4, "cell_4_3", 4, "您不能再删除了,最小明细行数为3行"},
        {"cell_7_1", 7, nullptr, 13, "您不能再删除了,最小明细行数为5行"},
        {"cell_7_2", 7, "cell_7_1", 8, "您不能再删除了,最小明细行数为3行"},
        {"cell_8_1", 10, nullptr, 21, "您不能再删除了,最小明细行数为3行"},
        {"cell_8_2", 10, "cell_8_1", 13, "您不能再删除了,最小明细行数为5行"},
        {"cell_9_1", 9, nullptr, 28, "您不能再删除了,最小明细行数为2行"},
    };
    auto *form = open<TFrm_QYSDSGL>("TFrm_QYSDSGL", newState(TFrm_QYSDSGL::kTemplate));
    ASSERT_FALSE(form->Cell_BB->GetFileName().isEmpty());
    cell::SheetOps &c = *form->Cell_BB;
    TFrm_DWTZB::addInvestee(c, QStringLiteral("A公司"), QStringLiteral("1"));
    form->PsetListValue();
    for (const Limit &l : limits) {
        SCOPED_TRACE(l.marker);
        const QString marker = QString::fromLatin1(l.marker);
        choose(*form, form->itemOfSheet(l.sheet));
        const auto position = [&] {
            const int m = mark(c, l.sheet, marker);
            return l.previous ? m - mark(c, l.sheet, QString::fromLatin1(l.previous)) : m;
        };
        // The template stands at the limit: the delete is refused and nothing moves.
        EXPECT_EQ(position(), l.limit);
        dialogs.clear();
        form->NDelClick(marker);
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(l.message)});
        EXPECT_EQ(position(), l.limit);
        // One row more: one delete goes through, silently, and the next is refused again.
        form->NInsertClick(marker);
        ASSERT_EQ(position(), l.limit + 1);
        dialogs.clear();
        form->NDelClick(marker);
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_EQ(position(), l.limit);
    }
}

TEST_F(RelatedParty, HelpFollowsTheTemplateNumbering) {
    auto *form = open<TFrm_QYSDSGL>("TFrm_QYSDSGL", newState(TFrm_QYSDSGL::kTemplate));
    cell::SheetOps &c = *form->Cell_BB;
    TFrm_DWTZB::addInvestee(c, QStringLiteral("A公司"), QStringLiteral("1"));
    form->PsetListValue();
    choose(*form, 3);
    form->NInsertClick(QStringLiteral("cell_3_1"));
    form->NInsertClick(QStringLiteral("cell_3_1"));
    choose(*form, 9);
    form->NInsertClick(QStringLiteral("cell_8_1"));
    struct Case {
        int sheet, col, row;
        const char *key;
    };
    const Case cases[] = {
        {3, 2, 23, "2,19"},  {3, 2, 24, ""},     {3, 2, 25, "2,23"}, {3, 2, 32, "2,28"}, {3, 2, 12, "2,12"},
        {1, 2, 4, ""},       {1, 4, 20, "4,5"},  {1, 2, 21, ""},
        {7, 3, 8, "3,8"},    {7, 3, 12, "3,8"},  {7, 3, 18, "3,18"}, {7, 3, 22, "3,22"}, {7, 7, 4, "7,4"},
        {9, 2, 27, "2,26"},  {9, 2, 28, ""},     {9, 2, 29, "2,29"},
        {0, 6, 20, "6,20"},  {0, 8, 4, "8,4"},
        {10, 2, 21, "2,18"}, {10, 7, 22, "7,21"}, {10, 14, 30, "14,29"}, {10, 14, 59, "14,58"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(form->helpKey(k.sheet, k.col, k.row), QString::fromUtf8(k.key)) << k.sheet << "," << k.col << "," << k.row;

    // On screen: the last row of the grown block of table three shows the help of row 19; an
    // investee copy shows the help of table eight.
    choose(*form, 3);
    form->Cell_BBSelChanged(1, 1, 2, 23);
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QStringLiteral("填写境外关联销售对象名称。")))
        << form->Memo1->toPlainText().toStdString();
    form->Cell_BBSelChanged(1, 1, 3, 20);   // no entry
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    choose(*form, 9);
    form->Cell_BBSelChanged(1, 1, 14, 59);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("填写分得股息的比例，取值0至1。"));
}

TEST_F(RelatedParty, WizardInvesteesCheckSaveReopenRemoveSaveAndPrint) {
    TFrm_QYSDSGL *form = fromWizard();
    ASSERT_NE(form, nullptr);
    cell::SheetOps &c = *form->Cell_BB;
    ASSERT_FALSE(c.GetFileName().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->GetPolicyDir(), QStringLiteral("QYSDSGLB"));
    EXPECT_TRUE(form->rzpWizard->isVisibleTo(form));
    EXPECT_FALSE(form->RzP_Edit->isVisibleTo(form));
    EXPECT_EQ(c.GetCellString(8, 4, 0), QStringLiteral("2008"));
    EXPECT_EQ(c.GetCellString(7, 5, 0), QStringLiteral("泽尔巴测试商贸有限公司"));
    EXPECT_EQ(c.GetCellString(6, 7, 0), QStringLiteral("张三"));
    EXPECT_EQ(c.GetCellString(6, 9, 0), QStringLiteral("2009-05-20"));
    EXPECT_EQ(c.GetCellString(3, 7, 8), QStringLiteral("杭州市西湖区文三路 1 号"));
    EXPECT_EQ(form->cbBBSelect->count(), 9);
    screenshot(*form, QStringLiteral("related_guide.png"));

    // The guide: table nine is chooser item 8, on sheet 9.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(form->lblfb[9], &click);
    EXPECT_EQ(form->cbBBSelect->currentIndex(), 8);
    EXPECT_EQ(c.GetCurSheet(), 9);
    EXPECT_FALSE(form->rzpWizard->isVisibleTo(form));

    // Two investees; the sheet shown before the dialog is shown after it.
    addThroughDialog(*form, QStringLiteral("A公司"), QStringLiteral("US001"));
    EXPECT_EQ(form->cbBBSelect->currentIndex(), 8);
    EXPECT_EQ(c.GetCurSheet(), 9);
    addThroughDialog(*form, QStringLiteral("B公司"), QStringLiteral("HK002"));
    ASSERT_EQ(form->cbbFB8->count(), 2);
    form->cbbFB8->setCurrentIndex(1);
    form->cbbFB8Select();
    EXPECT_EQ(form->cbBBSelect->currentIndex(), 10);
    EXPECT_EQ(c.GetCurSheet(), 11);
    // Investee A holds shares; investee B's holders.
    c.SetCellDouble(2, 18, 10, 10000);
    c.SetCellDateTime(3, 18, 10, QStringLiteral("2008-01-01"));
    c.SetCellDateTime(4, 18, 10, QStringLiteral("2008-12-31"));
    c.SetCellString(5, 18, 10, QStringLiteral("普通股-1"));
    c.SetCellDateTime(8, 18, 10, QStringLiteral("2008-01-01"));
    c.SetCellDateTime(12, 18, 10, QStringLiteral("2008-12-31"));
    c.SetCellDouble(14, 18, 10, 6000);
    c.SetCellDouble(15, 18, 10, 0.6);
    c.SetCellString(2, 29, 11, QStringLiteral("某控股公司"));
    c.SetCellString(3, 29, 11, QStringLiteral("中国香港-344"));
    c.SetCellString(5, 29, 11, QStringLiteral("普通股-1"));
    c.SetCellDateTime(7, 29, 11, QStringLiteral("2008-01-01"));
    c.SetCellDateTime(11, 29, 11, QStringLiteral("2008-12-31"));
    c.SetCellDouble(14, 29, 11, 0.4);

    // Table three: a fourth related buyer, in a row inserted before the marker.
    choose(*form, 3);
    form->NInsertClick(QStringLiteral("cell_3_1"));
    for (int r = 19; r <= 22; ++r) {
        c.SetCellString(2, r, 3, QStringLiteral("境外买方%1").arg(r - 18));
        c.SetCellString(5, r, 3, QStringLiteral("美国-840"));
        c.SetCellDouble(6, r, 3, 1000 * (r - 18));
        c.SetCellString(10, r, 3, QStringLiteral("成本加成法-3"));
    }
    EXPECT_EQ(c.GetCellDouble(1, 22, 3), 4);   // its number follows the row above
    // Table one: one related party.
    c.SetCellString(2, 5, 1, QStringLiteral("香港某控股公司"));
    c.SetCellString(4, 5, 1, QStringLiteral("中国香港-344"));
    c.SetCellString(7, 5, 1, QStringLiteral("A-股份直接或间接持有25%以上"));

    // A failing rule first: the check tree shows, nothing is stored.
    c.SetCellString(7, 4, 7, QStringLiteral("1:2:3"));
    QStringList tree;
    EXPECT_TRUE(bt::withModal([&] { form->tbcheck->click(); },
                              [&](QDialog *d) {
                                  auto *t = d->findChild<QTreeWidget *>();
                                  for (QTreeWidgetItemIterator it(t); *it; ++it) tree << (*it)->text(0);
                              }));
    EXPECT_TRUE(tree.join(QLatin1Char('|')).contains(QStringLiteral("只能有一个分隔符号"))) << tree.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    c.SetCellString(7, 4, 7, QStringLiteral("2:1"));
    form->tbcheck->click();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("数据表单校验并保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    db::Query h(con(), QStringLiteral("select * from D_TAXKIND"));
    h.open();
    ASSERT_EQ(h.rowCount(), 1);
    const QString dtid = h.text(QStringLiteral("DT_ID"));
    EXPECT_EQ(h.text(QStringLiteral("DT_LEVYTYPE")), QStringLiteral("35"));
    EXPECT_EQ(h.text(QStringLiteral("BTK_ID")), QStringLiteral("51"));
    EXPECT_EQ(h.text(QStringLiteral("UPLOADFILE")), QStringLiteral("51GL.dat"));
    EXPECT_EQ(h.text(QStringLiteral("DH_DATE")), QString());
    EXPECT_EQ(h.text(QStringLiteral("DH_BEGINDATE")), QString());
    EXPECT_DOUBLE_EQ(h.number(QStringLiteral("DH_TOTAL")), 0);
    const auto rows = [&](const QString &sql) { return scalar(sql, {{QStringLiteral("ID"), dtid}}).toString(); };
    EXPECT_EQ(rows(QStringLiteral("select group_concat(MC,'/') from (select MC from D_QYSDSGL_B3 where DEG_ID=:ID and "
                                  "QK='3-1' order by XH)")),
              QStringLiteral("境外买方1/境外买方2/境外买方3/境外买方4"));
    EXPECT_EQ(rows(QStringLiteral("select JYJE from D_QYSDSGL_B3 where DEG_ID=:ID and XH=4 and QK='3-1'")),
              QStringLiteral("4000"));
    EXPECT_EQ(rows(QStringLiteral("select BGND||'/'||NSRMC||'/'||SBRQ from D_QYSDSGL_ZB where DEG_ID=:ID")),
              QStringLiteral("2008/泽尔巴测试商贸有限公司/2009-05-20"));
    EXPECT_EQ(rows(QStringLiteral("select GLGXLX from D_QYSDSGL_B1 where DEG_ID=:ID")),
              QStringLiteral("A-股份直接或间接持有25%以上"));
    EXPECT_EQ(rows(QStringLiteral("select ZQQYBL from D_QYSDSGL_B7 where DEG_ID=:ID and QK='0'")), QStringLiteral("2:1"));
    // Investee rows carry their investee; the blank table eight stores nothing.
    EXPECT_EQ(rows(QStringLiteral("select group_concat(QYMC||'/'||CGBL) from D_QYSDSGL_B8GF where DEG_ID=:ID")),
              QStringLiteral("A公司/0.6"));
    EXPECT_EQ(rows(QStringLiteral("select group_concat(NSRSBH||'/'||GDMC) from D_QYSDSGL_B8GD where DEG_ID=:ID")),
              QStringLiteral("HK002/某控股公司"));
    EXPECT_EQ(rows(QStringLiteral("select count(distinct QYMC) from D_QYSDSGL_B8 where DEG_ID=:ID")), QStringLiteral("2"));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from D_QYSDSGL_B8 where DEG_ID=:ID and QYMC=''")), QStringLiteral("0"));

    // Reopened from the navigation's saved state: both investees; remove the first; save.
    form->close();
    auto *again = open<TFrm_QYSDSGL>("TFrm_QYSDSGL", savedState(QStringLiteral("35")));
    ASSERT_FALSE(again->Cell_BB->GetFileName().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    cell::SheetOps &c2 = *again->Cell_BB;
    ASSERT_EQ(c2.GetTotalSheets(), 12);
    EXPECT_EQ(again->cbbFB8->count(), 2);
    EXPECT_EQ(mark(c2, 3, QStringLiteral("cell_3_1")), 23);
    choose(*again, 10);   // B公司
    TFrm_QYSDSGL::showInvesteeDialog = [](TFrm_QYSDSGL &f) {
        TFrm_DWTZB d;
        d.Cell = f.Cell_BB;
        d.FormActivate();
        d.tvBB->setCurrentItem(d.tvBB->topLevelItem(0)->child(0));
        d.btnDelClick();
    };
    again->btnfb8Click();
    ASSERT_EQ(c2.GetTotalSheets(), 11);
    EXPECT_EQ(again->cbbFB8->count(), 1);
    // B公司 moved from sheet 11 to 10 and is still the one shown.
    EXPECT_EQ(c2.GetCurSheet(), 10);
    EXPECT_EQ(again->cbBBSelect->currentIndex(), 9);
    again->btnSave->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!"));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    EXPECT_EQ(rows(QStringLiteral("select group_concat(distinct QYMC) from D_QYSDSGL_B8 where DEG_ID=:ID")),
              QStringLiteral("B公司"));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from D_QYSDSGL_B8GF where DEG_ID=:ID")), QStringLiteral("0"));

    // Printing: table three's range ends one row lower (its grown block, counted once); the main
    // table's does not move.
    choose(*again, 3);
    const auto t3 = print(*again, QStringLiteral("related_table3.pdf"));
    ASSERT_FALSE(t3.pdf.isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(t3.endRow, 38);
    EXPECT_EQ(t3.code, QStringLiteral("51353"));
    EXPECT_EQ(t3.name, QStringLiteral("企业年度关联业务往来报告表"));
    EXPECT_TRUE(qx::testing::pdfText(t3.pdf).contains(QStringLiteral("境外买方4")));
    choose(*again, 0);
    const auto t0 = print(*again, QStringLiteral("related_main.pdf"));
    EXPECT_EQ(t0.endRow, 26);
    EXPECT_TRUE(qx::testing::pdfText(t0.pdf).contains(QStringLiteral("泽尔巴测试商贸有限公司")));
    choose(*again, 9);
    const auto t8 = print(*again, QStringLiteral("related_investee.pdf"));
    EXPECT_EQ(t8.endRow, 58);
    again->btn1Click();
    choose(*again, 3);
    screenshot(*again, QStringLiteral("related_table3.png"));
}

// An investee the dialog says it saved is in the report's workbook only: it is the report's unsaved
// input, its close asks, and 是 stores the report with the investee.
TEST_F(RelatedParty, AnInvesteeAddedIsTheReportsUnsavedInputUntilTheReportIsSaved) {
    TFrm_QYSDSGL *form = fromWizard();
    ASSERT_NE(form, nullptr);
    form->btnSave->click();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(form->unsavedInput().pending());
    addThroughDialog(*form, QStringLiteral("A公司"), QStringLiteral("US001"));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    EXPECT_TRUE(form->unsavedInput().pending());

    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    form->close();
    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("是否保存录入的数据？"));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    auto *again = open<TFrm_QYSDSGL>("TFrm_QYSDSGL", savedState(QStringLiteral("35")));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Cell_BB->GetTotalSheets(), 11);
    EXPECT_EQ(again->Cell_BB->GetSheetLabel(10), QStringLiteral("对外投资情况表_A公司(US001)"));

    // Removing it is unsaved input as well.
    EXPECT_FALSE(again->unsavedInput().pending());
    TFrm_QYSDSGL::showInvesteeDialog = [](TFrm_QYSDSGL &f) {
        TFrm_DWTZB d;
        d.Cell = f.Cell_BB;
        d.FormActivate();
        d.tvBB->setCurrentItem(d.tvBB->topLevelItem(0)->child(0));
        d.btnDelClick();  // the scripted dialogs answer Yes by default
    };
    again->btnfb8Click();
    EXPECT_EQ(again->Cell_BB->GetTotalSheets(), 10);
    EXPECT_TRUE(again->unsavedInput().pending());
    // Opening the dialog and leaving it changes nothing.
    again->btnSave->click();
    TFrm_QYSDSGL::showInvesteeDialog = [](TFrm_QYSDSGL &f) {
        TFrm_DWTZB d;
        d.Cell = f.Cell_BB;
        d.FormActivate();
        d.btnCloseClick();
    };
    again->btnfb8Click();
    EXPECT_FALSE(again->unsavedInput().pending());
}

TEST_F(RelatedParty, SearchOpensThePrintOnlyReportWithItsOwnHelp) {
    auto *form = open<TFrm_QYSDSGL>("TFrm_QYSDSGL", newState(TFrm_QYSDSGL::kTemplate));
    form->btnSave->click();
    ASSERT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    form->close();
    QVariantMap state = savedState(QStringLiteral("35"), true);
    state.insert(QStringLiteral("policyDir"), QStringLiteral("QYSDSKJ"));
    auto *printing = open<TFrm_QYSDSGL>("TFrm_QYSDSGL", state);
    EXPECT_EQ(printing->GetPolicyDir(), QStringLiteral("QYSDSGLB"));
    for (QPushButton *b : {printing->tbwizard, printing->tbHelp, printing->tbcheck, printing->btnSave})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(printing->tbPrint->isEnabled());
}
