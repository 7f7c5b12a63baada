// The invoice panel: items by right, the pre-checks of the invoice operations and what each item
// opens.
#include "qx/main/InvoiceNav.h"
#include "shell/EditionSeam.h"

#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/main/ShellHooks.h"
#include "qx/ui/Dialogs.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qx::main {

using common::TInvoiceCommonClass;

namespace {
// The captions here are compared with the button text that buildItems gives each item, including
// the "(&K)"-style mnemonics. If they differ by one character, the deduction item is never
// disabled or hidden, and the item lookup in the shortcut handlers finds nothing.
const QString kDeductionCaption = QStringLiteral("抵扣发票录入");
const QString kIssueCaption = QStringLiteral("发票开具(&K)");
const QString kIssueKPSJCaption = QStringLiteral("发票开具（外部资料）(&W)");
const QString kKPSJImportCaption = QStringLiteral("外部资料信息导入(&I)");
}  // namespace

// Any of invoice, rights and trans may be null. buildItems runs first and leaves every item
// disabled, so nothing can be clicked until SetUserRight is called.
TFrm_InvoiceNav::TFrm_InvoiceNav(QWidget *owner, common::TInvoiceTrans *invoice, common::TUserRight *rights,
                                 common::TTrans *trans, Edition edition)
    : TNavPanel(owner, edition), InvoiceTrans(invoice), UserRight(rights), Trans(trans) {
    setObjectName(QStringLiteral("Frm_InvoiceNav"));
    setWindowTitle(QStringLiteral("发票管理"));
    buildItems();

    // With no invoice context, both labels show only their prefix.
    lblQYMC = new QLabel(QStringLiteral("企业名称: ") + (invoice ? invoice->RTP_NAME : QString()), content);
    lblKPD = new QLabel(QStringLiteral("开票点编号: ") + (invoice ? invoice->INVOICE_DOT : QString()), content);
    lblNotice1 = new QLabel(QStringLiteral("纳税人因生产经营需要设立多开票点并安装多个客户端程序，须经主管地税机关审核后，"), content);
    lblNotice2 = new QLabel(QStringLiteral("方可安装使用。未经主管地税机关审核，违规进行操作，责任自负。"), content);
    lblQYMC->setObjectName(QStringLiteral("lblQYMC"));
    lblKPD->setObjectName(QStringLiteral("lblKPD"));
    // Both header labels get the same 18 px bold font and the same colour.
    for (QLabel *l : {lblQYMC, lblKPD}) {
        QFont f = l->font();
        f.setPixelSize(18);
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: #1d3355;"));
    }
    for (QLabel *l : {lblNotice1, lblNotice2}) l->setStyleSheet(QStringLiteral("color: #c0392b;"));

    auto *title = new QLabel(QStringLiteral("发票管理"), content);
    QFont tf = title->font();
    tf.setPixelSize(22);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: #1d3355;"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 20, 28, 20);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addSpacing(12);
    layout->addWidget(lblQYMC);
    layout->addWidget(lblKPD);
    layout->addSpacing(16);
    layout->addWidget(lblNotice1);
    layout->addWidget(lblNotice2);
    layout->addStretch(1);
    // Without WA_StyledBackground, the background rule would not be painted on this plain widget.
    // The rule matches by object name, so it applies only while content carries the name
    // navContent.
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#navContent { background: #ffffff; }"));

    // The WidgetWithChildrenShortcut context makes the key fire only while focus is inside this
    // panel. The member pointer is invoked on this when the key is pressed.
    auto shortcut = [this](const QKeySequence &key, void (TFrm_InvoiceNav::*handler)()) {
        auto *s = new QShortcut(key, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, handler] { (this->*handler)(); });
    };
    // Each shortcut handler checks that its item exists and is enabled, so a key press never gets
    // past the user's rights.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &TFrm_InvoiceNav::shortcutMakeOut);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &TFrm_InvoiceNav::shortcutMakeOutKPSJ);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_I), &TFrm_InvoiceNav::shortcutKPSJImport);
}

void TFrm_InvoiceNav::buildItems() {
    struct Item {
        const char *caption;
        const char *right;
        void (TFrm_InvoiceNav::*handler)();
        InEdition edition = InEdition::Both;
    };
    struct Group {
        const char *caption;
        std::vector<Item> items;
    };
    constexpr InEdition full = InEdition::FullOnly, second = InEdition::SecondOnly;
    // Each row holds a caption, a right code, a handler and an edition filter, which defaults to
    // both editions. Table order is the order shown in the group bar.
    const Group groups[] = {
        {"发票基础信息维护",
         {{"发票资源管理", "001", &TFrm_InvoiceNav::invoiceMgrClick},
          {"发票打印参数设置", "002", &TFrm_InvoiceNav::printSetClick},
          {"发票默认打印模板设定", "022", &TFrm_InvoiceNav::setUsedCellClick},
          {"发票开具默认行业分类-品目设定", "023", &TFrm_InvoiceNav::setUsedWriteClick, full},
          {"外部资料开具默认行业分类-品目设定", "023", &TFrm_InvoiceNav::setUsedWriteClick, second}}},
        {"发票开具",
         {{"发票开具(&K)", "003", &TFrm_InvoiceNav::makeOutClick},
          {"发票开具（外部资料）(&W)", "004", &TFrm_InvoiceNav::makeOutKPSJClick},
          {"发票冲销", "005", &TFrm_InvoiceNav::chargeOffClick},
          {"发票作废", "006", &TFrm_InvoiceNav::disableClick},
          {"发票补打", "007", &TFrm_InvoiceNav::reprintClick},
          {"抵扣发票录入", "008", &TFrm_InvoiceNav::deductionClick},
          {"存根联补录", "009", &TFrm_InvoiceNav::stubRecordClick}}},
        {"发票信息配置",
         {{"外部资料信息导入(&I)", "010", &TFrm_InvoiceNav::kpsjImportClick},
          {"外部资料信息维护", "011", &TFrm_InvoiceNav::kpsjMgrClick}}},
        {"查询",
         {{"发票开具明细查询", "012", &TFrm_InvoiceNav::issuedQueryClick},
          {"发票抵扣明细查询", "013", &TFrm_InvoiceNav::deductionQueryClick},
          {"发票使用明细查询", "014", &TFrm_InvoiceNav::usedQueryClick}}},
    };
    // A group exists when the edition shows one of its items.
    QMap<QString, int> groupIndex;
    // A group is created on the first item added to it, so a group whose items the edition filters
    // out never appears. Each button starts disabled and is registered in RightMap under its right
    // code; that entry is what SetUserRight uses to enable it.
    const EditionItemAdder addItem = [this, &groupIndex](const QString &group, const QString &caption,
                                                         const QString &right, void (TFrm_InvoiceNav::*handler)()) {
        auto it = groupIndex.find(group);
        // The insert returns an iterator to the new entry, so *it is the new group's index either
        // way.
        if (it == groupIndex.end()) it = groupIndex.insert(group, groupBar->addGroup(group));
        QPushButton *b = groupBar->addItem(*it, caption, [this, handler] { (this->*handler)(); });
        b->setEnabled(false);
        RightMap.insert(right, b);
    };
    for (const Group &g : groups)
        for (const Item &i : g.items)
            if (shows(i.edition))
                addItem(QString::fromUtf8(g.caption), QString::fromUtf8(i.caption), QString::fromLatin1(i.right), i.handler);
    // Edition-specific items go through the same adder after the table, so they join existing
    // groups by caption and append after the table's items. groupIndex is captured by reference
    // and is still alive because the call happens inside buildItems.
    addEditionItems(addItem);
}

// Every button is disabled first, so a right the user no longer holds does not stay enabled from
// an earlier call. A null UserRight leaves every item disabled and every group hidden. Menu codes
// without a button are skipped.
void TFrm_InvoiceNav::SetUserRight() {
    for (QPushButton *b : std::as_const(RightMap)) b->setEnabled(false);
    if (UserRight)
        for (const common::TMENU &m : UserRight->MENU) {
            QPushButton *b = RightMap.value(m.U_MENUID);
            if (!b) continue;
            b->setEnabled(true);
            // The deduction item is found by caption, not by its right code "008". When it is not
            // allowed on this panel, it stays disabled and hidden even though the user holds the
            // right.
            if (!edition::deductionOnInvoicePanel() && b->text() == kDeductionCaption) {
                b->setEnabled(false);
                b->setHidden(true);
            }
        }
    // A group with no enabled item is hidden. For example, a user holding only rights 012 to 014
    // sees just the query group.
    for (int g = 0; g < groupBar->groupCount(); ++g) groupBar->setGroupHidden(g, !groupBar->hasEnabledItem(g));
}

// Unlike SetUserRight, this only disables the item and leaves it visible.
void TFrm_InvoiceNav::hideDeductionItem() {
    for (QPushButton *b : std::as_const(RightMap))
        if (b->text() == kDeductionCaption) b->setEnabled(false);
}

// Disabling runs on every show, before the base class handles the event.
void TFrm_InvoiceNav::showEvent(QShowEvent *e) {
    if (!edition::deductionOnInvoicePanel()) hideDeductionItem();
    TNavPanel::showEvent(e);
}

// When the item was not added for this edition, b is null and the key does nothing.
void TFrm_InvoiceNav::shortcutMakeOut() {
    if (QPushButton *b = groupBar->item(QStringLiteral("发票开具"), kIssueCaption); b && b->isEnabled()) makeOutClick();
}
void TFrm_InvoiceNav::shortcutMakeOutKPSJ() {
    if (QPushButton *b = groupBar->item(QStringLiteral("发票开具"), kIssueKPSJCaption); b && b->isEnabled())
        makeOutKPSJClick();
}
void TFrm_InvoiceNav::shortcutKPSJImport() {
    if (QPushButton *b = groupBar->item(QStringLiteral("发票信息配置"), kKPSJImportCaption); b && b->isEnabled())
        kpsjImportClick();
}

// The panel's three pointers are passed through as they are, including null ones.
void TFrm_InvoiceNav::addContexts(common::OpenState &state) const {
    state.trans = Trans;
    state.invoice = InvoiceTrans;
    state.rights = UserRight;
}

// A null invoice context refuses silently. Otherwise the context's own check fills message with
// the reason for a refusal, and that reason is shown as a warning.
bool TFrm_InvoiceNav::prevCheck(const QString &operation) {
    if (!InvoiceTrans) return false;
    QString message;
    if (InvoiceTrans->prevCheck(operation, message)) return true;
    ui::dialogs().warn(message);
    return false;
}

// ---------------------------------------------------------------- basic information



void TFrm_InvoiceNav::setUsedCellClick() {
    // No pre-check runs here and no state is passed. The last argument is false, as it is for the
    // stub-record forms.
    openForm(QStringLiteral("发票默认打印模板设定"), QStringLiteral("TFrm_SetUsedCell"), {}, false);
}

// Both edition variants of right "023" land here and open the same form under the same function
// name.
void TFrm_InvoiceNav::setUsedWriteClick() {
    openForm(QStringLiteral("发票开具默认行业分类-品目设定"), QStringLiteral("TFrm_SetUsedWrite"), {}, false);
}

// ---------------------------------------------------------------- issuing and stored invoices

void TFrm_InvoiceNav::makeOutKPSJClick() {
    // Each stored-invoice operation passes its own operation name to prevCheck. A refusal shows
    // the reason and opens nothing.
    if (!prevCheck(QStringLiteral("外部资料开具"))) return;
    openForm(QStringLiteral("发票开具（外部资料）"), QStringLiteral("Tfm_CSH_KPSJ_ListKJ"));
}

void TFrm_InvoiceNav::chargeOffClick() {
    if (!prevCheck(QStringLiteral("冲销"))) return;
    openForm(QStringLiteral("发票冲销"), QStringLiteral("Tfm_InvoiceChargeOff"));
}

void TFrm_InvoiceNav::disableClick() {
    if (!prevCheck(QStringLiteral("作废"))) return;
    openForm(QStringLiteral("发票作废"), QStringLiteral("Tfm_InvDisable"));
}

void TFrm_InvoiceNav::reprintClick() {
    if (!prevCheck(QStringLiteral("补打"))) return;
    openForm(QStringLiteral("发票补打"), QStringLiteral("Tfm_InvoiceReprintList"));
}

void TFrm_InvoiceNav::deductionClick() {
    if (!prevCheck(QStringLiteral("抵扣"))) return;
    openForm(QStringLiteral("抵扣发票录入"), QStringLiteral("Tfm_FPDK_qry"));
}


// ---------------------------------------------------------------- external invoice data



// ---------------------------------------------------------------- queries

void TFrm_InvoiceNav::issuedQueryClick() {
    // unlockDate is empty when there is no invoice context or no lock record.
    const QString unlockDate =
        InvoiceTrans && InvoiceTrans->LockInvoice ? InvoiceTrans->LockInvoice->CUL_CURRENTUNLOCKDATE : QString();
    openForm(QStringLiteral("发票开具明细查询"), QStringLiteral("TFrm_IssuedInvoice_Query"),
             {{QStringLiteral("unlockDate"), unlockDate},
              {QStringLiteral("invoicingPointName"), edition::issuedQueryShowsInvoicingPoint()}});
}

// Query forms open without a pre-check.
void TFrm_InvoiceNav::deductionQueryClick() {
    openForm(QStringLiteral("发票抵扣明细查询"), QStringLiteral("TFrm_DeductionInvoice_Query"));
}

void TFrm_InvoiceNav::usedQueryClick() {
    openForm(QStringLiteral("发票使用明细查询"), QStringLiteral("TFrm_UsedInvoice_Query"));
}

}  // namespace qx::main
