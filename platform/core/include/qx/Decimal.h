#pragma once
// Decimal numbers: an exact decimal read from its text, and the rounding of a computed double.
//
// Rounding a computed double at a decimal place, decided on the decimal value the double stands
// for: its first 15 significant digits. A product such as 16.5 × 0.0003 is the decimal 0.00495
// whatever binary neighbour the multiplication gave, and a typed 1.005 is 1.005, not the binary
// 1.00499999…; the value is rounded once, at the place asked for, never first at another.

#include <QString>

#include <optional>

namespace qx {

enum class RoundMode {
    HalfAway,  // 0.005 -> 0.01, -0.005 -> -0.01
    HalfEven,  // 0.005 -> 0.00, 0.015 -> 0.02
    Up,        // away from zero: 0.001 -> 0.01
    Down,      // toward zero: 0.009 -> 0.00
};

// `v` rounded at `digits` decimals (negative digits round to tens, hundreds, ...): 1.005 at 2 is
// 1.01, 0.00495 at 2 is 0, 1.1 stays 1.1. NaN and infinities come back as they are.
double roundDecimal(double v, int digits, RoundMode mode = RoundMode::HalfAway);

// A decimal number held exactly: a whole number of units of 10^-scale in 128 bits. An amount, a
// rate or a ratio as typed is read from its text, and products, sums and differences of such
// numbers are exact, so that a computed amount is rounded once, from the typed values, at the
// decimals its rule names: 2434.375 × 0.25 is 608.59375 and 608.59 at two decimals, and a product
// of sixteen or more significant digits is decided on all of them (a double keeps fifteen or so).
class Decimal {
public:
    // The largest number of significant digits a text may have; a product of two such numbers
    // still fits.
    static constexpr int MaxDigits = 18;

    Decimal() = default;
    static Decimal fromInt(long long v) { return Decimal(v, 0); }
    // Reads "12", "-1.5", "+.5", "7.", "1.5e3" (blanks around it are ignored). Nothing for an
    // empty text, a lone sign or point, any other character, or more than MaxDigits significant
    // digits.
    [[nodiscard]] static std::optional<Decimal> fromText(const QString &text);

    // Exact; a result beyond 38 digits or 36 decimals raises std::overflow_error.
    Decimal operator*(const Decimal &b) const;
    Decimal operator+(const Decimal &b) const;
    Decimal operator-(const Decimal &b) const;
    Decimal operator-() const;
    friend bool operator==(const Decimal &a, const Decimal &b) { return a.compare(b) == 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return a.compare(b) < 0; }

    // Rounded at `digits` decimals (0 to 36) by `mode`; a number with no more decimals is as it was.
    Decimal rounded(int digits, RoundMode mode = RoundMode::HalfAway) const;
    // Rounded half away from zero and written with exactly `digits` decimals ("608.59", "-1.00",
    // "0.00" and never "-0.00").
    QString toString(int digits) const;
    // Written with the decimals it holds, at least `minDecimals` ("16.495", "2000000.00" for 2).
    QString toPlainString(int minDecimals = 0) const;
    // The same number without trailing zero decimals: 1.50 is 1.5, 2.00 is 2.
    Decimal normalized() const;
    int scale() const { return scale_; }
    int sign() const { return units_ < 0 ? -1 : (units_ > 0 ? 1 : 0); }
    double toDouble() const;

private:
    Decimal(__int128 units, int scale) : units_(units), scale_(scale) {}
    int compare(const Decimal &b) const;

    __int128 units_ = 0;
    int scale_ = 0;
};

}  // namespace qx
