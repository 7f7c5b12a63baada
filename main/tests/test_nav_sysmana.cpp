// The system-management panel (groups by taxpayer kind and rights, what each item opens) and the
// password change of the declaration side.
#include "test_nav_fixture.h"

#include "qx/common/InvoiceCommon.h"
#include "qx/invoice/Operators.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/main/BatchExport.h"
#include "qx/main/DeclExportForm.h"
#include "qx/main/SysManaNav.h"
#include "qx/main/SysSettings.h"

#include <QLineEdit>
#include <QTimer>

using namespace qx::main;

namespace {

const QStringList kAllGroups{QStringLiteral("用户管理"), QStringLiteral("系统设置维护"), QStringLiteral("密码维护"),
                             QStringLiteral("数据导出"), QStringLiteral("其他"), QStringLiteral("业务字典管理")};

class SysManaNavTest : public NavFixture {};

TEST_F(SysManaNavTest, GroupsByTaxpayerAndRights) {
    // A taxpayer without invoices: no operators, lock or dictionary; every other item enabled.
    operatorWith(QStringLiteral("1"), {});
    mainFrm->Image8Click();
    auto *panel = last<TFrm_SysManaNav>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("系统管理"));
    EXPECT_FALSE(panel->IsFPYH);
    EXPECT_EQ(visibleGroups(*panel),
              (QStringList{QStringLiteral("系统设置维护"), QStringLiteral("密码维护"), QStringLiteral("数据导出")}));
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("数据导出")),
              (QStringList{QStringLiteral("当期数据介质导出"), QStringLiteral("历史数据介质导出")}));

    // An invoice operator: his rights; items without a right stay.
    invoiceTaxpayer();
    operatorWith(QStringLiteral("1"), {QStringLiteral("018"), QStringLiteral("015")});
    mainFrm->Image8Click();
    panel = last<TFrm_SysManaNav>();
    EXPECT_TRUE(panel->IsFPYH);
    EXPECT_EQ(visibleGroups(*panel), (QStringList{QStringLiteral("用户管理"), QStringLiteral("密码维护"),
                                                  QStringLiteral("数据导出"), QStringLiteral("其他")}));
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("用户管理")), QStringList{QStringLiteral("操作员维护")});
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("数据导出")), QStringList{QStringLiteral("当期数据介质导出")});
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("其他")), QStringList{QStringLiteral("锁定客户端操作")});

    // The system administrator keeps everything.
    operatorWith(QStringLiteral("0"), {});
    mainFrm->Image8Click();
    panel = last<TFrm_SysManaNav>();
    EXPECT_EQ(visibleGroups(*panel), kAllGroups);
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("用户管理")),
              (QStringList{QStringLiteral("操作员维护"), QStringLiteral("权限分配")}));
    EXPECT_EQ(windows().size(), 3);
}

TEST_F(SysManaNavTest, ItemsOpenTheirForms) {
    invoiceTaxpayer();
    operatorWith(QStringLiteral("0"), {});
    mainFrm->Image8Click();
    auto *panel = last<TFrm_SysManaNav>();
    ASSERT_NE(panel, nullptr);

    panel->groupBar->item(QStringLiteral("数据导出"), QStringLiteral("当期数据介质导出"))->click();
    auto *current = last<TFrm_CurrentTransDataExp>();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->IsFPYH());  // an invoice taxpayer with a lock row: the invoice half too
    panel->groupBar->item(QStringLiteral("数据导出"), QStringLiteral("历史数据介质导出"))->click();
    EXPECT_NE(last<TFrm_TRANSDATAEXPTMP>(), nullptr);

    struct Case {
        void (TFrm_SysManaNav::*handler)();
        const char *target;
    };
    // Operators, rights, the password change and the dictionary are modal windows of the panel.
    const Case modal[] = {
        {&TFrm_SysManaNav::operatorClick, "qx::invoice::TFrm_InvMana_CZYWH"},
        {&TFrm_SysManaNav::rightsClick, "qx::invoice::TFrm_InvMana_QXGL"},
        {&TFrm_SysManaNav::passwordClick, "qx::invoice::Tfm_MDFPS"},
        {&TFrm_SysManaNav::dictionaryClick, "qx::invoice::Tfm_DICTIONARY"},
    };
    for (const Case &c : modal) {
        QString shown;
        EXPECT_TRUE(qx::testing::withModal([&] { (panel->*c.handler)(); },
                                           [&](QDialog *d) { shown = QString::fromLatin1(d->metaObject()->className()); }));
        EXPECT_EQ(shown, QString::fromUtf8(c.target));
    }
    // The operation lock asks first; "退出" leaves no window behind.
    const int windowsBefore = windows().size();
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        if (auto *q = qobject_cast<qx::invoice::Tfm_SDQRY *>(QApplication::activeModalWidget())) {
            asked = true;
            q->RzBitBtn1Click();
        }
    });
    panel->lockClick();
    EXPECT_TRUE(asked);
    EXPECT_EQ(windows().size(), windowsBefore);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // The settings form, for the administrator, with the invoice flag of the panel.
    panel->manaClick();
    auto *mana = last<TFrm_Mana>();
    ASSERT_NE(mana, nullptr);
    EXPECT_TRUE(mana->IsFPYH);
    EXPECT_EQ(mana->Trans, GTrans);
    EXPECT_EQ(mana->InvoiceTrans, GTrans_Invoice);
    dialogs.clear();
    // The password change names the operator; for a taxpayer without invoices, the enterprise.
    const auto passwordForm = [&] {
        QString user;
        bool invoiceLogin = false;
        qx::testing::withModal([&] { panel->passwordClick(); },
                               [&](QDialog *d) {
                                   if (auto *f = qobject_cast<qx::invoice::Tfm_MDFPS *>(d)) {
                                       user = f->Edt_unam->text();
                                       invoiceLogin = f->IsInvoiceLogin;
                                   }
                               });
        return std::make_pair(user, invoiceLogin);
    };
    EXPECT_EQ(passwordForm(), std::make_pair(QStringLiteral("001"), true));
    panel->IsFPYH = false;
    EXPECT_EQ(passwordForm(), std::make_pair(qybh(), false));

    // Settings are for the administrator: an operator of type "1" is refused.
    const int before = windows().size();
    GUserRight->SetUSERTYPE(QStringLiteral("1"));
    panel->manaClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("该功能只有系统管理员（admin）可以维护！")});
    EXPECT_EQ(windows().size(), before);

    // Without a lock row the current export shows only its declaration half.
    execInv(QStringLiteral("delete from CN_LOCKINVOICE"));
    ASSERT_EQ(GTrans_Invoice->PRefresh(), 1);
    panel->IsFPYH = true;
    // The export opened above would only come to the front: it is closed first.
    for (QMdiSubWindow *s : windows())
        if (qobject_cast<TFrm_CurrentTransDataExp *>(s->widget())) s->close();
    settle();
    panel->currentExpClick();
    ASSERT_NE(last<TFrm_CurrentTransDataExp>(), nullptr);
    EXPECT_FALSE(last<TFrm_CurrentTransDataExp>()->IsFPYH());
}

class PasswordTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        addTaxpayer(qybh(), QStringLiteral("测试企业"), QStringLiteral("Old1"));
        // Another taxpayer's user keeps its password.
        addTaxpayer(QStringLiteral("3301000002"), QStringLiteral("别的企业"), QStringLiteral("Old1"));
    }
    QString stored(const QString &taxpayer) {
        return mainScalar(QStringLiteral("select U_PASSWD from U_USERS where RTP_ID=:R"), {{QStringLiteral("R"), taxpayer}})
            .toString();
    }
};

TEST_F(PasswordTest, ChangesOnlyWithTheOldPassword) {
    struct Case {
        const char *old, *fresh, *confirm, *message;
    };
    const Case refusals[] = {
        {"Old1", "New1", "New2", "新密码与确认密码不一致不正确！"},
        {"old1", "New1", "New1", "旧密码不正确！"},  // compared exactly
        {"Wrong", "New1", "New1", "旧密码不正确！"},
        {"Old1", "", "", "新密码和确认密码不能为空！"},
    };
    TFrm_XGMM dlg(nullptr, GTrans);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_EQ(dlg.edtNew->echoMode(), QLineEdit::Password);
    for (const Case &c : refusals) {
        dialogs.clear();
        dlg.edtOld->setText(QString::fromUtf8(c.old));
        dlg.edtNew->setText(QString::fromUtf8(c.fresh));
        dlg.edtConfirm->setText(QString::fromUtf8(c.confirm));
        dlg.btnOK->click();
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.old << "/" << c.fresh;
        EXPECT_EQ(stored(qybh()), QStringLiteral("Old1"));
    }
    dialogs.clear();
    dlg.edtOld->setText(QStringLiteral("Old1"));
    dlg.edtNew->setText(QStringLiteral("New'1"));
    dlg.edtConfirm->setText(QStringLiteral("New'1"));
    dlg.btnOKClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("密码修改成功！")});
    // The old password was stored in the clear (a folder from before hashing); the new one is hashed.
    EXPECT_TRUE(qx::common::isOperatorPasswordHash(stored(qybh())));
    EXPECT_TRUE(qx::common::verifyOperatorPassword(stored(qybh()), QStringLiteral("New'1")));
    EXPECT_EQ(stored(QStringLiteral("3301000002")), QStringLiteral("Old1"));
}

}  // namespace
