// The real-estate cost wizard: the default quarter, which quarters it refuses or asks about, the
// repeat flag, the summary, and the declaration "结束" opens.
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/WizardRealtyCost.h"
#include "qx/realty/RealCost.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/Support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::main;

namespace {
// Every Chinese text in this file is written as UTF-8 bytes and passes through here, so that the
// expected messages, names and summary cells compare equal to the QStrings the forms produce.
QString costText(const char *text) { return QString::fromUtf8(text); }
}

// Each test gets an invoice database for taxpayer 33010001 with templates, a TInvoiceTrans that
// names the company, a default TUserRight and a list of the windows it opened, which are deleted
// at teardown.
class RealtyCostWizard : public qx::testing::ClientFixture {
protected:
    RealtyCostWizard()
        : ClientFixture(qx::testing::ClientSetup().withTemplates().withInvoiceDb(QStringLiteral("33010001"))) {}
    void SetUp() override {
        ClientFixture::SetUp();
        // The report test below looks up cells by name (sbsqcaption, rririd) through CellPos. The
        // position maps copied here into the program folder are where those names are placed.
        ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QStringLiteral("/cellpos"), folder->file(QStringLiteral("cellpos"))));
        invoice = std::make_unique<common::TInvoiceTrans>(inv());
        // The identifier and name set here are what the summary shows in row 1, columns 0 and 1.
        invoice->SetRTP_IDENTIFYID(QStringLiteral("330100000000001"));
        invoice->SetRTP_NAME(costText("示范房地产开发有限公司"));
    }
    void TearDown() override {
        // Windows are freed before the invoice object, because each wizard was given
        // invoice.get(). QPointer skips any window that has already freed itself, such as the
        // wizard after "结束".
        for (auto &w : windows)
            if (w) delete w.data();
        invoice.reset();
        ClientFixture::TearDown();
    }
    // A declaration the project made earlier, as the bureau's accepted declarations are kept.
    void declared(const char *begin, const char *end) {
        // Only BEGINDATE and ENDDATE matter to the history check. ITEMVALUES only has to be
        // present.
        insert(inv(), QStringLiteral("R_REALTYCOST"), {"RRIR_ID", "RRIR_NAME", "BEGINDATE", "ENDDATE", "ITEMVALUES"},
               {{QStringLiteral("XM0001"), costText("滨江花园"), QString::fromLatin1(begin), QString::fromLatin1(end),
                 QStringLiteral("1.00;2.00")}});
    }
    // Today is fixed so that the preselected quarter does not depend on the clock. FormInit must
    // succeed before the wizard is shown and kept for teardown.
    TFrm_Wizard_First_REALTYCOST *make(const QDate &today) {
        auto *w = new TFrm_Wizard_First_REALTYCOST(nullptr, invoice.get(), &rights);
        windows << w;
        w->Today = today;
        w->ProjectId = QStringLiteral("XM0001");
        w->ProjectName = costText("滨江花园");
        EXPECT_TRUE(w->FormInit());
        w->show();
        return w;
    }
    // Opens the wizard as the navigation does, the operator picking the project XM0001 or none;
    // the picker is put back afterwards.
    QWidget *openPicked(bool picked) {
        common::OpenState state;
        state.invoice = invoice.get();
        state.rights = &rights;
        // This is the same catalogue lookup the navigation uses. A missing entry fails the test
        // and returns null rather than crashing.
        const common::FormOpener *opener = formCatalogue().find(QStringLiteral("TFrm_Wizard_First_REALTYCOST"));
        EXPECT_NE(opener, nullptr);
        if (!opener) return nullptr;
        // The global picker hook is replaced only for this one open and restored right after, so
        // later tests see the original. The stub always fills XM0001 and its name and returns
        // `picked`. When it returns false, the opener yields no window.
        const auto saved = pickRealtyCostProject;
        pickRealtyCostProject = [picked](const common::OpenState &, QString &id, QString &name) {
            id = QStringLiteral("XM0001");
            name = costText("滨江花园");
            return picked;
        };
        QWidget *w = (*opener)(state);
        pickRealtyCostProject = saved;
        if (w) windows << w;
        return w;
    }
    // The quarter index is 0-based: 0 is January to March and 3 is October to December.
    static void choose(TFrm_Wizard_First_REALTYCOST *w, int year, int quarter) {
        w->first->cxSpinEdit1->setValue(year);
        w->first->cbb_J->setCurrentIndex(quarter);
    }

    std::unique_ptr<common::TInvoiceTrans> invoice;
    common::TUserRight rights;
    QList<QPointer<QWidget>> windows;
};

TEST_F(RealtyCostWizard, PreselectsThePreviousQuarter) {
    struct Case {
        QDate today;
        int year, quarter;
        const char *begin, *end;
    };
    // Worked example: on 2012-01-15, the first quarter of 2012 is under way, so the previous
    // quarter is index 3 of 2011, from 2011-10-01 to 2011-12-31. On 2012-12-31 it is index 2 of
    // 2012, from 2012-07-01 to 2012-09-30.
    const Case cases[] = {
        {QDate(2012, 1, 15), 2011, 3, "2011-10-01", "2011-12-31"},
        {QDate(2012, 5, 1), 2012, 0, "2012-01-01", "2012-03-31"},
        {QDate(2012, 9, 30), 2012, 1, "2012-04-01", "2012-06-30"},
        {QDate(2012, 12, 31), 2012, 2, "2012-07-01", "2012-09-30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        TFrm_Wizard_First_REALTYCOST *w = make(c.today);
        EXPECT_EQ(w->first->cxSpinEdit1->value(), c.year);
        EXPECT_EQ(w->first->cbb_J->currentIndex(), c.quarter);
        QString begin, end;
        w->getLastSeason(begin, end);
        EXPECT_EQ(begin, QLatin1String(c.begin));
        EXPECT_EQ(end, QLatin1String(c.end));
        // The preselected quarter is the previous one.
        QString sb, se;
        w->getSelSeason(sb, se);
        EXPECT_EQ(sb, begin);
        EXPECT_EQ(se, end);
    }
}

TEST_F(RealtyCostWizard, RefusesOrAsksAboutQuartersDeclaredBefore) {
    // Seen from 2012-01-10, the previous quarter is the fourth of 2011. The second quarter of 2011
    // is also declared but lies further back.
    declared("2011-10-01", "2011-12-31");  // the previous quarter, seen from January 2012
    declared("2011-04-01", "2011-06-30");
    struct Case {
        const char *what;
        int year, quarter;
        int answer;  // queued for a question, 0: none expected
        bool accepted;
        const char *message;  // "" none
        char repeat;
    };
    // The cases: index 2 of 2011 was never declared and passes silently. Index 1 was declared and
    // is not the previous quarter, so it is refused outright. Index 3 is the declared previous
    // quarter, so the operator is asked, and REPEATFLAG becomes 1 whether the answer is yes or no.
    const Case cases[] = {
        {"a quarter two back never declared", 2011, 2, 0, true, "", 0},
        {"an older quarter declared before", 2011, 1, 0, false,
         "您申报的季度不是上一季度，且已申报过，不能在客户端重复申报，请到大厅申报！", 0},
        {"the previous quarter again, yes", 2011, 3, ui::Yes, true, "您要申报的季度已申报过，是否重复申报?", 1},
        {"the previous quarter again, no", 2011, 3, ui::No, false, "您要申报的季度已申报过，是否重复申报?", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFrm_Wizard_First_REALTYCOST *w = make(QDate(2012, 1, 10));
        choose(w, c.year, c.quarter);
        dialogs.clear();
        if (c.answer) dialogs.queueButton(c.answer);
        w->btnSPNext->click();
        // Step 1 is the summary page, Step 0 is still the quarter page.
        EXPECT_EQ(w->Step(), c.accepted ? 1 : 0);
        // An empty `message` means the wizard must show no dialog at all.
        EXPECT_EQ(dialogs.messages(), *c.message ? QStringList{costText(c.message)} : QStringList{});
        EXPECT_EQ(w->CostRecord()->REPEATFLAG, c.repeat);
        w->close();
    }
}

// Answering "No" keeps the wizard on the quarter page. Picking index 2 of 2011 then passes as a
// new declaration: REPEATFLAG is back at 0 and the period begins on 2011-07-01.
TEST_F(RealtyCostWizard, DecliningTheRepeatThenPickingANewQuarterDeclaresItAsNew) {
    declared("2011-10-01", "2011-12-31");
    TFrm_Wizard_First_REALTYCOST *w = make(QDate(2012, 1, 10));
    dialogs.queueButton(ui::No);
    w->btnSPNext->click();
    ASSERT_EQ(w->Step(), 0);
    choose(w, 2011, 2);
    w->btnSPNext->click();
    ASSERT_EQ(w->Step(), 1);
    EXPECT_EQ(w->CostRecord()->REPEATFLAG, 0);
    EXPECT_EQ(w->CostRecord()->BEGINDATE, QStringLiteral("2011-07-01"));
}

TEST_F(RealtyCostWizard, AProjectWithoutDeclarationsAcceptsEveryQuarter) {
    TFrm_Wizard_First_REALTYCOST *w = make(QDate(2012, 1, 10));
    // With no rows in R_REALTYCOST the history is an empty optional, and CheckDate accepts an old
    // quarter without any message.
    EXPECT_FALSE(w->CostRecord()->HISLIST.has_value());
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(w->CheckDate(QStringLiteral("2010-01-01"), QStringLiteral("2010-03-31")));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(RealtyCostWizard, TheSummaryAndFinishOpenTheDeclarationOfThePeriod) {
    // On 2011-04-20 the previous quarter is January to March 2011. That is why the summary reads
    // 2011年1月-3月 and the report's period ends on 2011-03-31.
    TFrm_Wizard_First_REALTYCOST *w = make(QDate(2011, 4, 20));
    QPointer<TFrm_Wizard_First_REALTYCOST> alive(w);
    qx::testing::screenshot(w, QStringLiteral("realty_cost_wizard_quarter"));
    w->btnSPNext->click();
    ASSERT_EQ(w->Step(), 1);
    qx::testing::screenshot(w, QStringLiteral("realty_cost_wizard_summary"));
    EXPECT_EQ(w->finish->cell(0, 2), costText("成本费用报表属期"));
    EXPECT_EQ(w->finish->cell(1, 0), QStringLiteral("330100000000001"));
    EXPECT_EQ(w->finish->cell(1, 1), costText("示范房地产开发有限公司"));
    EXPECT_EQ(w->finish->cell(1, 2), costText("2011年1月-3月"));
    // "上一步" returns to the quarter.
    w->btnPori->click();
    EXPECT_EQ(w->Step(), 0);
    // Going back and pressing next again repeats the quarter check before "结束" builds the report.
    w->btnSPNext->click();
    w->btnSPFinish->click();
    realty::Tfm_RealtyCostReport *report = w ? w->report() : nullptr;
    ASSERT_NE(report, nullptr);
    windows << report;
    EXPECT_EQ(report->CellPos->GetCellString(QStringLiteral("sbsqcaption")), costText("报表所属期间：2011年01月至2011年03月"));
    EXPECT_EQ(report->CellPos->GetCellString(QStringLiteral("rririd")), QStringLiteral("XM0001"));
    EXPECT_EQ(report->CostRecord()->ENDDATE, QStringLiteral("2011-03-31"));
    // The wizard's own deletion is posted as a deferred delete. Delivering those events here is
    // what lets the QPointer observe that the wizard is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());  // the wizard closed and freed itself
}

TEST_F(RealtyCostWizard, TheNavigationOpensItForThePickedProjectOnly) {
    EXPECT_EQ(openPicked(false), nullptr);
    QWidget *w = openPicked(true);
    ASSERT_NE(w, nullptr);
    auto *wizard = qobject_cast<TFrm_Wizard_First_REALTYCOST *>(w);
    ASSERT_NE(wizard, nullptr);
    // Opening through the catalogue also records the wizard in the global
    // Frm_Wizard_First_REALTYCOST, and the wizard is modal.
    EXPECT_EQ(Frm_Wizard_First_REALTYCOST, wizard);
    EXPECT_EQ(wizard->CostRecord()->RRIR_NAME, costText("滨江花园"));
    EXPECT_TRUE(wizard->isModal());
}

// A project's earlier declarations that cannot be read are no project without declarations: the
// wizard does not open, and the operator reads why.
TEST_F(RealtyCostWizard, AHistoryThatCannotBeReadOpensNoWizard) {
    // A declaration row exists, so the history read has rows to return. The failure therefore
    // cannot be mistaken for an empty history.
    declared("2011-10-01", "2011-12-31");
    // The fault is a locked database on the statement that reads from R_REALTYCOST. Under that
    // fault, opening the wizard must yield no window and leave the global pointer null. The
    // messages the lambda returns must carry 读取项目成本费用申报记录失败！ with the cause, as
    // expectStopsWithCause checks.
    const qx::testing::FailedRead unread{
        QStringLiteral("cost history"), qx::testing::DatabaseFault::Locked, QStringLiteral("from R_REALTYCOST"),
        costText("读取项目成本费用申报记录失败！"), nullptr, [&] {
            dialogs.clear();
            EXPECT_EQ(openPicked(true), nullptr);
            EXPECT_EQ(Frm_Wizard_First_REALTYCOST, nullptr);
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
}
