#include "qx/Money.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace qx {

namespace {

// 10^(4 - decimals): the step of `decimals` decimals in ten-thousandths.
qint64 stepOf(int decimals) {
    static const qint64 steps[] = {10000, 1000, 100, 10, 1};
    return steps[decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals)];
}

}  // namespace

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

Money Money::fromDouble(double v, Tie tie) {
    const double x = v * double(Scale);
    if (std::isnan(x)) return {};
    if (x >= 9.2e18) return Money{std::numeric_limits<qint64>::max()};
    if (x <= -9.2e18) return Money{std::numeric_limits<qint64>::min()};
    const double decimal = QString::number(x, 'g', 15).toDouble();
    // nearbyint rounds in the default mode: to the nearest, ties to even.
    const double r = tie == Tie::ToEven ? std::nearbyint(decimal) : std::round(decimal);
    return Money{static_cast<qint64>(r)};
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

QString Money::toCapital() const {
    if (units == 0) return {};
    if (units < 0) return QStringLiteral("负") + (-*this).toCapital();
    const qint64 fen = rounded(2).units / 100;
    if (fen == 0) return {};
    const QString digits = QString::number(fen);
    static const QString unitNames = QStringLiteral("万仟佰拾亿仟佰拾万仟佰拾元角分");
    static const QString capitals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    const qsizetype L = digits.size();
    if (L > unitNames.size()) return {};
    QString text;
    for (qsizetype p = 0; p < L; ++p) {
        text += capitals[digits[p].digitValue()];
        text += unitNames[unitNames.size() - L + p];
    }
    // Zeros fold into one 零, and a zero before a unit of ten thousand, a hundred million or the
    // yuan gives way to the unit; the amount ends with 整 where the fen are zero.
    static const std::pair<const char *, const char *> rules[] = {
        {"零仟", "零"}, {"零佰", "零"}, {"零拾", "零"}, {"零零零", "零"}, {"零零", "零"}, {"零亿", "亿"},
        {"零万", "万"}, {"零元", "元"}, {"亿万", "亿"}, {"零角", "零"}, {"零分", "整"}, {"零整", "整"}};
    for (const auto &[from, to] : rules) text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    return text;
}

}  // namespace qx
