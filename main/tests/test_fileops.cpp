// The shell's file copy and folder name, and the look for a running program.
#include "qx/main/FileOps.h"
#include "qx/main/ProcessCheck.h"
#include "qx/main/LoginWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qx::main;

namespace {
void write(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

TEST(CyFile, FilesFoldersAndWildcards) {
    QTemporaryDir tmp;
    const QString src = tmp.path() + QStringLiteral("/src");
    write(src + QStringLiteral("/a.db"), "a");
    write(src + QStringLiteral("/noext"), "n");
    write(src + QStringLiteral("/.hidden"), "h");
    write(src + QStringLiteral("/sub/deep/b.txt"), "b");

    // A folder arrives under its own name, whole.
    const QString t1 = tmp.path() + QStringLiteral("/t1");
    ASSERT_TRUE(Cy_File(src, t1));
    EXPECT_EQ(read(t1 + QStringLiteral("/src/sub/deep/b.txt")), "b");
    EXPECT_EQ(read(t1 + QStringLiteral("/src/.hidden")), "h");
    // Copied again, it takes the earlier copy's place whole: the earlier copy goes, its hidden
    // files with it, and nothing is left beside the folder.
    write(src + QStringLiteral("/.hidden"), "h2");
    ASSERT_TRUE(Cy_File(src, t1));
    EXPECT_EQ(read(t1 + QStringLiteral("/src/.hidden")), "h2");
    EXPECT_EQ(QDir(t1).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("src")});

    // "*.*" is every entry, also one without a dot, and folders.
    const QString t2 = tmp.path() + QStringLiteral("/t2");
    ASSERT_TRUE(Cy_File(QDir::toNativeSeparators(src + QStringLiteral("/*.*")), t2));
    EXPECT_EQ(read(t2 + QStringLiteral("/noext")), "n");
    EXPECT_EQ(read(t2 + QStringLiteral("/sub/deep/b.txt")), "b");
    EXPECT_FALSE(QFileInfo::exists(t2 + QStringLiteral("/src")));

    // A pattern picks the matching entries only; a file overwrites the earlier copy.
    const QString t3 = tmp.path() + QStringLiteral("/t3");
    write(t3 + QStringLiteral("/a.db"), "old");
    ASSERT_TRUE(Cy_File(src + QStringLiteral("/*.DB"), t3));
    EXPECT_EQ(read(t3 + QStringLiteral("/a.db")), "a");
    EXPECT_FALSE(QFileInfo::exists(t3 + QStringLiteral("/noext")));
    ASSERT_TRUE(Cy_File(src + QStringLiteral("/noext"), t3));
    EXPECT_EQ(read(t3 + QStringLiteral("/noext")), "n");
    EXPECT_TRUE(QDir(t3).entryList({QStringLiteral("*.qxpart")}, QDir::Files | QDir::Hidden).isEmpty());

    // Failures: nothing to copy, or a folder into itself.
    EXPECT_FALSE(Cy_File(src + QStringLiteral("/missing"), t3));
    EXPECT_FALSE(Cy_File(src + QStringLiteral("/*.xyz"), t3));
    EXPECT_FALSE(Cy_File(src, src + QStringLiteral("/sub")));
    EXPECT_FALSE(Cy_File(src + QStringLiteral("/*"), src + QStringLiteral("/sub/deep")));
    EXPECT_FALSE(Cy_File(QString(), t3));
}

TEST(DirExecute, NameAndCurrentFolder) {
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/程序目录");
    QDir().mkpath(folder);
    const QString before = QDir::currentPath();
    QString name;
    DirExecute(folder + '/', name);
    EXPECT_EQ(name, QStringLiteral("程序目录"));
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
    DirExecute(tmp.path() + QStringLiteral("/none"), name);
    EXPECT_TRUE(name.isEmpty());
    QDir::setCurrent(before);
}

TEST(CheckTask, FindsARunningProgramByNameOrPath) {
    QTemporaryDir tmp;
    const QString exe = tmp.path() + QStringLiteral("/QxRestoreProbe");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    EXPECT_FALSE(TfrmMain::CheckTask(QStringLiteral("qxrestoreprobe")));

    QProcess p;
    p.start(exe, {QStringLiteral("30")});
    ASSERT_TRUE(p.waitForStarted(-1));
    EXPECT_TRUE(TfrmMain::CheckTask(QStringLiteral("qxrestoreprobe")));
    EXPECT_TRUE(TfrmMain::CheckTask(QStringLiteral("QXRESTOREPROBE")));
    EXPECT_TRUE(isProcessRunning(exe.toUpper()));
    EXPECT_FALSE(TfrmMain::CheckTask(QStringLiteral("QxRestoreProb")));
    EXPECT_FALSE(TfrmMain::CheckTask(QString()));
    p.kill();
    p.waitForFinished(-1);
    EXPECT_FALSE(TfrmMain::CheckTask(QStringLiteral("qxrestoreprobe")));

    // A script is known by the name it was started under.
    const QString script = tmp.path() + QStringLiteral("/QxRestoreScript");
    write(script, "#!/bin/sh\nwhile :; do sleep 0.2; done\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    QProcess s;
    s.start(script, {});
    ASSERT_TRUE(s.waitForStarted(-1));
    EXPECT_TRUE(TfrmMain::CheckTask(QStringLiteral("QxRestoreScript")));
    s.kill();
    s.waitForFinished(-1);
}
