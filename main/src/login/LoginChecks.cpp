/*
 * Checks login inputs and operator credentials against the taxpayer's invoice database and the
 * user store, stores and reads the last login user, and resolves an operator's display name.
 * CheckTaxDbLogin runs loginInputsGiven first. When DM_DB is null, each function returns a false
 * or empty result without a message. Read failures reach the operator as a dialog through
 * sayUnreadUser. Write and name failures are instead kept as a cause, via setLastWriteCause or
 * OperatorName::failure, for the caller to report.
 */
#include "qx/main/LoginChecks.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/TaxpayerId.h"
#include "qx/common/UserStore.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

namespace qx::main {

using common::DM_DB;
using common::TInvoiceCommonClass;

namespace {
const QString kChooseTaxpayer = QStringLiteral("请选择纳税人编号！");
const QString kEnterUserPassword = QStringLiteral("请输入用户名密码！");

// A user that cannot be read is no refused user: the login stops and says why.
void sayUnreadUser(const std::exception &e) {
    ui::dialogs().showMessage(db::withCause(QStringLiteral("用户信息读取失败，不能登录！"), e));
}
}  // namespace

// The id check runs first, so isHasDBFile is only asked about well-formed ids.
bool hasInvoiceDb(const QString &taxpayerId) {
    return common::isValidTaxpayerId(taxpayerId) && TInvoiceCommonClass::isHasDBFile(taxpayerId);
}

// Only the taxpayer id is required outright. A user with an empty password passes, as does a
// password with an empty user; only both empty is refused.
bool loginInputsGiven(const QString &user, const QString &password, const QString &taxpayerId) {
    auto &dlg = ui::dialogs();
    if (taxpayerId.isEmpty()) {
        dlg.showMessage(kChooseTaxpayer);
        return false;
    }
    if (user.isEmpty() && password.isEmpty()) {
        dlg.showMessage(kEnterUserPassword);
        return false;
    }
    return true;
}

// The result tells three outcomes apart. read false means the database could not be queried, read
// true with found false means there is no such user, and found true carries the status and the
// password verdict. A null DM_DB or a failed PointInvoiceDb returns read false with no dialog.
InvoiceOperatorCheck lookUpInvoiceOperator(const QString &user, const QString &password, const QString &taxpayerId) {
    InvoiceOperatorCheck r;
    try {
        if (!DM_DB || !TInvoiceCommonClass::PointInvoiceDb(taxpayerId)) return r;
        db::Query q(DM_DB->AC_Sys_Invoice(),
                    QStringLiteral("select U_PASSWD,U_USERSTATUS from U_USER where U_USERID=:U_USERID and RTP_ID=:RTP_ID"));
        q.bind(QStringLiteral("U_USERID"), user).bind(QStringLiteral("RTP_ID"), taxpayerId).open();
        r.read = true;
        if (q.eof()) return r;
        r.found = true;
        r.status = q.text(QStringLiteral("U_USERSTATUS"));
        r.passwordMatches = common::verifyOperatorPassword(q.text(QStringLiteral("U_PASSWD")), password);
    } catch (const std::exception &e) {
        // The result is reset so that a partly filled one, for example read already true, does not
        // survive the exception.
        r = {};
        sayUnreadUser(e);
    }
    return r;
}

bool CheckTaxDbLogin(const QString &user, const QString &password, const QString &taxpayerId) {
    auto &dlg = ui::dialogs();
    if (!loginInputsGiven(user, password, taxpayerId)) return false;
    try {
        if (!DM_DB) return false;
        // A stored hash is verified; a password stored before hashing compares exactly; a user
        // that never set one (no value stored) has the empty one.
        if (common::UserStore(DM_DB->AC_CON()).passwordMatches(taxpayerId, user, password)) return true;
        dlg.showMessage(QStringLiteral("用户名密码错误！"));
        return false;
    } catch (const std::exception &e) {
        sayUnreadUser(e);
        return false;
    }
}

// The update and the fallback insert commit together in one transaction. The timestamp is written
// as text, for example "2024-01-31 08:05:00".
bool SaveLastLoginUser(const QString &user) {
    try {
        if (!DM_DB) return false;
        db::Connection &c = DM_DB->AC_Sys_Invoice();
        const QString now = TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        db::Transaction t(c);
        db::Query upd(c, QStringLiteral("update CN_LASTLOGINUSER set U_USERID=:U_USERID, ZBTAX_DATE=:ZBTAX_DATE"));
        upd.bind(QStringLiteral("U_USERID"), user).bind(QStringLiteral("ZBTAX_DATE"), now);
        // The table keeps one row; a database that has none yet gets it now.
        if (upd.exec() == 0) {
            db::Query ins(c, QStringLiteral("insert into CN_LASTLOGINUSER (U_USERID,ZBTAX_DATE) values (:U_USERID,:ZBTAX_DATE)"));
            ins.bind(QStringLiteral("U_USERID"), user).bind(QStringLiteral("ZBTAX_DATE"), now).exec();
        }
        t.commit();
        return true;
    } catch (const std::exception &e) {
        // caught: false fails the write; its cause is kept in lastWriteCause for the login's message
        qx::setLastWriteCause(db::causeOf(e));
        return false;
    }
}

// Unlike its neighbours, this catches nothing, so a database error reaches the caller. An empty
// table gives "admin", and a null DM_DB gives an empty string.
QString LoadLastLoginUser() {
    if (!DM_DB) return QString();
    db::Query q(DM_DB->AC_Sys_Invoice(), QStringLiteral("select U_USERID from CN_LASTLOGINUSER"));
    q.open();
    return q.eof() ? QStringLiteral("admin") : q.text(QStringLiteral("U_USERID"));
}

// There are three outcomes: a row gives the name with found true, no row gives a default answer,
// and an exception gives failure set with an empty name.
OperatorName GetOperatorName(const QString &userId) {
    try {
        if (!DM_DB) return {};
        db::Query q(DM_DB->AC_Sys_Invoice(), QStringLiteral("select U_USERNAME from U_USER where U_USERID=:U_USERID"));
        q.bind(QStringLiteral("U_USERID"), userId).open();
        if (q.eof()) return {};
        return {q.text(QStringLiteral("U_USERNAME")), true, std::nullopt};
    } catch (const std::exception &e) {
        // caught: the answer carries the failure's cause
        OperatorName unread;
        unread.failure = db::causeOf(e);
        return unread;
    }
}

// Without the invoice database, only "admin" is known, matched after trimming and ignoring case; "
// Admin " gives "系统管理员". The placeholder name is set only when the user was neither found nor
// unreadable, so a read failure keeps its cause and an empty name.
OperatorName operatorDisplayName(const QString &userId, bool invoiceDb) {
    OperatorName r;
    if (invoiceDb)
        r = GetOperatorName(userId.trimmed());
    else if (userId.trimmed().toUpper() == QStringLiteral("ADMIN"))
        r = {QStringLiteral("系统管理员"), true, std::nullopt};
    if (!r.found && !r.failure) r.name = QStringLiteral("该操作员不存在");
    return r;
}

}  // namespace qx::main
