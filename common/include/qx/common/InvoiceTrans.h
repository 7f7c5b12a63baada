#pragma once
// The invoice context (what the invoice side knows about the logged-in taxpayer: approval, client
// lock, upload deadline, selling lists in use, classes and invoice-side settings) and the
// logged-in operator with his menu rights.
#include "qx/common/InvoiceRecords.h"
#include "qx/db/Db.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace qx::common {

class TDM_DB;

class TInvoiceTrans {
public:
    // On a connection that exists for the context's life.
    explicit TInvoiceTrans(db::Connection &conn);
    // On the invoice connection of a data module, looked up at every load, so the context can be
    // made before any invoice database is chosen.
    explicit TInvoiceTrans(TDM_DB &dm);
    ~TInvoiceTrans();
    TInvoiceTrans(const TInvoiceTrans &) = delete;
    TInvoiceTrans &operator=(const TInvoiceTrans &) = delete;

    // 1 when every step answered 1, 0 when a step did not, -1 when an error escaped a step.
    int LoadFromDB();
    // Empties the lists and loads again (the scalar fields keep their values until overwritten).
    int PRefresh();
    // Loads again after a change that landed and was said: a load that cannot read says so with
    // its cause ("发票信息读取失败！"), the change standing; the next operation's pre-check reads
    // the context again. False then.
    bool refreshAfterChange();
    // Why the last load could not read what it asked for (a locked database, a failed disk), or
    // none when it read everything: the context then holds no verdict about the taxpayer, and the
    // pre-checks say that reading failed.
    std::optional<qx::WriteCause> LoadFailure;
    // Whether an operation named `operation` may start; `message` holds the reason when not.
    // Past the upload deadline the client is locked in the database.
    [[nodiscard]] bool prevCheck(const QString &operation, QString &message);

    void SetRTP_ID(const QString &v) { RTP_ID = v; }
    void SetRTP_NAME(const QString &v) { RTP_NAME = v; }
    void SetRTP_IDENTIFYID(const QString &v) { RTP_IDENTIFYID = v; }
    void SetINVOICE_DOT(const QString &v) { INVOICE_DOT = v; }
    void SetBTO_ID(const QString &v) { BTO_ID = v; }
    void SetBTO_NAME(const QString &v) { BTO_NAME = v; }
    void SetBUYERNAME(const QString &v) { BUYERNAME = v; }
    void SetBUYERID(const QString &v) { BUYERID = v; }
    void SetINVOICE_LIMMIT(const QDateTime &v) { INVOICE_LIMMIT = v; }
    void SetCCLS_SUMTOTAL(Currency v) { CCLS_SUMTOTAL = v; }
    void SetINVOICE_DOTNAME(const QString &v) { INVOICE_DOTNAME = v; }
    void SetMoneyType(int v) { MoneyType = v; }
    void SetMax_Page(int v) { Max_Page = v; }
    void SetIfLockInvoiceMakeout_WBZL(int v) { IfLockInvoiceMakeout_WBZL = v; }
    // Where the lock state is shown (the main window's status pane); may stay unset.
    void SetLockLabel(QLabel *label) { LockLabel = label; }

    // The invoice connection of the context.
    db::Connection &Connection();

    QString RTP_ID, RTP_NAME, RTP_IDENTIFYID, INVOICE_DOT, BTO_ID, BTO_NAME, BUYERNAME, BUYERID;
    QDateTime INVOICE_LIMMIT;  // the upload deadline: the stored day at 23:59:59
    Currency CCLS_SUMTOTAL;    // the largest amount allowed on one invoice
    QString INVOICE_DOTNAME;
    int MoneyType = 0;
    int Max_Page = 0;
    int IfLockInvoiceMakeout_WBZL = 0;
    std::unique_ptr<R_LOCKINVOICE> LockInvoice;  // none: the client is not initialised
    std::vector<TTRADETYPERec> TradeTypeList;
    std::vector<TITEMTYPERec> ItemTypeList;
    std::vector<TINVOICEWRITERec> InvoiceWriteList;
    std::vector<TSubConfirmRec> SubConfirmList;
    std::vector<TTInvoiceRec> CurInUseSellList;  // item 0 is the selling list in use
    QPointer<QLabel> LockLabel;

    // Captions of the lock state.
    static QString lockedCaption();
    static QString unlockedCaption();

private:
    int loadLock(db::Connection &c);
    int loadTradeTypes(db::Connection &c);
    int loadItemTypes(db::Connection &c);
    int loadInvoiceWrites(db::Connection &c);
    int loadApproval(db::Connection &c);
    int loadSubConfirms(db::Connection &c);
    int loadSellLists(db::Connection &c);
    int loadSettings(db::Connection &c);
    void showLockState();
    void clearLists();

    std::function<db::Connection &()> connection_;
};

// The lots an issue may draw its number from; the issue pre-check refuses a lot in use of another
// kind with a text that names the screen to use instead.
enum class IssueLots {
    Ordinary,     // an ordinary invoice: neither the hand-written service kind "P7111" nor a real-estate list
    Reversal,     // a reversal invoice: not the hand-written service kind
    HandWritten,  // a hand-written invoice: only the hand-written service kind
    Any,          // the reversal of a hand-written invoice: no kind test
};

// The issue pre-check: initialised, not locked, upload deadline not passed (the client is then
// locked), clock not earlier than the last issue, a selling list of the kind `lots` allows in use,
// its current number inside the list and in stock (the list is moved on through the stock book
// first, in a transaction of its own, and the context reloaded). False with the reason in `message`.
[[nodiscard]] bool invoiceIssuePrevCheck(TInvoiceTrans &trans, QString &message, IssueLots lots = IssueLots::Ordinary);
// The same for a form's context, none meaning not initialised.
[[nodiscard]] bool invoiceIssuePrevCheck(TInvoiceTrans *trans, QString &message, IssueLots lots);

// Whether the lot's current number lies inside the lot.
[[nodiscard]] bool currentInsideLot(const TTInvoiceRec &lot);
// Whether the context holds what the database holds: a context whose last load could not read is
// read again; false with "数据库异常错误！" and the cause in `message` while that still fails.
[[nodiscard]] bool contextReadable(TInvoiceTrans &trans, QString &message);

// The last steps of every pre-check before an invoice is written from the lot in use (`lot`, its
// current number inside it): the stock book keeps the lot on its current number while that is in
// stock, else moves it on (a transaction of its own); the context is reloaded; the lot must still be
// there, its current number inside it and in stock. False with the reason in `message`. Database
// errors reach the caller.
[[nodiscard]] bool settleLotInUse(TInvoiceTrans &trans, const TTInvoiceRec &lot, QString &message);

struct TMENU {
    QString U_MENUID, U_MENUNAME;
};

class TUserRight {
public:
    TUserRight() = default;

    // Loads the operator's rights and row; true when the operator exists. A database that cannot
    // be read raises db::Error. Without his row (not found, or the read failed) the operator is an
    // ordinary one (USERTYPE "1") without any right.
    [[nodiscard]] bool GetUserRightFromDB(db::Connection &conn, const QString &userId);
    // Whether the operator holds the menu item.
    bool IfHaveRight(const QString &menuId) const;
    // Whether `typed` is the operator's password (PASSWORD holds the stored form, a hash).
    bool CheckPassword(const QString &typed) const;

    void SetUSERID(const QString &v) { USERID = v; }
    void SetUSERNAME(const QString &v) { USERNAME = v; }
    void SetUSERTYPE(const QString &v) { USERTYPE = v; }
    // The stored form of the password (as U_PASSWD holds it after a change).
    void SetPASSWORD(const QString &v) { PASSWORD = v; }
    void SetMENU(std::vector<TMENU> v) { MENU = std::move(v); }

    QString USERID, USERNAME, PASSWORD, USERTYPE;
    std::vector<TMENU> MENU;
};

// Three lists that nothing fills.
class myTClientInvoiceInfo {
public:
    void SetvouchItemList(QVariantList v) { vouchItemList = std::move(v); }
    void SetClientInvoiceList(QVariantList v) { ClientInvoiceList = std::move(v); }
    void SetclearItemList(QVariantList v) { clearItemList = std::move(v); }
    QVariantList vouchItemList, ClientInvoiceList, clearItemList;
};

}  // namespace qx::common
