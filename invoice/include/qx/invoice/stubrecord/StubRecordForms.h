#pragma once
// The stub-record forms: an invoice written outside the program keyed twice on two copies of its
// template (first entry above, second entry below), the two compared, checked against the lot,
// the lock, the deadline and the stock, and saved with its number taken out of stock in one
// transaction. The issued, reversal and void forms derive from the double-entry parent; the two
// query forms pick the stored invoice a reversal or a change starts from.
#include "qx/invoice/stubrecord/TInvoiceCell.h"

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qx::cellview {
class TCell;
}

namespace qx::ui {
class UnsavedInput;
}

namespace qx::invoice {

// Closing ("退出", the window's close button, Esc, Ctrl+F4) asks first when the operator typed
// into either entry or the source invoice's boxes since the form opened or last saved.
class TFrm_InvoiceStubRecord_Parent : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_InvoiceStubRecord_Parent(QWidget *parent = nullptr);
    ~TFrm_InvoiceStubRecord_Parent() override;

    // Builds the two sheet objects of the template and sets both sheets up. False (after a
    // message) for a template number stub records are not kept for.
    [[nodiscard]] virtual bool CellInit(const QString &templateCode, int mode, const QString &invoiceType);
    // Clears the messages, checks the first entry and compares the two entries.
    virtual void CheckSaveData();

    std::unique_ptr<TInvoiceCell> GetSelectInvoiceCell_01(const QString &templateCode, int mode,
                                                          const QString &invoiceType);
    std::unique_ptr<TInvoiceCell> GetSelectInvoiceCell_02(const QString &templateCode, int mode,
                                                          const QString &invoiceType);
    // Checks, asks, writes the rows and books the stock in one transaction: true when committed.
    [[nodiscard]] bool Save();
    // The template's statements with the stub record's values, inside the caller's transaction.
    // Raises what stops them, for the caller to say with its cause: db::Error, a
    // TemplateStatementError, or a refusal in the operator's words (the record to change is gone).
    void SaveInvoice();
    QString CreateBankCode() const;
    [[nodiscard]] bool MakeOutInvoice(const QString &kind, const QString &code, const QString &number, const QString &taxOffice);
    [[nodiscard]] bool MakeInInvoice(const QString &kind, const QString &code, const QString &number, const QString &taxOffice);
    // Copies what is keyed once from the first entry into the second.
    void CellValueChange();
    void CheckIfConsistency(QStringList &messages);

    // Handlers.
    void btnSaveClick();
    void Cell_BB_1EditFinish(QString &text, int &approve);
    void Cell_BB_1DropCellSelected(int col, int row);
    void Cell_BB_1KeyDown2(int col, int row, int sheet, int key, int shift, int &approve);
    void Cell_BBAllowMove(cellview::TCell *cell, int oldCol, int oldRow, int &approve);
    virtual void edt_YFPDMChange();
    virtual void edt_YFPHMChange();

    common::TInvoiceTrans *Trans = nullptr;
    QStringList Messages;
    std::unique_ptr<TInvoiceCell> Entry1, Entry2;

    cellview::TCell *Cell_BB_1 = nullptr;
    cellview::TCell *Cell_BB_2 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    QWidget *pnlSource = nullptr;  // "是否收回原票：" and the source invoice's code and number
    QLabel *lblRecv = nullptr;
    QRadioButton *rb_Y = nullptr;
    QRadioButton *rb_N = nullptr;
    QLabel *lblYFPDM = nullptr;
    QLabel *lblYFPHM = nullptr;
    QLineEdit *edt_YFPDM = nullptr;
    QLineEdit *edt_YFPHM = nullptr;
    QWidget *pnlVoidKind = nullptr;  // "请选择录入的作废发票类型:"
    QRadioButton *rb_ZC = nullptr;
    QRadioButton *rb_CX = nullptr;
    QWidget *pnlVoid1 = nullptr;  // operator and date of the first entry
    QWidget *pnlVoid2 = nullptr;  // and of the second
    QComboBox *cbb2 = nullptr;
    QDateEdit *dtp_ZFRQ_1 = nullptr;
    QComboBox *cbb5 = nullptr;
    QDateEdit *dtp_ZFRQ_2 = nullptr;
    QLabel *lblSecond = nullptr;

    // The operator's input not saved yet.
    ui::UnsavedInput &unsavedInput() { return *input_; }

protected:
    // The form after a committed save.
    void afterSave();
    void lockAfterSave();

private:
    void refuseMove(cellview::TCell *cell, int col, int row, int &approve, const QString &message);
    ui::UnsavedInput *input_ = nullptr;  // kept by the base (ui::unsavedInputOf)
};

// "开具发票存根联补录": the stub of an issued invoice.
class TFrm_IssuedInvoiceStubRecord : public TFrm_InvoiceStubRecord_Parent {
    Q_OBJECT
public:
    explicit TFrm_IssuedInvoiceStubRecord(QWidget *parent = nullptr);
    void PcellInit() {}
};

// "冲销发票存根联补录": a reversal built from its source invoice.
class TFrm_OffsetInvoiceStubRecord : public TFrm_InvoiceStubRecord_Parent {
    Q_OBJECT
public:
    explicit TFrm_OffsetInvoiceStubRecord(QWidget *parent = nullptr);
    void PcellInit();
    void ClearInfo();
    void setLReadOnly();
};

// "作废发票存根联补录": the stub of a voided invoice, a normal one or a reversal.
class TFrm_InvalidInvoiceStubRecord : public TFrm_InvoiceStubRecord_Parent {
    Q_OBJECT
public:
    explicit TFrm_InvalidInvoiceStubRecord(QWidget *parent = nullptr);
    [[nodiscard]] bool CellInit(const QString &templateCode, int mode, const QString &invoiceType) override;
    void CheckSaveData() override;
    void rb1Click();
    void rb2Click();
    void edt_YFPDMChange() override;
    void edt_YFPHMChange() override;
};

// The two query forms: a grid of stored invoices with one check box a row.
class TFrm_StubRecordQueryBase : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_StubRecordQueryBase(QWidget *parent = nullptr);
    // Fills the grid from the rows of a query (see the column table in the source).
    void fillGrid(const QList<QStringList> &rows);
    // The checked row (the last one when several are), or -1.
    int checkedRow() const;
    QString cellText(int row, int col) const;  // col from 1 as the columns are numbered
    void setAllUnchecked();
    void edt_OneCodeKeyDown(int key);
    void tsGrid1CellEdit(int row);
    [[nodiscard]] virtual bool QueryInvoiceInfo(const QString &code, const QString &number) = 0;
    virtual void btn_QueryClick() = 0;

    common::TInvoiceTrans *Trans = nullptr;
    QLineEdit *edt_OneCode = nullptr;
    QLineEdit *edt_FPDM = nullptr;
    QLineEdit *edt_FPHM = nullptr;
    QPushButton *btn_Query = nullptr;
    QPushButton *btn_Cancel = nullptr;
    QTableWidget *tsGrid1 = nullptr;

protected:
    // Caption, heading of the hidden last column and the form's own button (beside "退出").
    QPushButton *setUpAs(const QString &caption, const QString &lastHeading, const QString &action);
    // Fills the grid with the invoices of CreateSQLStr's kind narrowed by `where` (over the alias t).
    [[nodiscard]] bool listInvoices(int kind, const QString &code, const QString &number, const QString &where,
                      const QVariantMap &params, const QString &lastColumn);
    bool inEdit_ = false;
};

class TFrm_OffsetInvoiceStubRecord_Query : public TFrm_StubRecordQueryBase {
    Q_OBJECT
public:
    explicit TFrm_OffsetInvoiceStubRecord_Query(QWidget *parent = nullptr);
    [[nodiscard]] bool QueryInvoiceInfo(const QString &code, const QString &number) override;
    // The invoices the query would list; raises db::Error when they cannot be counted.
    int GetAllQueryCount(const QString &code, const QString &number);
    void btn_QueryClick() override;
    // Opens the reversal form on the checked row; the form, or null when refused.
    TFrm_OffsetInvoiceStubRecord *btn_OffsetClick();
    QPushButton *btn_Offset = nullptr;
};

class TFrm_ModifyInvoiceStubRecord_Query : public TFrm_StubRecordQueryBase {
    Q_OBJECT
public:
    explicit TFrm_ModifyInvoiceStubRecord_Query(QWidget *parent = nullptr);
    void SetUsedInvoiceType(const QString &type) { UsedInvoiceType = type; }
    [[nodiscard]] bool QueryInvoiceInfo(const QString &code, const QString &number) override;
    void btn_QueryClick() override;
    // Opens the stub-record form of the checked row for a change; the form, or null.
    TFrm_InvoiceStubRecord_Parent *btn_ModifyClick();
    QString UsedInvoiceType = QStringLiteral("0");
    QPushButton *btn_Modify = nullptr;
};

}  // namespace qx::invoice
