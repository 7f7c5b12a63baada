#pragma once
// An amount of money held exactly, in ten-thousandths of the unit (four decimals). Texts are read
// and written without floating point; a floating amount (a cell's number, a floating column) is
// made a Money once, by the rounding the routine that reads it names.
#include <QString>
#include <QVariant>

#include <compare>

namespace qx {

struct Money {
    static constexpr qint64 Scale = 10000;

    qint64 units = 0;

    // How a floating amount's fifth decimal is rounded.
    enum class Tie {
        AwayFromZero,  // 0.00005 -> 0.0001
        ToEven,        // 0.00005 -> 0.0000, 0.00015 -> 0.0002
    };

    static Money fromUnits(qint64 u) { return Money{u}; }
    // Reads "123", "-12.5", "+0.0001", ".5"; more than four decimals are rounded half away from
    // zero. `ok` is false (and the answer 0) for a text that is not a number or has more than 14
    // whole digits. An empty text reads as 0.
    static Money fromString(const QString &text, bool *ok = nullptr);
    // A value read from the database: integer, text, or floating (taken at four decimals as
    // printed, then read as text).
    static Money fromVariant(const QVariant &v, bool *ok = nullptr);
    // A computed amount rounded once to `decimals` (0..4) by `tie`, decided on the decimal value
    // the double stands for (its 15 significant digits, qx/Decimal.h): 16.5 × 0.0003 is 0.00495
    // and gives 0.00 at two decimals, a typed 1.005 gives 1.01, 0.00015 at four is the tie it was
    // typed as. Never rounded first at four decimals and then again, which would carry
    // 0.00495 up to 0.01. NaN is 0; an amount beyond the integer's range is held at its limits.
    static Money fromDouble(double v, int decimals, Tie tie = Tie::AwayFromZero);
    // The same at four decimals, the amount's own precision.
    static Money fromDouble(double v, Tie tie = Tie::AwayFromZero) { return fromDouble(v, 4, tie); }

    // Plain form with the decimals that are needed ("12", "12.5", "-0.0001").
    QString toString() const;
    // Fixed four decimals ("12.5000").
    QString toString4() const { return toString(4); }
    // Rounded half away from zero to `decimals` (0..4) and written with exactly that many
    // decimals ("12.35" for 12.345 at 2); "-0.00" is never written.
    QString toString(int decimals) const;
    double toDouble() const { return static_cast<double>(units) / double(Scale); }

    // Rounded half away from zero to `decimals` (0..4): 1.005 at 2 is 1.01, -1.005 is -1.01.
    Money rounded(int decimals) const;
    // The amount at two decimals in Chinese capitals as receipts write it: 100 is "壹佰元整",
    // 1002.5 "壹仟零贰元伍角整", 0.05 "伍分", 100004906 "壹亿零肆仟玖佰零陆元整"; an amount that
    // rounds to 0 fen is empty, a negative amount begins with "负", an amount of more than 15
    // digits (fen included) is empty.
    QString toCapital() const;

    friend bool operator==(Money a, Money b) = default;
    friend auto operator<=>(Money a, Money b) = default;
    friend Money operator+(Money a, Money b) { return Money{a.units + b.units}; }
    friend Money operator-(Money a, Money b) { return Money{a.units - b.units}; }
    Money operator-() const { return Money{-units}; }
    Money &operator+=(Money b) {
        units += b.units;
        return *this;
    }
    Money &operator-=(Money b) {
        units -= b.units;
        return *this;
    }
};

}  // namespace qx
