#include "TaskPaths.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"

#include <QFile>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace qx::upgrade {
namespace {

// realpath(3) of an existing path; empty when it cannot be resolved.
QString realPath(const QString &path) {
    char buf[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buf)) return {};
    return QFile::decodeName(buf);
}

bool existsNoFollow(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString parentOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool within(const QString &real, const QString &rootReal) {
    return real == rootReal || real.startsWith(rootReal + QLatin1Char('/'));
}

}  // namespace

std::optional<QString> TaskPath(const QString &fromTask, bool readThrough) {
    QString relative = fromTask;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = qx::programFolder();
    const std::optional<QString> joined = qx::safeJoin(root, relative);
    if (!joined) return std::nullopt;

    const QString rootReal = realPath(root);
    if (rootReal.isEmpty()) return std::nullopt;

    // The folders on the way: the deepest one that exists must resolve inside the program
    // folder, so that a link among them cannot carry a copy or a deletion elsewhere.
    QString folder = parentOf(*joined);
    while (!existsNoFollow(folder) && folder.size() > root.size()) folder = parentOf(folder);
    const QString folderReal = realPath(folder);
    if (folderReal.isEmpty() || !within(folderReal, rootReal)) return std::nullopt;

    if (readThrough && existsNoFollow(*joined)) {
        const QString fileReal = realPath(*joined);
        if (!fileReal.isEmpty() && !within(fileReal, rootReal)) return std::nullopt;
    }
    return joined;
}

QString RelativeToProgram(const QString &absolute) {
    const QString root = qx::programFolder() + QLatin1Char('/');
    return absolute.startsWith(root) ? absolute.mid(root.size()) : absolute;
}

}  // namespace qx::upgrade
