#include "qx/TempDir.h"

#include "qx/FileUtil.h"
#include "qx/WriteFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <limits>
#include <memory>
#include <mutex>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace qx {
namespace {
std::mutex gTempDirMutex;
std::unique_ptr<QTemporaryDir> gDir;

const QString kPrefix = QStringLiteral("qxclient-");

// Whether a process of that number exists (also one of another user, which kill refuses).
bool processExists(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
}  // namespace

QString processTempDir() {
    std::lock_guard lock(gTempDirMutex);
    if (!gDir) {
        gDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + '/' + kPrefix +
                                               QString::number(QCoreApplication::applicationPid()) +
                                               QStringLiteral("-XXXXXX"));
        // dropped: the temporary folder is made for the owner alone already; this only says so
        (void)QFile::setPermissions(gDir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return gDir->path();
}

QString makeTempSubdir(const QString &prefix) {
    const QString base = processTempDir();
    // No private folder (the system's temporary folder refused it): nothing is made elsewhere.
    if (base.isEmpty()) {
        setLastWriteCause(errno != 0 ? causeOfErrno(errno) : WriteCause::DeviceError);
        return QString();
    }
    const QString path = base + '/' + prefix + QUuid::createUuid().toString(QUuid::Id128);
    // A folder that cannot be made is said with its own cause (a full disk), not later as a
    // missing folder under the first file written into it.
    if (!makePath(path)) return QString();
    return path;
}

int removeDeadProcessTempDirs(const QString &parent) {
    static const QRegularExpression name(QStringLiteral("^qxclient-([0-9]+)-[A-Za-z0-9]+$"));
    const QDir dir(parent.isEmpty() ? QDir::tempPath() : parent);
    int removed = 0;
    for (const QFileInfo &fi : dir.entryInfoList({kPrefix + '*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Only real folders of this user: never a link, never another user's folder.
        if (fi.isSymLink() || fi.ownerId() != ::geteuid()) continue;
        const QRegularExpressionMatch m = name.match(fi.fileName());
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        if (!ok || processExists(pid)) continue;
        if (QDir(fi.absoluteFilePath()).removeRecursively()) ++removed;
    }
    return removed;
}

}  // namespace qx
