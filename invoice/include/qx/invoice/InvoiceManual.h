#pragma once
// Hand-written invoices: service invoices of kind "P7111" filled in by hand on paper and recorded
// afterwards on print template 018. The record is an ordinary issued invoice (CN_UPINVOICEINFO
// with its items) whose number leaves the stock book. A record is typed when it is entered:
// normal ("0"), reversal ("1", naming the invoice it reverses) or void ("2", a spoilt form, with
// the operator as voider). Until it is uploaded (its reporting batch is the current one) it can be
// changed or deleted; a deleted record's number goes back into stock.
//
// Cells of template 018 (column, row of sheet 0): (4,7) code, (4,8) number, (11,7) issue date,
// (4,9) payer; item rows 11 and 12 with column 2 the item, 5 its second text, 9 the quantity, 10
// the unit price, 12 the line amount; (11,18) currency name, (14,18) currency id, (4,18) rate;
// (4,21)/(11,21) payee name and id; (11,23) invoicing point; (4,24)/(11,24) tax office name and
// id; (4,25) memo; (2,26)/(3,26) operator id and name; (2,2)/(3,2) a loaded invoice's code and
// number; (15,16) total in yuan, (5,16) total in foreign currency; (11,17), (11,19) totals shown.
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "qx/invoice/InvoiceReverse.h"

#include <QDateTime>
#include <QString>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace qx::cell {
class Workbook;
}

namespace qx::invoice {

inline const QString kHandWrittenKind = QStringLiteral("P7111");

namespace manual {

// Cells of template 018.
struct Cell018 {
    int col, row;
};
inline constexpr Cell018 Code{4, 7}, Number{4, 8}, Date{11, 7}, Payer{4, 9}, CurrencyName{11, 18},
    CurrencyId{14, 18}, Rate{4, 18}, PayeeName{4, 21}, PayeeId{11, 21}, Dot{11, 23}, OfficeName{4, 24},
    OfficeId{11, 24}, Memo{4, 25}, UserId{2, 26}, UserName{3, 26}, LoadedCode{2, 2}, LoadedNumber{3, 2},
    TotalRmb{15, 16}, TotalForeign{5, 16}, TotalShown{11, 17}, TotalRmbShown{11, 19};
inline constexpr int FirstItemRow = 11, LastItemRow = 12, LastClearedRow = 15;
inline constexpr int ItemCol = 2, ItemTextCol = 5, QuantityCol = 9, PriceCol = 10, AmountCol = 12;
inline const QString kYuanName = QStringLiteral("人民币元");
inline const QString kYuanId = QStringLiteral("156");

// Whether a hand-written invoice may be recorded now: false with the reason in `message`. With
// `requireHandWrittenLot` the lot in use must be of kind "P7111" (the entry); the reversal of a
// hand-written invoice leaves that test out. The lot is settled on its current number through
// the stock book (a transaction of its own) and the context reloaded.
[[nodiscard]] bool prevCheck(common::TInvoiceTrans &trans, QString &message, bool requireHandWrittenLot = true);

// A reversal invoice that names (code, number) as its source: true with its code and number.
[[nodiscard]] bool findChargeOff(db::Connection &conn, const QString &code, const QString &number, QString &reversalCode,
                   QString &reversalNumber);

// Deletes the record `key` (the row and its items; collected-on-behalf rows are not touched) and
// puts its number back into stock, in one transaction: 0 when committed, otherwise the stock
// book's non-zero answer (rolled back). Raises db::Error after rolling back.
int deleteInvoice(db::Connection &conn, const QString &key, const QString &kind, const QString &code,
                  const QString &number, const QString &taxOfficeId);

// Rewrites the record `key` from the sheet in one transaction: date, payer, currency, rate, the
// totals, memo and stamp of the row, and its items (deleted and inserted again through the
// template's item statements). Type, code, number, payee, voider and source stay. Raises on any
// failure after rolling back.
void alterInvoice(db::Connection &conn, const cell::Workbook &book, const QString &key, const QDateTime &now);

// The stored record, as the forms load it into the sheet.
struct StoredItem {
    QString footItem, payLimit;
    QVariant price, priceForeign, num;
};
struct StoredInvoice {
    QString code, number, invoiceDate, payName, moneyType, memo, recvName, recvCode, userName, userId,
        unlockDate;
    QString currencyName;  // of moneyType; the yuan is known without a currency table
    double rate = 1;
    std::vector<StoredItem> items;
};
// False when there is no such record; a read that fails raises db::Error.
[[nodiscard]] bool loadInvoice(db::Connection &conn, const QString &key, StoredInvoice &out);

}  // namespace manual

// ---------------------------------------------------------------- the list

class Tfm_InvoiceListMgr : public Tfm_InvoiceListParent {
    Q_OBJECT
public:
    static constexpr int colUnlockDate = 39;
    static constexpr int colVoiderName = 42;
    static constexpr int colStamp = 43;

    Tfm_InvoiceListMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QComboBox *cbb_InvType = nullptr;    // "正常票", "冲销票", "作废票", "全部"
    QComboBox *cb_IsUpLoad = nullptr;    // "已上传", "未上传", "全部"
    QDateEdit *dtp_INVDateBegin = nullptr;
    QDateEdit *dtp_InvDateEnd = nullptr;
    QPushButton *btn_Add = nullptr;       // "手工票录入"
    QPushButton *btn_Alter = nullptr;     // "手工票修改"
    QPushButton *btn_ChargeOff = nullptr; // "冲销" (never shown)
    QPushButton *btn_Disable = nullptr;   // "作废" (never shown)

    void QRY_CLICK() override;
    // The delete action ("删除").
    void DOIT_CLICK() override;
    void CreateCaseStr() override;
    void SetNullState() override;
    void SetUnNullState() override;
    void tgBBCellEdit(int col, int row) override;

    // Answers the entry form it opened (shown, modeless), or null after a refusal.
    Tfm_InvoiceMakeOutParent *btn_AddClick();
    void btn_AlterClick();
    void btn_DisableClick();
    void btn_ChargeOffClick();
    [[nodiscard]] bool IsHasChargeOff(int row, QString &code, QString &number);

protected:
    void FormCreate() override;

private:
    // The ticked row after the selection checks, or -1.
    int selectedRow(const QString &noneMessage);
    void refresh();
};

// ---------------------------------------------------------------- the entry form

class Tfm_InvoiceMakeOutManual : public Tfm_InvoiceMakeOutParent {
    Q_OBJECT
public:
    Tfm_InvoiceMakeOutManual(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QLabel *RzPanel3 = nullptr;       // "手工票开具"
    QLabel *Label1 = nullptr;         // "请选择开票类型:"
    QComboBox *cb_InvType = nullptr;  // "正常票", "冲销票", "作废票"
    QLabel *Label2 = nullptr;         // "原票代码:"
    QLineEdit *edt_FPDM = nullptr;
    QLabel *Label3 = nullptr;         // "原票号码:"
    QLineEdit *edt_FPHM = nullptr;
    QLabel *Label4 = nullptr;         // "作废人:" (never shown)
    QComboBox *cb_ZFR = nullptr;
    QComboBox *cb_ZFRDM = nullptr;

    [[nodiscard]] static bool prevCheck(common::TInvoiceTrans *trans, QString &message);
    void PsetFormInit() override;
    void PcellInit() override;
    void PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                   common::TCN_UPINVOICEINFO_REPITEM *repItem) override;
    void clearCell() override;
    void SetCellLimitForText() override;
    void DropCellChange(int col, int row) override;
    void PsetListValue() override;
    [[nodiscard]] bool SaveInvoice() override;
    void btnSaveClick() override;
    void btnCloseClick();
    void cb_InvTypeChange();
    // 0 normal, 1 reversal (the source edits shown, any sign), 2 void.
    void setInvStatu(int type);
    void PRefresh();
};

// The read-only copy of an entry that the operator approves before it is written.
class Tfm_InvoiceMakeOut_ManualConfirm : public Tfm_InvoiceMakeOutParent {
    Q_OBJECT
public:
    Tfm_InvoiceMakeOut_ManualConfirm(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                     common::TUserRight *userRight);
    int ModalResult = mrNone;
    int ShowModal();
    void PcellInit() override;
    void PsetListValue() override;
    // Shows `source`'s invoice on the confirmation's own template; false when the template cannot
    // be opened (said).
    [[nodiscard]] bool PcellFormInit(cellview::TCell *source);
    void copycell(cellview::TCell *source);
    void copycellstr_bypos(int col, int row, int sheet, cellview::TCell *source);
    void copycelldouble_bypos(int col, int row, int sheet, cellview::TCell *source);
    void btnSaveClick() override;
    void btnCloseClick();
};

// ---------------------------------------------------------------- stored hand-written invoices

// The base of the forms that show a stored hand-written invoice: PcellInit is the shared loader.
class Tfm_InvoiceManualStored : public Tfm_StoredInvoiceForm {
    Q_OBJECT
public:
    using Tfm_StoredInvoiceForm::Tfm_StoredInvoiceForm;
    void PcellInit() override;

protected:
    // The loader: the stored invoice `key` into the sheet; `editable` makes the currency a list and
    // lets the item amounts take any sign.
    void loadStored(const QString &key, bool editable);
    // The stored invoice in the template of ModelType (OperationType 2, SaveMode 1).
    void initStored();
    bool editable_ = false;
};

// The read-only view (the delete action's confirmation; the hidden void's).
class Tfm_InvoiceDisableConfirm_SGP : public Tfm_InvoiceManualStored {
    Q_OBJECT
public:
    Tfm_InvoiceDisableConfirm_SGP(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    void PsetFormInit() override;
    void btnSaveClick() override;
};

// The change form.
class Tfm_InvoiceAlter_SGP : public Tfm_InvoiceManualStored {
    Q_OBJECT
public:
    Tfm_InvoiceAlter_SGP(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    void PsetFormInit() override;
    void SetCellLimitForText() override;
    void DropCellChange(int col, int row) override;
    void btnSaveClick() override;
    [[nodiscard]] bool takesInput() const override { return true; }
    // True when the change was committed.
    [[nodiscard]] bool AlterOneInv(cellview::TCell *sheet, const QString &key);

private:
    qx::WriteCause alterCause_ = qx::WriteCause::None;  // why the last change failed
};

// The reversal of a recorded invoice by a new hand-written reversal invoice: the invoice shown
// read-only with the two reversal options (no screen opens it; the list's hidden "冲销" does).
class Tfm_InvoiceChargeOff_SGP : public Tfm_InvoiceManualStored, public ReversalChoices {
    Q_OBJECT
public:
    Tfm_InvoiceChargeOff_SGP(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    // The hand-written pre-check without its kind test.
    [[nodiscard]] static bool prevCheck(common::TInvoiceTrans *trans, QString &message);
    void PsetFormInit() override;
    // Reloads the invoice context.
    void PRefresh();
    void btnSaveClick() override;
};

// The reversal invoice: the reversed invoice loaded, then the lot in use, today, the taxpayer,
// operator and tax office written over it and the item amounts negated. Saving takes the new
// number out of stock; nothing is printed.
class Tfm_InvoiceChargeOff_SGP_Confirm : public Tfm_InvoiceManualStored {
    Q_OBJECT
public:
    Tfm_InvoiceChargeOff_SGP_Confirm(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                     common::TUserRight *userRight);
    void SetCellRecord(const QString &fileCode) override;
    void PcellInit() override;
    void PsetFormInit() override;
    // The common values, then type "1", the two reversal options and the reversed invoice from
    // (2,2) and (3,2).
    void PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                   common::TCN_UPINVOICEINFO_REPITEM *repItem) override;
    [[nodiscard]] bool SaveInvoice() override;
    void btnSaveClick() override;
};

// The reversal list of hand-written invoices (the reversal conditions of the list base on
// template 018; no screen opens it).
class Tfm_InvoiceListSGPChageOff : public Tfm_InvoiceListParent {
    Q_OBJECT
public:
    Tfm_InvoiceListSGPChageOff(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    void QRY_CLICK() override;
    void SetAddCase() override;
    void DOIT_CLICK() override;
    void tgBBCellEdit(int col, int row) override;
};

// The void list of the current batch (no screen opens it).
class Tfm_InvoiceListDisable : public Tfm_InvoiceListParent {
    Q_OBJECT
public:
    Tfm_InvoiceListDisable(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    void QRY_CLICK() override;
    void YWTM_CLICK() override;
    void DOIT_CLICK() override;
    void tgBBCellEdit(int col, int row) override;
};

}  // namespace qx::invoice
