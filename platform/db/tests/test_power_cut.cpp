// The power going at any file call of a save: the folder, as the disk then holds it, opens with
// the state before the save or the one after it, never a mix, and never older than what the
// operator had been told was saved.
#include "qx/db/Db.h"
#include "qx/db/PendingSave.h"
#include "qx/ProgramFolder.h"
#include "qx/testing/Faults.h"
#include "qx/testing/PowerCut.h"

#include <QDir>
#include <memory>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FewKdfRounds.h"
#include <sqlite3.h>

using namespace qx::db;
using qx::testing::PowerCut;

namespace {

QByteArray contentAt(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class PowerCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const QString &name : {first, second}) {
            Connection c;
            c.open(pathOf(name), name + QStringLiteral(" key"), Connection::CreateIfMissing);
            c.execScript(QStringLiteral("CREATE TABLE %1 (V TEXT); INSERT INTO %1 VALUES ('old');").arg(tableOf(name)));
        }
        // The file a save puts in place lies in a folder of its own, as an export's does.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
        QFile out(dir.filePath(QStringLiteral("out/report.dat")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("old");
    }
    // The databases' tables: a joint transaction reaches each by its own name.
    QString tableOf(const QString &name) const { return name == first ? QStringLiteral("A") : QStringLiteral("B"); }
    void update(Connection &c, const QString &name, const QString &v) const {
        Query(c, QStringLiteral("update %1 set V=:V").arg(tableOf(name))).bind(QStringLiteral("V"), v).exec();
    }
    QString valueOf(Connection &c, const QString &name) const {
        return Query(c, QStringLiteral("select group_concat(V) from %1").arg(tableOf(name))).scalar().toString();
    }
    QString pathOf(const QString &name) const { return dir.filePath(name + QStringLiteral(".db")); }
    void open(Connection &c, const QString &name) const { c.open(pathOf(name), name + QStringLiteral(" key")); }

    // Walks every cut point of what `cut` recorded: `held` reads the rebuilt folder's state (one of
    // the saves' values, or "mixed: ..."), which must be one of `states` and not older than the
    // last one the operator was told. Answers the cut points that failed.
    int walk(PowerCut &cut, const std::function<QString()> &held) {
        cut.stop();
        int failed = 0;
        for (size_t at = 0; at <= cut.calls(); ++at) {
            if (!cut.worthALook(at)) continue;
            SCOPED_TRACE(cut.describe(at).toStdString());
            cut.rebuild(at);
            const QString state = held();
            const qsizetype now = states.indexOf(state);
            const qsizetype told = states.indexOf(cut.saidBefore(at));
            EXPECT_GE(now, 0) << state.toStdString();
            EXPECT_GE(now, told) << "told " << cut.saidBefore(at).toStdString() << ", holds " << state.toStdString();
            if (now < 0 || now < told) ++failed;
        }
        return failed;
    }

    // Two joint commits, each told once it returned, that change the second database and, with
    // `firstToo`, the first: walked as above.
    int walkJointCommits(bool firstToo) {
        PowerCut cut({dir.path()});
        {
            Connection a, b;
            open(a, first);
            open(b, second);
            for (const QString &v : {states[1], states[2]}) {
                JointTransaction joint(a, b);
                if (firstToo) update(a, first, v);
                update(b, second, v);
                joint.commit();
                cut.said(v);
            }
        }
        return walk(cut, [&] {
            Connection a, b;
            open(a, first);
            open(b, second);
            const QString va = valueOf(a, first), vb = valueOf(b, second);
            return va == (firstToo ? vb : states[0]) ? vb : QStringLiteral("mixed: %1 / %2").arg(va, vb);
        });
    }

    QTemporaryDir dir;
    const QString first = QStringLiteral("first"), second = QStringLiteral("second");
    const QStringList states{QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("newer")};
    FewKdfRounds rounds;
};

}  // namespace

namespace {
// A system call of the system's file layer that counts each call in `*Count` and makes it through
// the call it stands in for, kept in `*Saved`.
template <sqlite3_syscall_ptr *Saved, int *Count, class R, class... A>
R countedCall(A... a) {
    ++*Count;
    return reinterpret_cast<R (*)(A...)>(*Saved)(a...);
}
template <sqlite3_syscall_ptr *Saved, int *Count, class R, class... A>
sqlite3_syscall_ptr counted() {
    return reinterpret_cast<sqlite3_syscall_ptr>(&countedCall<Saved, Count, R, A...>);
}

// The folders the system's file layer opened to sync them (it opens a folder for nothing else).
int gFoldersOpened = 0;
sqlite3_syscall_ptr gOpenDirectory = nullptr;
}  // namespace

// The model of the disk hears of a folder sync exactly when the system makes one: at a new
// journal's first sync (not at its later ones) and at a journal's removal, in a commit of one
// database and in one over two.
TEST_F(PowerCutTest, TheFolderSyncsToldAreThoseTheSystemMakes) {
    sqlite3_vfs *system = sqlite3_vfs_find("unix");
    ASSERT_TRUE(system && system->iVersion >= 3);
    gOpenDirectory = system->xGetSystemCall(system, "openDirectory");
    ASSERT_TRUE(gOpenDirectory);
    Connection a, b;
    open(a, first);
    open(b, second);
    int told = 0;
    const auto restore = qScopeGuard([&] {
        system->xSetSystemCall(system, "openDirectory", gOpenDirectory);
        qx::setFileCallObserver({});
    });
    qx::setFileCallObserver([&](const qx::FileCall &call) { told += call.kind == qx::FileCall::FolderSync; });
    gFoldersOpened = 0;
    ASSERT_EQ(system->xSetSystemCall(system, "openDirectory", counted<&gOpenDirectory, &gFoldersOpened, int, const char *, int *>()),
              SQLITE_OK);
    for (const QString &v : {states[1], states[2]}) {
        Transaction t(a);
        update(a, first, v);
        t.commit();
        JointTransaction joint(a, b);
        update(a, first, v);
        update(b, second, v);
        joint.commit();
    }
    EXPECT_GE(gFoldersOpened, 4);
    EXPECT_EQ(told, gFoldersOpened);
}

namespace {
// The writes and cuts of files the system's file layer made.
int gWritesMade = 0, gCutsMade = 0;
sqlite3_syscall_ptr gPwrite64 = nullptr, gPwrite = nullptr, gWrite = nullptr, gFtruncate = nullptr;
}  // namespace

// The model of the disk hears of every write and every cut of a file the system makes, in the
// commits of a database that grows and in the one that shrinks it: a write or a cut it never
// heard of is a state after a power cut it never looks at.
TEST_F(PowerCutTest, TheWritesAndCutsToldAreThoseTheSystemMakes) {
    sqlite3_vfs *system = sqlite3_vfs_find("unix");
    ASSERT_TRUE(system && system->iVersion >= 3);
    gPwrite64 = system->xGetSystemCall(system, "pwrite64");
    gPwrite = system->xGetSystemCall(system, "pwrite");
    gWrite = system->xGetSystemCall(system, "write");
    gFtruncate = system->xGetSystemCall(system, "ftruncate");
    ASSERT_TRUE(gFtruncate && (gPwrite64 || gPwrite || gWrite));
    Connection c;
    open(c, first);
    int writesTold = 0, cutsTold = 0;
    const std::pair<const char *, std::pair<sqlite3_syscall_ptr, sqlite3_syscall_ptr>> calls[] = {
        {"pwrite64", {gPwrite64, counted<&gPwrite64, &gWritesMade, ssize_t, int, const void *, size_t, off_t>()}},
        {"pwrite", {gPwrite, counted<&gPwrite, &gWritesMade, ssize_t, int, const void *, size_t, off_t>()}},
        {"write", {gWrite, counted<&gWrite, &gWritesMade, ssize_t, int, const void *, size_t>()}},
        {"ftruncate", {gFtruncate, counted<&gFtruncate, &gCutsMade, int, int, off_t>()}},
    };
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, call] : calls)
            if (call.first) system->xSetSystemCall(system, name, call.first);
        qx::setFileCallObserver({});
    });
    qx::setFileCallObserver([&](const qx::FileCall &call) {
        writesTold += call.kind == qx::FileCall::Write;
        cutsTold += call.kind == qx::FileCall::Truncate;
    });
    gWritesMade = gCutsMade = 0;
    for (const auto &[name, call] : calls) {
        if (!call.first) continue;
        ASSERT_EQ(system->xSetSystemCall(system, name, call.second), SQLITE_OK) << name;
    }
    c.execScript(QStringLiteral("CREATE TABLE Wide (V TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 200) INSERT INTO Wide SELECT hex(randomblob(400)) FROM n;"));
    update(c, first, states[1]);
    c.execScript(QStringLiteral("DROP TABLE Wide; VACUUM;"));
    EXPECT_GT(gWritesMade, 0);
    EXPECT_GT(gCutsMade, 0) << "the database never shrank";
    EXPECT_EQ(writesTold, gWritesMade);
    EXPECT_EQ(cutsTold, gCutsMade);
}

// Two commits of one database, each told once it returned: a commit is on the disk before the
// operator hears of it (its journal's removal is synced with its folder).
TEST_F(PowerCutTest, ACommitToldIsOnTheDisk) {
    PowerCut cut({dir.path()});
    {
        Connection c;
        open(c, first);
        for (const QString &v : {states[1], states[2]}) {
            Transaction t(c);
            update(c, first, v);
            t.commit();
            cut.said(v);
        }
    }
    EXPECT_EQ(walk(cut, [&] {
                  Connection c;
                  open(c, first);
                  return valueOf(c, first);
              }),
              0);
}

// Two joint commits over both databases: both hold the same save, and one told is on the disk.
TEST_F(PowerCutTest, AJointCommitEndsBothOldOrBothNew) { EXPECT_EQ(walkJointCommits(true), 0); }

// Joint commits that change the second database alone: the joint transaction holds both files, so
// the commit goes through the super-journal, whose removal the database syncs with its folder, and
// one told is on the disk as a commit of both is.
TEST_F(PowerCutTest, AJointCommitThatChangesOnlyTheSecondDatabaseIsOnTheDiskOnceTold) { EXPECT_EQ(walkJointCommits(false), 0); }

// Two saves of a row and a staged file in another folder: after the next opening finished what was pending, the
// row and the file belong to the same save. The first file is written by the file writer, the
// second by a writer that syncs nothing (the save syncs what any writer wrote).
TEST_F(PowerCutTest, AStagedFileSaveEndsWithTheRowsItWasSavedWith) {
    const QString target = dir.filePath(QStringLiteral("out/report.dat"));
    const auto unsynced = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
    };
    PowerCut cut({dir.path()});
    {
        Connection c;
        open(c, first);
        for (const QString &v : {states[1], states[2]}) {
            PendingSave p(c, QStringLiteral("test"));
            if (v == states[1]) {
                ASSERT_TRUE(p.stage(target, v.toUtf8()));
            } else {
                ASSERT_TRUE(p.stageWith(target, [&](const QString &staged) { return unsynced(staged, v.toUtf8()); }));
            }
            Transaction t(c);
            update(c, first, v);
            p.record();
            t.commit();
            ASSERT_TRUE(p.finish());
            cut.said(v);
        }
    }
    EXPECT_EQ(walk(cut, [&] {
                  forgetRenamedFiles();  // the machine stopped
                  Connection c;
                  open(c, first);
                  QStringList lost, unfinished;
                  finishPendingSaves(c, &lost, &unfinished);
                  const QString row = valueOf(c, first), file = QString::fromUtf8(contentAt(target));
                  if (!lost.isEmpty() || !unfinished.isEmpty()) return QStringLiteral("lost or unfinished: ") + (lost + unfinished).join(',');
                  return row == file ? row : QStringLiteral("mixed: row %1, file %2").arg(row, file);
              }),
              0);
}

// A save whose file was put in place but whose record's clear the database refused: the process
// that renamed the file knows it landed, even when another file then takes the target's place;
// only a process that does not know it (the machine stopped since) takes that for a lost file and
// withdraws the save's mark. Only a target inside the program folder can be lost that way (a file
// at a target outside it came from outside after the save landed), so the folder is the program's.
TEST_F(PowerCutTest, TheProcessThatPutAFileInPlaceKnowsItLandedUntilItStops) {
    qx::setProgramFolder(dir.path());
    const std::shared_ptr<void> restore(nullptr, [](void *) { qx::setProgramFolder(QString()); });
    const QString target = dir.filePath(QStringLiteral("out/report.dat"));
    Connection c;
    open(c, first);
    c.execScript(QStringLiteral("CREATE TABLE M (K TEXT, S TEXT); INSERT INTO M VALUES ('batch','open');"));
    const auto mark = [&] { return Query(c, QStringLiteral("select S from M")).scalar().toString(); };
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "the machine stopped since" : "the same run");
        Query(c, QStringLiteral("update M set S='open'")).exec();
        {
            PendingSave p(c, QStringLiteral("test"));
            ASSERT_TRUE(p.stage(target, "new"));
            Transaction t(c);
            p.record();
            p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("batch")}}, {{QStringLiteral("S"), QStringLiteral("done")}});
            t.commit();
            const qx::testing::DatabaseFault clear(qx::testing::DatabaseFault::DiskFull, QStringLiteral("delete from Z_PENDINGSAVE"), 0);
            ASSERT_TRUE(p.finish());
            ASSERT_EQ(clear.hits(), 1);
        }
        QFile other(target);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another file");
        other.close();
        if (stopped) forgetRenamedFiles();
        QStringList lost, unfinished, withdrawn;
        finishPendingSaves(c, &lost, &unfinished, &withdrawn);
        acknowledgeSaveNotices(c);
        EXPECT_EQ(withdrawn, stopped ? QStringList{target} : QStringList{});
        EXPECT_EQ(mark(), stopped ? QStringLiteral("open") : QStringLiteral("done"));
        EXPECT_EQ(Query(c, QStringLiteral("select count(*) from Z_PENDINGSAVE")).scalar().toInt(), 0);
    }
}

// The staged files' folder is synced before the record names them: a sync the disk refuses fails
// the save there, with its cause, and nothing of it stays.
TEST_F(PowerCutTest, AStagedFilesFolderThatCannotBeSyncedFailsTheSave) {
    const QString target = dir.filePath(QStringLiteral("out/report.dat"));
    Connection c;
    open(c, first);
    {
        PendingSave p(c, QStringLiteral("test"));
        ASSERT_TRUE(p.stage(target, "new"));
        Transaction t(c);
        update(c, first, QStringLiteral("new"));
        const qx::testing::FileFault refused(qx::FileStep::Sync, EIO, dir.filePath(QStringLiteral("out/")), -1, 0);
        try {
            p.record();
            ADD_FAILURE() << "a record was made over staged files the disk may not hold";
        } catch (const Error &e) {
            EXPECT_EQ(withCause(QStringLiteral("保存失败"), e), QStringLiteral("保存失败\n原因：磁盘读写错误"));
        }
        EXPECT_EQ(refused.hits(), 1);
    }
    finishPendingSaves(c);
    EXPECT_EQ(valueOf(c, first), QStringLiteral("old"));
    EXPECT_EQ(contentAt(target), QByteArray("old"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.dat")});
}
