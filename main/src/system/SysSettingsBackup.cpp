// The pages of the form "系统设置" that are not shown: backup and restore of the program folder,
// and the local upgrade from a package.
#include "qx/main/SysSettings.h"
#include "system/SysSettingsPages.h"
#include "system/SystemStore.h"

#include "qx/FileUtil.h"
#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/TempDir.h"
#include "qx/db/Db.h"
#include "qx/main/FileOps.h"
#include "qx/main/Shell.h"
#include "qx/ui/Dialogs.h"
#include "qx/ReadBounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qx::main {

using namespace mana;

namespace {

const QString kBackupTitle = QStringLiteral("备份管理");
const QString kUpgradeFailed = QStringLiteral("升级失败，请联系－－");
const QString kNotSet = QStringLiteral("D:\\bak");

// The folder's own name, as DirExecute answers it; the current folder stays what it was.
QString folderOwnName(const QString &folder) {
    const QString previous = QDir::currentPath();
    QString name;
    DirExecute(folder, name);
    QDir::setCurrent(previous);
    return name;
}

}  // namespace

// ---------------------------------------------------------------- backup and restore

TManaBackupPage::TManaBackupPage(TFrm_Mana &form) : form_(form) {
    setObjectName(QStringLiteral("TabSheet4"));
    lblBackupPath = new QLabel(this);
    lblBackupPath->setObjectName(QStringLiteral("lblBackupPath"));
    lblRestorePath = new QLabel(this);
    lblRestorePath->setObjectName(QStringLiteral("lblRestorePath"));
    RzBitBtn1 = makeButton(this, "RzBitBtn1", QStringLiteral("备 份"));
    RzBitBtn2 = makeButton(this, "RzBitBtn2", QStringLiteral("系统恢复"));
    RzBitBtn3 = makeButton(this, "RzBitBtn3", QStringLiteral("数据恢复"));
    RzBitBtn12 = makeButton(this, "RzBitBtn12", QStringLiteral("..."));
    rzbtbtn1 = makeButton(this, "rzbtbtn1", QStringLiteral("..."));
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
    connect(RzBitBtn12, &QPushButton::clicked, this, [this] { RzBitBtn12Click(); });
    connect(rzbtbtn1, &QPushButton::clicked, this, [this] { rzbtbtn1Click(); });
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("备份文件夹："), this), 0, 0);
    grid->addWidget(lblBackupPath, 0, 1);
    grid->addWidget(RzBitBtn12, 0, 2);
    grid->addWidget(RzBitBtn1, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("恢复文件夹："), this), 1, 0);
    grid->addWidget(lblRestorePath, 1, 1);
    grid->addWidget(rzbtbtn1, 1, 2);
    grid->addWidget(RzBitBtn2, 1, 3);
    grid->addWidget(RzBitBtn3, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
}

void TManaBackupPage::showFolders() {
    // Folders that cannot be read show nothing, never "not set" or the folders shown before.
    lblBackupPath->clear();
    lblRestorePath->clear();
    const QString backup = backupInfo(QStringLiteral("BackupPath")).value_or(QString());
    const QString restore = backupInfo(QStringLiteral("DataBackupPath")).value_or(QString());
    lblBackupPath->setText(backup.isEmpty() ? kNotSet : backup);
    lblRestorePath->setText(restore.isEmpty() ? kNotSet : restore);
}

void TManaBackupPage::RzBitBtn1Click() {
    auto &dlg = ui::dialogs();
    if (!askYes(QStringLiteral("您确定要备份？"), kBackupTitle)) return;
    try {
        const std::optional<QString> folder = backupInfo(QStringLiteral("BackupPath"));
        // An empty folder would put the copy at the root of the file system.
        if (!folder || folder->isEmpty()) {
            dlg.showMessage(QStringLiteral("请先设置备份路径！"));
            return;
        }
        // A backup folder inside the program folder would copy the folder into itself: refused
        // before anything is made there.
        if (isInsideFolder(*folder, programFolder())) {
            dlg.showMessage(qx::withCauseText(QStringLiteral("备份失败"), QStringLiteral("备份文件夹在程序文件夹之内")));
            return;
        }
        // A folder or a copy that could not be written names its cause after the message.
        qx::setLastWriteCause(qx::WriteCause::None);
        if (!makePath(*folder)) {
            dlg.showMessage(qx::withCause(QStringLiteral("备份失败"), qx::lastWriteCause()));
            return;
        }
        closeAllConnections();
        // The program folder arrives as <backup folder>/<its name>, written beside the earlier
        // backup and put in its place only when whole: a failure leaves the earlier one as it was.
        QString why;
        if (Cy_File(programFolder(), *folder, &why))
            dlg.showMessage(QStringLiteral("备份完毕，备份到：") + *folder);
        else
            dlg.showMessage(qx::withCauseText(QStringLiteral("备份失败"), why));
    } catch (const std::exception &e) {
        dlg.showMessage(db::withCause(QStringLiteral("备份失败，请关闭主程序重试"), e));
    }
}

void TManaBackupPage::RzBitBtn2Click() {
    auto &dlg = ui::dialogs();
    if (!askYes(QStringLiteral("您确定要恢复？"), kBackupTitle)) return;
    try {
        const QString dataFolder = backupInfo(QStringLiteral("DataBackupPath")).value_or(QString());
        const QString name = folderOwnName(programFolder());
        const QString source = dataFolder.isEmpty() || name.isEmpty() ? QString() : dataFolder + QLatin1Char('/') + name;
        // A backup a kill interrupted while it took the earlier one's place is settled first; an
        // earlier backup that cannot come back is said with the cause.
        if (!source.isEmpty() && !settleFolderCopy(source) && !QFileInfo(source).isDir()) {
            dlg.showMessage(qx::withCauseText(QStringLiteral("恢复失败，程序文件夹保持恢复前的内容"),
                                              qx::causeText(qx::lastWriteCause())));
            return;
        }
        if (source.isEmpty() || !QFileInfo(source).isDir()) {
            dlg.showMessage(QStringLiteral("没有备份文件"));
            return;
        }
        // The running program's file is set aside with the folder's other entries the backup
        // replaces.
        const QString running = form_.runningProgramName ? form_.runningProgramName() : QString();
        if (!isSafeFileName(running)) return;

        closeAllConnections();
        // The whole backup is staged in the program folder first; only then do its entries take
        // the places of the earlier ones. A failure says what the folder holds.
        const RestoreResult restored = restoreFolder(source, programFolder());
        if (!restored.done) {
            dlg.showMessage(qx::withCauseText(restored.kept ? QStringLiteral("恢复失败，程序文件夹保持恢复前的内容")
                                                            : QStringLiteral("恢复失败，程序文件夹将在下次启动时恢复原样"),
                                              restored.why));
            return;
        }
        dlg.showMessage(QStringLiteral("恢复完毕,系统需要重新启动程序"));
        closeAllConnections();
        terminateApplication();

        // The backup's program came in with the rest; only the program of this folder is started.
        const QString program = programPath(TFrm_Mana::programFileName());
        if (QFileInfo(program).isFile() && form_.startProgram) form_.startProgram(program, programFolder());
    } catch (const db::Error &e) {
        // The folder to restore from could not be read: nothing was touched, and the operator is
        // told why.
        dlg.showMessage(db::withCause(QStringLiteral("恢复失败"), e));
    } catch (const std::exception &e) {
        dlg.showMessage(db::withCause(QStringLiteral("恢复失败"), e));
    }
}

void TManaBackupPage::setBackupFolder(const QString &column, QLabel *label) {
    auto &dlg = ui::dialogs();
    const QString chosen = QDir::fromNativeSeparators(dlg.folderName(QStringLiteral("设置备份文件夹"), QString()));
    if (chosen.isEmpty()) return;
    try {
        db::Connection &c = mainDb();
        const bool hasRow = backupInfo(column).has_value();
        SystemStore(c).setBackupFolder(column, chosen, hasRow);
        label->setText(chosen);
        dlg.showMessage(QStringLiteral("备份路径设置完成！"));
    } catch (const std::exception &e) {
        dlg.showMessage(db::withCause(QStringLiteral("备份路径设置失败！"), e));
    }
}

void TManaBackupPage::RzBitBtn12Click() { setBackupFolder(QStringLiteral("BackupPath"), lblBackupPath); }

void TManaBackupPage::rzbtbtn1Click() { setBackupFolder(QStringLiteral("DataBackupPath"), lblRestorePath); }

// ---------------------------------------------------------------- local upgrade

TManaUpgradePage::TManaUpgradePage(TFrm_Mana &form) : form_(form) {
    setObjectName(QStringLiteral("TabSheet5"));
    RzBitBtn11 = makeButton(this, "RzBitBtn11", QStringLiteral("本地升级"));
    connect(RzBitBtn11, &QPushButton::clicked, this, [this] { RzBitBtn11Click(); });
    auto *upgrade = new QVBoxLayout(this);
    upgrade->addWidget(RzBitBtn11, 0, Qt::AlignLeft);
    upgrade->addStretch();
}

void TManaUpgradePage::RzBitBtn11Click() {
    auto &dlg = ui::dialogs();
    if (!askYes(QStringLiteral("您确定已有备份？"), QStringLiteral("升级管理"))) {
        form_.RzPageControl1->setCurrentWidget(form_.TabSheet4);
        return;
    }
    try {
        const QString package = dlg.openFileName(QStringLiteral("选择升级包"), QString(), QStringLiteral("Update files (*.exe)"));
        if (package.isEmpty() || !QFileInfo(package).isFile()) {
            dlg.showMessage(QStringLiteral("请选择升级包！"));
            return;
        }
        const int timeoutMs = Settings::intValue(settingsSection(), QStringLiteral("UpgradeRunTimeoutMs"), 120000);
        // The package unpacks its description into a folder of this process; an older description
        // never stands in for the new one.
        const QString unpackFolder = processTempDir() + QStringLiteral("/tax.tmp");
        if (!makePath(unpackFolder)) {
            dlg.showMessage(withCause(QStringLiteral("升级信息读取失败，请重试"), lastWriteCause()));
            return;
        }
        const QString description = unpackFolder + QStringLiteral("/update.ini");
        if (!removeFile(description)) {
            dlg.showMessage(withCause(QStringLiteral("升级信息读取失败，请重试"), lastWriteCause()));
            return;
        }
        if (form_.runPackage) form_.runPackage(package, unpackFolder, timeoutMs);
        IniFile ini;
        if (!QFileInfo::exists(description) || !ini.loadFile(description, bounds::OtherIniFile, IniFile::Encoding::Gbk)) {
            dlg.showMessage(QStringLiteral("升级信息读取失败，请重试"));
            return;
        }
        const QString ver = ini.value(QStringLiteral("NewVersion"), QStringLiteral("ver")).trimmed();
        const QString repair = ini.value(QStringLiteral("UpdateDataName"), QStringLiteral("DNam")).trimmed();

        db::Connection &c = mainDb();
        const QString current = SystemStore(c).currentVersion().value_or(QStringLiteral("1011"));
        bool okNew = false, okCurrent = false;
        const qint64 newVersion = ver.toLongLong(&okNew);
        const qint64 currentVersion = current.toLongLong(&okCurrent);
        if (!okNew || newVersion <= (okCurrent ? currentVersion : 0)) {
            dlg.showMessage(QStringLiteral("当前已是最新版本，不需要升级!"));
            return;
        }

        // An aside file of an earlier run that cannot be removed stands in the way: its cause is
        // the upgrade's.
        qx::clearLastWriteCause();
        if (!qx::removeFile(programPath(TFrm_Mana::programAsideName())) ||
            !renameInProgramFolder(TFrm_Mana::programFileName(), TFrm_Mana::programAsideName())) {
            dlg.showMessage(qx::withCause(kUpgradeFailed, qx::lastWriteCause()));
            return;
        }
        // The program is set aside: every way out from here, a failure as well, leaves a program
        // in the folder (the package's new one, else the one set aside).
        struct PutBack {
            ~PutBack() { settleProgramAside(TFrm_Mana::programFileName()); }
        } putBack;
        if (form_.runPackage) form_.runPackage(package, programFolder(), timeoutMs);
        {
            // The package's repair statement (run as it stands) and the new version are one
            // transaction: the version is raised only when the repair ran, so a repair that
            // failed runs again with the next upgrade.
            db::Transaction t(c);
            if (!repair.isEmpty()) SystemStore(c).runPackageStatement(repair);
            SystemStore(c).setCurrentVersion(ver);
            t.commit();
        }
        dlg.showMessage(QStringLiteral("升级完成！当前版本(") + ver.mid(0, 1) + QLatin1Char('.') + ver.mid(1, 1) +
                        QLatin1Char(')'));
    } catch (const std::exception &e) {
        dlg.showMessage(db::withCause(kUpgradeFailed, e));
    }
}

}  // namespace qx::main
