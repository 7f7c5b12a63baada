// The cause of a failed statement is the system error of its first file call that failed: the
// database's clean-up after the failure (rolling the journal back, removing it) may fail again
// with another error, and a later statement starts with nothing noted.
#include "qx/FileUtil.h"
#include "qx/db/Db.h"
#include "qx/testing/Faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FewKdfRounds.h"
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "../src/FileLayer.h"

#include "StepVfs.h"

using namespace qx::db;

namespace {

// Once armed, the first write fails with `first` and every call that changes the disk after it
// (the clean-up's) with `later`; answers how many failed when disarmed.
struct FailingFiles {
    int failures = 0;
    void arm(int first, int later) {
        failures = 0;
        StepVfs::fail = [this, first, later](char call) {
            if (failures == 0 && call != 'w') return SQLITE_OK;
            errno = failures++ == 0 ? first : later;
            return StepVfs::refusal(call);
        };
        StepVfs::armed = true;
    }
    int disarm() {
        StepVfs::disarm();
        return failures;
    }
};

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StepVfs::install();
        conn.open(dir.filePath(QStringLiteral("t.db")), QStringLiteral("key"), Connection::CreateIfMissing);
        conn.execScript(QStringLiteral("CREATE TABLE T (V TEXT); INSERT INTO T VALUES ('old');"));
    }
    void TearDown() override {
        StepVfs::disarm();
        conn.close();
        StepVfs::uninstall();
    }
    // The cause an update of the table is refused with while the disk fails as armed: run as a
    // statement of its own (the database cleans up once it is let go), or as a script (the
    // database cleans up before it answers).
    qx::WriteCause causeOfFailedUpdate(int first, int later, bool script) {
        files.arm(first, later);
        const qx::WriteCause cause = causeOfRefusedUpdate(script);
        const int failures = files.disarm();
        EXPECT_GE(failures, 2) << "the clean-up made no file call that failed again";
        return cause;
    }
    // The cause an update of the table the disk is set to refuse fails with, run as a statement or
    // as a script; an update that goes through fails the test.
    qx::WriteCause causeOfRefusedUpdate(bool script) {
        try {
            if (script)
                conn.execScript(QStringLiteral("update T set V='new'"));
            else
                Query(conn, QStringLiteral("update T set V='new'")).exec();
            ADD_FAILURE() << "an update the disk refused succeeded";
        } catch (const Error &e) {
            return e.cause();
        }
        return qx::WriteCause::None;
    }
    QTemporaryDir dir;
    Connection conn;
    FailingFiles files;
    FewKdfRounds rounds;
};

}  // namespace

// Two failing file calls in one statement: the first names the cause, whatever the clean-up's
// failures say; the next statement's failure is its own, not one an earlier statement left.
TEST_F(FileLayerTest, TheFirstFailedFileCallOfAStatementNamesItsCause) {
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "script" : "statement");
        EXPECT_EQ(causeOfFailedUpdate(EACCES, EIO, script), qx::WriteCause::NoPermission);
        EXPECT_EQ(causeOfFailedUpdate(EIO, EACCES, script), qx::WriteCause::DeviceError);
    }
    EXPECT_EQ(Query(conn, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("old"));
}

// A write the disk refuses fails the statement even when the clean-up after it goes through: the
// rollback removes the journal (and syncs its folder) as a commit does, yet nothing was made, and
// no doubt about the disk is kept for it.
TEST_F(FileLayerTest, AFailedWriteWhoseRollbackRemovedTheJournalFailsTheStatement) {
    (void)qx::takeDiskDoubt();
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "script" : "statement");
        int failures = 0;
        StepVfs::fail = [&failures](char call) {
            if (call != 'w' || failures > 0) return SQLITE_OK;
            ++failures;
            errno = EIO;
            return SQLITE_IOERR_WRITE;
        };
        StepVfs::armed = true;
        const qx::WriteCause cause = causeOfRefusedUpdate(script);
        StepVfs::disarm();
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(cause, qx::WriteCause::DeviceError);
        EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("t.db-journal"))));
    }
    EXPECT_EQ(Query(conn, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("old"));
}

// A file the system could not make is tried once more by the library as one to read, which is not
// there: that answer (no such file) would hide why it could not be made. Asked of the layer
// directly, a statement each: a folder that refuses the file names the refusal; a file opened
// without being made, or made in a folder that is not there, is missing; a statement's first
// failure stays its cause whatever a later opening of it is refused with.
TEST(FileLayerOpen, AFileThatCannotBeMadeNamesTheFolderThatRefusedIt) {
    // Folders no user may write, their administrator neither, each refusing with its own answer
    // (no permission; not permitted).
    std::vector<std::pair<std::string, int>> refusingFolders;
    for (const std::string folder : {"/proc/sys", "/proc/1"}) {
        if (::access(folder.c_str(), F_OK) == 0 && ::access(folder.c_str(), W_OK) != 0) refusingFolders.emplace_back(folder, errno);
    }
    if (refusingFolders.empty()) GTEST_SKIP() << "no folder here refuses to be written";
    const auto &[refusing, refusal] = refusingFolders.front();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string here = QFile::encodeName(dir.path()).toStdString();
    sqlite3_vfs *vfs = sqlite3_vfs_find(qx::db::detail::fileLayerName());
    ASSERT_NE(vfs, nullptr);
    constexpr int kMake = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB;
    constexpr int kOpen = SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB;
    const std::string inRefusing = refusing + "/qx-layer.db";
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, int>> opens;   // each refused, in one statement
        int error;                                         // the statement's system error
        std::string folder = {};                           // the working folder while they run
    };
    std::vector<Case> cases = {
        {"made in a folder that refuses it", {{inRefusing, kMake}}, refusal},
        {"made by a name without its folder, in a working folder that refuses it", {{"qx-layer.db", kMake}}, refusal, refusing},
        {"opened there without being made", {{inRefusing, kOpen}}, ENOENT},
        {"made in a folder that is not there", {{here + "/gone/t.db", kMake}}, ENOENT},
        {"missing, then made in a folder that refuses it", {{here + "/t.db", kOpen}, {inRefusing, kMake}}, ENOENT},
    };
    // A name the refusing folder holds as a folder cannot be made a file for its own cause (it is a
    // folder), which the folder's refusal does not replace.
    const QStringList inner = QDir(QString::fromStdString(refusing)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!inner.isEmpty())
        cases.push_back({"made where the refusing folder holds a folder of that name",
                         {{refusing + "/" + inner.front().toStdString(), kMake}}, EISDIR});
    for (size_t k = 1; k < refusingFolders.size(); ++k) {
        const auto &[folder, error] = refusingFolders[k];
        cases.push_back({"made in another folder that refuses it with its own answer", {{folder + "/qx-layer.db", kMake}}, error});
    }
    const QByteArray working = QFile::encodeName(QDir::currentPath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.folder.empty()) {
            ASSERT_EQ(::chdir(c.folder.c_str()), 0) << std::strerror(errno);
        }
        qx::db::detail::beginStatement();
        for (const auto &[name, flags] : c.opens) {
            std::vector<char> file(size_t(vfs->szOsFile), 0);
            auto *f = reinterpret_cast<sqlite3_file *>(file.data());
            int out = 0;
            EXPECT_NE(vfs->xOpen(vfs, name.c_str(), f, flags, &out), SQLITE_OK) << name;
            if (f->pMethods) f->pMethods->xClose(f);
        }
        if (!c.folder.empty()) {
            ASSERT_EQ(::chdir(working.constData()), 0) << std::strerror(errno);
        }
        int error = 0;
        EXPECT_TRUE(qx::db::detail::firstFailure(&error));
        EXPECT_EQ(error, c.error) << std::strerror(error) << " for " << std::strerror(c.error);
    }
}

// The sync of its folder after a removal, refused by the disk: the file is gone all the same, and the
// removal is answered as the system's layer answers a folder's failed sync (not a file's), with the
// refusal kept as the statement's first failure. A removal asked without the folder's sync is not
// touched by the refusal.
TEST(FileLayerDelete, ARefusedSyncOfTheFolderAfterARemovalIsAnsweredAsTheFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sqlite3_vfs *vfs = sqlite3_vfs_find(qx::db::detail::fileLayerName());
    ASSERT_NE(vfs, nullptr);
    struct Case {
        const char *name;
        int syncFolder;
        int answer;
        int hits;   // the folder syncs refused, counted from the start
        int error;  // the statement's first failure (0: none)
    };
    const Case cases[] = {
        {"synced.db-journal", 1, SQLITE_IOERR_DIR_FSYNC, 1, EIO},
        {"unsynced.db-journal", 0, SQLITE_OK, 1, 0},
    };
    for (const Case &c : cases) ASSERT_TRUE(qx::writeFileAtomic(dir.filePath(QString::fromLatin1(c.name)), "x"));
    const qx::testing::FileFault refused(qx::FileStep::Sync, EIO, dir.path() + QLatin1Char('/'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        qx::db::detail::beginStatement();
        EXPECT_EQ(vfs->xDelete(vfs, QFile::encodeName(path).constData(), c.syncFolder), c.answer);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(refused.hits(), c.hits);
        int error = 0;
        EXPECT_EQ(qx::db::detail::firstFailure(&error), c.error != 0);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }
    }
    qx::db::detail::beginStatement();
}

// A lock or an unlock the disk refuses is a failed file call like any other. The lock an update
// takes before it writes, refused, fails the update with that refusal's cause, even when the
// unlock of its clean-up is refused after it with another. The unlock of a commit, refused once
// the commit removed its journal, leaves the change made: the update is answered made, with a
// doubt about the disk whose cause is the refusal's. Either way the next update goes through.
TEST_F(FileLayerTest, ALockOrUnlockTheDiskRefusesIsSaidByItsOwnCause) {
    const QString journal = dir.filePath(QStringLiteral("t.db-journal"));
    struct Case {
        const char *what;
        char refused;      // the call refused: the update's second lock, or the commit's unlock
        int error;         // its system error (the clean-up's unlock after a refused lock: EIO)
        bool made;         // the update is answered made
        qx::WriteCause cause;   // the failure's cause, or the doubt's when made
    };
    const Case cases[] = {
        {"lock refused, no permission", 'l', EACCES, false, qx::WriteCause::NoPermission},
        {"lock refused, disk full", 'l', ENOSPC, false, qx::WriteCause::DiskFull},
        {"commit's unlock refused, device error", 'u', EIO, true, qx::WriteCause::DeviceError},
        {"commit's unlock refused, no permission", 'u', EACCES, true, qx::WriteCause::NoPermission},
    };
    int n = 0;
    QString previous = QStringLiteral("old");
    for (const Case &c : cases) {
        for (const bool script : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(script ? "script" : "statement");
            (void)qx::takeDiskDoubt();
            const QString value = QString::number(++n);
            int locks = 0, refusals = 0;
            StepVfs::failLocks = [&](char call) {
                if (call == 'l' && ++locks == 2 && c.refused == 'l') {
                    ++refusals;
                    errno = c.error;
                    return StepVfs::refusal(call);
                }
                if (call == 'u' && refusals == 1 && c.refused == 'l') {
                    ++refusals;
                    errno = EIO;
                    return StepVfs::refusal(call);
                }
                if (call == 'u' && refusals == 0 && c.refused == 'u' && !QFileInfo::exists(journal)) {
                    ++refusals;
                    errno = c.error;
                    return StepVfs::refusal(call);
                }
                return SQLITE_OK;
            };
            StepVfs::armed = true;
            const QString update = QStringLiteral("update T set V='%1'").arg(value);
            qx::WriteCause cause = qx::WriteCause::None;
            bool made = true;
            try {
                if (script)
                    conn.execScript(update);
                else
                    Query(conn, update).exec();
            } catch (const Error &e) {
                made = false;
                cause = e.cause();
            }
            StepVfs::disarm();
            EXPECT_EQ(refusals, c.refused == 'l' ? 2 : 1);
            EXPECT_EQ(made, c.made);
            EXPECT_EQ(made ? qx::takeDiskDoubt() : cause, c.cause);
            EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
            EXPECT_FALSE(QFileInfo::exists(journal));
            const QString held = c.made ? value : previous;
            EXPECT_EQ(Query(conn, QStringLiteral("select V from T")).scalar().toString(), held);
            {
                // What a fresh opening of the file reads.
                Connection fresh;
                fresh.open(dir.filePath(QStringLiteral("t.db")), QStringLiteral("key"));
                EXPECT_EQ(Query(fresh, QStringLiteral("select V from T")).scalar().toString(), held);
            }
            Query(conn, QStringLiteral("update T set V='next'")).exec();
            EXPECT_EQ(Query(conn, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("next"));
            EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
            previous = QStringLiteral("next");
        }
    }
}

// The database file taken away by another hand while the program holds it open: removed, or
// replaced by another file put in its place (a copy of it, renamed over it). An update is refused,
// not written into a file no opening will read again; the file in its place is left as it was put
// there, nothing else is made beside it (no journal), and a fresh opening reads what it holds.
TEST_F(FileLayerTest, AnUpdateOfADatabaseAnotherHandTookAwayIsRefused) {
    const QString file = dir.filePath(QStringLiteral("t.db"));
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a copy" : "removed");
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        Connection c;
        c.open(file, QStringLiteral("key"));
        ASSERT_EQ(Query(c, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("old"));
        ASSERT_TRUE(QFile::copy(file, copy));
        QByteArray put;
        ASSERT_TRUE(qx::readFile(copy, put));
        if (replaced) {
            ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0) << std::strerror(errno);
        } else {
            ASSERT_TRUE(QFile::remove(file) && QFile::rename(copy, dir.filePath(QStringLiteral("kept.db"))));
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            EXPECT_THROW(Query(c, QStringLiteral("update T set V='new'")).exec(), Error);
            EXPECT_THROW(c.execScript(QStringLiteral("update T set V='new'")), Error);
        }
        c.close();
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, QStringList{replaced ? QStringLiteral("t.db") : QStringLiteral("kept.db")});
        const QString now = replaced ? file : dir.filePath(QStringLiteral("kept.db"));
        QByteArray bytes;
        ASSERT_TRUE(qx::readFile(now, bytes));
        EXPECT_TRUE(bytes == put) << "the file put in place was changed";
        {
            Connection fresh;
            fresh.open(now, QStringLiteral("key"));
            EXPECT_EQ(Query(fresh, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("old"));
        }
        if (!replaced) {
            ASSERT_TRUE(QFile::rename(now, file));
        }
    }
}
