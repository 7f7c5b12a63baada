#pragma once
// The users of the main database (U_USERS) that the system settings manage: those of type "1",
// with U_USERSTATUS "1" cancelled and "2" active again. Every call raises db::Error when the
// database fails; what the operator then sees is decided by the caller.
#include "qx/db/Db.h"
#include "qx/db/RowMap.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qx::common {

// One user as the settings list shows it (never the password). A NULL column stays apart from an
// empty one.
struct UserRec {
    qint64 U_USERID = 0;
    std::optional<QString> U_USERNAME, RTP_ID, U_NAME, U_MOBIL, U_EMAIL, U_DEPARTMENT, U_USERSTATUS;
};

// What the settings page enters for a user.
struct UserEntry {
    QString U_USERNAME, RTP_ID, U_NAME, U_MOBIL, U_EMAIL, U_DEPARTMENT;
};

class UserStore {
public:
    explicit UserStore(db::Connection &conn) : conn_(conn) {}

    // The listed columns in the order the list shows them, U_USERID first.
    static const db::RowMap<UserRec> &listed();
    // The entered columns.
    static const db::RowMap<UserEntry> &entered();

    // The managed users by id.
    std::vector<UserRec> managedUsers();
    // The names of the managed users, in the order they are stored.
    QStringList managedUserNames();

    // Whether any user (of any type) has that name; the second form leaves the user `except` out.
    [[nodiscard]] bool nameTaken(const QString &userName);
    [[nodiscard]] bool nameTaken(const QString &userName, qint64 except);

    // Adds a managed user.
    void add(const UserEntry &user);
    void change(qint64 id, const UserEntry &user);
    void remove(qint64 id);
    // Sets the status; the password goes back to `password` with it (stored hashed).
    void setStatus(qint64 id, const QString &status, const QString &password);

    // The declaration-side login of a taxpayer's user. U_PASSWD holds the salted hash of the
    // password (hashOperatorPassword); a value written before passwords were hashed compares
    // exactly, an empty or missing one is the empty password. A taxpayer may have several users,
    // so both go by taxpayer and user name.
    [[nodiscard]] bool passwordMatches(const QString &taxpayerId, const QString &userName, const QString &typed);
    // Stores the new password hashed; answers the number of rows changed.
    int setPassword(const QString &taxpayerId, const QString &userName, const QString &typed);

private:
    db::Connection &conn_;
};

}  // namespace qx::common
