/*
 * Voids one issued invoice picked from a list of voidable invoices. The list form lets the
 * operator tick exactly one row, checks its template type and template file, and asks for
 * confirmation. It then opens a confirmation form that reloads the stored invoice into the sheet
 * and runs the cell checks. Only when that form closes with mrOk does voidIssuedInvoice rewrite
 * the row inside a transaction. After a successful write the list is reloaded and the shared
 * InvoiceTrans is told of the change.
 */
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

// Sets the type to '2', keeps the former type in CUL_INVOICESTATE, and records who voided it and
// on which day. The where clause repeats the former type, so a row whose type changed after it was
// listed matches nothing.
void voidIssuedInvoice(db::Connection &conn, const QString &key, const QString &formerType, const QString &userId,
                       const QString &userName, const QDate &day) {
    // The commit at the end is reached only after exactly one row changed; when the throw leaves
    // the function, the commit is skipped.
    db::Transaction t(conn);
    db::Query q(conn, QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICETYPE='2', CUL_INVOICESTATE=:FORMER, "
                                     "CUL_BLANKOUTUSER=:USERID, CUL_BLANKOUTDATE=:DAY, CUL_BLANKOUTUSERNAME=:USERNAME "
                                     "where CUL_FILECODE=:KEY and CUL_INVOICETYPE=:FORMER"));
    // FORMER is bound once and serves both the new state value and the where clause. The day is
    // written as ten-character yyyy-MM-dd text.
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
    : Tfm_InvoiceOneRowList(owner, invoiceTrans, userRight, LockVoid) {
    setWindowTitle(QStringLiteral("作废发票"));
    RzPanel2->setText(QStringLiteral("发票作废"));
    btn_DOIT->setText(QStringLiteral("作废"));
    showColumns({colSelect, colInvoiceDate, colKindCode, colInvoiceCode, colNumber, colPayName, colPayCode,
                 colInvoiceUser, colSumRmb, colSumForeign});
}

void Tfm_InvDisable::DOIT_CLICK() {
    // The base handler runs first; an empty list then ends the click without a message.
    Tfm_InvoiceListParent::DOIT_CLICK();
    if (rowCount() == 0) return;
    // oneTickedRow has already warned when no row or more than one row is ticked, so -1 simply
    // returns.
    const int row = oneTickedRow(QStringLiteral("作废"));
    if (row < 0) return;
    const QString model = cellText(row, colModelType).trimmed();
    // The model type is needed both for the template file check and by the confirmation form, so
    // an empty one stops here.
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
    // The confirmation form reads SourceFileCode and ModelType, so both are set before prepared()
    // is called.
    auto *confirm = new Tfm_InvoiceDisableConfirm(this, InvoiceTrans, UserRight);
    confirm->SourceFileCode = key;
    confirm->ModelType = model;
    // A form that cannot be prepared, or a confirmation closed with anything other than mrOk,
    // leaves the invoice untouched.
    if (!Tfm_InvoiceMakeOutParent::prepared(confirm)) return;
    if (confirm->ShowModal() != mrOk) return;

    try {
        // The former type comes from the list's type column. Without a UserRight, an empty user id
        // and user name are written.
        voidIssuedInvoice(InvoiceTrans->Connection(), key, cellText(row, colInvoiceType).trimmed(),
                          UserRight ? UserRight->USERID : QString(), UserRight ? UserRight->USERNAME : QString(),
                          TInvoiceCommonClass::now().date());
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
        return;
    }
    ui::dialogs().warn(QStringLiteral("作废成功！"), ui::titleSystemMessage());
    // The voided row now has type '2', which the LockVoid filter of types '0' and '1' leaves out,
    // so it drops from the list.
    refresh();
    InvoiceTrans->refreshAfterChange();
}

// ---------------------------------------------------------------- the confirmation

Tfm_InvoiceDisableConfirm::Tfm_InvoiceDisableConfirm(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                     common::TUserRight *userRight)
    : Tfm_StoredInvoiceView(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票作废确认"));
    RzPanel1->setText(QStringLiteral("发票作废确认"));
    btnSave->setText(QStringLiteral("作废"));
    // The close button goes through btnCloseClick, which sets mrCancel, so closing never counts as
    // confirmation.
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void Tfm_InvoiceDisableConfirm::PsetFormInit() {
    // Loads the stored invoice into the sheet, then switches the sheet to print mode.
    sheet::loadStoredInvoice(*this, 2, 1);
    SetPrintMode();
}

// The stored invoice with its code rebuilt as the issue form builds it.
void Tfm_InvoiceDisableConfirm::storedLoaded(StoredTemplate t) { drawStoredCode(t, false); }

void Tfm_InvoiceDisableConfirm::btnSaveClick() {
    // The base save handler runs first; the cell check decides whether the form closes.
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    QStringList errors;
    try {
        TCheckInvCell runner;
        // The check fills errors. On failure the list of errors is shown and the form stays open
        // with ModalResult unchanged.
        if (!runner.fCheckCellData(InvoiceTrans, templateNumber(), *Cell_BB, errors)) {
            TShowInvError shower;
            shower.ShowCheckError(errors);
            return;
        }
    } catch (const std::exception &e) {
        // A check that could not run has not passed the sheet: nothing is voided.
        ui::dialogs().warn(checkFailureText(e));
        return;
    }
    // This is the only path that sets mrOk, which DOIT_CLICK needs before it voids anything.
    ModalResult = mrOk;
    close();
}

}  // namespace qx::invoice
