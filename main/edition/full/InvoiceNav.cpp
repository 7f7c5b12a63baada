// The full build's invoice panel: the hand-written invoices, network invoicing and the real-estate
// groups, and its own settings items.
#include "shell/EditionSeam.h"

#include "qx/common/InvoiceTrans.h"
#include "qx/main/InvoiceNav.h"

namespace qx::main {

namespace edition {
// Each of these answers is a constant, so the full build gives the shared code the same answer on
// every call; the empty list leaves no menu out.
bool deductionOnInvoicePanel() { return false; }
bool stubRecordForServiceLots() { return false; }
bool issueWithTradeDefaults() { return true; }
bool issuedQueryShowsInvoicingPoint() { return true; }
QStringList menusLeftOut() { return {}; }
}  // namespace edition

// Entries reach the panel through add in the order written: the hand-written invoice first, then
// each row of the table below from top to bottom.
void TFrm_InvoiceNav::addEditionItems(const EditionItemAdder &add) {
    // A panel made to show the second build's entries (tests) leaves them out.
    if (!shows(InEdition::FullOnly)) return;
    add(QStringLiteral("发票开具"), QStringLiteral("手工发票录入"), QStringLiteral("024"), &TFrm_InvoiceNav::handInvoiceClick);
    // One table row: the group text, the caption, the right code and the handler that add binds to
    // the entry.
    struct Item {
        const char *group, *caption, *right;
        void (TFrm_InvoiceNav::*handler)();
    };
    // Plain character literals keep the table a static constant built once; they become QStrings
    // only when handed to add. Each row's caption is also the title its handler passes to
    // openForm.
    static const Item items[] = {
        {"网络开票", "网络发票开具", "501", &TFrm_InvoiceNav::realMakeOutClick},
        {"网络开票", "网络发票冲销", "504", &TFrm_InvoiceNav::realChargeOffClick},
        {"网络开票", "网络发票作废", "503", &TFrm_InvoiceNav::realDisableClick},
        {"网络开票", "网络发票补打", "502", &TFrm_InvoiceNav::realReprintClick},
        {"网络开票", "网络存根联补录", "505", &TFrm_InvoiceNav::realStubClick},
        {"网络开票", "网络违约金开具", "506", &TFrm_InvoiceNav::realPenaltyClick},
        {"不动产项目信息维护", "购房人信息维护", "507", &TFrm_InvoiceNav::buyerClick},
        {"不动产网络开票信息查询", "发票开具明细查询", "508", &TFrm_InvoiceNav::realIssuedQueryClick},
        {"不动产网络开票信息查询", "不动产项目信息查询", "509", &TFrm_InvoiceNav::realItemQueryClick},
        {"网络申报", "房地产开发企业成本费用申报", "510", &TFrm_InvoiceNav::realtyCostClick},
    };
    // Group and caption are Chinese text and so are read as UTF-8, while the right codes are ASCII
    // digits read as Latin-1; the first row, for example, yields group 网络开票, caption 网络发票开具, right
    // 501 and realMakeOutClick.
    for (const Item &i : items)
        add(QString::fromUtf8(i.group), QString::fromUtf8(i.caption), QString::fromLatin1(i.right), i.handler);
}

void TFrm_InvoiceNav::invoiceMgrClick() {
    openForm(QStringLiteral("发票资源管理"), QStringLiteral("Tfm_InvoiceMgr"), {}, false);
}

void TFrm_InvoiceNav::printSetClick() {
    // The printer-kind question decides between the form printer's offsets and the roll printer.
    openForm(QStringLiteral("发票打印参数设置"), QStringLiteral("Tfrm_PrintSet_Sel"), {}, false);
}

void TFrm_InvoiceNav::kpsjImportClick() {
    openForm(QStringLiteral("外部资料信息导入"), QStringLiteral("Tfm_CSH_KPSJ"));
}

void TFrm_InvoiceNav::kpsjMgrClick() {
    // issueLocked is false when InvoiceTrans is null, and true only when its
    // IfLockInvoiceMakeout_WBZL flag equals 1.
    openForm(QStringLiteral("外部资料信息维护"), QStringLiteral("Tfm_CSH_KPSJ_MGR"),
             {{QStringLiteral("issueLocked"), InvoiceTrans && InvoiceTrans->IfLockInvoiceMakeout_WBZL == 1}}, false);
}

void TFrm_InvoiceNav::handInvoiceClick() {
    // A failed check, keyed by the maintenance text rather than the form title, ends the click
    // before any form opens.
    if (!prevCheck(QStringLiteral("手工票维护"))) return;
    openForm(QStringLiteral("手工发票录入"), QStringLiteral("Tfm_InvoiceListMgr"));
}

// ---------------------------------------------------------------- network invoicing (real estate)
// The real-estate library runs its own pre-checks before any of these forms opens.

void TFrm_InvoiceNav::realMakeOutClick() {
    openForm(QStringLiteral("网络发票开具"), QStringLiteral("Tfm_InvoiceMakeOut_RealNomal"));
}
void TFrm_InvoiceNav::realChargeOffClick() {
    openForm(QStringLiteral("网络发票冲销"), QStringLiteral("Tfm_RealQryListChargeOff"));
}
void TFrm_InvoiceNav::realDisableClick() {
    openForm(QStringLiteral("网络发票作废"), QStringLiteral("Tfm_RealQryListDisable"));
}
void TFrm_InvoiceNav::realReprintClick() {
    openForm(QStringLiteral("网络发票补打"), QStringLiteral("Tfm_RealQryListReprint"));
}
void TFrm_InvoiceNav::realStubClick() {
    openForm(QStringLiteral("网络存根联补录"), QStringLiteral("Tfm_InvoiceStubRealNormal"));
}
void TFrm_InvoiceNav::realPenaltyClick() {
    openForm(QStringLiteral("网络违约金开具"), QStringLiteral("Tfm_InvoiceRealMakeOut_WYJ"));
}
void TFrm_InvoiceNav::buyerClick() {
    openForm(QStringLiteral("购房人信息维护"), QStringLiteral("Tfm_RealRegMgr1"), {}, false);
}
void TFrm_InvoiceNav::realIssuedQueryClick() {
    openForm(QStringLiteral("发票开具明细查询"), QStringLiteral("Tfm_InvoiceUseQry_real"), {}, false);
}
void TFrm_InvoiceNav::realItemQueryClick() {
    openForm(QStringLiteral("不动产项目信息查询"), QStringLiteral("Tfm_ItemQryReal"), {}, false);
}
void TFrm_InvoiceNav::realtyCostClick() {
    // The class name is the one that registerForms in the navigation file binds to
    // openRealtyCostWizard.
    openForm(QStringLiteral("房地产开发企业成本费用申报"), QStringLiteral("TFrm_Wizard_First_REALTYCOST"));
}

}  // namespace qx::main
