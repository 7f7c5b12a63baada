// A save of rows and two files, killed at each of its steps: the next open shows the old state
// or the new one, never a mix, and leaves no staged file behind.
#include "qx/db/PendingSave.h"
#include "qx/testing/KilledAt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    void save() {
        PendingSave p(conn, QStringLiteral("test"));
        ASSERT_TRUE(p.stage(a, "new") && p.stage(b, "new"));
        Transaction t(conn);
        Query(conn, QStringLiteral("update T set V='new'")).exec();
        p.record();
        t.commit();
        saveStep(kStepCommitted);
        ASSERT_TRUE(p.finish());
    }
    // The data opened again, as the client does on start.
    void reopen() {
        conn.close();
        conn.open(path, QString());
        finishPendingSaves(conn);
        removeStrayStaged(conn, dir.path());
    }
    // The records left; the table is made by the first save that records anything.
    int pending() {
        return conn.hasTable(QStringLiteral("Z_PENDINGSAVE"))
                   ? Query(conn, QStringLiteral("select count(*) from Z_PENDINGSAVE")).scalar().toInt()
                   : 0;
    }
    QString row() { return Query(conn, QStringLiteral("select V from T")).scalar().toString(); }
    QStringList staged() {
        QStringList out;
        for (const QString &n : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (isStagedName(n)) out << n;
        return out;
    }

    QTemporaryDir dir;
    QString path, a, b;
    Connection conn;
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

    // A rename that cannot happen now (a folder stands in the target's place) keeps the record.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
    {
        PendingSave p(conn, QStringLiteral("test"));
        ASSERT_TRUE(p.stage(blocked, "new"));
        Transaction t(conn);
        p.record();
        t.commit();
        QString error;
        EXPECT_FALSE(p.finish(&error));
        EXPECT_FALSE(error.isEmpty());
    }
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
