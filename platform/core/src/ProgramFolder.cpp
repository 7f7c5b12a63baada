/*
 * Resolves the program's folder and paths inside it. A folder pinned by setProgramFolder wins,
 * then the QX_HOME environment variable, then the application's directory, and finally the
 * directory of /proc/self/exe. programPath joins a relative path under that folder through
 * safeJoin and throws when the path would leave it.
 */
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <stdexcept>

namespace qx {
namespace {
std::mutex gMutex;
QString gPinned;

// Trailing slashes are removed, but a lone "/" is kept, so the root stays "/".
QString stripSeparator(QString p) {
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    return p;
}
}  // namespace

void setProgramFolder(const QString &folder) {
    std::lock_guard lock(gMutex);
    // An empty folder unpins, handing the choice back to QX_HOME and the fallbacks.
    gPinned = folder.isEmpty() ? QString() : stripSeparator(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

QString programFolder() {
    {
        std::lock_guard lock(gMutex);
        if (!gPinned.isEmpty()) return gPinned;
    }
    const QByteArray home = qgetenv("QX_HOME");
    if (!home.isEmpty())
        return stripSeparator(QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(home)).absoluteFilePath()));
    if (QCoreApplication::instance()) return stripSeparator(QCoreApplication::applicationDirPath());
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // Used when no QCoreApplication exists yet.
    return stripSeparator(QFileInfo(exe.symLinkTarget()).absolutePath());
}

QString programPath(const QString &relative) {
    if (relative.isEmpty()) return programFolder();
    auto joined = safeJoin(programFolder(), relative);
    if (!joined) throw std::invalid_argument("path leaves the program folder");
    return *joined;
}

}  // namespace qx
