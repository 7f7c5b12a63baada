#pragma once
// Deduction invoices: invoices other parties issued to this taxpayer, entered (typed, or read from
// the two-dimensional code printed on them) so that their amounts can be deducted.
//
//   DeductionStore     every statement on CN_UPINVOICEINFODK and its item tables
//   Tfm_FPDK_ListBase  the paged list of the current unlock batch (pages of 20, keyset reading)
//   Tfm_FPDK_qry       the list the operator works in: add, modify, delete
//   Tfm_FPDK_EDIT      the entry form of one deduction invoice
#include "qx/Money.h"
#include "qx/common/InvoiceRecords.h"
#include "qx/invoice/InvoiceList.h"

#include "qx/ui/FormDialog.h"
#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

namespace qx::invoice {

// One item row of the entry form: classification code, item text, amount.
struct DeductionItem {
    QString code, text, amount;
    int index = 0;  // the entry row it came from (from 1)
};

class DeductionStore {
public:
    explicit DeductionStore(db::Connection &conn) : conn_(conn) {}
    // Whether a deduction invoice of that code and number is stored (false on a database error).
    [[nodiscard]] bool exists(const QString &code, const QString &number);
    // Stores the invoice in one transaction; a modify (modifyKey not empty) deletes the stored rows
    // first. Raises db::Error after the rollback.
    void save(const common::TCN_UPINVOICEINFODK &rec, const std::vector<DeductionItem> &settle,
              const std::vector<DeductionItem> &collected, const QString &modifyKey);
    // Deletes the invoice with its items in one transaction; raises db::Error after the rollback.
    void remove(const QString &key);
    // The pairs of trade and item classes that may be deducted: trade codes, and for a trade the
    // item names with their codes.
    QStringList tradeCodes();
    void itemsOfTrade(const QString &tradeCode, QStringList &names, QStringList &codes);
    // How many invoices the list's condition finds (the condition names the invoice table "t").
    qint64 count(const ListCondition &condition);
    // The stored invoice of that key, and its settlement and collected items by item index; the
    // rows are read, the cursor stands on the first.
    db::Query invoice(const QString &key);
    db::Query items(const QString &key);
    db::Query repItems(const QString &key);

private:
    db::Connection &conn_;
};

// The total in Chinese capitals ("壹佰元整"); empty for 0; "负" before the capitals of a negative
// total; empty beyond fifteen digits.
QString fsMoneyToCapital(Money amount);

class Tfm_FPDK_ListBase : public Tfm_InvoiceBaseMgr {
    Q_OBJECT
public:
    static constexpr int PageSize = 20;
    static constexpr int ColumnCount = 42;
    Tfm_FPDK_ListBase(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QLineEdit *edt_YWTMSMQ = nullptr;
    QLineEdit *edt_ZIC_INVOICECODE = nullptr;
    QLineEdit *edt_CCI_INVOICENO = nullptr;
    QPushButton *btn_Qry = nullptr;
    QPushButton *btn_YWTMSMCX = nullptr;  // invisible
    QPushButton *btn_DOIT = nullptr;      // "修改"
    QPushButton *btn_Del = nullptr;       // "删除"
    QPushButton *btn_close = nullptr;     // "退出"
    QPushButton *btn_first = nullptr, *btn_Last = nullptr, *btn_Next = nullptr, *btn_End = nullptr;
    QLineEdit *edt_CurNum = nullptr;
    QLabel *lbTotal = nullptr;
    QHBoxLayout *ButtonBar = nullptr;

    QString tmp_Code, tmp_Number, tmp_UnlockDate;

    void RefreshList_DK(const QString &code, const QString &number, const QString &unlockDateText);
    // Pages of the condition; -1 (said) when they cannot be counted.
    int GetInvoicePageCount();
    // Empties the grid and fills it with the page; a page that cannot be read is said.
    void GetPartRecordInvoice(int pageSize, int pageNo);
    void refreshInvoicePage();
    int currentPage() const;

    virtual void YWTM_CLICK();
    virtual void QRY_CLICK() {}
    virtual void DOIT_CLICK() {}
    virtual void DELIT_CLICK() {}

    void btn_QryClick();
    void btn_firstClick();
    void btn_LastClick();
    void btn_NextClick();
    void btn_EndClick();
    // Tick column: "0" ticked, "1" not (rows from 0).
    [[nodiscard]] bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    QList<int> tickedRows() const;
    QString keyOf(int row) const;
    virtual void tgBBCellEdit(int row);

protected:
    void FormCreate() override { QRY_CLICK(); }
    ListCondition condition() const;
    bool filling_ = false;
};

class Tfm_FPDK_qry : public Tfm_FPDK_ListBase {
    Q_OBJECT
public:
    Tfm_FPDK_qry(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    QPushButton *btn_Add = nullptr;  // "新增"
    void YWTM_CLICK() override { Tfm_FPDK_ListBase::YWTM_CLICK(); }
    void QRY_CLICK() override;
    void DOIT_CLICK() override;
    void DELIT_CLICK() override;
    void btn_AddClick();
    // The unlock status of the lock row is "2".
    [[nodiscard]] bool unlocked() const;
};

class Tfm_FPDK_EDIT : public ui::FormDialog {
    Q_OBJECT
public:
    Tfm_FPDK_EDIT(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    common::TInvoiceTrans *InvoiceTrans = nullptr;
    common::TUserRight *UserRight = nullptr;
    int Mode = 0;  // 0 add, 1 modify
    QString FileCode;
    QString LoadedCode, LoadedNumber;
    common::TCN_UPINVOICEINFODK Record;
    QStringList ItemNames, ItemCodes;

    QPlainTextEdit *edt_YWTM = nullptr;
    QComboBox *cmb_PJZL = nullptr;
    QDateEdit *edt_KPRQ = nullptr;
    QTimeEdit *edt_KPSJ = nullptr;
    QLineEdit *edt_FPDM = nullptr, *edt_FPHM = nullptr, *edt_JDDM = nullptr, *edt_JDHM = nullptr, *edt_SKM = nullptr;
    QLineEdit *edt_FKFMC = nullptr, *edt_FKFNSRSBH = nullptr, *edt_SKFMC = nullptr, *edt_SKFNSRSBH = nullptr;
    QComboBox *edt_HYFL = nullptr;
    QStringList edt_HYFLDM;  // the codes behind edt_HYFL
    QTableWidget *tgSubItem = nullptr;  // 项目分类 | 结算项目 | 金额 | 项目分类代码 (hidden)
    QTableWidget *tsGrid1 = nullptr;    // 代收代付项目 | 金额
    QLineEdit *edt_HJJEXX = nullptr, *edt_HJJEDX = nullptr, *edt_JSSUM = nullptr, *edt_DDSUM = nullptr;
    QLineEdit *edt_BZH = nullptr, *edt_ZGSWJGMC = nullptr, *edt_ZGSWJG = nullptr, *edt_KPR = nullptr;
    QPushButton *btnSave = nullptr, *btnClose = nullptr;

    void PsetFormInit();
    void PcellInit();
    void Get_HYFL();
    void SetCellRecord(const QString &key);
    void PSetValue();
    [[nodiscard]] bool fcheckInfo();
    [[nodiscard]] bool SaveInvoice();
    void SumValue();
    void EWTM_CLICK();
    void edt_HYFLChange();
    void btnSaveClick();
    void btnCloseClick() { reject(); }
    [[nodiscard]] bool IsHasFPDMHM(const QString &code, const QString &number);

    // Grid cells (row from 0, column from 1).
    QString cell(QTableWidget *grid, int row, int col) const;
    void setCell(QTableWidget *grid, int row, int col, const QString &text);
    // The classification chosen in a settlement row: its code follows; "未选择" empties both.
    void chooseItem(int row, const QString &name);
    static constexpr int MinRows = 5;

protected:
    // Enter in the scan area decodes the scanned text.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void gridEdited(QTableWidget *grid, int row, int col);
    std::vector<DeductionItem> rowsOf(QTableWidget *grid, bool settlement) const;
    bool guard_ = false;
};

}  // namespace qx::invoice
