#include "qx/Money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qx;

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
        bool ok = !c.ok;
        EXPECT_EQ(Money::fromString(QString::fromUtf8(c.text), &ok).units, c.units) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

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
        EXPECT_EQ(m.toString(2), QLatin1String(c.two)) << c.units;
        EXPECT_EQ(m.toString(0), QLatin1String(c.none)) << c.units;
    }
    EXPECT_EQ(Money::fromUnits(10050).rounded(2).units, 10100);
    EXPECT_EQ(Money::fromUnits(-10050).rounded(2).units, -10100);
    EXPECT_EQ(Money::fromUnits(-10049).rounded(2).units, -10000);
    EXPECT_EQ(Money::fromUnits(14999).rounded(0).units, 10000);
    EXPECT_EQ(Money::fromUnits(12345).rounded(4).units, 12345);
}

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
    EXPECT_EQ(Money::fromDouble(std::nan("")).units, 0);
    EXPECT_EQ(Money::fromDouble(1e300).units, std::numeric_limits<qint64>::max());
    EXPECT_EQ(Money::fromDouble(-1e300).units, std::numeric_limits<qint64>::min());

    // A database value: integers exactly, floating values at four decimals as printed, texts as read.
    bool ok = false;
    EXPECT_EQ(Money::fromVariant(QVariant(0.1 + 0.2), &ok).units, 3000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromVariant(QVariant(qint64(5))).units, 50000);
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("2.5"))).units, 25000);
    EXPECT_EQ(Money::fromVariant(QVariant()).units, 0);
    Money::fromVariant(QVariant(QStringLiteral("x")), &ok);
    EXPECT_FALSE(ok);
}

TEST(Money, ComparesAndAddsExactly) {
    const Money a = Money::fromString(QStringLiteral("0.1")), b = Money::fromString(QStringLiteral("0.2"));
    EXPECT_EQ(a + b, Money::fromString(QStringLiteral("0.3")));
    EXPECT_LT(a, b);
    EXPECT_GT(b - a - a, Money{-1});
    EXPECT_EQ(-a, Money::fromUnits(-1000));
    Money sum;
    for (int i = 0; i < 10; ++i) sum += a;
    EXPECT_EQ(sum, Money::fromUnits(10000));
    sum -= b;
    EXPECT_EQ(sum.toString(), QStringLiteral("0.8"));
}
