// A commit made whose folder's sync the disk refused after its journal was removed: the change is
// there, and the doubt about the disk is kept with the cause the disk gave.
#include "qx/FileUtil.h"
#include "qx/db/Db.h"
#include "qx/testing/Faults.h"
#include "qx/testing/SystemSyncs.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FewKdfRounds.h"
#include "StepVfs.h"

#include <cerrno>
#include <thread>

using namespace qx::db;

namespace {

// Opens (making it) the database at `path` with one table T holding 'old'.
void openWithOld(Connection &c, const QString &path) {
    c.open(path, QStringLiteral("secret"), Connection::CreateIfMissing);
    c.execScript(QStringLiteral("CREATE TABLE T (V TEXT); INSERT INTO T VALUES ('old');"));
}

// A commit of `value` whose journal the disk would not remove (EIO): the statement fails, and the
// change stays in the file with the journal of what was there before beside it.
void commitLeavingItsJournal(const QString &path, const QString &value) {
    runLeavingItsJournal(path, [&](Connection &c) { Query(c, QStringLiteral("update T set V=:V")).bind(QStringLiteral("V"), value).exec(); });
}

// A database of its own folder, keyed with few rounds; no doubt about the disk left from before.
class CommitDoubt : public ::testing::Test {
protected:
    void SetUp() override { (void)qx::takeDiskDoubt(); }
    const FewKdfRounds few;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
};

TEST_F(CommitDoubt, ARefusedFolderSyncAfterACommitKeepsTheDisksOwnCause) {
    Connection c;
    openWithOld(c, path);
    (void)qx::takeDiskDoubt();
    const std::pair<int, qx::WriteCause> cases[] = {
        {EIO, qx::WriteCause::DeviceError}, {ENOSPC, qx::WriteCause::DiskFull}, {EROFS, qx::WriteCause::ReadOnly}};
    for (const auto &[error, cause] : cases) {
        SCOPED_TRACE(error);
        const QString value = QString::number(error);
        {
            const qx::testing::CommitSyncRefused refused(error);
            EXPECT_NO_THROW(Query(c, QStringLiteral("update T set V=:V")).bind(QStringLiteral("V"), value).exec());
            EXPECT_EQ(refused.hits(), 1);
        }
        EXPECT_EQ(qx::takeDiskDoubt(), cause);
        EXPECT_EQ(Query(c, QStringLiteral("select V from T")).scalar().toString(), value);
    }
    // The folder's sync is asked as any folder's is, by the folder's path and a slash: a fault
    // on that folder refuses it.
    {
        const qx::testing::FileFault folder(qx::FileStep::Sync, EIO, dir.path() + QLatin1Char('/'));
        EXPECT_NO_THROW(Query(c, QStringLiteral("update T set V='folder'")).exec());
        EXPECT_EQ(folder.hits(), 1);
    }
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DeviceError);
    // Only the commit's sync is refused: a file saved after the commit lands.
    const qx::testing::CommitSyncRefused refused(EIO);
    Query(c, QStringLiteral("update T set V='last'")).exec();
    EXPECT_TRUE(qx::writeFileAtomic(dir.filePath(QStringLiteral("after.dat")), "x"));
    EXPECT_EQ(refused.hits(), 1);
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DeviceError);
    // Nor is a folder's sync on a thread that made no commit at all: its file lands too.
    bool saved = false;
    std::thread([&] { saved = qx::writeFileAtomic(dir.filePath(QStringLiteral("fresh.dat")), "y"); }).join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(refused.hits(), 1);
}

// The sync after a commit's removal of its journal is the folder's, asked by the folder's own
// path: a refusal of that folder alone (no other path) is said as the commit's doubt, with the
// cause the disk gave.
TEST_F(CommitDoubt, ARefusalOfTheDatabasesFolderAloneIsTheCommitsDoubt) {
    Connection c;
    openWithOld(c, path);
    (void)qx::takeDiskDoubt();
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    const auto restore = qScopeGuard([] { qx::setFileFaultHook(nullptr); });
    const std::pair<int, qx::WriteCause> cases[] = {
        {EIO, qx::WriteCause::DeviceError}, {ENOSPC, qx::WriteCause::DiskFull}, {EROFS, qx::WriteCause::ReadOnly}};
    for (const auto &[error, cause] : cases) {
        SCOPED_TRACE(error);
        int refused = 0;
        qx::setFileFaultHook([&, error = error](qx::FileStep step, const QString &asked) {
            if (step != qx::FileStep::Sync || asked != folder) return 0;
            ++refused;
            return error;
        });
        const QString value = QString::number(error);
        EXPECT_NO_THROW(Query(c, QStringLiteral("update T set V=:V")).bind(QStringLiteral("V"), value).exec());
        qx::setFileFaultHook(nullptr);
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(qx::takeDiskDoubt(), cause);
        EXPECT_EQ(Query(c, QStringLiteral("select V from T")).scalar().toString(), value);
    }
}

// The journal is gone from the folder even when the folder's sync after its removal was refused:
// the removal is told to whoever watches the file calls (the power-cut model), as a removal made.
TEST_F(CommitDoubt, AJournalRemovedBeforeARefusedFolderSyncIsToldRemoved) {
    Connection c;
    openWithOld(c, path);
    QStringList removed;
    int foldersSynced = 0;  // the syncs of the database's folder told
    const auto restore = qScopeGuard([] { qx::setFileCallObserver({}); });
    qx::setFileCallObserver([&](const qx::FileCall &call) {
        if (call.kind == qx::FileCall::Remove) removed << QFileInfo(call.path).fileName();
        if (call.kind == qx::FileCall::FolderSync && QFileInfo(call.path) == QFileInfo(dir.path())) ++foldersSynced;
    });
    {
        const qx::testing::CommitSyncRefused refused(EIO);
        EXPECT_NO_THROW(Query(c, QStringLiteral("update T set V='new'")).exec());
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DeviceError);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    EXPECT_EQ(removed, QStringList{QStringLiteral("t.db-journal")});
    // The refused sync is one the disk did not make: the commit reaches the system with one folder
    // sync fewer than a commit whose sync went through, and is told so. Each commit's removal of
    // its journal is told, its folder's sync through or not.
    int before = qx::testing::folderSyncsMade();
    int toldBefore = foldersSynced;
    Query(c, QStringLiteral("update T set V='synced'")).exec();
    const int synced = qx::testing::folderSyncsMade() - before;
    EXPECT_EQ(foldersSynced - toldBefore, synced);
    before = qx::testing::folderSyncsMade();
    toldBefore = foldersSynced;
    {
        const qx::testing::CommitSyncRefused refused(EIO);
        EXPECT_NO_THROW(Query(c, QStringLiteral("update T set V='refused'")).exec());
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_GE(synced, 1);
    EXPECT_EQ(qx::testing::folderSyncsMade() - before, synced - 1);
    EXPECT_EQ(foldersSynced - toldBefore, synced - 1);
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DeviceError);
    EXPECT_EQ(removed, QStringList(3, QStringLiteral("t.db-journal")));
}

// The disk refuses the removal of a commit's journal itself: the journal is still there, and the
// database rolls the change back at its next reading, so the statement is said failed, with no
// doubt taken for a commit made.
TEST_F(CommitDoubt, AJournalTheDiskWouldNotRemoveLeavesTheStatementFailed) {
    {
        Connection made;
        openWithOld(made, path);
    }
    (void)qx::takeDiskDoubt();
    commitLeavingItsJournal(path, QStringLiteral("new"));
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

// A journal a failed commit of another connection left is found by the next update, which rolls
// it back and removes it before it writes anything of its own. That removal ends no commit: when the disk
// refuses the folder's sync after it, the update fails with the disk's cause (it was never made),
// no doubt is said for it, and a commit's sync refused elsewhere does not reach it.
TEST_F(CommitDoubt, TheRemovalOfAJournalFoundAndRolledBackIsNoCommit) {
    {
        Connection made;
        openWithOld(made, path);
    }
    const QString journal = path + QStringLiteral("-journal");
    // A commit whose journal the disk would not remove: the change is in the file, the journal
    // holding what was there before stays beside it.
    const auto leaveJournal = [&] {
        commitLeavingItsJournal(path, QStringLiteral("lost"));
        (void)qx::takeDiskDoubt();
    };
    // Open (the schema read) before the journal is left: the statements below are the ones that
    // find it.
    Connection c;
    c.open(path, QStringLiteral("secret"));
    ASSERT_EQ(Query(c, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("old"));
    leaveJournal();
    ASSERT_TRUE(QFileInfo::exists(journal));
    {
        const qx::testing::FileFault folder(qx::FileStep::Sync, ENOSPC, dir.path() + QLatin1Char('/'));
        try {
            Query(c, QStringLiteral("update T set V='after'")).exec();
            ADD_FAILURE() << "an update after a rollback whose journal's removal was not synced answered as made";
        } catch (const Error &e) {
            EXPECT_EQ(e.cause(), qx::WriteCause::DiskFull) << e.message().toStdString();
        }
        EXPECT_GE(folder.hits(), 1);
    }
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(Query(c, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("old"));

    leaveJournal();
    ASSERT_TRUE(QFileInfo::exists(journal));
    {
        const qx::testing::CommitSyncRefused refused(EIO);
        EXPECT_NO_THROW(Query(c, QStringLiteral("select V from T")).scalar());
        EXPECT_EQ(refused.hits(), 0);
    }
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(Query(c, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("old"));
}

// The journal of a commit is gone before the commit removes it (another hand removed it once the
// change was in the file): the change is made and stays, so the statement is no failure; the
// folder was not synced after the journal went, which is said as a doubt about the disk whose
// cause is the file that was not there.
TEST_F(CommitDoubt, AJournalAnotherHandRemovedLeavesTheCommitMade) {
    Connection c;
    openWithOld(c, path);
    (void)qx::takeDiskDoubt();
    const QString journal = path + QStringLiteral("-journal");
    int removed = 0;
    // The folder's sync is asked right before the journal's removal.
    qx::setFileFaultHook([&](qx::FileStep step, const QString &) {
        if (step == qx::FileStep::Sync && QFileInfo::exists(journal) && QFile::remove(journal)) ++removed;
        return 0;
    });
    const auto restore = qScopeGuard([] { qx::setFileFaultHook(nullptr); });
    EXPECT_NO_THROW(Query(c, QStringLiteral("update T set V='new'")).exec());
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::NoFile);
    EXPECT_NO_THROW(c.execScript(QStringLiteral("update T set V='newer'")));
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::NoFile);
    // A script of two statements stops at the first, which fails: its failure carries the system's
    // answer to the removal (no such file).
    try {
        c.execScript(QStringLiteral("update T set V='third'; update T set V='fourth'"));
        ADD_FAILURE() << "a script stopped after its first statement answered as run";
    } catch (const Error &e) {
        EXPECT_EQ(e.systemError(), ENOENT) << e.message().toStdString();
    }
    // The disk refuses the folder's sync as well: the removal, made without it, found no file, and
    // that is still the doubt said.
    qx::setFileFaultHook([&](qx::FileStep step, const QString &) {
        if (step != qx::FileStep::Sync || !QFileInfo::exists(journal) || !QFile::remove(journal)) return 0;
        ++removed;
        return EIO;
    });
    EXPECT_NO_THROW(Query(c, QStringLiteral("update T set V='fifth'")).exec());
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::NoFile);
    qx::setFileFaultHook(nullptr);
    EXPECT_EQ(removed, 4);
    Connection again;
    again.open(path, QStringLiteral("secret"));
    EXPECT_EQ(Query(again, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("fifth"));
}

}  // namespace
