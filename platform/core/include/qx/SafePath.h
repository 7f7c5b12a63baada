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
std::optional<QString> safeJoin(const QString &folder, const QString &relative);

// Taxpayer ids name database files and folders: non-empty, [0-9A-Za-z] only, at most 40 chars.
bool isValidTaxpayerId(const QString &id);

}  // namespace qx
