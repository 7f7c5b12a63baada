// The start-up of the client as a program: start conditions, single instance, the login window.
#include "InstanceLock.h"
#include "StartupTrace.h"

#include "qx/FileUtil.h"
#include "qx/db/Db.h"
#include "qx/db/PendingSave.h"
#include "qx/main/FileOps.h"
#include "qx/testing/KilledAt.h"
#include "qx/testing/Support.h"
#include "qx/testing/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <unistd.h>

using qx::client::InstanceLock;

namespace {

// A client started on a program folder with the start-up trace on.
class Client {
public:
    // `program`: the program's path, the first program of the build by default; `vars`: variables
    // added to the environment the program inherits.
    Client(const QString &home, bool exitAfterLogin, const QString &program = QString(),
           const QList<std::pair<QString, QString>> &vars = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : vars) env.insert(name, value);
        env.insert(QStringLiteral("QX_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QX_STARTUP_TRACE"), QStringLiteral("1"));
        if (exitAfterLogin) env.insert(QStringLiteral("QX_EXIT_AFTER_LOGIN_SHOWN"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        // The trace comes on the error output: waitForReadyRead answers for it.
        p.setReadChannel(QProcess::StandardError);
        p.start(program.isEmpty() ? qx::testing::distDir() + QStringLiteral("/QxClient") : program, {});
    }
    ~Client() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(-1);
        }
    }
    // Waits until the trace holds `text`, however long the program takes; false when the program
    // ended without it.
    bool waitFor(const QString &text) {
        while (!err.contains(text)) {
            if (p.state() == QProcess::NotRunning) {
                err += QString::fromUtf8(p.readAllStandardError());
                return err.contains(text);
            }
            p.waitForReadyRead(-1);
            err += QString::fromUtf8(p.readAllStandardError());
        }
        return true;
    }
    // Waits for the program's end, however long it takes; false when it never started.
    bool ended() {
        const bool done = p.state() == QProcess::NotRunning || p.waitForFinished(-1);
        err += QString::fromUtf8(p.readAllStandardError());
        return done;
    }
    QProcess p;
    QString err;
};

}  // namespace

TEST(ClientStart, SecondInstanceRefusedUntilTheFirstDies) {
    qx::testing::TempProgramFolder home;
    Client first(home.path(), false);
    ASSERT_TRUE(first.waitFor(QStringLiteral("login-shown"))) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains(QStringLiteral("single instance locked")));

    Client second(home.path(), true);
    ASSERT_TRUE(second.ended());
    EXPECT_EQ(second.p.exitCode(), 0);
    EXPECT_TRUE(second.err.contains(QStringLiteral("程序已经运行！"))) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("refused: already running"))) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains(QStringLiteral("login-shown")));

    // A crash leaves the lock file behind; it does not keep the next start out.
    ::kill(static_cast<pid_t>(first.p.processId()), SIGKILL);
    ASSERT_TRUE(first.ended());
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("qvOneCopy.lock"))));
    Client third(home.path(), true);
    ASSERT_TRUE(third.waitFor(QStringLiteral("login-shown"))) << third.err.toStdString();
    ASSERT_TRUE(third.ended());
    EXPECT_EQ(third.p.exitCode(), 0);
    EXPECT_TRUE(third.err.contains(QStringLiteral("ended")));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("qvOneCopy.lock"))));
}

TEST(ClientStart, RefusedWhileTheRestoreProgramRuns) {
    qx::testing::TempProgramFolder home;
    // A restore program of a name of this test's own, so no other run is disturbed.
    const QString name = QStringLiteral("QxRestoreT%1").arg(::getpid());
    QFile ini(home.file(QStringLiteral("QxClient.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("\n[Programs]\nRestoreProgram=%1\n").arg(name).toUtf8());
    ini.close();
    QTemporaryDir bin;
    const QString exe = bin.path() + '/' + name;
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    QProcess restore;
    restore.start(exe, {QStringLiteral("30")});
    ASSERT_TRUE(restore.waitForStarted(-1));

    Client c(home.path(), true);
    ASSERT_TRUE(c.ended());
    restore.kill();
    restore.waitForFinished(-1);
    EXPECT_TRUE(c.err.contains(QStringLiteral("message [系统信息 | warning] 请关闭系统管理功能后再执行Zelbar地税纳税人客户端管理系统！")))
        << c.err.toStdString();
    // The lock is taken before anything of the folder is read (a restore to settle first, then
    // the settings that name the restore program), and given back as the program ends.
    EXPECT_FALSE(c.err.contains(QStringLiteral("login-shown")));
    EXPECT_TRUE(c.err.contains(QStringLiteral("refused: restore program running"))) << c.err.toStdString();
    // A refusal the operator is told to clear himself, no failure of the program.
    EXPECT_EQ(c.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(c.p.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("qvOneCopy.lock"))));

    // With the restore program gone the client starts.
    Client again(home.path(), true);
    EXPECT_TRUE(again.waitFor(QStringLiteral("login-shown"))) << again.err.toStdString();
}

namespace {
QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}
}  // namespace

// A restore killed after the backup's first entry took its place: the next start finishes it
// before it opens anything, so the folder holds the whole backup. A restore that cannot be settled
// keeps the program from opening a folder that is not whole, and says so.
TEST(ClientStart, ARestoreKilledHalfWayIsFinishedBeforeAnythingOpens) {
    qx::testing::TempProgramFolder home;
    QTemporaryDir backup;
    ASSERT_TRUE(qx::makePath(home.file(QStringLiteral("OutFile/T1"))) && qx::makePath(backup.filePath(QStringLiteral("OutFile/T1"))));
    ASSERT_TRUE(qx::writeFileAtomic(home.file(QStringLiteral("OutFile/T1/a.txt")), "today"));
    ASSERT_TRUE(qx::writeFileAtomic(backup.filePath(QStringLiteral("OutFile/T1/a.txt")), "backed up"));
    ASSERT_TRUE(qx::writeFileAtomic(backup.filePath(QStringLiteral("zz.txt")), "backed up"));
    const QString second = home.file(QStringLiteral("zz.txt"));
    ASSERT_TRUE(qx::testing::killedAtFileStep(
        std::numeric_limits<size_t>::max(), [&] { static_cast<void>(qx::main::restoreFolder(backup.path(), home.path())); },
        [&](qx::FileStep step, const QString &path) {
            if (step == qx::FileStep::Rename && path == second) ::_exit(77);  // killed as it puts the second entry in place
            return 0;
        }));
    ASSERT_EQ(bytesOf(home.file(QStringLiteral("OutFile/T1/a.txt"))), QByteArray("backed up"));
    ASSERT_FALSE(QFileInfo::exists(second));

    Client c(home.path(), true);
    ASSERT_TRUE(c.waitFor(QStringLiteral("login-shown"))) << c.err.toStdString();
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(bytesOf(second), QByteArray("backed up"));
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".restore*")}, QDir::AllEntries | QDir::Hidden), QStringList());

    // The journal of a restore that cannot be read (a folder stands in its place).
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral(".restore-journal"))));
    Client refused(home.path(), true);
    ASSERT_TRUE(refused.ended());
    EXPECT_EQ(refused.p.exitCode(), 1);
    // A plain message, as every refusal before the settings are read.
    EXPECT_TRUE(refused.err.contains(QStringLiteral(" | none] 恢复失败，程序文件夹不完整，请重新启动程序\n原因："))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("refused: restore not settled"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(QStringLiteral("login-shown")));
}

// A start refused before the login says why to the operator, with its cause, ends with a failure and
// names the refusal in its trace (what the start's tests and benchmark read): a settings file that
// cannot be read (never taken for one that sets nothing) is no missing database, and a database
// that is none is no settings file.
TEST(ClientStart, ARefusedStartSaysWhyAndTracesWhichRefusalItWas) {
    const struct {
        const char *name;
        std::function<bool(const qx::testing::TempProgramFolder &)> spoil;
        const char *said;
        const char *refusal;
    } cases[] = {
        {"settings that cannot be read",
         [](const qx::testing::TempProgramFolder &home) {
             const QString ini = home.file(QStringLiteral("QxClient.ini"));
             return QFile::remove(ini) && QDir().mkpath(ini);
         },
         "message [系统信息 | information] 设置文件【QxClient.ini】不能读取！\n原因：同名文件夹占用了文件的位置\n", "refused: settings"},
        {"a main database that is no database",
         [](const qx::testing::TempProgramFolder &home) {
             return qx::writeFileAtomic(home.taxdbPath(), QByteArray(100, 'x'));
         },
         "该文件不是本程序的数据库或已损坏", "refused: main database"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        qx::testing::TempProgramFolder home;
        ASSERT_TRUE(k.spoil(home));
        Client c(home.path(), true);
        ASSERT_TRUE(c.ended());
        EXPECT_EQ(c.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(c.p.exitCode(), 1);
        EXPECT_TRUE(c.err.contains(QString::fromUtf8(k.said))) << c.err.toStdString();
        const QStringList refusals = c.err.split(QLatin1Char('\n')).filter(QStringLiteral("refused: "));
        ASSERT_EQ(refusals.size(), 1) << c.err.toStdString();
        EXPECT_TRUE(refusals.front().endsWith(QString::fromUtf8(k.refusal))) << refusals.front().toStdString();
        EXPECT_FALSE(c.err.contains(QStringLiteral("login-shown")));
    }
}

// A save killed after its file took its place, before its record was cleared: the program's
// opening of the database clears the record, and the disk does not confirm it (the sync of the
// database's folder is refused). The record is cleared and the file kept; the doubt about the disk
// is said once before the program ends, whether the event loop waited before the operator left
// or never did. GLib's loop waits before the login window is drawn; Qt's own (which delivers the
// posted events before it first waits) mostly never waits before the operator leaves, but at
// times does, as the window's first drawing comes: it starts several times, so that a doubt left
// unsaid by the loop is met.
TEST(ClientStart, ADoubtAboutTheDiskAtTheStartIsSaidOnceBeforeTheProgramEnds) {
    const QString doubt = QStringLiteral("message [系统信息 | information] 数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘读写错误");
    for (int start = 0; start < 6; ++start) {
        const bool qtLoop = start > 0;
        SCOPED_TRACE(qtLoop ? "Qt's own event loop, start " + std::to_string(start) : std::string("GLib's event loop"));
        qx::testing::TempProgramFolder home;
        const QString saved = home.file(QStringLiteral("saved.txt"));
        const auto records = [&] {
            qx::db::Connection c;
            c.open(home.taxdbPath(), qx::testing::TempProgramFolder::taxdbKey());
            return qx::db::Query(c, QStringLiteral("select count(*) from Z_PENDINGSAVE")).scalar().toInt();
        };
        ASSERT_TRUE(qx::testing::killedAt(qx::db::kStepRenamed, [&] {
            qx::db::Connection c;
            c.open(home.taxdbPath(), qx::testing::TempProgramFolder::taxdbKey());
            qx::db::PendingSave save(c, QStringLiteral("test"));
            if (!save.stage(saved, "saved")) return;
            qx::db::Transaction t(c);
            save.record();
            t.commit();
            static_cast<void>(save.finish());
        }));
        ASSERT_EQ(bytesOf(saved), QByteArray("saved"));
        ASSERT_EQ(records(), 1);

        QList<std::pair<QString, QString>> vars{{QStringLiteral("LD_PRELOAD"), QStringLiteral(QX_REFUSE_FOLDER_SYNC_LIBRARY)},
                                                {QStringLiteral("QX_REFUSE_FOLDER_SYNC"), QStringLiteral("1")}};
        if (qtLoop) vars.append({QStringLiteral("QT_NO_GLIB"), QStringLiteral("1")});
        Client c(home.path(), true, QString(), vars);
        ASSERT_TRUE(c.waitFor(QStringLiteral("login-shown"))) << c.err.toStdString();
        ASSERT_TRUE(c.ended());
        EXPECT_EQ(c.p.exitCode(), 0);
        EXPECT_EQ(c.err.count(doubt), 1) << c.err.toStdString();
        EXPECT_LT(c.err.indexOf(doubt), c.err.indexOf(QStringLiteral("qx-startup: ended"))) << c.err.toStdString();
        EXPECT_EQ(records(), 0);
        EXPECT_EQ(bytesOf(saved), QByteArray("saved"));
    }
}

// A restore killed as it puts the backup's settings file in place (the folder's own set aside): the
// next start settles the restore before it reads the settings, so it starts on the backup's.
TEST(ClientStart, ARestoreKilledBeforeTheSettingsTookTheirPlaceIsSettledBeforeTheyAreRead) {
    qx::testing::TempProgramFolder home;
    QTemporaryDir backup;
    const QString settings = home.file(QStringLiteral("QxClient.ini"));
    const QByteArray backedUp = bytesOf(settings) + "\n; backed up\n";
    ASSERT_TRUE(qx::writeFileAtomic(backup.filePath(QStringLiteral("QxClient.ini")), backedUp));
    int renames = 0;
    ASSERT_TRUE(qx::testing::killedAtFileStep(
        std::numeric_limits<size_t>::max(), [&] { static_cast<void>(qx::main::restoreFolder(backup.path(), home.path())); },
        [&](qx::FileStep step, const QString &path) {
            // The first rename to the name sets the folder's file aside; the second puts the backup's in.
            if (step == qx::FileStep::Rename && QFileInfo(path).fileName() == QStringLiteral("QxClient.ini") && ++renames == 2) ::_exit(77);
            return 0;
        }));
    ASSERT_FALSE(QFileInfo::exists(settings));

    Client c(home.path(), true);
    ASSERT_TRUE(c.waitFor(QStringLiteral("login-shown"))) << c.err.toStdString();
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(bytesOf(settings), backedUp);
}

namespace {
QString loadedLibraries(const QProcess &p) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}
}  // namespace

// The second program starts the same way, over the second build of the main library from its own
// folder, which holds every library it loads; the real-estate library is not loaded with it (the
// first program loads it).
TEST(ClientStart, TheSecondProgramLoadsTheSecondBuild) {
    qx::testing::TempProgramFolder home;
    const QString secondProgram = qx::testing::distDir() + QStringLiteral("/../dist-second/QxClient");
    {
        Client second(home.path(), false, secondProgram);
        ASSERT_TRUE(second.waitFor(QStringLiteral("login-shown"))) << second.err.toStdString();
        const QString libraries = loadedLibraries(second.p);
        EXPECT_TRUE(libraries.contains(QStringLiteral("/dist-second/libQX_Main.so"))) << libraries.toStdString();
        EXPECT_FALSE(libraries.contains(QStringLiteral("/dist/libQX_Main.so")));
        EXPECT_FALSE(libraries.contains(QStringLiteral("libQX_REAL.so")));
        EXPECT_TRUE(libraries.contains(QStringLiteral("/dist-second/libQX_Common.so")));
    }
    Client first(home.path(), false);
    ASSERT_TRUE(first.waitFor(QStringLiteral("login-shown"))) << first.err.toStdString();
    const QString libraries = loadedLibraries(first.p);
    EXPECT_TRUE(libraries.contains(QStringLiteral("/dist/libQX_Main.so")));
    EXPECT_TRUE(libraries.contains(QStringLiteral("/dist/libQX_REAL.so")));
}

namespace {
// Whether a mapping of the running program asks the system for huge pages.
bool hasHugePageMapping(const QProcess &p) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(p.processId()));
    if (!smaps.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray &line : smaps.readAll().split('\n'))
        if (line.startsWith("VmFlags:") && line.contains(" hg")) return true;
    return false;
}

// Whether this system grants transparent huge pages to memory that asks for them.
bool systemGrantsHugePages() {
    const QByteArray mode = bytesOf(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return mode.contains("[madvise]") || mode.contains("[always]");
}
}  // namespace

// Both programs run on the heap that asks for huge pages, from their one start.
TEST(ClientStart, BothProgramsHeapsAskForHugePages) {
    for (const QString &program : {qx::testing::distDir() + QStringLiteral("/QxClient"),
                                   qx::testing::distDir() + QStringLiteral("/../dist-second/QxClient")}) {
        SCOPED_TRACE(program.toStdString());
        qx::testing::TempProgramFolder home;
        Client c(home.path(), false, program);
        ASSERT_TRUE(c.waitFor(QStringLiteral("login-shown"))) << c.err.toStdString();
        EXPECT_TRUE(loadedLibraries(c.p).contains(QStringLiteral("/libjemalloc.so")));
        if (systemGrantsHugePages()) {
            EXPECT_TRUE(hasHugePageMapping(c.p));
        }
    }
}

// The second program's folder runs when it is copied alone: its program and libraries copied to a
// folder of their own start the program, and every library of the build comes from that folder.
TEST(ClientStart, TheSecondProgramFolderRunsWhenCopiedAlone) {
    const QDir second(qx::testing::distDir() + QStringLiteral("/../dist-second"));
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    QStringList copied;
    for (const QString &name : second.entryList({QStringLiteral("QxClient"), QStringLiteral("*.so")}, QDir::Files)) {
        ASSERT_TRUE(QFile::copy(second.filePath(name), copy.filePath(name))) << name.toStdString();
        copied << name;
    }
    ASSERT_TRUE(copied.contains(QStringLiteral("QxClient")));
    qx::testing::TempProgramFolder home;
    Client c(home.path(), false, copy.filePath(QStringLiteral("QxClient")));
    ASSERT_TRUE(c.waitFor(QStringLiteral("login-shown"))) << c.err.toStdString();
    const QString dir = QDir(copy.path()).canonicalPath() + QLatin1Char('/');
    for (const QString &line : loadedLibraries(c.p).split(QLatin1Char('\n'))) {
        const QString path = line.section(QLatin1Char(' '), -1);
        const QString name = path.section(QLatin1Char('/'), -1);
        if (!name.startsWith(QLatin1String("libQX")) && !name.startsWith(QLatin1String("libQx")) &&
            !name.startsWith(QLatin1String("libqx")))
            continue;
        EXPECT_TRUE(path.startsWith(dir)) << path.toStdString();
    }
    EXPECT_TRUE(copied.contains(QStringLiteral("libQX_INVOICE.so")));
    EXPECT_FALSE(copied.contains(QStringLiteral("libQX_REAL.so")));
}

// ---------------------------------------------------------------- the lock itself

namespace {
// The content a lock file of process `pid` would have, made from a real lock of this process.
QByteArray lockContentFor(const QString &path, qint64 pid) {
    QByteArray content;
    {
        QLockFile real(path);
        EXPECT_TRUE(real.tryLock(0));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    }
    const int nl = content.indexOf('\n');
    return QByteArray::number(pid) + content.mid(nl);
}
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}
}  // namespace

TEST(InstanceLockTest, HeldAndLeftBehindLocks) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/qvOneCopy.lock");
    {
        InstanceLock a(path);
        EXPECT_EQ(a.state(), InstanceLock::State::Acquired);
        InstanceLock b(path);  // this very program still holds it
        EXPECT_EQ(b.state(), InstanceLock::State::HeldByOther);
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // Left by a process that is gone.
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"), {});
    gone.waitForFinished(-1);
    const qint64 deadPid = gone.processId();
    writeFile(path, lockContentFor(path, deadPid ? deadPid : 999999));
    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::Acquired);

    // Its number now belongs to another program.
    QProcess other;
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted(-1));
    writeFile(path, lockContentFor(path, other.processId()));
    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::Acquired);
    other.kill();
    other.waitForFinished(-1);

    // Damaged.
    writeFile(path, "garbage");
    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::Acquired);
    writeFile(path, "");
    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::Acquired);
}

TEST(InstanceLockTest, ALockThatCannotBeMadeDoesNotStopTheStart) {
    // The lock's folder is not a folder at all (as a folder without write access, but also for root).
    QTemporaryDir dir;
    writeFile(dir.path() + QStringLiteral("/plain"), "x");
    EXPECT_EQ(InstanceLock(dir.path() + QStringLiteral("/plain/qvOneCopy.lock")).state(), InstanceLock::State::Unprotected);
}

namespace {
// Sets an environment variable for the life of the object, then puts back what was there.
class EnvSetting {
public:
    EnvSetting(const char *name, const QByteArray &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvSetting() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

int gExitsAsked = 0;
int gPaints = 0;
int gPaintsWhenAsked = -1;

// Counts the paints a window has had.
struct PaintCount : QObject {
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++gPaints;
        return false;
    }
};

// Runs the events posted so far, zero-time timers among them, and those they post in turn.
void runPostedEvents() {
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    while (!reached) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}
}  // namespace

// The login window is reported shown once, at its first drawing (not before: shown but not yet
// drawn, the operator sees nothing): a later repaint (a window moved over it, the list refreshed)
// neither prints it again nor asks the program to leave again.
TEST(StartupTrace, TheLoginWindowIsReportedShownOnceWhenDrawn) {
    const EnvSetting trace("QX_STARTUP_TRACE", "1");
    const EnvSetting exitAfter("QX_EXIT_AFTER_LOGIN_SHOWN", "1");
    gExitsAsked = 0;
    gPaints = 0;
    gPaintsWhenAsked = -1;
    QWidget login;
    login.resize(200, 100);
    PaintCount paints;
    login.installEventFilter(&paints);
    qx::client::watchLoginWindow(&login, [](QWidget *) {
        ++gExitsAsked;
        gPaintsWhenAsked = gPaints;
    });
    login.show();
    qx::testing::waitUntil([] { return gExitsAsked != 0; });
    ASSERT_EQ(gExitsAsked, 1);
    EXPECT_GE(gPaintsWhenAsked, 1);
    for (int i = 0; i < 3; ++i) {
        login.repaint();
        runPostedEvents();
    }
    EXPECT_EQ(gExitsAsked, 1);
}

// A message the traced run answers by itself is traced as the operator would have read it: with
// the doubt about the disk noted before it, which it takes.
TEST(StartupTrace, AMessageIsTracedWithTheDiskDoubtItTakes) {
    const EnvSetting trace("QX_STARTUP_TRACE", "1");
    QTemporaryDir dir;
    const QString captured = dir.filePath(QStringLiteral("stderr.txt"));
    qx::noteDiskDoubt(qx::WriteCause::DeviceError);
    std::fflush(stderr);
    const int saved = ::dup(2);
    {
        FILE *to = std::fopen(QFile::encodeName(captured).constData(), "w");
        ASSERT_NE(to, nullptr);
        ::dup2(::fileno(to), 2);
        std::fclose(to);
    }
    qx::client::TraceDialogs dialogs;
    const int answer = dialogs.message(QStringLiteral("保存成功！"), QStringLiteral("系统信息"), qx::ui::Icon::Information,
                                       qx::ui::Ok, 0);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(answer, qx::ui::Ok);
    QFile f(captured);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(said.contains(QStringLiteral("message [系统信息 | information] 保存成功！"))) << said.toStdString();
    EXPECT_TRUE(said.contains(qx::causeText(qx::WriteCause::DeviceError))) << said.toStdString();
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
}

namespace {
// What `say` wrote to stderr while it ran.
QString stderrOf(const std::function<void()> &say) {
    QTemporaryDir dir;
    const QString captured = dir.filePath(QStringLiteral("stderr.txt"));
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE *to = std::fopen(QFile::encodeName(captured).constData(), "w");
    if (!to) {
        ::close(saved);
        ADD_FAILURE() << "cannot capture stderr in " << captured.toStdString();
        return {};
    }
    ::dup2(::fileno(to), 2);
    std::fclose(to);
    say();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QFile f(captured);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the captured stderr " << captured.toStdString();
        return {};
    }
    return QString::fromUtf8(f.readAll());
}
}  // namespace

// Every message the traced run answers by itself: its one trace line (title, the icon's name, the
// text as the operator would have read it), the button it answers, and the doubt about the disk
// it leaves for the next message.
TEST(StartupTrace, EveryMessageIsTracedWithItsIconAndAnsweredByItsDefault) {
    struct Row {
        qx::ui::Icon icon;
        int buttons;
        int defaultButton;
        bool trace;
        qx::WriteCause doubt;
        const char *said;
        int answer;
        qx::WriteCause doubtLeft;
    };
    using qx::ui::Icon;
    using qx::WriteCause;
    const Row rows[] = {
        {Icon::None, qx::ui::Ok, 0, true, WriteCause::None, "qx-startup: message [标题 | none] 正文\n", qx::ui::Ok,
         WriteCause::None},
        {Icon::Information, qx::ui::Ok, 0, true, WriteCause::None, "qx-startup: message [标题 | information] 正文\n",
         qx::ui::Ok, WriteCause::None},
        {Icon::Warning, qx::ui::Ok, qx::ui::Ok, true, WriteCause::DeviceError,
         "qx-startup: message [标题 | warning] 正文\n数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘读写错误\n",
         qx::ui::Ok, WriteCause::None},
        // A message with a choice is no place for the doubt: it waits for the next one.
        {Icon::Critical, qx::ui::Ok | qx::ui::Cancel, 0, true, WriteCause::DeviceError,
         "qx-startup: message [标题 | critical] 正文\n", qx::ui::Ok, WriteCause::DeviceError},
        {Icon::Critical, qx::ui::Cancel, 0, true, WriteCause::None, "qx-startup: message [标题 | critical] 正文\n",
         qx::ui::Cancel, WriteCause::None},
        {Icon::Question, qx::ui::Yes | qx::ui::No, qx::ui::No, true, WriteCause::DeviceError,
         "qx-startup: message [标题 | question] 正文\n", qx::ui::No, WriteCause::DeviceError},
        {Icon::Question, qx::ui::Ok, 0, true, WriteCause::DeviceError, "qx-startup: message [标题 | question] 正文\n",
         qx::ui::Ok, WriteCause::DeviceError},
        // Without the trace nothing is printed; the message is still answered, and its doubt taken.
        {Icon::Warning, qx::ui::Ok, 0, false, WriteCause::DeviceError, "", qx::ui::Ok, WriteCause::None},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.said);
        const EnvSetting trace("QX_STARTUP_TRACE", row.trace ? "1" : "0");
        (void)qx::takeDiskDoubt();  // dropped: no doubt of an earlier row is carried into this one
        if (row.doubt != WriteCause::None) qx::noteDiskDoubt(row.doubt);
        qx::client::TraceDialogs dialogs;
        int answer = -1;
        const QString said = stderrOf([&] {
            answer = dialogs.message(QStringLiteral("正文"), QStringLiteral("标题"), row.icon, row.buttons,
                                     row.defaultButton);
        });
        EXPECT_EQ(said, QString::fromUtf8(row.said));
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(qx::takeDiskDoubt(), row.doubtLeft);
    }
}
