#pragma once
#include <QString>

namespace qx {

// A private temporary folder of this process (mode 0700), removed at exit. Its name
// "qxclient-<process id>-<random>" tells which process it belongs to.
QString processTempDir();

// A fresh, empty sub-folder of the process temporary folder; "" with lastWriteCause() when it
// cannot be made.
[[nodiscard]] QString makeTempSubdir(const QString &prefix);

// Removes the private temporary folders under `parent` (the system's temporary folder by default)
// whose process is gone: a process that died keeps no exit to remove its own. Folders of live
// processes and every other name stay. Answers how many folders were removed.
int removeDeadProcessTempDirs(const QString &parent = QString());

}  // namespace qx
