#pragma once
// Splitting a comma-separated line into a fixed record, as the bureau's item lines and the
// declaration line files are read.
#include <QString>
#include <QStringList>
#include <algorithm>

namespace qx::common::detail {

// Every piece that ends at a comma fills the next field, up to the last-but-one field; the text
// after the last comma fills the last field only when the text has exactly n-1 commas and that
// text is not empty. Fields the text does not reach keep their values; pieces beyond the record
// are ignored. With `clearLast` an unfilled last field is cleared.
inline void splitFields(const QString &text, QString *const *fields, int n, bool clearLast) {
    if (n <= 0) return;
    const QStringList pieces = text.split(QLatin1Char(','));
    const int commas = static_cast<int>(pieces.size()) - 1;
    const int filled = std::min(commas, n - 1);
    for (int i = 0; i < filled; ++i) *fields[i] = pieces[i];
    if (commas == n - 1 && !pieces[commas].isEmpty())
        *fields[n - 1] = pieces[commas];
    else if (clearLast)
        fields[n - 1]->clear();
}

// Splits at the first n-1 commas; the last part holds the rest of the text (commas included).
// Parts the text does not reach are empty.
inline QStringList splitRest(const QString &text, int n) {
    QStringList out;
    int from = 0;
    for (int i = 0; i < n - 1; ++i) {
        const int comma = from <= text.size() ? text.indexOf(QLatin1Char(','), from) : -1;
        if (comma < 0) {
            out << (from <= text.size() ? text.mid(from) : QString());
            from = text.size() + 1;
        } else {
            out << text.mid(from, comma - from);
            from = comma + 1;
        }
    }
    out << (from <= text.size() ? text.mid(from) : QString());
    return out;
}

}  // namespace qx::common::detail
