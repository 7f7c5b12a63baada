/*
 * Reads and writes operator accounts in U_USERS through the store's connection conn_. The listings
 * read only rows whose U_USERTYPE is '1', and add writes every new user with that type. Two column
 * maps drive the SQL text: listed() gives the columns and reader for full rows, while entered()
 * gives the insert columns, parameters and update assignments for the editable fields. Both
 * password writes store the output of hashOperatorPassword, and checks go through
 * verifyOperatorPassword, which also accepts plain stored text.
 */
#include "qx/common/UserStore.h"

#include "qx/common/InvoiceCommon.h"

namespace qx::common {

// Includes U_USERID and U_USERSTATUS, which entered() leaves out, so listings show the id and
// status that add and change never write.
const db::RowMap<UserRec> &UserStore::listed() {
    using R = UserRec;
    static const db::RowMap<R> map{
        {"U_USERID", &R::U_USERID}, {"U_USERNAME", &R::U_USERNAME},     {"RTP_ID", &R::RTP_ID},
        {"U_NAME", &R::U_NAME},     {"U_MOBIL", &R::U_MOBIL},           {"U_EMAIL", &R::U_EMAIL},
        {"U_DEPARTMENT", &R::U_DEPARTMENT}, {"U_USERSTATUS", &R::U_USERSTATUS},
    };
    return map;
}

const db::RowMap<UserEntry> &UserStore::entered() {
    using R = UserEntry;
    static const db::RowMap<R> map{
        {"U_USERNAME", &R::U_USERNAME}, {"RTP_ID", &R::RTP_ID},   {"U_NAME", &R::U_NAME},
        {"U_MOBIL", &R::U_MOBIL},       {"U_EMAIL", &R::U_EMAIL}, {"U_DEPARTMENT", &R::U_DEPARTMENT},
    };
    return map;
}

std::vector<UserRec> UserStore::managedUsers() {
    // Rows come back ordered by U_USERID, so the list keeps insertion order where ids grow.
    db::Query q(conn_, QStringLiteral("Select %1 from U_USERS where U_USERTYPE='1' order by U_USERID")
                           .arg(listed().names()));
    return listed().readAll(q);
}

QStringList UserStore::managedUserNames() {
    QStringList out;
    db::Query q(conn_, QStringLiteral("select U_USERNAME from U_USERS where U_USERTYPE='1'"));
    for (q.open(); !q.eof(); q.next()) out << q.text(0);
    return out;
}

// Matches users of every U_USERTYPE, not only managed ones, so a new name may not reuse any
// existing account's name.
bool UserStore::nameTaken(const QString &userName) {
    db::Query q(conn_, QStringLiteral("select U_USERNAME from U_USERS where U_USERNAME=:U_USERNAME"));
    q.bind(QStringLiteral("U_USERNAME"), userName).open();
    return !q.eof();
}

// Leaves out the user's own id, so keeping an unchanged name while editing is not a clash.
bool UserStore::nameTaken(const QString &userName, qint64 except) {
    db::Query q(conn_, QStringLiteral("select U_USERID, U_USERNAME from U_USERS where U_USERNAME=:U_USERNAME "
                                      "and U_USERID<>:U_USERID"));
    q.bind(QStringLiteral("U_USERNAME"), userName).bind(QStringLiteral("U_USERID"), except).open();
    return !q.eof();
}

void UserStore::add(const UserEntry &user) {
    // U_USERTYPE is fixed to '1' here, which is what makes the new user appear in managedUsers.
    db::Query q(conn_, QStringLiteral("Insert Into U_USERS (%1,U_USERTYPE) values (%2,'1')")
                           .arg(entered().names(), entered().parameters()));
    entered().bind(q, user);
    q.exec();
}

void UserStore::change(qint64 id, const UserEntry &user) {
    // Only the entered() columns change; U_PASSWD, U_USERSTATUS and U_USERTYPE keep their values.
    db::Query q(conn_, QStringLiteral("UPDATE U_USERS set %1 where U_USERID=:U_USERID").arg(entered().assignments()));
    entered().bind(q, user);
    q.bind(QStringLiteral("U_USERID"), id).exec();
}

void UserStore::remove(qint64 id) {
    db::Query q(conn_, QStringLiteral("delete from U_USERS where U_USERID=:U_USERID"));
    q.bind(QStringLiteral("U_USERID"), id).exec();
}

void UserStore::setStatus(qint64 id, const QString &status, const QString &password) {
    db::Query q(conn_, QStringLiteral("update U_USERS set U_PASSWD=:U_PASSWD, U_USERSTATUS=:U_USERSTATUS "
                                      "where U_USERID=:U_USERID"));
    // Hashing runs before exec, so a hashing failure throws std::runtime_error and the row is left
    // unchanged.
    q.bind(QStringLiteral("U_PASSWD"), hashOperatorPassword(password))
        .bind(QStringLiteral("U_USERSTATUS"), status)
        .bind(QStringLiteral("U_USERID"), id)
        .exec();
}

bool UserStore::passwordMatches(const QString &taxpayerId, const QString &userName, const QString &typed) {
    db::Query q(conn_, QStringLiteral("select U_PASSWD from U_USERS where RTP_ID=:RTP_ID and U_USERNAME=:U_USERNAME"));
    q.bind(QStringLiteral("RTP_ID"), taxpayerId).bind(QStringLiteral("U_USERNAME"), userName).open();
    // Several rows can share a taxpayer and user name, so the method returns true as soon as any
    // row's password matches. With no matching row at all, it returns false.
    for (; !q.eof(); q.next())
        if (verifyOperatorPassword(q.text(QStringLiteral("U_PASSWD")), typed)) return true;
    return false;
}

int UserStore::setPassword(const QString &taxpayerId, const QString &userName, const QString &typed) {
    db::Query q(conn_, QStringLiteral("update U_USERS set U_PASSWD=:U_PASSWD where RTP_ID=:RTP_ID and U_USERNAME=:U_USERNAME"));
    // Each call stores a new random salt, so setting the same password twice still writes
    // different U_PASSWD text. The function returns the value of exec().
    return q.bind(QStringLiteral("U_PASSWD"), hashOperatorPassword(typed))
        .bind(QStringLiteral("RTP_ID"), taxpayerId)
        .bind(QStringLiteral("U_USERNAME"), userName)
        .exec();
}

}  // namespace qx::common
