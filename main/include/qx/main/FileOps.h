#pragma once
// File utilities of the shell, shared by the exit backup, the settings form and the update check.
#include <QString>

namespace qx::main {

// Copies `source` into the folder `target` (made when missing), overwriting what is there, without
// asking. `source` is a file or a folder (a folder arrives as target/<its name>); its last element
// may hold the wild cards "*" and "?" ("*.*" is every entry), and then every matching file and
// folder is copied. Answers false when nothing matches, when a folder would be copied into itself,
// or at the first copy that fails (the copies made before it stay); a copy or a folder that could
// not be written leaves its cause in qx::lastWriteCause().
[[nodiscard]] bool Cy_File(const QString &source, const QString &target);

// Makes `folder` the current directory and answers its own name in `name` (the last element of
// its path); `name` is empty when `folder` is not a folder.
void DirExecute(const QString &folder, QString &name);

}  // namespace qx::main
