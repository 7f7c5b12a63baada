#include "qx/invoice/InvoiceVoid.h"

#include "sheet/InvoiceListSheet.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/InvoiceCheck.h"
#include "qx/ui/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace qx::invoice {

using common::TInvoiceCommonClass;
using sheet::At;
using sheet::CodeCells;

void voidIssuedInvoice(db::Connection &conn, const QString &key, const QString &formerType, const QString &userId,
                       const QString &userName, const QDate &day) {
    db::Transaction t(conn);
    db::Query q(conn, QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICETYPE='2', CUL_INVOICESTATE=:FORMER, "
                                     "CUL_BLANKOUTUSER=:USERID, CUL_BLANKOUTDATE=:DAY, CUL_BLANKOUTUSERNAME=:USERNAME "
                                     "where CUL_FILECODE=:KEY and CUL_INVOICETYPE=:FORMER"));
    q.bind(QStringLiteral("FORMER"), formerType)
        .bind(QStringLiteral("USERID"), userId)
        .bind(QStringLiteral("DAY"), day.toString(QStringLiteral("yyyy-MM-dd")))
        .bind(QStringLiteral("USERNAME"), userName)
        .bind(QStringLiteral("KEY"), key);
    // A row that is gone or no longer of its listed type is not voided, and not reported as voided.
    if (q.exec() != 1) throw db::Error(QStringLiteral("the invoice ") + key + QStringLiteral(" cannot be voided"));
    t.commit();
}

// ---------------------------------------------------------------- the void list

Tfm_InvDisable::Tfm_InvDisable(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_InvoiceListParent(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("作废发票"));
    RzPanel2->setText(QStringLiteral("发票作废"));
    btn_DOIT->setText(QStringLiteral("作废"));
    showColumns({colSelect, colInvoiceDate, colKindCode, colInvoiceCode, colNumber, colPayName, colPayCode,
                 colInvoiceUser, colSumRmb, colSumForeign});
}

void Tfm_InvDisable::QRY_CLICK() {
    Tfm_InvoiceListParent::QRY_CLICK();
    RefreshList(edt_ZIC_INVOICECODE->text(), edt_CCI_INVOICENO->text(), currentUnlockDate(), LockVoid);
}

void Tfm_InvDisable::YWTM_CLICK() { Tfm_InvoiceListParent::YWTM_CLICK(); }

void Tfm_InvDisable::SetAddCase() {
    Tfm_InvoiceListParent::SetAddCase();
    AddHandWrittenCase(false);
}

void Tfm_InvDisable::tgBBCellEdit(int, int row) { keepSingleTick(row); }

void Tfm_InvDisable::DOIT_CLICK() {
    Tfm_InvoiceListParent::DOIT_CLICK();
    if (rowCount() == 0) return;
    const QList<int> ticked = tickedRows();
    if (ticked.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("请选择您要作废的发票！"));
        return;
    }
    if (ticked.size() > 1) {
        ui::dialogs().warn(QStringLiteral("只能同时选择一条！"));
        return;
    }
    const int row = ticked.front();
    const QString model = cellText(row, colModelType).trimmed();
    if (model.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("找不到该发票的模板类型！"));
        return;
    }
    const QString question = QStringLiteral("确认要作废发票代码是【") + cellText(row, colInvoiceCode) +
                             QStringLiteral("】，发票号码是【") + cellText(row, colNumber) +
                             QStringLiteral("】的发票信息吗？");
    if (ui::dialogs().message(question, ui::titleSystemInfo(), ui::Icon::None, ui::Ok | ui::Cancel, ui::Ok) != ui::Ok)
        return;
    if (!templateFilePresent(model)) return;

    const QString key = cellText(row, colFileCode).trimmed();
    auto *confirm = new Tfm_InvoiceDisableConfirm(this, InvoiceTrans, UserRight);
    confirm->SourceFileCode = key;
    confirm->ModelType = model;
    try {
        confirm->PsetFormInit();
    } catch (const std::exception &e) {
        delete confirm;
        ui::dialogs().warn(QString::fromUtf8(e.what()));
        return;
    }
    if (confirm->ShowModal() != mrOk) return;

    try {
        voidIssuedInvoice(InvoiceTrans->Connection(), key, cellText(row, colInvoiceType).trimmed(),
                          UserRight ? UserRight->USERID : QString(), UserRight ? UserRight->USERNAME : QString(),
                          TInvoiceCommonClass::now().date());
    } catch (const db::Error &) {
        ui::dialogs().warn(QStringLiteral("数据库异常错误！"));
        return;
    }
    ui::dialogs().warn(QStringLiteral("作废成功！"), ui::titleSystemMessage());
    RefreshList(edt_ZIC_INVOICECODE->text(), edt_CCI_INVOICENO->text(), currentUnlockDate(), LockVoid);
    InvoiceTrans->PRefresh();
}

// ---------------------------------------------------------------- the confirmation

Tfm_InvoiceDisableConfirm::Tfm_InvoiceDisableConfirm(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                     common::TUserRight *userRight)
    : Tfm_InvoiceMakeOutParent(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票作废确认"));
    RzPanel1->setText(QStringLiteral("发票作废确认"));
    btnSave->setText(QStringLiteral("作废"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

int Tfm_InvoiceDisableConfirm::ShowModal() { return ExecModalForm(this, &ModalResult); }

void Tfm_InvoiceDisableConfirm::PsetFormInit() {
    Tfm_InvoiceMakeOutParent::PsetFormInit();
    CellFileName = TInvoiceCommonClass::GetCellFileName(ModelType);
    PsetListValue();
    PcellInit();
    Cell_BB->CalculateAll();
    OperationType = 2;
    SaveMode = 1;
    SetPrintMode();
}

void Tfm_InvoiceDisableConfirm::PsetListValue() { Tfm_InvoiceMakeOutParent::PsetListValue(); }

// The stored invoice, then its code rebuilt exactly as the issue form builds it for the layout.
void Tfm_InvoiceDisableConfirm::PcellInit_RMB() {
    SetCellRecord_RMB(SourceFileCode);
    sheet::drawCode(*this, {{4, 7}, {4, 8}, {3, 6}, {11, 17}, {11, 9}, {11, 18}, {4, 9}, {4, 18}, true});
}
void Tfm_InvoiceDisableConfirm::PcellInit_WB() {
    SetCellRecord_WB(SourceFileCode);
    sheet::drawCode(*this, {{4, 7}, {4, 8}, {3, 6}, {11, 19}, {11, 9}, {11, 20}, {4, 9}, {4, 20}, true});
}
void Tfm_InvoiceDisableConfirm::PcellInitHY_RMB() {
    SetCellRecordHY_RMB(SourceFileCode);
    sheet::drawCode(*this, {{4, 7}, {4, 8}, {3, 6}, {11, 17}, {11, 9}, {11, 20}, {4, 9}, {4, 20}, true});
}
void Tfm_InvoiceDisableConfirm::PcellInitHY_WB() {
    SetCellRecordHY_WB(SourceFileCode);
    sheet::drawCode(*this, {{4, 7}, {4, 8}, {3, 6}, {11, 19}, {11, 9}, {11, 22}, {4, 9}, {4, 22}, true});
}
void Tfm_InvoiceDisableConfirm::PcellInit_013() {
    SetCellRecord_013(SourceFileCode);
    sheet::drawCode(*this, {{4, 7}, {4, 8}, {3, 6}, {11, 18}, {11, 9}, {11, 21}, {4, 9}, {4, 21}, true});
}
void Tfm_InvoiceDisableConfirm::PcellInit_014() {
    SetCellRecord_014(SourceFileCode);
    sheet::drawCode(*this, {{4, 7}, {4, 8}, {3, 6}, {11, 18}, {11, 9}, {11, 19}, {4, 9}, {4, 19}, true});
}
void Tfm_InvoiceDisableConfirm::PcellInit_009() {
    SetCellRecord_009(SourceFileCode);
    sheet::drawCode(*this, {{3, 24}, {3, 25}, {3, 9}, {4, 17}, {5, 8}, {5, 22}, {4, 7}, {3, 21}, false});
}
// The named-position templates: the map of the template, the stored invoice, then the value
// reader draws the code from the named positions.
void Tfm_InvoiceDisableConfirm::PcellInit_021() {
    CellPos = std::make_unique<common::TCellPos>(sheet::positionMapName(ModelType), Cell_BB);
    SetCellRecord_021(SourceFileCode);
    PSetValue_021(nullptr, nullptr, nullptr);
}
void Tfm_InvoiceDisableConfirm::PcellInit_022() {
    CellPos = std::make_unique<common::TCellPos>(sheet::positionMapName(ModelType), Cell_BB);
    SetCellRecord_022(SourceFileCode);
    PSetValue_022(nullptr, nullptr, nullptr);
}

void Tfm_InvoiceDisableConfirm::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    QStringList errors;
    try {
        TCheckInvCell runner;
        if (!runner.fCheckCellData(InvoiceTrans, templateNumber(), *Cell_BB, errors)) {
            TShowInvError shower;
            shower.ShowCheckError(errors);
            return;
        }
    } catch (const std::exception &e) {
        // A check that could not run has not passed the sheet: nothing is voided.
        ui::dialogs().warn(QStringLiteral("发票校验出错：") + QString::fromUtf8(e.what()));
        return;
    }
    ModalResult = mrOk;
    close();
}

void Tfm_InvoiceDisableConfirm::btnCloseClick() {
    ModalResult = mrCancel;
    close();
}

}  // namespace qx::invoice
