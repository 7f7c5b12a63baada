#pragma once
// Reversing an uploaded invoice (an earlier reporting batch): a new invoice on the next paper form
// of the lot in use repeats it with every amount negated, names it in its memo and in
// CUL_SOURINVOICECODE / CUL_SOURSTARTNUM, takes its own number out of stock and is printed.
//
//   Tfm_InvoiceChargeOff          the reversal list (lock type 1)
//   Tfm_InvoiceChargeOffEdit      shows the invoice to reverse and asks the two reversal options
//   Tfm_InvoiceChargeOffConfirm   fills the reversal invoice, saves it (one transaction with the
//                                 stock take-out; a refusal of the stock book rolls back) and prints it
//
// The reversed invoice's row is not changed; it leaves the reversal list because of the new row.
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "qx/invoice/StoredInvoiceForm.h"

class QBoxLayout;
class QDateTime;
class QLabel;
class QGroupBox;
class QRadioButton;

namespace qx::invoice {

// The two options of a reversal: "是否存根联补录：" (hidden) and "是否收回原票：", each "否" chosen.
struct ReversalChoices {
    QLabel *lbl_CG = nullptr;
    QGroupBox *RzGroupBox1 = nullptr;
    QRadioButton *rd_CGYES = nullptr, *RD_CGNO = nullptr;
    QLabel *lbl_SHYP = nullptr;
    QGroupBox *RzGroupBox2 = nullptr;
    QRadioButton *RD_SHYPYES = nullptr, *RD_SHYPNO = nullptr;
};
// Builds the options into `bar` from position `at` (children of `parent`).
ReversalChoices addReversalChoices(QWidget *parent, QBoxLayout *bar, int at);
// The tests before a reversal invoice is filled: both options answered, the reversed invoice of
// an earlier reporting batch than the current one, the client unlocked ("2"). The refusal's text,
// or an empty text.
QString reversalRefusal(const common::TInvoiceTrans *trans, const ReversalChoices &choices,
                        const QDateTime &sourceUnlockDate);

// The reversal list.
class Tfm_InvoiceChargeOff : public Tfm_InvoiceOneRowList {
    Q_OBJECT
public:
    Tfm_InvoiceChargeOff(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    // The reversal of the ticked row: the list's own tests, the issue pre-check of a reversal, then
    // the edit form; "冲销成功！" once a reversal invoice was saved.
    void DOIT_CLICK() override;
};

// The invoice to reverse, read-only, with the two reversal options.
class Tfm_InvoiceChargeOffEdit : public Tfm_StoredInvoiceForm, public ReversalChoices {
    Q_OBJECT
public:
    Tfm_InvoiceChargeOffEdit(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    // The issue pre-check of a reversal: false with the reason in `message`. It may move the lot
    // in use on through the stock book (in a transaction of its own) and reloads the context then.
    [[nodiscard]] static bool prevCheck(common::TInvoiceTrans *invoiceTrans, QString &message);

    void PsetFormInit() override;
    // Reloads the invoice context.
    void PRefresh();

    void btnSaveClick() override;
};

// The reversal invoice: the reversed invoice loaded into its template, then the lot in use, now,
// the taxpayer, operator and tax office written over it and every entered amount negated.
class Tfm_InvoiceChargeOffConfirm : public Tfm_StoredInvoiceView {
    Q_OBJECT
public:
    Tfm_InvoiceChargeOffConfirm(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QPushButton *btn_SaveJs = nullptr;  // "确认" of the roll template 009

    void PsetFormInit() override;
    // The values of the sheet and the common values, then type "1" and the two reversal options.
    void PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                   common::TCN_UPINVOICEINFO_REPITEM *repItem) override;

    // The settlement items of the reversed invoice (named by the hidden cells (2,2) and (3,2));
    // raises db::Error when they cannot be counted.
    int GetJSXMCount();

    void btnSaveClick() override;
    void btn_SaveJsClick();

protected:
    // The loaded invoice made the reversal invoice: the memo names it, the lot in use, now, the
    // taxpayer, operator and tax office are written over it and the entered amounts negated.
    void storedLoaded(StoredTemplate t) override;

private:
    struct Layout;
    void fillReversal(const Layout &layout);
    void fillNamedReversal(bool auction);
    // The checks and the save shared by both confirm buttons; closes the window when done.
    void confirmSave(int codeCol, int codeRow, int numberCol, int numberRow, bool roll);
};

}  // namespace qx::invoice
