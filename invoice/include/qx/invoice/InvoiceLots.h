#pragma once
// The number lots the taxpayer received from the bureau (CN_SELLLIST rows of operate style "0"),
// the screen that puts one into use, stops it and corrects its current number, and the operation
// lock of the client (a modal box that only the logged-in operator's password closes; it writes
// nothing and is independent of the client lock row).
//
// Lot states (CNSL_USESIGN): "1" not yet used, "2" in use, "3" used up (set by the stock book
// only), "4" stopped. At most one lot is in use: putting one into use stops every other one in
// use in the same transaction.
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceList.h"

#include "qx/ui/FormDialog.h"
#include <QString>
#include <vector>

class QLineEdit;
class QPushButton;

namespace qx::invoice {

// ---------------------------------------------------------------- the lot store

struct LotRow {
    QString CNSL_VOUCHERNUM, ZIC_INVOICECODE, ZBI_INVOICECODE, CNSL_INVOICENOSTART, CNSL_INVOICENOEND,
        CNSL_CURRENTINVOICECODE, CNSL_USESIGN, ZBTAX_DATE;
};

namespace lots {
// The display text of a state ("未使用", "正在使用", "正常使用结束", "停用"; "" for another value).
QString stateText(const QString &useSign);
// The received lots that are not used up, in table order.
std::vector<LotRow> listReceived(db::Connection &conn);
// Puts the lot into use and stops every other lot in use, in one transaction. Raises db::Error
// (nothing changed) when the lot is gone.
void start(db::Connection &conn, const QString &key);
// Stops the lot, in one transaction. Raises db::Error (nothing changed) when the lot is gone.
void stop(db::Connection &conn, const QString &key);
// Sets the current number of the lot, in one transaction. Raises db::Error when the lot is gone.
void setCurrentNumber(db::Connection &conn, const QString &key, const QString &number);
// Why a typed current number cannot be the lot's: "" when it can. Checks the length (8 digits),
// the lot's bounds and that the stock book still holds the number. Raises db::Error when the stock
// book cannot be read.
QString currentNumberRefusal(db::Connection &conn, const QString &kind, const QString &code, const QString &first,
                             const QString &last, const QString &typed);
}  // namespace lots

// ---------------------------------------------------------------- the lot screen

class Tfm_InvoiceMgr : public Tfm_InvoiceBaseMgr {
    Q_OBJECT
public:
    // Grid columns (from 1).
    enum Column {
        colSelect = 1, colKey, colCode, colStart, colCurrent, colEnd, colStateText, colDot, colDate, colKind,
        colState, colKindName
    };
    static constexpr int ColumnCount = 12;

    Tfm_InvoiceMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QPushButton *btn_Start = nullptr;  // "启用"
    QPushButton *btn_Alter = nullptr;  // "修改"
    QPushButton *btn_Stop = nullptr;   // "停用"
    QPushButton *btn_Close = nullptr;  // "退出"

    void RefreshList();
    void btn_StartClick();
    void btn_AlterClick();
    void btn_StopClick();
    void btn_CloseClick();
    // A tick changed in row `row`: every other row is unticked.
    void tgBBCellEdit(int col, int row);

    int rowCount() const;
    // The text of a grid cell (row from 0, column from 1); the tick column answers "0" ticked, "1" not.
    QString cellText(int row, int col) const;
    void setTicked(int row, bool ticked);

protected:
    void FormCreate() override;

private:
    // Fills the grid with the lots received; raises db::Error when they cannot be read.
    void fillList();
    // The one ticked row, or -1 after the refusal (nothing said for an empty grid).
    int selectedRow(const QString &noneMessage, const QString &title);
    bool filling_ = false;
};

// The current-number dialog of the lot in use.
class Tfm_MDFy : public ui::FormDialog {
    Q_OBJECT
public:
    explicit Tfm_MDFy(QWidget *owner, db::Connection &conn);

    QLineEdit *edt_FPDM = nullptr;    // invoice code
    QLineEdit *edt_FPQSHM = nullptr;  // first number
    QLineEdit *edt_FPCURHM = nullptr; // current number, the only editable edit (8 characters)
    QLineEdit *edt_FPJSHM = nullptr;  // last number
    QLineEdit *edt_FPBM = nullptr;    // kind code (hidden)
    QPushButton *RzBitBtn4 = nullptr; // "保存"
    QPushButton *RzBitBtn7 = nullptr; // "退出"
    // The lot whose current number the dialog corrects: its "保存" writes it, and a write that
    // fails leaves the dialog open with the number typed.
    QString LotKey;

    [[nodiscard]] static bool isHasSign(const QString &text);
    void edt_FPCURHMChange();
    void RzBitBtn4Click();
    void RzBitBtn7Click();

private:
    db::Connection &conn_;
};

// The lock question.
class Tfm_SDQRY : public ui::FormDialog {
    Q_OBJECT
public:
    explicit Tfm_SDQRY(QWidget *owner);
    QPushButton *btn_OK = nullptr;      // "锁定"
    QPushButton *RzBitBtn1 = nullptr;   // "退出"
    void btn_OKClick() { accept(); }
    void RzBitBtn1Click() { reject(); }
};

// The unlock box: it stays over the application until the operator's password is typed. Esc and
// the window's close button do not close it.
class Tfm_SD : public ui::FormDialog {
    Q_OBJECT
public:
    Tfm_SD(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    common::TInvoiceTrans *InvoiceTrans = nullptr;
    common::TUserRight *UserRight = nullptr;
    QLineEdit *edt_psw = nullptr;
    QPushButton *btn_OK = nullptr;

    void btn_OKClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool unlocked_ = false;
};

// The operation lock as the system-management navigation runs it: the question, then the unlock
// box over the whole application.
void RunOperationLock(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

}  // namespace qx::invoice
