#pragma once
#include <QString>
#include <optional>

namespace qx {

// A name that comes from data (template, member, user name) is a single path element: not
// empty, not "." or "..", no "/" or "\", no NUL, not absolute, no drive prefix.
bool isSafeFileName(const QString &name);

// A relative path of safe elements joined by "/" (members of a container may hold folders).
bool isSafeRelativePath(const QString &relative);

// folder + "/" + relative when relative is a safe relative path; nullopt otherwise.
[[nodiscard]] std::optional<QString> safeJoin(const QString &folder, const QString &relative);

// An identifier fit to name a file or folder: non-empty, ASCII letters and digits only, at most
// `maxLength` characters.
bool isAsciiAlphanumeric(const QString &id, qsizetype maxLength);

}  // namespace qx
