#pragma once
// The login decisions of the login window, without the window: each check shows its own refusal
// (through the dialogs service) and answers whether the login may go on.
#include "qx/WriteFailure.h"

#include <QString>

#include <optional>

namespace qx::main {

// Whether the taxpayer has an invoice database: a valid taxpayer id whose DB/Tax_Invoice_<id>.db
// exists.
bool hasInvoiceDb(const QString &taxpayerId);

// The first two refusals of both checks: "请选择纳税人编号！" for an empty taxpayer id,
// "请输入用户名密码！" when user and password are both empty.
bool loginInputsGiven(const QString &user, const QString &password, const QString &taxpayerId);

// The check against the operators (U_USER) of the taxpayer's invoice database, looked up by the
// bound user id and taxpayer; the stored password is verified (hash or older clear text) and
// points the invoice connection of DM_DB at that database. Refusals besides the two above: the
// full build says "用户名不存在！" or "密码错误！", the second build "用户名密码错误！" for both;
// "用户为注销状态，不能登陆！"; an operator in any other state refuses without a message, and a
// database that cannot be read refuses with "用户信息读取失败，不能登录！" and its cause.
bool CheckInvoiceDbLogin(const QString &user, const QString &password, const QString &taxpayerId);

// What the invoice database says of an operator: looked up by the bound user id and taxpayer (the
// invoice connection is pointed at the taxpayer's database first); `read` false when the database
// could not be read (said to the operator with its cause).
struct InvoiceOperatorCheck {
    bool read = false;
    bool found = false;
    bool passwordMatches = false;
    QString status;  // U_USERSTATUS: "0" normal, "1" cancelled
};
InvoiceOperatorCheck lookUpInvoiceOperator(const QString &user, const QString &password, const QString &taxpayerId);

// The check against the declaration-side users (U_USERS) of the main database: the user name and
// the password must both match a row of the taxpayer. Refusals: "请选择纳税人编号！",
// "请输入用户名密码！", "用户名密码错误！"; a database error refuses with
// "用户信息读取失败，不能登录！" and its cause.
bool CheckTaxDbLogin(const QString &user, const QString &password, const QString &taxpayerId);

// Records the operator who logged in, with the time, in CN_LASTLOGINUSER of the invoice database
// (one row). Answers false when it could not be recorded, the cause left in qx::lastWriteCause().
[[nodiscard]] bool SaveLastLoginUser(const QString &user);
// The last operator recorded, "admin" when none is. An invoice database that cannot be opened or
// read raises its error (db::Error), which the taxpayer choice says with its cause.
[[nodiscard]] QString LoadLastLoginUser();

// The name of an operator of the invoice database; found is false when there is no such operator,
// and `failure` holds the cause when the database cannot be read (never taken for no operator).
struct OperatorName {
    QString name;
    bool found = false;
    std::optional<qx::WriteCause> failure;
};
OperatorName GetOperatorName(const QString &userId);

// What the operator box shows for a user id: with an invoice database the operator's name, else
// "系统管理员" for ADMIN; "该操作员不存在" (found false) otherwise, nothing when the invoice
// database cannot be read (`failure` set).
OperatorName operatorDisplayName(const QString &userId, bool invoiceDb);

}  // namespace qx::main
