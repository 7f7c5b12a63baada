#pragma once
// The backup that the operator may make when leaving the program.

namespace qx::main {

// Asks "您确定要备份？"; on yes copies the folder DB, the folder OutFile and the file
// CurrentVersion.ini of the program folder into <DataBackupPath of BkupInfo>/<program folder's
// name>. Every database connection of the data modules is closed before the databases are copied.
// Reports its result as a message and never stops the exit.
void backUpData();

}  // namespace qx::main
