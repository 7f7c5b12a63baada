#pragma once
#include <QString>
#include <optional>

namespace qx::upgrade {

// The absolute path for a path written in a task, relative to the program folder. "\" and "/"
// both separate elements. Refused (nullopt): an empty path, an absolute path, a drive prefix,
// "." / ".." or empty elements, and a path whose deepest existing folder resolves (through
// symbolic links) outside the program folder. With `readThrough`, an existing file at the path
// must itself resolve inside the folder too (it is read or started, not merely replaced).
[[nodiscard]] std::optional<QString> TaskPath(const QString &fromTask, bool readThrough);

// The path relative to the program folder, for log lines.
QString RelativeToProgram(const QString &absolute);

}  // namespace qx::upgrade
