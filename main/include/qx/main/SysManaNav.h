#pragma once
// The system-management panel "系统管理" (operators and rights, settings, password, data exports,
// the client lock, the business dictionary) and the password change of the declaration side.
#include "qx/main/NavPanel.h"

#include "qx/ui/FormDialog.h"
#include <QMap>

class QLineEdit;
class QPushButton;

namespace qx::common {
class TInvoiceTrans;
class TTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::main {

class TFrm_SysManaNav : public TNavPanel {
    Q_OBJECT
public:
    // Keeps the three contexts (not owned; the invoice context may be null for a taxpayer without
    // invoices). Every item starts enabled.
    TFrm_SysManaNav(QWidget *owner, common::TInvoiceTrans *invoice, common::TUserRight *rights,
                    common::TTrans *trans, Edition edition = currentEdition());

    // True when the taxpayer issues invoices (copied from the main window).
    bool IsFPYH = false;

    // Enables only the items of the operator's menu rights (items without a right stay as they
    // are) and hides every group without an enabled item.
    void SetUserRight();
    // Without invoices: hides the groups "用户管理", "其他" and "业务字典管理".
    void SetIsFPYH();

    QMap<QString, QPushButton *> RightMap;
    QPushButton *itemOfRight(const QString &code) const { return RightMap.value(code); }

    void operatorClick();    // 操作员维护
    void rightsClick();      // 权限分配
    void manaClick();        // 系统设置
    void passwordClick();    // 修改密码
    void currentExpClick();  // 当期数据介质导出
    void historyExpClick();  // 历史数据介质导出
    void lockClick();        // 锁定客户端操作
    void dictionaryClick();  // 发票开具业务字典管理

    common::TInvoiceTrans *InvoiceTrans;
    common::TUserRight *UserRight;
    common::TTrans *Trans;

protected:
    void addContexts(common::OpenState &state) const override;

private:
    void buildItems();
};

// "修改密码" of the declaration side: the taxpayer's own user of the main database.
class TFrm_XGMM : public ui::FormDialog {
    Q_OBJECT
public:
    TFrm_XGMM(QWidget *owner, common::TTrans *trans);

    void btnOKClick();    // "确定"
    void btnExitClick();  // "退出"

    QLineEdit *edtOld, *edtNew, *edtConfirm;
    QPushButton *btnOK, *btnExit;

private:
    common::TTrans *trans_;
};

}  // namespace qx::main
