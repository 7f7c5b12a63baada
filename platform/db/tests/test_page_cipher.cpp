// The pages are ciphered and signed here as the library's own provider does it, byte for byte: a
// database written here is read whole by the library's own shell (another process, with the
// library's provider), and one the shell wrote is read and written here, then read by the shell
// again.
#include "qx/db/Db.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FewKdfRounds.h"

#include "../src/PageCipher.h"

using namespace qx::db;

namespace {

// What the library's shell prints for `script` run on the database at `path` keyed with `key`.
std::string shell(const QString &path, const QString &key, const QString &script) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (program.isEmpty()) {
        ADD_FAILURE() << "the library's shell (sqlcipher) is not installed";
        return {};
    }
    QProcess p;
    p.start(program, {path});
    p.write(QStringLiteral("PRAGMA key='%1';\nPRAGMA kdf_iter=%2;\n%3\n").arg(key).arg(FewKdfRounds::kRounds).arg(script).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "the shell failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
}

// Row i's text: long enough that many rows spill onto overflow pages of their own.
QString textOf(int i) { return QString(200 + (i * 37) % 1500, QChar(u'a' + i % 26)); }

class PageCipherTest : public ::testing::Test {
protected:
    FewKdfRounds rounds;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(PageCipherTest, ADatabaseWrittenHereIsReadByTheLibrarysShellAndTheOtherWay) {
    constexpr int rows = 600;
    qint64 length = 0, changed = 0;
    for (int i = 1; i <= rows; ++i) length += textOf(i).size();
    const QString here = dir.filePath(QStringLiteral("here.db"));
    {
        Connection conn;
        conn.open(here, QStringLiteral("key one"), Connection::CreateIfMissing);
        ASSERT_TRUE(detail::pageCipherInUse()) << "the pages are ciphered by the library's own provider";
        conn.execScript(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, S TEXT); CREATE INDEX TS ON T(S);"));
        {
            Transaction t(conn);
            for (int i = 1; i <= rows; ++i)
                Query(conn, QStringLiteral("insert into T values (:i, :s)"))
                    .bind(QStringLiteral("i"), i)
                    .bind(QStringLiteral("s"), textOf(i))
                    .exec();
            t.commit();
        }
        // A second commit rewrites pages already on the disk, through the rollback journal.
        conn.execScript(QStringLiteral("UPDATE T SET S = upper(S) WHERE ID % 3 = 0;"));
    }
    for (int i = 3; i <= rows; i += 3) changed += textOf(i).size();
    EXPECT_EQ(shell(here, QStringLiteral("key one"),
                    QStringLiteral("PRAGMA integrity_check; SELECT count(*), sum(length(S)), "
                                   "sum(CASE WHEN S = upper(S) THEN length(S) ELSE 0 END) FROM T;")),
              QStringLiteral("ok\n%1|%2|%3").arg(rows).arg(length).arg(changed).toStdString());

    // The other way: written by the shell, read and written here, read by the shell again.
    const QString there = dir.filePath(QStringLiteral("there.db"));
    ASSERT_EQ(shell(there, QStringLiteral("key two"),
                    QStringLiteral("CREATE TABLE U (ID INTEGER PRIMARY KEY, S TEXT); "
                                   "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 500) "
                                   "INSERT INTO U SELECT i, substr(replace(hex(zeroblob(1200)), '0', 'x'), 1, 900 + i % 300) FROM c; "
                                   "CREATE INDEX US ON U(S); SELECT 'made';")),
              "made");
    qint64 expected = 0;
    for (int i = 1; i <= 500; ++i) expected += 900 + i % 300;
    {
        Connection conn;
        conn.open(there, QStringLiteral("key two"));
        EXPECT_EQ(Query(conn, QStringLiteral("PRAGMA integrity_check")).scalar().toString(), QStringLiteral("ok"));
        EXPECT_EQ(Query(conn, QStringLiteral("select count(*) from U")).scalar().toInt(), 500);
        EXPECT_EQ(Query(conn, QStringLiteral("select sum(length(S)) from U")).scalar().toLongLong(), expected);
        conn.execScript(QStringLiteral("UPDATE U SET S = 'y' || S WHERE ID <= 250;"));
    }
    EXPECT_EQ(shell(there, QStringLiteral("key two"),
                    QStringLiteral("PRAGMA integrity_check; SELECT count(*), sum(length(S)) FROM U WHERE S LIKE 'y%';")),
              QStringLiteral("ok\n250|%1").arg([] {
                  qint64 n = 0;
                  for (int i = 1; i <= 250; ++i) n += 901 + i % 300;
                  return n;
              }()).toStdString());
}
