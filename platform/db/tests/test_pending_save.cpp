// A save of rows and two files, killed at each of its steps: the next open shows the old state
// or the new one, never a mix, and leaves no staged file behind; a rename that fails after the
// commit, a newer save of the same target, a staged file that never reached the disk.
#include "qx/db/PendingSave.h"
#include "qx/FileUtil.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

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

TEST_F(PendingSaveTest, ARecordWhoseStagedFileNeverReachedTheDiskIsReported) {
    // Killed after the commit; then the staged files are gone, as after a power loss that took
    // what the disk had not yet written.
    ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] { save(); }));
    ASSERT_EQ(staged().size(), 2);
    for (const QString &n : staged()) QFile::remove(dir.filePath(n));
    reopen();
    lost.sort();
    EXPECT_EQ(lost, (QStringList{a, b})) << lost.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(bytesOf(a), "old");
}

// A row a save marks as its file's consequence (a batch marked exported with its container) says
// so only once the file is in place: a save whose file never gets there takes its mark back.
TEST_F(PendingSaveTest, AMarkHoldsOnlyOnceItsFileLands) {
    enum class After { Nothing, Withdraw, NewerSave, Reopen, ReopenStillBlocked, StagedLost };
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
        {"staged file lost", true, After::StagedLost, "open", "old"},
        // Taken back latest first, so that the row gets its value from before the save.
        {"marked twice, landed", false, After::Nothing, "done", "new", true},
        {"marked twice, withdrawn", true, After::Withdraw, "open", "old", true},
        {"marked twice, superseded", true, After::NewerSave, "open", "newer", true},
        {"marked twice, staged file lost", true, After::StagedLost, "open", "old", true},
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
        if (c.after == After::StagedLost)
            for (const QString &n : staged()) QFile::remove(dir.filePath(n));
        {
            qx::testing::FileFault blocked(qx::FileStep::Rename, c.after == After::ReopenStillBlocked ? EBUSY : 0);
            reopen();
        }
        EXPECT_EQ(lost.size(), c.after == After::StagedLost ? 1 : 0);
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
// or the opening meets the record first.
TEST_F(PendingSaveTest, ARecordWhoseFileLandedIsSettledAsLandedWhereverItIsMet) {
    using qx::testing::DatabaseFault;
    enum class Next { NewerSave, Reopen };
    struct Case {
        const char *name;
        DatabaseFault::Kind refusal;
        Next next;
    };
    const Case cases[] = {{"disk full, newer save", DatabaseFault::DiskFull, Next::NewerSave},
                          {"locked, newer save", DatabaseFault::Locked, Next::NewerSave},
                          {"read-only, newer save", DatabaseFault::ReadOnlyMedium, Next::NewerSave},
                          {"disk full, opening", DatabaseFault::DiskFull, Next::Reopen}};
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
        {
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
        }
        EXPECT_EQ(bytesOf(a), "first");
        EXPECT_EQ(pending(), 1);  // the record the clear left
        if (c.next == Next::NewerSave) {
            EXPECT_TRUE(saveMarked(QStringLiteral("second"), "second"));
            EXPECT_EQ(state("first"), QStringLiteral("done"));
            EXPECT_EQ(state("second"), QStringLiteral("done"));
            EXPECT_EQ(bytesOf(a), "second");
        }
        reopen();
        EXPECT_TRUE(lost.isEmpty()) << lost.join(',').toStdString();
        EXPECT_EQ(state("first"), QStringLiteral("done"));
        EXPECT_EQ(state("second"), c.next == Next::NewerSave ? QStringLiteral("done") : QStringLiteral("open"));
        EXPECT_EQ(bytesOf(a), c.next == Next::NewerSave ? QByteArray("second") : QByteArray("first"));
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(marksKept(), 0);
        EXPECT_TRUE(staged().isEmpty()) << staged().join(',').toStdString();
    }
}

// An opening killed after it withdrew a save whose staged file was lost, before the operator was
// told: the next opening tells him, and once told, no opening tells him again.
TEST_F(PendingSaveTest, AWithdrawnSaveIsToldEvenAfterAKillInsideTheOpening) {
    conn.execScript(QStringLiteral("CREATE TABLE M (K TEXT, S TEXT)"));
    Query(conn, QStringLiteral("insert into M values ('k','open')")).exec();
    ASSERT_TRUE(qx::testing::killedAt(kStepCommitted, [&] {
        PendingSave p(conn, QStringLiteral("test"));
        ASSERT_TRUE(p.stage(a, "new"));
        Transaction t(conn);
        p.record();
        p.mark(QStringLiteral("M"), {{QStringLiteral("K"), QStringLiteral("k")}}, {{QStringLiteral("S"), QStringLiteral("done")}});
        t.commit();
        saveStep(kStepCommitted);
    }));
    for (const QString &n : staged()) QFile::remove(dir.filePath(n));
    ASSERT_TRUE(qx::testing::killedAt(kStepSettled, [&] { reopen(); }));
    conn.close();
    conn.open(path, QString());
    QStringList told, withdrawn;
    finishPendingSaves(conn, &told, nullptr, &withdrawn);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(withdrawn, QStringList{a});
    EXPECT_EQ(Query(conn, QStringLiteral("select S from M")).scalar().toString(), QStringLiteral("open"));
    // Not yet acknowledged (killed before it): told again.
    withdrawn.clear();
    finishPendingSaves(conn, &told, nullptr, &withdrawn);
    EXPECT_EQ(withdrawn, QStringList{a});
    acknowledgeSaveNotices(conn);
    withdrawn.clear();
    finishPendingSaves(conn, &told, nullptr, &withdrawn);
    EXPECT_TRUE(withdrawn.isEmpty());
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(bytesOf(a), "old");
}
