// The stock book over a copy of the empty invoice database: bookings in and out as a table of
// cases, the selling list in use, and the failures that must leave the book as it was.
#include "test_invoice_fixture.h"

#include "qx/common/InvoiceAccount.h"

using namespace qx::common;

namespace {

// Kind code given to every booking unless a case names its own, as "other kind code" does with
// P2222.
const QString K = QStringLiteral("P1111");
// Invoice code that rows() prints bare; rows under any other code get a "code/" prefix, so a case
// that writes to the wrong code shows up in the comparison.
const QString C = QStringLiteral("144001100001");

// One stock row to seed before a case; the count is stored as given, so it may differ from last −
// first + 1, as in the "count in other units" cases.
struct Row {
    QString first, last;
    qint64 count;
    int useFlag = 1;
    QString code = C;
};

// Picks which of f_accountin, f_accountout and f_accountoutNoCheck the loop below calls.
enum class Op { In, Out, OutNoCheck };

// One table row: the stock to seed, the call and its arguments, the return code expected and the
// whole book expected afterwards.
struct Case {
    const char *name;
    std::vector<Row> before;
    Op op;
    QString kind, code, first, last;
    qint64 count;
    int expected;
    QStringList after;  // "first-last:count" in number order; rows of another code carry "code/"
};

// Every number in these tests goes through the class's own formatter, so stored text and expected
// text stay alike; "numbers kept as 8 digits" expects "5" and " 9 " to come back in this form.
QString n8(int n) { return T_InvoiceAccount::toNumberText(n); }
// Builds one expected line of rows(), e.g. r(2, 100, 99) for the range left after booking out
// number 1 of 1..100.
QString r(int a, int b, qint64 count) { return n8(a) + '-' + n8(b) + ':' + QString::number(count); }

class StockBook : public InvoiceFixture {
protected:
    // Dumps the whole book as text so one comparison checks every row, including rows that should
    // have been left untouched.
    QStringList rows() {
        QStringList out;
        // Start numbers are sorted as integers, not as text: "9999990" must come before
        // "09999999", which text order would reverse.
        qx::db::Query q(inv(), QStringLiteral("select * from CN_STOREBOOK order by INVOICE_CODE, "
                                              "CAST(INVOICE_STARTCODE AS INTEGER)"));
        for (q.open(); !q.eof(); q.next()) {
            const QString code = q.text(QStringLiteral("INVOICE_CODE"));
            out << (code == C ? QString() : code + '/') + q.text(QStringLiteral("INVOICE_STARTCODE")) + '-' +
                       q.text(QStringLiteral("INVOICE_ENDCODE")) + ':' + q.text(QStringLiteral("INVOICE_NUM"));
        }
        return out;
    }
    QString current() { return scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(); }
    QString useSign() { return scalar(QStringLiteral("select CNSL_USESIGN from CN_SELLLIST")).toString(); }
    // Next-key counter, read back as text to check how far drawing a new key moved it.
    QString counter() { return scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CSB_VOUCHERNUM'")).toString(); }
};

}  // namespace

TEST_F(StockBook, BookingsAsATableOfCases) {
    // Return codes the cases rely on: 0 success, 1 empty kind, 2 blank code (a single space
    // counts), 3 last before first, 4 empty first, 5 empty last, 6 zero count, 9 nothing matching
    // in stock, 11 count above the row's, 13 count not whole per number, 14 booking in over
    // existing stock of any use flag. Every failing case expects the seeded rows unchanged.
    const std::vector<Case> cases = {
        // Booking out
        {"first number of a range", {{n8(1), n8(100), 100}}, Op::Out, K, C, n8(1), n8(1), 1, 0, {r(2, 100, 99)}},
        {"middle number splits the range", {{n8(1), n8(100), 100}}, Op::Out, K, C, n8(50), n8(50), 1, 0,
         {r(1, 49, 49), r(51, 100, 50)}},
        {"last number of a range", {{n8(1), n8(100), 100}}, Op::Out, K, C, n8(100), n8(100), 1, 0, {r(1, 99, 99)}},
        {"only number deletes the row", {{n8(7), n8(7), 1}}, Op::Out, K, C, n8(7), n8(7), 1, 0, {}},
        {"a whole range", {{n8(1), n8(100), 100}}, Op::Out, K, C, n8(1), n8(100), 100, 0, {}},
        {"several numbers at the start", {{n8(1), n8(100), 100}}, Op::Out, K, C, n8(1), n8(10), 10, 0,
         {r(11, 100, 90)}},
        {"around 09999999/10000000", {{n8(9999990), n8(10000010), 21}}, Op::Out, K, C, n8(10000000), n8(10000000), 1,
         0, {r(9999990, 9999999, 10), r(10000001, 10000010, 10)}},
        {"09999999 at the start", {{n8(9999999), n8(10000005), 7}}, Op::Out, K, C, n8(9999999), n8(9999999), 1, 0,
         {r(10000000, 10000005, 6)}},
        {"numbers of other widths compare as numbers", {{QStringLiteral("9999990"), n8(10000010), 21}}, Op::Out, K, C,
         QStringLiteral("10000000"), QStringLiteral("10000000"), 1, 0,
         {QStringLiteral("9999990-09999999:10"), r(10000001, 10000010, 10)}},
        {"count larger than the range's count", {{n8(1), n8(100), 5}}, Op::Out, K, C, n8(1), n8(10), 6, 11,
         {r(1, 100, 5)}},
        {"count leaving no whole number per unit", {{n8(1), n8(100), 100}}, Op::Out, K, C, n8(50), n8(50), 2, 13,
         {r(1, 100, 100)}},
        {"number not in stock", {{n8(1), n8(100), 100}}, Op::Out, K, C, n8(200), n8(200), 1, 9, {r(1, 100, 100)}},
        {"other kind code", {{n8(1), n8(100), 100}}, Op::Out, QStringLiteral("P2222"), C, n8(5), n8(5), 1, 9,
         {r(1, 100, 100)}},
        {"other use flag", {{n8(1), n8(100), 100, 2}}, Op::Out, K, C, n8(5), n8(5), 1, 9, {r(1, 100, 100)}},
        {"two rows are not one range", {{n8(1), n8(10), 10}, {n8(11), n8(20), 10}}, Op::Out, K, C, n8(5), n8(15), 11,
         9, {r(1, 10, 10), r(11, 20, 10)}},
        {"empty kind", {}, Op::Out, QString(), C, n8(1), n8(1), 1, 1, {}},
        {"empty kind and code", {}, Op::Out, QString(), QString(), n8(1), n8(1), 1, 1, {}},
        {"empty code", {}, Op::Out, K, QStringLiteral(" "), n8(1), n8(1), 1, 2, {}},
        {"empty first", {}, Op::Out, K, C, QString(), n8(1), 1, 4, {}},
        {"empty last", {}, Op::Out, K, C, n8(1), QString(), 1, 5, {}},
        {"count zero", {}, Op::Out, K, C, n8(1), n8(1), 0, 6, {}},
        {"last before first", {}, Op::Out, K, C, n8(10), QStringLiteral("9"), 1, 3, {}},

        // Booking in
        {"into an empty book", {}, Op::In, K, C, n8(1), n8(100), 100, 0, {r(1, 100, 100)}},
        {"after a range", {{n8(1), n8(100), 100}}, Op::In, K, C, n8(101), n8(200), 100, 0, {r(1, 200, 200)}},
        {"before a range", {{n8(101), n8(200), 100}}, Op::In, K, C, n8(1), n8(100), 100, 0, {r(1, 200, 200)}},
        {"closing the gap leaves one row", {{n8(1), n8(100), 100}, {n8(201), n8(300), 100}}, Op::In, K, C, n8(101),
         n8(200), 100, 0, {r(1, 300, 300)}},
        {"touching at 09999999/10000000", {{n8(9999990), n8(9999999), 10}}, Op::In, K, C, n8(10000000), n8(10000010),
         11, 0, {r(9999990, 10000010, 21)}},
        {"numbers kept as 8 digits", {}, Op::In, K, C, QStringLiteral("5"), QStringLiteral(" 9 "), 5, 0, {r(5, 9, 5)}},
        {"overlapping the end", {{n8(1), n8(100), 100}}, Op::In, K, C, n8(50), n8(150), 101, 14, {r(1, 100, 100)}},
        {"inside a range", {{n8(1), n8(100), 100}}, Op::In, K, C, n8(10), n8(20), 11, 14, {r(1, 100, 100)}},
        {"covering a range", {{n8(10), n8(20), 11}}, Op::In, K, C, n8(1), n8(100), 100, 14, {r(10, 20, 11)}},
        {"overlapping a range of another use flag", {{n8(1), n8(100), 100, 2}}, Op::In, K, C, n8(50), n8(60), 11, 14,
         {r(1, 100, 100)}},
        {"no merge across invoice codes", {{n8(1), n8(100), 100, 1, QStringLiteral("OTHER")}}, Op::In, K, C, n8(101),
         n8(200), 100, 0, {r(101, 200, 100), QStringLiteral("OTHER/") + r(1, 100, 100)}},
        {"book in with an empty last", {}, Op::In, K, C, n8(1), QString(), 1, 5, {}},

        // Taking out without checks
        {"no-check: a range inside", {{n8(40), n8(60), 21}}, Op::OutNoCheck, K, C, n8(1), n8(100), 1, 0, {}},
        {"no-check: from the start", {{n8(1), n8(100), 100}}, Op::OutNoCheck, K, C, n8(1), n8(10), 1, 0,
         {r(11, 100, 90)}},
        {"no-check: to the end", {{n8(1), n8(100), 100}}, Op::OutNoCheck, K, C, n8(91), n8(100), 1, 0, {r(1, 90, 90)}},
        {"no-check: split", {{n8(1), n8(100), 100}}, Op::OutNoCheck, K, C, n8(40), n8(60), 1, 0,
         {r(1, 39, 39), r(61, 100, 40)}},
        {"no-check: holds the first number only", {{n8(1), n8(50), 50}}, Op::OutNoCheck, K, C, n8(40), n8(60), 1, 0,
         {r(1, 39, 39)}},
        {"no-check: holds the last number only", {{n8(50), n8(100), 51}}, Op::OutNoCheck, K, C, n8(40), n8(60), 1, 0,
         {r(61, 100, 40)}},
        {"no-check: several ranges", {{n8(1), n8(10), 10}, {n8(20), n8(30), 11}, {n8(40), n8(50), 11}},
         Op::OutNoCheck, K, C, n8(5), n8(45), 1, 0, {r(1, 4, 4), r(46, 50, 5)}},
        {"no-check: a count in other units drops by the count", {{n8(1), n8(100), 10}}, Op::OutNoCheck, K, C, n8(1),
         n8(10), 1, 0, {r(11, 100, 9)}},
        {"no-check: nothing in stock", {{n8(1), n8(10), 10}}, Op::OutNoCheck, K, C, n8(20), n8(30), 1, 9,
         {r(1, 10, 10)}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty book; keys V1, V2, … are reused per case, which is why
        // the table clears rather than accumulates.
        exec(QStringLiteral("delete from CN_STOREBOOK"));
        int v = 0;
        for (const Row &row : c.before)
            stock(QStringLiteral("V%1").arg(++v), K, row.code, row.first, row.last, row.count, row.useFlag);
        // The call runs inside a transaction that is committed only after the checks, so rows()
        // sees the uncommitted writes on the same connection.
        qx::db::Transaction t(inv());
        T_InvoiceAccount account(inv());
        // Starts at −1 so a switch that matched no case would fail the comparison instead of
        // passing as 0.
        int rc = -1;
        switch (c.op) {
        case Op::In:
            rc = account.f_accountin(c.kind, c.code, c.first, c.last, c.count, QString(), QStringLiteral("0"), 0, 1);
            break;
        case Op::Out:
            rc = account.f_accountout(c.kind, c.code, c.first, c.last, c.count, QString(), QStringLiteral("0"), 0, 1);
            break;
        case Op::OutNoCheck:
            rc = account.f_accountoutNoCheck(c.kind, c.code, c.first, c.last, c.count, QString(), QStringLiteral("0"), 0, 1);
            break;
        }
        EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(rows(), c.after);
        // After commit, the check below also covers rows split off during the call, which need a
        // freshly drawn key.
        t.commit();
        // Every row has a key.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_STOREBOOK where ifnull(CNS_VOUCHERNUM,'')=''")).toInt(), 0);
    }
}

// Booking out 50 from 1..100 shortens the OLD row to 1..49 and writes 51..100 under a key drawn
// from the counter.
TEST_F(StockBook, SplitKeepsTheOldKeyAndDrawsANewOne) {
    stock(QStringLiteral("OLD"), K, C, n8(1), n8(100), 100);
    T_InvoiceAccount account(inv());
    ASSERT_EQ(account.f_accountout(K, C, n8(50), n8(50), 1, QString(), QStringLiteral("0"), 0, 1), 0);
    EXPECT_EQ(scalar(QStringLiteral("select INVOICE_ENDCODE from CN_STOREBOOK where CNS_VOUCHERNUM='OLD'")).toString(), n8(49));
    EXPECT_EQ(scalar(QStringLiteral("select INVOICE_STARTCODE from CN_STOREBOOK where CNS_VOUCHERNUM='000000000000001'")).toString(),
              n8(51));
    // Drawing the key leaves the counter at "2"; the new key is "000000000000001", the counter
    // value as 15-digit text.
    EXPECT_EQ(counter(), QStringLiteral("2"));

    // Merging the number back in leaves one row under the following range's key.
    ASSERT_EQ(account.f_accountin(K, C, n8(50), n8(50), 1, QString(), QStringLiteral("0"), 0, 1), 0);
    EXPECT_EQ(rows(), QStringList{r(1, 100, 100)});
    EXPECT_EQ(scalar(QStringLiteral("select CNS_VOUCHERNUM from CN_STOREBOOK")).toString(), QStringLiteral("000000000000001"));
}

// Without the counter row no new key can be drawn: a split and a booking in that touches no
// existing range must both fail and write nothing.
TEST_F(StockBook, ACounterThatCannotBeDrawnWritesNothing) {
    stock(QStringLiteral("OLD"), K, C, n8(1), n8(100), 100);
    exec(QStringLiteral("delete from CN_SYSPARAM where CST_NAME='CSB_VOUCHERNUM'"));
    T_InvoiceAccount account(inv());
    EXPECT_EQ(account.f_accountout(K, C, n8(50), n8(50), 1, QString(), QStringLiteral("0"), 0, 1),
              T_InvoiceAccount::TakeOutFailed);
    // 300..400 neither touches nor overlaps 1..100, so booking it in needs a new row and therefore
    // a new key.
    EXPECT_EQ(account.f_accountin(K, C, n8(300), n8(400), 101, QString(), QStringLiteral("0"), 0, 1),
              T_InvoiceAccount::RecordNotBuilt);
    EXPECT_EQ(rows(), QStringList{r(1, 100, 100)});

    // A counter that holds text which is not a number fails the same way as a missing one.
    exec(QStringLiteral("insert into CN_SYSPARAM (CST_NAME, CST_VALUE) values ('CSB_VOUCHERNUM', 'x')"));
    EXPECT_EQ(account.f_accountin(K, C, n8(300), n8(400), 101, QString(), QStringLiteral("0"), 0, 1),
              T_InvoiceAccount::RecordNotBuilt);
    EXPECT_EQ(rows(), QStringList{r(1, 100, 100)});
}

// Unlike the empty-field checks, number text that is not a number raises qx::db::Error instead of
// returning a code, and the book stays as it was.
TEST_F(StockBook, ANumberThatIsNotANumberRaises) {
    stock(QStringLiteral("V1"), K, C, n8(1), n8(100), 100);
    T_InvoiceAccount account(inv());
    EXPECT_THROW(account.f_accountout(K, C, QStringLiteral("12a"), QStringLiteral("12a"), 1, QString(), QString(), 0, 1),
                 qx::db::Error);
    // "1e3" is rejected too, not read as 1000.
    EXPECT_THROW(account.f_accountin(K, C, QStringLiteral("1e3"), n8(2000), 1, QString(), QString(), 0, 1), qx::db::Error);
    EXPECT_EQ(rows(), QStringList{r(1, 100, 100)});
}

// f_updateaccount reports false when its write matches no row, here a key that is not in the book,
// for ACTION "2" and "3" alike.
TEST_F(StockBook, AWriteThatChangesNoRowFails) {
    T_InvoiceAccount account(inv());
    TInvoiceArray gone(1);
    gone[0].INVOICE_CODE = C;
    gone[0].CNS_VOUCHERNUM = QStringLiteral("NOT-THERE");
    gone[0].ACTION = QStringLiteral("2");
    EXPECT_FALSE(account.f_updateaccount(gone, 0, 1));
    gone[0].ACTION = QStringLiteral("3");
    EXPECT_FALSE(account.f_updateaccount(gone, 0, 1));
    // With the second argument 1 the result is false as well, though here no row would match
    // anyway.
    EXPECT_FALSE(account.f_updateaccount(gone, 1, 1));  // writing suppressed
}

TEST_F(StockBook, SellingListFollowsTheStock) {
    // The stock ranges, the selling list's first and last number, the number booked out (also its
    // current number), and the current number and use sign expected after the booking.
    struct Advance {
        const char *name;
        std::vector<std::pair<int, int>> stockRanges;  // in insertion order
        int listFirst, listLast, bookOut;
        QString current, useSign;
    };
    // After booking out the current number, the list moves to the lowest in-stock number inside it
    // and the sign becomes "2"; when no stock is left inside the list, the current number stays
    // and the sign becomes "3".
    const std::vector<Advance> cases = {
        {"next number still in stock", {{1, 100}}, 1, 100, 1, n8(2), QStringLiteral("2")},
        {"past numbers already used", {{1, 1}, {5, 10}}, 1, 10, 1, n8(5), QStringLiteral("2")},
        {"lowest range inside the list, not the first stored", {{1, 1}, {8, 10}, {3, 4}}, 1, 10, 1, n8(3),
         QStringLiteral("2")},
        {"last number of the list", {{10, 10}}, 1, 10, 10, n8(10), QStringLiteral("3")},
        {"stock left only outside the list", {{1, 1}, {20, 30}}, 1, 10, 1, n8(1), QStringLiteral("3")},
    };
    for (const Advance &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from CN_STOREBOOK"));
        exec(QStringLiteral("delete from CN_SELLLIST"));
        int v = 0;
        // Each range is stored with its full count, b − a + 1, so a single number can be booked
        // out of it.
        for (auto [a, b] : c.stockRanges) stock(QStringLiteral("V%1").arg(++v), K, C, n8(a), n8(b), b - a + 1);
        sellList(QStringLiteral("S1"), K, C, n8(c.listFirst), n8(c.listLast), n8(c.bookOut));
        T_InvoiceAccount account(inv());
        EXPECT_EQ(account.f_accountout(K, C, n8(c.bookOut), n8(c.bookOut), 1, QString(), QStringLiteral("0"), 0, 1), 0);
        EXPECT_EQ(current(), c.current);
        EXPECT_EQ(useSign(), c.useSign);
    }
}

// f_SetNewaccount keeps the list's current number when it is in stock, moves it to the lowest
// in-stock number inside the list otherwise (both return 1), and returns 2 with use sign "3" when
// the list has no stock left.
TEST_F(StockBook, SetNewaccountKeepsMovesOrFinishes) {
    stock(QStringLiteral("V1"), K, C, n8(5), n8(10), 6);
    sellList(QStringLiteral("S1"), K, C, n8(1), n8(10), n8(1));
    T_InvoiceAccount account(inv());
    EXPECT_EQ(account.f_SetNewaccount(K, C, n8(7), n8(7), 1, 0, 1), 1);
    EXPECT_EQ(current(), n8(7));  // in stock: kept
    // Unpadded "2" is accepted; 2 is not in stock 5..10, so the current number moves to 5.
    EXPECT_EQ(account.f_SetNewaccount(K, C, QStringLiteral("2"), QStringLiteral("2"), 1, 0, 1), 1);
    EXPECT_EQ(current(), n8(5));  // moved to the stock inside the list
    exec(QStringLiteral("delete from CN_STOREBOOK"));
    EXPECT_EQ(account.f_SetNewaccount(K, C, n8(5), n8(5), 1, 0, 1), 2);
    EXPECT_EQ(useSign(), QStringLiteral("3"));
    // Text that is not a number raises, as in the booking calls.
    EXPECT_THROW(account.f_SetNewaccount(K, C, QStringLiteral("x"), n8(5), 1, 0, 1), qx::db::Error);
}

// V3 has use flag 2 and is left out of every count and lookup below.
TEST_F(StockBook, CountsAndLookups) {
    stock(QStringLiteral("V1"), K, C, n8(1), n8(10), 10);
    stock(QStringLiteral("V2"), K, C, n8(20), n8(30), 11);
    stock(QStringLiteral("V3"), K, C, n8(40), n8(50), 11, 2);
    T_InvoiceAccount account(inv());
    // Counts the stocked numbers inside the range, not the rows: 5..25 holds 5..10 (6) and 20..25
    // (6), giving 12.
    EXPECT_EQ(account.f_getOutSectionAccount(K, C, n8(5), n8(25)), 12);
    EXPECT_EQ(account.f_getOutSectionAccount(K, C, n8(11), n8(19)), 0);
    // 1..100 covers all three rows but counts only 10 + 11 = 21, since V3 has use flag 2.
    EXPECT_EQ(account.f_getOutSectionAccount(K, C, n8(1), n8(100)), 21);  // use flag 1 only
    // 25 lies in V2, which comes back with its stored count of 11.
    const TInvoiceArray found = account.f_getoutaccount(K, C, n8(25), n8(25), 1, 0, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].CNS_VOUCHERNUM, QStringLiteral("V2"));
    EXPECT_EQ(found[0].INVOICE_NUM, 11);
    // With the suppressing argument set to 1, the lookup returns nothing.
    EXPECT_TRUE(account.f_getoutaccount(K, C, n8(25), n8(25), 1, 1, 1).empty());  // suppressed
    // 9..21 spans V1 and V2, and the checked lookup wants the whole range in one row; the
    // unchecked one returns both rows.
    EXPECT_TRUE(account.f_getoutaccount(K, C, n8(9), n8(21), 1, 0, 1).empty());
    EXPECT_EQ(account.f_getoutaccountNocheck(K, C, n8(9), n8(21), 1, 0, 1).size(), 2u);

    // Expected results: 5..10 passes inside 1..100, and an end of 101 fails it; a first value of
    // "0" passes even though 7..9 lies outside 0..5.
    EXPECT_TRUE(account.f_getoutingrec(QStringLiteral("0"), n8(5), n8(7), n8(9)));
    EXPECT_TRUE(account.f_getoutingrec(n8(1), n8(100), n8(5), n8(10)));
    EXPECT_FALSE(account.f_getoutingrec(n8(1), n8(100), n8(5), n8(101)));

    // 25 is in stock and gives 1; 15 falls in the gap between V1 and V2 and gives 0, and so does
    // "abc", which here returns 0 instead of raising.
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(K, C, n8(25), inv()), 1);
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(K, C, n8(15), inv()), 0);
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(K, C, QStringLiteral("abc"), inv()), 0);
}

// The static shortcuts take no connection argument, yet their writes follow the fixture's inv()
// transaction, as the rollback below shows.
TEST_F(StockBook, SingleNumberShortcutsRunOnTheInvoiceConnection) {
    stock(QStringLiteral("V1"), K, C, n8(1), n8(100), 100);
    sellList(QStringLiteral("S1"), K, C, n8(1), n8(100), n8(50));
    {
        // The transaction is destroyed without commit, so the booking out and the list's move to
        // 51 are undone.
        qx::db::Transaction t(inv());
        EXPECT_EQ(TInvoiceCommonClass::InvoiceAcountOut(K, C, n8(50), QStringLiteral("23")), 0);
        // The caller rolls back: nothing stays.
    }
    EXPECT_EQ(rows(), QStringList{r(1, 100, 100)});
    EXPECT_EQ(current(), n8(50));

    qx::db::Transaction t(inv());
    // Booked out inside a transaction that will commit, the current number moves from 50 to 51,
    // the next number in stock.
    EXPECT_EQ(TInvoiceCommonClass::InvoiceAcountOut(K, C, n8(50), QStringLiteral("23")), 0);
    EXPECT_EQ(current(), n8(51));
    // Booking 50 back in merges 1..49 and 51..100 into one row again.
    EXPECT_EQ(TInvoiceCommonClass::InvocieAcountIn(K, C, n8(50), QStringLiteral("23")), 0);
    t.commit();
    EXPECT_EQ(rows(), QStringList{r(1, 100, 100)});
}
