// The hand-over task: the version file, the start of the new program and the end of the
// running updater.
#include "UpgradeFixture.h"
#include "TaskManager.h"
#include "U_CellBB.h"
#include "qx/testing/Faults.h"

#include <QProcess>
#include <QThread>

#include <sys/stat.h>

namespace {

class UpdateTask : public UpgradeFixture {
protected:
    void SetUp() override {
        UpgradeFixture::SetUp();
        // The new program: a script that leaves a mark beside itself.
        put(QStringLiteral("bin/newclient.sh"), "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n");
        ::chmod(QFile::encodeName(path(QStringLiteral("bin/newclient.sh"))).constData(), 0755);
    }
    void TearDown() override {
        if (updater.state() != QProcess::NotRunning) {
            updater.kill();
            updater.waitForFinished(-1);
        }
        UpgradeFixture::TearDown();
    }

    // A stand-in for the running updater: a sleeping process whose program file carries the
    // updater's name.
    void startUpdater() {
        const QString exe = path(QString::fromLatin1(qx::upgrade::kUpdaterExeName));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
        ::chmod(QFile::encodeName(exe).constData(), 0755);
        updater.start(exe, {QStringLiteral("30")});
        ASSERT_TRUE(updater.waitForStarted(-1));
    }

    // Waits until the file is there, however long that takes.
    void waitForFile(const QString &relative) const {
        while (!exists(relative)) QThread::msleep(5);
    }

    QProcess updater;
};

// One test, in three steps, because the hand-over ends every process of the updater's name:
// a second test with its own stand-in updater must not run beside it.
TEST_F(UpdateTask, HandsOverOnlyWhenTheVersionIsReady) {
    startUpdater();
    ASSERT_TRUE(qx::upgrade::FindProcessByExeName(QStringLiteral("qxrenewv2.05.EXE")));
    ASSERT_TRUE(qx::upgrade::FindProcessByExeName(path(QString::fromLatin1(qx::upgrade::kUpdaterExeName))));

    {
        SCOPED_TRACE("no version file, another version, no key: nothing happens");
        EXPECT_EQ(run("FI_UPDATE,bin/newclient.sh"), "FI_UPDATE,0\r\n");
        put(QStringLiteral("CurrentVersion.ini"), "[CurrentVersion]\nvalue=3001\n");
        EXPECT_EQ(run("FI_UPDATE,bin/newclient.sh"), "FI_UPDATE,0\r\n");
        EXPECT_EQ(read(QStringLiteral("CurrentVersion.ini")), "[CurrentVersion]\nvalue=3001\n");
        put(QStringLiteral("CurrentVersion.ini"), "[CurrentVersion]\nvalue=\n[Other]\nvalue=3000\n");
        EXPECT_EQ(run("FI_UPDATE,bin/newclient.sh"), "FI_UPDATE,0\r\n");
        // The hand-over writes the version before it starts the program and ends the updater after
        // it: the version as it was and the updater running say no program was started.
        EXPECT_FALSE(exists(QStringLiteral("bin/started.txt")));
        EXPECT_EQ(updater.state(), QProcess::Running);
    }
    {
        SCOPED_TRACE("a program outside the folder changes nothing");
        put(QStringLiteral("CurrentVersion.ini"), "[CurrentVersion]\nvalue=3000\n");
        EXPECT_EQ(run("FI_UPDATE,../bin/newclient.sh\r\nFI_UPDATE,/bin/true\r\nFI_UPDATE,bin\\..\\..\\x.sh"),
                  "FI_UPDATE,0\r\nFI_UPDATE,0\r\nFI_UPDATE,0\r\n");
        EXPECT_EQ(read(QStringLiteral("CurrentVersion.ini")), "[CurrentVersion]\nvalue=3000\n");
        EXPECT_TRUE(log().contains(QStringLiteral("../bin/newclient.sh")));
        EXPECT_FALSE(exists(QStringLiteral("bin/started.txt")));
        EXPECT_EQ(updater.state(), QProcess::Running);
    }
    {
        SCOPED_TRACE("a ready version file one byte past 64 KiB is refused unread: nothing happens");
        // bound held: upgrade/src/U_CellBB.cpp:RunUpdateTask
        const QByteArray ready = qx::testing::paddedTo("[CurrentVersion]\nvalue=3000\n", 64 * 1024 + 1);
        put(QStringLiteral("CurrentVersion.ini"), ready);
        EXPECT_EQ(run("FI_UPDATE,bin/newclient.sh"), "FI_UPDATE,0\r\n");
        EXPECT_EQ(read(QStringLiteral("CurrentVersion.ini")), ready);
        EXPECT_FALSE(exists(QStringLiteral("bin/started.txt")));
        EXPECT_EQ(updater.state(), QProcess::Running);
    }
    {
        SCOPED_TRACE("ready: version written, program started, updater ended");
        put(QStringLiteral("CurrentVersion.ini"), "; version of the installed program\r\n[Other]\r\nvalue=3000\r\n"
                                                  "[CurrentVersion]\r\nname=client\r\nValue = 3000\r\n");
        EXPECT_EQ(run("FI_UPDATE,bin/newclient.sh"), "FI_UPDATE,0\r\n");
        EXPECT_EQ(read(QStringLiteral("CurrentVersion.ini")),
                  "; version of the installed program\r\n[Other]\r\nvalue=3000\r\n"
                  "[CurrentVersion]\r\nname=client\r\nValue =3001\r\n");
        waitForFile(QStringLiteral("bin/started.txt"));
        ASSERT_TRUE(updater.waitForFinished(-1));
        EXPECT_EQ(updater.exitStatus(), QProcess::CrashExit);   // ended from outside, not by itself
        EXPECT_FALSE(qx::upgrade::FindProcessByExeName(path(QString::fromLatin1(qx::upgrade::kUpdaterExeName))));
    }
}

}  // namespace
