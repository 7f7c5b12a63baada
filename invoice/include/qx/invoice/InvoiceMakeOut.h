#pragma once
// The issue form of ordinary invoices and the choice of its print template.
//
// Opening the issue form (what the invoice navigation does for "发票开具(&K)"):
//   1. Tfm_InvoiceMakeOut::prevCheck(trans, message); false: trans->PRefresh(), show the message;
//   2. TFrm_Wizard_SelectInvoiceCell_MAKEOUT (no owner), LoadCellInfo(kind code of the lot in
//      use); one row: GetOnlyCellType(); otherwise point it at the answer and show it modally;
//   3. templates "021"/"022" need IsExistHYXMFL; 4. the template file must exist under cll/;
//   5. new Tfm_InvoiceMakeOut(owner, trans, user); ModelType = the template; PsetFormInit();
//      SetDefaultTTAndITName(kind code, template, 1); show it (an MDI child).
// An edition without the trade defaults skips the item test of step 3 and the defaults of step 5.
// OpenInvoiceMakeOut runs steps 1 to 5 up to the showing.
#include "qx/invoice/InvoiceMakeOutParent.h"

#include "qx/ui/FormDialog.h"

class QAction;
class QLineEdit;
class QTableWidget;
class QPushButton;
class QRadioButton;

namespace qx::invoice {

class Tfm_InvoiceMakeOut : public Tfm_InvoiceMakeOutParent {
    Q_OBJECT
public:
    Tfm_InvoiceMakeOut(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    // The issue pre-check of ordinary invoices (class function): false with the reason in `message`.
    [[nodiscard]] static bool prevCheck(common::TInvoiceTrans *invoiceTrans, QString &message);

    // Buttons of the roll template (009): save, print once after the save, next invoice.
    QPushButton *btn_Save = nullptr;   // "保存(K)"
    QPushButton *btn_Print = nullptr;  // "打印(P)"
    QPushButton *btn_Next = nullptr;   // "继续开票(N)"
    QAction *act1 = nullptr;  // Ctrl+K save
    QAction *act2 = nullptr;  // Ctrl+E close
    QAction *act3 = nullptr;  // Ctrl+P print
    QAction *act4 = nullptr;  // Ctrl+N next invoice
    // Set when the next invoice could not be prepared (the pre-check refused it).
    bool ResultCancelled = false;

    void PsetFormInit() override;
    void PcellInit() override;
    void PsetListValue() override;
    // Prepares the next invoice: reloads the context, empties the sheet, runs the pre-check and
    // prepares the sheet again (or shows why not).
    void PRefresh();

    void btnSaveClick() override;
    void btn_SaveClick();
    void btn_PrintClick();
    void btn_NextClick();
    void btnCloseClick();
    void act1Execute();
    void act3Execute();
    void act4Execute();

protected:
    // Checks, confirmation and save of the invoice whose code and number stand in the cells given;
    // true when saved.
    [[nodiscard]] bool issueFromSheet(int codeCol, int codeRow, int numberCol, int numberRow, bool roll);
};

// The print templates allowed for an invoice kind, one to be ticked.
class TFrm_Wizard_SelectInvoiceCell : public ui::FormDialog {
    Q_OBJECT
public:
    explicit TFrm_Wizard_SelectInvoiceCell(QWidget *owner = nullptr);

    QLineEdit *edt_InvoiceNo = nullptr;
    QLineEdit *edt_InvoiceName = nullptr;
    QTableWidget *tsGrid_CellInfo = nullptr;  // 选择 | 模板编号 | 模板名称 | 是否外币 | 模板种类
    QPushButton *btn_Ok = nullptr;
    QPushButton *btn_Exit = nullptr;

    // Fills the grid with the enabled templates of the kind, in template order, and ticks the
    // first row. A database failure shows "数据库异常" with its cause and answers false: no
    // template is then chosen from an empty list.
    [[nodiscard]] bool LoadCellInfo(const QString &kindCode);
    // The template number of the last ticked row, empty when none.
    QString GetCurSelectInvoiceNo() const;
    // Unticks every row but `row` (rows from 0).
    void SetSelectStatus(int row);
    // "否" for 0, "是" for 1, empty otherwise.
    static QString GetIfWbByCode(int code);
    // The name of a template kind (dictionary "dict_invoicemodeltype").
    static QString GetMblxBycode(int code);

    // The tick of a row: "1" ticked, "0" not.
    QString tickOf(int row) const;
    void setTick(int row, bool ticked);

    virtual void btn_OkClick();
    void btn_ExitClick();

private:
    bool filling_ = false;
};

class TFrm_Wizard_SelectInvoiceCell_MAKEOUT : public TFrm_Wizard_SelectInvoiceCell {
    Q_OBJECT
public:
    explicit TFrm_Wizard_SelectInvoiceCell_MAKEOUT(QWidget *owner = nullptr);

    // Where OK writes the chosen template number (the caller's variable).
    QString *SelectedCellType = nullptr;

    int GetCount() const;
    // The template number of the only row, empty unless there is exactly one.
    QString GetOnlyCellType() const;
    void btn_OkClick() override;
};

// Asks whether a freight template (货代模板) or a general one (通用模板) is wanted. No screen opens it.
class Tfm_InvoiceModualTypeWiszard : public ui::FormDialog {
    Q_OBJECT
public:
    explicit Tfm_InvoiceModualTypeWiszard(QWidget *owner = nullptr);
    QRadioButton *rb_HD = nullptr;    // "货代模板"
    QRadioButton *rb_TY = nullptr;    // "通用模板" (preselected)
    bool *IsHD = nullptr;             // receives whether the freight template was chosen
    void btn_OkClick();
};

// Steps 2 to 4 of opening an issue form for the kind of the lot in use: the template number
// chosen, or empty after the refusal was shown or the choice was cancelled. Without
// `tradeItemTest` the auction and vehicle-trade templates are not tested against the lot's items.
QString ChooseIssueTemplate(const QString &kind, bool tradeItemTest = true);

// Steps 1 to 5 of opening the issue form from the invoice navigation: the constructed and
// prepared form (owned by `owner`, not yet shown), or nullptr after the refusal was shown or the
// choice was cancelled. Without `tradeDefaults` (the second build) neither the item test of step 3
// runs nor the default trade class and item are written.
Tfm_InvoiceMakeOut *OpenInvoiceMakeOut(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                       common::TUserRight *userRight, bool tradeDefaults = true);

}  // namespace qx::invoice
