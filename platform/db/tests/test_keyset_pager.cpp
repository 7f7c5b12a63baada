// Keyset pages: one pass sets the pager up, every page reads its own rows after the key that
// ends the page before it; the pages together are the rows of the condition in key order.
#include "qx/db/KeysetPager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
            if (p.pageSize() > 0) EXPECT_LE(q->rowCount(), p.pageSize());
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

TEST_F(KeysetPagerTest, ALaterPageIsReadWithoutThePagesBeforeIt) {
    const KeysetPager pager(conn, QStringLiteral("T"), QStringLiteral("ID"), QStringLiteral("t.G = :G"),
                            {{QStringLiteral("G"), QStringLiteral("a")}}, 8);
    // A row written before the last page is read still shows there, on the page its key falls in.
    Query(conn, QStringLiteral("insert into T (ID,G,N) values ('k0465','a',0)")).exec();
    auto last = pager.page(4);
    ASSERT_TRUE(last);
    QStringList keys;
    for (; !last->eof(); last->next()) keys << last->text(QStringLiteral("ID"));
    EXPECT_EQ(keys.first(), QStringLiteral("k037"));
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
