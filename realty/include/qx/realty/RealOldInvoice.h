#pragma once
// Entry of up to five invoices the former system issued for a house ("新增老系统开具发票"): each is
// registered with the bureau (message A105, "1") and kept with the amount and date the bureau
// answers. An answer without an amount or a date is refused: nothing is kept for that invoice.
#include "qx/common/ExchangeRealty.h"

#include "qx/ui/FormDialog.h"
#include <QStringList>

class QPushButton;
class QTableWidget;

namespace qx::common {
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::realty {

class Tfm_TmpValue : public ui::FormDialog {
    Q_OBJECT
public:
    static constexpr int Rows = 5;
    Tfm_TmpValue(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    common::TInvoiceTrans *InvoiceTrans = nullptr;
    common::TUserRight *UserRight = nullptr;
    QString HouseId, ProjectId;
    QStringList Codes;  // the old invoice codes offered (dict_invoiceCode)

    QTableWidget *tgBB = nullptr;
    QPushButton *btn_SelAll = nullptr;  // "保存"
    QPushButton *btn_cancel = nullptr;  // "关闭"

    void SetformInit();
    // The code and number of a grid row (from 0), as entered.
    void setEntry(int row, const QString &code, const QString &number);
    QString codeAt(int row) const;
    QString numberAt(int row) const;

    // Whether the house already holds the old invoice. Raises db::Error when that cannot be read.
    [[nodiscard]] bool IsInvoiceExist(const QString &code, const QString &number);
    [[nodiscard]] bool SendA105(const QString &code, const QString &number);
    [[nodiscard]] bool SaveDB(const common::TOLDINVResult &answer);
    // "保存": answers whether every filled row was registered and kept.
    [[nodiscard]] bool btn_SelAllClick();
};

}  // namespace qx::realty
