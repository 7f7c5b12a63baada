// A save of rows and two files, killed at each of its steps: the next open shows the old state
// or the new one, never a mix, and leaves no staged file behind; a rename that fails after the
// commit, a newer save of the same target, a staged file that never reached the disk.
#include "qx/db/PendingSave.h"
#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"
#include "qx/testing/ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

using namespace qx::db;

namespace {

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class PendingSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("t.db"));
        a = dir.filePath(QStringLiteral("a.dat"));
        b = dir.filePath(QStringLiteral("b.dat"));
        conn.open(path, QString(), Connection::CreateIfMissing);
        conn.execScript(QStringLiteral("CREATE TABLE T (V TEXT)"));
        Query(conn, QStringLiteral("insert into T values ('old')")).exec();
        for (const QString &f : {a, b}) {
            QFile out(f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("old");
        }
    }
    // The save: both files staged, the row and the record in one transaction, then the renames.
    // Answers what finish() answered, with its message in `error`.
    bool save(const QByteArray &value = "new", QString *error = nullptr) {
        PendingSave p(conn, QStringLiteral("test"));
        if (!p.stage(a, value) || !p.stage(b, value)) return false;
        Transaction t(conn);
        Query(conn, QStringLiteral("update T set V=:V")).bind(QStringLiteral("V"), QString::fromLatin1(value)).exec();
        p.record();
        t.commit();
        saveStep(kStepCommitted);
        return p.finish(error);
    }
    // The save's record committed alone, its files taken by their bytes as the commit left them.
    void recordCommitted(PendingSave &p) {
        {
            Transaction t(conn);
            p.record();
            t.commit();
        }
        p.takeFilesAsCommitted();
    }
    // The data opened again, as the client does on start; what it reports is in `lost` and
    // `unfinished`.
    void reopen() {
        conn.close();
        conn.open(path, QString());
        lost.clear();
        unfinished.clear();
        finishPendingSaves(conn, &lost, &unfinished);
        acknowledgeSaveNotices(conn);
    }
    // The records left; the table is made by the first save that records anything.
    int pending() {
        return conn.hasTable(QStringLiteral("Z_PENDINGSAVE"))
                   ? Query(conn, QStringLiteral("select count(*) from Z_PENDINGSAVE")).scalar().toInt()
                   : 0;
    }
    // The marks kept beside the records, to be taken back; none outlives its record.
    int marksKept() {
        return conn.hasTable(QStringLiteral("Z_PENDINGMARK"))
                   ? Query(conn, QStringLiteral("select count(*) from Z_PENDINGMARK")).scalar().toInt()
                   : 0;
    }
    QString row() { return Query(conn, QStringLiteral("select V from T")).scalar().toString(); }
    // Table M with row 'k' open, and the test's folder taken as the program folder until the answer goes.
    std::shared_ptr<void> markTableInProgramFolder() {
        conn.execScript(QStringLiteral("CREATE TABLE M (K TEXT, S TEXT); INSERT INTO M VALUES ('k','open');"));
        qx::setProgramFolder(dir.path());
        return std::shared_ptr<void>(nullptr, [](void *) { qx::setProgramFolder(QString()); });
    }
    // A save of a.dat as "new" that marks row 'k' of table M done, committed and not yet finished.
    void commitMarkedSave(PendingSave &p) {
        ASSERT_TRUE(p.stage(a, "new"));
        Transaction t(conn);
        p.record();
        p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("k")}}, {{QStringLiteral("S"), QStringLiteral("done")}});
        t.commit();
        saveStep(kStepCommitted);
    }

    // A committed save whose rename cannot happen now (a folder stands in its target's place), so
    // that its record stays. Answers the target; `error` takes what finish() said.
    QString saveBlocked(QString *error = nullptr) {
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        EXPECT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
        PendingSave p(conn, QStringLiteral("test"));
        EXPECT_TRUE(p.stage(blocked, "new"));
        Transaction t(conn);
        p.record();
        t.commit();
        EXPECT_FALSE(p.finish(error));
        return blocked;
    }
    QStringList staged() {
        QStringList out;
        for (const QString &n : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (isStagedName(n)) out << n;
        return out;
    }

    QTemporaryDir dir;
    QString path, a, b;
    Connection conn;
    QStringList lost, unfinished;
};

}  // namespace

TEST_F(PendingSaveTest, AKillAtAnyStepLeavesTheOldStateOrTheNewOne) {
    struct Case {
        const char *step;
        int occurrence;
        const char *expected;
    };
    const Case cases[] = {{kStepStaged, 1, "old"},   {kStepRecorded, 1, "old"}, {kStepCommitted, 1, "new"},
                          {kStepRenamed, 1, "new"},  {kStepRenamed, 2, "new"},  {kStepCleared, 1, "new"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.step) + " #" + std::to_string(c.occurrence));
        ASSERT_TRUE(qx::testing::killedAt(c.step, [&] { save(); }, c.occurrence));
        reopen();
        // A file that took its target's place before the kill counts as saved.
        EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
        EXPECT_EQ(row(), QString::fromLatin1(c.expected));
        EXPECT_EQ(bytesOf(a), QByteArray(c.expected));
        EXPECT_EQ(bytesOf(b), QByteArray(c.expected));
        EXPECT_TRUE(staged().isEmpty()) << staged().join(',').toStdString();
        EXPECT_EQ(pending(), 0);
        // Back to the old state for the next case.
        Query(conn, QStringLiteral("update T set V='old'")).exec();
        for (const QString &f : {a, b}) {
            QFile out(f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write("old");
        }
    }
}

TEST_F(PendingSaveTest, ARolledBackSaveLeavesNoStagedFileAndAnUnfinishedRenameIsFinishedOnOpen) {
    {
        PendingSave p(conn, QStringLiteral("test"));
        ASSERT_TRUE(p.stage(a, "new"));
        Transaction t(conn);
        p.record();
        t.rollback();
    }
    EXPECT_TRUE(staged().isEmpty());
    EXPECT_EQ(bytesOf(a), "old");

    // A rename that cannot happen now keeps the record.
    QString error;
    const QString blocked = saveBlocked(&error);
    EXPECT_EQ(error, QStringLiteral("同名文件夹占用了文件的位置"));
    EXPECT_EQ(staged().size(), 1);
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    reopen();
    EXPECT_EQ(bytesOf(blocked), "new");
    EXPECT_TRUE(staged().isEmpty());
}

TEST_F(PendingSaveTest, AnswersAwaitingTheirBookingAreKeptUntilCleared) {
    const qint64 first = recordPendingAnswer(conn, QStringLiteral("booking"), QStringLiteral("one"));
    recordPendingAnswer(conn, QStringLiteral("booking"), QStringLiteral("two"));
    recordPendingAnswer(conn, QStringLiteral("other"), QStringLiteral("three"));
    reopen();  // finishing the files' records leaves the answers alone
    auto left = pendingAnswers(conn, QStringLiteral("booking"));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].payload, "one");
    {
        Transaction t(conn);
        clearPending(conn, first);
        t.rollback();
    }
    EXPECT_EQ(pendingAnswers(conn, QStringLiteral("booking")).size(), 2u);
    clearPending(conn, first);
    left = pendingAnswers(conn, QStringLiteral("booking"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].payload, "two");
}

TEST_F(PendingSaveTest, ARenameThatFailsFailsTheSaveAndANewerSaveOfTheTargetSupersedesIt) {
    QString error;
    {
        qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, QStringLiteral("/a.dat"));
        EXPECT_FALSE(save("first", &error));
    }
    EXPECT_EQ(error, QStringLiteral("没有写入权限"));
    EXPECT_EQ(bytesOf(a), "old");
    // The operator saves again; that save's files land, and the opening does not put the first
    // save's staged file over them.
    ASSERT_TRUE(save("second", &error)) << error.toStdString();
    EXPECT_EQ(bytesOf(a), "second");
    EXPECT_EQ(pending(), 0);
    reopen();
    EXPECT_EQ(bytesOf(a), "second");
    EXPECT_EQ(bytesOf(b), "second");
    EXPECT_EQ(row(), "second");
    EXPECT_TRUE(staged().isEmpty()) << staged().join(',').toStdString();

    // Left alone, a failed rename is finished by the next opening.
    {
        qx::testing::FileFault refused(qx::FileStep::Rename, EBUSY, QStringLiteral("/b.dat"));
        EXPECT_FALSE(save("third", &error));
    }
    EXPECT_EQ(error, QStringLiteral("文件被其他程序占用"));
    EXPECT_EQ(bytesOf(a), "third");
    EXPECT_EQ(bytesOf(b), "second");
    reopen();
    EXPECT_EQ(bytesOf(b), "third");
    EXPECT_EQ(pending(), 0);
}

// A finish tried again after a rename failed puts in place what is left: the file the first try
// put in place is known there, and is not renamed a second time.
TEST_F(PendingSaveTest, AFinishTriedAgainPutsInPlaceOnlyWhatTheFirstTryLeft) {
    PendingSave p(conn, QStringLiteral("test"));
    ASSERT_TRUE(p.stage(a, "new") && p.stage(b, "new"));
    {
        Transaction t(conn);
        p.record();
        t.commit();
    }
    QString error;
    {
        qx::testing::FileFault refused(qx::FileStep::Rename, EBUSY, QStringLiteral("/b.dat"));
        EXPECT_FALSE(p.finish(&error));
    }
    EXPECT_EQ(bytesOf(a), "new");
    EXPECT_EQ(bytesOf(b), "old");
    (void)qx::takeDiskDoubt();
    qx::setLastWriteCause(qx::WriteCause::None);
    // Nothing is tried again for the file already in place: nothing fails, and no doubt about the
    // disk is said for it.
    std::vector<qx::testing::FileStepLog::Step> steps;
    {
        const qx::testing::FileStepLog log;
        EXPECT_TRUE(p.finish(&error)) << error.toStdString();
        steps = log.steps();
    }
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(),
                            [](const qx::testing::FileStepLog::Step &s) { return s.step == qx::FileStep::Rename; }),
              1);
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::None);
    EXPECT_EQ(bytesOf(a), "new");
    EXPECT_EQ(bytesOf(b), "new");
    EXPECT_EQ(pending(), 0);
    EXPECT_TRUE(staged().isEmpty()) << staged().join(',').toStdString();
}

TEST_F(PendingSaveTest, TheOpeningClearsWhatAKillStagedInAnyFolderButNotAFileARecordNames) {
    // A save into a folder of the operator's choosing, killed once its files are staged.
    QTemporaryDir chosen;
    const QString elsewhere = chosen.filePath(QStringLiteral("box.drg"));
    const auto stageElsewhere = [&] {
        PendingSave p(conn, QStringLiteral("test"));
        ASSERT_TRUE(p.stage(elsewhere, "new"));
        Transaction t(conn);
        p.record();
    };
    ASSERT_TRUE(qx::testing::killedAt(kStepStaged, stageElsewhere));
    ASSERT_EQ(QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A committed record whose rename still fails; a stray file of the same bare name lies in the
    // other folder.
    const QString blocked = saveBlocked();
    ASSERT_EQ(staged().size(), 1);
    ASSERT_TRUE(QFile::copy(dir.filePath(staged().front()), chosen.filePath(staged().front())));

    reopen();
    EXPECT_TRUE(QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(staged().size(), 1);  // still named by its record
    ASSERT_EQ(unfinished.size(), 1);
    EXPECT_TRUE(unfinished.front().startsWith(blocked)) << unfinished.front().toStdString();
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    reopen();
    EXPECT_EQ(bytesOf(blocked), "new");
    EXPECT_TRUE(unfinished.isEmpty());
}

// Only the rename removes a staged file a record names: one gone from a folder that is there was
// put in place, whatever became of its target since (taken away by the operator), and nothing is
// reported. Only a folder that is not there leaves that open; a save without marks is then
// dropped and the operator told to save again, naming the file where the folder opened has it.
TEST_F(PendingSaveTest, AStagedFileGoneFromItsFolderWasPutInPlaceAndOnlyAFolderGoneIsReported) {
    ASSERT_TRUE(qx::testing::killedAt(kStepRenamed, [&] { save(); }));
    ASSERT_TRUE(QFile::remove(a));  // the operator took the file away
    reopen();
    EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
    EXPECT_EQ(pending(), 0);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(bytesOf(b), "new");
    EXPECT_EQ(row(), "new");

    const QString sub = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    a = sub + QStringLiteral("/a.dat");
    b = sub + QStringLiteral("/b.dat");
    ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] { save("newer"); }));
    ASSERT_TRUE(QDir(sub).removeRecursively());
    reopen();
    lost.sort();
    EXPECT_EQ(lost, (QStringList{a, b})) << lost.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(row(), "newer");
    reopen();
    EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
}

// A staged file gone while its target holds another file: inside the program folder (a copy of the
// folder made without its hidden files) it was lost, not put in place: a save with marks is
// withdrawn (its mark taken back) and said so, one without is said lost; nothing is said again once
// told. Outside the program folder (an export's folder) only the rename removes a staged file: the
// file at the target came after it, the save landed and its mark holds.
TEST_F(PendingSaveTest, AStagedFileGoneBesideAnotherFileAtItsTargetWasLostOnlyInsideTheProgramFolder) {
    conn.execScript(QStringLiteral("CREATE TABLE M (K TEXT, S TEXT)"));
    for (const bool inside : {true, false}) {
        for (const bool marked : {true, false}) {
            SCOPED_TRACE(std::string(inside ? "in the program folder" : "outside") + (marked ? ", with a mark" : ", without"));
            qx::setProgramFolder(inside ? dir.path() : QString());
            Query(conn, QStringLiteral("delete from M")).exec();
            Query(conn, QStringLiteral("insert into M values ('k','open')")).exec();
            ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] {
                PendingSave p(conn, QStringLiteral("test"));
                ASSERT_TRUE(p.stage(a, "new"));
                Transaction t(conn);
                p.record();
                if (marked)
                    p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("k")}}, {{QStringLiteral("S"), QStringLiteral("done")}});
                t.commit();
                saveStep(kStepCommitted);
            }));
            for (const QString &n : staged()) QFile::remove(dir.filePath(n));
            QStringList withdrawn;
            conn.close();
            conn.open(path, QString());
            lost.clear();
            finishPendingSaves(conn, &lost, &unfinished, &withdrawn);
            EXPECT_EQ(withdrawn, inside && marked ? QStringList{a} : QStringList());
            EXPECT_EQ(lost, inside && !marked ? QStringList{a} : QStringList());
            EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(),
                      !inside && marked ? QStringLiteral("done") : QStringLiteral("open"));
            EXPECT_EQ(bytesOf(a), "old");
            EXPECT_EQ(pending(), 0);
            acknowledgeSaveNotices(conn);
        }
    }
    qx::setProgramFolder(QString());
}

// The sync of the folder a staged file is renamed into ends a commit for the walks that fail each
// step of a save in turn: the file is in place whatever that sync answers, so a walk expects the
// save landed there, with the doubt, and never a save failed and a file standing in its target.
TEST_F(PendingSaveTest, TheSyncOfTheFolderAFileIsRenamedIntoEndsACommit) {
    const std::shared_ptr<void> restore = markTableInProgramFolder();
    PendingSave p(conn, QStringLiteral("test"));
    commitMarkedSave(p);
    std::vector<qx::testing::FileStepLog::Step> steps;
    {
        const qx::testing::FileStepLog log;
        QString error;
        ASSERT_TRUE(p.finish(&error)) << error.toStdString();
        steps = log.steps();
    }
    const auto renamed = std::find_if(steps.begin(), steps.end(), [&](const qx::testing::FileStepLog::Step &s) {
        return s.step == qx::FileStep::Rename && s.path == a;
    });
    ASSERT_NE(renamed, steps.end());
    const auto synced = std::find_if(renamed, steps.end(), [](const qx::testing::FileStepLog::Step &s) {
        return s.step == qx::FileStep::Sync;
    });
    ASSERT_NE(synced, steps.end());
    EXPECT_TRUE(synced->endsACommit) << synced->path.toStdString();
    // The rename's own step is no commit's end: a refused rename fails the save.
    EXPECT_FALSE(renamed->endsACommit);
}

// A staged file renamed into its target's place whose folder's sync the disk refused: the file is
// in place, so the save landed: finish answers so, clears the record and keeps the mark, and the
// refusal waits as a doubt about the disk with its cause, to be said beside the save's message.
// The same whether only that sync is refused or every sync that ends a commit (the walks' fault).
TEST_F(PendingSaveTest, AFileRenamedWhoseFolderSyncFailedHasLandedWithTheDoubt) {
    const std::shared_ptr<void> restore = markTableInProgramFolder();
    for (const bool everyCommit : {false, true}) {
        SCOPED_TRACE(everyCommit ? "every commit's sync refused" : "the rename's sync refused");
        Query(conn, QStringLiteral("update M set S='open'")).exec();
        {
            PendingSave p(conn, QStringLiteral("test"));
            commitMarkedSave(p);
            QString error;
            int hits = 0;
            if (everyCommit) {
                const qx::testing::CommitSyncRefused refused(EIO);
                EXPECT_TRUE(p.finish(&error));
                hits = refused.hits();
            } else {
                // A full disk, so that the doubt said is the refusal's own cause.
                const qx::testing::FileFault refused(qx::FileStep::Sync, ENOSPC, dir.path() + QLatin1Char('/'), 1);
                EXPECT_TRUE(p.finish(&error));
                hits = refused.hits();
            }
            EXPECT_GT(hits, 0);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            // A save that landed leaves no cause behind: the doubt alone is said.
            EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::None);
            EXPECT_EQ(qx::takeDiskDoubt(), everyCommit ? qx::WriteCause::DeviceError : qx::WriteCause::DiskFull);
        }
        EXPECT_EQ(bytesOf(a), "new");
        EXPECT_TRUE(staged().isEmpty()) << staged().join(',').toStdString();
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(marksKept(), 0);
        EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(), QStringLiteral("done"));
        // Nothing is left for the next opening to settle or say.
        conn.close();
        conn.open(path, QString());
        QStringList withdrawn;
        finishPendingSaves(conn, &lost, &unfinished, &withdrawn);
        EXPECT_TRUE((lost + unfinished + withdrawn).isEmpty()) << (lost + unfinished + withdrawn).join(',').toStdString();
        EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(), QStringLiteral("done"));
        EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    }
}

// A staged file lost before its rename (its medium swapped): the rename fails and the file never
// landed, though the target still holds a file (the earlier one). The opening takes the mark back
// and says the save withdrawn; nothing keeps it as landed.
TEST_F(PendingSaveTest, AStagedFileLostBeforeItsRenameNeverLanded) {
    const std::shared_ptr<void> restore = markTableInProgramFolder();
    {
        PendingSave p(conn, QStringLiteral("test"));
        commitMarkedSave(p);
        for (const QString &n : staged()) ASSERT_TRUE(QFile::remove(dir.filePath(n)));
        EXPECT_FALSE(p.finish());
        // The failed rename's folder sync was the last that ended a commit: a file saved next,
        // outside any commit, is synced into its folder as no end of one.
        const qx::testing::FileStepLog log;
        ASSERT_TRUE(qx::writeFileAtomic(dir.filePath(QStringLiteral("after.txt")), "x"));
        ASSERT_FALSE(log.steps().empty());
        for (const auto &step : log.steps()) EXPECT_FALSE(step.endsACommit) << step.path.toStdString();
    }
    EXPECT_EQ(bytesOf(a), "old");
    conn.close();
    conn.open(path, QString());
    QStringList withdrawn;
    finishPendingSaves(conn, &lost, &unfinished, &withdrawn);
    EXPECT_EQ(withdrawn, QStringList{a});
    EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(), QStringLiteral("open"));
    EXPECT_EQ(bytesOf(a), "old");
    EXPECT_EQ(pending(), 0);
    acknowledgeSaveNotices(conn);
}

// A staged file lost before its rename, taken by its bytes as the commit left it, and its target
// unreadable: the save fails with the rename's own cause (the staged file is not there), not with
// the read's that the look at the target met.
TEST_F(PendingSaveTest, ALostStagedFileBesideAnUnreadableTargetFailsWithTheRenamesCause) {
    PendingSave p(conn, QStringLiteral("test"));
    ASSERT_TRUE(p.stage(a, "new"));
    recordCommitted(p);
    for (const QString &n : staged()) ASSERT_TRUE(QFile::remove(dir.filePath(n)));
    {
        const qx::testing::FileFault unreadable(qx::FileStep::Read, EACCES, QStringLiteral("a.dat"));
        EXPECT_FALSE(p.finish());
        EXPECT_GT(unreadable.hits(), 0);
    }
    EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::NoFolder);
    EXPECT_EQ(bytesOf(a), "old");
}

// A staged file lost before its rename beside a target that is no regular file (a link to the
// system's null device, which reads as an empty file): the save of an empty file fails, its record
// kept, and the device is never taken for the file landed nor the failure for a doubt about the disk.
TEST_F(PendingSaveTest, ALostStagedFileBesideADeviceAtItsTargetNeverLanded) {
    const QString device = dir.filePath(QStringLiteral("device.dat"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    PendingSave p(conn, QStringLiteral("test"));
    ASSERT_TRUE(p.stage(device, ""));
    recordCommitted(p);
    ASSERT_FALSE(staged().isEmpty());
    for (const QString &n : staged()) ASSERT_TRUE(QFile::remove(dir.filePath(n)));
    (void)qx::takeDiskDoubt();
    QString error;
    EXPECT_FALSE(p.finish(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    EXPECT_EQ(pending(), 1);
    EXPECT_TRUE(QFileInfo(device).isSymLink());
}

// A rename refused while the target already holds the very bytes staged (a save of what the file
// holds), the staged file taken by its bytes: the staged file is still there, so it was never put in
// place, and the save fails with the refusal's cause, its record kept, no doubt about the disk said.
TEST_F(PendingSaveTest, ARefusedRenameOverTheSameBytesFailsTheSave) {
    ASSERT_EQ(bytesOf(a), "old");
    PendingSave p(conn, QStringLiteral("test"));
    ASSERT_TRUE(p.stage(a, "old"));
    recordCommitted(p);
    (void)qx::takeDiskDoubt();
    QString error;
    {
        const qx::testing::FileFault refused(qx::FileStep::Rename, EBUSY, QStringLiteral("/a.dat"));
        EXPECT_FALSE(p.finish(&error));
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_EQ(error, QStringLiteral("文件被其他程序占用"));
    EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::InUse);
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    EXPECT_EQ(staged().size(), 1) << staged().join(',').toStdString();
    EXPECT_EQ(pending(), 1);
}

// A file standing at the target that cannot be read is no answer: the opening fails with the
// file's cause and keeps the record and its mark, and an opening that can read it settles it.
TEST_F(PendingSaveTest, AFileAtTheTargetThatCannotBeReadKeepsTheRecordAndItsMark) {
    const std::shared_ptr<void> restore = markTableInProgramFolder();
    ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] {
        PendingSave p(conn, QStringLiteral("test"));
        commitMarkedSave(p);
    }));
    for (const QString &n : staged()) ASSERT_TRUE(QFile::remove(dir.filePath(n)));
    conn.close();
    conn.open(path, QString());
    QStringList withdrawn;
    {
        const qx::testing::FileFault unreadable(qx::FileStep::Read, EIO, QStringLiteral("a.dat"));
        try {
            finishPendingSaves(conn, &lost, &unfinished, &withdrawn);
            ADD_FAILURE() << "an unreadable target was taken as an answer";
        } catch (const qx::ReadError &e) {
            EXPECT_EQ(e.cause(), qx::WriteCause::DeviceError);
        }
        EXPECT_GT(unreadable.hits(), 0);
    }
    EXPECT_TRUE(withdrawn.isEmpty());
    EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(), QStringLiteral("done"));
    EXPECT_EQ(pending(), 1);
    finishPendingSaves(conn, &lost, &unfinished, &withdrawn);
    EXPECT_EQ(withdrawn, QStringList{a});
    EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(), QStringLiteral("open"));
    acknowledgeSaveNotices(conn);
}

// An export whose clear failed after its container landed, met with its medium out at an opening,
// then back with another file of the container's name (the operator's): neither the opening nor a
// newer export of that container takes the mark back; the delivered batch stays exported.
TEST_F(PendingSaveTest, ALandedExportKeepsItsMarkAfterItsMediumWasOutAndAnotherFileTookItsName) {
    conn.execScript(QStringLiteral("CREATE TABLE M (K TEXT, S TEXT)"));
    const QString medium = dir.filePath(QStringLiteral("medium")), aside = dir.filePath(QStringLiteral("aside"));
    const QString box = medium + QStringLiteral("/box.drg");
    const auto state = [&](const char *key) {
        return Query(conn, QStringLiteral("select S from M where K=:K")).bind(QStringLiteral("K"), QString::fromLatin1(key)).scalar().toString();
    };
    const auto exportMarked = [&](const char *key, const QByteArray &bytes) {
        PendingSave p(conn, QStringLiteral("test"));
        EXPECT_TRUE(p.stage(box, bytes));
        Transaction t(conn);
        p.record();
        p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QString::fromLatin1(key)}}, {{QStringLiteral("S"), QStringLiteral("done")}});
        t.commit();
        saveStep(kStepCommitted);
        EXPECT_TRUE(p.finish());
    };
    for (const bool newerExport : {false, true}) {
        SCOPED_TRACE(newerExport ? "a newer export of the container" : "the next opening");
        Query(conn, QStringLiteral("delete from M")).exec();
        Query(conn, QStringLiteral("insert into M values ('first','open'),('second','open')")).exec();
        ASSERT_TRUE(QDir().mkpath(medium));
        // Killed after the rename, before the clear: the record stays with its mark.
        ASSERT_TRUE(qx::testing::killedAt(kStepRenamed, [&] { exportMarked("first", "first"); }));
        ASSERT_EQ(bytesOf(box), "first");
        ASSERT_TRUE(QDir().rename(medium, aside));
        QStringList withdrawn, unreachable;
        conn.close();
        conn.open(path, QString());
        finishPendingSaves(conn, &lost, &unfinished, &withdrawn, &unreachable);
        EXPECT_EQ(unreachable, QStringList{box});
        EXPECT_EQ(pending(), 1);
        ASSERT_TRUE(QDir().rename(aside, medium));
        ASSERT_TRUE(qx::writeFileAtomic(box, "the operator's"));
        if (newerExport) {
            exportMarked("second", "second");
            EXPECT_EQ(bytesOf(box), "second");
        }
        unreachable.clear();
        conn.close();
        conn.open(path, QString());
        finishPendingSaves(conn, &lost, &unfinished, &withdrawn, &unreachable);
        EXPECT_TRUE(lost.isEmpty() && withdrawn.isEmpty() && unreachable.isEmpty())
            << (lost + withdrawn + unreachable).join(',').toStdString();
        EXPECT_EQ(state("first"), QStringLiteral("done"));
        EXPECT_EQ(state("second"), newerExport ? QStringLiteral("done") : QStringLiteral("open"));
        EXPECT_EQ(bytesOf(box), newerExport ? QByteArray("second") : QByteArray("the operator's"));
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(marksKept(), 0);
        ASSERT_TRUE(QDir(medium).removeRecursively());
    }
}

// A save with marks (an export) whose folder is not there at the opening (a medium taken out):
// whether its file landed is open, so its record and its mark wait, and each opening names where
// the file was expected; an opening that finds the folder again settles it, by the rename when the
// staged file is there, as landed when it is gone.
TEST_F(PendingSaveTest, ASaveWithMarksWhoseFolderIsGoneWaitsForItsFolder) {
    conn.execScript(QStringLiteral("CREATE TABLE M (K TEXT, S TEXT)"));
    const QString medium = dir.filePath(QStringLiteral("medium")), aside = dir.filePath(QStringLiteral("aside"));
    const QString box = medium + QStringLiteral("/box.drg");
    for (const bool stagedStays : {true, false}) {
        SCOPED_TRACE(stagedStays ? "staged file back with its folder" : "staged file gone with its folder");
        Query(conn, QStringLiteral("delete from M")).exec();
        Query(conn, QStringLiteral("insert into M values ('k','open')")).exec();
        ASSERT_TRUE(QDir().mkpath(medium));
        ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] {
            PendingSave p(conn, QStringLiteral("test"));
            ASSERT_TRUE(p.stage(box, "new"));
            Transaction t(conn);
            p.record();
            p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("k")}}, {{QStringLiteral("S"), QStringLiteral("done")}});
            t.commit();
            saveStep(kStepCommitted);
        }));
        ASSERT_TRUE(QDir().rename(medium, aside));
        QStringList unreachable, withdrawn;
        for (int opening = 0; opening < 2; ++opening) {
            conn.close();
            conn.open(path, QString());
            unreachable.clear();
            finishPendingSaves(conn, &lost, &unfinished, &withdrawn, &unreachable);
            EXPECT_EQ(unreachable, QStringList{box});
            EXPECT_TRUE(lost.isEmpty() && withdrawn.isEmpty()) << lost.join(',').toStdString();
            EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(), QStringLiteral("done"));
            EXPECT_EQ(pending(), 1);
        }
        if (!stagedStays)
            for (const QString &n : QDir(aside).entryList(QDir::Files | QDir::Hidden)) QFile::remove(aside + '/' + n);
        ASSERT_TRUE(QDir().rename(aside, medium));
        unreachable.clear();
        finishPendingSaves(conn, &lost, &unfinished, &withdrawn, &unreachable);
        EXPECT_TRUE(unreachable.isEmpty()) << unreachable.join(',').toStdString();
        EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(), QStringLiteral("done"));
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(bytesOf(box), stagedStays ? QByteArray("new") : QByteArray("<none>"));
        ASSERT_TRUE(QDir(medium).removeRecursively());
    }
}

// A row a save marks as its file's consequence (a batch marked exported with its container) says
// so only once the file is in place: a save whose file never gets there takes its mark back.
TEST_F(PendingSaveTest, AMarkHoldsOnlyOnceItsFileLands) {
    enum class After { Nothing, Withdraw, NewerSave, Reopen, ReopenStillBlocked };
    struct Case {
        const char *name;
        bool renameFails;
        After after;
        const char *mark;  // the marked row afterwards (and after the next opening)
        const char *file;  // the target's content at the end
        bool twice = false;  // the row marked "half/me" first, then "done/me", in the one save
    };
    const Case cases[] = {
        {"landed", false, After::Nothing, "done", "new"},
        {"withdrawn after a failed rename", true, After::Withdraw, "open", "old"},
        {"superseded by a newer save", true, After::NewerSave, "open", "newer"},
        {"finished by the opening", true, After::Reopen, "done", "new"},
        {"still blocked at the opening", true, After::ReopenStillBlocked, "done", "old"},
        // Taken back latest first, so that the row gets its value from before the save.
        {"marked twice, landed", false, After::Nothing, "done", "new", true},
        {"marked twice, withdrawn", true, After::Withdraw, "open", "old", true},
        {"marked twice, superseded", true, After::NewerSave, "open", "newer", true},
    };
    conn.execScript(QStringLiteral("CREATE TABLE M (K TEXT, S TEXT, BY_ TEXT)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Query(conn, QStringLiteral("delete from M")).exec();
        Query(conn, QStringLiteral("insert into M values ('k','open','x'),('other','open','x')")).exec();
        ASSERT_TRUE(qx::writeFileAtomic(a, "old"));
        bool finished = true;
        {
            PendingSave p(conn, QStringLiteral("test"));
            ASSERT_TRUE(p.stage(a, "new"));
            Transaction t(conn);
            p.record();
            if (c.twice)
                p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("k")}},
                       {{QStringLiteral("S"), QStringLiteral("half")}, {QStringLiteral("BY_"), QStringLiteral("me")}});
            p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("k")}},
                   {{QStringLiteral("S"), QStringLiteral("done")}, {QStringLiteral("BY_"), QStringLiteral("me")}});
            t.commit();
            qx::testing::FileFault refused(qx::FileStep::Rename, c.renameFails ? EACCES : 0, QStringLiteral("/a.dat"));
            finished = p.finish();
            if (c.after == After::Withdraw) {
                EXPECT_TRUE(p.withdraw());
            }
        }
        EXPECT_EQ(finished, !c.renameFails);
        if (c.after == After::NewerSave) {
            PendingSave p(conn, QStringLiteral("test"));
            ASSERT_TRUE(p.stage(a, "newer"));
            Transaction t(conn);
            p.record();
            t.commit();
            EXPECT_TRUE(p.finish());
        }
        {
            qx::testing::FileFault blocked(qx::FileStep::Rename, c.after == After::ReopenStillBlocked ? EBUSY : 0);
            reopen();
        }
        EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
        EXPECT_EQ(unfinished.size(), c.after == After::ReopenStillBlocked ? 1 : 0);
        const QString expected = QString::fromLatin1(c.mark);
        EXPECT_EQ(Query(conn, QStringLiteral("select S||'/'||BY_ from M where K='k'")).scalar().toString(),
                  expected + (expected == QLatin1String("done") ? QStringLiteral("/me") : QStringLiteral("/x")));
        EXPECT_EQ(Query(conn, QStringLiteral("select S from M where K='other'")).scalar().toString(), QStringLiteral("open"));
        EXPECT_EQ(bytesOf(a), QByteArray(c.file));
        if (c.after != After::ReopenStillBlocked) {
            EXPECT_EQ(pending(), 0);
            EXPECT_EQ(marksKept(), 0);
            EXPECT_TRUE(staged().isEmpty()) << staged().join(',').toStdString();
        }
        // What is still waiting lands at a later opening with its mark.
        reopen();
        EXPECT_EQ(Query(conn, QStringLiteral("select S from M where K='k'")).scalar().toString(),
                  c.after == After::ReopenStillBlocked ? QStringLiteral("done") : expected);
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(marksKept(), 0);
    }
    // A mark names columns of the schema.
    PendingSave p(conn, QStringLiteral("test"));
    Transaction t(conn);
    EXPECT_THROW(p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("k")}},
                        {{QStringLiteral("S;drop table M"), QStringLiteral("x")}}),
                 Error);
    EXPECT_THROW(p.mark(QStringLiteral("NOPE"), {{QStringLiteral("K"), QStringLiteral("k")}},
                        {{QStringLiteral("S"), QStringLiteral("x")}}),
                 Error);
}

// A rename refused for a reason none of the causes names: the message names the target the file
// was to replace, never the staged file beside it, both when the save finishes and at the opening.
TEST_F(PendingSaveTest, ARenameWithoutACauseNamesItsTarget) {
    QString error;
    {
        qx::testing::FileFault odd(qx::FileStep::Rename, EINVAL, QStringLiteral("/a.dat"));
        EXPECT_FALSE(save("new", &error));
    }
    const QString expected = QStringLiteral("文件a.dat不能写入");
    EXPECT_EQ(error, expected);
    {
        qx::testing::FileFault odd(qx::FileStep::Rename, EINVAL, QStringLiteral("/a.dat"));
        reopen();
    }
    EXPECT_EQ(unfinished, QStringList{a + QStringLiteral("：") + expected});
    reopen();
    EXPECT_EQ(bytesOf(a), "new");
}

// A save whose file took its target's place but whose record could not be cleared (the database
// refused the clear once): the file landed, so its mark holds, whether a newer save of the target
// or the opening meets the record first, also when the operator took the file away since (as one
// does with an export) and when the opening is a later run of the program than the save.
TEST_F(PendingSaveTest, ARecordWhoseFileLandedIsSettledAsLandedWhereverItIsMet) {
    using qx::testing::DatabaseFault;
    enum class Next { NewerSave, Reopen };
    struct Case {
        const char *name;
        DatabaseFault::Kind refusal;
        Next next;
        bool takenAway = false;  // the file removed after it landed
        bool laterRun = false;   // the save ran in a program that ended before the next step
    };
    const Case cases[] = {{"disk full, newer save", DatabaseFault::DiskFull, Next::NewerSave},
                          {"locked, newer save", DatabaseFault::Locked, Next::NewerSave},
                          {"read-only, newer save", DatabaseFault::ReadOnlyMedium, Next::NewerSave},
                          {"disk full, opening", DatabaseFault::DiskFull, Next::Reopen},
                          {"taken away, newer save", DatabaseFault::DiskFull, Next::NewerSave, true},
                          {"taken away, opening", DatabaseFault::DiskFull, Next::Reopen, true},
                          {"taken away, newer save of a later run", DatabaseFault::DiskFull, Next::NewerSave, true, true},
                          {"taken away, opening of a later run", DatabaseFault::DiskFull, Next::Reopen, true, true}};
    conn.execScript(QStringLiteral("CREATE TABLE M (K TEXT, S TEXT)"));
    const auto saveMarked = [&](const QString &key, const QByteArray &bytes) {
        PendingSave p(conn, QStringLiteral("test"));
        EXPECT_TRUE(p.stage(a, bytes));
        Transaction t(conn);
        p.record();
        p.mark(QStringLiteral("M"), {{QStringLiteral("K"), key}}, {{QStringLiteral("S"), QStringLiteral("done")}});
        t.commit();
        return p.finish();
    };
    const auto state = [&](const char *key) {
        return Query(conn, QStringLiteral("select S from M where K=:K")).bind(QStringLiteral("K"), QString::fromLatin1(key)).scalar().toString();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Query(conn, QStringLiteral("delete from M")).exec();
        Query(conn, QStringLiteral("insert into M values ('first','open'),('second','open')")).exec();
        const auto landWithoutClear = [&] {
            // The refusal of the clear, in the kind the case names.
            std::unique_ptr<DatabaseFault> clear;
            PendingSave p(conn, QStringLiteral("test"));
            ASSERT_TRUE(p.stage(a, "first"));
            Transaction t(conn);
            p.record();
            p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("first")}},
                   {{QStringLiteral("S"), QStringLiteral("done")}});
            t.commit();
            clear = std::make_unique<DatabaseFault>(c.refusal, QStringLiteral("delete from Z_PENDINGSAVE"), 0);
            EXPECT_TRUE(p.finish());  // the file is in place: the save succeeded
            EXPECT_EQ(clear->hits(), 1);
        };
        if (c.laterRun) {
            conn.close();
            ASSERT_TRUE(qx::testing::killedAt(kStepCleared, [&] {
                conn.open(path, QString());
                landWithoutClear();
            }));
            conn.open(path, QString());
        } else {
            landWithoutClear();
        }
        EXPECT_EQ(bytesOf(a), "first");
        EXPECT_EQ(pending(), 1);  // the record the clear left
        if (c.takenAway) {
            ASSERT_TRUE(QFile::remove(a));
        }
        if (c.next == Next::NewerSave) {
            EXPECT_TRUE(saveMarked(QStringLiteral("second"), "second"));
            EXPECT_EQ(state("first"), QStringLiteral("done"));
            EXPECT_EQ(state("second"), QStringLiteral("done"));
            EXPECT_EQ(bytesOf(a), "second");
        }
        QStringList withdrawn, unreachable;
        conn.close();
        conn.open(path, QString());
        finishPendingSaves(conn, &lost, &unfinished, &withdrawn, &unreachable);
        EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
        EXPECT_TRUE(withdrawn.isEmpty() && unreachable.isEmpty()) << withdrawn.join(',').toStdString();
        EXPECT_EQ(state("first"), QStringLiteral("done"));
        EXPECT_EQ(state("second"), c.next == Next::NewerSave ? QStringLiteral("done") : QStringLiteral("open"));
        EXPECT_EQ(bytesOf(a), c.next == Next::NewerSave ? QByteArray("second")
                              : c.takenAway           ? QByteArray("<none>")
                                                      : QByteArray("first"));
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(marksKept(), 0);
        EXPECT_TRUE(staged().isEmpty()) << staged().join(',').toStdString();
        lost.clear();
    }
}

// An opening killed after it dropped a save whose folder was gone, before the operator was told:
// the next opening tells him, and once told, no opening tells him again.
TEST_F(PendingSaveTest, ALostFileIsToldEvenAfterAKillInsideTheOpening) {
    const QString sub = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    a = sub + QStringLiteral("/a.dat");
    b = sub + QStringLiteral("/b.dat");
    ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] { save(); }));
    ASSERT_TRUE(QDir(sub).removeRecursively());
    ASSERT_TRUE(qx::testing::killedAt(kStepSettled, [&] { reopen(); }));
    conn.close();
    conn.open(path, QString());
    QStringList told, withdrawn;
    finishPendingSaves(conn, &told, nullptr, &withdrawn);
    told.sort();
    EXPECT_EQ(told, (QStringList{a, b}));
    EXPECT_TRUE(withdrawn.isEmpty());
    // Not yet acknowledged (killed before it): told again.
    told.clear();
    finishPendingSaves(conn, &told, nullptr, &withdrawn);
    EXPECT_EQ(told.size(), 2);
    acknowledgeSaveNotices(conn);
    told.clear();
    finishPendingSaves(conn, &told, nullptr, &withdrawn);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(row(), "new");
}

namespace {

// Every file under a folder with its bytes.
std::map<QString, QByteArray> treeOf(const QString &folder) {
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        out[QDir(folder).relativeFilePath(file)] = bytesOf(file);
    }
    return out;
}

// Copies a folder tree with its hidden files, as copying a folder does.
bool copyAll(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(file, copy)) return false;
    }
    return true;
}

// A program folder holding a database with one row and two files of a return, pinned as the
// program folder while it lives.
struct ProgramFolderSave {
    explicit ProgramFolderSave(const QString &folder) : root(folder) {
        QDir().mkpath(root + QStringLiteral("/DB"));
        QDir().mkpath(root + QStringLiteral("/Declare/2024-03"));
        qx::setProgramFolder(root);
        conn.open(root + QStringLiteral("/DB/t.db"), QString(), Connection::CreateIfMissing);
        conn.execScript(QStringLiteral("CREATE TABLE T (V TEXT); INSERT INTO T VALUES ('old')"));
        for (const QString &f : files()) EXPECT_TRUE(qx::writeFileAtomic(f, "old"));
    }
    ~ProgramFolderSave() { qx::setProgramFolder(QString()); }
    QStringList files() const {
        return {root + QStringLiteral("/Declare/2024-03/a.dat"), root + QStringLiteral("/Declare/2024-03/b.dat")};
    }
    void save() {
        PendingSave p(conn, QStringLiteral("test"));
        for (const QString &f : files()) ASSERT_TRUE(p.stage(f, "new"));
        Transaction t(conn);
        Query(conn, QStringLiteral("update T set V='new'")).exec();
        p.record();
        t.commit();
        saveStep(kStepCommitted);
        EXPECT_TRUE(p.finish());
    }
    // The program opened in `folder`: its pending saves finished. Answers "row a b" as it holds
    // them then, and `lost` what the opening reported.
    static QString opened(const QString &folder, QStringList *lost = nullptr) {
        qx::setProgramFolder(folder);
        Connection c;
        c.open(folder + QStringLiteral("/DB/t.db"), QString());
        finishPendingSaves(c, lost);
        const QString dat = folder + QStringLiteral("/Declare/2024-03/");
        QStringList staged;
        for (const QString &n : QDir(dat).entryList(QDir::Files | QDir::Hidden))
            if (isStagedName(n)) staged << n;
        return Query(c, QStringLiteral("select V from T")).scalar().toString() + QLatin1Char(' ') +
               QString::fromLatin1(bytesOf(dat + QStringLiteral("a.dat"))) + QLatin1Char(' ') +
               QString::fromLatin1(bytesOf(dat + QStringLiteral("b.dat"))) + (staged.isEmpty() ? QString() : QStringLiteral(" +staged"));
    }
    // Rewrites the records by full path, as an earlier version wrote them.
    void byFullPaths() {
        conn.close();
        conn.open(root + QStringLiteral("/DB/t.db"), QString());
        conn.execScript(QStringLiteral("update Z_PENDINGSAVE set PS_STAGED='") + root + QStringLiteral("/'||PS_STAGED, PS_TARGET='") +
                        root + QStringLiteral("/'||PS_TARGET; update Z_STAGEFOLDER set SF_FOLDER='") + root +
                        QStringLiteral("/'||SF_FOLDER"));
    }
    QString root;
    Connection conn;
};

}  // namespace

// A save of rows and two files of the program folder killed at each step, then the folder copied
// (the copy opened first, then the original) or moved: every folder opened ends with its rows and
// both its files of one state, the same in each, finished or dropped in that folder, and opening
// the copy touches nothing of the original. A record of an earlier version, which named the files
// of the program folder by full path, is still finished where the folder stands.
TEST(PendingSaveInTheProgramFolder, AKillThenTheFolderCopiedOrMovedEndsOldOrNewInTheFolderOpened) {
    struct Case {
        const char *step;
        int occurrence;
        const char *expected;
    };
    const Case cases[] = {{kStepStaged, 1, "old old old"},   {kStepRecorded, 1, "old old old"},
                          {kStepCommitted, 1, "new new new"}, {kStepRenamed, 1, "new new new"},
                          {kStepRenamed, 2, "new new new"},   {kStepCleared, 1, "new new new"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.step) + " #" + std::to_string(c.occurrence));
        QTemporaryDir root;
        const QString original = root.filePath(QStringLiteral("程序")), copy = root.filePath(QStringLiteral("复制的程序"));
        {
            ProgramFolderSave s(original);
            ASSERT_TRUE(qx::testing::killedAt(c.step, [&] { s.save(); }, c.occurrence));
        }
        const QString bare = root.filePath(QStringLiteral("bare"));
        ASSERT_TRUE(copyAll(original, copy));
        ASSERT_TRUE(qx::testing::copyTree(original, bare));  // without the hidden staged files
        const auto before = treeOf(original);
        QStringList lost;
        EXPECT_EQ(ProgramFolderSave::opened(copy, &lost), QString::fromLatin1(c.expected));
        EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
        EXPECT_TRUE(treeOf(original) == before) << "opening the copy touched the original";
        // A copy that lost the staged files holds what it can and says which files are missing.
        lost.clear();
        const QString inBare = ProgramFolderSave::opened(bare, &lost);
        EXPECT_TRUE(inBare == QString::fromLatin1(c.expected) || !lost.isEmpty()) << inBare.toStdString();
        EXPECT_TRUE(treeOf(original) == before) << "opening the copy touched the original";
        EXPECT_EQ(ProgramFolderSave::opened(original), QString::fromLatin1(c.expected));

        const QString first = root.filePath(QStringLiteral("first")), moved = root.filePath(QStringLiteral("移动后"));
        {
            ProgramFolderSave s(first);
            ASSERT_TRUE(qx::testing::killedAt(c.step, [&] { s.save(); }, c.occurrence));
        }
        ASSERT_TRUE(QDir().rename(first, moved));
        lost.clear();
        EXPECT_EQ(ProgramFolderSave::opened(moved, &lost), QString::fromLatin1(c.expected));
        EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
        qx::setProgramFolder(QString());
    }

    // The file a lost save names is the one of the folder opened.
    QTemporaryDir root;
    const QString first = root.filePath(QStringLiteral("first")), moved = root.filePath(QStringLiteral("moved"));
    {
        ProgramFolderSave s(first);
        ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] { s.save(); }));
    }
    ASSERT_TRUE(QDir().rename(first, moved));
    ASSERT_TRUE(QDir(moved + QStringLiteral("/Declare/2024-03")).removeRecursively());
    QStringList lost;
    EXPECT_EQ(ProgramFolderSave::opened(moved, &lost), QStringLiteral("new <none> <none>"));
    lost.sort();
    EXPECT_EQ(lost, (QStringList{moved + QStringLiteral("/Declare/2024-03/a.dat"), moved + QStringLiteral("/Declare/2024-03/b.dat")}));

    // Records by full path, as an earlier version wrote them.
    const QString earlier = root.filePath(QStringLiteral("earlier"));
    {
        ProgramFolderSave s(earlier);
        ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] { s.save(); }));
        s.byFullPaths();
        EXPECT_EQ(Query(s.conn, QStringLiteral("select count(*) from Z_PENDINGSAVE where PS_TARGET like '/%'")).scalar().toInt(), 2);
    }
    EXPECT_EQ(ProgramFolderSave::opened(earlier), QStringLiteral("new new new"));
    qx::setProgramFolder(QString());
}

// A save killed with its records by full path, as an earlier version wrote them, then the folder
// copied or moved: the records are re-rooted to the folder opened, which ends whole, and the
// original is never touched.
TEST(PendingSaveInTheProgramFolder, EarlierRecordsByFullPathFinishInTheFolderOpenedAfterACopyOrMove) {
    struct Case {
        const char *step;
        int occurrence;
        bool move;
    };
    const Case cases[] = {{kStepCommitted, 1, false}, {kStepRenamed, 1, false}, {kStepCommitted, 1, true}, {kStepRenamed, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.move ? ", moved" : ", copied"));
        QTemporaryDir root;
        const QString original = root.filePath(QStringLiteral("原来")), other = root.filePath(QStringLiteral("另一个"));
        {
            ProgramFolderSave s(original);
            ASSERT_TRUE(qx::testing::killedAt(c.step, [&] { s.save(); }, c.occurrence));
            s.byFullPaths();
        }
        if (c.move) {
            ASSERT_TRUE(QDir().rename(original, other));
        } else {
            ASSERT_TRUE(copyAll(original, other));
        }
        const auto before = treeOf(original);
        QStringList lost;
        EXPECT_EQ(ProgramFolderSave::opened(other, &lost), QStringLiteral("new new new"));
        EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
        EXPECT_TRUE(treeOf(original) == before) << "opening the copy touched the original";
        if (!c.move) {
            EXPECT_EQ(ProgramFolderSave::opened(original), QStringLiteral("new new new"));
        }
        qx::setProgramFolder(QString());
    }

    // A file outside the program folder is named as it is, also on a medium that is not there
    // whose path holds a folder of the program folder's name further down.
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("程序")), outside = root.filePath(QStringLiteral("medium/sub/Declare/2024-03/box.drg"));
    {
        ProgramFolderSave s(folder);
        s.conn.execScript(QStringLiteral("CREATE TABLE Z_SAVENOTICE (SN_ID INTEGER PRIMARY KEY AUTOINCREMENT, SN_KIND TEXT, SN_TARGET TEXT)"));
        Query(s.conn, QStringLiteral("insert into Z_SAVENOTICE(SN_KIND,SN_TARGET) values ('lost',:T)")).bind(QStringLiteral("T"), outside).exec();
    }
    QStringList lost;
    ProgramFolderSave::opened(folder, &lost);
    EXPECT_EQ(lost, QStringList{outside});
    qx::setProgramFolder(QString());
}

// A staged file the save's own transaction went on writing (a database attached to it), taken as
// the commit left it, is known in its target's place by an opening after the power went between
// its rename and the record's clear; taken as first staged, it would be told lost.
TEST_F(PendingSaveTest, AStagedFileWrittenUntilTheCommitIsKnownInItsPlaceWhenTakenAsCommitted) {
    qx::setProgramFolder(dir.path());
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken as committed" : "as first staged");
        ASSERT_TRUE(qx::testing::killedAt(kStepRenamed, [&] {
            PendingSave p(conn, QStringLiteral("test"));
            ASSERT_TRUE(p.stage(a, "new"));
            Transaction t(conn);
            p.record();
            ASSERT_EQ(staged().size(), 1);
            QFile more(dir.filePath(staged().front()));
            ASSERT_TRUE(more.open(QIODevice::Append));
            more.write(" and more");
            more.close();
            t.commit();
            if (taken) p.takeFilesAsCommitted();
            (void)p.finish();
        }));
        forgetRenamedFiles();
        reopen();
        EXPECT_EQ(lost, taken ? QStringList() : QStringList{a});
        EXPECT_EQ(bytesOf(a), "new and more");
        EXPECT_EQ(pending(), 0);
    }
    qx::setProgramFolder(QString());
}

// A save killed with its records by full path, as an earlier version wrote them, under a root that
// cannot be taken for the folder opened: another program folder (another database) stands where
// the folder was before it was moved, or the copy lacks the folder the files were in. The opening
// is refused with advice naming the files and what to do, and neither the folder opened nor the
// other one is touched; opened where it was made, the save finishes.
TEST(PendingSaveInTheProgramFolder, EarlierRecordsThatCannotBeReRootedRefuseTheOpeningWithAdvice) {
    struct Case {
        const char *name;
        bool move;
        const char *says;
    };
    const Case cases[] = {{"another program folder where it stood", true, "是另一个程序文件夹"},
                          {"a copy without the folder of the files", false, "本程序文件夹中没有这些文件所在的文件夹"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString original = root.filePath(QStringLiteral("原来")), opened = root.filePath(QStringLiteral("打开的"));
        {
            ProgramFolderSave s(original);
            ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] { s.save(); }));
            s.byFullPaths();
        }
        if (c.move) {
            ASSERT_TRUE(QDir().rename(original, opened));
            // Another program folder made since in the place of the one moved.
            ASSERT_TRUE(QDir().mkpath(original + QStringLiteral("/DB")));
            ASSERT_TRUE(QDir().mkpath(original + QStringLiteral("/Declare/2024-03")));
            Connection another;
            another.open(original + QStringLiteral("/DB/t.db"), QStringLiteral("another key"), Connection::CreateIfMissing);
            another.execScript(QStringLiteral("CREATE TABLE T (V TEXT)"));
            another.close();
            ASSERT_TRUE(qx::writeFileAtomic(original + QStringLiteral("/Declare/2024-03/a.dat"), "theirs"));
        } else {
            ASSERT_TRUE(copyAll(original, opened));
            ASSERT_TRUE(QDir(opened + QStringLiteral("/Declare")).removeRecursively());
        }
        const auto originalBefore = treeOf(original), openedBefore = treeOf(opened);
        qx::setProgramFolder(opened);
        {
            Connection conn;
            conn.open(opened + QStringLiteral("/DB/t.db"), QString());
            try {
                finishPendingSaves(conn);
                ADD_FAILURE() << "the opening was not refused";
            } catch (const Error &e) {
                for (const char *file : {"/Declare/2024-03/a.dat", "/Declare/2024-03/b.dat"})
                    EXPECT_TRUE(e.advice().contains(original + QLatin1String(file))) << e.advice().toStdString();
                EXPECT_TRUE(e.advice().contains(QString::fromUtf8(c.says))) << e.advice().toStdString();
                EXPECT_TRUE(e.advice().contains(QStringLiteral("在原来的程序文件夹中启动一次程序"))) << e.advice().toStdString();
            }
            EXPECT_EQ(Query(conn, QStringLiteral("select count(*) from Z_PENDINGSAVE where PS_TARGET like '/%'")).scalar().toInt(), 2);
        }
        EXPECT_TRUE(treeOf(original) == originalBefore) << "the opening touched the other folder";
        EXPECT_TRUE(treeOf(opened) == openedBefore) << "the opening touched the folder opened";
        if (!c.move) {
            EXPECT_EQ(ProgramFolderSave::opened(original), QStringLiteral("new new new"));
        }
        qx::setProgramFolder(QString());
    }
}
