// The full build's login window, update hand-over and exit backup: the login of an operator of
// network invoicing runs the synchronisation first, the window has the synchronisation button,
// the certificate key is read, and the updater starts when the process ends.
#include "qx/ProgramFolder.h"
#include "qx/common/DataModules.h"
#include "qx/common/ExchangeReport.h"
#include "qx/db/Db.h"
#include "qx/main/ExitBackup.h"
#include "qx/main/FileOps.h"
#include "qx/main/LoginChecks.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/NetSync.h"
#include "qx/main/UpdateCheck.h"
#include "qx/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qx::main {

// ---------------------------------------------------------------- synchronisation and key

bool runNetSync(const NetSyncRequest &request) { return runPubDataSyn(request); }

QString readKeyTaxpayerId() { return readCertificateKeyTaxpayerId(); }

namespace {
// The exchange's key check asks the same reader as the login window, from the moment the shell
// is loaded.
const bool keyReaderInstalled = [] {
    common::BaseReport::SetKeyReader(&readKeyTaxpayerId);
    return true;
}();
}  // namespace

// ---------------------------------------------------------------- login

bool CheckInvoiceDbLogin(const QString &user, const QString &password, const QString &taxpayerId) {
    if (!loginInputsGiven(user, password, taxpayerId)) return false;
    auto &dlg = ui::dialogs();
    const InvoiceOperatorCheck op = lookUpInvoiceOperator(user, password, taxpayerId);
    if (!op.read) return false;
    if (!op.found) {
        dlg.showMessage(QStringLiteral("用户名不存在！"));
        return false;
    }
    if (op.status == QLatin1String("1")) {
        dlg.showMessage(QStringLiteral("用户为注销状态，不能登陆！"));
        return false;
    }
    if (op.status != QLatin1String("0")) return false;
    if (!op.passwordMatches) {
        dlg.showMessage(QStringLiteral("密码错误！"));
        return false;
    }
    return true;
}

void TfrmMain::buildEditionTools(QHBoxLayout *tools) {
    btn_SynKPData = new QPushButton(QStringLiteral("同步网络开票数据"), this);
    btn_SynKPData->setObjectName(QStringLiteral("btn_SynKPData"));
    btn_SynKPData->setAutoDefault(false);
    btn_SynKPData->setDefault(false);
    tools->addWidget(btn_SynKPData);
    connect(btn_SynKPData, &QPushButton::clicked, this, [this] { btn_SynKPDataClick(); });
    runNetSync = &qx::main::runNetSync;
    readKeyTaxpayerId = &qx::main::readKeyTaxpayerId;
}

void TfrmMain::RzBitBtn1Click() {
    const QString user = Edt_User->text();
    const QString password = Edt_Pwd->text();
    const QString id = taxpayerId();
    // Operators of network invoicing have ids beginning with a capital B; a small b is nobody.
    if (user.startsWith(QLatin1Char('b'))) {
        ui::dialogs().warn(QStringLiteral("用户名不存在"));
        return;
    }
    if (hasInvoiceDb(id)) {
        if (!CheckInvoiceDbLogin(user, password, id)) return;
        if (user.startsWith(QLatin1Char('B'))) {
            NetSyncRequest request;
            request.taxpayerId = id;
            request.user = user;
            request.password = password;
            request.fromLogin = true;
            if (!runNetSync || !runNetSync(request)) return;
        }
        completeLogin(user, id, true);
    } else {
        if (!CheckTaxDbLogin(user, password, id)) return;
        completeLogin(user, id, false);
    }
}

void TfrmMain::btn_SynKPDataClick() {
    const QString key = readKeyTaxpayerId ? readKeyTaxpayerId().trimmed() : QString();
    if (key.isEmpty() || key == QStringLiteral("NG")) {
        ui::dialogs().showMessage(QStringLiteral("请插入KEY!"));
        return;
    }
    NetSyncRequest request;
    request.taxpayerId = key;
    request.fromLogin = false;
    if (runNetSync) runNetSync(request);
    Sel_TID();
    FormActivate();
}

// ---------------------------------------------------------------- update

QString versionLabel(const QString &version) {
    if (version.isEmpty()) return {};
    return version.left(1) + QLatin1Char('.') + version.mid(1);
}

// dropped: the updater's start is logged either way, and the program is ending
std::function<void()> registerUpdaterAtExit = [] { qAddPostRoutine([] { (void)RunUpdaterAtExit(); }); };

void handOverToUpdater() {
    if (registerUpdaterAtExit) registerUpdaterAtExit();
}

// ---------------------------------------------------------------- exit backup

void backUpData() {
    auto &dlg = ui::dialogs();
    if (dlg.message(QStringLiteral("您确定要备份？"), QStringLiteral("备份管理"), ui::Icon::Question, ui::Yes | ui::No,
                    ui::Yes) != ui::Yes)
        return;
    // The backup names its own failure's cause, never one an earlier operation left.
    qx::clearLastWriteCause();
    const QString failed = QStringLiteral("备份失败");
    try {
        QString folderName;
        DirExecute(programFolder(), folderName);
        // No folder set (the settings page that sets it is not shown): the copy goes to the
        // folder "Backup" of the program folder, never to the root of the file system.
        QString backupPath = dataBackupPath().value_or(QString());
        if (backupPath.isEmpty()) backupPath = defaultDataBackupFolder();
        if (folderName.isEmpty()) {
            dlg.showMessage(failed);
            return;
        }
        const QString target = QDir(QDir::fromNativeSeparators(backupPath)).absoluteFilePath(folderName);
        if (!copyIntoBackup(target, {QStringLiteral("OutFile"), QStringLiteral("CurrentVersion.ini")})) {
            dlg.showMessage(qx::withCause(failed, qx::lastWriteCause()));
            return;
        }
        // The folder the copies are in: the program folder's name inside the backup folder.
        dlg.showMessage(QStringLiteral("备份完毕，备份到：") + target);
    } catch (const std::exception &e) {
        dlg.showMessage(db::withCause(QStringLiteral("备份失败，请关闭主程序重试"), e));
    }
}

}  // namespace qx::main
