// The invoice panel: items by the operator's rights, the pre-checks of the invoice operations and
// what each item opens.
#include "test_nav_fixture.h"

#include "qx/cellview/TCell.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/invoice/InvoiceManual.h"
#include "qx/invoice/InvoiceReprint.h"
#include "qx/invoice/PrintSettings.h"
#include "qx/invoice/InvoiceReverse.h"
#include "qx/invoice/InvoiceVoid.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/invoice/stubrecord/StubRecordForms.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/WizardRealtyCost.h"
#include "qx/main/SysManaNav.h"
#include "qx/main/SysSettings.h"

#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace qx::main;

namespace {

// Each test first gives the taxpayer an invoice context through invoiceTaxpayer and then opens the
// panel through openPanel; the handlers are then called either through the panel's buttons or
// directly as member functions.
class InvoiceNavTest : public NavFixture {
protected:
    // The panel as the invoice icon opens it for the operator.
    TFrm_InvoiceNav *openPanel(const QStringList &rights, const QString &type = QStringLiteral("1")) {
        // The rights are set before the icon is clicked because the panel's groups and items
        // follow the rights held when it opens: the first test opens it three times with different
        // rights and gets three different layouts.
        operatorWith(type, rights);
        mainFrm->Image3Click();
        // This is the newest window's widget cast to the panel type, or nullptr when the newest
        // window is something else, so callers assert on it before use.
        return last<TFrm_InvoiceNav>();
    }
    // Reads the lock row straight from the invoice database, not from the loaded context, so a
    // test can compare what the pre-check wrote with what GTrans_Invoice holds.
    QString lockStatus() { return invScalar(QStringLiteral("select CNLI_UNLOCKSTATUS from CN_LOCKINVOICE")).toString(); }
};

TEST_F(InvoiceNavTest, ItemsFollowTheOperatorsRights) {
    invoiceTaxpayer();
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("003")});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("发票管理"));
    EXPECT_TRUE(windows().last()->isMaximized());
    // Both labels come from the CN_CONFIRMLIST row written by invoiceTaxpayer: RTP_NAME gives the
    // company name and INVOICE_DOT gives the point number 0007.
    EXPECT_EQ(panel->lblQYMC->text(), QStringLiteral("企业名称: 测试企业"));
    EXPECT_EQ(panel->lblKPD->text(), QStringLiteral("开票点编号: 0007"));
    // With only right 003, just the issue group is visible, and its one enabled item is the issue
    // button.
    EXPECT_EQ(visibleGroups(*panel), QStringList{QStringLiteral("发票开具")});
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("发票开具")), QStringList{QStringLiteral("发票开具(&K)")});

    // The deduction entry never shows, even for an operator holding its right.
    panel = openPanel({QStringLiteral("008")});
    // Right 008 is the only right held here, and its item stays hidden, so no group has anything
    // to show.
    EXPECT_TRUE(visibleGroups(*panel).isEmpty());
    // itemOfRight finds a button by its right code rather than by its caption.
    QPushButton *deduction = panel->itemOfRight(QStringLiteral("008"));
    EXPECT_TRUE(deduction->isHidden());
    EXPECT_FALSE(deduction->isEnabled());

    // The list mixes rights with items in four groups, plus 008, whose item stays hidden.
    panel = openPanel({QStringLiteral("001"), QStringLiteral("008"), QStringLiteral("009"), QStringLiteral("013"),
                       QStringLiteral("508"), QStringLiteral("999")});
    EXPECT_EQ(visibleGroups(*panel), (QStringList{QStringLiteral("发票基础信息维护"), QStringLiteral("发票开具"),
                                                  QStringLiteral("查询"), QStringLiteral("不动产网络开票信息查询")}));
    // Right 003 is not held this time, so in the issue group only the stub re-entry item (009) is
    // enabled.
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("发票开具")), QStringList{QStringLiteral("存根联补录")});
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("查询")), QStringList{QStringLiteral("发票抵扣明细查询")});
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("不动产网络开票信息查询")), QStringList{QStringLiteral("发票开具明细查询")});
    // Right 012 is not held, and its item shares its caption with the enabled real-estate item
    // (508); the right code tells the two apart where a caption lookup could not.
    EXPECT_FALSE(panel->itemOfRight(QStringLiteral("012"))->isEnabled());  // the same caption in "查询"
    // Opening the panel, however often, raised no message box.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Right 004 is held alone, so only the external-data issue item is enabled; shortcuts for disabled
// items must open nothing.
TEST_F(InvoiceNavTest, ShortcutsRunOnlyEnabledItems) {
    invoiceTaxpayer();
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("004")});
    const int before = windows().size();
    // The main window and the panel's frame get focus, as they would when a key is pressed in the
    // panel.
    mainFrm->activateWindow();
    windows().last()->setFocus();
    panel->shortcutMakeOut();     // "发票开具(&K)" is disabled
    panel->shortcutKPSJImport();  // disabled too
    // The window count is unchanged, so neither disabled shortcut opened a window.
    EXPECT_EQ(windows().size(), before);
    panel->shortcutMakeOutKPSJ();
    EXPECT_EQ(lastTarget(), QStringLiteral("Tfm_CSH_KPSJ_ListKJ"));
}

TEST_F(InvoiceNavTest, IssuingRunsThePreCheckFirst) {
    // A lock status of "1" in the lock row is what the pre-check reads as a locked client.
    invoiceTaxpayer(QStringLiteral("1"));  // the client is locked
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("003")});
    const int before = windows().size();
    // The button is clicked through the group bar, the path a user takes, rather than by calling
    // the slot.
    panel->groupBar->item(QStringLiteral("发票开具"), QStringLiteral("发票开具(&K)"))->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("客户端已锁定，不能开票！")});
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Warning);
    EXPECT_EQ(windows().size(), before);

    // Past the upload deadline the check locks the client; the refreshed context then knows it.
    execInv(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='0'"));
    // PRefresh reloads the context from the database so that the cleared lock is seen; 1 means it
    // succeeded.
    ASSERT_EQ(GTrans_Invoice->PRefresh(), 1);
    // 1 June 2012 lies after the 2012-05-31 dates that invoiceTaxpayer writes, so the deadline
    // branch is taken.
    now = QDateTime(QDate(2012, 6, 1), QTime(8, 0));
    dialogs.clear();
    panel->makeOutClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("当前日期大于客户端上传时限，不能开票")});
    // The pre-check writes the lock both to the database row and, below, to the loaded
    // LockInvoice, with no PRefresh in between.
    EXPECT_EQ(lockStatus(), QStringLiteral("1"));
    EXPECT_EQ(GTrans_Invoice->LockInvoice->CNLI_UNLOCKSTATUS, QStringLiteral("1"));
    EXPECT_EQ(windows().size(), before);

    // Allowed: the only template of the kind opens the issue form, owned by the panel.
    execInv(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='0'"));
    ASSERT_EQ(GTrans_Invoice->PRefresh(), 1);
    // 10 May 2012 is back before the deadline, so only the template lookup decides what opens.
    now = QDateTime(QDate(2012, 5, 10), QTime(10, 0));
    offerTemplates({QStringLiteral("001")});
    dialogs.clear();
    // With a single template no chooser comes up, so withModal returns false; the answer still
    // closes any modal window so that a chooser could not block the test.
    EXPECT_FALSE(withModal([&] { panel->makeOutClick(); }, [](QWidget *w) { w->close(); }));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
    auto *form = last<qx::invoice::Tfm_InvoiceMakeOut>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ModelType, QStringLiteral("001"));
    // The issue form is handed the same global invoice context and rights objects rather than
    // copies of their pointers to other objects.
    EXPECT_EQ(form->InvoiceTrans, GTrans_Invoice);
    EXPECT_EQ(form->UserRight, GUserRight);
    // The panel lists the form as its own, which is what lets the panel's return close it.
    EXPECT_EQ(panel->ownedForms(), QList<QWidget *>{form});
}

TEST_F(InvoiceNavTest, IssueWritesTheTradeDefaultsAndTestsTheVehicleItemAndTheQueryShowsThePoint) {
    invoiceTaxpayer();
    offerTemplates({QStringLiteral("001")});
    // defaultTradeAndItem sets template 001's ZPT_CELLPOSINFO to
    // TTName_C=7;TTName_R=6;ITName_C=2;ITName_R=11, so the trade class belongs in column 7, row 6,
    // and the item in column 2, row 11.
    defaultTradeAndItem();
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("003"), QStringLiteral("012")});
    ASSERT_NE(panel, nullptr);
    dialogs.clear();
    panel->makeOutClick();
    auto *form = last<qx::invoice::Tfm_InvoiceMakeOut>();
    ASSERT_NE(form, nullptr) << dialogs.lastMessage().toStdString();
    // This is column 7, row 6 of the first sheet, the trade position given above.
    EXPECT_EQ(form->Cell_BB->GetCellString(7, 6, 0), QStringLiteral("服务业"));
    EXPECT_EQ(form->Cell_BB->GetCellString(2, 11, 0), QStringLiteral("咨询业"));
    // The vehicle-trade template needs the vehicle item among the lot's items.
    // Only the vehicle-trade template is offered now, so no choice comes up.
    execInv(QStringLiteral("delete from CN_INVOICECODETOCELL"));
    execInv(QStringLiteral("delete from CN_HISTORYINVOICENAME"));
    offerTemplates({QStringLiteral("022")});
    // Picked again while it is open, the issue form would only come to the front: it is closed
    // first, so that the pick opens it anew.
    windows().last()->close();
    // settle runs the event loop and deferred deletes, so the closed frame has left subWindowList
    // before the count is taken.
    settle();
    const int before = windows().size();
    dialogs.clear();
    panel->makeOutClick();
    // The kind's only item is 013 (咨询业), from defaultTradeAndItem, so the vehicle template is
    // refused.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("当前启用的发票没有限定车辆（船舶）交易服务品目，请启用正确的号段或去地税大厅限定！")});
    EXPECT_EQ(windows().size(), before);
    // The issued-invoice query is handed the invoicing point's name.
    GTrans_Invoice->SetINVOICE_DOTNAME(QStringLiteral("本部开票点"));
    panel->issuedQueryClick();
    auto *query = last<qx::invoice::TFrm_IssuedInvoice_Query>();
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->InvoiceDotName, QStringLiteral("本部开票点"));
}

TEST_F(InvoiceNavTest, SeveralTemplatesAreChosenFirst) {
    invoiceTaxpayer();
    offerTemplates({QStringLiteral("001"), QStringLiteral("002")});
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("003")});
    const int before = windows().size();
    // Leaving the choice opens nothing.
    EXPECT_TRUE(withModal([&] { panel->makeOutClick(); }, [](QWidget *w) {
        auto *chooser = qobject_cast<qx::invoice::TFrm_Wizard_SelectInvoiceCell_MAKEOUT *>(w);
        ASSERT_NE(chooser, nullptr);
        // The chooser lists one row for each of the two offered templates.
        EXPECT_EQ(chooser->GetCount(), 2);
        // Leaving through the exit button is the cancel path.
        chooser->btn_Exit->click();
    }));
    EXPECT_EQ(windows().size(), before);
    EXPECT_TRUE(withModal([&] { panel->makeOutClick(); }, [](QWidget *w) {
        // The first pass has already checked the chooser's class, so a plain cast is used here.
        auto *chooser = static_cast<qx::invoice::TFrm_Wizard_SelectInvoiceCell_MAKEOUT *>(w);
        // Ticking row 1, the second row, picks template 002, which the form's ModelType shows
        // below.
        chooser->setTick(1, true);
        chooser->btn_Ok->click();
    }));
    ASSERT_NE(last<qx::invoice::Tfm_InvoiceMakeOut>(), nullptr);
    EXPECT_EQ(last<qx::invoice::Tfm_InvoiceMakeOut>()->ModelType, QStringLiteral("002"));
    // Once the chooser is gone the issue form stays in front of the panel.
    settle();
    EXPECT_EQ(mainFrm->mdiArea->activeSubWindow(), windows().last());
}

TEST_F(InvoiceNavTest, StoredInvoiceOperationsAskTheContext) {
    // The client is locked, so every handler in the table must stop at its pre-check.
    invoiceTaxpayer(QStringLiteral("1"));
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("005"), QStringLiteral("006"), QStringLiteral("007"),
                                        QStringLiteral("004"), QStringLiteral("024")});
    // Each case holds a handler as a member-function pointer, the operation word used in its
    // message, and the expected target, or nullptr where the form is not checked by target.
    struct Case {
        void (TFrm_InvoiceNav::*handler)();
        const char *operation, *target;
    };
    const Case cases[] = {
        {&TFrm_InvoiceNav::chargeOffClick, "冲销", nullptr},
        {&TFrm_InvoiceNav::disableClick, "作废", nullptr},
        {&TFrm_InvoiceNav::reprintClick, "补打", nullptr},
        {&TFrm_InvoiceNav::deductionClick, "抵扣", "Tfm_FPDK_qry"},
        {&TFrm_InvoiceNav::makeOutKPSJClick, "外部资料开具", "Tfm_CSH_KPSJ_ListKJ"},
        {&TFrm_InvoiceNav::handInvoiceClick, "手工票维护", nullptr},
    };
    const int before = windows().size();
    for (const Case &c : cases) {
        dialogs.clear();
        (panel->*c.handler)();
        // Each message is built from the operation word: for 冲销 it reads "客户端已锁定，不能冲销！".
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("客户端已锁定，不能") + QString::fromUtf8(c.operation) +
                                                  QStringLiteral("！")});
    }
    // Nothing opened while the client was locked.
    EXPECT_EQ(windows().size(), before);

    execInv(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='0'"));
    ASSERT_EQ(GTrans_Invoice->PRefresh(), 1);
    dialogs.clear();
    // The second pass opens every form; only cases with a target are compared at once, and the
    // rest are checked by class further down.
    for (const Case &c : cases) {
        (panel->*c.handler)();
        if (c.target) {
            EXPECT_EQ(lastTarget(), QString::fromUtf8(c.target));
        }
    }
    // handInvoiceClick comes last in the table, so its hand-written invoice list is the newest
    // window.
    EXPECT_NE(last<qx::invoice::Tfm_InvoiceListMgr>(), nullptr);  // the hand-written list, last
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // The reversal, void and reprint lists, opened above: picked again, each comes to the front.
    const int open = windows().size();
    // The widget of the active subwindow, or nullptr when no subwindow is active.
    auto front = [this] { return mainFrm->mdiArea->activeSubWindow() ? mainFrm->mdiArea->activeSubWindow()->widget() : nullptr; };
    // A second pick of an open list activates its existing frame instead of opening another one,
    // as the unchanged count below confirms.
    panel->chargeOffClick();
    EXPECT_NE(qobject_cast<qx::invoice::Tfm_InvoiceChargeOff *>(front()), nullptr);
    panel->disableClick();
    EXPECT_NE(qobject_cast<qx::invoice::Tfm_InvDisable *>(front()), nullptr);
    panel->reprintClick();
    EXPECT_NE(qobject_cast<qx::invoice::Tfm_InvoiceReprintList *>(front()), nullptr);
    EXPECT_EQ(windows().size(), open);
}

TEST_F(InvoiceNavTest, OtherItemsOpenTheirForms) {
    invoiceTaxpayer();
    // The query reports open their templates.
    ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QStringLiteral("/cll"), folder->file(QStringLiteral("cll"))));
    // The unlock date is moved off the fixture's 2012-04-01 so that the issued query's unlockDate
    // can be traced back to the refreshed context.
    execInv(QStringLiteral("update CN_LOCKINVOICE set CUL_CURRENTUNLOCKDATE='2012-04-02 08:00:00'"));
    ASSERT_EQ(GTrans_Invoice->PRefresh(), 1);
    // No rights are held; the handlers are called directly and still open their forms.
    TFrm_InvoiceNav *panel = openPanel({});
    struct Case {
        void (TFrm_InvoiceNav::*handler)();
        const char *target;
    };
    const Case cases[] = {
        {&TFrm_InvoiceNav::kpsjImportClick, "Tfm_CSH_KPSJ"},
        {&TFrm_InvoiceNav::kpsjMgrClick, "Tfm_CSH_KPSJ_MGR"},
        {&TFrm_InvoiceNav::issuedQueryClick, "TFrm_IssuedInvoice_Query"},
        {&TFrm_InvoiceNav::deductionQueryClick, "TFrm_DeductionInvoice_Query"},
        {&TFrm_InvoiceNav::usedQueryClick, "TFrm_UsedInvoice_Query"},
        {&TFrm_InvoiceNav::realDisableClick, "Tfm_RealQryListDisable"},
        {&TFrm_InvoiceNav::realReprintClick, "Tfm_RealQryListReprint"},
        {&TFrm_InvoiceNav::buyerClick, "Tfm_RealRegMgr1"},
        {&TFrm_InvoiceNav::realIssuedQueryClick, "Tfm_InvoiceUseQry_real"},
        {&TFrm_InvoiceNav::realItemQueryClick, "Tfm_ItemQryReal"},
    };
    // The number lots; the printer kind question, whose ordinary printer leads to the offsets.
    panel->invoiceMgrClick();
    EXPECT_NE(last<qx::invoice::Tfm_InvoiceMgr>(), nullptr);
    // The zero-time timer is queued before printSetClick, so it fires inside the printer-kind
    // question's modal loop and answers OK, the ordinary-printer choice that leads on to the
    // offsets form.
    QTimer::singleShot(0, [] {
        if (auto *sel = qobject_cast<qx::invoice::Tfrm_PrintSet_Sel *>(QApplication::activeModalWidget()))
            sel->btn_OKClick();
    });
    panel->printSetClick();
    EXPECT_NE(last<qx::invoice::Tfm_Invoice_PrintSet_Bun>(), nullptr);
    for (const Case &c : cases) {
        (panel->*c.handler)();
        EXPECT_EQ(lastTarget(), QString::fromUtf8(c.target));
        if (c.handler == &TFrm_InvoiceNav::issuedQueryClick && last<qx::main::TFrm_StandIn>()) {
            EXPECT_EQ(lastState("unlockDate").toString(), QStringLiteral("2012-04-02 08:00:00"));
        }
    }
    // The cost declaration asks for the project first: without one nothing opens, with one the
    // wizard (a window of its own) opens for it.
    {
        // The hook is saved so that it can be restored after both calls.
        const auto picker = qx::main::pickRealtyCostProject;
        // A picker that returns false means no project was chosen.
        qx::main::pickRealtyCostProject = [](const qx::common::OpenState &, QString &, QString &) { return false; };
        panel->realtyCostClick();
        // With no project, the global wizard pointer stays null.
        EXPECT_EQ(qx::main::Frm_Wizard_First_REALTYCOST, nullptr);
        qx::main::pickRealtyCostProject = [](const qx::common::OpenState &, QString &id, QString &name) {
            id = QStringLiteral("XM0001");
            name = QStringLiteral("滨江花园");
            return true;
        };
        panel->realtyCostClick();
        // The hook is restored before the ASSERT below, so a failing assert cannot leave the
        // test's picker in place for later tests.
        qx::main::pickRealtyCostProject = picker;
        ASSERT_NE(qx::main::Frm_Wizard_First_REALTYCOST, nullptr);
        EXPECT_TRUE(qx::main::Frm_Wizard_First_REALTYCOST->isVisible());
        EXPECT_EQ(qx::main::Frm_Wizard_First_REALTYCOST->ProjectId, QStringLiteral("XM0001"));
        qx::main::Frm_Wizard_First_REALTYCOST->close();
        // settle lets the closed wizard be deleted before the next steps.
        settle();
    }
    // The real-estate issue forms and the reversal list run their own pre-check first: this
    // taxpayer has no violation status from a synchronisation, so none opens.
    for (auto handler : {&TFrm_InvoiceNav::realMakeOutClick, &TFrm_InvoiceNav::realPenaltyClick,
                         &TFrm_InvoiceNav::realChargeOffClick}) {
        dialogs.clear();
        (panel->*handler)();
        // Only the last message is compared, since each of these checks may show more than one
        // message.
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("该企业存在违法违章记录，不能开票"));
    }
    dialogs.clear();
    // The stub re-entry asks for a project and a house first: leaving the picker opens nothing.
    const int before = int(windows().size());
    // The timer closes whatever modal picker is up, which is how the picker is left without a
    // choice.
    QTimer::singleShot(0, [] {
        if (QWidget *picker = QApplication::activeModalWidget()) picker->close();
    });
    panel->realStubClick();
    EXPECT_EQ(int(windows().size()), before);
    // The default templates and items are modal windows.
    const Case modal[] = {
        {&TFrm_InvoiceNav::setUsedCellClick, "qx::invoice::TFrm_SetUsedCell"},
        {&TFrm_InvoiceNav::setUsedWriteClick, "qx::invoice::TFrm_SetUsedWrite"},
    };
    // The testing library's withModal hands over the dialog itself; className() includes the
    // namespace, which is why these targets are written with qx::invoice::.
    for (const Case &c : modal) {
        QString shown;
        EXPECT_TRUE(qx::testing::withModal([&] { (panel->*c.handler)(); },
                                           [&](QDialog *d) { shown = QString::fromLatin1(d->metaObject()->className()); }));
        EXPECT_EQ(shown, QString::fromUtf8(c.target));
    }
    // On failure, all captured messages are printed, joined by '|'.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    // The return closes the panel with the forms it owns; those opened without owner stay.
    panel->btnReturn->click();
    settle();
    QStringList stay;
    for (QMdiSubWindow *w : windows()) {
        // A frame's name is taken the way lastTarget takes it: the target property, or else the
        // class name without its namespace.
        const QString target = w->widget()->property("target").toString();
        stay << (target.isEmpty() ? QString::fromLatin1(w->widget()->metaObject()->className()).section(QStringLiteral("::"), -1)
                                  : target);
    }
    // Only forms opened without the panel as owner remain, listed in their order of creation.
    EXPECT_EQ(stay, (QStringList{QStringLiteral("Tfm_InvoiceMgr"), QStringLiteral("Tfm_Invoice_PrintSet_Bun"),
                                 QStringLiteral("Tfm_CSH_KPSJ_MGR"), QStringLiteral("Tfm_RealRegMgr1"),
                                 QStringLiteral("Tfm_InvoiceUseQry_real"), QStringLiteral("Tfm_ItemQryReal")}));
}

TEST_F(InvoiceNavTest, StubRecordChecks) {
    struct Case {
        // The name is used only in failure output.
        const char *name;
        const char *arrange;  // a statement on the invoice database, or empty
        bool pastDeadline;
        // The expected message, left empty for the case that must reach the chooser.
        QString message;
    };
    const Case cases[] = {
        {"no lock row", "delete from CN_LOCKINVOICE", false, QStringLiteral("尚未初始化，不能存根联补录！")},
        {"locked", "update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='1'", false, QStringLiteral("客户端已经锁定，不能存根联补录！")},
        {"no list", "delete from CN_SELLLIST", false, QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！")},
        {"deadline", "", true, QStringLiteral("当前日期大于客户端上传时限，不能存根联补录！")},
        {"service invoices", "update CN_SELLLIST set ZBI_INVOICECODE='P7111'", false,
         QStringLiteral("当前启用号段是服务（百元）发票,不能使用存根联补录功能")},
        {"allowed", "", false, QString()},
    };
    invoiceTaxpayer();
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("009")});
    for (const Case &c : cases) {
        // The lock row is rebuilt unlocked and without a lock date at the start of every case, so
        // one case's arrangement does not carry over to the next.
        execInv(QStringLiteral("delete from CN_LOCKINVOICE"));
        execInv(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE,CNLI_UNLOCKSTATUS) values ('2012-04-01 08:00:00','0')"));
        // The sell list's kind and use sign are reset, undoing the change made by the
        // service-invoice case.
        execInv(QStringLiteral("update CN_SELLLIST set ZBI_INVOICECODE=:K, CNSL_USESIGN='2'"), {{QStringLiteral("K"), kind()}});
        // The no-list case deletes the selling list, so it is written again when the table is
        // empty.
        if (invScalar(QStringLiteral("select count(*) from CN_SELLLIST")).toInt() == 0) {
            execInv(QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM,ZBI_INVOICECODE,ZIC_INVOICECODE,CNSL_NUM,"
                                   "CNSL_INVOICENOSTART,CNSL_INVOICENOEND,CNSL_OPERATESTYLE,CNSL_CURRENTINVOICECODE,CNSL_USESIGN) values "
                                   "('S1',:K,'144001100001',0,'00000001','00000100','0','00000001','2')"),
                    {{QStringLiteral("K"), kind()}});
        }
        // An empty arrange string has its first character '\0', so nothing is run.
        if (*c.arrange) execInv(QString::fromUtf8(c.arrange));
        // 00:00:01 on 1 June is one second into the day after the 2012-05-31 limit.
        now = c.pastDeadline ? QDateTime(QDate(2012, 6, 1), QTime(0, 0, 1)) : QDateTime(QDate(2012, 5, 10), QTime(10, 0));
        // The context is refreshed after each arrangement so that the pre-check sees it; the case
        // name is shown on failure.
        ASSERT_EQ(GTrans_Invoice->PRefresh(), 1) << c.name;
        const int before = windows().size();
        dialogs.clear();
        QString shown;
        // chooser is true only when a modal window came up; it is closed at once after its title
        // is taken.
        const bool chooser = withModal([&] { panel->stubRecordClick(); }, [&](QWidget *w) {
            shown = w->windowTitle();
            w->close();
        });
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.name;
            EXPECT_TRUE(chooser);
            EXPECT_EQ(shown, QStringLiteral("存根联补录模板选择导航"));
        } else {
            EXPECT_FALSE(chooser) << c.name;
            EXPECT_EQ(dialogs.messages(), QStringList{c.message}) << c.name;
            EXPECT_EQ(windows().size(), before) << c.name;
        }
        // The deadline case also writes the lock back to the database, as the issue check does.
        if (c.pastDeadline) {
            EXPECT_EQ(lockStatus(), QStringLiteral("1"));
        }
    }
}

TEST_F(InvoiceNavTest, StubTemplateChooser) {
    invoiceTaxpayer();
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("009")});
    // Without a ticked template nothing can be added; a reversal needs none.
    EXPECT_TRUE(withModal([&] { panel->stubRecordClick(); }, [&](QWidget *w) {
        auto *chooser = qobject_cast<TFrm_Wizard_SelectInvoiceCell_stub *>(w);
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->rb_Issued->isChecked());
        EXPECT_TRUE(chooser->btn_Ok->isHidden());
        EXPECT_EQ(chooser->InvoiceTrans, GTrans_Invoice);
        // Add with no tick shows the message and leaves the chooser open.
        chooser->btn_Add->click();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("没有选择模板,请勾选开具发票的模板")});
        EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统提示"));
        EXPECT_TRUE(chooser->isVisible());
        // A reversal needs no template, so Add closes the chooser and opens the offset query.
        chooser->rb_Offset->setChecked(true);
        chooser->btn_Add->click();
        EXPECT_FALSE(chooser->isVisible());
    }));
    EXPECT_NE(last<qx::invoice::TFrm_OffsetInvoiceStubRecord_Query>(), nullptr);

    // From here on, two templates are offered, so the chooser has two rows to tick.
    offerTemplates({QStringLiteral("001"), QStringLiteral("002")});
    struct Case {
        const char *radio, *button, *target, *name;
        QString value;
    };
    const Case cases[] = {
        {"issued", "add", "TFrm_IssuedInvoiceStubRecord", "invoiceType", QStringLiteral("0")},
        {"invalid", "add", "TFrm_InvalidInvoiceStubRecord", "invoiceType", QStringLiteral("2")},
        {"issued", "modify", "TFrm_ModifyInvoiceStubRecord_Query", "usedInvoiceType", QStringLiteral("0")},
        {"offset", "modify", "TFrm_ModifyInvoiceStubRecord_Query", "usedInvoiceType", QStringLiteral("1")},
        {"invalid", "modify", "TFrm_ModifyInvoiceStubRecord_Query", "usedInvoiceType", QStringLiteral("2")},
    };
    // Each case opens the chooser again, ticks a row, picks a radio button and presses either Add
    // or Modify.
    for (const Case &c : cases) {
        EXPECT_TRUE(withModal([&] { panel->stubRecordClick(); }, [&](QWidget *w) {
            auto *chooser = static_cast<TFrm_Wizard_SelectInvoiceCell_stub *>(w);
            ASSERT_EQ(chooser->tsGrid_CellInfo->rowCount(), 2);
            // Row 1 is template 002, which the stub forms report as their TemplateCode.
            chooser->setTick(1, true);
            const QString radio = QString::fromLatin1(c.radio);
            (radio == QLatin1String("issued") ? chooser->rb_Issued
             : radio == QLatin1String("invalid") ? chooser->rb_Invalid : chooser->rb_Offset)->setChecked(true);
            (QString::fromLatin1(c.button) == QLatin1String("add") ? chooser->btn_Add : chooser->btn_Modify)->click();
        }));
        ASSERT_NE(lastForm(), nullptr);
        EXPECT_EQ(QString::fromLatin1(lastForm()->metaObject()->className()),
                  QStringLiteral("qx::invoice::") + QString::fromLatin1(c.target))
            << c.radio << c.button;
        // The modify query carries the radio's choice as UsedInvoiceType: 0 for issued, 1 for
        // offset, 2 for invalid.
        if (auto *query = last<qx::invoice::TFrm_ModifyInvoiceStubRecord_Query>()) {
            EXPECT_EQ(query->UsedInvoiceType, c.value) << c.radio;
        } else if (auto *form = last<qx::invoice::TFrm_InvoiceStubRecord_Parent>()) {
            // Stub forms carry their first entry in Entry1, which holds the invoice type and the
            // ticked template.
            ASSERT_NE(form->Entry1, nullptr);
            EXPECT_EQ(form->Entry1->InvoiceType, c.value) << c.radio;
            EXPECT_EQ(form->Entry1->TemplateCode, QStringLiteral("002"));
        }
    }
    // The stub forms are windows of their own: the panel's return leaves them open.
    const int open = windows().size();
    // The panel owns none of the stub forms, so its return closes only its own frame.
    panel->btnReturn->click();
    settle();
    EXPECT_EQ(windows().size(), open - 1);
}

}  // namespace

// "退出" of a form shown in the main window's area closes its frame too: no empty frame is left.
TEST_F(InvoiceNavTest, ExitButtonsCloseTheirFrames) {
    // The rights below cover issuing and the stored-invoice operations, so both forms used here
    // can open.
    invoiceTaxpayer();
    offerTemplates({QStringLiteral("001")});
    TFrm_InvoiceNav *panel = openPanel({QStringLiteral("003"), QStringLiteral("004"), QStringLiteral("005"),
                                        QStringLiteral("006"), QStringLiteral("007")});
    const int base = windows().size();
    // The button gets a real mouse click, and settle then processes the deferred deletion of its
    // frame.
    auto exitBy = [&](QPushButton *button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    };
    // Every frame that is left must still hold a widget; an empty frame would show up as a null
    // widget.
    auto noEmptyFrame = [&] {
        for (QMdiSubWindow *w : windows()) EXPECT_NE(w->widget(), nullptr) << w->windowTitle().toStdString();
    };

    panel->makeOutClick();
    auto *issue = last<qx::invoice::Tfm_InvoiceMakeOut>();
    ASSERT_NE(issue, nullptr);
    // The issue form added exactly one frame.
    ASSERT_EQ(windows().size(), base + 1);
    exitBy(issue->btnClose);
    // The exit removed the form's frame, not just the form.
    EXPECT_EQ(windows().size(), base);
    noEmptyFrame();

    panel->disableClick();
    auto *voidList = last<qx::invoice::Tfm_InvDisable>();
    ASSERT_NE(voidList, nullptr);
    exitBy(voidList->btn_close);
    EXPECT_EQ(windows().size(), base);
    noEmptyFrame();

    // The operator type changes before the system management icon is clicked, since that panel
    // reads it when it opens.
    operatorWith(QStringLiteral("0"), {});
    mainFrm->Image8Click();
    auto *sysPanel = last<TFrm_SysManaNav>();
    ASSERT_NE(sysPanel, nullptr);
    sysPanel->manaClick();
    auto *mana = last<TFrm_Mana>();
    ASSERT_NE(mana, nullptr);
    // The count already includes the settings form's frame, so exiting it must remove exactly one.
    const int withSettings = windows().size();
    exitBy(mana->btnClose);
    EXPECT_EQ(windows().size(), withSettings - 1);
    noEmptyFrame();
}
