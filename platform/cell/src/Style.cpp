/*
 * Converts colours between packed Rgb values and "#RRGGBB" text, accepts only the listed date
 * style codes, and checks a value against an input rule's sign and text-length limits.
 */
#include "qx/cell/Style.h"

#include "qx/Gbk.h"

namespace qx::cell {

QString rgbToText(Rgb c) {
    if (!hasColor(c)) return {};
    // Only the low 24 bits are printed as six uppercase hex digits with leading zeros, so
    // 0xFF00a0ff gives "#00A0FF".
    return QStringLiteral("#%1").arg(c & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

bool parseRgb(const QString &text, Rgb *out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *out = kNoColor;
        return true;
    }
    if (t.size() != 7 || t[0] != QLatin1Char('#')) return false;
    bool ok = false;
    const uint v = t.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
    *out = 0xFF000000u | v;
    return true;
}

bool isKnownDateStyle(int style) {
    switch (style) {
    case DateStyle::None:
    case DateStyle::ChineseDate:
    case DateStyle::IsoDate:
    case DateStyle::IsoDateTime:
    case DateStyle::ChineseMonth:
    case DateStyle::SlashDate:
    case DateStyle::Time:
    case DateStyle::PickedDate: return true;
    default: return false;
    }
}

bool InputRule::signAllows(double v) const {
    // Written as !(v < 0) rather than v >= 0, so a NaN passes this check.
    if (sign == SignRule::NotNegative) return !(v < 0);
    if (sign == SignRule::NotPositive) return !(v > 0);
    return true;
}

bool InputRule::textFits(const QString &text) const {
    // A limit of zero or less means no limit at all.
    return limitText <= 0 || gbk::byteLength(text) <= limitText;
}

}  // namespace qx::cell
