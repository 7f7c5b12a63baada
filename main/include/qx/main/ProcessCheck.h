#pragma once
// Looks for running programs by their executable name.
#include <QString>

namespace qx::main {

// True when a running process's executable, by its file name or by its full path, equals
// `exeName` without regard to case. The executable is read from /proc/<pid>/exe, the first
// argument of the command line and the process name (the name a script was started under).
// An empty name, or a process table that cannot be read, answers false.
bool isProcessRunning(const QString &exeName);

// The file name of the outside backup and restore program: setting [Programs] RestoreProgram,
// "QxRestore" by default.
QString restoreProgramName();

}  // namespace qx::main
