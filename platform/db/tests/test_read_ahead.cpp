// A database file's pages are read in blocks and served from memory only while nothing can change
// the file: what another connection commits in between is read, and what a connection writes into
// its file before its own commit (pages put out early when its page cache is small) is read back as
// it wrote it.
#include "qx/db/Db.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FewKdfRounds.h"

using namespace qx::db;

namespace {

constexpr int kRows = 2000;

class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("t.db"));
        a.open(path, QStringLiteral("key"), Connection::CreateIfMissing);
        // Rows of 300 characters: the table spans a few hundred pages of 1 KiB, many blocks.
        a.execScript(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, S TEXT); "
                                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                                    "INSERT INTO T SELECT i, substr(replace(hex(zeroblob(200)), '0', 'a'), 1, 300) FROM c;")
                         .arg(kRows));
    }
    // How many rows of `table` begin with `prefix`, read through every page of the table.
    static int rowsStartingWith(Connection &conn, const QString &prefix, const QString &table = QStringLiteral("T")) {
        Query q(conn, QStringLiteral("select count(*) from %1 where substr(S, 1, 1) = :p").arg(table));
        q.bind(QStringLiteral("p"), prefix);
        return q.scalar().toInt();
    }
    FewKdfRounds rounds;
    QTemporaryDir dir;
    QString path;
    Connection a;
};

}  // namespace

TEST_F(ReadAheadTest, AConnectionReadsWhatAnotherCommittedSinceItsLastRead) {
    ASSERT_EQ(rowsStartingWith(a, QStringLiteral("a")), kRows);
    Connection b;
    b.open(path, QStringLiteral("key"));
    b.execScript(QStringLiteral("UPDATE T SET S = 'b' || substr(S, 2) WHERE ID % 2 = 0;"));
    EXPECT_EQ(rowsStartingWith(a, QStringLiteral("b")), kRows / 2);
    // And again, the other connection's rows grown onto pages the file did not have.
    b.execScript(QStringLiteral("UPDATE T SET S = 'c' || S || S WHERE ID % 4 = 0;"));
    EXPECT_EQ(rowsStartingWith(a, QStringLiteral("c")), kRows / 4);
    EXPECT_EQ(Query(a, QStringLiteral("select sum(length(S)) from T")).scalar().toLongLong(),
              qint64(kRows) * 300 + qint64(kRows / 4) * 301);
}

TEST_F(ReadAheadTest, PagesWrittenBeforeTheCommitAreReadBackAsWritten) {
    // A table small enough that the blocks read hold all of it, and a page cache of a few pages:
    // the transaction puts its changed pages into the file before the commit, and reads them back
    // from the file.
    constexpr int rows = 400;
    a.execScript(QStringLiteral("CREATE TABLE U (ID INTEGER PRIMARY KEY, S TEXT); "
                                "INSERT INTO U SELECT ID, S FROM T WHERE ID <= %1; PRAGMA cache_size=5;")
                     .arg(rows));
    Transaction t(a);
    ASSERT_EQ(rowsStartingWith(a, QStringLiteral("a"), QStringLiteral("U")), rows);
    a.execScript(QStringLiteral("UPDATE U SET S = 'd' || substr(S, 2);"));
    EXPECT_EQ(rowsStartingWith(a, QStringLiteral("d"), QStringLiteral("U")), rows);
    t.commit();
    EXPECT_EQ(rowsStartingWith(a, QStringLiteral("d"), QStringLiteral("U")), rows);
    EXPECT_EQ(Query(a, QStringLiteral("PRAGMA integrity_check")).scalar().toString().toStdString(), "ok");
}
