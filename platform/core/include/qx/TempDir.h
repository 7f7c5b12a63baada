#pragma once
#include <QString>

namespace qx {

// A private temporary folder of this process (mode 0700), removed at exit.
QString processTempDir();

// A fresh, empty sub-folder of the process temporary folder.
QString makeTempSubdir(const QString &prefix);

}  // namespace qx
