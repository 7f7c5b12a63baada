#pragma once
// The invoice panel "发票管理": the invoice functions in groups, each item enabled by the
// operator's menu right, with the taxpayer's name and invoicing point above a fixed notice.
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/main/NavPanel.h"

#include <QMap>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace qx::common {
class TInvoiceTrans;
class TTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::main {

class TFrm_InvoiceNav : public TNavPanel {
    Q_OBJECT
public:
    // Keeps the three contexts (not owned). Every item starts disabled. The groups and items are
    // those `edition` shows.
    TFrm_InvoiceNav(QWidget *owner, common::TInvoiceTrans *invoice, common::TUserRight *rights,
                    common::TTrans *trans, Edition edition = currentEdition());

    // Enables the items of the operator's menu rights and hides every group without an enabled
    // item. In the full build deduction invoices are never entered from this panel: their item
    // stays disabled and hidden; the second build enables it like any other.
    void SetUserRight();

    // The right code of every item and the item.
    QMap<QString, QPushButton *> RightMap;
    QPushButton *itemOfRight(const QString &code) const { return RightMap.value(code); }

    // Group "发票基础信息维护"
    void invoiceMgrClick();      // 发票资源管理
    void printSetClick();        // 发票打印参数设置
    void setUsedCellClick();     // 发票默认打印模板设定
    void setUsedWriteClick();    // 发票开具默认行业分类-品目设定 (second build: 外部资料开具…)
    // Group "发票开具"
    void makeOutClick();         // 发票开具(&K)
    void makeOutKPSJClick();     // 发票开具（外部资料）(&W)
    void chargeOffClick();       // 发票冲销
    void disableClick();         // 发票作废
    void reprintClick();         // 发票补打
    void deductionClick();       // 抵扣发票录入
    void stubRecordClick();      // 存根联补录
    void handInvoiceClick();     // 手工发票录入 (full build only)
    // Group "发票信息配置"
    void kpsjImportClick();      // 外部资料信息导入(&I)
    void kpsjMgrClick();         // 外部资料信息维护
    // Group "查询"
    void issuedQueryClick();     // 发票开具明细查询
    void deductionQueryClick();  // 发票抵扣明细查询
    void usedQueryClick();       // 发票使用明细查询
    // Group "网络开票" and the three real-estate groups (full build only)
    void realMakeOutClick();     // 网络发票开具
    void realChargeOffClick();   // 网络发票冲销
    void realDisableClick();     // 网络发票作废
    void realReprintClick();     // 网络发票补打
    void realStubClick();        // 网络存根联补录
    void realPenaltyClick();     // 网络违约金开具
    // Groups "不动产项目信息维护", "不动产网络开票信息查询", "网络申报"
    void buyerClick();           // 购房人信息维护
    void realIssuedQueryClick(); // 发票开具明细查询 (real estate)
    void realItemQueryClick();   // 不动产项目信息查询
    void realtyCostClick();      // 房地产开发企业成本费用申报

    // The keyboard shortcuts Ctrl+K, Ctrl+W and Ctrl+I: each runs its item when it is enabled.
    void shortcutMakeOut();
    void shortcutMakeOutKPSJ();
    void shortcutKPSJImport();

    common::TInvoiceTrans *InvoiceTrans;
    common::TUserRight *UserRight;
    common::TTrans *Trans;
    QLabel *lblQYMC, *lblKPD, *lblNotice1, *lblNotice2;

protected:
    void showEvent(QShowEvent *e) override;
    void addContexts(common::OpenState &state) const override;

    // Adds an item (group caption, caption, right code, handler); the group is made when new.
    using EditionItemAdder =
        std::function<void(const QString &, const QString &, const QString &, void (TFrm_InvoiceNav::*)())>;

private:
    void buildItems();
    // The items only this edition has (the full build: hand-written invoices, network invoicing
    // and real estate).
    void addEditionItems(const EditionItemAdder &add);
    // The invoice context's check of an operation; a refusal shows its reason.
    [[nodiscard]] bool prevCheck(const QString &operation);
    void hideDeductionItem();
};

// "存根联补录模板选择导航": the templates of the kind in use, and what to record for the ticked
// one: the stub of an issued or a voided invoice, a reversal, or a change of a stub recorded
// before.
class TFrm_Wizard_SelectInvoiceCell_stub : public invoice::TFrm_Wizard_SelectInvoiceCell {
    Q_OBJECT
public:
    explicit TFrm_Wizard_SelectInvoiceCell_stub(QWidget *owner = nullptr);

    common::TInvoiceTrans *InvoiceTrans = nullptr;  // not owned
    QRadioButton *rb_Issued, *rb_Invalid, *rb_Offset;  // 开具 / 作废 / 冲销发票存根联补录
    QPushButton *btn_Add, *btn_Modify;                 // "新增", "修改"

    void btn_AddClick();
    void btn_ModifyClick();

    // Opens a stub-record form (function, form class, what the form receives); set by the panel.
    std::function<void(const QString &, const QString &, const QVariantMap &)> openForm;
};

}  // namespace qx::main
