#pragma once
// The backup that the operator may make when leaving the program.
#include <QString>
#include <QStringList>

#include <optional>

namespace qx::main {

// Where the exit backup goes while no folder is set: "Backup" in the program folder.
QString defaultDataBackupFolder();

// Asks "您确定要备份？"; on yes copies the folder DB and the folder OutFile of the program folder
// (the full build also the file CurrentVersion.ini) into <DataBackupPath of BkupInfo>/<program
// folder's name>. Every database connection of the data modules is closed before the databases
// are copied. While no backup folder is set the full build copies into the default folder above;
// the second build says "请先设置备份路径！" and copies nothing (never into the file system's
// root). Reports its result as a message and never stops the exit.
void backUpData();

// The DataBackupPath of BkupInfo (trimmed), none without a row; a database error throws.
[[nodiscard]] std::optional<QString> dataBackupPath();
// Closes every connection of the data modules, then copies the folder DB and each of `items` of
// the program folder that exists into `target` (which appears only whole), as one (copyIntoWhole): false
// with qx::lastWriteCause() at the first failure, the earlier backup then as it was.
[[nodiscard]] bool copyIntoBackup(const QString &target, const QStringList &items);

}  // namespace qx::main
