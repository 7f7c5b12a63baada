#pragma once
// Cell values, error values, dates as serial numbers, and the number rules every part of the
// workbook shares (rounding half away from zero, tolerant comparison, general number text).
#include <QString>

#include <cstdint>

namespace qx::cell {

// Error values a formula can produce. `text()` gives the spreadsheet spelling ("#REF!", ...).
enum class ErrorCode : uint8_t {
    None = 0,
    Ref,        // "#REF!"    a reference to a deleted row, column or sheet, or beyond the limits
    Div0,       // "#DIV/0!"  division by zero
    Value,      // "#VALUE!"  an operand of the wrong kind (text where a number is needed, ...)
    Name,       // "#NAME?"   an unknown function or cell name
    NA,         // "#N/A"
    Num,        // "#NUM!"    a number out of range (too large, square root of a negative, ...), or a
                //            workbook too large to recalculate
    Circular,   // "#CIRC!"   the cell takes part in a circular reference
};

QString errorText(ErrorCode e);
// "#REF!" -> ErrorCode::Ref, ...; ErrorCode::None for any other text.
ErrorCode errorFromText(const QString &text);

enum class ValueType : uint8_t { Empty, Number, Text, Bool, Error };

// One cell value. Dates are numbers (serial days since 1899-12-30, the time of day as the
// fraction); a cell shows a number as a date when its style has a date style. The number and the
// text share their place: a value costs what a text costs.
class Value {
public:
    Value() : num_(0) {}
    Value(const Value &o);
    Value(Value &&o) noexcept;
    Value &operator=(const Value &o);
    Value &operator=(Value &&o) noexcept;
    ~Value() { dropText(); }
    static Value number(double v);
    static Value text(const QString &t);   // an empty text gives an Empty value
    static Value boolean(bool b);
    static Value error(ErrorCode e);

    ValueType type() const { return type_; }
    bool isEmpty() const { return type_ == ValueType::Empty; }
    bool isNumber() const { return type_ == ValueType::Number; }
    bool isText() const { return type_ == ValueType::Text; }
    bool isBool() const { return type_ == ValueType::Bool; }
    bool isError() const { return type_ == ValueType::Error; }

    // the number (Number/Bool), else 0
    double asNumberRaw() const { return type_ == ValueType::Number || type_ == ValueType::Bool ? num_ : 0; }
    const QString &textRaw() const;                 // the text (Text), else ""
    ErrorCode errorCode() const { return err_; }

    // The number a reader of the cell sees: numbers as they are, TRUE 1, FALSE 0, a text that
    // reads as a number its number, every other text, empty and errors 0.
    double toDouble() const;
    // The value as plain text with no cell format: numbers in general form (15 significant
    // digits), TRUE/FALSE, errors by their spelling, empty "".
    QString toText() const;

    bool operator==(const Value &o) const;   // exact, for tests and change detection
    bool operator!=(const Value &o) const { return !(*this == o); }

private:
    void dropText() {
        if (type_ == ValueType::Text) text_.~QString();
    }
    ValueType type_ = ValueType::Empty;
    ErrorCode err_ = ErrorCode::None;
    union {
        double num_;     // Number and Bool
        QString text_;   // Text (alive only then)
    };
};

// ---- numbers ----

// Rounds half away from zero at `digits` decimals (negative digits round to tens, hundreds...).
// The value is taken at 15 significant digits first, so 1.005 rounds to 1.01 and 2.675 to 2.68
// although neither is exact in binary.
double roundHalfAway(double v, int digits);
double roundUp(double v, int digits);     // away from zero
double roundDown(double v, int digits);   // toward zero (TRUNC)

// Comparison of amounts at 15 significant digits: 0.1 + 0.2 equals 0.3.
bool nearlyEqual(double a, double b);
// -1, 0 or 1 with nearlyEqual as equality.
int compareNumbers(double a, double b);

// General number text: up to 15 significant digits, no trailing zeros, exponent form only for
// very large or very small magnitudes ("1E+20").
QString formatGeneral(double v);
// Fixed decimals with rounding half away from zero; `thousands` groups the integer digits by ",".
QString formatFixed(double v, int decimals, bool thousands = false);

// Reads a number the way a cell reads typed text: optional blanks, sign, digits with an optional
// "." part and exponent, thousands separators "," allowed between digit groups, a trailing "%"
// divides by 100. Answers false for anything else (empty text included).
[[nodiscard]] bool parseNumber(const QString &text, double *out);

// ---- dates ----

// Serial day number of a calendar date (1899-12-30 is 0, 1900-01-01 is 2).
double dateSerial(int year, int month, int day);
double timeFraction(int hour, int minute, double second);
// Splits a serial number into its calendar parts; false for serials outside 0001-01-01..9999-12-31.
[[nodiscard]] bool serialToDate(double serial, int *year, int *month, int *day);
[[nodiscard]] bool serialToDateTime(double serial, int *year, int *month, int *day, int *hour, int *minute, int *second);
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (also "/" as the date separator, "T" as the time
// separator, one-digit month and day, "HH:MM") -> serial; false when the text is no such date.
[[nodiscard]] bool parseDateTimeText(const QString &text, double *serial);
// Today's serial number (local time), and now with the time of day.
double todaySerial();
double nowSerial();

}  // namespace qx::cell
