// A transaction over two encrypted databases on two connections: both commit or neither does,
// whatever fails and wherever the process is killed inside the commit.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/db/Db.h"
#include "qx/db/KeyDerivation.h"
#include "qx/db/PendingSave.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"
#include "qx/testing/PowerCut.h"
#include "qx/testing/SystemSyncs.h"

#include "StepVfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

#include "FewKdfRounds.h"
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace qx::db;

namespace {

// Two databases with keys of their own and tables of their own, a row in each; the key derivation
// rounds of the test databases are not the library's default, as in the program's tests.
class JointTest : public ::testing::Test {
protected:
    void SetUp() override { make(dir.path()); }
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
    // Makes both databases in `folder` and kills their joint commit at its `at`-th file step (with
    // the steps' layer installed); false when the commit ended before it.
    bool killedInTheCommit(const QString &folder, int at) {
        make(folder);
        return qx::testing::killedAt(
            kFileStep,
            [&] {
                openBoth(folder);
                JointTransaction joint(first, second);
                change();
                StepVfs::armed = true;
                joint.commit();
            },
            at);
    }
    // Kills the joint commit of a fresh pair of databases in "<a temporary root>/程序/DB" at each of
    // its file steps in turn and hands the killed folder, its root and the step to `killed`.
    void eachKilledCommit(const std::function<void(const QTemporaryDir &root, const QString &original, int at)> &killed) {
        for (int at = 1;; ++at) {
            ASSERT_LT(at, 500) << "the commit did not end";
            SCOPED_TRACE(at);
            QTemporaryDir root;
            const QString original = root.filePath(QStringLiteral("程序/DB"));
            ASSERT_TRUE(QDir().mkpath(original));
            if (!killedInTheCommit(original, at)) return;
            killed(root, original, at);
            if (HasFatalFailure()) return;
        }
    }
    // Leaves `root` as the last kill of the joint commit in `here` (a folder under `root`) that
    // leaves the super-journal, both journals naming it by then, and answers that super-journal's
    // name (empty when no kill leaves one).
    QString lastKillLeavingTheSuperJournal(const QString &root, const QString &here) {
        const auto superLeft = [&](int at) {
            QDir(root).removeRecursively();
            EXPECT_TRUE(QDir().mkpath(here));
            if (!killedInTheCommit(here, at)) return std::optional<QString>();
            return std::optional<QString>(QDir(here).entryList({QStringLiteral("*-mj*")}, QDir::Files).value(0));
        };
        int last = 0;
        for (int at = 1;; ++at) {
            if (at >= 500) {
                ADD_FAILURE() << "the commit did not end";
                return QString();
            }
            const auto left = superLeft(at);
            if (!left) break;
            if (!left->isEmpty()) last = at;
        }
        if (last == 0) return QString();
        return superLeft(last).value_or(QString());
    }
    QTemporaryDir dir;
    Connection first, second;
    FewKdfRounds rounds;
    // What both databases hold before the change, and after it.
    const QString old = QStringLiteral("A:old B:old");
    const QString landed = QStringLiteral("A:new B:new B:added");
};

}  // namespace

// Committed, both land; rolled back, or failed at any of its statements (the attachment, the
// begin, a statement of either side, the commit), neither does; either way both connections work
// on their own afterwards and another joint transaction can follow.
TEST_F(JointTest, BothCommitOrNeither) {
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
    const StepsInstalled steps;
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
        const bool killed = killedInTheCommit(folder.path(), at);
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

namespace {

// Every file of a folder with its bytes: what a test compares to find whether anything touched it.
std::map<QString, QByteArray> snapshot(const QString &folder) {
    std::map<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(folder + QLatin1Char('/') + name);
        out[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return out;
}

// The rollback journals left in a folder.
QStringList journalsIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden);
}

bool copyFiles(const QString &from, const QString &to) {
    if (!QDir().mkpath(to)) return false;
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name)) return false;
    return true;
}

// What the database's own check says of both files: "ok ok" when both are whole.
QString integrity(const QString &folder) {
    Connection a, b;
    a.open(folder + QStringLiteral("/first.db"), QStringLiteral("first key"));
    b.open(folder + QStringLiteral("/second.db"), QStringLiteral("second key"));
    return Query(a, QStringLiteral("PRAGMA integrity_check")).scalar().toString() + QLatin1Char(' ') +
           Query(b, QStringLiteral("PRAGMA integrity_check")).scalar().toString();
}

}  // namespace

// A sync of the disk that fails inside the commit (a journal's, the super-journal's, a database's)
// fails the commit with the cause of that sync, as it fails the commit of one database, and both
// databases keep what they held. A failure of the folder's sync after the super-journal is removed
// comes after the commit is made: the commit answers normally and both hold it.
TEST_F(JointTest, AFailedSyncInTheCommitIsSaidByItsOwnCause) {
    const StepsInstalled steps;
    int failed = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 100) << "the commit did not end";
        SCOPED_TRACE(at);
        QTemporaryDir folder;
        make(folder.path());
        openBoth(folder.path());
        bool threw = false;
        // The folder syncs asked of the disk that would end a commit: none in a commit that failed
        // (its super-journal withdrawn, its journals rolled back), and some in a commit made.
        int commitSyncs = 0;
        {
            JointTransaction joint(first, second);
            change();
            StepVfs::failSyncAt = at;
            StepVfs::syncs = 0;
            StepVfs::armed = true;
            qx::setFileFaultHook([&commitSyncs](qx::FileStep step, const QString &) {
                commitSyncs += step == qx::FileStep::Sync && qx::db::folderSyncEndsACommit();
                return 0;
            });
            const auto unhook = qScopeGuard([] { qx::setFileFaultHook(nullptr); });
            try {
                joint.commit();
            } catch (const Error &e) {
                threw = true;
                EXPECT_EQ(e.cause(), qx::WriteCause::DeviceError) << e.message().toStdString() << " errno " << e.systemError();
                EXPECT_EQ(withCause(QStringLiteral("保存失败!"), e), QStringLiteral("保存失败!\n原因：磁盘读写错误"));
            }
        }
        const bool reached = StepVfs::syncs >= at;
        StepVfs::disarm();
        first.close();
        second.close();
        EXPECT_EQ(commitSyncs > 0, !threw) << commitSyncs;
        if (!reached) {
            EXPECT_FALSE(threw);
            EXPECT_EQ(held(folder.path()), landed);
            break;
        }
        EXPECT_TRUE(threw);
        ++failed;
        EXPECT_EQ(held(folder.path()), old);
    }
    RecordProperty("failedCommits", failed);
    EXPECT_GE(failed, 3);  // the super-journal's, the journals' and the databases' syncs

    {
        // The same fault in the commit of one database.
        QTemporaryDir folder;
        make(folder.path());
        openBoth(folder.path());
        Transaction t(first);
        Query(first, QStringLiteral("update A set V='new'")).exec();
        StepVfs::failSyncAt = 1;
        StepVfs::armed = true;
        try {
            t.commit();
            ADD_FAILURE() << "a failed sync committed";
        } catch (const Error &e) {
            EXPECT_EQ(e.cause(), qx::WriteCause::DeviceError) << e.message().toStdString();
        }
        StepVfs::disarm();
    }
    first.close();
    second.close();

    // The folder's sync after the super-journal's removal fails: made all the same.
    QTemporaryDir folder;
    make(folder.path());
    openBoth(folder.path());
    {
        JointTransaction joint(first, second);
        change();
        StepVfs::failFolderSyncAfterSuperJournal = true;
        StepVfs::armed = true;
        EXPECT_NO_THROW(joint.commit());
        StepVfs::disarm();
        EXPECT_FALSE(joint.active());
    }
    // The doubt about the disk is kept for the operator's next message.
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DeviceError);
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    EXPECT_FALSE(first.inTransaction());
    EXPECT_EQ(Query(second, QStringLiteral("select count(*) from B")).scalar().toInt(), 2);
    {
        JointTransaction again(first, second);
        Query(second, QStringLiteral("update B set V='again' where N=1")).exec();
        again.commit();
    }
    first.close();
    second.close();
    EXPECT_EQ(held(folder.path()), QStringLiteral("A:new B:again B:added"));
    EXPECT_TRUE(journalsIn(folder.path()).isEmpty());

    // The doubt a joint commit leaves carries the disk's own cause, as a commit of one database's.
    QTemporaryDir full;
    make(full.path());
    openBoth(full.path());
    {
        JointTransaction joint(first, second);
        change();
        const qx::testing::CommitSyncRefused refused(ENOSPC);
        EXPECT_NO_THROW(joint.commit());
        EXPECT_GE(refused.hits(), 1);
    }
    EXPECT_EQ(qx::causeText(qx::takeDiskDoubt()).toStdString(), qx::causeText(qx::WriteCause::DiskFull).toStdString());
    first.close();
    second.close();
    EXPECT_EQ(held(full.path()), landed);
}

// The folder's sync after the journal of a commit of one database is removed fails: the commit is
// made (the file holds it, the journal is gone), so it answers as made and keeps the doubt about
// the disk for the operator's next message; a commit that failed before keeps none.
TEST_F(JointTest, AFolderSyncRefusedAfterAJournalIsRemovedLeavesTheCommitMade) {
    const StepsInstalled steps;
    openBoth(dir.path());
    {
        Transaction t(first);
        Query(first, QStringLiteral("update A set V='new'")).exec();
        StepVfs::failFolderSyncAfterJournal = true;
        StepVfs::armed = true;
        EXPECT_NO_THROW(t.commit());
        StepVfs::disarm();
    }
    EXPECT_FALSE(first.inTransaction());
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DeviceError);
    {
        Transaction t(first);
        Query(first, QStringLiteral("update A set V='newer'")).exec();
        StepVfs::failSyncAt = 1;
        StepVfs::armed = true;
        EXPECT_THROW(t.commit(), Error);
        StepVfs::disarm();
    }
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    first.close();
    second.close();
    EXPECT_TRUE(held(dir.path()).startsWith(QStringLiteral("A:new "))) << held(dir.path()).toStdString();
    EXPECT_TRUE(journalsIn(dir.path()).isEmpty());
}

// The commit's super-journal is gone before the commit removes it (another hand removed it once
// both files held the change): the commit is made and stays, said as a doubt about the disk whose
// cause is the file that was not there; both journals go, and the next commit is a clean one.
TEST_F(JointTest, ASuperJournalAnotherHandRemovedLeavesTheCommitMade) {
    openBoth(dir.path());
    (void)qx::takeDiskDoubt();
    int removed = 0;
    // The folder's sync that ends the commit is asked right before the super-journal's removal.
    qx::setFileFaultHook([&](qx::FileStep step, const QString &) {
        if (step != qx::FileStep::Sync || !qx::db::folderSyncEndsACommit()) return 0;
        for (const QString &super : QDir(dir.path()).entryList({QStringLiteral("*-mj*")}, QDir::Files))
            if (QFile::remove(dir.filePath(super))) ++removed;
        return 0;
    });
    const auto restore = qScopeGuard([] { qx::setFileFaultHook(nullptr); });
    {
        JointTransaction joint(first, second);
        change();
        EXPECT_NO_THROW(joint.commit());
    }
    qx::setFileFaultHook(nullptr);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::NoFile);
    EXPECT_FALSE(first.inTransaction());
    EXPECT_FALSE(second.inTransaction());
    {
        JointTransaction joint(first, second);
        Query(first, QStringLiteral("insert into A values ('later')")).exec();
        EXPECT_NO_THROW(joint.commit());
    }
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    first.close();
    second.close();
    EXPECT_EQ(held(dir.path()), QStringLiteral("A:new A:later B:new B:added"));
    EXPECT_TRUE(journalsIn(dir.path()).isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*-mj*")}, QDir::Files).isEmpty());
}

// The disk refuses the folder's sync after each commit's journal is removed: a statement that
// committed answers as made with the doubt kept; one that failed on its own (the database full,
// no file failing) rolls back, removing its journal too, and fails with its own cause and no doubt
// kept. The same whether the statement runs alone, as a query that keeps rows or as a script.
TEST_F(JointTest, OnlyACommitsRemovedJournalMakesAStatementWhoseFolderSyncFailed) {
    openBoth(dir.path());
    const qint64 pages = Query(first, QStringLiteral("pragma page_count")).scalar().toLongLong();
    first.execScript(QStringLiteral("pragma max_page_count=%1").arg(pages + 1));
    const struct {
        const char *name;
        std::function<void(const QString &sql)> run;
    } ways[] = {
        {"a statement", [&](const QString &sql) { Query(first, sql).exec(); }},
        {"a query keeping rows", [&](const QString &sql) { Query(first, sql).open(); }},
        {"a script", [&](const QString &sql) { first.execScript(sql); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.name);
        const QString value = QString::fromLatin1(w.name);
        qx::WriteCause cause = qx::WriteCause::None;
        {
            const qx::testing::CommitSyncRefused refused(EIO);
            EXPECT_NO_THROW(w.run(QStringLiteral("update A set V='%1'").arg(value)));
            EXPECT_EQ(refused.hits(), 1);
            EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DeviceError);
            try {
                w.run(QStringLiteral("insert into A values (zeroblob(1000000))"));
                ADD_FAILURE() << "a database full took the row";
            } catch (const Error &e) {
                cause = e.cause();
            }
            EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
        }
        EXPECT_EQ(qx::causeText(cause).toStdString(), qx::causeText(qx::WriteCause::DiskFull).toStdString());
        EXPECT_FALSE(first.inTransaction());
        EXPECT_EQ(Query(first, QStringLiteral("select group_concat(V) from A")).scalar().toString(), value);
    }
}

// A kill at each step that changes a file inside the commit, then the folder moved, or copied and
// the copy opened before or after the original: each folder opened ends with both databases as
// they were or both as committed (the same in every copy, and at every later opening), whole; opening a
// copy touches nothing of the original. A copy that lacks the super-journal its journals need,
// while the original still holds it, is refused with what to do.
// A joint commit made (its super-journal removed), then one that fails before its own super-journal
// is made (the look for a free name for it fails): the second is said failed and holds nothing,
// whatever the commit before it noted.
TEST_F(JointTest, ACommitFailingAfterAMadeOneIsSaidFailed) {
    const StepsInstalled steps;
    openBoth(dir.path());
    {
        JointTransaction joint(first, second);
        change();
        joint.commit();
    }
    {
        JointTransaction joint(first, second);
        Query(first, QStringLiteral("update A set V='newer'")).exec();
        Query(second, QStringLiteral("update B set V='newer'")).exec();
        bool failed = false;
        StepVfs::fail = [&](char call) {
            if (call != 'a' || failed) return SQLITE_OK;
            failed = true;
            errno = EIO;
            return SQLITE_IOERR_ACCESS;
        };
        StepVfs::armed = true;
        EXPECT_THROW(joint.commit(), Error);
        StepVfs::disarm();
        EXPECT_TRUE(failed);
    }
    first.close();
    second.close();
    EXPECT_EQ(held(dir.path()), landed);
}

TEST_F(JointTest, AKillInTheCommitThenTheFolderMovedOrCopiedEndsOldOrNewInTheFolderOpened) {
    const StepsInstalled steps;
    int killedOld = 0, killedNew = 0, refused = 0;
    eachKilledCommit([&](const QTemporaryDir &root, const QString &original, int at) {
        // Copied twice, and once without the super-journal.
        const QString copy = root.filePath(QStringLiteral("复制的程序/DB")), later = root.filePath(QStringLiteral("later/DB")),
                      partial = root.filePath(QStringLiteral("partial/DB"));
        ASSERT_TRUE(copyFiles(original, copy));
        ASSERT_TRUE(copyFiles(original, later));
        ASSERT_TRUE(copyFiles(original, partial));
        const QStringList supers = QDir(partial).entryList({QStringLiteral("*-mj*")}, QDir::Files);
        for (const QString &name : supers) QFile::remove(partial + QLatin1Char('/') + name);
        const auto before = snapshot(original);
        try {
            held(partial);
        } catch (const Error &e) {
            ++refused;
            EXPECT_FALSE(supers.isEmpty());
            EXPECT_TRUE(e.advice().contains(original + QLatin1Char('/') + supers.value(0))) << e.advice().toStdString();
            EXPECT_TRUE(e.advice().contains(QStringLiteral("复制到文件夹") + partial)) << e.advice().toStdString();
            // The opening that fails says it after its own words.
            EXPECT_EQ(withCause(QStringLiteral("--数据库联结错误!--"), e), QStringLiteral("--数据库联结错误!--\n") + e.advice());
        }
        const QString inCopy = held(copy);
        EXPECT_TRUE(inCopy == old || inCopy == landed) << inCopy.toStdString();
        (inCopy == old ? killedOld : killedNew) += 1;
        EXPECT_EQ(integrity(copy), QStringLiteral("ok ok"));
        EXPECT_EQ(held(copy), inCopy);  // settled: a second opening finds the same
        EXPECT_TRUE(snapshot(original) == before) << "opening the copy touched the original";
        EXPECT_EQ(held(original), inCopy);
        EXPECT_EQ(integrity(original), QStringLiteral("ok ok"));
        EXPECT_EQ(held(later), inCopy);
        EXPECT_EQ(integrity(later), QStringLiteral("ok ok"));
        EXPECT_EQ(held(later), inCopy);  // settled: a second opening finds the same

        // The same kill, then the folder moved.
        QTemporaryDir other;
        const QString before2 = other.filePath(QStringLiteral("a/DB")), moved = other.filePath(QStringLiteral("移到这里"));
        ASSERT_TRUE(QDir().mkpath(before2));
        ASSERT_TRUE(killedInTheCommit(before2, at));
        ASSERT_TRUE(QDir().rename(before2, moved));
        EXPECT_EQ(held(moved), inCopy);
        EXPECT_EQ(integrity(moved), QStringLiteral("ok ok"));
        EXPECT_EQ(held(moved), inCopy);  // settled: a second opening finds the same
    });
    RecordProperty("killsEndingOld", killedOld);
    RecordProperty("killsEndingNew", killedNew);
    RecordProperty("partialCopiesRefused", refused);
    EXPECT_GT(killedOld, 0);
    EXPECT_GT(killedNew, 0);
    EXPECT_GT(refused, 0);
}

// A joint commit of a database of this folder with one of another folder, killed at each step: the
// opening of this folder's database keeps its super-journal's list whole (the other folder's
// journal still needs it), so that the other database, opened next (with the super-journal put in
// its folder when its opening asks for it), comes back as its partner did.
TEST_F(JointTest, AKillInACommitWithADatabaseOfAnotherFolderLeavesBothOldOrBothNew) {
    const StepsInstalled steps;
    const auto one = [](const QString &file, const QString &key, const QString &table) {
        Connection c;
        c.open(file, key);
        QStringList out;
        Query q(c, QStringLiteral("select V from %1 order by rowid").arg(table));
        for (q.open(); !q.eof(); q.next()) out << table + QLatin1Char(':') + q.text(0);
        return out.join(QLatin1Char(' '));
    };
    int killedOld = 0, killedNew = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 500) << "the commit did not end";
        SCOPED_TRACE(at);
        QTemporaryDir root;
        const QString here = root.filePath(QStringLiteral("here")), there = root.filePath(QStringLiteral("there"));
        ASSERT_TRUE(QDir().mkpath(here) && QDir().mkpath(there));
        make(here);
        ASSERT_TRUE(QFile::rename(here + QStringLiteral("/second.db"), there + QStringLiteral("/second.db")));
        const bool killed = qx::testing::killedAt(
            kFileStep,
            [&] {
                first.open(here + QStringLiteral("/first.db"), QStringLiteral("first key"));
                second.open(there + QStringLiteral("/second.db"), QStringLiteral("second key"));
                JointTransaction joint(first, second);
                change();
                StepVfs::armed = true;
                joint.commit();
            },
            at);
        // This folder's database first: the commit's super-journal is here. The other database's
        // opening then asks for the super-journal in its own folder, and opens once it is put there.
        const QString a = one(here + QStringLiteral("/first.db"), QStringLiteral("first key"), QStringLiteral("A"));
        QString b;
        try {
            b = one(there + QStringLiteral("/second.db"), QStringLiteral("second key"), QStringLiteral("B"));
        } catch (const Error &e) {  // caught: the refusal names the super-journal, which the operator copies as advised
            const QStringList supers = QDir(here).entryList({QStringLiteral("*-mj*")}, QDir::Files);
            ASSERT_EQ(supers.size(), 1) << e.message().toStdString();
            ASSERT_TRUE(e.advice().contains(supers[0])) << e.advice().toStdString();
            ASSERT_TRUE(QFile::copy(here + QLatin1Char('/') + supers[0], there + QLatin1Char('/') + supers[0]));
            b = one(there + QStringLiteral("/second.db"), QStringLiteral("second key"), QStringLiteral("B"));
        }
        const QString after = a + QLatin1Char(' ') + b;
        if (!killed) {
            EXPECT_EQ(after, landed);
            break;
        }
        EXPECT_TRUE(after == old || after == landed) << after.toStdString();
        (after == old ? killedOld : killedNew) += 1;
    }
    EXPECT_GT(killedOld, 0);
    EXPECT_GT(killedNew, 0);
}

// A copy of a folder whose super-journal lists, beside this folder's journals, one of a third
// folder (neither the copy's nor the one the super-journal was made in): the copy cannot settle
// it, and its opening is refused with advice that names that journal.
TEST_F(JointTest, ACopiedSuperJournalListingAJournalOfAThirdFolderIsRefusedWithAdvice) {
    const StepsInstalled steps;
    QTemporaryDir root;
    const QString here = root.filePath(QStringLiteral("程序/DB")), copy = root.filePath(QStringLiteral("复制/DB"));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere/x.db-journal"));
    const QString super = lastKillLeavingTheSuperJournal(root.path(), here);
    ASSERT_FALSE(super.isEmpty()) << "no kill of the commit left its super-journal";
    {
        QFile list(here + QLatin1Char('/') + super);
        ASSERT_TRUE(list.open(QIODevice::Append));
        const QByteArray entry = QFile::encodeName(elsewhere) + '\0';
        ASSERT_EQ(list.write(entry), entry.size());
    }
    ASSERT_TRUE(copyFiles(here, copy));
    const auto before = snapshot(copy);
    Connection a;
    try {
        a.open(copy + QStringLiteral("/first.db"), QStringLiteral("first key"));
        ADD_FAILURE() << "a journal of a third folder was taken into the copy";
    } catch (const Error &e) {
        EXPECT_TRUE(e.advice().contains(QDir::toNativeSeparators(elsewhere))) << e.advice().toStdString();
    }
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(snapshot(copy), before);
}

// A super-journal of this folder that lists a journal of another folder, one that names a
// super-journal of the same name in a third folder: the opening leaves that journal as it is (it
// is not this folder's to settle).
TEST_F(JointTest, AJournalOfAnotherFolderListedByThisFoldersSuperJournalIsLeftAsItIs) {
    const StepsInstalled steps;
    QTemporaryDir root;
    const QString here = root.filePath(QStringLiteral("程序/DB")), third = root.filePath(QStringLiteral("third/DB")),
                  other = root.filePath(QStringLiteral("other"));
    const QString super = lastKillLeavingTheSuperJournal(root.path(), here);
    ASSERT_FALSE(super.isEmpty()) << "no kill of the commit left its super-journal";
    // A copy of the folder whose first opening pointed its journals at its own super-journal of
    // that name; the second's journal, still needed there, taken to another folder.
    ASSERT_TRUE(copyFiles(here, third));
    {
        Connection a;
        a.open(third + QStringLiteral("/first.db"), QStringLiteral("first key"));
    }
    ASSERT_GT(QFileInfo(third + QStringLiteral("/second.db-journal")).size(), 0);
    ASSERT_TRUE(QDir().mkpath(other));
    const QString foreignJournal = other + QStringLiteral("/other.db-journal");
    ASSERT_TRUE(QFile::copy(third + QStringLiteral("/second.db-journal"), foreignJournal));
    const auto foreignBefore = snapshot(other);
    {
        QFile list(here + QLatin1Char('/') + super);
        ASSERT_TRUE(list.open(QIODevice::Append));
        const QByteArray entry = QFile::encodeName(foreignJournal) + '\0';
        ASSERT_EQ(list.write(entry), entry.size());
    }
    // Whatever the opening makes of such a commit, it writes nothing into the other folder.
    try {
        static_cast<void>(held(here));
    } catch (const Error &e) {  // caught: a commit over two folders need not open here; only the other folder is looked at
        // Yet the program refuses none of it: the journals of this folder's own super-journal are
        // the database's to settle, wherever they lie.
        EXPECT_TRUE(e.advice().isEmpty()) << e.advice().toStdString();
    }
    EXPECT_TRUE(snapshot(other) == foreignBefore) << "the opening changed a journal of another folder";
}

// A moved folder whose first opening pointed this database's journal at the folder's super-journal
// and was refused the pointing of the other's, the list naming first an entry that is no journal
// to point: one of another folder (a partner there, settled already), or one of this folder that is
// not there (its database rolled back already, or left unchanged by the commit). The next opening
// points the other journal past that entry, and both databases come back as they were: the
// super-journal where the commit was made went with the move, so a journal left naming it would
// be taken for one of a made commit. A journal listed last that names a super-journal of another
// name elsewhere, gone, is of a commit made since: it is not pointed here, nor rolled back.
TEST_F(JointTest, AJournalOfAnotherFolderListedFirstLeavesTheNextJournalsPointedHere) {
    const StepsInstalled steps;
    QTemporaryDir root;
    const QString here = root.filePath(QStringLiteral("程序/DB"));
    const QString super = lastKillLeavingTheSuperJournal(root.path(), here);
    ASSERT_FALSE(super.isEmpty()) << "no kill of the commit left its super-journal";
    const struct {
        const char *what;
        QString copy;
        QString listedFirst;
    } cases[] = {
        {"a journal of another folder", root.filePath(QStringLiteral("移动/DB")), root.filePath(QStringLiteral("other/other.db-journal"))},
        {"a journal of this folder that is not there", root.filePath(QStringLiteral("移走/DB")),
         root.filePath(QStringLiteral("移走/DB/gone.db-journal"))},
    };
    for (const auto &c : cases) ASSERT_TRUE(copyFiles(here, c.copy));
    ASSERT_TRUE(QDir(root.filePath(QStringLiteral("程序"))).removeRecursively());
    for (const auto &[what, copy, listedFirst] : cases) {
        SCOPED_TRACE(what);
        {
            const qx::testing::FileFault fault(qx::FileStep::Write, EIO, copy + QStringLiteral("/second.db-journal"));
            Connection a;
            EXPECT_THROW(a.open(copy + QStringLiteral("/first.db"), QStringLiteral("first key")), Error);
            ASSERT_GT(fault.hits(), 0) << "the opening did not come to the second journal";
        }
        const QString list = copy + QLatin1Char('/') + super;
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray entries = file.readAll();  // plain read: the list as the opening left it, to put an entry before it
        file.close();
        ASSERT_TRUE(entries.contains(QFile::encodeName(copy + QStringLiteral("/second.db-journal"))));
        // Listed last, a journal of this folder left by another commit, made since: its record names
        // a super-journal of another name in another folder, which is gone. It is no journal of this
        // commit: left as it is, its database is not rolled back.
        const QString third = copy + QStringLiteral("/third.db");
        QByteArray bytes, journal;
        ASSERT_TRUE(qx::readFile(copy + QStringLiteral("/second.db"), qx::bounds::StagedFile, bytes) && qx::writeFileAtomic(third, bytes));
        ASSERT_TRUE(qx::readFile(copy + QStringLiteral("/second.db-journal"), qx::bounds::StagedFile, journal));
        ASSERT_GT(journal.size(), 20);
        const QByteArray end = journal.right(16);
        const qint64 nameLength = (qint64(uchar(end[0])) << 24) | (uchar(end[1]) << 16) | (uchar(end[2]) << 8) | uchar(end[3]);
        const qint64 start = journal.size() - 20 - nameLength;
        ASSERT_GT(start, 0);
        const QByteArray otherSuper = QFile::encodeName(root.filePath(QStringLiteral("other/third.db-mjended")));
        quint32 sum = 0;
        for (const char c : otherSuper) sum += static_cast<quint32>(c);
        QByteArray record = journal.mid(start, 4) + otherSuper;
        for (const quint32 v : {quint32(otherSuper.size()), sum})
            record.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
        ASSERT_TRUE(qx::writeFileAtomic(third + QStringLiteral("-journal"), journal.left(start) + record + end.right(8)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray rewritten =
            QFile::encodeName(listedFirst) + '\0' + entries + QFile::encodeName(third + QStringLiteral("-journal")) + '\0';
        ASSERT_EQ(file.write(rewritten), rewritten.size());
        file.close();
        EXPECT_EQ(held(copy), old);
        EXPECT_EQ(integrity(copy), QStringLiteral("ok ok"));
        QByteArray before, after;
        ASSERT_TRUE(qx::readFile(third, qx::bounds::StagedFile, before));
        {
            Connection c;
            c.open(third, QStringLiteral("second key"));
            EXPECT_GT(Query(c, QStringLiteral("select count(*) from B")).scalar().toInt(), 0);
        }
        ASSERT_TRUE(qx::readFile(third, qx::bounds::StagedFile, after));
        EXPECT_TRUE(after == before) << "the journal of a commit made since was rolled back";
        EXPECT_FALSE(QFileInfo::exists(third + QStringLiteral("-journal")));
    }
}

// A commit killed at each step, then the folder copied (or moved: the original gone), and the power
// going at any file call of the first opening in the new place, which settles the killed commit
// where the folder holds its super-journal (its list rewritten for this folder, each journal pointed
// at it): the next opening ends the folder as the uncut opening ended it, both databases whole.
// The cuts fall also between the steps of the settling itself.
TEST_F(JointTest, APowerCutWhileTheOpeningSettlesACopiedFolderEndsAsTheUncutOpening) {
    const StepsInstalled steps;
    int settled = 0, pointingCuts = 0, listCuts = 0;
    eachKilledCommit([&](const QTemporaryDir &root, const QString &original, int) {
        if (QDir(original).entryList({QStringLiteral("*-mj*")}, QDir::Files).isEmpty()) return;
        const QString kept = root.filePath(QStringLiteral("kept/DB"));
        ASSERT_TRUE(copyFiles(original, kept));
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(moved ? "moved" : "copied");
            const QString there = root.filePath(moved ? QStringLiteral("移到这里/DB") : QStringLiteral("复制的程序/DB"));
            ASSERT_TRUE(copyFiles(kept, there));
            if (moved) {
                ASSERT_TRUE(QDir(original).removeRecursively());
            }
            qx::testing::PowerCut cut({there});
            const QString uncut = held(there);
            cut.stop();
            ++settled;
            for (size_t i = 0; i <= cut.calls(); ++i) {
                if (!cut.worthALook(i)) continue;
                const QString call = cut.describe(i);
                SCOPED_TRACE(call.toStdString());
                pointingCuts += call.contains(QStringLiteral(": write ")) && call.endsWith(QStringLiteral("-journal"));
                listCuts += call.contains(QStringLiteral(": sync ")) && call.endsWith(QStringLiteral("-qx"));
                ASSERT_TRUE(QDir(there).removeRecursively());
                ASSERT_TRUE(copyFiles(kept, there));
                cut.rebuild(i);
                try {
                    EXPECT_EQ(held(there), uncut);
                    EXPECT_EQ(integrity(there), QStringLiteral("ok ok"));
                } catch (const Error &e) {
                    ADD_FAILURE() << e.message().toStdString();
                }
            }
        }
    });
    EXPECT_GT(settled, 0);
    // The cuts fell between the settling's own writes: the list's and each journal's.
    EXPECT_GT(listCuts, 0);
    EXPECT_GT(pointingCuts, 0);
}

// A commit killed at each step, then the folder copied: the opening in the new place, which rewrites
// the super-journal's list and points each journal at it, meets the disk refusing each of those
// steps (a write, the written file's sync, the list's rename, the cut of the list where its write
// ends, the disk full at the list's write). The opening fails with the step said with the system's own cause (each step refused with
// another), and the next opening settles the folder as an opening that met no refusal.
TEST_F(JointTest, AStepRefusedWhileTheOpeningSettlesACopiedFolderIsSaidAndTheNextOpeningSettlesIt) {
    const StepsInstalled steps;
    struct Refusal {
        qx::FileStep step;
        const char *pathPart;
        const char *said;
        int systemError;
        qx::WriteCause cause;
    };
    const Refusal refusals[] = {
        {qx::FileStep::Write, "-qx", "cannot write ", ENOSPC, qx::WriteCause::DiskFull},
        {qx::FileStep::Sync, "-qx", "cannot write ", EROFS, qx::WriteCause::ReadOnly},
        {qx::FileStep::Write, "-journal", "cannot write ", EACCES, qx::WriteCause::NoPermission},
        {qx::FileStep::Sync, "-journal", "cannot write ", ENOSPC, qx::WriteCause::DiskFull},
        {qx::FileStep::Rename, "-mj", "cannot rename ", EBUSY, qx::WriteCause::InUse},
    };
    int walked[std::size(refusals)] = {}, inTheWay = 0;
    eachKilledCommit([&](const QTemporaryDir &root, const QString &original, int) {
        if (QDir(original).entryList({QStringLiteral("*-mj*")}, QDir::Files).isEmpty()) return;
        const QString there = root.filePath(QStringLiteral("复制的程序/DB"));
        ASSERT_TRUE(copyFiles(original, there));
        // The steps the uncut opening takes: a kill before the journals named the super-journal
        // leaves nothing to settle.
        std::vector<qx::testing::FileStepLog::Step> taken;
        QString uncut;
        {
            const qx::testing::FileStepLog log;
            uncut = held(there);
            taken = log.steps();
        }
        for (size_t k = 0; k < std::size(refusals); ++k) {
            const Refusal &r = refusals[k];
            SCOPED_TRACE(r.pathPart);
            SCOPED_TRACE(int(r.step));
            if (std::none_of(taken.begin(), taken.end(), [&](const qx::testing::FileStepLog::Step &s) {
                    return s.step == r.step && s.path.contains(QString::fromLatin1(r.pathPart));
                }))
                continue;
            ASSERT_TRUE(QDir(there).removeRecursively());
            ASSERT_TRUE(copyFiles(original, there));
            {
                const qx::testing::FileFault fault(r.step, r.systemError, QString::fromLatin1(r.pathPart));
                try {
                    held(there);
                    ADD_FAILURE() << "the opening settled the copy past a refused step";
                } catch (const Error &e) {
                    EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(r.said))) << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains(QString::fromLatin1(r.pathPart))) << e.message().toStdString();
                    EXPECT_EQ(e.cause(), r.cause);
                }
                EXPECT_GT(fault.hits(), 0);
            }
            EXPECT_EQ(held(there), uncut);
            EXPECT_EQ(integrity(there), QStringLiteral("ok ok"));
            ++walked[k];
        }
        if (std::none_of(taken.begin(), taken.end(), [](const qx::testing::FileStepLog::Step &s) {
                return s.step == qx::FileStep::Write && s.path.endsWith(QStringLiteral("-qx"));
            }))
            return;
        // The opening of a fresh copy fails at the new list's write, said as that write with `cause`.
        const auto listWriteFails = [&](qx::WriteCause cause, const std::function<void()> &before) {
            ASSERT_TRUE(QDir(there).removeRecursively());
            ASSERT_TRUE(copyFiles(original, there));
            before();
            try {
                held(there);
                ADD_FAILURE() << "the opening settled the copy past a list it could not write";
            } catch (const Error &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("cannot write ")) && e.message().endsWith(QStringLiteral("-qx")))
                    << e.message().toStdString();
                EXPECT_EQ(e.cause(), cause);
            }
        };
        // The disk refusing to cut the new list where its write ends (the system's own call, not a
        // step the program asks about): the opening fails with the write said, with the cut's own
        // cause, and the next one settles.
        // A refusal of the system made as the list is written: met, then lifted; the copy keeps what
        // it held, whole.
        const auto refusedAtTheList = [&](qx::WriteCause cause, auto &refusal, const auto &make) {
            listWriteFails(cause, [&] { make(refusal); });
            ASSERT_TRUE(refusal);
            EXPECT_GT(refusal->hits(), 0);
            refusal.reset();
            EXPECT_EQ(held(there), uncut);
            EXPECT_EQ(integrity(there), QStringLiteral("ok ok"));
        };
        std::optional<qx::testing::FileCutsRefused> cuts;
        refusedAtTheList(qx::WriteCause::NoPermission, cuts, [](auto &r) { r.emplace(EPERM, QStringLiteral("-qx")); });
        // The disk full at the new list's write itself (the system's own call, once the file is
        // open): said as that write, with the disk's cause, and the next opening settles.
        std::optional<qx::testing::FileWritesRefused> writes;
        refusedAtTheList(qx::WriteCause::DiskFull, writes, [](auto &r) { r.emplace(ENOSPC, QStringLiteral("-qx")); });
        // The disk refusing the sync of the written list (the system's own call): said as that
        // write, with the sync's own cause, and the next opening settles.
        std::optional<qx::testing::FileSyncsRefused> syncs;
        refusedAtTheList(qx::WriteCause::DiskFull, syncs, [](auto &r) { r.emplace(ENOSPC); });
        // The new list's name held by a folder: its opening fails, said as the write it is, with
        // the system's own cause.
        listWriteFails(qx::WriteCause::FolderInWay, [&] {
            for (const QString &super : QDir(there).entryList({QStringLiteral("*-mj*")}, QDir::Files))
                ASSERT_TRUE(QDir().mkpath(there + QLatin1Char('/') + super + QStringLiteral("-qx/in-the-way")));
        });
        ++inTheWay;
    });
    for (size_t k = 0; k < std::size(refusals); ++k) EXPECT_GT(walked[k], 0) << k;
    EXPECT_GT(inTheWay, 0);
}

// The opening that settles a copied folder tells the power-cut model each file call of the settling
// as the disk took it: a file made as made (and one that was there as no new one), one removed as
// removed, a file cut at the length it then has (a journal pointed at the folder's super-journal
// ends where its record ends), and the rewritten list's rename once it is made. Every other kill
// finds the list a rewrite stopped before its rename left beside the super-journal.
TEST_F(JointTest, TheSettlingOfACopiedFolderTellsEachCutAtItsLengthAndTheListsRenameMade) {
    const StepsInstalled steps;
    int journalsCut = 0, renames = 0, linksRewritten = 0;
    eachKilledCommit([&](const QTemporaryDir &root, const QString &original, int at) {
        const QStringList supers = QDir(original).entryList({QStringLiteral("*-mj*")}, QDir::Files);
        if (supers.isEmpty()) return;
        const QString there = root.filePath(QStringLiteral("复制的程序/DB"));
        ASSERT_TRUE(copyFiles(original, there));
        // What an earlier rewrite left: a list half written, or (a copy that keeps links) a link to a
        // file elsewhere, which goes while the file it leads to stays as it was.
        QStringList elsewhere;
        if (at % 2 == 1) {
            for (const QString &super : supers) {
                const QString left = there + QLatin1Char('/') + super + QStringLiteral("-qx");
                if (at % 4 == 3) {
                    elsewhere << root.filePath(super + QStringLiteral("-elsewhere"));
                    ASSERT_TRUE(qx::writeFileAtomic(elsewhere.back(), "a file elsewhere"));
                    ASSERT_TRUE(QFile::link(elsewhere.back(), left));
                } else {
                    ASSERT_TRUE(qx::writeFileAtomic(left, "a list left half written"));
                }
            }
        }
        // The files the model knows to be there, as the calls told so far leave them.
        QSet<QString> known;
        for (const QString &name : QDir(there).entryList(QDir::Files | QDir::Hidden)) known << there + QLatin1Char('/') + name;
        QStringList wrong;
        const auto restore = qScopeGuard([] { qx::setFileCallObserver({}); });
        qx::setFileCallObserver([&](const qx::FileCall &call) {
            if (!call.path.startsWith(there + QLatin1Char('/'))) return;
            if (call.kind == qx::FileCall::Create) {
                if (known.contains(call.path)) wrong << call.path + QStringLiteral(" told made, but was there");
                known << call.path;
            } else if (call.kind == qx::FileCall::Remove) {
                known.remove(call.path);
            } else if (call.kind == qx::FileCall::Rename) {
                known.remove(call.path);
                known << call.to;
            } else if ((call.kind == qx::FileCall::Write || call.kind == qx::FileCall::Truncate || call.kind == qx::FileCall::Sync) &&
                       !known.contains(call.path)) {
                wrong << call.path + QStringLiteral(" told written, never told made");
            }
            if (call.kind == qx::FileCall::Write) {
                // A write told carries the bytes it put there (their first sector).
                QByteArray bytes;
                if (!qx::readFile(call.path, qx::bounds::StagedFile, bytes)) bytes.clear();
                if (call.data.isEmpty() || bytes.mid(call.offset, call.data.size()) != call.data)
                    wrong << QStringLiteral("%1 told written at %2 with %3 bytes it does not hold").arg(call.path).arg(call.offset).arg(call.data.size());
            }
            if (call.kind == qx::FileCall::Truncate) {
                const qint64 size = QFileInfo(call.path).size();
                if (size != call.offset) wrong << QStringLiteral("%1 told cut at %2, holds %3").arg(call.path).arg(call.offset).arg(size);
                journalsCut += call.offset > 0 && call.path.endsWith(QStringLiteral("-journal"));
            } else if (call.kind == qx::FileCall::Rename && call.path.endsWith(QStringLiteral("-qx"))) {
                ++renames;
                if (call.path != call.to + QStringLiteral("-qx") || QFileInfo::exists(call.path) || !QFileInfo(call.to).isFile())
                    wrong << QStringLiteral("%1 told renamed to %2 before it was").arg(call.path, call.to);
            }
        });
        const int renamesBefore = renames;
        held(there);
        qx::setFileCallObserver({});
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
        for (const QString &file : elsewhere) {
            QByteArray bytes;
            ASSERT_TRUE(qx::readFile(file, qx::bounds::StagedFile, bytes));
            EXPECT_EQ(bytes, "a file elsewhere");
        }
        linksRewritten += !elsewhere.isEmpty() && renames > renamesBefore;
    });
    // Some settling pointed journals at the folder's super-journal and rewrote its list, also one
    // over a leftover link.
    EXPECT_GT(journalsCut, 0);
    EXPECT_GT(renames, 0);
    EXPECT_GT(linksRewritten, 0);
}
