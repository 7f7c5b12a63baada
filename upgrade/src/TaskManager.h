#pragma once
// Finding and ending processes by the file name of their program.
#include <QString>

namespace qx::upgrade {

// True when a running process's program file is named `exeName`: the file-name part of its
// program path, or the whole path, equals the name without regard to case.
[[nodiscard]] bool FindProcessByExeName(const QString &exeName);

// Ends every process that FindProcessByExeName would match. The calling process, when it
// matches, is ended last.
void KillProcessByExeName(const QString &exeName);

}  // namespace qx::upgrade
