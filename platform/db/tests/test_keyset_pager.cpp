// Keyset pages: a walk over the keys counts the rows and keeps the key that ends each page, as far
// as it is asked; every page reads its own rows after the key that ends the page before it; the
// pages together are the rows of the condition in key order.
#include "qx/db/KeysetPager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace qx::db;

namespace {

class KeysetPagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn.open(dir.path() + QStringLiteral("/p.db"), QStringLiteral("k"), Connection::CreateIfMissing);
        conn.execScript(QStringLiteral("CREATE TABLE T (ID TEXT COLLATE NOCASE PRIMARY KEY, G TEXT, N INTEGER)"));
        Transaction tx(conn);
        Query ins(conn, QStringLiteral("insert into T (ID,G,N) values (:ID,:G,:N)"));
        // Keys inserted out of order; group "a" holds every row whose number is not a multiple of 3.
        for (int n = 47; n >= 1; --n)
            ins.bind(QStringLiteral("ID"), QStringLiteral("k%1").arg(n, 3, 10, QLatin1Char('0')))
                .bind(QStringLiteral("G"), n % 3 ? QStringLiteral("a") : QStringLiteral("b"))
                .bind(QStringLiteral("N"), n)
                .exec();
        tx.commit();
    }
    // Every key of every page, in page order.
    static QStringList allPages(const KeysetPager &p) {
        QStringList keys;
        for (int page = 1; page <= p.pageCount(); ++page) {
            auto q = p.page(page);
            EXPECT_TRUE(q);
            if (!q) break;
            if (p.pageSize() > 0) {
                EXPECT_LE(q->rowCount(), p.pageSize());
            }
            for (; !q->eof(); q->next()) keys << q->text(QStringLiteral("ID"));
        }
        return keys;
    }
    QStringList expected(const QString &group) {
        QStringList keys;
        Query q(conn, QStringLiteral("select ID from T where :G='' or G=:G order by ID"));
        for (q.bind(QStringLiteral("G"), group).open(); !q.eof(); q.next()) keys << q.text(0);
        return keys;
    }
    QTemporaryDir dir;
    Connection conn;
};

}  // namespace

TEST_F(KeysetPagerTest, PagesTogetherAreTheRowsOfTheConditionInKeyOrder) {
    struct Case {
        const char *condition;
        QString group;
        int pageSize;
        int pages;
    } cases[] = {
        {"", QString(), 10, 5},            // 47 rows: four full pages and one of 7
        {"t.G = :G", QStringLiteral("a"), 8, 4},   // 32 rows: exactly four pages
        {"t.G = :G", QStringLiteral("b"), 20, 1},  // 15 rows on one page
        {"t.G = :G", QStringLiteral("a"), 0, 1},   // page size 0: every row on one page
        {"t.G = :G", QStringLiteral("c"), 10, 0},  // no row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " " + c.group.toStdString() + " " + std::to_string(c.pageSize));
        const QVariantMap params = c.group.isNull() ? QVariantMap{} : QVariantMap{{QStringLiteral("G"), c.group}};
        const KeysetPager pager(conn, QStringLiteral("T"), QStringLiteral("ID"), QString::fromLatin1(c.condition), params,
                                c.pageSize);
        EXPECT_EQ(pager.pageCount(), c.pages);
        EXPECT_EQ(pager.rowCount(), expected(c.group.isNull() ? QString() : c.group).size());
        EXPECT_EQ(allPages(pager), expected(c.group.isNull() ? QString() : c.group));
        EXPECT_EQ(pager.page(0), nullptr);
        EXPECT_EQ(pager.page(c.pages + 1), nullptr);
    }
}

// The walk goes only as far as it is asked, a stretch of whole pages at a time, and whatever it
// has passed, the pages read are the same.
TEST_F(KeysetPagerTest, TheCountWalksAsFarAsItIsAskedAndThePagesStayTheSame) {
    struct Case {
        const char *group;
        int pageSize, stretch, rows, pages;
    } cases[] = {
        {"", 10, 1, 47, 5},    // a stretch shorter than a page walks one page
        {"", 10, 25, 47, 5},   // 25 rows walk two pages
        {"a", 8, 16, 32, 4},   // the last stretch ends on the last row: one more finds nothing
        {"a", 8, 1000, 32, 4}, // one stretch counts everything
        {"c", 10, 10, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.pageSize) + " " + std::to_string(c.stretch));
        const QString group = QString::fromLatin1(c.group);
        const QString condition = group.isEmpty() ? QString() : QStringLiteral("t.G = :G");
        const QVariantMap params{{QStringLiteral("G"), group}};
        const KeysetPager pager(conn, QStringLiteral("T"), QStringLiteral("ID"), condition, params, c.pageSize);
        EXPECT_FALSE(pager.counted());
        EXPECT_EQ(pager.pagesSoFar(), 0);
        int before = 0, steps = 0;
        while (!pager.countSome(c.stretch)) {
            ++steps;
            const int pages = c.stretch < c.pageSize ? 1 : c.stretch / c.pageSize;
            EXPECT_EQ(pager.pagesSoFar(), before + pages);
            before = pager.pagesSoFar();
            ASSERT_LT(steps, 100);
        }
        EXPECT_EQ(pager.pagesSoFar(), c.pages);
        EXPECT_EQ(pager.rowCount(), c.rows);
        EXPECT_EQ(allPages(pager), expected(group));

        // A fresh pager reads the last page, and finds none past it, by walking on to it.
        const KeysetPager fresh(conn, QStringLiteral("T"), QStringLiteral("ID"), condition, params, c.pageSize);
        if (c.pages > 0) {
            auto last = fresh.page(c.pages);
            ASSERT_TRUE(last);
            EXPECT_EQ(last->rowCount(), c.rows - (c.pages - 1) * c.pageSize);
        }
        EXPECT_EQ(fresh.page(c.pages + 1), nullptr);
        EXPECT_EQ(fresh.pageCount(), c.pages);
    }
}

TEST_F(KeysetPagerTest, ALaterPageIsReadWithoutThePagesBeforeIt) {
    const KeysetPager pager(conn, QStringLiteral("T"), QStringLiteral("ID"), QStringLiteral("t.G = :G"),
                            {{QStringLiteral("G"), QStringLiteral("a")}}, 8);
    // A row written before the last page is read still shows there, on the page its key falls in.
    Query(conn, QStringLiteral("insert into T (ID,G,N) values ('k0465','a',0)")).exec();
    auto last = pager.page(4);
    ASSERT_TRUE(last);
    QStringList keys;
    for (; !last->eof(); last->next()) keys << last->text(QStringLiteral("ID"));
    EXPECT_EQ(keys.value(0), QStringLiteral("k037"));
    EXPECT_TRUE(keys.contains(QStringLiteral("k0465")));
}

TEST_F(KeysetPagerTest, NamesNotInTheSchemaAreRefused) {
    EXPECT_THROW(KeysetPager(conn, QStringLiteral("T; drop table T"), QStringLiteral("ID"), QString(), {}, 10), Error);
    EXPECT_THROW(KeysetPager(conn, QStringLiteral("T"), QStringLiteral("ID desc"), QString(), {}, 10), Error);
    EXPECT_TRUE(conn.hasTable(QStringLiteral("T")));
}

TEST_F(KeysetPagerTest, OpenEveryKeepsEveryNthRowAndCountsAll) {
    Query q(conn, QStringLiteral("select N from T order by N"));
    qint64 stepped = 0;
    q.openEvery(10, &stepped);
    EXPECT_EQ(stepped, 47);
    QList<qint64> kept;
    for (; !q.eof(); q.next()) kept << q.integer(QStringLiteral("N"));
    EXPECT_EQ(kept, (QList<qint64>{10, 20, 30, 40}));
}

// A caller that asks page by page gets a pager kept for its condition: a page turn reads only its
// page, until rows change through this connection or another, or the condition changes.
TEST_F(KeysetPagerTest, KeptPagesWalkTheConditionOnceUntilTheRowsChange) {
    static int evaluated = 0;
    sqlite3_create_function(
        conn.handle(), "seen", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context *ctx, int, sqlite3_value **) {
            ++evaluated;
            sqlite3_result_int(ctx, 1);
        },
        nullptr, nullptr);
    const QString condition = QStringLiteral("seen(t.ID) = 1 and t.G = :G");
    const QVariantMap a{{QStringLiteral("G"), QStringLiteral("a")}};
    // A page that could not be read fails the test and reads as no keys (the helper returns a
    // value, so it cannot stop the test with ASSERT_*).
    const auto keys = [](const std::unique_ptr<Query> &q) {
        QStringList out;
        if (!q) {
            ADD_FAILURE() << "the page was not read";
            return out;
        }
        for (q->first(); !q->eof(); q->next()) out << q->text(QStringLiteral("ID"));
        return out;
    };
    const auto page = [&](const QVariantMap &params, int n) {
        evaluated = 0;
        return KeysetPager::keptPage(conn, QStringLiteral("T"), QStringLiteral("ID"), condition, params, 5, n);
    };

    // Group "a": 32 rows on 7 pages. The last page walks over the rows before it; a page turn
    // afterwards reads its page alone.
    EXPECT_EQ(keys(page(a, 7)), (QStringList{"k046", "k047"}));
    EXPECT_GE(evaluated, 45);
    EXPECT_EQ(keys(page(a, 3)), (QStringList{"k016", "k017", "k019", "k020", "k022"}));
    EXPECT_LE(evaluated, 10);  // the page alone
    EXPECT_EQ(keys(page({{QStringLiteral("G"), QStringLiteral("b")}}, 3)).value(0), QStringLiteral("k033"));
    EXPECT_GE(evaluated, 30);  // another condition, another pager, walked to its third page
    EXPECT_EQ(keys(page(a, 2)).size(), 5);
    EXPECT_LE(evaluated, 10);  // the first condition's pager is still kept

    // A row written through this connection, then one through another: the pager is made again.
    Query(conn, QStringLiteral("insert into T (ID,G,N) values ('k0125','a',0)")).exec();
    EXPECT_EQ(keys(page(a, 3)), (QStringList{"k014", "k016", "k017", "k019", "k020"}));
    EXPECT_GT(evaluated, 10);  // walked again to the third page
    {
        Connection other;
        other.open(conn.path(), QStringLiteral("k"));
        Query(other, QStringLiteral("delete from T where ID='k0125'")).exec();
    }
    EXPECT_EQ(keys(page(a, 3)), (QStringList{"k016", "k017", "k019", "k020", "k022"}));
    EXPECT_GT(evaluated, 10);
}

// A page's rows are its own: the pager's statement reads the next page without touching them, and
// they stay readable after the pager is gone.
TEST_F(KeysetPagerTest, APageKeepsItsRowsWhenThePagerMovesOn) {
    std::unique_ptr<Query> first, second;
    {
        const KeysetPager pager(conn, QStringLiteral("T"), QStringLiteral("ID"), QString(), {}, 10);
        first = pager.page(1);
        second = pager.page(2);
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->rowCount(), 10);
    EXPECT_EQ(first->text(QStringLiteral("ID")), QStringLiteral("k001"));
    second->seek(9);
    EXPECT_EQ(second->text(QStringLiteral("id")), QStringLiteral("k020"));
    EXPECT_EQ(second->value(QStringLiteral("N")).toLongLong(), 20);
    EXPECT_THROW(first->open(), Error);  // the rows alone cannot run again
}
