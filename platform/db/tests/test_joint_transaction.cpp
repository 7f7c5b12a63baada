// A transaction over two encrypted databases on two connections: both commit or neither does,
// whatever fails and wherever the process is killed inside the commit.
#include "qx/db/Db.h"
#include "qx/db/KeyDerivation.h"
#include "qx/db/PendingSave.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

using namespace qx::db;

namespace {

constexpr char kFileStep[] = "database file step";

// A file system layer over the default one that, while armed, names each step that changes a file
// (a write, a sync, a truncation, a removal) as a save step, where a test may kill the process;
// and notes whether a super-journal was made.
struct StepVfs {
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
    };
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_vfs *real = nullptr;
    static inline sqlite3_io_methods methods{};
    static inline bool armed = false;
    static inline bool superJournalMade = false;

    static sqlite3_file *inner(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }
    static void step() {
        if (armed) saveStep(kFileStep);
    }
    static int open(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags) {
        auto *file = reinterpret_cast<File *>(f);
        file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + sizeof(File));
        const int rc = real->xOpen(real, name, file->real, flags, outFlags);
        file->base.pMethods = rc == SQLITE_OK ? &methods : nullptr;
#ifdef SQLITE_OPEN_SUPER_JOURNAL
        if (flags & SQLITE_OPEN_SUPER_JOURNAL) superJournalMade = true;
#else
        if (flags & SQLITE_OPEN_MASTER_JOURNAL) superJournalMade = true;
#endif
        return rc;
    }
    static int remove(sqlite3_vfs *, const char *name, int syncDir) {
        step();
        return real->xDelete(real, name, syncDir);
    }
    static void install() {
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "qx_steps";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = open;
        vfs.xDelete = remove;
        vfs.xAccess = [](sqlite3_vfs *, const char *n, int flags, int *out) { return real->xAccess(real, n, flags, out); };
        vfs.xFullPathname = [](sqlite3_vfs *, const char *n, int size, char *out) {
            return real->xFullPathname(real, n, size, out);
        };
        // Version 1: no shared memory and no mapped pages, which a rollback journal does not use.
        methods.iVersion = 1;
        methods.xClose = [](sqlite3_file *f) {
            const int rc = inner(f)->pMethods->xClose(inner(f));
            f->pMethods = nullptr;
            return rc;
        };
        methods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xRead(inner(f), b, n, o); };
        methods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            step();
            return inner(f)->pMethods->xWrite(inner(f), b, n, o);
        };
        methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
            step();
            return inner(f)->pMethods->xTruncate(inner(f), size);
        };
        methods.xSync = [](sqlite3_file *f, int flags) {
            step();
            return inner(f)->pMethods->xSync(inner(f), flags);
        };
        methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) { return inner(f)->pMethods->xFileSize(inner(f), size); };
        methods.xLock = [](sqlite3_file *f, int l) { return inner(f)->pMethods->xLock(inner(f), l); };
        methods.xUnlock = [](sqlite3_file *f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); };
        methods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
            return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
        };
        methods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
            return inner(f)->pMethods->xFileControl(inner(f), op, arg);
        };
        methods.xSectorSize = [](sqlite3_file *f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file *f) {
            return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
        };
        sqlite3_vfs_register(&vfs, 1);
    }
    static void uninstall() { sqlite3_vfs_unregister(&vfs); }
};

// Two databases with keys of their own and tables of their own, a row in each; the key derivation
// rounds of the test databases are not the library's default, as in the program's tests.
class JointTest : public ::testing::Test {
protected:
    void SetUp() override {
        rounds = defaultKdfIterations();
        setDefaultKdfIterations(3);
        make(dir.path());
    }
    void TearDown() override { setDefaultKdfIterations(rounds); }
    void make(const QString &folder) {
        Connection a, b;
        a.open(folder + QStringLiteral("/first.db"), QStringLiteral("first key"), Connection::CreateIfMissing);
        b.open(folder + QStringLiteral("/second.db"), QStringLiteral("second key"), Connection::CreateIfMissing);
        a.execScript(QStringLiteral("CREATE TABLE A (V TEXT); INSERT INTO A VALUES ('old'); CREATE TABLE BOTH_HAVE (V TEXT);"));
        b.execScript(QStringLiteral("CREATE TABLE B (V TEXT, N INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO B (V) VALUES "
                                    "('old'); CREATE TABLE BOTH_HAVE (V TEXT);"));
    }
    void openBoth(const QString &folder) {
        first.open(folder + QStringLiteral("/first.db"), QStringLiteral("first key"));
        second.open(folder + QStringLiteral("/second.db"), QStringLiteral("second key"));
    }
    // What each database holds, read through connections of their own: "A:old B:old" and the like.
    static QString held(const QString &folder) {
        Connection a, b;
        a.open(folder + QStringLiteral("/first.db"), QStringLiteral("first key"));
        b.open(folder + QStringLiteral("/second.db"), QStringLiteral("second key"));
        QStringList out;
        Query qa(a, QStringLiteral("select V from A order by rowid"));
        for (qa.open(); !qa.eof(); qa.next()) out << QStringLiteral("A:") + qa.text(0);
        Query qb(b, QStringLiteral("select V from B order by N"));
        for (qb.open(); !qb.eof(); qb.next()) out << QStringLiteral("B:") + qb.text(0);
        return out.join(QLatin1Char(' '));
    }
    // Both sides changed as two savers would, each in its own nested transaction.
    void change() {
        {
            Transaction t(first);
            Query(first, QStringLiteral("update A set V='new'")).exec();
            t.commit();
        }
        Transaction t(second);
        Query(second, QStringLiteral("update B set V='new'")).exec();
        Query(second, QStringLiteral("insert into B (V) values ('added')")).exec();
        t.commit();
    }
    QTemporaryDir dir;
    Connection first, second;
    int rounds = 0;
};

}  // namespace

// Committed, both land; rolled back, or failed at any of its statements (the attachment, the
// begin, a statement of either side, the commit), neither does; either way both connections work
// on their own afterwards and another joint transaction can follow.
TEST_F(JointTest, BothCommitOrNeither) {
    const QString old = QStringLiteral("A:old B:old");
    const QString landed = QStringLiteral("A:new B:new B:added");
    struct Case {
        const char *failing;  // a statement's text; empty: none fails
        bool commit;
        bool locked;  // the failure is a database held locked (else a full disk)
        QString expected;
    };
    const Case cases[] = {
        {"", true, false, landed},
        {"", false, false, old},
        {"ATTACH", true, true, old},
        {"BEGIN", true, true, old},
        {"update A", true, false, old},
        {"insert into B", true, false, old},
        {"COMMIT", true, true, old},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        QTemporaryDir folder;
        make(folder.path());
        openBoth(folder.path());
        bool failed = false;
        {
            std::unique_ptr<qx::testing::DatabaseFault> fault;
            if (*c.failing)
                fault = std::make_unique<qx::testing::DatabaseFault>(
                    c.locked ? qx::testing::DatabaseFault::Locked : qx::testing::DatabaseFault::DiskFull,
                    QString::fromLatin1(c.failing), 0);
            try {
                JointTransaction joint(first, second);
                change();
                if (c.commit) joint.commit();
            } catch (const Error &) {
                failed = true;
            }
            if (fault) {
                EXPECT_EQ(fault->hits(), 1);
            }
        }
        EXPECT_EQ(failed, *c.failing != '\0');
        EXPECT_FALSE(first.inTransaction());
        EXPECT_FALSE(second.inTransaction());
        EXPECT_EQ(held(folder.path()), c.expected);
        // Each connection is on its own again and sees what its database holds.
        EXPECT_EQ(Query(second, QStringLiteral("select count(*) from B")).scalar().toInt(), c.expected == landed ? 2 : 1);
        EXPECT_EQ(Query(first, QStringLiteral("select V from A")).scalar().toString(),
                  c.expected == landed ? QStringLiteral("new") : QStringLiteral("old"));
        EXPECT_THROW(Query(first, QStringLiteral("select count(*) from B")).scalar(), Error);
        {
            JointTransaction again(first, second);
            Query(second, QStringLiteral("update B set V='again' where N=1")).exec();
            again.commit();
        }
        EXPECT_TRUE(held(folder.path()).contains(QStringLiteral("B:again")));
        first.close();
        second.close();
    }
}

// Databases made with the library's own key derivation, as the program's are, join as well.
TEST_F(JointTest, DatabasesOfTheLibrarysOwnKeyDerivationJoin) {
    setDefaultKdfIterations(0);
    QTemporaryDir folder;
    make(folder.path());
    openBoth(folder.path());
    {
        JointTransaction joint(first, second);
        change();
        joint.commit();
    }
    first.close();
    second.close();
    EXPECT_EQ(held(folder.path()), QStringLiteral("A:new B:new B:added"));
}

// Through the second connection a statement reaches its own database's tables, the schema
// look-ups answer for its own database, and a name both databases hold is refused rather than
// taken from the first one; a statement made through it before the joint transaction, or during it
// and run after, is refused rather than run outside it. A connection already in a transaction
// cannot join.
TEST_F(JointTest, StatementsStayInTheirOwnDatabase) {
    openBoth(dir.path());
    Query before(second, QStringLiteral("select count(*) from B"));
    std::unique_ptr<Query> during;
    {
        JointTransaction joint(first, second);
        EXPECT_TRUE(second.hasTable(QStringLiteral("b")));
        EXPECT_FALSE(second.hasTable(QStringLiteral("A")));
        EXPECT_FALSE(first.hasTable(QStringLiteral("B")));
        EXPECT_EQ(second.columns(QStringLiteral("B")), (QStringList{QStringLiteral("V"), QStringLiteral("N")}));
        EXPECT_EQ(checkedColumn(second, QStringLiteral("b"), QStringLiteral("n")), QStringLiteral("N"));
        EXPECT_THROW(checkedTable(second, QStringLiteral("A")), Error);
        EXPECT_TRUE(second.inTransaction());
        try {
            Query(second, QStringLiteral("insert into BOTH_HAVE values ('x')")).exec();
            FAIL() << "a table of the first database was written through the second connection";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("main.BOTH_HAVE"))) << e.message().toStdString();
        }
        EXPECT_THROW(Query(first, QStringLiteral("select count(*) from B")).scalar(), Error);
        // A pragma without a schema would answer for the first database.
        EXPECT_THROW(Query(second, QStringLiteral("PRAGMA user_version")).scalar(), Error);
        Query(first, QStringLiteral("insert into BOTH_HAVE values ('first')")).exec();
        EXPECT_THROW(before.scalar(), Error);
        during = std::make_unique<Query>(second, QStringLiteral("select count(*) from B"));
        EXPECT_EQ(during->scalar().toInt(), 1);
        Query(second, QStringLiteral("insert into B (V) values ('x')")).exec();
        EXPECT_EQ(second.lastInsertRowId(), 2);
        EXPECT_EQ(second.changes(), 1);
        EXPECT_THROW(JointTransaction(first, second), Error);
        joint.commit();
    }
    EXPECT_THROW(during->scalar(), Error);
    EXPECT_EQ(before.scalar().toInt(), 2);
    EXPECT_EQ(Query(second, QStringLiteral("select count(*) from BOTH_HAVE")).scalar().toInt(), 0);
    EXPECT_EQ(Query(first, QStringLiteral("select count(*) from BOTH_HAVE")).scalar().toInt(), 1);
    // The autoincrement's counter is the second database's own.
    EXPECT_EQ(Query(second, QStringLiteral("select seq from sqlite_sequence where name='B'")).scalar().toInt(), 2);
    Transaction busy(second);
    EXPECT_THROW(JointTransaction(first, second), Error);
}

// A transaction begun inside the joint one and still open when the joint one commits would have
// its work committed unseen: the commit is refused, and once both end neither database changed.
TEST_F(JointTest, ACommitWithATransactionStillOpenInsideIsRefused) {
    for (Connection *inside : {&first, &second}) {
        SCOPED_TRACE(inside == &first ? "first" : "second");
        QTemporaryDir folder;
        make(folder.path());
        openBoth(folder.path());
        {
            JointTransaction joint(first, second);
            change();
            Transaction open(*inside);
            Query(*inside, inside == &first ? QStringLiteral("update A set V='unseen'")
                                            : QStringLiteral("update B set V='unseen'"))
                .exec();
            EXPECT_THROW(joint.commit(), Error);
        }
        EXPECT_FALSE(first.inTransaction());
        EXPECT_FALSE(second.inTransaction());
        EXPECT_EQ(held(folder.path()), QStringLiteral("A:old B:old"));
        first.close();
        second.close();
    }
}

// A kill at each step that changes a file inside the commit (the journals, the super-journal, the
// databases, their removal) leaves, once the databases are opened again each on its own, both as
// they were or both as committed, never one of each.
TEST_F(JointTest, AKillAnywhereInTheCommitLeavesBothOldOrBothNew) {
    StepVfs::install();
    struct Uninstall {
        ~Uninstall() { StepVfs::uninstall(); }
    } uninstall;
    const QString old = QStringLiteral("A:old B:old");
    const QString landed = QStringLiteral("A:new B:new B:added");
    {
        // A clean commit goes through a super-journal.
        QTemporaryDir folder;
        make(folder.path());
        openBoth(folder.path());
        StepVfs::superJournalMade = false;
        JointTransaction joint(first, second);
        change();
        joint.commit();
        EXPECT_TRUE(StepVfs::superJournalMade);
        first.close();
        second.close();
        EXPECT_EQ(held(folder.path()), landed);
    }
    int killedOld = 0, killedNew = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 500) << "the commit did not end";
        QTemporaryDir folder;
        make(folder.path());
        const bool killed = qx::testing::killedAt(
            kFileStep,
            [&] {
                openBoth(folder.path());
                JointTransaction joint(first, second);
                change();
                StepVfs::armed = true;
                joint.commit();
            },
            at);
        const QString after = held(folder.path());
        if (!killed) {
            EXPECT_EQ(after, landed);
            break;
        }
        SCOPED_TRACE(at);
        EXPECT_TRUE(after == old || after == landed) << after.toStdString();
        (after == old ? killedOld : killedNew) += 1;
        // What the kill left behind takes nothing back later: both databases go on from there.
        {
            Connection a, b;
            a.open(folder.path() + QStringLiteral("/first.db"), QStringLiteral("first key"));
            b.open(folder.path() + QStringLiteral("/second.db"), QStringLiteral("second key"));
            Query(a, QStringLiteral("update A set V='later'")).exec();
            Query(b, QStringLiteral("update B set V='later'")).exec();
        }
        EXPECT_EQ(held(folder.path()), after == old ? QStringLiteral("A:later B:later")
                                                     : QStringLiteral("A:later B:later B:later"));
    }
    // Kills fell on both sides of the moment the commit is made.
    EXPECT_GT(killedOld, 0);
    EXPECT_GT(killedNew, 0);
}
