#include "qx/Money.h"

#include "qx/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>
#include <system_error>

namespace qx {

namespace {

// 10^(4 - decimals): the step of `decimals` decimals in ten-thousandths.
qint64 stepOf(int decimals) {
    static const qint64 steps[] = {10000, 1000, 100, 10, 1};
    return steps[decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals)];
}


// The value at 15 significant digits: sign, 15 digit characters and the decimal exponent of the
// first digit (v = d1.d2...d15 x 10^exp).
struct Digits15 {
    bool negative = false;
    char d[15] = {};
    int exp = 0;
};

bool toDigits15(double v, Digits15 *out) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, 14);
    if (res.ec != std::errc()) return false;
    *res.ptr = 0;
    // "d.dddddddddddddde+XX"
    out->negative = v < 0;
    out->d[0] = buf[0];
    std::memcpy(out->d + 1, buf + 2, 14);
    const char *e = std::strchr(buf, 'e');
    if (!e) return false;
    out->exp = std::atoi(e + 1);
    return true;
}

double fromDecimal(bool negative, long long mantissa, int exponent) {
    char buf[64];
    auto r = std::to_chars(buf, buf + 40, mantissa);
    *r.ptr++ = 'e';
    r = std::to_chars(r.ptr, buf + 60, exponent);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    if (d == 0) return 0.0;
    return negative ? -d : d;
}

}  // namespace

double roundDecimal(double v, int digits, RoundMode mode) {
    if (!std::isfinite(v) || v == 0) return v;
    digits = std::clamp(digits, -300, 300);
    Digits15 g;
    if (!toDigits15(v, &g)) return v;
    // Number of leading digits kept: those down to the 10^-digits place.
    const int keep = g.exp + 1 + digits;
    if (keep >= 15) return v;   // nothing below the 15th digit to round
    long long m = 0;
    for (int i = 0; i < keep; ++i) m = m * 10 + (g.d[i] - '0');
    // The digits dropped: the first of them, and whether any after it is not 0.
    const char first = keep >= 0 ? g.d[keep] : '0';
    bool restNonZero = false;
    for (int i = std::max(keep + 1, 0); i < 15; ++i)
        if (g.d[i] != '0') restNonZero = true;
    const bool droppedNonZero = first != '0' || restNonZero;
    bool bump = false;
    switch (mode) {
    case RoundMode::HalfAway: bump = keep >= 0 && first >= '5'; break;
    case RoundMode::HalfEven:
        bump = keep >= 0 && (first > '5' || (first == '5' && (restNonZero || m % 2 != 0)));
        break;
    case RoundMode::Up: bump = droppedNonZero; break;
    case RoundMode::Down: break;
    }
    if (bump) ++m;
    if (m == 0) return 0.0;
    return fromDecimal(g.negative, m, -digits);
}

// ---------------------------------------------------------------- exact decimals

namespace {

using Int128 = __int128;

Int128 pow10(int n) {
    Int128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

Int128 checkedMul(Int128 a, Int128 b) {
    Int128 r = 0;
    if (__builtin_mul_overflow(a, b, &r)) throw std::overflow_error("decimal number out of range");
    return r;
}

Int128 checkedAdd(Int128 a, Int128 b) {
    Int128 r = 0;
    if (__builtin_add_overflow(a, b, &r)) throw std::overflow_error("decimal number out of range");
    return r;
}

// The two numbers' units at their common (larger) scale.
std::pair<Int128, Int128> aligned(Int128 a, int sa, Int128 b, int sb) {
    if (sa < sb) a = checkedMul(a, pow10(sb - sa));
    if (sb < sa) b = checkedMul(b, pow10(sa - sb));
    return {a, b};
}

QString digitsOf(Int128 v) {
    if (v == 0) return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QLatin1Char(char('0' + int(v % 10))));
        v /= 10;
    }
    return s;
}

}  // namespace

std::optional<Decimal> Decimal::fromText(const QString &text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) negative = t[i++] == QLatin1Char('-');
    QString digits;   // the mantissa's digits, without the point
    int scale = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            digits += QChar(c);
            if (point) ++scale;
        } else {
            break;
        }
    }
    if (digits.isEmpty()) return std::nullopt;
    if (i < t.size()) {
        // An exponent: "e" or "E", a sign, digits, and nothing after them.
        if (t[i] != QLatin1Char('e') && t[i] != QLatin1Char('E')) return std::nullopt;
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) expNegative = t[i++] == QLatin1Char('-');
        if (i >= t.size()) return std::nullopt;
        int exponent = 0;
        for (; i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9' || exponent > 10000) return std::nullopt;
            exponent = exponent * 10 + (c - u'0');
        }
        scale += expNegative ? exponent : -exponent;
    }
    // Zeros that do not change the value: leading ones, and trailing ones behind the point.
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == QLatin1Char('0')) ++lead;
    digits.remove(0, lead);
    while (scale > 0 && digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
        --scale;
    }
    if (digits.isEmpty()) return Decimal();
    if (scale < 0) {
        digits += QString(-scale, QLatin1Char('0'));
        scale = 0;
    }
    if (digits.size() > MaxDigits || scale > MaxDigits) return std::nullopt;
    Int128 units = 0;
    for (QChar c : digits) units = units * 10 + (c.unicode() - u'0');
    return Decimal(negative ? -units : units, scale);
}

Decimal Decimal::operator*(const Decimal &b) const {
    if (scale_ + b.scale_ > 2 * MaxDigits) throw std::overflow_error("decimal number out of range");
    return Decimal(checkedMul(units_, b.units_), scale_ + b.scale_);
}

Decimal Decimal::operator+(const Decimal &b) const {
    const auto [x, y] = aligned(units_, scale_, b.units_, b.scale_);
    return Decimal(checkedAdd(x, y), std::max(scale_, b.scale_));
}

Decimal Decimal::operator-(const Decimal &b) const { return *this + (-b); }
Decimal Decimal::operator-() const { return Decimal(-units_, scale_); }

int Decimal::compare(const Decimal &b) const { return (*this - b).sign(); }

Decimal Decimal::rounded(int digits, RoundMode mode) const {
    digits = std::clamp(digits, 0, 2 * MaxDigits);
    if (scale_ <= digits) return *this;
    const Int128 step = pow10(scale_ - digits);
    Int128 q = units_ / step;
    const Int128 r = units_ % step;   // carries the sign of the units
    const Int128 twice = (r < 0 ? -r : r) * 2;
    bool bump = false;
    switch (mode) {
    case RoundMode::HalfAway: bump = twice >= step; break;
    case RoundMode::HalfEven: bump = twice > step || (twice == step && q % 2 != 0); break;
    case RoundMode::Up: bump = r != 0; break;
    case RoundMode::Down: break;
    }
    if (bump) q += units_ < 0 ? -1 : 1;
    return Decimal(q, digits);
}

QString Decimal::toString(int digits) const {
    const Decimal r = rounded(digits);
    return r.toPlainString(std::clamp(digits, 0, 2 * MaxDigits));
}

QString Decimal::toPlainString(int minDecimals) const {
    Decimal v = *this;
    if (v.scale_ < minDecimals) v = Decimal(checkedMul(units_, pow10(minDecimals - scale_)), minDecimals);
    const bool negative = v.units_ < 0;
    QString d = digitsOf(negative ? -v.units_ : v.units_);
    if (d.size() <= v.scale_) d = QString(v.scale_ - d.size() + 1, QLatin1Char('0')) + d;
    if (v.scale_ > 0) d.insert(d.size() - v.scale_, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + d;
}

Decimal Decimal::normalized() const {
    Decimal v = *this;
    while (v.scale_ > 0 && v.units_ % 10 == 0) {
        v.units_ /= 10;
        --v.scale_;
    }
    return v;
}

double Decimal::toDouble() const { return toPlainString().toDouble(); }

// ---------------------------------------------------------------- money

Money Money::fromString(const QString &text, bool *ok) {
    if (ok) *ok = false;
    QString t = text.trimmed();
    if (t.isEmpty()) {
        if (ok) *ok = true;
        return {};
    }
    bool negative = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t = t.mid(1);
    }
    const int dot = t.indexOf('.');
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty()) return {};
    for (QChar c : whole + frac)
        if (!c.isDigit() || c.unicode() > '9') return {};
    if (whole.size() > 14) return {};
    qint64 units = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    QString f4 = frac.left(4);
    while (f4.size() < 4) f4 += '0';
    units += f4.toLongLong();
    // Round half away from zero on the fifth decimal.
    if (frac.size() > 4 && frac.at(4).unicode() >= '5') ++units;
    if (ok) *ok = true;
    return Money{negative ? -units : units};
}

Money Money::fromVariant(const QVariant &v, bool *ok) {
    if (!v.isValid() || v.isNull()) {
        if (ok) *ok = true;
        return {};
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        if (ok) *ok = true;
        return Money{v.toLongLong() * Scale};
    case QMetaType::Double:
        // A value that went through a floating column: read it back at four decimals.
        return fromString(QString::number(v.toDouble(), 'f', 4), ok);
    default:
        return fromString(v.toString(), ok);
    }
}

Money Money::fromDouble(double v, int decimals, Tie tie) {
    if (std::isnan(v)) return {};
    decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
    const double r = roundDecimal(v, decimals, tie == Tie::ToEven ? RoundMode::HalfEven : RoundMode::HalfAway);
    // r is the double nearest to a whole number of 10^-decimals: scaled, it lies within a few
    // units of the last place of a whole number of ten-thousandths.
    const double x = r * double(Scale);
    if (x >= 9.2e18) return Money{std::numeric_limits<qint64>::max()};
    if (x <= -9.2e18) return Money{std::numeric_limits<qint64>::min()};
    return Money{static_cast<qint64>(std::llround(x))};
}

QString Money::toString() const {
    QString s = toString(4);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

QString Money::toString(int decimals) const {
    decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
    const qint64 step = stepOf(decimals);
    const qint64 v = rounded(decimals).units;
    const quint64 a = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    QString s = v < 0 ? QStringLiteral("-") : QString();
    s += QString::number(a / quint64(Scale));
    if (decimals > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(qulonglong((a % quint64(Scale)) / quint64(step)), decimals, 10, QLatin1Char('0'));
    return s;
}

Money Money::rounded(int decimals) const {
    const qint64 step = stepOf(decimals);
    if (step == 1) return *this;
    const qint64 rest = units % step;  // carries the sign of units
    qint64 down = units - rest;
    if (std::llabs(rest) * 2 >= step) down += units < 0 ? -step : step;
    return Money{down};
}

namespace {

const QString &capitalDigits() {
    static const QString d = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    return d;
}

// A whole number of yuan below 10^13 in capitals, without the yuan: groups of four digits under
// 亿 and 万, a run of zeros inside the number written as one 零, trailing zeros not written. A
// lower group that does not fill its place takes a 零 after the unit above it: 100,004,906 is
// 壹亿零肆仟玖佰零陆, not 壹亿肆仟玖佰零陆 (which reads as 1.4 亿).
QString yuanInCapitals(qint64 n) {
    static const struct {
        qint64 size;
        QString name;
    } groups[] = {{100000000, QStringLiteral("亿")}, {10000, QStringLiteral("万")}};
    for (const auto &g : groups) {
        if (n < g.size) continue;
        const qint64 low = n % g.size;
        QString s = yuanInCapitals(n / g.size) + g.name;
        if (low == 0) return s;
        if (low < g.size / 10) s += capitalDigits()[0];
        return s + yuanInCapitals(low);
    }
    static const QString units = QStringLiteral("仟佰拾");
    QString s;
    bool zero = false;
    for (int place = 0, div = 1000; place < 4; ++place, div /= 10) {
        const int digit = int(n / div % 10);
        if (digit == 0) {
            zero = !s.isEmpty();
            continue;
        }
        if (zero) s += capitalDigits()[0];
        zero = false;
        s += capitalDigits()[digit];
        if (place < 3) s += units[place];
    }
    return s;
}

}  // namespace

QString Money::toCapital() const {
    const qint64 a = rounded(2).units / 100;
    const qint64 fen = a < 0 ? -a : a;
    // 0, and an amount that rounds to 0 fen, have no capitals; neither has an amount of more than
    // 15 digits (fen included).
    if (fen == 0 || fen >= 1000000000000000LL) return {};
    const qint64 yuan = fen / 100;
    const int jiao = int(fen / 10 % 10);
    const int cent = int(fen % 10);
    QString text = a < 0 ? QStringLiteral("负") : QString();
    if (yuan > 0) text += yuanInCapitals(yuan) + QStringLiteral("元");
    if (jiao > 0) text += capitalDigits()[jiao] + QStringLiteral("角");
    else if (cent > 0 && yuan > 0) text += capitalDigits()[0];
    if (cent > 0) text += capitalDigits()[cent] + QStringLiteral("分");
    else text += QStringLiteral("整");
    return text;
}

}  // namespace qx
