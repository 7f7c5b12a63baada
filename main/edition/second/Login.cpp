// The second build's login window, update hand-over and exit backup. There is no network
// invoicing: every operator logs in the same way, and the login window has no synchronisation
// button and reads no certificate key. The updater starts as soon as the update message arrives;
// the exit backup needs a backup folder set in the settings.
#include "qx/ProgramFolder.h"
#include "qx/db/Db.h"
#include "qx/main/ExitBackup.h"
#include "qx/main/FileOps.h"
#include "qx/main/LoginChecks.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/UpdateCheck.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

namespace qx::main {

// ---------------------------------------------------------------- login

bool CheckInvoiceDbLogin(const QString &user, const QString &password, const QString &taxpayerId) {
    if (!loginInputsGiven(user, password, taxpayerId)) return false;
    auto &dlg = ui::dialogs();
    const InvoiceOperatorCheck op = lookUpInvoiceOperator(user, password, taxpayerId);
    if (!op.read) return false;
    // An unknown operator and a wrong password get the same answer.
    if (!op.found || !op.passwordMatches) {
        dlg.showMessage(QStringLiteral("用户名密码错误！"));
        return false;
    }
    if (op.status == QLatin1String("1")) {
        dlg.showMessage(QStringLiteral("用户为注销状态，不能登陆！"));
        return false;
    }
    return op.status == QLatin1String("0");
}

void TfrmMain::buildEditionTools(QHBoxLayout *) {}

void TfrmMain::RzBitBtn1Click() {
    const QString user = Edt_User->text();
    const QString password = Edt_Pwd->text();
    const QString id = taxpayerId();
    if (hasInvoiceDb(id)) {
        if (!CheckInvoiceDbLogin(user, password, id)) return;
        completeLogin(user, id, true);
    } else {
        if (!CheckTaxDbLogin(user, password, id)) return;
        completeLogin(user, id, false);
    }
}

// ---------------------------------------------------------------- update

QString versionLabel(const QString &version) {
    if (version.isEmpty()) return {};
    return version.left(1) + QLatin1Char('.') + version.mid(1, 2);
}

// dropped: the updater's start is logged either way, and the program is ending
void handOverToUpdater() { (void)RunUpdaterAtExit(); }

// ---------------------------------------------------------------- exit backup

void backUpData() {
    auto &dlg = ui::dialogs();
    if (dlg.message(QStringLiteral("您确定要备份？"), QStringLiteral("备份管理"), ui::Icon::Question, ui::Yes | ui::No,
                    ui::Yes) != ui::Yes)
        return;
    // The backup names its own failure's cause, never one an earlier operation left.
    qx::clearLastWriteCause();
    try {
        QString folderName;
        DirExecute(programFolder(), folderName);
        // Without a backup folder nothing is copied: an empty path would mean the root.
        const QString backupPath = dataBackupPath().value_or(QString());
        if (backupPath.isEmpty()) {
            dlg.showMessage(QStringLiteral("请先设置备份路径！"));
            return;
        }
        const QString target = QDir(QDir::fromNativeSeparators(backupPath)).absoluteFilePath(folderName);
        if (folderName.isEmpty()) {
            dlg.showMessage(QStringLiteral("备份失败"));
            return;
        }
        if (!copyIntoBackup(target, {QStringLiteral("OutFile")})) {
            dlg.showMessage(qx::withCause(QStringLiteral("备份失败"), qx::lastWriteCause()));
            return;
        }
        // The folder the copies are in: the program folder's name inside the backup folder.
        dlg.showMessage(QStringLiteral("备份完毕，备份到：") + target);
    } catch (const std::exception &e) {
        dlg.showMessage(db::withCause(QStringLiteral("备份失败，请关闭主程序重试"), e));
    }
}

}  // namespace qx::main
