// The declaration panel: the way in (refusals, the open batch, the month dialog that opens a new
// batch), what each item opens and the state a workbook return opens with.
#include "test_nav_fixture.h"

#include "qx/testing/FailedReads.h"

#include "qx/outside/OutsideReturn.h"

#include "qx/main/OnlineFiling.h"
#include "qx/main/TaxSearch.h"

#include "qx/business/Kjqysdsbgb.h"
#include "qx/business/SingleParent.h"
#include "qx/business/WiszardGL.h"
#include "qx/main/BatchExport.h"
#include "qx/main/DeclExportForm.h"
#include "qx/main/DeclNav.h"
#include "qx/ui/AreaWindow.h"
#include "qx/main/WizardCwbb.h"
#include "qx/main/WizardJrcwbb.h"
#include "qx/cwbb/Cwbb.h"
#include "qx/grdzhhhqy/GrsdsBase.h"
#include "qx/grdzhhhqy/Summary.h"
#include "qx/grdzhhhqy/WizardCzhj.h"

#include <QApplication>
#include "qx/main/SoapInit.h"
#include "qx/main/SysSettings.h"
#include "qx/qysdshj/Wizard.h"
#include "qx/qysdsyj/Prepayment.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"

#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QSpinBox>

using namespace qx::main;
using qx::common::GsSBRQ;

namespace {

class DeclNavTest : public NavFixture {
protected:
    TfrmSBYF *monthDialog() const { return mainFrm->findChild<TfrmSBYF *>(); }
    // A panel of the open batch, as the declarations icon opens it.
    TFrm_Nav *openPanel() {
        if (mainScalar(QStringLiteral("select count(*) from D_RTPBATCH where IFEXP='0'")).toInt() == 0)
            addBatch(QStringLiteral("000000000000009"), QStringLiteral("2024-3"));
        mainFrm->Image2Click();
        return last<TFrm_Nav>();
    }
    QString today() const { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
};

// The related-party wizard: a window of its own, over the main window.
static QPointer<qx::business::TFrm_WiszardGL> openWizard() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *wizard = qobject_cast<qx::business::TFrm_WiszardGL *>(w); wizard && wizard->isVisible()) return wizard;
    return nullptr;
}

TEST_F(DeclNavTest, RefusalsBeforeThePanel) {
    GTrans->QYLX = QStringLiteral("9");
    mainFrm->Image2Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您没有做介质初始化,不能申报！")});
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Warning);

    // An invoice operator needs the declaration right; the administrator and a taxpayer without
    // invoices are not asked.
    GTrans->QYLX = QStringLiteral("1");
    addBatch(QStringLiteral("000000000000009"), QStringLiteral("2024-3"));
    mainFrm->IsFPYH = true;
    operatorWith(QStringLiteral("1"), {QStringLiteral("003")});
    dialogs.clear();
    mainFrm->Image2Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您没有申报权限！")});
    EXPECT_TRUE(windows().isEmpty());

    dialogs.clear();
    operatorWith(QStringLiteral("1"), {QStringLiteral("003"), QStringLiteral("020")});
    mainFrm->Image2Click();
    operatorWith(QStringLiteral("0"), {});
    mainFrm->Image2Click();
    mainFrm->IsFPYH = false;
    operatorWith(QStringLiteral("1"), {});
    mainFrm->Image2Click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    ASSERT_EQ(windows().size(), 3);  // each entry opens a new panel
    for (QMdiSubWindow *w : windows()) EXPECT_NE(qobject_cast<TFrm_Nav *>(w->widget()), nullptr);
}

TEST_F(DeclNavTest, OpenBatchGivesTheMonth) {
    for (const auto &[month, expected] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("2024-12"), QStringLiteral("202412")}, {QStringLiteral("2024-5"), QStringLiteral("20245")}}) {
        exec(dm->AC_CON(), QStringLiteral("delete from D_RTPBATCH"));
        addBatch(QStringLiteral("000000000000003"), QStringLiteral("2023-1"), QStringLiteral("1"));  // exported
        addBatch(QStringLiteral("000000000000004"), month);
        EXPECT_EQ(declarationMonthOf(month), expected);
        mainFrm->Image2Click();
        EXPECT_EQ(GsSBRQ, expected);
        auto *panel = last<TFrm_Nav>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("开始申报"));
        EXPECT_EQ(Frm_Nav, panel);
        EXPECT_EQ(monthDialog(), nullptr);
        // A frameless, maximised window of the main window.
        EXPECT_TRUE(windows().last()->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(windows().last()->isMaximized());
    }
}

// The month dialog takes the keys when it opens, with or without a window manager: Return where
// the focus is presses 确定.
TEST_F(DeclNavTest, ReturnInTheMonthDialogPressesOk) {
    qx::ui::installWindowPlacement();
    mainFrm->show();
    mainFrm->activateWindow();
    QApplication::processEvents();
    mainFrm->Image2Click();
    QPointer<TfrmSBYF> dlg = monthDialog();
    ASSERT_TRUE(dlg);
    qx::testing::waitUntil([&] { return QApplication::activeWindow() == dlg.data(); });
    ASSERT_TRUE(dlg->isAncestorOf(QApplication::focusWidget()));
    dlg->seMonth->setValue(7);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(dlg);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
    EXPECT_TRUE(GsSBRQ.endsWith(QStringLiteral("7")));
    EXPECT_NE(last<TFrm_Nav>(), nullptr);
}

TEST_F(DeclNavTest, NewMonthStartsABatch) {
    exec(dm->AC_CON(), QStringLiteral("update C_SYSPARA set CST_VALUE='41' where CST_NAME='BATCH_ID'"));
    addBatch(QStringLiteral("000000000000003"), QStringLiteral("2023-1"), QStringLiteral("1"));  // exported before
    mainFrm->Image2Click();
    EXPECT_TRUE(windows().isEmpty());
    QPointer<TfrmSBYF> dlg = monthDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("请选择申报月份"));
    EXPECT_EQ(dlg->lblQYBH->text(), qybh());
    EXPECT_EQ(dlg->lblQYMC->text(), QStringLiteral("测试企业"));
    EXPECT_EQ(dlg->seYear->value(), QDate::currentDate().year());
    EXPECT_EQ(dlg->seMonth->value(), QDate::currentDate().month());

    dlg->seYear->setValue(2024);
    dlg->seMonth->setValue(5);
    dlg->RzBitBtn1->click();
    settle();
    EXPECT_FALSE(dlg);  // closed and freed
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(GsSBRQ, QStringLiteral("20245"));
    EXPECT_EQ(mainScalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='BATCH_ID'")).toString(),
              QStringLiteral("42"));
    qx::db::Query q(dm->AC_CON(), QStringLiteral("select * from D_RTPBATCH where IFEXP='0'"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text(QStringLiteral("RTP_ID")), qybh());
    EXPECT_EQ(q.text(QStringLiteral("DH_BATCHID")), QStringLiteral("000000000000042"));
    EXPECT_EQ(q.text(QStringLiteral("ZBTAX_DATE")), today());
    EXPECT_EQ(q.text(QStringLiteral("EXP_MONTH")), QStringLiteral("2024-5"));
    EXPECT_EQ(q.text(QStringLiteral("SBFS")), QStringLiteral("0"));
    ASSERT_NE(last<TFrm_Nav>(), nullptr);

    // The next entry finds the batch and does not ask again.
    mainFrm->Image2Click();
    EXPECT_EQ(monthDialog(), nullptr);
    EXPECT_EQ(windows().size(), 2);
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_RTPBATCH")).toInt(), 2);
}

TEST_F(DeclNavTest, AMonthOutsideTheYearOrAFailedBatchKeepsNothing) {
    for (int month : {0, 13}) {
        dialogs.clear();
        EXPECT_FALSE(startDeclarationBatch(qybh(), 2024, month));
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请选择正确申报月份！")});
    }
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_RTPBATCH")).toInt(), 0);
    EXPECT_EQ(mainScalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='BATCH_ID'")).toString(),
              QStringLiteral("0"));

    // The batch row cannot be written: the error is shown, the counter does not move, the dialog
    // stays and no panel opens.
    mainFrm->Image2Click();
    ASSERT_NE(monthDialog(), nullptr);
    exec(dm->AC_CON(), QStringLiteral("alter table D_RTPBATCH rename to D_RTPBATCH_AWAY"));
    dialogs.clear();
    monthDialog()->RzBitBtn1Click();
    settle();
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("数据库错误！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）"));
    EXPECT_EQ(mainScalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='BATCH_ID'")).toString(),
              QStringLiteral("0"));
    EXPECT_NE(monthDialog(), nullptr);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(GsSBRQ.isEmpty());
}

// The look-ups of the way in that fail: a counter that cannot be read or advanced opens no batch
// and draws no number; an open batch or its return that cannot be read opens no return (a saved one
// is never begun again as new). Each says its failure with the cause.
TEST_F(DeclNavTest, LookUpsThatFailOpenNothingAndSayWhy) {
    using qx::testing::DatabaseFault;
    exec(dm->AC_CON(), QStringLiteral("update C_SYSPARA set CST_VALUE='41' where CST_NAME='BATCH_ID'"));
    mainFrm->Image2Click();
    QPointer<TfrmSBYF> dlg = monthDialog();
    ASSERT_TRUE(dlg);
    const auto batches = [&] {
        return QStringList{mainScalar(QStringLiteral("select count(*) from D_RTPBATCH")).toString(),
                           mainScalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='BATCH_ID'")).toString(),
                           QString::number(windows().size()), GsSBRQ};
    };
    const auto startMonth = [&] {
        dialogs.clear();
        if (dlg) dlg->RzBitBtn1Click();
        settle();
        EXPECT_TRUE(dlg);  // the month dialog stays
        return dialogs.messages();
    };
    // The kept return of the open batch, or a new one.
    TFrm_Nav *panel = nullptr;
    const auto forms = [&] { return QStringList{QString::number(windows().size())}; };
    const auto openReturn = [&] {
        dialogs.clear();
        panel->kjqysdsClick();
        return dialogs.messages();
    };
    const qx::testing::FailedRead monthRows[] = {
        {QStringLiteral("batch counter unread"), DatabaseFault::Locked, QStringLiteral("C_SYSPARA"),
         QStringLiteral("数据库错误！"), batches, startMonth},
        {QStringLiteral("batch counter not advanced"), DatabaseFault::DiskFull, QStringLiteral("C_SYSPARA"),
         QStringLiteral("数据库错误！"), batches, startMonth},
    };
    for (const auto &r : monthRows) qx::testing::expectStopsWithCause(r);
    delete dlg.data();

    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    addSaved(QStringLiteral("000000000000077"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("kj.cll"),
             QStringLiteral("000000000000009"));
    const qx::testing::FailedRead returnRows[] = {
        {QStringLiteral("open batch unread"), DatabaseFault::Locked, QStringLiteral("select DH_BATCHID from D_RTPBATCH"),
         QStringLiteral("申报数据查询错误"), forms, openReturn},
        {QStringLiteral("kept return unread"), DatabaseFault::Locked, QStringLiteral("inner join D_TAXKIND"),
         QStringLiteral("申报数据查询错误"), forms, openReturn},
    };
    for (const auto &r : returnRows) qx::testing::expectStopsWithCause(r);
    // Readable again: the kept return opens as it was saved.
    panel->kjqysdsClick();
    ASSERT_NE(last<qx::business::TFrm_KJQYSDSBGB>(), nullptr);
    EXPECT_EQ(last<qx::business::TFrm_KJQYSDSBGB>()->Mode, 1);
}

// The start of a declaration month that the disk or another program refuses: the operator's words
// and the cause, never the database's text; no batch, no month, the counter where it was.
TEST_F(DeclNavTest, ARefusedMonthStartNamesItsCause) {
    using qx::testing::DatabaseFault;
    const qx::testing::StatementFailure cases[] = {
        {"insert into D_RTPBATCH", DatabaseFault::DiskFull, "数据库错误！\n原因：磁盘空间不足"},
        {"insert into D_RTPBATCH", DatabaseFault::NoPermission, "数据库错误！\n原因：没有写入权限"},
        {"d_rtpbatch", DatabaseFault::Locked, "数据库错误！\n原因：文件被其他程序占用"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        {
            const DatabaseFault fault(c.kind, QString::fromLatin1(c.statement));
            EXPECT_FALSE(startDeclarationBatch(qybh(), 2024, 5));
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{c.shown()});
        EXPECT_EQ(qx::testing::foreignTextIn(dialogs.lastMessage()), QString());
        EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_RTPBATCH")).toInt(), 0);
        EXPECT_EQ(mainScalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='BATCH_ID'")).toString(),
                  QStringLiteral("0"));
        EXPECT_TRUE(GsSBRQ.isEmpty());
    }
    // Entering the declarations while the batches cannot be read says so as well.
    dialogs.clear();
    {
        const DatabaseFault fault(DatabaseFault::Locked, QStringLiteral("d_rtpbatch"));
        mainFrm->Image2Click();
        EXPECT_GT(fault.hits(), 0);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库错误！\n原因：文件被其他程序占用"));
    EXPECT_EQ(monthDialog(), nullptr);
}

TEST_F(DeclNavTest, VisibleItemsAndWhatTheyOpen) {
    TFrm_Nav *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(visibleGroups(*panel), (QStringList{QStringLiteral(" 申 报 表"), QStringLiteral(" 报 表"),
                                                  QStringLiteral(" 预登记表"), QStringLiteral(" 查询"),
                                                  QStringLiteral(" 系统管理")}));
    EXPECT_EQ(enabledItems(*panel, QStringLiteral(" 系统管理")), QStringList{QStringLiteral("申报数据网上申报")});
    EXPECT_TRUE(enabledItems(*panel, QStringLiteral(" 预登记表")).isEmpty());
    EXPECT_EQ(enabledItems(*panel, QStringLiteral(" 申 报 表")).size(), 13);
    for (const char *hidden : {"个人所得税申报", "房产税申报", "车船税申报", "土地税申报", "汇总纳税分支机构企业所得税分配表"})
        EXPECT_TRUE(panel->groupBar->item(QStringLiteral(" 申 报 表"), QString::fromUtf8(hidden))->isHidden()) << hidden;

    // The declaration search and the online filing are the main library's own.
    panel->groupBar->item(QStringLiteral(" 查询"), QStringLiteral("申报数据查询"))->click();
    EXPECT_NE(last<qx::main::TFrm_TaxSearch>(), nullptr);
    panel->groupBar->item(QStringLiteral(" 系统管理"), QStringLiteral("申报数据网上申报"))->click();
    EXPECT_NE(last<qx::main::TFrm_Online>(), nullptr);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The withholding report and the related-party wizard are the business library's own.
    panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("扣缴企业所得税报告表"))->click();
    EXPECT_NE(last<qx::business::TFrm_KJQYSDSBGB>(), nullptr);
    panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("企业年度关联业务往来报告表"))->click();
    QPointer<qx::business::TFrm_WiszardGL> wizard = openWizard();
    ASSERT_FALSE(wizard.isNull());
    wizard->close();
    settle();
    // The grid returns open themselves, owned by the panel.
    const std::pair<const char *, const char *> grids[] = {
        {"营业税申报", "Frm_YYSSB"}, {"印花税申报", "FrmYHSSB"}, {"原国税项目申报", "Frm_YGSXMSB"}};
    for (const auto &[item, name] : grids) {
        panel->groupBar->item(QStringLiteral(" 申 报 表"), QString::fromUtf8(item))->click();
        ASSERT_NE(lastForm(), nullptr);
        EXPECT_EQ(lastForm()->objectName(), QString::fromLatin1(name)) << item;
        EXPECT_EQ(last<TFrm_StandIn>(), nullptr) << item;
    }
    dialogs.clear();

    // The hidden export items open the export forms themselves.
    panel->currentExpClick();
    auto *current = last<TFrm_CurrentTransDataExp>();
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->IsFPYH());
    panel->historyExpClick();
    EXPECT_NE(last<TFrm_TRANSDATAEXPTMP>(), nullptr);
    panel->taxPayerInitClick();
    ASSERT_NE(last<TFrm_RTaxPayerInit>(), nullptr);
    EXPECT_EQ(last<TFrm_RTaxPayerInit>()->Trans, GTrans);
    panel->manaClick();
    ASSERT_NE(last<TFrm_Mana>(), nullptr);
    EXPECT_EQ(last<TFrm_Mana>()->Trans, GTrans);
    EXPECT_FALSE(last<TFrm_Mana>()->IsFPYH);
    dialogs.clear();

    // The flow buttons write their help into the hidden label.
    panel->flowButtonClick(QStringLiteral("保存申报信息"));
    EXPECT_EQ(panel->lblHelp->text(), QStringLiteral("点击保存按钮，将本次申报信息保存到系统中。"));
    EXPECT_TRUE(panel->lblHelp->isHidden());
    auto *step = panel->findChild<QPushButton *>(QStringLiteral("flow_登陆到网上申报系统"));
    ASSERT_NE(step, nullptr);
    step->click();
    EXPECT_EQ(panel->lblHelp->text(), QStringLiteral("进入Zeltax系统登陆页面，用户需要插入CA证书，登陆到申报页面。"));
}

TEST_F(DeclNavTest, ReturnClosesThePanelAndTheFormsItOwns) {
    TFrm_Nav *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->yyssbClick();                    // owned by the panel
    panel->historyExpClick();               // owned by the panel
    panel->qysdsglClick();                  // the wizard belongs to the application
    ASSERT_EQ(windows().size(), 3);
    QPointer<qx::business::TFrm_WiszardGL> wizard = openWizard();
    ASSERT_FALSE(wizard.isNull());
    EXPECT_EQ(wizard->Trans, GTrans);
    panel->btnReturn->click();
    settle();
    EXPECT_EQ(windows().size(), 0);
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(Frm_Nav, nullptr);
    wizard->close();
    settle();
}

TEST_F(DeclNavTest, WorkbookReturnsOpenNewOrSaved) {
    TFrm_Nav *panel = openPanel();
    panel->kjqysdsClick();
    using qx::business::TFrm_KJQYSDSBGB;
    ASSERT_NE(last<TFrm_KJQYSDSBGB>(), nullptr);
    EXPECT_TRUE(windows().last()->isMaximized());
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->Mode, 0);
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->FileName, QStringLiteral("QYSDSKJ.cll"));
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->FillDate, today());
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->GetSBFS(), QStringLiteral("0"));
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->GetPolicyDir(), QStringLiteral("QYSDSKJ"));
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->Trans, GTrans);

    // Saved in the open batch: the saved state; in an exported batch it does not count.
    addSaved(QStringLiteral("000000000000077"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("kj.cll"),
             QStringLiteral("000000000000009"));
    addSaved(QStringLiteral("000000000000078"), QStringLiteral("51"), QStringLiteral("35"), QStringLiteral("gl.cll"),
             QStringLiteral("000000000000001"));
    panel->kjqysdsClick();
    ASSERT_NE(last<TFrm_KJQYSDSBGB>(), nullptr);
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->Mode, 1);
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->FileName, QStringLiteral("kj.cll"));
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->fGetdtid(), QStringLiteral("000000000000077"));
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->fGetbatchid(), QStringLiteral("000000000000009"));
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->TaxKind, QStringLiteral("51"));
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->FillDate, QStringLiteral("2024-03-15"));
    EXPECT_EQ(last<TFrm_KJQYSDSBGB>()->GetSBFS(), QStringLiteral("1"));
    // The related-party report of that batch is not in the open batch: a new one, through its wizard.
    panel->qysdsglClick();
    QPointer<qx::business::TFrm_WiszardGL> wizard = openWizard();
    ASSERT_FALSE(wizard.isNull());
    wizard->close();
    settle();

    // The state reaches a workbook return form through its setters and fields.
    const TWorkbookOpening saved = findWorkbookReturn(qybh(), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("QYSDSKJ.cll")).value();
    ASSERT_TRUE(saved.saved);
    qx::business::TFrm_SingleParent form(nullptr, nullptr);
    applyWorkbookOpening(form, saved, GTrans);
    EXPECT_EQ(form.Mode, 1);
    EXPECT_EQ(form.FileName, QStringLiteral("kj.cll"));
    EXPECT_EQ(form.fGetdtid(), QStringLiteral("000000000000077"));
    EXPECT_EQ(form.fGetbatchid(), QStringLiteral("000000000000009"));
    EXPECT_EQ(form.GetSendsign(), QStringLiteral("0"));
    EXPECT_EQ(form.GetSBFS(), QStringLiteral("1"));
    EXPECT_EQ(form.TaxKind, QStringLiteral("51"));
    EXPECT_EQ(form.FillDate, QStringLiteral("2024-03-15"));
    EXPECT_EQ(form.Trans, GTrans);
    const TWorkbookOpening fresh = findWorkbookReturn(qybh(), QStringLiteral("05"), QStringLiteral("41"), QStringLiteral("D_pineckonQS.cll")).value();
    ASSERT_FALSE(fresh.saved);
    applyWorkbookOpening(form, fresh, GTrans);
    EXPECT_EQ(form.Mode, 0);
    EXPECT_EQ(form.FileName, QStringLiteral("D_pineckonQS.cll"));
    EXPECT_EQ(form.GetSBFS(), QStringLiteral("0"));
    EXPECT_EQ(form.FillDate, today());
}

TEST_F(DeclNavTest, EnterpriseIncomeTax) {
    TFrm_Nav *panel = openPanel();
    const int before = windows().size();

    // Prepayment needs the pure-profit-rate flag.
    GTrans->CYL = QStringLiteral("2");
    panel->qysdsyjClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("测试企业不能申报企业所得税(预缴)")});
    GTrans->CYL = QStringLiteral("1");
    panel->qysdsyjClick();
    auto *yjb = last<qx::qysdsyj::TFrm_QYSDSYJB>();
    ASSERT_TRUE(yjb);
    EXPECT_EQ(yjb->FileName, QStringLiteral("D_EnterpriseHD.cll"));
    EXPECT_EQ(yjb->fGetMode(), 0);
    GTrans->CYL = QStringLiteral("0");
    GTrans->qysdssblx = 1;
    panel->qysdsyjClick();
    auto *yja = last<qx::qysdsyj::TFrm_QYSDSYJ>();
    ASSERT_TRUE(yja);
    EXPECT_EQ(yja->FileName, QStringLiteral("DEnterpriseCZ.cll"));
    EXPECT_EQ(yja->GetQYSDSSBFS(), QStringLiteral("1"));
    EXPECT_EQ(windows().size(), before + 2);

    // A saved prepayment whose stored settings cannot be read is not opened: the check tells why.
    addSaved(QStringLiteral("000000000000050"), QStringLiteral("51"), QStringLiteral("37"), QStringLiteral("yj.cll"),
             QStringLiteral("000000000000009"));
    dialogs.clear();
    panel->qysdsyjClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("企业所得税预缴流水记录查询错误")});
    EXPECT_EQ(windows().size(), before + 2);

    // Annual settlement: its type must be set; a branch cannot file it; otherwise its wizard.
    dialogs.clear();
    GTrans->qysdshjlx = 0;
    panel->qysdshjClick();
    GTrans->qysdshjlx = 1;
    GTrans->qysdssblx = 2;
    GTrans->EXISTFZJG = QStringLiteral("01");
    panel->qysdshjClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("请在【系统设置】设定企业所得税汇缴类型"),
                                               QStringLiteral("【企业所得税申报类型不能为分支机构】请重新导入初始化文件")}));
    EXPECT_EQ(windows().size(), before + 2);
    GTrans->qysdssblx = 0;
    panel->qysdshjClick();
    ASSERT_TRUE(qx::qysdshj::Frm_Wizard_First);
    EXPECT_EQ(qx::qysdshj::Frm_Wizard_First->GetBBType(), QStringLiteral("0"));
    EXPECT_EQ(qx::qysdshj::Frm_Wizard_First->Trans, GTrans);
    // One wizard at a time.
    QWidget *wizard = qx::qysdshj::Frm_Wizard_First;
    panel->qysdshjClick();
    EXPECT_EQ(qx::qysdshj::Frm_Wizard_First, wizard);
    wizard->close();
    settle();
    EXPECT_FALSE(qx::qysdshj::Frm_Wizard_First);

    // Liquidation: the notice always comes first.
    dialogs.clear();
    GTrans->qysdssblx = 2;
    panel->qysdsqsClick();
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("依照法律法规")));
    EXPECT_EQ(dialogs.messages()[1], QStringLiteral("只有一般企业或总机构才能申报企业所得税清算"));
    GTrans->qysdssblx = 0;
    panel->qysdsqsClick();
    EXPECT_EQ(lastTarget(), QStringLiteral("TFrm_QSQYSDS"));
    // A new liquidation return, on the form's own template.
    auto *liquidation = last<qx::outside::TOutsideReturn>();
    ASSERT_TRUE(liquidation);
    EXPECT_EQ(liquidation->fGetMode(), 0);
    EXPECT_EQ(liquidation->FileName, QStringLiteral("D_ENTERPRISEQS.cll"));
}

TEST_F(DeclNavTest, InvestorsReturnsNeedInitialisationData) {
    TFrm_Nav *panel = openPanel();
    const int before = windows().size();
    panel->grdzhzClick();
    panel->grdzsbClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您没有个人独资企业和合伙企业投资者信息，不能进行申报！"),
                                               QStringLiteral("您没有个人独资企业和合伙企业投资者信息，不能进行申报！")}));
    EXPECT_EQ(windows().size(), before);

    qx::common::TPartner p;
    p.RTN_ID = QStringLiteral("1");
    GTrans->PartnerInfo = {p};
    GTrans->GRDZHHHQYGRSDSLX = QStringLiteral("03");
    // One investor: the sole-proprietorship summary's wizard; several: the partnership's. Each
    // shows itself as a window of its own.
    const auto summaryWizard = [] {
        qx::grdzhhhqy::TSummaryWizard *wizard = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<qx::grdzhhhqy::TSummaryWizard *>(w); s && s->isVisible()) wizard = s;
        return wizard;
    };
    panel->grdzhzClick();
    auto *sole = summaryWizard();
    ASSERT_NE(sole, nullptr);
    EXPECT_EQ(sole->profile().wizardClass, QStringLiteral("TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB"));
    EXPECT_EQ(sole->GetLevyType(), QStringLiteral("8"));
    sole->close();
    settle();
    GTrans->PartnerInfo = {p, p};
    panel->grdzhzClick();
    auto *partnership = summaryWizard();
    ASSERT_NE(partnership, nullptr);
    EXPECT_EQ(partnership->profile().wizardClass, QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ"));
    EXPECT_EQ(partnership->GetLevyType(), QStringLiteral("9"));
    partnership->close();
    settle();
    panel->grdzsbClick();
    ASSERT_NE(last<qx::grdzhhhqy::TFrm_GRSDSBase>(), nullptr);
    EXPECT_EQ(last<qx::grdzhhhqy::TFrm_GRSDSBase>()->profile().reportType, QStringLiteral("7"));
    EXPECT_EQ(last<qx::grdzhhhqy::TFrm_GRSDSBase>()->FileName, QStringLiteral("D_PINVESTHD.cll"));
    // The audited annual return is for the "01" kind only; with it, new returns start in the wizard.
    dialogs.clear();
    panel->grdzczhjClick();
    EXPECT_EQ(dialogs.messages().size(), 1);
    GTrans->GRDZHHHQYGRSDSLX = QStringLiteral("01");
    panel->grdzczhjClick();
    {
        QWidget *wizard = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<qx::grdzhhhqy::TFrm_Wiszard_GRSDS_CZHJ *>(w) && w->isVisible()) wizard = w;
        ASSERT_NE(wizard, nullptr);
        wizard->close();
    }
    panel->grdzqsClick();
    ASSERT_NE(last<qx::grdzhhhqy::TFrm_GRDZHHQS>(), nullptr);
}

TEST_F(DeclNavTest, DifferentialLevyNeedsItsAssessment) {
    TFrm_Nav *panel = openPanel();
    const int before = windows().size();
    panel->cezsClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您没有营业税差额征税核定信息，不能进行申报！ ")});
    EXPECT_EQ(windows().size(), before);

    exec(dm->AC_CON(), QStringLiteral("insert into DM_CEZS_DSXM (DSXM_DM,DSXM_MC) values ('01','建筑业')"));
    exec(dm->AC_CON(), QStringLiteral("insert into RD_YYS_ZEZS (NSRBM,CEZS_DSXM_DM) values (:N,'01')"),
         {{QStringLiteral("N"), qybh()}});
    panel->cezsClick();
    EXPECT_EQ(lastTarget(), QStringLiteral("TFrm_ESale_BalanceLevy"));
    ASSERT_TRUE(last<qx::outside::TOutsideReturn>());
    EXPECT_EQ(last<qx::outside::TOutsideReturn>()->FileName, QStringLiteral("D_ESALE_BALANCELEVY.cll"));
    addSaved(QStringLiteral("000000000000066"), QStringLiteral("02"), QStringLiteral("66"), QStringLiteral("ce.cll"),
             QStringLiteral("000000000000009"));
    dialogs.clear();
    panel->cezsClick();
    auto *saved = last<qx::outside::TOutsideReturn>();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->fGetMode(), 1);
    EXPECT_EQ(saved->fGetdtid(), QStringLiteral("000000000000066"));
    // The prior check passed; the saved copy of this test is not there, which the form says.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("加载数据模板错误")));
}

TEST_F(DeclNavTest, FinancialStatementsByType) {
    TFrm_Nav *panel = openPanel();
    struct Case {
        const char *typeNew, *type, *savedLevy, *target, *levy;
        QVariant isCWBB2009;
    };
    const Case cases[] = {
        {"5", "", "", "TFrm_Wizard_First_JRCWBB", "71", QVariant()},
        {"5", "", "70", "TFrm_JRCWBB", "70", QVariant()},
        {"5", "", "71", "TFrm_JRCWBB", "71", QVariant()},
        {"0", "3", "", "TFrm_Wizard_First_CWBB", "46", false},
        {"3", "1", "46", "TFrm_YQCWBB", "46", QVariant()},
        {"4", "", "", "TFrm_Wizard_First_CWBB", "47", false},
        {"4", "", "47", "TFrm_SWCWBB", "47", QVariant()},
        {"0", "1", "", "TFrm_Wizard_First_CWBB", "50", true},
        {"1", "", "44", "TFrm_CWBB1", "44", QVariant()},
        {"0", "2", "50", "TFrm_CWBB1", "50", QVariant()},
    };
    for (const Case &c : cases) {
        exec(dm->AC_CON(), QStringLiteral("delete from D_TAXKINDCWBB"));
        if (*c.savedLevy)
            addSaved(QStringLiteral("000000000000060"), QStringLiteral("C"), QString::fromLatin1(c.savedLevy),
                     QStringLiteral("cw.cll"), QStringLiteral("000000000000009"));
        GTrans->CWBBLX_NEW = QString::fromLatin1(c.typeNew);
        GTrans->CWBBLX = QString::fromLatin1(c.type);
        dialogs.clear();
        panel->cwbbClick();
        const QString target = QString::fromLatin1(c.target), levy = QString::fromLatin1(c.levy);
        if (target.startsWith(QLatin1String("TFrm_Wizard_First_CWBB"))) {
            ASSERT_NE(qx::main::Frm_Wizard_First_CWBB, nullptr) << c.typeNew << c.type;
            // Shown, the 2009 family starts on its monthly kind; the others keep the opener's kind.
            EXPECT_EQ(qx::main::Frm_Wizard_First_CWBB->GetLevyType(),
                      c.isCWBB2009.toBool() ? QStringLiteral("44") : levy);
            EXPECT_EQ(QVariant(qx::main::Frm_Wizard_First_CWBB->GetIsCWBB2009()), c.isCWBB2009);
            EXPECT_EQ(qx::main::Frm_Wizard_First_CWBB->windowModality(), Qt::ApplicationModal);
            delete qx::main::Frm_Wizard_First_CWBB;
        } else if (target.startsWith(QLatin1String("TFrm_Wizard_First_JRCWBB"))) {
            ASSERT_NE(qx::main::Frm_Wizard_First_JRCWBB, nullptr) << c.typeNew << c.type;
            EXPECT_EQ(qx::main::Frm_Wizard_First_JRCWBB->GetLevyType(), QStringLiteral("70"));   // starts quarterly
            EXPECT_EQ(qx::main::Frm_Wizard_First_JRCWBB->windowModality(), Qt::ApplicationModal);
            delete qx::main::Frm_Wizard_First_JRCWBB;
        } else {
            // The saved statement opens in its form, in mode 1 (its copy is not there in this test).
            auto *form = last<qx::cwbb::TStatementForm>();
            ASSERT_NE(form, nullptr) << c.typeNew << c.type << c.savedLevy;
            EXPECT_EQ(QString::fromLatin1(form->metaObject()->className()), QStringLiteral("qx::cwbb::") + target);
            EXPECT_EQ(form->reportType(), levy);
            EXPECT_EQ(form->Mode, 1);
            EXPECT_EQ(form->fGetdtid(), QStringLiteral("000000000000060"));
            form->close();
        }
    }
}

}  // namespace

// The allocation table over the branches is hidden from every taxpayer, a head office without
// the pure-profit rate (the one that could keep it) included: no export the operator reaches
// carries what it saves.
TEST_F(DeclNavTest, TheAllocationTableIsHiddenAlsoFromAHeadOffice) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        GTrans->CYL = QStringLiteral("0");
        GTrans->qysdssblx = kind;
        TFrm_Nav *panel = openPanel();
        ASSERT_NE(panel, nullptr);
        QPushButton *item =
            panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("汇总纳税分支机构企业所得税分配表"));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isHidden());
        EXPECT_EQ(enabledItems(*panel, QStringLiteral(" 申 报 表")).size(), 13);
        panel->btnReturn->click();
        settle();
    }
}

// However a form opened (from the panel, reopened or printed from the declaration search, from
// the statement wizard), "退出" takes its frame along: no empty window stays in the area. A grid
// return closed by its frame's close button leaves no warning.
TEST_F(DeclNavTest, EveryWayAFormOpensItsFrameGoesWhenItCloses) {
    const qx::testing::QtWarnings warnings;
    auto noShells = [this] {
        for (QMdiSubWindow *w : windows())
            if (!w->widget()) return false;
        return true;
    };
    installProgramFiles();
    TFrm_Nav *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const int base = int(windows().size());

    // From the panel: a workbook return and a grid return.
    panel->kjqysdsClick();
    auto *kj = last<qx::business::TFrm_KJQYSDSBGB>();
    ASSERT_NE(kj, nullptr);
    QTest::mouseClick(kj->btnClose, Qt::LeftButton);
    settle();
    EXPECT_EQ(windows().size(), base);
    EXPECT_TRUE(noShells());
    panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("原国税项目申报"))->click();
    ASSERT_EQ(windows().size(), base + 1);
    windows().last()->close();   // the frame's close button
    settle();
    EXPECT_EQ(windows().size(), base);
    EXPECT_TRUE(noShells());

    // Reopened and printed from the declaration search.
    addSaved(QStringLiteral("400"), QStringLiteral("15"), QStringLiteral("49"), QStringLiteral("land.cll"),
             QStringLiteral("000000000000009"));
    addSavedWorkbook(QStringLiteral("000000000000009"), QStringLiteral("land.cll"), QStringLiteral("R_GroundReg.cll"));
    panel->groupBar->item(QStringLiteral(" 查询"), QStringLiteral("申报数据查询"))->click();
    auto *search = last<TFrm_TaxSearch>();
    ASSERT_NE(search, nullptr);
    const int withSearch = int(windows().size());
    search->dtStart->setDate(QDate(2024, 3, 1));
    search->dtend->setDate(QDate(2024, 3, 31));
    search->btnSearchClick();
    search->tgsub->setCurrentCell(0, 0);
    for (bool print : {false, true}) {
        if (print) search->btnPrintClick();
        else search->btnEditClick();
        auto *reopened = last<qx::business::TFrm_SingleParent>();
        ASSERT_NE(reopened, nullptr) << print;
        QTest::mouseClick(reopened->btnClose, Qt::LeftButton);
        settle();
        EXPECT_EQ(windows().size(), withSearch) << print;
        EXPECT_TRUE(noShells()) << print;
    }

    // The statement the wizard opens.
    GTrans->CWBBLX_NEW = QStringLiteral("0");
    GTrans->CWBBLX = QStringLiteral("1");
    panel->cwbbClick();
    ASSERT_NE(qx::main::Frm_Wizard_First_CWBB, nullptr);
    qx::main::Frm_Wizard_First_CWBB->SPNext->click();
    qx::main::Frm_Wizard_First_CWBB->SPFinish->click();
    settle();
    auto *statement = last<qx::cwbb::TStatementForm>();
    ASSERT_NE(statement, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(statement->btnClose, Qt::LeftButton);
    settle();
    EXPECT_EQ(windows().size(), withSearch);
    EXPECT_TRUE(noShells());

    const QStringList &said = qx::testing::QtWarnings::lines();
    EXPECT_TRUE(said.filter(QStringLiteral("removeSubWindow")).isEmpty()) << said.join(QLatin1Char('\n')).toStdString();
}

// The declaration search and the online filing list refresh their dates each time their window
// becomes the active one of the area again, as the grid returns do.
TEST_F(DeclNavTest, SearchAndOnlineFilingRefreshWhenTheirWindowIsActivatedAgain) {
    TFrm_Nav *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->groupBar->item(QStringLiteral(" 查询"), QStringLiteral("申报数据查询"))->click();
    auto *search = last<TFrm_TaxSearch>();
    ASSERT_NE(search, nullptr);
    QMdiSubWindow *searchFrame = windows().last();
    panel->groupBar->item(QStringLiteral(" 系统管理"), QStringLiteral("申报数据网上申报"))->click();
    auto *online = last<qx::main::TFrm_Online>();
    ASSERT_NE(online, nullptr);
    QMdiSubWindow *onlineFrame = windows().last();
    const QDate old(2001, 1, 1), monthStart(2012, 5, 1);
    search->dtStart->setDate(old);
    online->dtStart->setDate(old);
    mainFrm->mdiArea->setActiveSubWindow(searchFrame);
    EXPECT_EQ(search->dtStart->date(), monthStart);
    EXPECT_EQ(online->dtStart->date(), old);
    mainFrm->mdiArea->setActiveSubWindow(onlineFrame);
    EXPECT_EQ(online->dtStart->date(), monthStart);
}
