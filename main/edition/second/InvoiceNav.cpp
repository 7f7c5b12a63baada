// The second build's invoice panel: four groups only, and an operation check of the invoice
// context before the settings items open.
#include "shell/EditionSeam.h"

#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/PrintSettings.h"
#include "qx/main/InvoiceNav.h"

namespace qx::main {

namespace edition {
bool deductionOnInvoicePanel() { return true; }
bool stubRecordForServiceLots() { return true; }
bool issueWithTradeDefaults() { return false; }
bool issuedQueryShowsInvoicingPoint() { return false; }
// The hand-written invoice entry is not part of this build.
QStringList menusLeftOut() { return {QStringLiteral("024")}; }
}  // namespace edition

void TFrm_InvoiceNav::addEditionItems(const EditionItemAdder &) {}

void TFrm_InvoiceNav::invoiceMgrClick() {
    if (!prevCheck(QStringLiteral("发票资源管理"))) return;
    openForm(QStringLiteral("发票资源管理"), QStringLiteral("Tfm_InvoiceMgr"), {}, false);
}

void TFrm_InvoiceNav::printSetClick() {
    // The form printer's offsets are the only print set-up of this build.
    if (!prevCheck(QStringLiteral("发票打印参数设置"))) return;
    openForm(QStringLiteral("发票打印参数设置"), QStringLiteral("Tfm_Invoice_PrintSet_Bun"), {}, false);
}

void TFrm_InvoiceNav::kpsjImportClick() {
    if (!prevCheck(QStringLiteral("外部资料导入"))) return;
    openForm(QStringLiteral("外部资料信息导入"), QStringLiteral("Tfm_CSH_KPSJ"));
}

void TFrm_InvoiceNav::kpsjMgrClick() {
    if (!prevCheck(QStringLiteral("外部资料维护"))) return;
    openForm(QStringLiteral("外部资料信息维护"), QStringLiteral("Tfm_CSH_KPSJ_MGR"),
             {{QStringLiteral("issueLocked"), InvoiceTrans && InvoiceTrans->IfLockInvoiceMakeout_WBZL == 1}}, false);
}

}  // namespace qx::main
