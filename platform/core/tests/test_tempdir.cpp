#include "qx/TempDir.h"
#include "qx/WriteFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <signal.h>

using namespace qx;

namespace {
// A process number no process has now.
qint64 deadPid() {
    for (qint64 pid = 4000000; pid > 1000; --pid)
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return pid;
    return -1;
}
}  // namespace

TEST(TempDir, FoldersOfDeadProcessesAreRemovedOthersStay) {
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const qint64 dead = deadPid();
    ASSERT_GT(dead, 0);
    const QString own = QString::number(QCoreApplication::applicationPid());
    const QString deadFolder = QStringLiteral("qxclient-%1-a1B2c3").arg(dead);
    const QStringList stay = {
        QStringLiteral("qxclient-%1-d4E5f6").arg(own),  // this process
        QStringLiteral("qxclient-1-g7H8i9"),            // a live process (also when it is another user's)
        QStringLiteral("qxclient-Xy12Z3"),              // no process number in the name
        QStringLiteral("qxclient-%1").arg(dead),        // not the folder name's shape
        QStringLiteral("other-%1-a1B2c3").arg(dead),    // another program's folder
    };
    QDir p(parent.path());
    const QStringList all = QStringList(stay) << deadFolder;
    for (const QString &name : all) ASSERT_TRUE(p.mkpath(name + QStringLiteral("/sub")));
    QFile left(p.filePath(deadFolder + QStringLiteral("/sub/left.txt")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("x");
    left.close();
    // A plain file with the folder name's shape is no folder of a process.
    const QString deadFile = QStringLiteral("qxclient-%1-j1K2l3").arg(dead);
    QFile file(p.filePath(deadFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(removeDeadProcessTempDirs(parent.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(p.filePath(deadFolder)));
    for (const QString &name : stay) EXPECT_TRUE(QFileInfo(p.filePath(name)).isDir()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(p.filePath(deadFile)).isFile());
}

TEST(TempDir, TheProcessFolderNamesItsProcessAndSurvivesTheSweep) {
    const QFileInfo own(processTempDir());
    EXPECT_TRUE(own.fileName().startsWith(QStringLiteral("qxclient-%1-").arg(QCoreApplication::applicationPid())));
    removeDeadProcessTempDirs(own.absolutePath());
    EXPECT_TRUE(QFileInfo(own.absoluteFilePath()).isDir());
}

// A sub-folder the disk refuses is no path: the caller says the disk's own cause, and the next
// one is made as usual.
TEST(TempDir, ASubFolderTheDiskRefusesIsSaidWithItsCause) {
    const struct Unhook {
        ~Unhook() { setFileFaultHook({}); }
    } unhook;
    setFileFaultHook([](FileStep step, const QString &path) {
        return step == FileStep::Write && path.contains(QStringLiteral("/refused-")) ? ENOSPC : 0;
    });
    setLastWriteCause(WriteCause::None);
    EXPECT_TRUE(makeTempSubdir(QStringLiteral("refused-")).isEmpty());
    EXPECT_EQ(lastWriteCause(), WriteCause::DiskFull);
    const QString made = makeTempSubdir(QStringLiteral("made-"));
    EXPECT_TRUE(QFileInfo(made).isDir()) << made.toStdString();
    EXPECT_TRUE(made.startsWith(processTempDir() + QStringLiteral("/made-")));
}
