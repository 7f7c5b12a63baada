#include "qx/TempDir.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>
#include <mutex>

namespace qx {
namespace {
std::mutex gMutex;
std::unique_ptr<QTemporaryDir> gDir;
}  // namespace

QString processTempDir() {
    std::lock_guard lock(gMutex);
    if (!gDir) {
        gDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qxclient-XXXXXX"));
        QFile::setPermissions(gDir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return gDir->path();
}

QString makeTempSubdir(const QString &prefix) {
    const QString base = processTempDir();
    const QString name = prefix + QUuid::createUuid().toString(QUuid::Id128);
    QDir(base).mkpath(name);
    return base + '/' + name;
}

}  // namespace qx
