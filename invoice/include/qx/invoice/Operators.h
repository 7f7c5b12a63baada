#pragma once
// Operators of the taxpayer's invoice database (U_USER), their menu grants (U_RIGHT over U_MENU)
// and the password change of the logged-in user. The administrator ("0") comes with the empty
// database and the network-invoicing operators ("2", ids beginning with "B") with the bureau's
// data; neither is changed here. Passwords are stored as salted hashes (hashOperatorPassword);
// a stored hash is never shown, never sent anywhere and never hashed again.
#include "qx/db/Db.h"

#include "qx/ui/FormDialog.h"
#include <QString>
#include <QStringList>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;

namespace qx::common {
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::invoice {

// One row of U_USER as the operator form lists and edits it.
struct OperatorRow {
    QString U_USERID, U_USERNAME, RTP_ID, U_MOBIL, U_EMAIL, U_DEPARTMENT, U_PASSWD, U_USERTYPE, U_USERSTATUS;
    QString Us_USERSTATUS;  // "正常" or "注销"
    QString Us_USERSTYPE;   // "系统管理员", "发票操作员" or "网票操作员"
};

struct MenuItem {
    QString U_MENUID, U_MENUNAME;
};

// The SQL of the operator and rights forms. Every call raises db::Error when the database fails;
// the writes run in one transaction each.
class OperatorStore {
public:
    explicit OperatorStore(db::Connection &conn) : conn_(conn) {}

    // Every user, in stored order.
    std::vector<OperatorRow> operators();
    // Every user but the administrators, in stored order.
    std::vector<OperatorRow> grantees();
    // The id the next operator gets: "001" for the first, else the highest operator id plus one,
    // three digits; empty when "999" is taken already (the id holds three characters). A highest
    // id that is no number raises common::ConvertError naming it (never "001" a second time).
    QString nextId();
    [[nodiscard]] bool exists(const QString &userId);
    // Adds an invoice operator ("1", normal) with the password hashed.
    void add(const OperatorRow &row, const QString &password, const QString &now);
    // Changes the operator's columns; `password` empty keeps the stored password, else it is
    // stored hashed.
    void change(const OperatorRow &row, const QString &password, const QString &now);
    // Deletes the operator and his grants together, so that no later operator with his id
    // inherits them.
    void remove(const QString &userId);
    void setStatus(const QString &userId, const QString &status);
    // Whether the operator issued an invoice or recorded a deduction invoice.
    [[nodiscard]] bool isUsed(const QString &userId);
    // Stores a new password of the operator (hashed); answers the stored form.
    QString setPassword(const QString &userId, const QString &password);

    // The grantable items in stored order, and the items granted to an operator.
    std::vector<MenuItem> menus();
    QStringList grants(const QString &userId);
    // Replaces the operator's grants by `menuIds`, in their order.
    void saveGrants(const QString &userId, const QStringList &menuIds, const QString &now);

private:
    std::vector<OperatorRow> list(const QString &where);
    db::Connection &conn_;
};

// "操作员维护": list, add, change, delete, cancel and restore operators.
class TFrm_InvMana_CZYWH : public ui::FormDialog {
    Q_OBJECT
public:
    TFrm_InvMana_CZYWH(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    void FormShow();
    void RzPageControl1Change();  // loads the list
    void RzBitBtn4Click();        // 增加
    void RzBitBtn8Click();        // 修改
    void RzBitBtn5Click();        // 确定
    void RzBitBtn6Click();        // 取消
    void RzBitBtn7Click();        // 删除
    void RzBitBtn9Click();        // 注销 / 恢复
    void DBGrid2CellClick();
    void btn_exitClick();

    void Sel_TID();
    void Edt_Clear();
    QString GetPrimKey();
    // Whether the operator issued invoices; raises db::Error when that cannot be read.
    [[nodiscard]] bool IsUserUsed(const QString &userId);

    // The row of the grid's current line; null when the list is empty.
    const OperatorRow *currentRow() const;

    QTableWidget *DBGrid2;
    QPushButton *RzBitBtn4, *RzBitBtn7, *RzBitBtn8, *RzBitBtn9, *btn_exit;
    QWidget *Pal_Add;
    QLineEdit *Edt_unam, *Edt_nam, *edt_PASS, *edt_PASSAGAIN, *edt_RTPID, *Edt_Dept, *Edt_email, *Edt_tel, *edt_jud;
    QPushButton *RzBitBtn5, *RzBitBtn6;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshButtons();
    void setEditing(bool editing, bool gridToo);
    void fillPasswordsUntouched();
    // The next free operator id into `id` (empty when none is left); false, said with its cause,
    // when it could not be read.
    [[nodiscard]] bool readNextId(QString &id);
    common::TInvoiceTrans *InvoiceTrans;
    common::TUserRight *UserRight;
    std::vector<OperatorRow> rows_;
    bool passwordTouched_ = false;
    bool loading_ = false;  // the list is being loaded again
};

// "权限分配": the grantable items of one operator, saved by replacing his grants.
class TFrm_InvMana_QXGL : public ui::FormDialog {
    Q_OBJECT
public:
    // `leftOut`: codes of the items this program does not have; they are not listed, and an
    // operator's grant of one stays as it is when his grants are saved.
    TFrm_InvMana_QXGL(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
                      QStringList leftOut = {});

    void FormCreate();
    void DBGrid1CellClick();
    void RzBitBtn1Click();  // 全选
    void RzBitBtn2Click();  // 取消全选
    void RzBitBtn3Click();  // 保存
    void btn_exitClick();

    // The operator of the grid's current line; empty when none.
    QString currentUserId() const;

    QTableWidget *DBGrid1;
    QListWidget *CList_Menu;
    QStringList menuCodes;  // U_MENUID of each entry of CList_Menu
    QPushButton *RzBitBtn1, *RzBitBtn2, *RzBitBtn3, *btn_exit;

private:
    void loadOperators();
    common::TInvoiceTrans *InvoiceTrans;
    common::TUserRight *UserRight;
    std::vector<OperatorRow> rows_;
    QStringList leftOut_;
    QStringList keptGrants_;  // the current operator's grants of left-out items
};

// "修改密码" of the logged-in user: an operator of the invoice database (a network-invoicing
// operator changes it at the bureau first) or the declaration-side user of the main database.
class Tfm_MDFPS : public ui::FormDialog {
    Q_OBJECT
public:
    Tfm_MDFPS(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    void RzBitBtn5Click();  // 确定
    void RzBitBtn6Click();  // 退出
    // The change at the bureau; true when it stored the new password.
    [[nodiscard]] bool SendA106();

    QLineEdit *Edt_unam;  // hidden: the operator id, or the taxpayer id of a return login
    QLineEdit *edt_oldpass, *edt_PASS, *edt_PASSAGAIN;
    QPushButton *RzBitBtn5, *RzBitBtn6;
    bool IsInvoiceLogin = true;
    QString DeclarationUser;  // the user name of a return login

private:
    common::TInvoiceTrans *InvoiceTrans;
    common::TUserRight *UserRight;
};

}  // namespace qx::invoice
