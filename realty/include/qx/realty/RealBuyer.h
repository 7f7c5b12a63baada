#pragma once
// The buyer data of one house (Tfm_RealReg_HousesDetail, "购房人信息维护"): registered with the
// bureau (message A104) and then kept in R_REALREG_HOUSES; in mode "1" the same data read-only
// with the invoices the former system issued for the house, which are registered and removed with
// message A105 and kept as house invoices of source "1".
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceRecords.h"
#include "qx/db/Db.h"

#include "qx/ui/FormDialog.h"
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace qx::common {
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::realty {

// The SQL of the buyer form and the old-invoice entry on the invoice database; every value bound.
class TRealHouseStore {
public:
    explicit TRealHouseStore(db::Connection &conn) : conn_(conn) {}
    // The house, or none.
    [[nodiscard]] std::optional<common::Rec_R_REALREG_HOUSES> house(const QString &houseId);
    // The buyer columns and this invoicing point written into the house (values trimmed, codes
    // already looked up). Raises db::Error.
    void saveBuyer(const common::Rec_UPDATE_HOUSES &buyer);
    // The old-system invoices of the house (source "1"): (code, number) in stored order.
    std::vector<std::pair<QString, QString>> oldInvoices(const QString &houseId);
    [[nodiscard]] bool invoiceExists(const QString &houseId, const QString &code, const QString &number);
    // An old-system invoice the bureau registered: type "0", source "1", stamped `today`, dated
    // `date` ("YYYY-MM-DD"). Raises db::Error.
    void addOldInvoice(const QString &houseId, const common::TOLDINVResult &answer, const QString &date,
                       const QString &today);
    // Removes the house's invoice of that code and number. Raises db::Error.
    void removeInvoice(const QString &houseId, const QString &code, const QString &number);
    // The code of a dictionary's name; empty when the dictionary has none or more than one entry
    // of that name. Raises db::Error: a code that cannot be read is no empty code.
    QString dictId(const QString &dictType, const QString &name);
    // The name of a dictionary's code, alike.
    QString dictName(const QString &dictType, const QString &id);
    // `column` (DICTID or DICTNAME) of every entry of the dictionary, in its order. Raises db::Error.
    QStringList dictList(const QString &dictType, const QString &column);

private:
    // `wanted` of the dictionary's one entry whose `by` is `key`; empty when none or more.
    QString dictEntry(const QString &wanted, const QString &by, const QString &dictType, const QString &key);
    db::Connection &conn_;
};

// One old-system invoice registered ("1") or removed ("2") at the bureau for a house (message
// A105). The first result of the answer when the bureau answered its success code for the message;
// none after the failure was shown ("获取报文信息失败:" and the error text, the answer's message, or
// the error text when the answer holds no result). The caller judges the result's own code.
[[nodiscard]] std::optional<common::TOLDINVResult> sendOldInvoice(common::TInvoiceTrans *invoiceTrans, const QString &houseId,
                                                    const QString &projectId, const QString &code,
                                                    const QString &number, const QString &optType);

class Tfm_RealReg_HousesDetail : public ui::FormDialog {
    Q_OBJECT
public:
    Tfm_RealReg_HousesDetail(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    common::TInvoiceTrans *InvoiceTrans = nullptr;
    common::TUserRight *UserRight = nullptr;
    QString HouseId;
    QString Mode = QStringLiteral("0");  // "0" buyer data, "1" old-system invoices
    QString CidCode;                     // the invoicing point stored with the house

    QLineEdit *edt_RRIRID = nullptr, *edt_RRIRNAME = nullptr, *edt_RRIRHLICENSENO = nullptr,
              *edt_RRIRHLICENSENAME = nullptr, *edt_RRIRHHOUSEID = nullptr, *edt_RRIRHDOORID = nullptr,
              *edt_RRIRHHOUSEUSENAME = nullptr, *edt_RRIRHBUILDAREA = nullptr, *edt_RRIRHUSEDAREA = nullptr;
    QLineEdit *edt_RRIRHCONTRACTNO = nullptr, *edt_RRIRHBUYERNAME = nullptr, *edt_RRIRHBUYERCERTNO = nullptr,
              *edt_RRIRHTOTALPRICE = nullptr, *edt_RRIRHSALESTATUS = nullptr, *edt_SALESTATUSID = nullptr;
    QComboBox *cmb_RRIRHBUYERTYPE = nullptr, *cmb_RRIRHBUYERCERTTYPE = nullptr, *cmb_RRIRHOLDINVOICEFLAG = nullptr;
    QWidget *pnl_OldInvoice = nullptr;
    QTableWidget *tgOldInvoice = nullptr;
    QPushButton *btn_SelAll = nullptr;  // "保存"
    QPushButton *btn_Close = nullptr;   // "关闭"
    QPushButton *RzBitBtn1 = nullptr;   // "新增"
    QPushButton *RzBitBtn2 = nullptr;   // "删除"

    void InitForm();
    void GetMainInfo();
    void GetSubInfo();
    void SetIsSell(int state);
    void cmb_RRIRHBUYERTYPEChange();
    [[nodiscard]] static bool CheckByExpression(const QString &pattern, const QString &text);
    [[nodiscard]] bool SendA104(const common::Rec_UPDATE_HOUSES &buyer);
    [[nodiscard]] bool SendA105(int row);
    // "保存": answers whether the buyer data was registered and kept.
    [[nodiscard]] bool btn_SelAllClick();
    void RzBitBtn1Click();
    [[nodiscard]] bool RzBitBtn2Click();
    // Opens the entry of old invoices; tests replace it.
    std::function<void()> OpenEntry;

private:
    // Says that the house cannot be read and keeps the form from saving or changing it.
    void houseUnreadable(const db::Error &e);
    // The buyer record of the form (codes looked up from the chosen names). Raises db::Error.
    common::Rec_UPDATE_HOUSES buyerOfForm() const;
};

}  // namespace qx::realty
