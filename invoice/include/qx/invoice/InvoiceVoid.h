#pragma once
// Voiding an invoice of the current reporting batch: the void list picks it (lock type 2), asks,
// shows it read-only in the void confirmation, where the template's sheet check runs once more,
// and on "作废" changes its row in place to type "2" in one transaction. Voiding gives no number
// back to stock and writes no new row.
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "qx/invoice/StoredInvoiceForm.h"

#include <QDate>

namespace qx::invoice {

// Voids the issued invoice `key` in place, in one transaction on `conn`: type "2", the former type
// (the one it has now, "0" or "1") kept in CUL_INVOICESTATE, the voiding operator and the day.
// Raises db::Error, with nothing changed, when the row cannot be written or no longer has the
// former type.
void voidIssuedInvoice(db::Connection &conn, const QString &key, const QString &formerType, const QString &userId,
                       const QString &userName, const QDate &day);

// The void list.
class Tfm_InvDisable : public Tfm_InvoiceOneRowList {
    Q_OBJECT
public:
    Tfm_InvDisable(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    // The void of the ticked row (confirmation, sheet check, update, refresh).
    void DOIT_CLICK() override;
};

// The stored invoice read-only in its template, with a freshly drawn two-dimensional code; "作废"
// runs the template's sheet check and closes with OK only on a clean sheet.
class Tfm_InvoiceDisableConfirm : public Tfm_StoredInvoiceView {
    Q_OBJECT
public:
    Tfm_InvoiceDisableConfirm(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    void PsetFormInit() override;
    void btnSaveClick() override;

protected:
    void storedLoaded(StoredTemplate t) override;
};

}  // namespace qx::invoice
