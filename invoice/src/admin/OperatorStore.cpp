// The SQL of the operator and rights forms, on the taxpayer's invoice database.
#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/db/RowMap.h"
#include "qx/invoice/Operators.h"

namespace qx::invoice {

namespace {
// Maps each column name of the operator query to the OperatorRow member it fills. The map is a
// function-local static, so it is built on the first call and the same object is returned by
// reference on every later call.
const db::RowMap<OperatorRow> &operatorColumns() {
    using R = OperatorRow;
    // The two Us_ columns are not stored in U_USER. They are the label columns that the case
    // expressions in list() compute, so this map only fits rows read through list().
    static const db::RowMap<R> map{
        {"U_USERID", &R::U_USERID},         {"U_USERNAME", &R::U_USERNAME},     {"RTP_ID", &R::RTP_ID},
        {"U_MOBIL", &R::U_MOBIL},           {"U_EMAIL", &R::U_EMAIL},           {"U_DEPARTMENT", &R::U_DEPARTMENT},
        {"U_PASSWD", &R::U_PASSWD},         {"U_USERTYPE", &R::U_USERTYPE},     {"U_USERSTATUS", &R::U_USERSTATUS},
        {"Us_USERSTATUS", &R::Us_USERSTATUS}, {"Us_USERSTYPE", &R::Us_USERSTYPE},
    };
    return map;
}

// Maps the two U_MENU columns that menus() reads into each MenuItem.
const db::RowMap<MenuItem> &menuColumns() {
    static const db::RowMap<MenuItem> map{{"U_MENUID", &MenuItem::U_MENUID}, {"U_MENUNAME", &MenuItem::U_MENUNAME}};
    return map;
}
}  // namespace

// Reads every column of U_USER plus two computed label columns, in rowid order. The where text is
// spliced in as it stands, just before the order by, so it must be empty or a complete where
// clause. For example, grantees() passes "where a.U_USERTYPE<>'0'".
std::vector<OperatorRow> OperatorStore::list(const QString &where) {
    // Status "0" is labelled 正常 and any other status 注销. Types "0" and "1" get their own labels,
    // and every other type value falls to the third label.
    db::Query q(conn_, QStringLiteral("select case when a.U_USERSTATUS='0' then '正常' else '注销' end as Us_USERSTATUS, "
                                      "case when a.U_USERTYPE='0' then '系统管理员' when a.U_USERTYPE='1' then '发票操作员' "
                                      "else '网票操作员' end as Us_USERSTYPE, a.* from U_USER a %1 order by a.rowid")
                           .arg(where));
    return operatorColumns().readAll(q);
}

// Every operator, including type "0", in the same order the form's grid shows them.
std::vector<OperatorRow> OperatorStore::operators() { return list(QString()); }

// Every operator whose type is not "0". These are the operators the rights form lists for
// granting.
std::vector<OperatorRow> OperatorStore::grantees() { return list(QStringLiteral("where a.U_USERTYPE<>'0'")); }

// Proposes the next id as three zero-padded digits after the highest U_USERID among types other
// than "0" and "2". It returns "001" when there is no such id, and an empty string when the next
// number would pass 999. It throws ConvertError when the highest id is not a number. Example: a
// highest id of "041" gives 41 + 1 = 42, which becomes "042".
QString OperatorStore::nextId() {
    db::Query q(conn_, QStringLiteral("select max(U_USERID) as primkey from U_USER where U_USERTYPE<>'0' and U_USERTYPE<>'2'"));
    q.open();
    // With no row, or with a blank value, highest stays empty and the numbering starts again at
    // "001".
    const QString highest = q.eof() ? QString() : q.text(QStringLiteral("primkey")).trimmed();
    if (highest.isEmpty()) return QStringLiteral("001");
    // A highest id that is no number gives no id: "001" again would name an operator twice.
    bool number = false;
    const int next = highest.toInt(&number, 10) + 1;
    if (!number) throw common::ConvertError(QStringLiteral("最大的操作员编号【%1】不是数字").arg(highest));
    // A highest id of "999" gives 1000, which no longer fits three digits. The empty result tells
    // the caller that no id is left.
    if (next > 999) return {};
    // The id is padded to width 3 with '0'. For example, 7 becomes "007".
    return QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
}

// True when any U_USER row has exactly this id, whatever its type or status.
bool OperatorStore::exists(const QString &userId) {
    db::Query q(conn_, QStringLiteral("select U_USERID from U_USER where U_USERID=:ID"));
    q.bind(QStringLiteral("ID"), userId).open();
    return !q.eof();
}

namespace {
// The columns the operator form enters, bound by name.
void bindEntered(db::Query &q, const OperatorRow &row, const QString &now) {
    // add() and change() both call this, so both SQL texts must use these same seven placeholder
    // names.
    q.bind(QStringLiteral("ID"), row.U_USERID)
        .bind(QStringLiteral("NAME"), row.U_USERNAME)
        .bind(QStringLiteral("RTP"), row.RTP_ID)
        .bind(QStringLiteral("MOBIL"), row.U_MOBIL)
        .bind(QStringLiteral("EMAIL"), row.U_EMAIL)
        .bind(QStringLiteral("DEPT"), row.U_DEPARTMENT)
        .bind(QStringLiteral("NOW"), now);
}
}  // namespace

// Inserts one operator in its own transaction. The password is stored only as the result of
// hashOperatorPassword, never as typed.
void OperatorStore::add(const OperatorRow &row, const QString &password, const QString &now) {
    db::Transaction t(conn_);
    db::Query q(conn_, QStringLiteral("insert into U_USER (U_USERID,U_USERNAME,RTP_ID,U_MOBIL,U_EMAIL,U_DEPARTMENT,U_PASSWD,"
                                      "U_USERTYPE,U_USERSTATUS,ZBTAX_DATE) values (:ID,:NAME,:RTP,:MOBIL,:EMAIL,:DEPT,:PWD,"
                                      ":TYPE,:STATUS,:NOW)"));
    bindEntered(q, row, now);
    // A new operator is an ordinary operator ("1") in use ("0").
    q.bind(QStringLiteral("PWD"), common::hashOperatorPassword(password))
        .bind(QStringLiteral("TYPE"), QStringLiteral("1"))
        .bind(QStringLiteral("STATUS"), QStringLiteral("0"))
        .exec();
    t.commit();
}

// Updates the six entered columns and the stamp. A new password goes through setPassword, which
// opens its own Transaction on the same connection while this one is still open.
void OperatorStore::change(const OperatorRow &row, const QString &password, const QString &now) {
    db::Transaction t(conn_);
    db::Query q(conn_, QStringLiteral("update U_USER set RTP_ID=:RTP, U_USERNAME=:NAME, U_MOBIL=:MOBIL, U_EMAIL=:EMAIL, "
                                      "ZBTAX_DATE=:NOW, U_DEPARTMENT=:DEPT where U_USERID=:ID"));
    bindEntered(q, row, now);
    q.exec();
    // An empty password leaves the stored hash untouched. If a non-empty one matches no row,
    // setPassword throws before this commit is reached.
    if (!password.isEmpty()) setPassword(row.U_USERID, password);
    t.commit();
}

// Deletes the operator and every right granted to him. Both deletes run before the single commit.
void OperatorStore::remove(const QString &userId) {
    db::Transaction t(conn_);
    db::Query user(conn_, QStringLiteral("delete from U_USER where U_USERID=:ID"));
    user.bind(QStringLiteral("ID"), userId).exec();
    db::Query rights(conn_, QStringLiteral("delete from U_RIGHT where U_USERID=:ID"));
    rights.bind(QStringLiteral("ID"), userId).exec();
    t.commit();
}

// The form passes "1" to cancel an operator and "0" to restore him. list() labels "0" as 正常 and
// every other status as 注销.
void OperatorStore::setStatus(const QString &userId, const QString &status) {
    db::Transaction t(conn_);
    db::Query q(conn_, QStringLiteral("update U_USER set U_USERSTATUS=:STATUS where U_USERID=:ID"));
    q.bind(QStringLiteral("STATUS"), status).bind(QStringLiteral("ID"), userId).exec();
    t.commit();
}

// True as soon as either table names the id.
bool OperatorStore::isUsed(const QString &userId) {
    // The issuing operator of an invoice, and the operator who recorded a deduction invoice.
    db::Query q(conn_, QStringLiteral("select CUL_INVOICEUSER from CN_UPINVOICEINFO where CUL_INVOICEUSER=:ID union "
                                      "select CUL_OTPID from CN_UPINVOICEINFODK where CUL_OTPID=:ID limit 1"));
    q.bind(QStringLiteral("ID"), userId).open();
    return !q.eof();
}

// Hashes the password, stores it and returns the stored hash so the caller can keep it. exec()
// must report exactly one changed row; otherwise this throws before the commit.
QString OperatorStore::setPassword(const QString &userId, const QString &password) {
    const QString stored = common::hashOperatorPassword(password);
    db::Transaction t(conn_);
    db::Query q(conn_, QStringLiteral("update U_USER set U_PASSWD=:PWD where U_USERID=:ID"));
    if (q.bind(QStringLiteral("PWD"), stored).bind(QStringLiteral("ID"), userId).exec() != 1)
        throw db::Error(QStringLiteral("no operator %1").arg(userId));
    t.commit();
    return stored;
}

// All menu rows, in rowid order; these are what the rights form lists.
std::vector<MenuItem> OperatorStore::menus() {
    db::Query q(conn_, QStringLiteral("select * from U_MENU order by rowid"));
    return menuColumns().readAll(q);
}

// The id is trimmed before binding. The menu ids come back in rowid order.
QStringList OperatorStore::grants(const QString &userId) {
    db::Query q(conn_, QStringLiteral("select U_MENUID from U_RIGHT where U_USERID=:ID order by rowid"));
    q.bind(QStringLiteral("ID"), userId.trimmed()).open();
    QStringList out;
    for (; !q.eof(); q.next()) out << q.text(QStringLiteral("U_MENUID"));
    return out;
}

// Replaces the operator's whole set of rights. It deletes every right he has, then inserts one row
// per entry of menuIds in list order, all under one commit. An empty list leaves him with no
// rights.
void OperatorStore::saveGrants(const QString &userId, const QStringList &menuIds, const QString &now) {
    db::Transaction t(conn_);
    db::Query del(conn_, QStringLiteral("delete from U_RIGHT where U_USERID=:ID"));
    del.bind(QStringLiteral("ID"), userId).exec();
    for (const QString &menu : menuIds) {
        db::Query ins(conn_, QStringLiteral("insert into U_RIGHT (U_USERID,U_MENUID,ZBTAX_DATE) values (:ID,:MENU,:NOW)"));
        ins.bind(QStringLiteral("ID"), userId).bind(QStringLiteral("MENU"), menu).bind(QStringLiteral("NOW"), now).exec();
    }
    t.commit();
}

}  // namespace qx::invoice
