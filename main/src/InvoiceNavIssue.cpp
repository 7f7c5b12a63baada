// The invoice panel's two entries into issuing: an ordinary invoice ("发票开具(&K)") and the stub
// records of invoices issued outside the program ("存根联补录").
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/ShellHooks.h"
#include "qx/ui/Dialogs.h"

namespace qx::main {

using common::TInvoiceCommonClass;

void TFrm_InvoiceNav::makeOutClick() {
    if (!InvoiceTrans) return;
    QString message;
    if (!common::invoiceIssuePrevCheck(*InvoiceTrans, message)) {
        InvoiceTrans->PRefresh();
        ui::dialogs().warn(message);
        return;
    }
    const QString kindCode = InvoiceTrans->CurInUseSellList.front().ZBI_INVOICECODE;
    // The template chooser and the issue form come with the invoice library's issue form.
    openStandIn(QStringLiteral("发票开具"), QStringLiteral("TFrm_Wizard_SelectInvoiceCell_MAKEOUT"),
                {{QStringLiteral("kindCode"), kindCode}});
}

void TFrm_InvoiceNav::stubRecordClick() {
    if (!InvoiceTrans) return;
    auto refuse = [](const QString &text) { ui::dialogs().warn(text); };
    if (!InvoiceTrans->LockInvoice) return refuse(QStringLiteral("尚未初始化，不能存根联补录！"));
    if (InvoiceTrans->LockInvoice->CNLI_UNLOCKSTATUS == QLatin1String("1"))
        return refuse(QStringLiteral("客户端已经锁定，不能存根联补录！"));
    if (InvoiceTrans->CurInUseSellList.empty())
        return refuse(QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！"));
    // A context without a deadline counts as past it.
    if (!InvoiceTrans->INVOICE_LIMMIT.isValid() || TInvoiceCommonClass::now() > InvoiceTrans->INVOICE_LIMMIT) {
        refuse(QStringLiteral("当前日期大于客户端上传时限，不能存根联补录！"));
        try {
            TInvoiceCommonClass::updateUnlockDate(InvoiceTrans->Connection());
        } catch (const std::exception &) {
        }
        return;
    }
    const QString kindCode = InvoiceTrans->CurInUseSellList.front().ZBI_INVOICECODE;
    if (kindCode == QLatin1String("P7111"))
        return refuse(QStringLiteral("当前启用号段是服务（百元）发票,不能使用存根联补录功能"));
    // What the stub-record navigation form receives: the kind, the context's money type and the
    // template kind of the code.
    QString modeType;
    try {
        modeType = TInvoiceCommonClass::GetModeType(kindCode, InvoiceTrans->Connection());
    } catch (const std::exception &) {
    }
    openStandIn(QStringLiteral("存根联补录"), QStringLiteral("TFrm_Wizard_SelectInvoiceCell_stub"),
                {{QStringLiteral("kindCode"), kindCode},
                 {QStringLiteral("moneyType"), QString::number(InvoiceTrans->MoneyType)},
                 {QStringLiteral("modeType"), modeType}});
}

}  // namespace qx::main
