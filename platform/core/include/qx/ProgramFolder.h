#pragma once
#include <QString>

namespace qx {

// The program folder: where the databases, templates, certificates and settings live.
// It is the folder named by the environment variable QX_HOME when set, else the folder of
// the running executable. Paths returned never end with a separator.
QString programFolder();

// A path inside the program folder; `relative` uses "/" and must not escape the folder.
QString programPath(const QString &relative);

// Tests and tools may pin the program folder for the whole process.
void setProgramFolder(const QString &folder);

}  // namespace qx
