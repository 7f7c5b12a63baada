#include "qx/main/ExitBackup.h"

#include "qx/ProgramFolder.h"
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/main/FileOps.h"
#include "qx/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace qx::main {

using common::DM_DB;
using common::DM_MDB;

QString defaultDataBackupFolder() { return programPath(QStringLiteral("Backup")); }

void backUpData() {
    auto &dlg = ui::dialogs();
    if (dlg.message(QStringLiteral("您确定要备份？"), QStringLiteral("备份管理"), ui::Icon::Question, ui::Yes | ui::No,
                    ui::Yes) != ui::Yes)
        return;
    const QString failed = QStringLiteral("备份失败");
    try {
        if (!DM_MDB) throw std::runtime_error("no data module");
        QString folderName;
        DirExecute(programFolder(), folderName);

        QString backupPath;
        bool haveRow = false;
        {
            db::Query q(DM_MDB->AC_Sys(), QStringLiteral("select DataBackupPath from BkupInfo"));
            q.open();
            haveRow = !q.eof();
            if (haveRow) backupPath = q.text(QStringLiteral("DataBackupPath")).trimmed();
        }
        // No folder set (the settings page that sets it is not shown): the copy goes to the
        // folder "Backup" of the program folder, never to the root of the file system.
        if (!haveRow || backupPath.isEmpty()) backupPath = defaultDataBackupFolder();
        if (folderName.isEmpty()) {
            dlg.showMessage(failed);
            return;
        }
        const QString target = QDir(QDir::fromNativeSeparators(backupPath)).absoluteFilePath(folderName);
        if (!QDir().mkpath(target)) {
            dlg.showMessage(failed);
            return;
        }

        // The database files are copied only with no connection open on them.
        DM_MDB->closeAll();
        if (DM_DB) DM_DB->closeAll();

        if (!Cy_File(programPath(QStringLiteral("DB")), target)) {
            dlg.showMessage(failed);
            return;
        }
        // A program folder without saved declarations or without a version file has nothing
        // more to copy.
        for (const QString &item : {QStringLiteral("OutFile"), QStringLiteral("CurrentVersion.ini")}) {
            const QString source = programPath(item);
            if (!QFileInfo::exists(source)) continue;
            if (!Cy_File(source, target)) {
                dlg.showMessage(failed);
                return;
            }
        }
        dlg.showMessage(QStringLiteral("备份完毕，备份到：") + backupPath);
    } catch (const std::exception &) {
        dlg.showMessage(QStringLiteral("备份失败，请关闭主程序重试"));
    }
}

}  // namespace qx::main
