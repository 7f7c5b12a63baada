#include "InstanceLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace qx::client {

InstanceLock::InstanceLock(const QString &path) : lock_(std::make_unique<QLockFile>(path)) {
    // A lock is never stale because of its age: only because its holder is gone.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        state_ = State::Acquired;
        return;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        state_ = State::Unprotected;
        return;
    }
    // The lock names a process that is not a client (its number was reused after a crash), or it
    // cannot be read at all: take it over. Removing it fails while a live holder keeps it locked.
    if (!heldByRunningClient() && lock_->removeStaleLockFile() && lock_->tryLock(0)) {
        state_ = State::Acquired;
        return;
    }
    state_ = State::HeldByOther;
}

bool InstanceLock::heldByRunningClient() {
    qint64 pid = 0;
    QString host, app;
    if (!lock_->getLockInfo(&pid, &host, &app) || pid <= 0) return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return true;  // cannot tell: keep it
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    if (!QFileInfo::exists(proc)) return false;
    const QString exe = QFile::symLinkTarget(proc + QStringLiteral("/exe"));
    if (exe.isEmpty()) return true;  // a process we may not look into: keep it
    QString name = QFileInfo(exe).fileName();
    if (name.endsWith(QStringLiteral(" (deleted)"))) name.chop(10);
    return name == app || name == QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace qx::client
