#include "qx/common/InvoiceTrans.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceClientStore.h"
#include "qx/common/InvoiceCommon.h"
#include "services/InvoiceInternal.h"
#include "qx/db/RowMap.h"
#include "qx/ui/Dialogs.h"

#include <QLabel>
#include <QPalette>

namespace qx::common {

namespace {
using invoice_detail::parseNumber;

bool deadlinePassed(const QDateTime &limit) {
    // A context without a deadline counts as past it.
    return !limit.isValid() || TInvoiceCommonClass::now() > limit;
}
}  // namespace

// ---------------------------------------------------------------- TInvoiceTrans

TInvoiceTrans::TInvoiceTrans(db::Connection &conn)
    : connection_([&conn]() -> db::Connection & { return conn; }) {}

TInvoiceTrans::TInvoiceTrans(TDM_DB &dm) : connection_([&dm]() -> db::Connection & { return dm.AC_Sys_Invoice(); }) {}

TInvoiceTrans::~TInvoiceTrans() = default;

db::Connection &TInvoiceTrans::Connection() { return connection_(); }

QString TInvoiceTrans::lockedCaption() { return QStringLiteral("发票信息已锁定"); }
QString TInvoiceTrans::unlockedCaption() { return QStringLiteral("发票信息未锁定"); }

void TInvoiceTrans::clearLists() {
    TradeTypeList.clear();
    ItemTypeList.clear();
    InvoiceWriteList.clear();
    SubConfirmList.clear();
    CurInUseSellList.clear();
}

int TInvoiceTrans::PRefresh() {
    clearLists();
    return LoadFromDB();
}

bool TInvoiceTrans::refreshAfterChange() {
    PRefresh();
    if (!LoadFailure) return true;
    ui::dialogs().warn(qx::withCause(QStringLiteral("发票信息读取失败！"), *LoadFailure));
    return false;
}

int TInvoiceTrans::LoadFromDB() {
    // A step whose read failed on the disk or the database leaves its cause behind (db::Error).
    qx::setLastWriteCause(qx::WriteCause::None);
    LoadFailure.reset();
    const auto failed = [this](qx::WriteCause cause) {
        if (cause != qx::WriteCause::None) LoadFailure = cause;
    };
    try {
        db::Connection &c = Connection();
        using Step = int (TInvoiceTrans::*)(db::Connection &);
        static const Step steps[] = {&TInvoiceTrans::loadLock,          &TInvoiceTrans::loadTradeTypes,
                                     &TInvoiceTrans::loadItemTypes,     &TInvoiceTrans::loadInvoiceWrites,
                                     &TInvoiceTrans::loadApproval,      &TInvoiceTrans::loadSubConfirms,
                                     &TInvoiceTrans::loadSellLists,     &TInvoiceTrans::loadSettings};
        for (Step s : steps) {
            const int r = (this->*s)(c);
            if (r == 1) continue;
            if (r < 0) failed(qx::lastWriteCause());
            return 0;
        }
        return 1;
    } catch (const std::exception &e) {
        // caught: -1 fails the load; its cause is said through `failed`
        failed(db::causeOf(e));
        return -1;
    }
}

int TInvoiceTrans::loadLock(db::Connection &c) {
    // A lock row that cannot be read is not taken for a client never initialised: the one known
    // stays, and the load fails.
    std::optional<R_LOCKINVOICE> row;
    try {
        row = InvoiceClientStore(c).lock();
    } catch (const db::Error &) {
        // caught: -1 fails the load, which says it with the cause the database left in lastWriteCause; the lock known stays
        return -1;
    }
    if (row) {
        if (!LockInvoice) LockInvoice = std::make_unique<R_LOCKINVOICE>();
        *LockInvoice = std::move(*row);
    } else {
        LockInvoice.reset();
    }
    showLockState();
    return 1;
}

void TInvoiceTrans::showLockState() {
    // The pane is optional: a context without one loads all the same.
    if (!LockLabel) return;
    const bool locked = LockInvoice && LockInvoice->CNLI_UNLOCKSTATUS == QLatin1String("1");
    LockLabel->setText(locked ? lockedCaption() : unlockedCaption());
    QPalette p = LockLabel->palette();
    p.setColor(QPalette::WindowText, locked ? QColor(Qt::red) : QColor(Qt::blue));
    LockLabel->setPalette(p);
}

namespace {
// Runs one read of the store, appending its rows to `list`: 1, or -1 when the database fails.
template <class R>
int append(std::vector<R> &list, std::vector<R> (InvoiceClientStore::*read)(), db::Connection &c) {
    try {
        InvoiceClientStore store(c);
        for (R &r : (store.*read)()) list.push_back(std::move(r));
        return 1;
    } catch (const db::Error &) {
        // caught: -1 fails the load, which says it with the cause the database left in lastWriteCause
        return -1;
    }
}
}  // namespace

int TInvoiceTrans::loadTradeTypes(db::Connection &c) {
    return append(TradeTypeList, &InvoiceClientStore::tradeTypes, c);
}

int TInvoiceTrans::loadItemTypes(db::Connection &c) { return append(ItemTypeList, &InvoiceClientStore::itemTypes, c); }

int TInvoiceTrans::loadInvoiceWrites(db::Connection &c) {
    return append(InvoiceWriteList, &InvoiceClientStore::invoiceWrites, c);
}

int TInvoiceTrans::loadApproval(db::Connection &c) {
    try {
        const std::optional<TConfirmRec> r = InvoiceClientStore(c).approval();
        if (!r) return 2;
        SetRTP_ID(r->RTP_ID);
        SetRTP_NAME(r->RTP_NAME);
        SetRTP_IDENTIFYID(r->RTP_IDENTIFYID);
        SetINVOICE_DOT(r->INVOICE_DOT);
        SetBTO_ID(r->BTO_ID);
        SetBTO_NAME(r->BTO_NAME);
        SetBUYERNAME(r->BUYERNAME);
        SetBUYERID(r->BUYERID);
        // The deadline is the last moment of the stored day.
        const QDateTime stored = TInvoiceCommonClass::StrToDateTimeX(r->INVOICE_LIMMIT);
        SetINVOICE_LIMMIT(stored.isValid() ? QDateTime(stored.date(), QTime(23, 59, 59, 0)) : QDateTime());
        SetCCLS_SUMTOTAL(r->CCLS_SUMTOTAL);
        SetINVOICE_DOTNAME(r->INVOICE_DOTNAME);
        return 1;
    } catch (const db::Error &) {
        // caught: -1 fails the load, which says it with the cause the database left in lastWriteCause
        return -1;
    }
}

int TInvoiceTrans::loadSubConfirms(db::Connection &c) {
    return append(SubConfirmList, &InvoiceClientStore::approvedKinds, c);
}

int TInvoiceTrans::loadSellLists(db::Connection &c) {
    return append(CurInUseSellList, &InvoiceClientStore::sellListsInUse, c);
}

int TInvoiceTrans::loadSettings(db::Connection &c) {
    // All three are read before any is set: a setting that is not a number, or that cannot be read,
    // leaves all as they were (a read that fails is never taken for a setting not made).
    auto read = [&c](const char *name, int fallback) {
        const QString v = TInvoiceCommonClass::ReadSystemSetInfo(c, QString::fromLatin1(name)).trimmed();
        if (v.isEmpty()) return fallback;
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok) throw db::Error(QStringLiteral("setting %1 is not a number").arg(QString::fromLatin1(name)));
        return n;
    };
    const int moneyType = read("MONEYTYPE", 0);
    const int maxPage = read("MAX_PAGE", 200);
    const int lockWbzl = read("IfLockInvoiceMakeout_WBZL", 0);
    SetMoneyType(moneyType);
    SetMax_Page(maxPage);
    SetIfLockInvoiceMakeout_WBZL(lockWbzl);
    return 1;
}

bool TInvoiceTrans::prevCheck(const QString &operation, QString &message) {
    message.clear();
    if (!LockInvoice) {
        message = QStringLiteral("尚未初始化，不能") + operation + QStringLiteral("！");
        return false;
    }
    if (LockInvoice->CNLI_UNLOCKSTATUS == QLatin1String("1")) {
        message = QStringLiteral("客户端已锁定，不能") + operation + QStringLiteral("！");
        return false;
    }
    if (deadlinePassed(INVOICE_LIMMIT)) {
        message = TInvoiceCommonClass::lockAfterDeadline(
            Connection(), QStringLiteral("当前日期大于客户端上传时限，不能") + operation + QStringLiteral("！"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the issue pre-check

bool currentInsideLot(const TTInvoiceRec &lot) {
    qint64 cur = 0, start = 0, end = 0;
    return parseNumber(lot.CNSL_CURRENTINVOICECODE, cur) && parseNumber(lot.CNSL_INVOICENOSTART, start) &&
           parseNumber(lot.CNSL_INVOICENOEND, end) && start <= cur && cur <= end;
}

bool contextReadable(TInvoiceTrans &trans, QString &message) {
    if (trans.LoadFailure) trans.PRefresh();
    if (!trans.LoadFailure) return true;
    message = qx::withCause(QStringLiteral("数据库异常错误！"), *trans.LoadFailure);
    return false;
}

bool settleLotInUse(TInvoiceTrans &trans, const TTInvoiceRec &lot, QString &message) {
    {
        db::Connection &c = trans.Connection();
        db::Transaction t(c);
        // A move the database refuses reaches the caller, which says it with its cause: the lot
        // would otherwise be judged by a current number that was never moved on.
        T_InvoiceAccount account(c);
        account.f_SetNewaccount(lot.ZBI_INVOICECODE, lot.ZIC_INVOICECODE, lot.CNSL_CURRENTINVOICECODE,
                                lot.CNSL_CURRENTINVOICECODE, 1, 0, 1);
        t.commit();
    }
    trans.PRefresh();
    // A context that could not be read again has no lot to judge by: that is said, not "no lot".
    if (trans.LoadFailure) {
        message = qx::withCause(QStringLiteral("数据库异常错误！"), *trans.LoadFailure);
        return false;
    }
    if (trans.CurInUseSellList.empty()) {
        message = QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！");
        return false;
    }
    const TTInvoiceRec moved = trans.CurInUseSellList.front();
    if (!currentInsideLot(moved)) {
        message = QStringLiteral("当前发票号码不在号段内，请在发票资源管理中重新设置！");
        return false;
    }
    T_InvoiceAccount account(trans.Connection());
    if (account
            .f_getoutaccount(moved.ZBI_INVOICECODE, moved.ZIC_INVOICECODE, moved.CNSL_CURRENTINVOICECODE,
                             moved.CNSL_CURRENTINVOICECODE, 1, 0, 1)
            .empty()) {
        message = QStringLiteral("发票资源已用完，不能开票");
        return false;
    }
    return true;
}

namespace {
// The refusal of a lot in use that `lots` does not allow, or an empty text.
QString lotKindRefusal(const TTInvoiceRec &lot, IssueLots lots) {
    const bool handWritten = lot.ZBI_INVOICECODE == QLatin1String("P7111");
    switch (lots) {
    case IssueLots::Ordinary:
        if (handWritten)
            return QStringLiteral("当前启用号段是\"服务（百元）发票\",请使用\"手工发票录入\"功能开具发票！");
        if (lot.CSEL_SELLTYPE.trimmed() == QLatin1String("7"))
            return QStringLiteral("当前启用号段是\"销售不动产网络发票\",请使用\"网络发票开具\"功能开具发票！");
        return {};
    case IssueLots::Reversal:
        if (handWritten)
            return QStringLiteral("当前启用号段是\"服务（百元）发票\",请使用\"手工发票录入\"功能开具冲销票！");
        return {};
    case IssueLots::HandWritten:
        if (!handWritten)
            return QStringLiteral(
                "当前启用号段不是\"服务（百元）发票\",请在发票资源管理中启用\"服务（百元）发票\"！");
        return {};
    case IssueLots::Any:
        return {};
    }
    return {};
}
}  // namespace

bool invoiceIssuePrevCheck(TInvoiceTrans &trans, QString &message, IssueLots lots) {
    message.clear();
    // Nothing is judged by what could not be read.
    if (!contextReadable(trans, message)) return false;
    if (!trans.LockInvoice) {
        message = QStringLiteral("尚未初始化，不能开票！");
        return false;
    }
    if (trans.LockInvoice->CNLI_UNLOCKSTATUS == QLatin1String("1")) {
        message = QStringLiteral("客户端已锁定，不能开票！");
        return false;
    }
    try {
        const QDateTime now = TInvoiceCommonClass::now();
        if (deadlinePassed(trans.INVOICE_LIMMIT)) {
            message = TInvoiceCommonClass::lockAfterDeadline(trans.Connection(),
                                                             QStringLiteral("当前日期大于客户端上传时限，不能开票"));
            return false;
        }
        const QDateTime lastIssue =
            TInvoiceCommonClass::fGetLastEditTime(trans.Connection(), QStringLiteral("CUL_FILECODE"));
        if (lastIssue.isValid() && now < lastIssue) {
            message = QStringLiteral("开票时间小于上次开票时间");
            return false;
        }
        if (trans.CurInUseSellList.empty()) {
            message = QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！");
            return false;
        }
        const TTInvoiceRec lot = trans.CurInUseSellList.front();
        message = lotKindRefusal(lot, lots);
        if (!message.isEmpty()) return false;
        if (!currentInsideLot(lot)) {
            message = QStringLiteral("当前发票号码不在号段内，请在发票资源管理中重新设置！");
            return false;
        }
        return settleLotInUse(trans, lot, message);
    } catch (const db::Error &e) {
        // Without a readable invoice database nothing may be issued; the operator is told it
        // failed and why (an empty stock has its own message).
        if (message.isEmpty()) message = db::withCause(QStringLiteral("数据库异常错误！"), e);
        return false;
    }
}

bool invoiceIssuePrevCheck(TInvoiceTrans *trans, QString &message, IssueLots lots) {
    if (!trans) {
        message = QStringLiteral("尚未初始化，不能开票！");
        return false;
    }
    return invoiceIssuePrevCheck(*trans, message, lots);
}

// ---------------------------------------------------------------- TUserRight

namespace {
const db::RowMap<TMENU> &menuColumns() {
    static const db::RowMap<TMENU> map{{"U_MENUID", &TMENU::U_MENUID}, {"U_MENUNAME", &TMENU::U_MENUNAME}};
    return map;
}

// The operator's own columns of U_USER.
const db::RowMap<TUserRight> &operatorColumns() {
    using R = TUserRight;
    static const db::RowMap<R> map{{"U_USERID", &R::USERID},
                                   {"U_USERNAME", &R::USERNAME},
                                   {"U_USERTYPE", &R::USERTYPE},
                                   {"U_PASSWD", &R::PASSWORD}};
    return map;
}
}  // namespace

bool TUserRight::GetUserRightFromDB(db::Connection &conn, const QString &userId) {
    // Until the operator's row is read he stands as an ordinary operator without any right: a
    // read that fails (db::Error reaches the caller) or finds no row leaves neither the
    // administrator's standing nor the rights or row of an operator read before.
    MENU.clear();
    USERID = userId;
    USERNAME.clear();
    PASSWORD.clear();
    USERTYPE = QStringLiteral("1");
    db::Query rights(conn, QStringLiteral("select a.U_USERID, b.U_MENUID, b.U_MENUNAME from U_RIGHT a, U_MENU b "
                                          "where a.U_MENUID=b.U_MENUID and a.U_USERID=:ID order by a.rowid"));
    rights.bind(QStringLiteral("ID"), userId);
    MENU = menuColumns().readAll(rights);
    db::Query user(conn, QStringLiteral("select * from U_USER where U_USERID=:ID"));
    user.bind(QStringLiteral("ID"), userId).open();
    if (user.eof()) return false;
    operatorColumns().read(user, *this);
    return true;
}

bool TUserRight::IfHaveRight(const QString &menuId) const {
    for (const TMENU &m : MENU)
        if (m.U_MENUID == menuId) return true;
    return false;
}

bool TUserRight::CheckPassword(const QString &typed) const { return verifyOperatorPassword(PASSWORD, typed); }

}  // namespace qx::common
