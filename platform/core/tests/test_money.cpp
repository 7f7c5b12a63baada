/*
 * Tests how Money and Decimal read text, round and write amounts. Money holds a whole count of
 * units, and the tables fix a unit as one ten-thousandth: fromString("123") gives 1230000.
 * fromString, fromDouble and fromVariant each produce that count, and toString, rounded and
 * toCapital all work from it. Decimal keeps the exact digits of its text through +, - and *, and
 * is rounded once at the end by a chosen RoundMode, while roundDecimal rounds plain doubles. Each
 * test builds its own values and shares no state with the others.
 */
#include "qx/Decimal.h"
#include "qx/Money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

using namespace qx;

// One row per input: whether it should be accepted, and the units expected (0 for any refused
// text).
TEST(Money, ReadsTextExactly) {
    struct Case {
        const char *text;
        bool ok;
        qint64 units;
    } cases[] = {
        {"", true, 0},           {"  ", true, 0},          {"123", true, 1230000},   {"-12.5", true, -125000},
        {"+0.0001", true, 1},    {".5", true, 5000},       {"7.", true, 70000},      {"1.23456", true, 12346},
        {"1.23454", true, 12345}, {"-0.00005", true, -1},  {"0.00004999", true, 0},  {"12345678901234.9999", true, 123456789012349999},
        {"123456789012345", false, 0}, {"1,000", false, 0}, {"1e5", false, 0},        {"abc", false, 0},
        {"-", false, 0},         {".", false, 0},          {"1.2.3", false, 0},      {"١٢", false, 0},
    };
    for (const Case &c : cases) {
        // Seeded with the opposite of the expected flag, so the check passes only if fromString
        // actually writes ok.
        bool ok = !c.ok;
        // A fifth decimal rounds half away from zero: "1.23456" gives 12346, "-0.00005" gives -1,
        // and "0.00004999" gives 0. Fourteen integer digits are accepted and fifteen are refused.
        // Separators, exponents and digits outside 0-9 are refused too.
        EXPECT_EQ(Money::fromString(QString::fromUtf8(c.text), &ok).units, c.units) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

// plain is the shortest text with trailing zero decimals dropped; four, two and none are the texts
// at 4, 2 and 0 decimals.
TEST(Money, WritesWithTheDecimalsAskedRoundingHalfAwayFromZero) {
    struct Case {
        qint64 units;
        const char *plain, *four, *two, *none;
    } cases[] = {
        {123450, "12.345", "12.3450", "12.35", "12"},
        {-123450, "-12.345", "-12.3450", "-12.35", "-12"},
        {125000, "12.5", "12.5000", "12.50", "13"},
        {-125000, "-12.5", "-12.5000", "-12.50", "-13"},
        {-1, "-0.0001", "-0.0001", "0.00", "0"},
        {0, "0", "0.0000", "0.00", "0"},
        {10050, "1.005", "1.0050", "1.01", "1"},
        {99995, "9.9995", "9.9995", "10.00", "10"},
    };
    for (const Case &c : cases) {
        const Money m = Money::fromUnits(c.units);
        EXPECT_EQ(m.toString(), QLatin1String(c.plain)) << c.units;
        EXPECT_EQ(m.toString4(), QLatin1String(c.four)) << c.units;
        // Rounding happens in the writing and can carry: 99995 (9.9995) becomes "10.00". A result
        // of zero carries no minus sign, so -1 becomes "0.00".
        EXPECT_EQ(m.toString(2), QLatin1String(c.two)) << c.units;
        EXPECT_EQ(m.toString(0), QLatin1String(c.none)) << c.units;
    }
    // rounded keeps the four-decimal scale: 10050 (1.005) rounds at two decimals to 10100 (1.01).
    EXPECT_EQ(Money::fromUnits(10050).rounded(2).units, 10100);
    EXPECT_EQ(Money::fromUnits(-10050).rounded(2).units, -10100);
    EXPECT_EQ(Money::fromUnits(-10049).rounded(2).units, -10000);
    // 14999 is 1.4999, below the half, so it goes down to 10000 at no decimals.
    EXPECT_EQ(Money::fromUnits(14999).rounded(0).units, 10000);
    // Rounding at four decimals leaves the units as they are.
    EXPECT_EQ(Money::fromUnits(12345).rounded(4).units, 12345);
}

// A computed amount is rounded once, at the decimals wanted, on the decimal value the double stands
// for: a product lying in [x.xx495, x.xx500) stays down even though four decimals would make it a tie.
TEST(Money, ComputedAmountsAreRoundedOnceAtTheWantedDecimals) {
    // Branch 1 of two with incomes 9 and 209 and equal wages and assets: 9/218 × 35 + 17.5 + 15
    // = 33.944954…%; of a share of 1000 that is 339.40, of 1,000,000 it is 339,400.00.
    const double ratio = 9.0 / 218.0 * 35 + 0.5 * 35 + 0.5 * 30;
    // away is the result with the default tie, and even is the result with Money::Tie::ToEven.
    const struct {
        double v;
        int decimals;
        const char *away, *even;
    } cases[] = {
        {16.5 * 0.0003, 2, "0.00", "0.00"},   // the decimal 0.00495
        {4.95 * 0.001, 2, "0.00", "0.00"},    // the decimal 0.00495
        {ratio, 2, "33.94", "33.94"},
        {1000 * 33.94 / 100, 2, "339.40", "339.40"},
        {1000000 * 33.94 / 100, 2, "339400.00", "339400.00"},
        {2.004951, 2, "2.00", "2.00"},        // 2.0050 at four decimals
        {-0.014951, 2, "-0.01", "-0.01"},
        {0.0049999, 2, "0.00", "0.00"},
        {1.005, 2, "1.01", "1.00"},           // typed ties are ties
        {-1.005, 2, "-1.01", "-1.00"},
        {1.015, 2, "1.02", "1.02"},
        {2.675, 2, "2.68", "2.68"},
        {1.1, 2, "1.10", "1.10"},
        {0.1 + 0.2, 2, "0.30", "0.30"},
        {0.00015, 4, "0.0002", "0.0002"},
        {12.5, 0, "13", "12"},
        {-0.004, 2, "0.00", "0.00"},
    };
    for (const auto &c : cases) {
        // Rounding goes straight to the wanted decimals. 16.5 * 0.0003 gives "0.00", while
        // rounding first to four decimals (0.0050) and then to two would give 0.01. A typed 1.005
        // counts as a tie, so it gives 1.01 away from zero and 1.00 to even.
        EXPECT_EQ(Money::fromDouble(c.v, c.decimals).toString(c.decimals), QLatin1String(c.away)) << c.v;
        EXPECT_EQ(Money::fromDouble(c.v, c.decimals, Money::Tie::ToEven).toString(c.decimals), QLatin1String(c.even))
            << c.v;
    }
    // The plain double rounding serves formulas too, at any place.
    EXPECT_DOUBLE_EQ(roundDecimal(16.5 * 0.0003, 2), 0.0);
    // Negative digits round left of the point: 1250 at -2 is 12.5 hundreds, which rounds half away
    // to 1300.
    EXPECT_DOUBLE_EQ(roundDecimal(1250, -2), 1300);
    // Up moves away from zero and Down toward it, whatever is dropped: 0.001 goes to 0.01, and
    // -0.009 goes to 0.
    EXPECT_DOUBLE_EQ(roundDecimal(0.001, 2, RoundMode::Up), 0.01);
    EXPECT_DOUBLE_EQ(roundDecimal(-0.009, 2, RoundMode::Down), 0.0);
    // Away from zero, whatever the first dropped digit: a zero there does not stop the rounding up.
    const struct {
        double v;
        int digits;
        RoundMode mode;
        double rounded;
    } modes[] = {
        {1.201, 1, RoundMode::Up, 1.3},     {-1.201, 1, RoundMode::Up, -1.3},   {1.2001, 2, RoundMode::Up, 1.21},
        {1.2, 1, RoundMode::Up, 1.2},       {1.209, 1, RoundMode::Down, 1.2},   {0.125, 2, RoundMode::HalfEven, 0.12},
        {0.135, 2, RoundMode::HalfEven, 0.14}, {0.1251, 2, RoundMode::HalfEven, 0.13},
    };
    // HalfEven decides only exact ties: 0.125 goes to 0.12 and 0.135 to 0.14, but 0.1251 lies past
    // the tie and goes to 0.13.
    for (const auto &m : modes) EXPECT_DOUBLE_EQ(roundDecimal(m.v, m.digits, m.mode), m.rounded) << m.v << " at " << m.digits;
}

// Products of typed decimals are exact and rounded once. The large ones have sixteen or more
// significant digits: decided on fifteen (a double's product), each would come out a cent high.
TEST(Decimal, ProductsOfTypedDecimalsAreExactAndRoundedOnce) {
    // product is the exact product as plain text; rounded is that product at digits by mode.
    const struct {
        const char *a, *b;
        int digits;
        RoundMode mode;
        const char *product, *rounded;
    } cases[] = {
        {"2434.375", "0.25", 2, RoundMode::HalfAway, "608.59375", "608.59"},
        {"-2434.375", "0.25", 2, RoundMode::HalfAway, "-608.59375", "-608.59"},
        {"16.5", "0.0003", 2, RoundMode::HalfAway, "0.00495", "0.00"},
        {"1.005", "1", 2, RoundMode::HalfAway, "1.005", "1.01"},
        {"2469135802.01", "0.5", 2, RoundMode::HalfAway, "1234567901.005", "1234567901.01"},
        {"2469135802.01", "0.5", 2, RoundMode::HalfEven, "1234567901.005", "1234567901.00"},
        {"949039609528.57", "0.00035", 2, RoundMode::HalfAway, "332163863.3349995", "332163863.33"},
        {"864455064528.57", "0.00035", 2, RoundMode::HalfAway, "302559272.5849995", "302559272.58"},
        {"988424033959.379", "0.25", 2, RoundMode::HalfAway, "247106008489.84475", "247106008489.84"},
        {"815705139776.369", "0.5", 2, RoundMode::HalfAway, "407852569888.1845", "407852569888.18"},
        {"796344636415.556", "0.8", 2, RoundMode::HalfAway, "637075709132.4448", "637075709132.44"},
        {"802487111549.999", "0.0003", 2, RoundMode::HalfAway, "240746133.4649997", "240746133.46"},
        {"1.201", "1", 1, RoundMode::Up, "1.201", "1.3"},
        {"-1.209", "1", 1, RoundMode::Down, "-1.209", "-1.2"},
        {"999999999999.995", "1", 2, RoundMode::HalfAway, "999999999999.995", "1000000000000.00"},
        // A share times its ratio in percent over 100 (the ratio taken as a fraction).
        {"786572737178.77", "0.3149", 2, RoundMode::HalfAway, "247691754937.594673", "247691754937.59"},
        {"205998964857.21", "0.6865", 2, RoundMode::HalfAway, "141418289374.474665", "141418289374.47"},
        {"773155916862.55", "0.8984", 2, RoundMode::HalfAway, "694603275709.314920", "694603275709.31"},
        // An amount typed with three decimals times a rate in percent over 100.
        {"12345.25", "0.18", 2, RoundMode::HalfAway, "2222.1450", "2222.15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        const std::optional<Decimal> a = Decimal::fromText(QString::fromLatin1(c.a));
        const std::optional<Decimal> b = Decimal::fromText(QString::fromLatin1(c.b));
        ASSERT_TRUE(a && b);
        // The product's decimals are the sum of the factors': 2434.375 (three) times 0.25 (two) is
        // 608.59375 (five).
        const Decimal p = *a * *b;
        // toPlainString keeps every decimal of the product, trailing zeros included: two decimals
        // times four gives "694603275709.314920".
        EXPECT_EQ(p.toPlainString(), QLatin1String(c.product));
        // toPlainString(digits) pads to the digits. A carry can add an integer digit, as
        // 999999999999.995 becomes "1000000000000.00".
        EXPECT_EQ(p.rounded(c.digits, c.mode).toPlainString(c.digits), QLatin1String(c.rounded));
    }
    // Sums and differences are exact too, and two decimals are written as such.
    const Decimal x = *Decimal::fromText(QStringLiteral("1.05")), y = *Decimal::fromText(QStringLiteral("0.055"));
    // 1.05 - 0.055 is exactly 0.995, which toString(2) rounds half away to 1.00 (or -1.00 the
    // other way round).
    EXPECT_EQ((x - y).toString(2), QStringLiteral("1.00"));   // 0.995
    EXPECT_EQ((y - x).toString(2), QStringLiteral("-1.00"));
    EXPECT_EQ((x + y).toPlainString(), QStringLiteral("1.105"));
    // -0.004 rounds to zero and is written with no sign.
    EXPECT_EQ((*Decimal::fromText(QStringLiteral("-0.004"))).toString(2), QStringLiteral("0.00"));
    // Equality compares the exact value, so 0.1 + 0.2 equals 0.3 here, unlike with doubles.
    EXPECT_TRUE(*Decimal::fromText(QStringLiteral("0.1")) + *Decimal::fromText(QStringLiteral("0.2")) ==
                *Decimal::fromText(QStringLiteral("0.3")));
    // Trailing zero decimals go, the number stays.
    EXPECT_EQ((x * Decimal::fromInt(2)).toPlainString(), QStringLiteral("2.10"));
    // normalized drops trailing decimal zeros only: 2.10 becomes 2.1 and 1.00 becomes 1, while the
    // zeros of -300 stay.
    EXPECT_EQ((x * Decimal::fromInt(2)).normalized().toPlainString(), QStringLiteral("2.1"));
    EXPECT_EQ((*Decimal::fromText(QStringLiteral("2.5")) * *Decimal::fromText(QStringLiteral("0.4"))).normalized().toPlainString(),
              QStringLiteral("1"));
    EXPECT_EQ(Decimal::fromInt(-300).normalized().toPlainString(), QStringLiteral("-300"));
}

TEST(Decimal, ReadsNumbersFromTheirText) {
    const struct {
        const char *text;
        const char *read;   // nullptr: no number
    } cases[] = {
        {"12", "12"},       {" -1.50 ", "-1.5"}, {"+.5", "0.5"},     {"7.", "7"},         {"1.5e3", "1500"},
        {"25E-4", "0.0025"}, {"007", "7"},       {"-0", "0"},        {"16.4950", "16.495"},
        {"123456789012345678", "123456789012345678"},   // eighteen digits
        {"1234567890123456789", nullptr},               // nineteen
        {"", nullptr},      {"-", nullptr},      {".", nullptr},     {"1-2", nullptr},    {"1.2.3", nullptr},
        {"1e", nullptr},    {"1,000", nullptr},  {"abc", nullptr},   {"1e99", nullptr},   {"inf", nullptr},
    };
    // Eighteen digits are read and nineteen are refused, as is an exponent too large (1e99).
    // Signs, a bare point on one side, leading zeros and exponents are accepted.
    for (const auto &c : cases) {
        const std::optional<Decimal> d = Decimal::fromText(QString::fromLatin1(c.text));
        if (!c.read) {
            EXPECT_FALSE(d) << c.text;
            continue;
        }
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toPlainString(), QLatin1String(c.read)) << c.text;
    }
    // toPlainString(2) pads to two decimals but never cuts: 16.495 keeps its third decimal.
    EXPECT_EQ(Decimal::fromText(QStringLiteral("2000000"))->toPlainString(2), QStringLiteral("2000000.00"));
    EXPECT_EQ(Decimal::fromText(QStringLiteral("16.495"))->toPlainString(2), QStringLiteral("16.495"));
    EXPECT_DOUBLE_EQ(Decimal::fromText(QStringLiteral("-2.5"))->toDouble(), -2.5);
    const Decimal big = *Decimal::fromText(QStringLiteral("123456789012345678"));
    // The cube of an eighteen-digit number does not fit, so the multiplication throws
    // std::overflow_error.
    EXPECT_THROW(big * big * big, std::overflow_error);
}

// Without decimals named, fromDouble scales to four decimals: 0.00025 gives 3 units away from zero
// and 2 to even.
TEST(Money, FloatingAmountsAreScaledOnceByTheNamedTie) {
    struct Case {
        double v;
        qint64 away, even;
    } cases[] = {
        {1.1, 11000, 11000},       {0.00015, 2, 2},   {0.00025, 3, 2}, {-0.00025, -3, -2},
        {0.00005, 1, 0},           {2.675, 26750, 26750}, {0.1 + 0.2, 3000, 3000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Money::fromDouble(c.v).units, c.away) << c.v;
        EXPECT_EQ(Money::fromDouble(c.v, Money::Tie::ToEven).units, c.even) << c.v;
    }
    // NaN gives 0 units, and values beyond the range are held at the qint64 limits.
    EXPECT_EQ(Money::fromDouble(std::nan("")).units, 0);
    EXPECT_EQ(Money::fromDouble(1e300).units, std::numeric_limits<qint64>::max());
    EXPECT_EQ(Money::fromDouble(-1e300).units, std::numeric_limits<qint64>::min());

    // A database value: integers exactly, floating values at four decimals as printed, texts as read.
    bool ok = false;
    // A double goes through its printed decimal (0.1 + 0.2 reads as 0.3, 3000 units). An integer
    // is scaled exactly (5 becomes 50000), text is read as fromString reads it, and a null variant
    // gives 0.
    EXPECT_EQ(Money::fromVariant(QVariant(0.1 + 0.2), &ok).units, 3000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromVariant(QVariant(qint64(5))).units, 50000);
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("2.5"))).units, 25000);
    EXPECT_EQ(Money::fromVariant(QVariant()).units, 0);
    // Text that cannot be read clears ok.
    Money::fromVariant(QVariant(QStringLiteral("x")), &ok);
    EXPECT_FALSE(ok);
}

// Sums work on whole units, so ten additions of 0.1 make exactly 10000 units.
TEST(Money, ComparesAndAddsExactly) {
    const Money a = Money::fromString(QStringLiteral("0.1")), b = Money::fromString(QStringLiteral("0.2"));
    EXPECT_EQ(a + b, Money::fromString(QStringLiteral("0.3")));
    EXPECT_LT(a, b);
    // b - a - a is exactly zero, above one negative unit.
    EXPECT_GT(b - a - a, Money{-1});
    EXPECT_EQ(-a, Money::fromUnits(-1000));
    Money sum;
    for (int i = 0; i < 10; ++i) sum += a;
    EXPECT_EQ(sum, Money::fromUnits(10000));
    sum -= b;
    // 1 - 0.2 is written plainly as "0.8", with trailing zeros dropped.
    EXPECT_EQ(sum.toString(), QStringLiteral("0.8"));
}

// Amounts in capitals as a receipt writes them, written out by hand: a run of zeros inside the
// number is one 零, a group under 亿 or 万 that does not fill its place takes a 零 after the unit.
TEST(Money, WritesAmountsInChineseCapitals) {
    // An amount that rounds to no cent gives empty text, as 0 and ±0.004 do, while ±0.005 rounds
    // to one cent. The fourteen-digit 10000000000000 gives empty text too, whereas thirteen
    // integer digits (9840000001084.38) are written out.
    const std::pair<const char *, const char *> cases[] = {
        {"100.00", "壹佰元整"},
        {"1002.50", "壹仟零贰元伍角整"},
        {"0.05", "伍分"},
        {"0.5", "伍角整"},
        {"10.05", "壹拾元零伍分"},
        {"1409.50", "壹仟肆佰零玖元伍角整"},
        {"6007.14", "陆仟零柒元壹角肆分"},
        {"16409.02", "壹万陆仟肆佰零玖元零贰分"},
        {"325.04", "叁佰贰拾伍元零肆分"},
        {"1680.32", "壹仟陆佰捌拾元叁角贰分"},
        {"107000.53", "壹拾万柒仟元伍角叁分"},
        {"20000.01", "贰万元零壹分"},
        {"10004906", "壹仟万肆仟玖佰零陆元整"},
        {"100000000", "壹亿元整"},
        {"100004906", "壹亿零肆仟玖佰零陆元整"},
        {"100000906", "壹亿零玖佰零陆元整"},
        {"105000000", "壹亿零伍佰万元整"},
        {"120000800.10", "壹亿贰仟万零捌佰元壹角整"},
        {"1200008000", "壹拾贰亿零捌仟元整"},
        {"10000000000000", ""},
        {"9840000001084.38", "玖万捌仟肆佰亿零壹仟零捌拾肆元叁角捌分"},
        {"-5", "负伍元整"},
        {"-100004906.5", "负壹亿零肆仟玖佰零陆元伍角整"},
        {"0", ""},
        {"0.004", ""},
        {"-0.004", ""},
        {"0.005", "壹分"},
        {"-0.005", "负壹分"},
    };
    // Each amount is read with fromString first, so the capitals start from its rounded units.
    for (const auto &[amount, text] : cases)
        EXPECT_EQ(Money::fromString(QString::fromLatin1(amount)).toCapital(), QString::fromUtf8(text)) << amount;
}
