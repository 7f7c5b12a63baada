#pragma once
// The backup that the operator may make when leaving the program.
#include <QString>

namespace qx::main {

// Where the exit backup goes while no folder is set: "Backup" in the program folder.
QString defaultDataBackupFolder();

// Asks "您确定要备份？"; on yes copies the folder DB, the folder OutFile and the file
// CurrentVersion.ini of the program folder into <DataBackupPath of BkupInfo>/<program folder's
// name> (the default folder above while none is set). Every database connection of the data modules is closed before the databases are copied.
// Reports its result as a message and never stops the exit.
void backUpData();

}  // namespace qx::main
