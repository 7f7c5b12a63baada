#pragma once
// The two forms on which an operator of a real-estate developer issues invoices on line, and the
// dialog shown before either opens:
//
//   Tfm_InvoiceMakeOut_RealNomal  "销售不动产发票开具": the sale invoice of a picked house; the
//                                 payment history of the house goes into the generated remark.
//   Tfm_InvoiceRealMakeOut_WYJ    "销售不动产违约金发票开具": the liquidated-damages invoice of a
//                                 project (price type "5"; no house).
//   Tfm_PreMakeout / Tfm_PreMakeoutWYJ  "当前发票信息": the section in use and its limits.
//
// Opening (the navigation's "网络发票开具" / "网络违约金开具"): OpenRealMakeOut runs the pre-check, the
// dialog and the template test, then creates the form with ModelType "020" and PsetFormInit.
#include "qx/realty/RealInvoice.h"

#include "qx/ui/FormDialog.h"
#include <functional>

class QLineEdit;
class QLabel;

namespace qx::realty {

class Tfm_InvoiceMakeOut_RealNomal : public Tfm_InvoiceMakeOut_Real {
    Q_OBJECT
public:
    Tfm_InvoiceMakeOut_RealNomal(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    void SetReturnData() override;
    // The generated remark when the amount cell is left (after the base's validation).
    void Cell_BBAllowMove(QObject *sender, int oldCol, int oldRow, int newCol, int newRow, int &approve) override;
    void btnSaveClick() override;
    // A double click on row 15, column 2 or 5, opens the project picker (not modal).
    void Cell_BBMouseDClick(int col, int row);

    // The remark of a payment: total T and amount not yet invoiced U of the house as stored, the
    // amount A, and the house's earlier valid invoices (GetInvoiceHistory's text).
    static QString paymentRemark(const QString &total, const QString &uninvoiced, qint64 amountUnits,
                                 const QString &history);
};

class Tfm_InvoiceRealMakeOut_WYJ : public Tfm_InvoiceMakeOut_Real {
    Q_OBJECT
public:
    Tfm_InvoiceRealMakeOut_WYJ(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    void PcellInit() override;
    void SetReturnData() override;
    [[nodiscard]] bool CheckCell() override;
    void btnSaveClick() override;
    void Cell_BBMouseDClick(int col, int row);
};

// The double click on the project or house cell of row 15: the project picker, modeless, in
// SaleInvoice mode (LiquidatedDamages, the project alone, when `returnProjectOnly`); the pick comes
// back to the form's acceptPick as copies, and nothing arrives once the form is gone.
void openRealProjectPicker(Tfm_InvoiceMakeOut_Real &form, bool returnProjectOnly);

class Tfm_PreMakeout : public ui::FormDialog {
    Q_OBJECT
public:
    Tfm_PreMakeout(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QLineEdit *edtInvoiceName = nullptr;  // 发票名称：
    QLineEdit *edtBlankCount = nullptr;   // 空白发票份数：
    QLineEdit *edtStartNo = nullptr;      // 起始号码：
    QLineEdit *edtEndNo = nullptr;        // 终止号码：
    QLineEdit *edtSingleLimit = nullptr;  // 单张发票开票限额：
    QLineEdit *edtMonthLimit = nullptr;   // 月累计开票限额：
    QLineEdit *edtUploaded = nullptr;     // 当期累计已开具上传金额： (hidden)
    QLineEdit *edtLeft = nullptr;         // 当前可开票限额余额： (hidden)
    QPushButton *btnOk = nullptr;         // 确定
    QPushButton *btnExit = nullptr;       // 退出

    virtual void FormInit();

protected:
    common::TInvoiceTrans *InvoiceTrans = nullptr;
    common::TUserRight *UserRight = nullptr;
};

class Tfm_PreMakeoutWYJ : public Tfm_PreMakeout {
    Q_OBJECT
public:
    using Tfm_PreMakeout::Tfm_PreMakeout;
    void FormInit() override;
};

enum class RealMakeOutKind { Sale, LiquidatedDamages };

// The navigation's opening of a real-estate issue form: pre-check (on failure the context is
// reloaded and the message shown), the dialog (anything but OK ends), the template file, the form.
// `showDialog` runs the dialog (exec when not given); answers the form, not yet shown, or null.
Tfm_InvoiceMakeOut_Real *OpenRealMakeOut(RealMakeOutKind kind, QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                         common::TUserRight *userRight,
                                         const std::function<int(Tfm_PreMakeout &)> &showDialog = {});

}  // namespace qx::realty
