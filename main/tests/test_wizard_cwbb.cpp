// The statement wizards: default periods, kinds, the summary and what "结束" writes into the
// statement it opens.
#include "qx/ProgramFolder.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/Trans.h"
#include "qx/cwbb/Cwbb.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/WizardCwbb.h"
#include "qx/main/WizardJrcwbb.h"
#include "qx/testing/ClientFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QFontMetrics>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::main;

// Gives each statement-wizard test a client with templates and code lists, a shared TTrans
// carrying the company's number, name and registration number, and the list of windows it opened,
// so that tests need no cleanup of their own.
class StatementWizards : public qx::testing::ClientFixture {
protected:
    StatementWizards() : ClientFixture(qx::testing::ClientSetup().withTemplates().withCodeLists()) {}
    void SetUp() override {
        ClientFixture::SetUp();
        trans = std::make_unique<common::TTrans>();
        // The name and registration number set here are what the summary grid and the opened
        // statement are expected to echo back.
        trans->SetQYBH(QStringLiteral("Q3001"));
        trans->SetQYMC(QStringLiteral("泽尔巴向导测试有限公司"));
        trans->SetSWDJZH(QStringLiteral("330100111122223"));
    }
    // Windows are deleted before trans is reset because each wizard holds trans.get() as a raw
    // Trans pointer.
    void TearDown() override {
        // QPointer entries turn null when a window was already deleted elsewhere, as the catalogue
        // test does, so those entries are skipped rather than deleted twice.
        for (auto &w : windows)
            if (w) delete w.data();
        trans.reset();
        ClientFixture::TearDown();
    }
    template <class W>
    W *make(const QDate &today) {
        // The wizard is built with no parent; its lifetime rests only on the windows list, which
        // TearDown walks.
        auto *w = new W(nullptr);
        windows << w;
        w->Trans = trans.get();
        // Today replaces the clock, so every default period below follows from the date passed in.
        w->Today = today;
        return w;
    }
    // Shows the wizard, goes to the summary and finishes; answers the statement opened.
    cwbb::TStatementForm *finish(TStatementWizard *w) {
        // Any period edits must already be made, because the first click leaves the period page
        // for the summary and the second writes the statement.
        w->SPNext->click();
        w->SPFinish->click();
        cwbb::TStatementForm *f = w->statement();
        // A null result is returned as is and not recorded, so callers ASSERT on it before use.
        if (f) windows << f;
        return f;
    }
    static void screenshot(QWidget &w, const QString &name) {
        // Screenshots go to a screenshots folder beside the dist folder; mkpath creates it on
        // first use.
        const QString shots = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
        QDir().mkpath(shots);
        w.grab().save(shots + QLatin1Char('/') + name);
    }
    std::unique_ptr<common::TTrans> trans;
    QList<QPointer<QWidget>> windows;
};

TEST_F(StatementWizards, JanuaryMonthlyStatementIsForLastDecember) {
    auto *w = make<TFrm_Wizard_First_CWBB>(QDate(2010, 1, 15));
    // The levy type is set to 50 here, but once shown on a January date with the 2009 flag the
    // wizard is expected to report 44, the monthly kind.
    w->SetLevyType(QStringLiteral("50"));
    w->SetIsCWBB2009(true);
    w->show();
    EXPECT_EQ(w->GetLevyType(), QStringLiteral("44"));
    EXPECT_EQ(w->first->cxSpinEdit1->value(), 2009);
    EXPECT_EQ(w->first->cxSpinEdit2->value(), 12);
    EXPECT_TRUE(w->SPNext->isVisibleTo(w));
    EXPECT_FALSE(w->SPFinish->isVisibleTo(w));
    screenshot(*w, QStringLiteral("wizard_cwbb_period.png"));
    // The summary grid's column 1 holds the values: registration number, name and the period as
    // year and month.
    w->SPNext->click();
    EXPECT_EQ(w->finish->cell(1, 0), QStringLiteral("330100111122223"));
    EXPECT_EQ(w->finish->cell(1, 1), QStringLiteral("泽尔巴向导测试有限公司"));
    EXPECT_EQ(w->finish->cell(1, 2), QStringLiteral("2009年12月"));
    screenshot(*w, QStringLiteral("wizard_cwbb_summary.png"));
    w->SPFinish->click();
    cwbb::TStatementForm *f = w->statement();
    // On failure the dialog messages are joined with '|' so the test log shows why no statement
    // opened.
    ASSERT_NE(f, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    windows << f;
    const cell::SheetOps &c = *f->Cell_BB;
    EXPECT_EQ(f->reportType(), QStringLiteral("44"));
    EXPECT_EQ(c.GetCellString(4, 2, 0), QStringLiteral("2009-12-01"));
    EXPECT_EQ(c.GetCellString(5, 2, 0), QStringLiteral("2009-12-31"));
    EXPECT_EQ(c.GetCellString(6, 2, 0), QStringLiteral("12"));
    EXPECT_EQ(c.GetCellString(7, 2, 0), QStringLiteral("C44"));
    EXPECT_EQ(c.GetCellString(2, 4, 0), QStringLiteral("纳税人名称：泽尔巴向导测试有限公司"));
    EXPECT_EQ(c.GetCellString(5, 4, 0), QStringLiteral("报表属期：2009年12月"));
    // The third argument of GetCellString picks the sheet; sheets 0, 1 and 3 each carry the period
    // heading.
    EXPECT_EQ(c.GetCellString(6, 4, 1), QStringLiteral("报表属期：2009年12月"));
    EXPECT_EQ(c.GetCellString(3, 4, 3), QStringLiteral("报表属期：2009年12月"));
    // FillDate is the injected Today, 2010-01-15, written as ISO text.
    EXPECT_EQ(f->FillDate, QStringLiteral("2010-01-15"));
    EXPECT_EQ(f->LabelTip->text(), QStringLiteral("提示：企业注册资本100万以上的企业必须填报现金流量表."));
    EXPECT_TRUE(w->isHidden());
    f->resize(1280, 800);
    screenshot(*f, QStringLiteral("wizard_cwbb_statement44.png"));
}

TEST_F(StatementWizards, MonthEditsGiveTipAndLeapYearEnd) {
    struct Case {
        int month;
        const char *end;
        bool quarterTip;
    };
    // On 2008-06-03 month 2 ends on the 29th because 2008 is a leap year; only the April case is
    // expected to show the tip containing 上一季.
    const Case cases[] = {{4, "2008-04-30", true}, {5, "2008-05-31", false}, {2, "2008-02-29", false}};
    for (const Case &k : cases) {
        // Each case gets a fresh wizard, since finishing hides the previous one and opens its
        // statement.
        auto *w = make<TFrm_Wizard_First_CWBB>(QDate(2008, 6, 3));
        w->show();
        w->first->cxSpinEdit2->setValue(k.month);
        cwbb::TStatementForm *f = finish(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Cell_BB->GetCellString(5, 2, 0), QString::fromLatin1(k.end));
        EXPECT_EQ(f->LabelTip->text().contains(QStringLiteral("上一季")), k.quarterTip) << k.month;
    }
}

TEST_F(StatementWizards, AnnualKindOpensTheAnnualTemplateAtLastYear) {
    auto *w = make<TFrm_Wizard_First_CWBB>(QDate(2010, 7, 1));
    w->show();
    // Choosing the annual kind switches the levy type from the monthly 44 default to 50 and locks
    // the year to last year.
    w->first->rbSecond->click();
    EXPECT_EQ(w->GetLevyType(), QStringLiteral("50"));
    EXPECT_EQ(w->first->cxSpinEdit1->value(), 2009);
    EXPECT_FALSE(w->first->cxSpinEdit1->isEnabled());
    // The month box is only checked for visibility within the period page, since the annual kind
    // has no month.
    EXPECT_FALSE(w->first->cxSpinEdit2->isVisibleTo(w->first));
    cwbb::TStatementForm *f = finish(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FileName, QStringLiteral("D_FinanceReport2009NB.cll"));
    EXPECT_EQ(f->Cell_BB->GetCellString(4, 2, 0), QStringLiteral("2009-01-01"));
    EXPECT_EQ(f->Cell_BB->GetCellString(5, 2, 0), QStringLiteral("2009-12-31"));
    EXPECT_EQ(f->Cell_BB->GetCellString(5, 4, 0), QStringLiteral("报表属期：2009年"));
    EXPECT_EQ(f->Cell_BB->GetCellString(7, 2, 0), QStringLiteral("C50"));
}

TEST_F(StatementWizards, ParkAndForeignStatementsAreAlwaysMonthly) {
    for (const char *levy : {"46", "47", "45"}) {
        auto *w = make<TFrm_Wizard_First_CWBB>(QDate(2010, 3, 9));
        w->SetLevyType(QString::fromLatin1(levy));
        w->SetIsCWBB2009(false);
        w->show();
        EXPECT_FALSE(w->first->rbSecond->isEnabled());
        cwbb::TStatementForm *f = finish(w);
        ASSERT_NE(f, nullptr) << levy;
        EXPECT_EQ(f->reportType(), QString::fromLatin1(levy));
        // On sheet 0 the period heading sits at column 4 for levy 45 and column 5 for 46 and 47;
        // on sheet 1 it is at column 3 for all three.
        const int periodCol = QString::fromLatin1(levy) == QLatin1String("45") ? 4 : 5;
        // With Today 2010-03-09 every one of these kinds defaults to the previous month, February
        // 2010.
        EXPECT_EQ(f->Cell_BB->GetCellString(periodCol, 4, 0), QStringLiteral("报表属期：2010年2月")) << levy;
        EXPECT_EQ(f->Cell_BB->GetCellString(3, 4, 1), QStringLiteral("报表属期：2010年2月")) << levy;
        EXPECT_EQ(f->Cell_BB->GetCellString(7, 2, 0), QStringLiteral("C") + QString::fromLatin1(levy));
    }
}

TEST_F(StatementWizards, FinancialIndustryPreselectsThePreviousQuarter) {
    struct Case {
        int month, year, quarter;
    };
    // Worked cases: February 2010 gives year 2009 and quarter index 3, May gives 2010 and index 0,
    // December gives 2010 and index 2.
    for (const Case &k : {Case{2, 2009, 3}, Case{5, 2010, 0}, Case{12, 2010, 2}}) {
        auto *w = make<TFrm_Wizard_First_JRCWBB>(QDate(2010, k.month, 10));
        // Set to 71, yet read back as 70 once shown; the annual kind later reads back 71.
        w->SetLevyType(QStringLiteral("71"));
        w->show();
        EXPECT_EQ(w->GetLevyType(), QStringLiteral("70"));
        EXPECT_EQ(w->first->cxSpinEdit1->value(), k.year) << k.month;
        EXPECT_EQ(w->first->cbb_J->currentIndex(), k.quarter) << k.month;
    }
    // No levy type is set here, so the wizard's own default kind is used; on 2010-05-10 the first
    // quarter is preselected.
    auto *w = make<TFrm_Wizard_First_JRCWBB>(QDate(2010, 5, 10));
    w->show();
    screenshot(*w, QStringLiteral("wizard_jrcwbb_period.png"));
    w->SPNext->click();
    EXPECT_EQ(w->finish->cell(1, 2), QStringLiteral("2010年1月-3月"));
    w->SPFinish->click();
    cwbb::TStatementForm *f = w->statement();
    ASSERT_NE(f, nullptr);
    windows << f;
    const cell::SheetOps &c = *f->Cell_BB;
    EXPECT_EQ(f->FileName, QStringLiteral("D_FinanceReportNewJB.cll"));
    EXPECT_EQ(c.GetCellString(4, 2, 0), QStringLiteral("2010-01-01"));
    EXPECT_EQ(c.GetCellString(5, 2, 0), QStringLiteral("2010-03-31"));
    for (int sheet : {0, 1}) {
        EXPECT_EQ(c.GetCellString(6, 4, sheet), QStringLiteral("2010年1月-3月"));
        EXPECT_EQ(c.GetCellString(2, 4, sheet), QStringLiteral("纳税人名称：泽尔巴向导测试有限公司"));
    }
    // Unlike the other wizard's statements, which write C followed by the levy type, this cell
    // stays empty for the financial-industry statement.
    EXPECT_TRUE(c.GetCellString(7, 2, 0).isEmpty());
}

TEST_F(StatementWizards, FinancialIndustryAnnualWritesAllThreeSheets) {
    auto *w = make<TFrm_Wizard_First_JRCWBB>(QDate(2010, 5, 10));
    w->show();
    w->first->rbSecond->click();
    // Switching to annual moves the levy type to 71 and hides the quarter box.
    EXPECT_EQ(w->GetLevyType(), QStringLiteral("71"));
    EXPECT_FALSE(w->first->cxSpinEdit1->isEnabled());
    EXPECT_FALSE(w->first->cbb_J->isVisibleTo(w->first));
    cwbb::TStatementForm *f = finish(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FileName, QStringLiteral("D_FinanceReportNewNB.cll"));
    for (int sheet : {0, 1, 2}) {
        EXPECT_EQ(f->Cell_BB->GetCellString(5, 4, sheet), QStringLiteral("报表属期：2009年"));
    }
}

TEST_F(StatementWizards, CatalogueOpensTheWizardsWithTheOpenersState) {
    // Forms are found by class name; the opener receives the TTrans and the arguments as an
    // OpenState.
    const common::FormOpener *opener = formCatalogue().find(QStringLiteral("TFrm_Wizard_First_CWBB"));
    ASSERT_NE(opener, nullptr);
    common::OpenState s;
    s.trans = trans.get();
    s.args = {{QStringLiteral("levyType"), QStringLiteral("47")}, {QStringLiteral("isCWBB2009"), false}};
    QWidget *wizard = (*opener)(s);
    windows << wizard;
    // The opener hands back the same widget as the global Frm_Wizard_First_CWBB, with the levy
    // type and flag taken from the arguments.
    ASSERT_EQ(wizard, Frm_Wizard_First_CWBB);
    EXPECT_EQ(Frm_Wizard_First_CWBB->GetLevyType(), QStringLiteral("47"));
    EXPECT_FALSE(Frm_Wizard_First_CWBB->GetIsCWBB2009());
    EXPECT_TRUE(wizard->windowFlags() & Qt::FramelessWindowHint);
    delete wizard;
    // Deleting the wizard resets the global to null; its QPointer in windows turns null too, so
    // TearDown skips it.
    EXPECT_EQ(Frm_Wizard_First_CWBB, nullptr);
    ASSERT_NE(formCatalogue().find(QStringLiteral("TFrm_JRCWBB")), nullptr);
    ASSERT_NE(formCatalogue().find(QStringLiteral("TFrm_Wizard_First_JRCWBB")), nullptr);
}

// The summary's labels show whole beside their values; a value longer than its column carries
// its whole text as its tip.
TEST_F(StatementWizards, TheSummaryShowsItsLabelsWhole) {
    // A long company name makes the name value wider than its column, which exercises the tooltip
    // rule.
    trans->SetQYMC(QStringLiteral("泽尔巴向导测试有限公司第一分公司（城东营业部）"));
    auto *w = make<TFrm_Wizard_First_CWBB>(QDate(2010, 1, 15));
    w->SetLevyType(QStringLiteral("50"));
    w->SetIsCWBB2009(true);
    w->show();
    w->SPNext->click();
    QTableWidget *g = w->finish->tsGrid1;
    const QFontMetrics fm(g->font());
    // The margin counts the focus-frame margin plus one pixel on each side; a metric of 2 gives 2
    // × 3 = 6 pixels.
    const int margin = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
    // Row 2's label is the period label, the longest of the three checked.
    ASSERT_EQ(w->finish->cell(0, 2), QStringLiteral("企业财务报表所属日期"));
    for (int r = 0; r < 3; ++r) {
        const QTableWidgetItem *label = g->item(r, 0), *value = g->item(r, 1);
        EXPECT_LE(fm.horizontalAdvance(label->text()) + margin, g->columnWidth(0)) << label->text().toStdString();
        // Only a value wider than its column must carry its whole text as its tooltip; shorter
        // values are not checked.
        if (fm.horizontalAdvance(value->text()) + margin > g->columnWidth(1)) {
            EXPECT_EQ(value->toolTip(), value->text()) << value->text().toStdString();
        }
        // Both columns lie inside the grid: nothing is scrolled out of sight.
        EXPECT_LE(g->columnWidth(0) + g->columnWidth(1), g->viewport()->width());
    }
}
