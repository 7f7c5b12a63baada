#pragma once
// The forms of an operation on issued real-estate invoices, opened modally by their list with
// the chosen invoices (copies of the bureau's records):
//
//   Tfm_InvoiceRealChargeOff ("销售不动产发票冲销"): one negative invoice reversing the chosen
//     invoices of one house, issued on line with A101 (invoice type 1, the reversed invoices as
//     source entries); locally the number leaves stock, the reversing invoice is recorded on the
//     house (type "1") and each reversed invoice marked (type "3").
//   Tfm_InvoiceRealDisable ("销售不动产发票作废"): voids one invoice with A102; locally its house
//     row is marked voided ("2") and, for a voided reversal, the invoices it reversed are valid
//     again ("4"). The stock book is not touched.
//   Tfm_InvoiceRealReprint ("销售不动产发票补打"): prints the invoice again; nothing is sent or
//   stored.
//
// Each closes with ModalResult mrOk after success and stays open after a failure.
#include "qx/invoice/InvoiceList.h"
#include "qx/realty/RealInvoice.h"

namespace qx::realty {

class Tfm_InvoiceRealChargeOff : public Tfm_InvoiceMakeOut_Real {
    Q_OBJECT
public:
    Tfm_InvoiceRealChargeOff(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    int ModalResult = invoice::mrCancel;

    void PsetFormInit() override;
    void PcellInit() override;
    common::TCN_UPINVOICEINFO CreatePrec() override;
    [[nodiscard]] bool CheckCell() override;
    std::vector<TRealHouseMark> houseMarks(const TRealLocalBooking &booking) override;
    void btnSaveClick() override;
    // What the bureau did, once booked (本地入账 or a settled request): the form closes with OK,
    // as after its own save.
    void bookingCompleted() override;

    // The generated remark and the amount of the reversed invoices: "<code>，<number>，<amount>；"
    // per invoice (amounts "00.00"), and their sum in 1/10000 yuan.
    static QString reversalRemark(const std::vector<common::TCN_UPINVOICEINFO> &invoices, qint64 &sumUnits);
    // Whether the reversal is recorded against a house: the reversed invoices' house (the first
    // item of the first one), unless that invoice is a liquidated-damages invoice or names none.
    [[nodiscard]] bool reversesHouse() const;
};

class Tfm_InvoiceRealDisable : public Tfm_InvoiceMakeOut_Real {
    Q_OBJECT
public:
    Tfm_InvoiceRealDisable(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    int ModalResult = invoice::mrCancel;

    void PcellInit() override;
    [[nodiscard]] bool SaveInvoice() override;
    std::vector<TRealHouseMark> houseMarks(const TRealLocalBooking &booking) override;
    void btnSaveClick() override;
    // What the bureau did, once booked (本地入账 or a settled request): the form closes with OK,
    // as after its own save.
    void bookingCompleted() override;
};

class Tfm_InvoiceRealReprint : public Tfm_InvoiceMakeOut_Real {
    Q_OBJECT
public:
    Tfm_InvoiceRealReprint(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    int ModalResult = invoice::mrCancel;

    void PcellInit() override;
    void btnSaveClick() override;
};

// Shows an issued invoice (the first of the form's SourceInvoices) on the form's sheet, locked, with
// its two-dimensional code: the void and reprint forms.
void showIssuedInvoice(Tfm_InvoiceMakeOut_Real &form);
// The confirmation before an invoice is saved (verb "保存") or voided ("作废"): "确认要<verb>发票代码是【…】，
// 发票号码是【…】的发票信息吗？" with OK and Cancel; true for OK.
[[nodiscard]] bool confirmInvoice(const QString &verb, const QString &code, const QString &number);
// Runs the sheet check of a template number over the form's sheet: false after its findings were
// shown, or after the message when the check could not run.
[[nodiscard]] bool runSheetCheck(Tfm_InvoiceMakeOut_Real &form, int templateNo);

}  // namespace qx::realty
