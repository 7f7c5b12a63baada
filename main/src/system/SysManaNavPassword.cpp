// "修改密码" of the declaration side: the password of the taxpayer's own user in U_USERS.
#include "qx/common/DataModules.h"
#include "qx/ui/AreaWindow.h"
#include "qx/common/Trans.h"
#include "qx/common/UserStore.h"
#include "qx/db/Db.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/SysManaNav.h"
#include "qx/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::main {

using common::DM_DB;

TFrm_XGMM::TFrm_XGMM(QWidget *owner, common::TTrans *trans) : ui::FormDialog(owner), trans_(trans) {
    ui::keepsNoInput(this, "a single entry: the password change is done by its 确定 or not at all");
    setObjectName(QStringLiteral("Frm_XGMM"));
    setWindowTitle(QStringLiteral("修改密码"));
    edtOld = new QLineEdit(this);
    edtNew = new QLineEdit(this);
    edtConfirm = new QLineEdit(this);
    // The passwords feed the one step of 确定, which keeps none of them typed.
    for (QLineEdit *e : {edtOld, edtNew, edtConfirm}) {
        e->setEchoMode(QLineEdit::Password);
        ui::notInput(e);
    }
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnOK->setDefault(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码："), edtOld);
    form->addRow(QStringLiteral("新密码："), edtNew);
    form->addRow(QStringLiteral("确认密码："), edtConfirm);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
}

void TFrm_XGMM::btnOKClick() {
    // Made without a context (a hidden button of the main window), the dialog changes the password
    // of the logged-in taxpayer.
    common::TTrans *trans = trans_ ? trans_ : GTrans;
    if (!DM_DB || !trans) return;
    auto &dlg = ui::dialogs();
    try {
        db::Connection &c = DM_DB->AC_CON();
        const QString taxpayer = trans->GetQYBH(), user = trans->GetUserID();
        common::UserStore users(c);
        // The old password is verified against the stored hash (exactly for a password stored
        // before hashing).
        const bool oldMatches = users.passwordMatches(taxpayer, user, edtOld->text());

        if (edtNew->text() != edtConfirm->text()) {
            dlg.showMessage(QStringLiteral("新密码与确认密码不一致不正确！"));
            return;
        }
        if (!oldMatches) {
            dlg.showMessage(QStringLiteral("旧密码不正确！"));
            return;
        }
        if (edtNew->text().isEmpty()) {
            dlg.showMessage(QStringLiteral("新密码和确认密码不能为空！"));
            return;
        }
        db::Transaction t(c);
        users.setPassword(taxpayer, user, edtNew->text());
        t.commit();
        dlg.showMessage(QStringLiteral("密码修改成功！"));
    } catch (const std::exception &e) {
        // Nothing was stored: the operator is told, with the cause.
        dlg.showMessage(db::withCause(QStringLiteral("密码修改失败！"), e));
    }
}

void TFrm_XGMM::btnExitClick() { close(); }

}  // namespace qx::main
