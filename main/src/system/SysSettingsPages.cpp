// The pages of the form "系统设置" that are not shown: users of the main database, rights, backup
// and restore, and the local upgrade.
#include "qx/main/SysSettings.h"
#include "system/SystemStore.h"

#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/TempDir.h"
#include "qx/common/DataModules.h"
#include "qx/common/UserStore.h"
#include "qx/db/Db.h"
#include "qx/main/FileOps.h"
#include "qx/main/Shell.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace qx::main {

using common::DM_DB;
using common::DM_MDB;

namespace {

const QString kSection = QStringLiteral("SystemSettings");
const QString kUserTitle = QStringLiteral("用户管理");
const QString kBackupTitle = QStringLiteral("备份管理");
const QString kNotSet = QStringLiteral("D:\\bak");

// The grid column of a listed user column (the password is never listed).
int userColumn(const QString &column) { return common::UserStore::listed().indexOf(column); }

db::Connection &mainDb() {
    if (!DM_MDB) throw db::Error(QStringLiteral("no data module"));
    return DM_MDB->AC_Sys();
}

bool askYes(const QString &text, const QString &title) {
    return ui::dialogs().message(text, title, ui::Icon::Question, ui::Yes | ui::No, ui::Yes) == ui::Yes;
}

// The first row's column of BkupInfo; nullopt without a row.
std::optional<QString> backupInfo(const QString &column) {
    return SystemStore(mainDb()).backupFolder(column);
}

// Every connection on the databases of the program folder is closed before their files are copied.
void closeAllConnections() {
    if (DM_MDB) DM_MDB->closeAll();
    if (DM_DB) DM_DB->closeAll();
}

// The folder's own name, as DirExecute answers it; the current folder stays what it was.
QString folderOwnName(const QString &folder) {
    const QString previous = QDir::currentPath();
    QString name;
    DirExecute(folder, name);
    QDir::setCurrent(previous);
    return name;
}

// Renames `from` to `to` in the program folder, replacing nothing.
bool renameInProgramFolder(const QString &from, const QString &to) {
    return QFile::rename(programPath(from), programPath(to));
}

}  // namespace

// ---------------------------------------------------------------- building the pages

void TFrm_Mana::buildUserPages() {
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    DBGrid2 = new QTableWidget(TabSheet2);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->setColumnCount(common::UserStore::listed().size());
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("用户名称"), QStringLiteral("纳税人编号"),
                                        QStringLiteral("姓名"), QStringLiteral("电话"), QStringLiteral("电子邮件"),
                                        QStringLiteral("部门"), QStringLiteral("状态")});
    DBGrid2->setColumnHidden(0, true);
    DBGrid2->verticalHeader()->hide();
    connect(DBGrid2, &QTableWidget::cellClicked, this, [this] { DBGrid2CellClick(); });

    auto mkButton = [this](QWidget *parent, const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    RzBitBtn4 = mkButton(TabSheet2, "RzBitBtn4", QStringLiteral("增加"));
    RzBitBtn8 = mkButton(TabSheet2, "RzBitBtn8", QStringLiteral("修改"));
    RzBitBtn7 = mkButton(TabSheet2, "RzBitBtn7", QStringLiteral("删除"));
    RzBitBtn9 = mkButton(TabSheet2, "RzBitBtn9", QStringLiteral("注销"));
    RzBitBtn9->hide();
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { RzBitBtn4Click(); });
    connect(RzBitBtn8, &QPushButton::clicked, this, [this] { RzBitBtn8Click(); });
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { RzBitBtn7Click(); });
    connect(RzBitBtn9, &QPushButton::clicked, this, [this] { RzBitBtn9Click(); });

    RzPanel1 = new QFrame(TabSheet2);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFrameShape(QFrame::StyledPanel);
    auto mkEdit = [this](const char *name) {
        auto *e = new QLineEdit(RzPanel1);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtUserName = mkEdit("edtUserName");
    edtName = mkEdit("edtName");
    edtMobil = mkEdit("edtMobil");
    edtEmail = mkEdit("edtEmail");
    edtDepartment = mkEdit("edtDepartment");
    cbxRtpId = new QComboBox(RzPanel1);
    cbxRtpId->setObjectName(QStringLiteral("cbxRtpId"));
    cbxRtpId->setEditable(false);
    RzBitBtn5 = mkButton(RzPanel1, "RzBitBtn5", QStringLiteral("确定"));
    RzBitBtn6 = mkButton(RzPanel1, "RzBitBtn6", QStringLiteral("取消"));
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { RzBitBtn5Click(); });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { RzBitBtn6Click(); });
    auto *form = new QFormLayout(RzPanel1);
    form->addRow(QStringLiteral("用户名称："), edtUserName);
    form->addRow(QStringLiteral("纳税人编号："), cbxRtpId);
    form->addRow(QStringLiteral("姓名："), edtName);
    form->addRow(QStringLiteral("电话："), edtMobil);
    form->addRow(QStringLiteral("电子邮件："), edtEmail);
    form->addRow(QStringLiteral("部门："), edtDepartment);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(RzBitBtn5);
    panelButtons->addWidget(RzBitBtn6);
    form->addRow(panelButtons);
    RzPanel1->hide();

    auto *tools = new QHBoxLayout;
    for (QPushButton *b : {RzBitBtn4, RzBitBtn8, RzBitBtn7, RzBitBtn9}) tools->addWidget(b);
    tools->addStretch();
    auto *layout = new QVBoxLayout(TabSheet2);
    layout->addLayout(tools);
    layout->addWidget(DBGrid2, 1);
    layout->addWidget(RzPanel1);
    RzPageControl1->addTab(TabSheet2, QStringLiteral("用户管理"));

    // Rights: the user names, an empty check list and a button without an action.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    lstRightUsers = new QListWidget(TabSheet3);
    lstRightUsers->setObjectName(QStringLiteral("lstRightUsers"));
    chkRights = new QListWidget(TabSheet3);
    chkRights->setObjectName(QStringLiteral("chkRights"));
    btnRightOk = mkButton(TabSheet3, "btnRightOk", QStringLiteral("确定"));
    auto *rights = new QGridLayout(TabSheet3);
    rights->addWidget(lstRightUsers, 0, 0);
    rights->addWidget(chkRights, 0, 1);
    rights->addWidget(btnRightOk, 1, 1, Qt::AlignRight);
    RzPageControl1->addTab(TabSheet3, QStringLiteral("权限分配"));
}

void TFrm_Mana::buildBackupPages() {
    auto mkButton = [](QWidget *parent, const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    lblBackupPath = new QLabel(TabSheet4);
    lblBackupPath->setObjectName(QStringLiteral("lblBackupPath"));
    lblRestorePath = new QLabel(TabSheet4);
    lblRestorePath->setObjectName(QStringLiteral("lblRestorePath"));
    RzBitBtn1 = mkButton(TabSheet4, "RzBitBtn1", QStringLiteral("备 份"));
    RzBitBtn2 = mkButton(TabSheet4, "RzBitBtn2", QStringLiteral("系统恢复"));
    RzBitBtn3 = mkButton(TabSheet4, "RzBitBtn3", QStringLiteral("数据恢复"));
    RzBitBtn12 = mkButton(TabSheet4, "RzBitBtn12", QStringLiteral("..."));
    rzbtbtn1 = mkButton(TabSheet4, "rzbtbtn1", QStringLiteral("..."));
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
    connect(RzBitBtn12, &QPushButton::clicked, this, [this] { RzBitBtn12Click(); });
    connect(rzbtbtn1, &QPushButton::clicked, this, [this] { rzbtbtn1Click(); });
    auto *grid = new QGridLayout(TabSheet4);
    grid->addWidget(new QLabel(QStringLiteral("备份文件夹："), TabSheet4), 0, 0);
    grid->addWidget(lblBackupPath, 0, 1);
    grid->addWidget(RzBitBtn12, 0, 2);
    grid->addWidget(RzBitBtn1, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("恢复文件夹："), TabSheet4), 1, 0);
    grid->addWidget(lblRestorePath, 1, 1);
    grid->addWidget(rzbtbtn1, 1, 2);
    grid->addWidget(RzBitBtn2, 1, 3);
    grid->addWidget(RzBitBtn3, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    RzPageControl1->addTab(TabSheet4, QStringLiteral("备份恢复"));

    TabSheet5 = new QWidget;
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    RzBitBtn11 = mkButton(TabSheet5, "RzBitBtn11", QStringLiteral("本地升级"));
    connect(RzBitBtn11, &QPushButton::clicked, this, [this] { RzBitBtn11Click(); });
    auto *upgrade = new QVBoxLayout(TabSheet5);
    upgrade->addWidget(RzBitBtn11, 0, Qt::AlignLeft);
    upgrade->addStretch();
    RzPageControl1->addTab(TabSheet5, QStringLiteral("本地升级"));
}

void TFrm_Mana::RzPageControl1Change() {
    QWidget *page = RzPageControl1->currentWidget();
    try {
        if (page == TabSheet4) {
            const QString backup = backupInfo(QStringLiteral("BackupPath")).value_or(QString());
            const QString restore = backupInfo(QStringLiteral("DataBackupPath")).value_or(QString());
            lblBackupPath->setText(backup.isEmpty() ? kNotSet : backup);
            lblRestorePath->setText(restore.isEmpty() ? kNotSet : restore);
        } else if (page == TabSheet2) {
            listUsers();
        } else if (page == TabSheet3) {
            lstRightUsers->clear();
            lstRightUsers->addItems(common::UserStore(mainDb()).managedUserNames());
        }
    } catch (const std::exception &) {
        // A page whose data cannot be read stays empty.
    }
}

// ---------------------------------------------------------------- backup and restore

void TFrm_Mana::RzBitBtn1Click() {
    auto &dlg = ui::dialogs();
    if (!askYes(QStringLiteral("您确定要备份？"), kBackupTitle)) return;
    try {
        const std::optional<QString> folder = backupInfo(QStringLiteral("BackupPath"));
        // An empty folder would put the copy at the root of the file system.
        if (!folder || folder->isEmpty()) {
            dlg.showMessage(QStringLiteral("请先设置备份路径！"));
            return;
        }
        if (!QDir().mkpath(*folder)) {
            dlg.showMessage(QStringLiteral("备份失败"));
            return;
        }
        closeAllConnections();
        // The program folder arrives as <backup folder>/<its name>; a backup folder inside the
        // program folder is refused by the copy.
        if (Cy_File(programFolder(), *folder))
            dlg.showMessage(QStringLiteral("备份完毕，备份到：") + *folder);
        else
            dlg.showMessage(QStringLiteral("备份失败"));
    } catch (const std::exception &) {
        dlg.showMessage(QStringLiteral("备份失败，请关闭主程序重试"));
    }
}

void TFrm_Mana::RzBitBtn2Click() {
    auto &dlg = ui::dialogs();
    if (!askYes(QStringLiteral("您确定要恢复？"), kBackupTitle)) return;
    try {
        const QString dataFolder = backupInfo(QStringLiteral("DataBackupPath")).value_or(QString());
        const QString name = folderOwnName(programFolder());
        const QString source = dataFolder.isEmpty() || name.isEmpty() ? QString() : dataFolder + QLatin1Char('/') + name;
        if (source.isEmpty() || !QFileInfo(source).isDir()) {
            dlg.showMessage(QStringLiteral("没有备份文件"));
            return;
        }
        // The running program's file is put aside while the copy replaces the program folder.
        const QString running = runningProgramName ? runningProgramName() : QString();
        if (!isSafeFileName(running)) return;
        QFile::remove(programPath(programAsideName()));
        if (!renameInProgramFolder(running, programAsideName())) return;

        closeAllConnections();
        if (!Cy_File(source + QStringLiteral("/*.*"), programFolder())) {
            // Nothing says the folder is whole again: the program keeps running as it is.
            renameInProgramFolder(programAsideName(), running);
            dlg.showMessage(QStringLiteral("恢复失败"));
            return;
        }
        dlg.showMessage(QStringLiteral("恢复完毕,系统需要重新启动程序"));
        closeAllConnections();
        terminateApplication();

        Cy_File(source + QLatin1Char('/') + programFileName(), programFolder());
        const bool bothThere = QFileInfo::exists(programPath(programAsideName())) &&
                               QFileInfo::exists(programPath(programFileName()));
        if (bothThere)
            QFile::remove(programPath(programAsideName()));
        else
            renameInProgramFolder(programAsideName(), running);
        // Only the program of this folder is started.
        const QString program = programPath(programFileName());
        if (QFileInfo(program).isFile() && startProgram) startProgram(program, programFolder());
    } catch (const std::exception &) {
        // The restore ends without a message.
    }
}

void TFrm_Mana::setBackupFolder(const QString &column, QLabel *label) {
    auto &dlg = ui::dialogs();
    const QString chosen = QDir::fromNativeSeparators(dlg.folderName(QStringLiteral("设置备份文件夹"), QString()));
    if (chosen.isEmpty()) return;
    try {
        db::Connection &c = mainDb();
        const bool hasRow = backupInfo(column).has_value();
        SystemStore(c).setBackupFolder(column, chosen, hasRow);
        label->setText(chosen);
        dlg.showMessage(QStringLiteral("备份路径设置完成！"));
    } catch (const std::exception &) {
        dlg.showMessage(QStringLiteral("备份路径设置失败！"));
    }
}

void TFrm_Mana::RzBitBtn12Click() { setBackupFolder(QStringLiteral("BackupPath"), lblBackupPath); }

void TFrm_Mana::rzbtbtn1Click() { setBackupFolder(QStringLiteral("DataBackupPath"), lblRestorePath); }

// ---------------------------------------------------------------- users

void TFrm_Mana::listUsers() {
    DBGrid2->setRowCount(0);
    try {
        const auto &columns = common::UserStore::listed().columns();
        int row = 0;
        for (const common::UserRec &user : common::UserStore(mainDb()).managedUsers()) {
            DBGrid2->insertRow(row);
            for (int c = 0; c < int(columns.size()); ++c) {
                const QVariant v = columns[size_t(c)].value(user);
                auto *item = new QTableWidgetItem(v.toString());
                // A null value stays apart from an empty one (the change panel takes only values).
                if (!v.isValid()) item->setData(Qt::UserRole, true);
                DBGrid2->setItem(row, c, item);
            }
            ++row;
        }
        if (row > 0) DBGrid2->setCurrentCell(0, 1);
    } catch (const std::exception &) {
    }
}

int TFrm_Mana::currentUserId() const {
    const int row = DBGrid2->currentRow();
    if (row < 0 || row >= DBGrid2->rowCount() || !DBGrid2->item(row, 0)) return -1;
    bool ok = false;
    const int id = DBGrid2->item(row, 0)->text().toInt(&ok);
    return ok ? id : -1;
}

void TFrm_Mana::clearUserBoxes() {
    for (QLineEdit *e : {edtUserName, edtName, edtMobil, edtEmail, edtDepartment}) e->clear();
    cbxRtpId->setCurrentIndex(-1);
}

void TFrm_Mana::RzBitBtn4Click() {
    EditMode = 0;
    RzPanel1->show();
}

void TFrm_Mana::RzBitBtn8Click() {
    if (DBGrid2->rowCount() == 0 || DBGrid2->currentRow() < 0) return;
    EditMode = 1;
    const int row = DBGrid2->currentRow();
    auto value = [this, row](const QString &column, QLineEdit *edit) {
        const QTableWidgetItem *item = DBGrid2->item(row, userColumn(column));
        if (item && !item->data(Qt::UserRole).toBool()) edit->setText(item->text());
    };
    value(QStringLiteral("U_USERNAME"), edtUserName);
    value(QStringLiteral("U_NAME"), edtName);
    value(QStringLiteral("U_MOBIL"), edtMobil);
    value(QStringLiteral("U_EMAIL"), edtEmail);
    value(QStringLiteral("U_DEPARTMENT"), edtDepartment);
    if (const QTableWidgetItem *rtp = DBGrid2->item(row, userColumn(QStringLiteral("RTP_ID"))))
        cbxRtpId->setCurrentIndex(cbxRtpId->findText(rtp->text()));
    DBGrid2->setEnabled(false);
    RzPanel1->show();
}

void TFrm_Mana::RzBitBtn6Click() {
    RzPanel1->hide();
    DBGrid2->setEnabled(true);
    clearUserBoxes();
}

void TFrm_Mana::RzBitBtn5Click() {
    auto &dlg = ui::dialogs();
    auto orDashes = [](QLineEdit *e) {
        if (e->text().isEmpty()) e->setText(QStringLiteral("--"));
        return e->text();
    };
    const QString name = orDashes(edtName);
    const QString mobil = orDashes(edtMobil);
    const QString email = orDashes(edtEmail);
    const QString department = orDashes(edtDepartment);
    const QString user = edtUserName->text();
    const QString rtp = cbxRtpId->currentText();
    if (user.trimmed().isEmpty() || rtp.isEmpty()) {
        dlg.showMessage(QStringLiteral("请完整输入信息！"));
        return;
    }
    const common::UserEntry entry{user, rtp, name, mobil, email, department};
    try {
        common::UserStore users(mainDb());
        if (EditMode == 0) {
            if (users.nameTaken(user)) {
                dlg.showMessage(QStringLiteral("用户名称已存在！"));
                return;
            }
            users.add(entry);
            clearUserBoxes();
            listUsers();
            dlg.showMessage(QStringLiteral("添加成功！"));
        } else if (EditMode == 1) {
            const int id = currentUserId();
            if (users.nameTaken(user, id)) {
                dlg.showMessage(QStringLiteral("用户名称已存在！"));
                return;
            }
            users.change(id, entry);
            RzBitBtn6Click();
            listUsers();
            dlg.showMessage(QStringLiteral("修改成功！"));
        } else {
            dlg.showMessage(QStringLiteral("系统错误！"));
        }
    } catch (const db::Error &e) {
        dlg.error(e.message());
    }
}

void TFrm_Mana::RzBitBtn7Click() {
    if (DBGrid2->rowCount() == 0) return;
    const int id = currentUserId();
    if (id < 0) return;
    if (!askYes(QStringLiteral("您确定要删除用户？"), kUserTitle)) return;
    try {
        common::UserStore(mainDb()).remove(id);
    } catch (const db::Error &e) {
        ui::dialogs().error(e.message());
    }
    listUsers();
}

void TFrm_Mana::DBGrid2CellClick() {
    if (DBGrid2->rowCount() == 0 || DBGrid2->currentRow() < 0) return;
    const QTableWidgetItem *status =
        DBGrid2->item(DBGrid2->currentRow(), userColumn(QStringLiteral("U_USERSTATUS")));
    RzBitBtn9->setText(status && status->text() == QLatin1String("1") ? QStringLiteral("恢复") : QStringLiteral("注销"));
    RzBitBtn9->show();
}

void TFrm_Mana::RzBitBtn9Click() {
    const int id = currentUserId();
    if (id < 0) return;
    if (!askYes(QStringLiteral("您确定要修改用户类型？"), kUserTitle)) return;
    const QString status = RzBitBtn9->text() == QStringLiteral("注销") ? QStringLiteral("1") : QStringLiteral("2");
    try {
        // Both ways the password goes back to the default one.
        common::UserStore(mainDb())
            .setStatus(id, status, Settings::secret(kSection, QStringLiteral("UserResetPassword")));
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    listUsers();
    RzBitBtn9->hide();
}

// ---------------------------------------------------------------- local upgrade

void TFrm_Mana::RzBitBtn11Click() {
    auto &dlg = ui::dialogs();
    if (!askYes(QStringLiteral("您确定已有备份？"), QStringLiteral("升级管理"))) {
        RzPageControl1->setCurrentWidget(TabSheet4);
        return;
    }
    try {
        const QString package = dlg.openFileName(QStringLiteral("选择升级包"), QString(), QStringLiteral("Update files (*.exe)"));
        if (package.isEmpty() || !QFileInfo(package).isFile()) {
            dlg.showMessage(QStringLiteral("请选择升级包！"));
            return;
        }
        const int timeoutMs = Settings::intValue(kSection, QStringLiteral("UpgradeRunTimeoutMs"), 120000);
        // The package unpacks its description into a folder of this process; an older description
        // never stands in for the new one.
        const QString unpackFolder = processTempDir() + QStringLiteral("/tax.tmp");
        QDir().mkpath(unpackFolder);
        const QString description = unpackFolder + QStringLiteral("/update.ini");
        QFile::remove(description);
        if (runPackage) runPackage(package, unpackFolder, timeoutMs);
        IniFile ini;
        if (!QFileInfo::exists(description) || !ini.loadFile(description, IniFile::Encoding::Gbk)) {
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

        QFile::remove(programPath(programAsideName()));
        if (!renameInProgramFolder(programFileName(), programAsideName())) return;
        if (runPackage) runPackage(package, programFolder(), timeoutMs);
        if (!repair.isEmpty()) {
            try {
                // One statement of the package's own, run as it stands.
                SystemStore(c).runPackageStatement(repair);
            } catch (const std::exception &) {
            }
        }
        SystemStore(c).setCurrentVersion(ver);
        dlg.showMessage(QStringLiteral("升级完成！当前版本(") + ver.mid(0, 1) + QLatin1Char('.') + ver.mid(1, 1) +
                        QLatin1Char(')'));
        const bool bothThere = QFileInfo::exists(programPath(programAsideName())) &&
                               QFileInfo::exists(programPath(programFileName()));
        if (bothThere)
            QFile::remove(programPath(programAsideName()));
        else
            renameInProgramFolder(programAsideName(), programFileName());
    } catch (const std::exception &) {
        dlg.showMessage(QStringLiteral("升级失败，请联系－－"));
    }
}

}  // namespace qx::main
