// The invoice panel's two entries into issuing: an ordinary invoice ("发票开具(&K)") and the stub
// records of invoices issued outside the program ("存根联补录"), with the stub template chooser.
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/main/InvoiceNav.h"
#include "shell/EditionSeam.h"
#include "qx/main/ShellHooks.h"
#include "qx/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qx::main {

using common::TInvoiceCommonClass;

void TFrm_InvoiceNav::makeOutClick() {
    if (!InvoiceTrans) return;
    // The pre-check, the template choice and the template's own conditions; the form opens
    // prepared, or nothing after the reason was shown or the choice was cancelled.
    openForm(QStringLiteral("发票开具"), QStringLiteral("Tfm_InvoiceMakeOut"),
             {{QStringLiteral("tradeDefaults"), edition::issueWithTradeDefaults()}});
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
        return refuse(TInvoiceCommonClass::lockAfterDeadline(InvoiceTrans->Connection(),
                                                              QStringLiteral("当前日期大于客户端上传时限，不能存根联补录！")));
    }
    const QString kindCode = InvoiceTrans->CurInUseSellList.front().ZBI_INVOICECODE;
    if (!edition::stubRecordForServiceLots() && kindCode == QLatin1String("P7111"))
        return refuse(QStringLiteral("当前启用号段是服务（百元）发票,不能使用存根联补录功能"));

    TFrm_Wizard_SelectInvoiceCell_stub chooser;
    if (!chooser.LoadCellInfo(kindCode)) return;
    chooser.InvoiceTrans = InvoiceTrans;
    // The stub-record forms are windows of their own, not owned by the panel.
    chooser.openForm = [this](const QString &function, const QString &formClass, const QVariantMap &state) {
        openForm(function, formClass, state, false);
    };
    chooser.exec();
}

// ---------------------------------------------------------------- stub template chooser

TFrm_Wizard_SelectInvoiceCell_stub::TFrm_Wizard_SelectInvoiceCell_stub(QWidget *owner)
    : invoice::TFrm_Wizard_SelectInvoiceCell(owner) {
    setObjectName(QStringLiteral("Frm_Wizard_SelectInvoiceCell_stub"));
    setWindowTitle(QStringLiteral("存根联补录模板选择导航"));
    rb_Issued = new QRadioButton(QStringLiteral("开具发票存根联补录"), this);
    rb_Invalid = new QRadioButton(QStringLiteral("作废发票存根联补录"), this);
    rb_Offset = new QRadioButton(QStringLiteral("冲销发票存根联补录"), this);
    rb_Issued->setChecked(true);
    btn_Add = new QPushButton(QStringLiteral("新增"), this);
    btn_Modify = new QPushButton(QStringLiteral("修改"), this);
    btn_Ok->hide();  // "新增" and "修改" take its place

    auto *kinds = new QHBoxLayout;
    kinds->addWidget(rb_Issued);
    kinds->addWidget(rb_Invalid);
    kinds->addWidget(rb_Offset);
    kinds->addStretch(1);
    if (auto *layout = qobject_cast<QVBoxLayout *>(this->layout())) {
        // Above the button row, which is the last row of the inherited layout.
        layout->insertLayout(layout->count() - 1, kinds);
        if (auto *buttons = qobject_cast<QHBoxLayout *>(layout->itemAt(layout->count() - 1)->layout())) {
            const int exitAt = buttons->indexOf(btn_Exit);
            buttons->insertWidget(exitAt, btn_Modify);
            buttons->insertWidget(exitAt, btn_Add);
        }
    }
    connect(btn_Add, &QPushButton::clicked, this, [this] { btn_AddClick(); });
    connect(btn_Modify, &QPushButton::clicked, this, [this] { btn_ModifyClick(); });
}

void TFrm_Wizard_SelectInvoiceCell_stub::btn_AddClick() {
    if (rb_Offset->isChecked()) {
        if (openForm) openForm(QStringLiteral("冲销发票存根联补录"), QStringLiteral("TFrm_OffsetInvoiceStubRecord_Query"), {});
        close();
        return;
    }
    const QString templateNo = GetCurSelectInvoiceNo();
    if (templateNo.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("没有选择模板,请勾选开具发票的模板"), QStringLiteral("系统提示"));
        return;
    }
    const bool issued = rb_Issued->isChecked();
    // CellInit(template, 0 = add, "0" issued / "2" voided)
    if (openForm)
        openForm(issued ? QStringLiteral("开具发票存根联补录") : QStringLiteral("作废发票存根联补录"),
                 issued ? QStringLiteral("TFrm_IssuedInvoiceStubRecord") : QStringLiteral("TFrm_InvalidInvoiceStubRecord"),
                 {{QStringLiteral("template"), templateNo},
                  {QStringLiteral("mode"), 0},
                  {QStringLiteral("invoiceType"), issued ? QStringLiteral("0") : QStringLiteral("2")}});
    close();
}

void TFrm_Wizard_SelectInvoiceCell_stub::btn_ModifyClick() {
    // The kind of stub to change: "0" issued, "1" reversal, "2" void.
    const QString usedType = rb_Issued->isChecked() ? QStringLiteral("0")
                             : rb_Offset->isChecked() ? QStringLiteral("1")
                                                      : QStringLiteral("2");
    if (openForm)
        openForm(QStringLiteral("存根联补录修改"), QStringLiteral("TFrm_ModifyInvoiceStubRecord_Query"),
                 {{QStringLiteral("usedInvoiceType"), usedType}});
    close();
}

}  // namespace qx::main
