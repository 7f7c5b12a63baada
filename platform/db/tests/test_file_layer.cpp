// The cause of a failed statement is the system error of its first file call that failed: the
// database's clean-up after the failure (rolling the journal back, removing it) may fail again
// with another error, and a later statement starts with nothing noted.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/db/Db.h"
#include "qx/testing/Faults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FewKdfRounds.h"
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <sys/syscall.h>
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
// no doubt about the disk is kept for it. Nor does a journal another hand removed before the
// rollback did (the removal then finds no file) put its cause in the place of the write's.
TEST_F(FileLayerTest, AFailedWriteWhoseRollbackRemovedTheJournalFailsTheStatement) {
    (void)qx::takeDiskDoubt();
    const QString journal = dir.filePath(QStringLiteral("t.db-journal"));
    const auto restore = qScopeGuard([] { qx::setFileFaultHook({}); });
    for (const bool goneBefore : {false, true})
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "script" : "statement");
        SCOPED_TRACE(goneBefore ? "the journal gone before the rollback removed it" : "the rollback removed the journal");
        // The folder's sync is asked right before the journal's removal: the other hand's moment.
        int removedBefore = 0;
        qx::setFileFaultHook([&](qx::FileStep step, const QString &) {
            if (goneBefore && step == qx::FileStep::Sync && QFileInfo::exists(journal) && QFile::remove(journal)) ++removedBefore;
            return 0;
        });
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
        qx::setFileFaultHook({});
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(removedBefore, goneBefore ? 1 : 0);
        EXPECT_EQ(cause, qx::WriteCause::DeviceError);
        EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
        EXPECT_FALSE(QFileInfo::exists(journal));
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

namespace {

// For its life, this thread acts as a user of no privilege, as the program's users are, when the
// test runs as the administrator. The system's call changes this thread alone (the C library's
// would change every thread of the process); the administrator's identity is kept to return to.
class AsAnOrdinaryUser {
public:
    AsAnOrdinaryUser() : switched_(::geteuid() == 0 && ::syscall(SYS_setresuid, kNobody, kNobody, 0) == 0) {}
    ~AsAnOrdinaryUser() {
        if (switched_) {
            EXPECT_EQ(::syscall(SYS_setresuid, 0, 0, 0), 0) << std::strerror(errno);
        }
    }
    AsAnOrdinaryUser(const AsAnOrdinaryUser &) = delete;
    AsAnOrdinaryUser &operator=(const AsAnOrdinaryUser &) = delete;
    static bool ordinary() { return ::geteuid() != 0; }

private:
    static constexpr long kNobody = 65534;
    bool switched_;
};

// A layer of the system's that makes no file: each opening is answered as for a file that is not
// there (the system's layer answers so when it tried to make the file and then to read it).
sqlite3_vfs *noFileLayer() {
    static sqlite3_vfs layer = [] {
        sqlite3_vfs out = *sqlite3_vfs_find("unix");
        out.zName = "qx_no_file";
        out.xOpen = [](sqlite3_vfs *, const char *, sqlite3_file *f, int, int *) {
            f->pMethods = nullptr;
            errno = ENOENT;
            return SQLITE_CANTOPEN;
        };
        return out;
    }();
    return &layer;
}

}  // namespace

// A file the system answered missing, as the file layer sees it over a system that makes none
// (nothing is made on the disk): the folder of a file that was to be made names why (a folder the
// user may not write, the root folder among them); a file in a folder the user may write, in one
// that is not there, one only opened, and a temporary file (which has no name) keep the answer.
TEST(FileLayerOpen, AFileTheSystemAnsweredMissingIsAskedOfItsFolder) {
    sqlite3_vfs *const before = sqlite3_vfs_find(nullptr);
    ASSERT_EQ(sqlite3_vfs_register(noFileLayer(), 1), SQLITE_OK);
    const char *const name = qx::db::detail::fileLayerName();
    EXPECT_EQ(sqlite3_vfs_register(before, 1), SQLITE_OK);
    EXPECT_EQ(sqlite3_vfs_unregister(noFileLayer()), SQLITE_OK);
    ASSERT_EQ(sqlite3_vfs_find(nullptr), before);
    sqlite3_vfs *const vfs = sqlite3_vfs_find(name);
    ASSERT_NE(vfs, nullptr);
    ASSERT_NE(vfs, before);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string here = QFile::encodeName(dir.path()).toStdString();
    constexpr int kMake = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB;
    constexpr int kTemporary =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_TEMP_JOURNAL;
    struct Case {
        const char *what;
        const char *name;
        int flags;
        int error;              // the opening's system error
        bool ordinary = false;  // asked as an ordinary user
    };
    const std::string inHere = here + "/t.db", inGone = here + "/gone/t.db";
    std::vector<Case> cases = {
        {"a temporary file", nullptr, kTemporary, ENOENT},
        {"made in a folder the user may write", inHere.c_str(), kMake, ENOENT},
        {"made in a folder that is not there", inGone.c_str(), kMake, ENOENT},
        {"only opened in a folder the user may write", inHere.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, ENOENT},
    };
    {
        const AsAnOrdinaryUser user;
        if (AsAnOrdinaryUser::ordinary() && ::access("/", F_OK) == 0 && ::access("/", W_OK) != 0)
            cases.push_back({"made in the root folder, which refuses an ordinary user", "/qx-layer.db", kMake, errno, true});
    }
    EXPECT_EQ(cases.size(), 5u) << "the root folder is written by an ordinary user here";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int out = 0, error = 0;
        std::vector<char> file(size_t(vfs->szOsFile), 0);
        auto *f = reinterpret_cast<sqlite3_file *>(file.data());
        qx::db::detail::beginStatement();
        {
            std::optional<AsAnOrdinaryUser> user;
            if (c.ordinary) user.emplace();
            EXPECT_EQ(vfs->xOpen(vfs, c.name, f, c.flags, &out), SQLITE_CANTOPEN);
        }
        EXPECT_EQ(f->pMethods, nullptr);
        EXPECT_TRUE(qx::db::detail::firstFailure(&error));
        EXPECT_EQ(error, c.error) << std::strerror(error) << " for " << std::strerror(c.error);
    }
    qx::db::detail::beginStatement();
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
// doubt about the disk whose cause is the refusal's, even when the disk refuses every look whether
// a file is there from the journal's removal on. Either way the next update goes through.
TEST_F(FileLayerTest, ALockOrUnlockTheDiskRefusesIsSaidByItsOwnCause) {
    const QString journal = dir.filePath(QStringLiteral("t.db-journal"));
    struct Case {
        const char *what;
        char refused;      // the call refused: the update's second lock, or the commit's unlock
        int error;         // its system error (the clean-up's unlock after a refused lock: EIO)
        bool made;         // the update is answered made
        qx::WriteCause cause;   // the failure's cause, or the doubt's when made
        bool looksRefused = false;  // each look whether a file is there refused once a file is removed
    };
    const Case cases[] = {
        {"lock refused, no permission", 'l', EACCES, false, qx::WriteCause::NoPermission},
        {"lock refused, disk full", 'l', ENOSPC, false, qx::WriteCause::DiskFull},
        {"commit's unlock refused, device error", 'u', EIO, true, qx::WriteCause::DeviceError},
        {"commit's unlock refused, no permission", 'u', EACCES, true, qx::WriteCause::NoPermission},
        {"commit's unlock refused, the looks refused", 'u', EIO, true, qx::WriteCause::DeviceError, true},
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
            bool removed = false;
            StepVfs::fail = [&](char call) {
                removed = removed || call == 'd';
                if (call != 'a' || !removed || !c.looksRefused) return SQLITE_OK;
                errno = EIO;
                return SQLITE_IOERR_ACCESS;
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
            EXPECT_EQ(removed, c.refused == 'u');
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
        ASSERT_TRUE(qx::readFile(copy, qx::bounds::StagedFile, put));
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
        ASSERT_TRUE(qx::readFile(now, qx::bounds::StagedFile, bytes));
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

namespace {

// What the database writes at the end of a rollback journal whose commit spans two databases: the
// lock page's number, the super-journal's name, the name's length and the sum of its bytes (signed
// characters, as the database sums them; four bytes each, big endian), and the journal's magic.
QByteArray superRecord(const QByteArray &lockPage, const QByteArray &super, quint32 sumOff = 0) {
    QByteArray out = lockPage + super;
    quint32 sum = sumOff;
    for (const char c : super) sum += static_cast<quint32>(static_cast<qint32>(static_cast<signed char>(c)));
    for (const quint32 v : {quint32(super.size()), sum})
        out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return out.append("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
}

// A folder tree of journals and super-journals a cut commit left, made from short descriptions
// (paths relative to the tree's root): "raw:<text>", "journal:<its super-journal>" (a journal
// that names it; its lock page told by the journal's own name), "badsum:<super-journal>" (one
// whose record's sum does not add up), "list:<journal>,<journal>" (a super-journal).
struct CutCommitTree {
    QTemporaryDir root;
    QString at(const QString &rel) const { return root.filePath(rel); }
    QByteArray bytes(const QString &file, const QString &spec) const {
        const qsizetype colon = spec.indexOf(QLatin1Char(':'));
        const QString kind = spec.left(colon), arg = spec.mid(colon + 1);
        if (kind == QLatin1String("raw")) return arg.toUtf8();
        if (kind == QLatin1String("list")) {
            QByteArray out;
            for (const QString &j : arg.split(QLatin1Char(','))) out.append(QFile::encodeName(at(j))).append('\0');
            return out;
        }
        // The journal's pages, then its record; each journal's lock page its own.
        const QByteArray lockPage = QByteArray(3, '\0') + QFileInfo(file).fileName().toLatin1().left(1);
        return QByteArray(1024, 'p') + superRecord(lockPage, QFile::encodeName(at(arg)), kind == QLatin1String("badsum") ? 1 : 0);
    }
    // Every entry under the root: a file with its bytes, a folder as "<folder>".
    std::map<QString, QByteArray> entries() const {
        std::map<QString, QByteArray> out;
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QByteArray data("<folder>");
            if (!it.fileInfo().isDir() && !qx::readFile(path, qx::bounds::StagedFile, data)) data = "<unreadable>";
            out[QDir(root.path()).relativeFilePath(path)] = data;
        }
        return out;
    }
};

}  // namespace

// A commit over two databases cut before it ended leaves this database's rollback journal naming
// the commit's super-journal by its full path. Before the database is opened, a journal that names
// one of another folder (the folder was copied or moved since) is pointed, with the journals the
// super-journal lists, at the copy of that super-journal here, its list taken to this folder; or
// the opening is refused with what the operator is to do. A journal of this folder's own commit,
// and one the database takes for a finished commit's, are left to the database: nothing is
// written.
TEST(SettleForeignSuperJournal, AJournalNamingAnotherFoldersSuperJournalIsPointedHereOrRefused) {
    using Files = std::vector<std::pair<QString, QString>>;
    struct Case {
        const char *what;
        Files made;             // the files before the settling (beside 这里/t.db)
        QStringList folders;    // folders made beside 这里, 那里 and 别处
        const char *refusal;    // its message ("{x}": the full path of x), or none
        const char *advice;
        Files changed;          // the files the settling changed, as they are after it
        QStringList steps;      // the steps that changed the disk, in order
    };
    const QString S = QStringLiteral("t.db-mj01ABCDEF");
    const auto in = [&](const char *folder, const QString &name = {}) {
        return QString::fromUtf8(folder) + QLatin1Char('/') + (name.isEmpty() ? S : name);
    };
    const QString list = QStringLiteral("list:");
    const QString journal = QStringLiteral("journal:");
    const char *const notInFolder = "the super-journal {那里/t.db-mj01ABCDEF} of {这里/t.db} is not in its folder";
    const char *const notInFolderAdvice = "数据库文件t.db上次的保存没有完成，完成它需要的文件{那里/t.db-mj01ABCDEF}不在本程序文件夹中。\n"
                                          "请退出程序，把该文件复制到文件夹{这里}中，再启动程序。";
    const std::vector<Case> cases = {
        {"this folder's super-journal, gone: the commit was made", {{in("这里", "t.db-journal"), journal + in("这里")}}, {}, nullptr, nullptr, {}, {}},
        {"a folder in the place of this folder's super-journal",
         {{in("这里", "t.db-journal"), journal + in("这里")}}, {in("这里")}, nullptr, nullptr, {}, {}},
        {"this folder's super-journal listing its journals and one of another folder, all naming it",
         {{in("这里", "t.db-journal"), journal + in("这里")},
          {in("这里", "u.db-journal"), journal + in("这里")},
          {in("那里", "v.db-journal"), journal + in("这里")},
          {in("这里"), list + in("这里", "t.db-journal") + QLatin1Char(',') + in("这里", "u.db-journal") + QLatin1Char(',') + in("那里", "v.db-journal")}},
         {}, nullptr, nullptr, {}, {}},
        {"another folder's super-journal, neither there nor here: the commit was made",
         {{in("这里", "t.db-journal"), journal + in("那里")}}, {}, nullptr, nullptr, {}, {}},
        {"another folder's super-journal, there but not here",
         {{in("这里", "t.db-journal"), journal + in("那里")}, {in("那里"), list + in("那里", "t.db-journal")}}, {}, notInFolder,
         notInFolderAdvice, {}, {}},
        {"a record whose sum does not add up is none",
         {{in("这里", "t.db-journal"), QStringLiteral("badsum:") + in("那里")}, {in("那里"), list + in("那里", "t.db-journal")}}, {},
         nullptr, nullptr, {}, {}},
        {"an empty journal", {{in("这里", "t.db-journal"), QStringLiteral("raw:")}, {in("那里"), list + in("那里", "t.db-journal")}}, {},
         nullptr, nullptr, {}, {}},
        {"a copy of another folder's super-journal here, listing that folder's journals",
         {{in("这里", "t.db-journal"), journal + in("那里")},
          {in("这里", "u.db-journal"), journal + in("那里")},
          {in("这里"), list + in("那里", "t.db-journal") + QLatin1Char(',') + in("那里", "u.db-journal")}},
         {}, nullptr, nullptr,
         {{in("这里"), list + in("这里", "t.db-journal") + QLatin1Char(',') + in("这里", "u.db-journal")},
          {in("这里", "t.db-journal"), journal + in("这里")},
          {in("这里", "u.db-journal"), journal + in("这里")}},
         {QStringLiteral("write 这里/%1-qx").arg(S), QStringLiteral("sync 这里/%1-qx").arg(S), QStringLiteral("rename 这里/%1").arg(S),
          QStringLiteral("sync 这里/"), QStringLiteral("write 这里/t.db-journal"), QStringLiteral("sync 这里/t.db-journal"),
          QStringLiteral("write 这里/u.db-journal"), QStringLiteral("sync 这里/u.db-journal")}},
        {"a copy whose list leaves out this database's journal, names one not there and one without a record",
         {{in("这里", "t.db-journal"), journal + in("那里")},
          {in("这里", "u.db-journal"), journal + in("那里")},
          {in("这里", "w.db-journal"), QStringLiteral("raw:pages, no record")},
          {in("这里"), list + in("那里", "u.db-journal") + QLatin1Char(',') + in("那里", "gone.db-journal") + QLatin1Char(',') + in("那里", "w.db-journal")}},
         {}, nullptr, nullptr,
         {{in("这里"), list + in("这里", "u.db-journal") + QLatin1Char(',') + in("这里", "gone.db-journal") + QLatin1Char(',') + in("这里", "w.db-journal") + QLatin1Char(',') +
                          in("这里", "t.db-journal")},
          {in("这里", "t.db-journal"), journal + in("这里")},
          {in("这里", "u.db-journal"), journal + in("这里")}},
         {QStringLiteral("write 这里/%1-qx").arg(S), QStringLiteral("sync 这里/%1-qx").arg(S), QStringLiteral("rename 这里/%1").arg(S),
          QStringLiteral("sync 这里/"), QStringLiteral("write 这里/u.db-journal"), QStringLiteral("sync 这里/u.db-journal"),
          QStringLiteral("write 这里/t.db-journal"), QStringLiteral("sync 这里/t.db-journal")}},
        {"a copy whose list names a journal now of another commit, which is left as it is",
         {{in("这里", "t.db-journal"), journal + in("那里")},
          {in("这里", "u.db-journal"), journal + in("那里", QStringLiteral("u.db-mj02OTHER"))},
          {in("这里"), list + in("那里", "t.db-journal") + QLatin1Char(',') + in("那里", "u.db-journal")}},
         {}, nullptr, nullptr,
         {{in("这里"), list + in("这里", "t.db-journal") + QLatin1Char(',') + in("这里", "u.db-journal")},
          {in("这里", "t.db-journal"), journal + in("这里")}},
         {QStringLiteral("write 这里/%1-qx").arg(S), QStringLiteral("sync 这里/%1-qx").arg(S), QStringLiteral("rename 这里/%1").arg(S),
          QStringLiteral("sync 这里/"), QStringLiteral("write 这里/t.db-journal"), QStringLiteral("sync 这里/t.db-journal")}},
        {"a settling cut once it pointed this database's journal here, before the other's",
         {{in("这里", "t.db-journal"), journal + in("这里")},
          {in("这里", "u.db-journal"), journal + in("那里")},
          {in("这里"), list + in("这里", "t.db-journal") + QLatin1Char(',') + in("这里", "u.db-journal")}},
         {}, nullptr, nullptr, {{in("这里", "u.db-journal"), journal + in("这里")}},
         {QStringLiteral("write 这里/u.db-journal"), QStringLiteral("sync 这里/u.db-journal")}},
        {"a copy whose super-journal lists a journal of a third folder",
         {{in("这里", "t.db-journal"), journal + in("那里")},
          {in("这里"), list + in("那里", "t.db-journal") + QLatin1Char(',') + in("别处", "x.db-journal")}},
         {}, "the super-journal {这里/t.db-mj01ABCDEF} lists {别处/x.db-journal} of another folder",
         "数据库文件t.db上次的保存没有完成，它涉及本程序文件夹以外的文件{别处/x.db-journal}，不能在此完成。\n"
         "请在原来的程序文件夹中启动一次程序后，再复制或移动程序文件夹。",
         {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CutCommitTree tree;
        ASSERT_TRUE(tree.root.isValid());
        const auto full = [&](const char *text) {
            QString out = QString::fromUtf8(text);
            static const QRegularExpression named(QStringLiteral("\\{([^}]*)\\}"));
            for (QRegularExpressionMatch m = named.match(out); m.hasMatch(); m = named.match(out))
                out.replace(m.capturedStart(), m.capturedLength(), tree.at(m.captured(1)));
            return out;
        };
        for (const char *folder : {"这里", "那里", "别处"}) ASSERT_TRUE(QDir().mkpath(tree.at(QString::fromUtf8(folder))));
        for (const QString &folder : c.folders) ASSERT_TRUE(QDir().mkpath(tree.at(folder)));
        ASSERT_TRUE(qx::writeFileAtomic(tree.at(QStringLiteral("这里/t.db")), "the database"));
        for (const auto &[file, spec] : c.made) ASSERT_TRUE(qx::writeFileAtomic(tree.at(file), tree.bytes(file, spec)));
        std::map<QString, QByteArray> expected = tree.entries();
        for (const auto &[file, spec] : c.changed) expected[file] = tree.bytes(file, spec);
        QStringList steps;
        {
            const qx::testing::FileStepLog log;
            try {
                qx::db::detail::settleForeignSuperJournal(tree.at(QStringLiteral("这里/t.db")));
                EXPECT_TRUE(c.refusal == nullptr) << "not refused";
            } catch (const Error &e) {
                if (c.refusal) {
                    EXPECT_EQ(e.message(), full(c.refusal));
                    EXPECT_EQ(e.advice(), full(c.advice));
                    EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
                    EXPECT_EQ(e.systemError(), 0);
                } else {
                    ADD_FAILURE() << "refused: " << e.message().toStdString();
                }
            }
            static const char *const kSteps[] = {"write", "rename", "open", "sync", "read", "remove"};
            for (const auto &s : log.steps())
                steps << QString::fromLatin1(kSteps[int(s.step)]) + QLatin1Char(' ') + QDir(tree.root.path()).relativeFilePath(s.path) +
                             (s.path.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
        }
        EXPECT_EQ(steps.join(QLatin1Char('\n')).toStdString(), c.steps.join(QLatin1Char('\n')).toStdString());
        const std::map<QString, QByteArray> after = tree.entries();
        QStringList differing;
        for (const auto &[file, data] : after)
            if (!expected.contains(file) || expected.at(file) != data) differing << file;
        for (const auto &[file, data] : expected)
            if (!after.contains(file)) differing << file + QStringLiteral(" (gone)");
        EXPECT_TRUE(differing.isEmpty()) << differing.join(QStringLiteral(", ")).toStdString();
    }
}

// A super-journal is read whole up to 1 MiB: one of that size (its list padded with the ends of
// empty names) is settled, one byte more is none the database wrote and refuses the opening.
// bound held: platform/db/src/FileLayer.cpp:readSuperJournal
TEST(SettleForeignSuperJournal, ASuperJournalPastItsBoundIsRefused) {
    const QString S = QStringLiteral("t.db-mj01ABCDEF");
    for (const qint64 size : {qint64(1024 * 1024), qint64(1024 * 1024 + 1)}) {
        SCOPED_TRACE(size);
        CutCommitTree tree;
        ASSERT_TRUE(tree.root.isValid());
        ASSERT_TRUE(QDir().mkpath(tree.at(QStringLiteral("这里"))));
        ASSERT_TRUE(qx::writeFileAtomic(tree.at(QStringLiteral("这里/t.db")), "the database"));
        const QString journal = QStringLiteral("这里/t.db-journal"), super = QStringLiteral("这里/") + S;
        ASSERT_TRUE(qx::writeFileAtomic(tree.at(journal), tree.bytes(journal, QStringLiteral("journal:") + super)));
        QByteArray list = tree.bytes(super, QStringLiteral("list:") + journal);
        list.append(size - list.size(), '\0');
        ASSERT_TRUE(qx::writeFileAtomic(tree.at(super), list));
        try {
            qx::db::detail::settleForeignSuperJournal(tree.at(QStringLiteral("这里/t.db")));
            EXPECT_EQ(size, 1024 * 1024) << "a super-journal past its bound was read";
        } catch (const Error &e) {
            EXPECT_GT(size, 1024 * 1024) << e.message().toStdString();
            EXPECT_EQ(e.code(), SQLITE_CORRUPT);
            EXPECT_EQ(e.message(), QStringLiteral("the super-journal %1 is larger than any the database writes").arg(tree.at(super)));
        }
    }
}
