/*
 * Checks that a RowMap of Rec turns records into statement parameters and result rows back into
 * records. Insert and update statements are built from the map's column names, parameters and
 * assignments, then bound from a record. Rows are read back through readAll, and the tests check
 * stored types, NULL handling, conversion of mismatched values, lookup by name and errors. A
 * ColumnType specialisation lets a value type of the test's own take part like the built-in ones.
 * Each test gets a fresh table R in its own temporary folder.
 */
#include "qx/db/RowMap.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qx::db;

namespace {

// A value type of the test's own, stored as whole hundredths in an integer column.
struct Hundredths {
    qint64 n = 0;
};

}  // namespace

// With this specialisation the map can store Hundredths: reading takes the column's integer, while
// binding and value both use n, so the column holds the count of hundredths.
template <>
struct qx::db::ColumnType<Hundredths> {
    static Hundredths read(const Query &q, const QString &column) { return {q.integer(column)}; }
    static void bind(Query &q, const QString &param, const Hundredths &v) { q.bind(param, v.n); }
    static QVariant value(const Hundredths &v) { return v.n; }
};

namespace {

struct Rec {
    QString code;
    qint64 count = 0;
    int flag = 0;
    double rate = 0;
    std::optional<QString> note;
    Hundredths amount;
};

// The map is a function-local static, built on the first call and shared by every test. insert
// pairs names() with parameters() by position, so both must list the columns in the same order.
const RowMap<Rec> &recColumns() {
    static const RowMap<Rec> map{{"CODE", &Rec::code}, {"CNT", &Rec::count}, {"FLAG", &Rec::flag},
                                 {"RATE", &Rec::rate}, {"NOTE", &Rec::note}, {"AMOUNT", &Rec::amount}};
    return map;
}

class RowMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn.open(dir.path() + QStringLiteral("/r.db"), QString(), Connection::CreateIfMissing);
        // The NOCASE collation on CODE is what lets the update's key "B2" match the stored "b2",
        // so that exec reports one changed row.
        conn.execScript(QStringLiteral("CREATE TABLE R (CODE TEXT COLLATE NOCASE, CNT INTEGER, FLAG INTEGER, "
                                       "RATE REAL, NOTE TEXT COLLATE NOCASE, AMOUNT INTEGER);"));
    }
    void insert(const Rec &r) {
        Query q(conn,
                QStringLiteral("insert into R (%1) values (%2)").arg(recColumns().names(), recColumns().parameters()));
        recColumns().bind(q, r);
        q.exec();
    }
    std::vector<Rec> all() {
        // Ordering by rowid returns rows in insertion order, so rows[0] is the first record
        // inserted.
        Query q(conn, QStringLiteral("select * from R order by rowid"));
        return recColumns().readAll(q);
    }
    QTemporaryDir dir;
    Connection conn;
};

}  // namespace

TEST_F(RowMapTest, RecordsGoInAndComeBackWithTheirTypes) {
    // The count 9000000000 is beyond 32 bits, which checks that count keeps its qint64 value. The
    // empty note is an empty text, not nullopt.
    insert({QStringLiteral("a1"), 9000000000LL, 2, 0.125, QStringLiteral(""), {12345}});
    insert({QStringLiteral("b2"), -1, 0, 1.5, std::nullopt, {0}});
    const std::vector<Rec> rows = all();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, QStringLiteral("a1"));
    EXPECT_EQ(rows[0].count, 9000000000LL);
    EXPECT_EQ(rows[0].flag, 2);
    EXPECT_DOUBLE_EQ(rows[0].rate, 0.125);
    ASSERT_TRUE(rows[0].note.has_value());  // an empty text is not NULL
    EXPECT_EQ(*rows[0].note, QString());
    EXPECT_EQ(rows[0].amount.n, 12345);
    EXPECT_EQ(rows[1].count, -1);
    EXPECT_FALSE(rows[1].note.has_value());
    // Each value was bound with its type, and the empty note as text.
    Query types(conn, QStringLiteral("select typeof(CODE), typeof(CNT), typeof(RATE), typeof(NOTE), typeof(AMOUNT) "
                                     "from R order by rowid"));
    // open puts the query on the first row; next moves it to the second, whose nullopt note was
    // bound as NULL.
    types.open();
    EXPECT_EQ(types.text(0) + types.text(1) + types.text(2) + types.text(3) + types.text(4),
              QStringLiteral("textintegerrealtextinteger"));
    types.next();
    EXPECT_EQ(types.text(3), QStringLiteral("null"));

    // An update through the same table, keyed by a parameter of its own.
    Rec changed = rows[1];
    changed.note = QStringLiteral("n");
    changed.flag = 7;
    // KEY is not one of the map's columns, so it is bound separately after the map has bound its
    // own parameters.
    Query upd(conn, QStringLiteral("update R set %1 where CODE=:KEY").arg(recColumns().assignments()));
    recColumns().bind(upd, changed);
    EXPECT_EQ(upd.bind(QStringLiteral("KEY"), QStringLiteral("B2")).exec(), 1);
    const std::vector<Rec> after = all();
    EXPECT_EQ(after[1].note.value_or(QStringLiteral("?")), QStringLiteral("n"));
    EXPECT_EQ(after[1].flag, 7);
    EXPECT_EQ(after[0].flag, 2);
}

TEST_F(RowMapTest, NullsAndStrayTextReadAsTheQueryReadsThem) {
    // The second row holds values of the wrong types: " 42 " reads as 42, 3.9 as the flag 3, "2.5"
    // as 2.5, and the number 7 as the note "7".
    conn.execScript(QStringLiteral("insert into R (CODE, CNT, FLAG, RATE, NOTE, AMOUNT) "
                                   "values (NULL, NULL, 'x', NULL, NULL, NULL);"
                                   "insert into R (CODE, CNT, FLAG, RATE, NOTE, AMOUNT) "
                                   "values (12, ' 42 ', 3.9, '2.5', 7, 1);"));
    const std::vector<Rec> rows = all();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, QString());
    EXPECT_EQ(rows[0].count, 0);
    EXPECT_EQ(rows[0].flag, 0);
    EXPECT_EQ(rows[0].rate, 0.0);
    EXPECT_FALSE(rows[0].note.has_value());
    EXPECT_EQ(rows[1].code, QStringLiteral("12"));
    EXPECT_EQ(rows[1].count, 42);
    EXPECT_EQ(rows[1].flag, 3);
    EXPECT_DOUBLE_EQ(rows[1].rate, 2.5);
    EXPECT_EQ(rows[1].note.value_or(QString()), QStringLiteral("7"));

    // As values: NULL is an invalid variant, a value keeps its type.
    const auto &cols = recColumns().columns();
    // "note" finds the column named NOTE, so the lookup ignores case; an unknown name gives -1.
    const int note = recColumns().indexOf(QStringLiteral("note"));
    ASSERT_GE(note, 0);
    EXPECT_FALSE(cols[size_t(note)].value(rows[0]).isValid());
    EXPECT_EQ(cols[size_t(note)].value(rows[1]).toString(), QStringLiteral("7"));
    EXPECT_EQ(cols[size_t(recColumns().indexOf(QStringLiteral("CNT")))].value(rows[1]).toLongLong(), 42);
    EXPECT_EQ(recColumns().indexOf(QStringLiteral("NOPE")), -1);
}

TEST_F(RowMapTest, AResultWithoutAColumnOfTheTableIsAnError) {
    insert({QStringLiteral("a"), 1, 1, 1, std::nullopt, {1}});
    Query q(conn, QStringLiteral("select CODE, CNT from R"));
    q.open();
    // The result lacks most of the map's columns, so reading a record throws.
    EXPECT_THROW(recColumns().read(q), Error);
    // A statement that does not declare every column's parameter refuses the record.
    Query ins(conn, QStringLiteral("insert into R (CODE) values (:CODE)"));
    // The statement declares only :CODE, so binding the whole record throws.
    EXPECT_THROW(recColumns().bind(ins, Rec{}), Error);
}
