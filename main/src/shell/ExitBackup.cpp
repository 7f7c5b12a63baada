#include "qx/main/ExitBackup.h"

#include "qx/FileUtil.h"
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

bool copyIntoBackup(const QString &target, const QStringList &items) {
    qx::setLastWriteCause(qx::WriteCause::None);
    // The folder `target` appears only whole (copyIntoWhole makes it beside and renames it), never
    // empty first: a backup folder that is there is a backup.
    // The database files are copied only with no connection open on them.
    if (DM_MDB) DM_MDB->closeAll();
    if (DM_DB) DM_DB->closeAll();
    // A program folder without saved declarations or without a version file has nothing more to
    // copy. The copies replace the earlier ones as one, so a backup never holds the databases of
    // one day beside the declarations of another.
    QStringList sources{programPath(QStringLiteral("DB"))};
    for (const QString &item : items)
        if (QFileInfo::exists(programPath(item))) sources << programPath(item);
    return copyIntoWhole(sources, target);
}

std::optional<QString> dataBackupPath() {
    if (!DM_MDB) throw std::runtime_error("no data module");
    db::Query q(DM_MDB->AC_Sys(), QStringLiteral("select DataBackupPath from BkupInfo"));
    q.open();
    if (q.eof()) return std::nullopt;
    return q.text(QStringLiteral("DataBackupPath")).trimmed();
}

}  // namespace qx::main
