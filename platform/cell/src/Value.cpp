/*
 * Holds a cell's value as a tagged union, with one number slot shared by numbers and booleans, a
 * text slot built in place, and an error code, plus the number, text and date helpers built around
 * it. The factory functions normalise what they store: there is no negative zero, no infinite or
 * NaN number, no empty text and no error without a code. Number and date text is parsed strictly,
 * with percent signs and comma-grouped thousands accepted. Numbers are formatted in a general or a
 * fixed form. Dates are serials counted in whole days from a fixed epoch, with the time of day as
 * the fraction of a day.
 */
#include "qx/cell/Value.h"

#include "qx/Decimal.h"

#include <QDate>
#include <QDateTime>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qx::cell {

// Maps each code to the marker text shown in a cell. None gives an empty string, so it has no
// marker that errorFromText could read back.
QString errorText(ErrorCode e) {
    switch (e) {
    case ErrorCode::None: return {};
    case ErrorCode::Ref: return QStringLiteral("#REF!");
    case ErrorCode::Div0: return QStringLiteral("#DIV/0!");
    case ErrorCode::Value: return QStringLiteral("#VALUE!");
    case ErrorCode::Name: return QStringLiteral("#NAME?");
    case ErrorCode::NA: return QStringLiteral("#N/A");
    case ErrorCode::Num: return QStringLiteral("#NUM!");
    case ErrorCode::Circular: return QStringLiteral("#CIRC!");
    }
    return {};
}

// Reverse of errorText, ignoring case, so "#div/0!" reads as Div0. None is left out of the list,
// so an empty text gives None only through the fall-through.
ErrorCode errorFromText(const QString &text) {
    static const ErrorCode all[] = {ErrorCode::Ref, ErrorCode::Div0, ErrorCode::Value, ErrorCode::Name,
                                    ErrorCode::NA,  ErrorCode::Num,  ErrorCode::Circular};
    for (ErrorCode e : all)
        if (text.compare(errorText(e), Qt::CaseInsensitive) == 0) return e;
    return ErrorCode::None;
}

// The text member shares storage with the number and is built by placement new only when the
// source holds text. For every other type only the number slot is copied.
Value::Value(const Value &o) : type_(o.type_), err_(o.err_) {
    if (type_ == ValueType::Text) new (&text_) QString(o.text_);
    else num_ = o.num_;
}

Value::Value(Value &&o) noexcept : type_(o.type_), err_(o.err_) {
    if (type_ == ValueType::Text) new (&text_) QString(std::move(o.text_));
    else num_ = o.num_;
}

// Copies into a temporary first and then moves it in. If copying the text throws, this value is
// left as it was.
Value &Value::operator=(const Value &o) {
    if (this != &o) {
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// When both sides hold text, the strings are swapped and no string is built. Otherwise dropText
// runs before the shared storage takes the other member.
Value &Value::operator=(Value &&o) noexcept {
    if (this == &o) return *this;
    if (type_ == ValueType::Text && o.type_ == ValueType::Text) {
        text_.swap(o.text_);
    } else {
        dropText();
        if (o.type_ == ValueType::Text) new (&text_) QString(std::move(o.text_));
        else num_ = o.num_;
    }
    type_ = o.type_;
    err_ = o.err_;
    return *this;
}

// Gives a reference that outlives the call for any type. A non-text value yields a static empty
// string rather than reading the number slot as a string.
const QString &Value::textRaw() const {
    static const QString none;
    return type_ == ValueType::Text ? text_ : none;
}

// A non-finite input becomes a #NUM! error instead of a number. Example: number(1.0/0.0) is Error
// with code Num.
Value Value::number(double v) {
    Value r;
    if (!std::isfinite(v)) {
        r.type_ = ValueType::Error;
        r.err_ = ErrorCode::Num;
        return r;
    }
    r.type_ = ValueType::Number;
    r.num_ = v == 0 ? 0.0 : v;   // no negative zero
    return r;
}

// An empty string returns the default-constructed value untouched. Because this is the only
// factory that makes Text, a text value built here is never empty.
Value Value::text(const QString &t) {
    Value r;
    if (t.isEmpty()) return r;
    new (&r.text_) QString(t);
    r.type_ = ValueType::Text;
    return r;
}

Value Value::boolean(bool b) {
    Value r;
    r.type_ = ValueType::Bool;
    r.num_ = b ? 1 : 0;
    return r;
}

// Asking for ErrorCode::None still gives an error, #VALUE!, so an Error value made here always
// shows a marker.
Value Value::error(ErrorCode e) {
    Value r;
    r.type_ = ValueType::Error;
    r.err_ = e == ErrorCode::None ? ErrorCode::Value : e;
    return r;
}

// Text counts only if parseNumber accepts it: "12%" gives 0.12, and "abc" gives 0. Empty and error
// values also give 0.
double Value::toDouble() const {
    switch (type_) {
    case ValueType::Number:
    case ValueType::Bool: return num_;
    case ValueType::Text: {
        double d = 0;
        return parseNumber(text_, &d) ? d : 0;
    }
    default: return 0;
    }
}

QString Value::toText() const {
    switch (type_) {
    case ValueType::Empty: return {};
    case ValueType::Number: return formatGeneral(num_);
    case ValueType::Text: return text_;
    case ValueType::Bool: return num_ != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ValueType::Error: return errorText(err_);
    }
    return {};
}

// Values of different types are never equal, so the number 1 differs from TRUE. Numbers are
// compared exactly here, not with nearlyEqual.
bool Value::operator==(const Value &o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
    case ValueType::Empty: return true;
    case ValueType::Number:
    case ValueType::Bool: return num_ == o.num_;
    case ValueType::Text: return text_ == o.text_;
    case ValueType::Error: return err_ == o.err_;
    }
    return false;
}

// ---- numbers ----

// The decimal rounding of the whole client, at 15 significant digits.
double roundHalfAway(double v, int digits) { return roundDecimal(v, digits, RoundMode::HalfAway); }
// Up and Down are rounding modes passed on to roundDecimal, with the same digits count as
// roundHalfAway.
double roundUp(double v, int digits) { return roundDecimal(v, digits, RoundMode::Up); }
double roundDown(double v, int digits) { return roundDecimal(v, digits, RoundMode::Down); }

// Relative tolerance of 1e-14 of the larger magnitude. Example: 1.0 and 1.0 + 1e-15 are equal. 0
// and 1e-300 are not equal, because the allowance scales down with the values.
bool nearlyEqual(double a, double b) {
    if (a == b) return true;
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= scale * 1e-14;
}

int compareNumbers(double a, double b) {
    if (nearlyEqual(a, b)) return 0;
    return a < b ? -1 : 1;
}

// Strips trailing fraction zeros and then a bare point, but only when a point is present, so "100"
// keeps its zeros. Example: "2.500" becomes "2.5", and "-0.000" becomes "-0" and then "0".
static QString trimZeros(std::string s) {
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Shows up to 15 significant digits. Example: 1234.5 has 4 integer digits, so 11 decimals are
// printed as "1234.50000000000" and trimmed to "1234.5".
QString formatGeneral(double v) {
    if (!std::isfinite(v)) return errorText(ErrorCode::Num);
    if (v == 0) return QStringLiteral("0");
    const double a = std::fabs(v);
    char buf[400];
    // Large and tiny magnitudes switch to scientific form with a signed exponent of at least two
    // digits. Example: 1.5e20 prints "1.50000000000000e+20", giving mantissa "1.5" and the result
    // "1.5E+20".
    if (a >= 1e15 || a < 1e-9) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
        std::string s(buf, r.ptr);
        const auto e = s.find('e');
        std::string mant = s.substr(0, e), ex = s.substr(e + 1);
        QString m = trimZeros(mant);
        const int exp = std::atoi(ex.c_str());
        return m + QStringLiteral("E") + (exp < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QStringLiteral("%1").arg(std::abs(exp), 2, 10, QLatin1Char('0'));
    }
    // The count of integer digits, from log10. For 0.5 it is floor(-0.30) + 1 = 0, so 15 decimals
    // are printed.
    const int before = int(std::floor(std::log10(a))) + 1;
    const int decimals = std::clamp(15 - before, 0, 30);
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return trimZeros(std::string(buf, r.ptr));
}

// Rounds half away from zero before printing, so the result does not depend on to_chars' own
// rounding. Decimals are clamped to 0..15.
QString formatFixed(double v, int decimals, bool thousands) {
    if (!std::isfinite(v)) return errorText(ErrorCode::Num);
    decimals = std::clamp(decimals, 0, 15);
    double r = roundHalfAway(v, decimals);
    if (r == 0) r = 0.0;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    if (!thousands) return QString::fromLatin1(s.data(), qsizetype(s.size()));
    // The sign is set aside before grouping so that no comma lands after the minus. Example:
    // 1234567.891 with 2 decimals gives "1234567.89", grouped as "1,234,567.89".
    const bool neg = !s.empty() && s[0] == '-';
    if (neg) s.erase(0, 1);
    auto dot = s.find('.');
    std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
    std::string rest = dot == std::string::npos ? std::string() : s.substr(dot);
    std::string grouped;
    for (size_t i = 0; i < intPart.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits left after it. For
        // the 7-digit "1234567" that is before index 1 and before index 4.
        if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += ',';
        grouped += intPart[i];
    }
    std::string out = (neg ? "-" : "") + grouped + rest;
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Accepts optional sign, digits, point, exponent, comma-grouped thousands and a trailing percent.
// Anything over 400 characters or containing a non-ASCII character is refused. A negative zero is
// stored as 0.
bool parseNumber(const QString &text, double *out) {
    QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 400) return false;
    bool percent = false;
    if (t.endsWith(QLatin1Char('%'))) {
        percent = true;
        t.chop(1);
        t = t.trimmed();
    }
    std::string s;
    s.reserve(size_t(t.size()));
    for (QChar c : t) {
        if (c.unicode() > 127) return false;
        s += char(c.unicode());
    }
    // thousands separators: only between groups of three digits before the decimal point
    if (s.find(',') != std::string::npos) {
        // The integer part is taken without its sign and up to the point. Example: in "-1,234.5"
        // it is "1,234".
        size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        size_t dot = s.find('.');
        std::string intPart = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // first group 1..3 digits, every further group exactly 3
        size_t groupStart = 0;
        bool first = true;
        for (size_t i = 0; i <= intPart.size(); ++i) {
            if (i == intPart.size() || intPart[i] == ',') {
                const size_t len = i - groupStart;
                // Example: "1,234" passes, with groups of 1 and then 3. "12,34" fails on its
                // second group of 2, and ",123" fails on an empty first group.
                if (first ? (len < 1 || len > 3) : len != 3) return false;
                first = false;
                groupStart = i + 1;
            } else if (!std::isdigit(static_cast<unsigned char>(intPart[i]))) {
                return false;
            }
        }
        std::string cleaned;
        for (char c : s)
            if (c != ',') cleaned += c;
        s = cleaned;
    }
    const char *b = s.data();
    const char *e = b + s.size();
    // from_chars rejects a leading '+', so it is skipped here. A lone "+" is then empty and
    // refused.
    if (*b == '+') ++b;
    if (b == e) return false;
    // from_chars accepts no leading '+' and also "inf"/"nan": refuse letters other than e/E
    for (const char *p = b; p < e; ++p) {
        char c = *p;
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return false;
    }
    double d = 0;
    auto r = std::from_chars(b, e, d, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(d)) return false;
    // Percent is applied after parsing. Example: "1,234.5%" reads 1234.5 and returns 12.345.
    if (percent) d /= 100;
    *out = d == 0 ? 0.0 : d;
    return true;
}

// ---- dates ----

static const QDate &epoch() {
    // Day zero of every serial. dateSerial, serialToDateTime and the text parsers all count days
    // from this one date.
    static const QDate d(1899, 12, 30);
    return d;
}

// An invalid calendar date, such as month 13 or February 30, gives serial 0 and not an error.
double dateSerial(int year, int month, int day) {
    QDate d(year, month, day);
    if (!d.isValid()) return 0;
    return double(epoch().daysTo(d));
}

// Example: 18:00:00 is 64800 / 86400 = 0.75 of a day.
double timeFraction(int hour, int minute, double second) { return (hour * 3600.0 + minute * 60.0 + second) / 86400.0; }

bool serialToDate(double serial, int *year, int *month, int *day) {
    int h, mi, s;
    return serialToDateTime(serial, year, month, day, &h, &mi, &s);
}

// Rounds to the nearest whole second before splitting. Example: serial 1.75 gives 151200 seconds,
// which is day 1 at 18:00:00.
bool serialToDateTime(double serial, int *year, int *month, int *day, int *hour, int *minute, int *second) {
    // Serials outside this span are refused before any multiplication, so llround and addDays only
    // see bounded input.
    if (!std::isfinite(serial) || serial < -693593 || serial > 2958465.99999) return false;
    const long long totalSeconds = std::llround(serial * 86400.0);
    long long days = totalSeconds / 86400;
    long long secs = totalSeconds % 86400;
    // Integer division truncates toward zero, so negative serials need a borrow. Example: -0.25
    // gives -21600 seconds. That becomes day -1 plus 64800 seconds, which is 18:00 on the day
    // before the epoch.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    QDate d = epoch().addDays(days);
    if (!d.isValid()) return false;
    *year = d.year();
    *month = d.month();
    *day = d.day();
    *hour = int(secs / 3600);
    *minute = int((secs / 60) % 60);
    *second = int(secs % 60);
    return true;
}

namespace {
// Reads 1..maxDigits digits at text[pos].
bool readInt(const QString &t, int &pos, int minDigits, int maxDigits, int *out) {
    // Reads at most maxDigits ASCII digits and fails when fewer than minDigits were found. pos is
    // left after the digits read, even when the call fails.
    int n = 0, v = 0;
    while (pos < t.size() && n < maxDigits && t[pos].isDigit() && t[pos].unicode() < 128) {
        v = v * 10 + (t[pos].unicode() - '0');
        ++pos;
        ++n;
    }
    if (n < minDigits) return false;
    *out = v;
    return true;
}
}  // namespace

// Accepts a four-digit year followed by "-" or "/" separated month and day, or by the CJK year,
// month and day marks shown beside those lines. A time may follow after a space or "T", as H:MM or
// H:MM:SS. Trailing text is refused.
bool parseDateTimeText(const QString &text, double *serial) {
    const QString t = text.trimmed();
    int pos = 0, y = 0, m = 0, d = 0;
    if (!readInt(t, pos, 4, 4, &y)) return false;
    // The year mark right after the year selects the CJK form. Any other character must be a "-"
    // or "/" separator.
    const bool chinese = pos < t.size() && t[pos] == QChar(0x5E74);   // 年
    auto sep = [&](QChar a, QChar b) {
        if (pos < t.size() && (t[pos] == a || t[pos] == b)) {
            ++pos;
            return true;
        }
        return false;
    };
    if (chinese) {
        ++pos;
        if (!readInt(t, pos, 1, 2, &m) || !sep(QChar(0x6708), QChar(0x6708))) return false;   // 月
        if (!readInt(t, pos, 1, 2, &d) || !sep(QChar(0x65E5), QChar(0x65E5))) return false;   // 日
    } else {
        // "-" and "/" may be mixed, so "2020/1-5" is read the same as "2020-01-05".
        if (!sep(QLatin1Char('-'), QLatin1Char('/'))) return false;
        if (!readInt(t, pos, 1, 2, &m)) return false;
        if (!sep(QLatin1Char('-'), QLatin1Char('/'))) return false;
        if (!readInt(t, pos, 1, 2, &d)) return false;
    }
    QDate date(y, m, d);
    if (!date.isValid()) return false;
    double result = double(epoch().daysTo(date));
    // Anything after the date must be a time. After the first space or "T", further spaces are
    // skipped.
    if (pos < t.size()) {
        if (!sep(QLatin1Char(' '), QLatin1Char('T'))) return false;
        while (pos < t.size() && t[pos] == QLatin1Char(' ')) ++pos;
        int h = 0, mi = 0, s = 0;
        // The hour takes one or two digits, but the minutes and seconds need exactly two. So
        // "9:05" is read and "9:5" is refused.
        if (!readInt(t, pos, 1, 2, &h) || !sep(QLatin1Char(':'), QLatin1Char(':')) || !readInt(t, pos, 2, 2, &mi))
            return false;
        if (pos < t.size()) {
            if (!sep(QLatin1Char(':'), QLatin1Char(':')) || !readInt(t, pos, 2, 2, &s)) return false;
        }
        // Ranges are checked only after the whole text has been consumed. Example: "25:00" reads
        // and then fails on h > 23.
        if (pos != t.size() || h > 23 || mi > 59 || s > 59) return false;
        result += timeFraction(h, mi, s);
    }
    *serial = result;
    return true;
}

// Whole days only, with no time fraction, taken from the local current date.
double todaySerial() { return double(epoch().daysTo(QDate::currentDate())); }

// Whole seconds only: sub-second parts of the clock time are dropped by timeFraction's integer
// arguments.
double nowSerial() {
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return double(epoch().daysTo(now.date())) + timeFraction(t.hour(), t.minute(), t.second());
}

}  // namespace qx::cell
