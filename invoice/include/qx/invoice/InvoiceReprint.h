#pragma once
// Printing a stored invoice of the current reporting batch again, on paper that carries the same
// number. Nothing is written to the database.
//
//   Tfm_Inv_BBView           the stored invoice read-only in its template with a freshly drawn
//                            two-dimensional code; prints after the paper prompt
//   Tfm_InvoiceReprintList   the issued invoices of the current batch (lock type 3) by code,
//                            number range and issue date; a single reprint through the view, or a
//                            continuous reprint of up to 20 consecutive invoices of one kind and
//                            one code without a prompt per invoice
//   Tfm_InvoiceReprint       a reprint form that no screen opens
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "qx/invoice/StoredInvoiceForm.h"

#include <vector>

class QDateEdit;

namespace qx::invoice {

class Tfm_Inv_BBView : public Tfm_StoredInvoiceView {
    Q_OBJECT
public:
    Tfm_Inv_BBView(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    void PsetFormInit() override;
    // The view settings of the sheet.
    void PcellInit1();
    // Closes the template loaded in the sheet, so that the next PsetFormInit opens it afresh.
    void CloseCell();

    // Prints after the paper prompt; the window stays open.
    void btnSaveClick() override;

protected:
    void storedLoaded(StoredTemplate t) override;
};

// One ticked row of the reprint list as a continuous reprint takes it.
struct ReprintEntry {
    QString number;       // invoice number (trimmed)
    QString key;          // CUL_FILECODE (trimmed)
    QString kindCode;     // ZBI_INVOICECODE
    QString invoiceCode;  // ZIC_INVOICECODE
    QString modelType;    // CUL_MODELTYPE
};

// The run of a continuous reprint: at least one and at most 20 entries with consecutive numbers,
// one kind code and one invoice code. Sorts `entries` by number; false with the refusal in
// `message` otherwise.
[[nodiscard]] bool planContinuousReprint(std::vector<ReprintEntry> &entries, QString &message);

class Tfm_InvoiceReprintList : public Tfm_InvoiceListParent {
    Q_OBJECT
public:
    static constexpr int MaxRun = 20;

    Tfm_InvoiceReprintList(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QLineEdit *edt_StartNo = nullptr;  // "起始号码："
    QLineEdit *edt_EndNo = nullptr;    // "结束号码："
    QDateEdit *dtp_begin = nullptr;    // "起始日期："
    QDateEdit *dtp_end = nullptr;      // "结束日期："
    QPushButton *btn_SelAll = nullptr;     // "全选"
    QPushButton *btn_UnSelAll = nullptr;   // "取消全选"
    QPushButton *btn_JUST_DOIT = nullptr;  // "连续补打"

    // Switched on by every bar-code scan; stays on until the window closes. While on, the number
    // range, the dates and the hand-written rule are not applied.
    bool ScanFlag = false;

    void YWTM_CLICK() override;
    void QRY_CLICK() override;
    // The single reprint of the ticked row through the reprint view.
    void DOIT_CLICK() override;
    void SetAddCase() override;
    void SetNullState() override;
    void SetUnNullState() override;
    // Any number of rows may be ticked.
    void tgBBCellEdit(int col, int row) override;

    void btn_SelAllClick();
    void btn_UnSelAllClick();
    // The continuous reprint of the ticked rows.
    void btn_JUST_DOITClick();
    // A key typed into a number field: refused while no invoice code is given.
    void edt_StartNoKeyDown(int key);
    void edt_EndNoKeyDown(int key);

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void numberKeyDown(QLineEdit *field, int key);
};

// The reprint form that no screen opens: the stored invoice on "D_InvoiceMakeOut_RMB.cll" in the
// layout that OperationType names, printed after the paper prompt.
class Tfm_InvoiceReprint : public Tfm_InvoiceMakeOutParent {
    Q_OBJECT
public:
    Tfm_InvoiceReprint(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    int ModalResult = mrNone;

    void PsetFormInit() override;
    void PsetListValue() override;
    void PcellInit() override;
    void btnSaveClick() override;
};

}  // namespace qx::invoice
