/*
 * Checks file names and relative paths before they are joined to a folder. A relative path passes
 * only when every '/'-separated part is a usable file name. safeJoin returns no value for a path
 * that fails the check.
 */
#include "qx/SafePath.h"

#include <QStringList>

namespace qx {

bool isSafeFileName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        // These characters are refused in a name: '/', '\\', NUL and ':'.
        if (c == '/' || c == '\\' || c == QChar(0) || c == ':') return false;
    }
    return true;
}

bool isSafeRelativePath(const QString &relative) {
    if (relative.isEmpty() || relative.startsWith('/') || relative.startsWith('\\')) return false;
    // Empty parts from "a//b" or a trailing '/' fail as empty names, and "a/../b" fails on its
    // ".." part.
    const QStringList parts = relative.split('/');
    for (const QString &p : parts)
        if (!isSafeFileName(p)) return false;
    return true;
}

std::optional<QString> safeJoin(const QString &folder, const QString &relative) {
    if (!isSafeRelativePath(relative)) return std::nullopt;
    // With no folder, the relative path is returned unchanged.
    if (folder.isEmpty()) return relative;
    return folder.endsWith('/') ? folder + relative : folder + '/' + relative;
}

bool isAsciiAlphanumeric(const QString &id, qsizetype maxLength) {
    // An empty id, or one longer than maxLength, is refused.
    if (id.isEmpty() || id.size() > maxLength) return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!ok) return false;
    }
    return true;
}

}  // namespace qx
