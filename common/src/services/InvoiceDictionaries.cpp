// Invoice services: the dictionaries, the currencies and payment types, and the operators.
#include "services/InvoiceInternal.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/ui/Dialogs.h"

namespace qx::common {

using namespace invoice_detail;

// ---------------------------------------------------------------- dictionaries

namespace {
// Reads lookup lists and single values for invoices from the database: dictionary entries,
// currencies and their exchange rates, payment types, and operator accounts. Each lookup binds its
// inputs into a parameterized query and returns one column as a list, a newline-joined string, a
// single value or a count test. Dictionary and payment-type lookups use invoiceConnection(), while
// currency and most operator methods run on a caller-supplied connection. dictColumn walks
// SYS_DICT_ENTRY rows of one type in SORTNO then rowid order, and can drop the price-type entry
// whose DICTID is "5". Writes catch db::Error and answer false instead of rethrowing.
QStringList dictColumn(const QString &dictType, const QString &col, bool leaveOutPriceType5) {
    db::Connection &c = invoiceConnection();
    QStringList out;
    db::Query q(c, QStringLiteral("select DICTID, DICTNAME from SYS_DICT_ENTRY where DICTTYPEID=:TYPE "
                                  "order by SORTNO, rowid"));
    q.bind(QStringLiteral("TYPE"), dictType);
    for (q.open(); !q.eof(); q.next()) {
        if (leaveOutPriceType5 && dictType == QLatin1String("dict_pricetype") &&
            q.text(QStringLiteral("DICTID")) == QLatin1String("5"))
            continue;
        out << q.text(col);
    }
    return out;
}
}  // namespace

QStringList TInvoiceCommonClass::GetAllDictIdByType(const QString &dictType) {
    return dictColumn(dictType, QStringLiteral("DICTID"), false);
}

QStringList TInvoiceCommonClass::GetAllDictNameByType(const QString &dictType) {
    return dictColumn(dictType, QStringLiteral("DICTNAME"), false);
}

QString TInvoiceCommonClass::GetAllDictIdStrByType(const QString &dictType) {
    return joinedLines(dictColumn(dictType, QStringLiteral("DICTID"), false), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetAllDictNameStrByType(const QString &dictType) {
    // This is the only caller that passes true, so for "dict_pricetype" the entry with DICTID "5"
    // is missing here but present in GetAllDictIdStrByType. Line positions in the two strings then
    // stop matching from that entry onward.
    return joinedLines(dictColumn(dictType, QStringLiteral("DICTNAME"), true), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetDictByTypeAndId(const QString &dictType, const QString &id) {
    db::Connection &c = invoiceConnection();
    return onlyValue(c, QStringLiteral("select DICTNAME from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTID=:ID"),
                     {{QStringLiteral("TYPE"), dictType}, {QStringLiteral("ID"), id}}, QStringLiteral("DICTNAME"));
}

QString TInvoiceCommonClass::GetDictByTypeAndName(const QString &dictType, const QString &name) {
    db::Connection &c = invoiceConnection();
    return onlyValue(c, QStringLiteral("select DICTID from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTNAME=:NAME"),
                     {{QStringLiteral("TYPE"), dictType}, {QStringLiteral("NAME"), name}}, QStringLiteral("DICTID"));
}

// ---------------------------------------------------------------- currencies and payment types

QStringList TInvoiceCommonClass::GetAllMCT_NAMEStrList(db::Connection &conn) {
    // The bound YUAN value drops the currency named "人民币元" from the list, so only other currencies
    // are offered. Rows come in insertion (rowid) order.
    return column(conn, QStringLiteral("select MCT_NAME from ZN_CURRENCYTYPE where MCT_NAME<>:YUAN order by rowid"),
                  {{QStringLiteral("YUAN"), QStringLiteral("人民币元")}}, QStringLiteral("MCT_NAME"));
}

QString TInvoiceCommonClass::GetAllMCT_NAME(db::Connection &conn) {
    return joinedLines(GetAllMCT_NAMEStrList(conn), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetMCT_ID(const QString &name, db::Connection &conn) {
    return onlyValue(conn, QStringLiteral("select MCT_ID from ZN_CURRENCYTYPE where MCT_NAME=:NAME"),
                     {{QStringLiteral("NAME"), name}}, QStringLiteral("MCT_ID"));
}

QString TInvoiceCommonClass::GetMCT_NAME(const QString &id, db::Connection &conn) {
    return onlyValue(conn, QStringLiteral("select MCT_NAME from ZN_CURRENCYTYPE where MCT_ID=:ID"),
                     {{QStringLiteral("ID"), id}}, QStringLiteral("MCT_NAME"));
}

bool TInvoiceCommonClass::IsMCT_VALID(const QString &id, db::Connection &conn) {
    return countOf(conn, QStringLiteral("select count(*) from ZN_CURRENCYTYPE where MCT_ID=:ID"),
                   {{QStringLiteral("ID"), id}}) > 0;
}

double TInvoiceCommonClass::GetHLByMCT_Id(const QString &id, db::Connection &conn) {
    // When several history rows exist for one MCT_ID, the first by rowid supplies the rate.
    db::Query q(conn, QStringLiteral("select MCT_VALUE from ZN_MCTHISTORY where MCT_ID=:ID order by rowid"));
    q.bind(QStringLiteral("ID"), id).open();
    // A currency with no history row yields 0.0, not an error, so callers cannot tell "no rate"
    // from a stored rate of zero.
    return q.eof() ? 0.0 : q.number(QStringLiteral("MCT_VALUE"));
}

void TInvoiceCommonClass::storeExchangeRate(const QString &id, double rate, db::Connection &conn) {
    // The date is stored as text in yyyy-MM-dd form, for example "2024-03-05", so the row records
    // only the day of the last change.
    const QString today = now().toString(QStringLiteral("yyyy-MM-dd"));
    // The count check and the following insert or update share one transaction, and the write only
    // becomes permanent at commit().
    db::Transaction t(conn);
    db::Query count(conn, QStringLiteral("select count(*) from ZN_MCTHISTORY where MCT_ID=:ID"));
    count.bind(QStringLiteral("ID"), id);
    // With no row yet, a first row is inserted. Otherwise the update rewrites every row of that
    // MCT_ID, so this method keeps the rate and date current rather than adding history.
    if (count.scalar().toLongLong() == 0) {
        db::Query q(conn, QStringLiteral("insert into ZN_MCTHISTORY (MCT_ID, MCT_VALUE, MCT_DATE) values (:ID, :RATE, :DAY)"));
        q.bind(QStringLiteral("ID"), id).bind(QStringLiteral("RATE"), rate).bind(QStringLiteral("DAY"), today).exec();
    } else {
        db::Query q(conn, QStringLiteral("update ZN_MCTHISTORY set MCT_VALUE=:RATE, MCT_DATE=:DAY where MCT_ID=:ID"));
        q.bind(QStringLiteral("ID"), id).bind(QStringLiteral("RATE"), rate).bind(QStringLiteral("DAY"), today).exec();
    }
    t.commit();
}

bool TInvoiceCommonClass::SetHLByMCT_Id(const QString &id, double rate, db::Connection &conn) {
    try {
        // storeExchangeRate throws db::Error on failure, and that is turned into a warning dialog
        // and false here.
        storeExchangeRate(id, rate, conn);
        return true;
    } catch (const db::Error &e) {
        // The invoice goes on with the rate typed; the remembered rate stays the older one.
        ui::dialogs().warn(db::withCause(QStringLiteral("汇率保存失败！"), e));
        return false;
    }
}

QString TInvoiceCommonClass::GetAllPayTypeStr() {
    db::Connection &c = invoiceConnection();
    return joinedLines(column(c, QStringLiteral("select PAYTYPENAME from ZN_PAYTYPE order by rowid"), {},
                              QStringLiteral("PAYTYPENAME")),
                       QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetPayTypeIdByName(const QString &name) {
    db::Connection &c = invoiceConnection();
    // Payment type names are not assumed unique. firstValue is used together with rowid ordering,
    // so the earliest row wins.
    return firstValue(c, QStringLiteral("select PAYTYPEID from ZN_PAYTYPE where PAYTYPENAME=:NAME order by rowid"),
                      {{QStringLiteral("NAME"), name}}, QStringLiteral("PAYTYPEID"));
}

QString TInvoiceCommonClass::GetPayTypeName(const QString &id) {
    db::Connection &c = invoiceConnection();
    return firstValue(c, QStringLiteral("select PAYTYPENAME from ZN_PAYTYPE where PAYTYPEID=:ID order by rowid"),
                      {{QStringLiteral("ID"), id}}, QStringLiteral("PAYTYPENAME"));
}

// ---------------------------------------------------------------- operators

namespace {
QStringList usersOfType(db::Connection &conn, const QString &type) {
    return column(conn, QStringLiteral("select U_USERNAME from U_USER where U_USERTYPE=:TYPE order by rowid"),
                  {{QStringLiteral("TYPE"), type}}, QStringLiteral("U_USERNAME"));
}
}  // namespace

QStringList TInvoiceCommonClass::GetAllUser(db::Connection &conn) {
    // GetAllUser lists U_USERTYPE "1" and GetAllUserWP lists "2". Type "0" accounts, which
    // U_Logined checks, appear in neither list.
    return usersOfType(conn, QStringLiteral("1"));
}

QStringList TInvoiceCommonClass::GetAllUserWP(db::Connection &conn) {
    return usersOfType(conn, QStringLiteral("2"));
}

QString TInvoiceCommonClass::GetAllUserStr(db::Connection &conn) {
    return joinedLines(GetAllUser(conn), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetAllUserStrWP(db::Connection &conn) {
    return joinedLines(GetAllUserWP(conn), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetUserID(const QString &userName, db::Connection &conn) {
    return onlyValue(conn, QStringLiteral("select U_USERID from U_USER where U_USERNAME=:NAME"),
                     {{QStringLiteral("NAME"), userName}}, QStringLiteral("U_USERID"));
}

bool TInvoiceCommonClass::U_Logined(const QString &userId, const QString &password) {
    // The prompt only appears when both fields are empty. With just one empty, the query still
    // runs and an empty id or password simply fails to match.
    if (userId.isEmpty() && password.isEmpty()) {
        ui::dialogs().showMessage(QStringLiteral("请输入用户名密码！"));
        return false;
    }
    bool ok = false;
    // Only accounts with U_USERTYPE '0' can log in here. The stored value is compared through
    // verifyOperatorPassword, not by equality in SQL.
    db::Query q(invoiceConnection(), QStringLiteral("select U_PASSWD from U_USER where U_USERID=:ID and U_USERTYPE='0'"));
    q.bind(QStringLiteral("ID"), userId);
    // The loop stops at the first row whose stored password verifies, so duplicate rows for one id
    // do not need to agree.
    for (q.open(); !ok && !q.eof(); q.next()) ok = verifyOperatorPassword(q.text(QStringLiteral("U_PASSWD")), password);
    if (!ok) ui::dialogs().showMessage(QStringLiteral("用户名密码错误！"));
    return ok;
}

bool TInvoiceCommonClass::SetAdminUser(const QString &taxpayerId, db::Connection &conn) {
    try {
        // Setting U_USERTYPE to '0' makes the admin account one that U_Logined accepts, and this
        // ties it to the given taxpayer. If no 'admin' row exists, the update is still reported as
        // success.
        db::Query q(conn, QStringLiteral("update U_USER set RTP_ID=:ID, U_USERTYPE='0', U_USERSTATUS='0' where U_USERID='admin'"));
        q.bind(QStringLiteral("ID"), taxpayerId).exec();
        return true;
    } catch (const db::Error &) {
        // caught: false fails the write; its cause stays in lastWriteCause for the caller's message
        return false;
    }
}

bool TInvoiceCommonClass::ResetPassWd(const QString &password, db::Connection &conn) {
    try {
        db::Query q(conn, QStringLiteral("update U_USER set U_PASSWD=:PASSWD where U_USERID='admin'"));
        // The password is stored through hashOperatorPassword, which matches the form
        // verifyOperatorPassword reads back in U_Logined.
        q.bind(QStringLiteral("PASSWD"), hashOperatorPassword(password));
        // Unlike SetAdminUser, this returns true only when exec() returns a positive count, so a
        // missing 'admin' row gives false.
        return q.exec() > 0;
    } catch (const db::Error &) {
        // caught: false fails the write; its cause stays in lastWriteCause for the caller's message
        return false;
    }
}

QString TInvoiceCommonClass::GetTaxPWD(const QString &taxpayerId) {
    // With no DM_DB, this throws db::Error instead of returning an empty value. It reads U_USERS
    // through DM_DB->AC_CON(), not the invoice connection or a passed one.
    if (!DM_DB) throw db::Error(QStringLiteral("no data module"));
    return firstValue(DM_DB->AC_CON(), QStringLiteral("select U_PASSWD from U_USERS where RTP_ID=:ID"),
                      {{QStringLiteral("ID"), taxpayerId}}, QStringLiteral("U_PASSWD"));
}

bool TInvoiceCommonClass::IsHasTaxPayer(const QString &taxpayerId, db::Connection &conn) {
    // Any positive count counts as present, so duplicate RTP_ID rows still give true.
    return countOf(conn, QStringLiteral("select count(*) from R_TAXPAYER where RTP_ID=:ID"),
                   {{QStringLiteral("ID"), taxpayerId}}) > 0;
}

}  // namespace qx::common
