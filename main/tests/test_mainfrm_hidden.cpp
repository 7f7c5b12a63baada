// The main window's passages that no screen reaches: the hidden password-change paths, the date
// panel, the hidden labels and the bar manager's items, driven through their handlers.
#include "MainFixture.h"

#include "qx/common/InvoiceCommon.h"
#include "qx/common/Trans.h"
#include "qx/main/DeclNav.h"
#include "qx/main/ShellHooks.h"
#include "qx/main/SysManaNav.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

using namespace qx::main;

namespace {

// Fixture that swaps the main window's modal runner and help opener for recorders. A test can then
// see which forms a handler opened and which help path it asked for, without blocking on a modal
// loop.
class MainHiddenTest : public MainFixture {
protected:
    // Registers the taxpayer with password "Old1" and fills the global transaction's taxpayer
    // number, kind "1" and user. The password rounds start from that "Old1".
    void SetUp() override {
        MainFixture::SetUp();
        addTaxpayer(kTaxpayer, QStringLiteral("测试企业"), QStringLiteral("Old1"));
        GTrans->QYBH = kTaxpayer;
        GTrans->QYLX = QStringLiteral("1");
        GTrans->UserID = QStringLiteral("admin");
        // Keeps the part of the class name after the last "::", so "a::b::TFrm_X" gives "TFrm_X".
        // It also keeps a guarded pointer, so a test can check that the form was freed once the
        // call returned.
        mainFrm->runModal = [this](QWidget *form) {
            opened << QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1);
            if (auto *standIn = qobject_cast<TFrm_StandIn *>(form)) standInFunctions << standIn->function();
            forms << form;
        };
        mainFrm->openHelp = [this](const QString &path) { helpOpened << path; };
    }
    // Reads the stored password column for the fixture's taxpayer. The password rounds check it
    // against the hash rules after each change.
    QString stored() {
        return scalar(QStringLiteral("select U_PASSWD from U_USERS where RTP_ID=:R"), {{QStringLiteral("R"), kTaxpayer}})
            .toString();
    }
    // The password dialog is shown without going through runModal, so it is searched among
    // top-level windows. Only a visible one counts, so a closed dialog that is waiting for
    // deletion is not returned.
    static TFrm_XGMM *openPasswordDialog() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFrm_XGMM *>(w); d && d->isVisible()) return d;
        return nullptr;
    }

    const QString kTaxpayer = QStringLiteral("3301000001");
    QStringList opened, standInFunctions, helpOpened;
    // A QPointer turns null when its form is deleted, which is how the bar-manager items are seen
    // to free their forms.
    QList<QPointer<QWidget>> forms;
};

TEST_F(MainHiddenTest, HiddenPasswordPathsStoreTheHashAsTheVisibleOne) {
    mainFrm->show();
    // These widgets exist but are never shown, so their paths are reached only by calling the
    // handlers directly.
    for (QWidget *w : std::initializer_list<QWidget *>{mainFrm->Image7, mainFrm->RzBitBtn3, mainFrm->RzPanel1,
                                                         mainFrm->RzLabel1, mainFrm->RzLabel3, mainFrm->RzLabel4})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();

    // All three handlers open the same dialog, and the rounds chain their passwords. Round 0 goes
    // from Old1 to New1, round 1 from New1 to New2, and round 2 from New2 to New3. Each round
    // needs the previous round's result as its old password.
    const std::pair<const char *, void (TFrm_MainFrm::*)()> paths[] = {
        {"Image7", &TFrm_MainFrm::Image7Click},
        {"RzBitBtn3 (made without a context)", &TFrm_MainFrm::RzBitBtn3Click},
        {"RzPanel1 确定", &TFrm_MainFrm::RzBitBtn1Click},
    };
    int round = 0;
    for (const auto &[what, handler] : paths) {
        const QString old = round == 0 ? QStringLiteral("Old1") : QStringLiteral("New%1").arg(round);
        const QString fresh = QStringLiteral("New%1").arg(round + 1);
        (mainFrm.get()->*handler)();
        TFrm_XGMM *dlg = openPasswordDialog();
        ASSERT_NE(dlg, nullptr) << what;
        EXPECT_FALSE(dlg->isModal()) << what;
        // Clearing the recorded messages means only this round's success message is compared.
        dialogs.clear();
        dlg->edtOld->setText(old);
        dlg->edtNew->setText(fresh);
        dlg->edtConfirm->setText(fresh);
        dlg->btnOK->click();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("密码修改成功！")}) << what;
        // The stored value must be a hash rather than the plain text, and it must verify against
        // the new password.
        EXPECT_TRUE(qx::common::isOperatorPasswordHash(stored())) << what;
        EXPECT_TRUE(qx::common::verifyOperatorPassword(stored(), fresh)) << what;
        dlg->close();
        // close() only schedules deletion. Flushing deferred deletes lets the lookup find no
        // dialog, so the next round gets a fresh one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openPasswordDialog(), nullptr) << what;
        ++round;
    }
}

TEST_F(MainHiddenTest, DatePanelAndLabels) {
    mainFrm->show();
    // A past date is set first, so the check shows that FormActivate resets the date to today.
    mainFrm->RzDateEdit1->setDate(QDate(2001, 2, 3));
    // Kind "3" hides the two income-tax items and shows nyyssb. Going back to kind "1" shows the
    // two items again.
    GTrans->QYLX = QStringLiteral("3");
    mainFrm->FormActivate();
    EXPECT_EQ(mainFrm->RzDateEdit1->date(), QDate::currentDate());
    EXPECT_FALSE(mainFrm->NQYSDS->isVisible());
    EXPECT_FALSE(mainFrm->nqysdshj->isVisible());
    EXPECT_TRUE(mainFrm->nyyssb->isVisible());
    GTrans->QYLX = QStringLiteral("1");
    mainFrm->FormActivate();
    EXPECT_TRUE(mainFrm->NQYSDS->isVisible());
    EXPECT_TRUE(mainFrm->nqysdshj->isVisible());
    // No bar shows the items.
    EXPECT_TRUE(mainFrm->findChildren<QMenuBar *>().isEmpty());

    // "取消" hides the date panel and the empty one beside it.
    mainFrm->RzPanel1->show();
    mainFrm->RzPanel2->show();
    mainFrm->RzBitBtn2->click();
    EXPECT_FALSE(mainFrm->RzPanel1->isVisible());
    EXPECT_FALSE(mainFrm->RzPanel2->isVisible());

    // A click on "退出" ends the program without a question.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // RzLabel3 is hidden and cannot be clicked, so a left-button release is sent to it directly.
    QCoreApplication::sendEvent(mainFrm->RzLabel3, &release);
    EXPECT_TRUE(terminationRequested());
    EXPECT_FALSE(mainFrm->isVisible());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(MainHiddenTest, BarManagerItemsOpenTheirFormsModally) {
    // Each item is paired with the short class name the recorder must capture for it.
    const std::pair<QAction *, const char *> items[] = {
        {mainFrm->nyyssb, "TFrm_YYSSB"},   {mainFrm->ngrsdssb, "TFrm_GRSDSSB"},
        {mainFrm->NHZNSFZJG, "TFrm_HZNSFZJG"}, {mainFrm->nccs, "TFrm_CCSSB"},
        {mainFrm->NYHSSB, "TFrmYHSSB"},     {mainFrm->ncwbb, "TFrm_CWBB"},
        {mainFrm->nsbsc, "TFrm_ExpData"},   {mainFrm->nsdshjsjsc, "TFrm_EXPHJ"},
        {mainFrm->nsdssd, "TFrm_Mana"},
    };
    for (const auto &[action, form] : items) {
        opened.clear();
        forms.clear();
        // trigger() runs the handler synchronously, and the recording hook returns at once. The
        // form must therefore already be deleted when trigger() returns.
        action->trigger();
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(form)}) << action->objectName().toStdString();
        // Freed once its modal display ended.
        ASSERT_EQ(forms.size(), 1);
        EXPECT_TRUE(forms[0].isNull()) << form;
    }
    // Empty means no item opened a TFrm_StandIn.
    EXPECT_TRUE(standInFunctions.isEmpty());  // every item has its form

    // The adjustment form's handler is bound to no item.
    opened.clear();
    mainFrm->nQYSDSTZClick();
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFrm_QYSDSTZ")});

    // Items without a handler do nothing.
    opened.clear();
    for (QAction *a : {mainFrm->NQYSDS, mainFrm->nqysdshj, mainFrm->ntdssb, mainFrm->nfcs, mainFrm->nygsxmsb,
                       mainFrm->N6, mainFrm->K1})
        a->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());

    mainFrm->N5->trigger();
    // The help file name is resolved against the program path.
    EXPECT_EQ(helpOpened, QStringList{qx::programPath(QStringLiteral("help.chm"))});

    opened.clear();
    mainFrm->nAbout->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("TAboutBox")});
    EXPECT_EQ(mainFrm->findChild<TAboutBox *>(), nullptr);  // freed after its modal display

    mainFrm->show();
    // Queuing No answers the exit question, so the window must stay visible.
    dialogs.queueButton(qx::ui::No);
    mainFrm->nexit->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您确认退出系统吗？")});
    EXPECT_TRUE(mainFrm->isVisible());
}

TEST_F(MainHiddenTest, NavigationItemClosesAndOpensTheDeclarationPanel) {
    mainFrm->show();
    // Frm_Nav is the global panel pointer and starts null. The item's text names what its next
    // trigger will do.
    ASSERT_EQ(Frm_Nav, nullptr);
    EXPECT_EQ(mainFrm->nav->text(), QStringLiteral("关闭导航"));
    // With no panel to close, the first trigger only switches the text to the open label.
    mainFrm->nav->trigger();  // nothing to close
    EXPECT_EQ(mainFrm->nav->text(), QStringLiteral("开启导航"));
    EXPECT_EQ(Frm_Nav, nullptr);

    mainFrm->nav->trigger();
    EXPECT_EQ(mainFrm->nav->text(), QStringLiteral("关闭导航"));
    ASSERT_NE(Frm_Nav, nullptr);
    EXPECT_EQ(mainFrm->mdiArea->subWindowList().size(), 1);

    mainFrm->nav->trigger();
    // The closed panel is deleted later. Flushing deferred deletes lets Frm_Nav become null and
    // its subwindow leave the area.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mainFrm->nav->text(), QStringLiteral("开启导航"));
    EXPECT_EQ(Frm_Nav, nullptr);
    EXPECT_TRUE(mainFrm->mdiArea->subWindowList().isEmpty());
}

}  // namespace
