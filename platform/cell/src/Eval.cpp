// Formula evaluation and the spreadsheet functions.
#include "Calc.h"
#include "qx/Gbk.h"
#include "qx/Money.h"

#include <QDate>

#include <cmath>

namespace qx::cell {

namespace {

// Number of an operand; text that reads as a number counts, other text is #VALUE!.
bool toNumber(const Value &v, double *out, ErrorCode *err) {
    // Empty reads as 0, and Number and Bool both give their raw number. Text is tried first as a
    // plain number and then as date/time text, so a date written as text yields its serial. An
    // Error passes its own code out through err. On failure out is left as it was.
    switch (v.type()) {
    case ValueType::Empty: *out = 0; return true;
    case ValueType::Number:
    case ValueType::Bool: *out = v.asNumberRaw(); return true;
    case ValueType::Text:
        if (parseNumber(v.textRaw(), out)) return true;
        if (parseDateTimeText(v.textRaw(), out)) return true;
        *err = ErrorCode::Value;
        return false;
    case ValueType::Error: *err = v.errorCode(); return false;
    }
    // Reached only for a type outside the cases above; neither out nor err is set then.
    return false;
}

// Empty is false, and any nonzero number or Bool is true. Text counts only when it is exactly TRUE
// or FALSE after trimming and ignoring case, so "  true " gives true while "1" as text gives
// #VALUE!. An Error passes its code through err.
bool toBool(const Value &v, bool *out, ErrorCode *err) {
    switch (v.type()) {
    case ValueType::Empty: *out = false; return true;
    case ValueType::Number:
    case ValueType::Bool: *out = v.asNumberRaw() != 0; return true;
    case ValueType::Text: {
        const QString u = v.textRaw().trimmed().toUpper();
        if (u == QLatin1String("TRUE")) {
            *out = true;
            return true;
        }
        if (u == QLatin1String("FALSE")) {
            *out = false;
            return true;
        }
        *err = ErrorCode::Value;
        return false;
    }
    case ValueType::Error: *err = v.errorCode(); return false;
    }
    return false;
}

// Rank for comparing values of different kinds: numbers < text < booleans.
int kindRank(const Value &v) {
    switch (v.type()) {
    case ValueType::Text: return 1;
    case ValueType::Bool: return 2;
    default: return 0;
    }
}

// Returns -1, 0 or 1. Beside text, an empty cell equals "" and sorts below any non-empty text.
// Beside a boolean, it acts as FALSE: it equals FALSE and is less than TRUE.
int compareValues(const Value &a, const Value &b) {
    // an empty cell takes the kind of the other side
    if (a.isEmpty() && b.isText()) return b.textRaw().isEmpty() ? 0 : -1;
    if (b.isEmpty() && a.isText()) return a.textRaw().isEmpty() ? 0 : 1;
    if (a.isEmpty() && b.isBool()) return b.asNumberRaw() != 0 ? -1 : 0;
    if (b.isEmpty() && a.isBool()) return a.asNumberRaw() != 0 ? 1 : 0;
    const int ra = kindRank(a), rb = kindRank(b);
    // Different kinds order by rank alone, whatever the contents: 5 < "abc" and "abc" < TRUE.
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) {
        // Text compares case-insensitively, so "abc" = "ABC" gives 0.
        const int c = a.textRaw().compare(b.textRaw(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Rank 0 covers numbers and empties; they go through compareNumbers.
    return compareNumbers(a.asNumberRaw(), b.asNumberRaw());
}

// Addition and subtraction snap a result that is only binary noise to 0 (0.1+0.2-0.3).
double snapSum(double r, double x, double y) {
    // The threshold scales with the larger operand. For (0.1+0.2)-0.3 the result is about 5.6e-17
    // and the limit is 0.3*1e-14 = 3e-15, so it becomes 0. A real difference such as 1-0.999 =
    // 0.001 is far above 1e-14 and is kept. Only near-zero results are touched; 0.1+0.2 itself
    // stays 0.30000000000000004.
    const double scale = std::max(std::fabs(x), std::fabs(y));
    if (std::fabs(r) <= scale * 1e-14) return 0.0;
    return r;
}

// Drops leading and trailing spaces and collapses each inner run of spaces to one. Only the ASCII
// space counts; tabs and other whitespace stay. "  a   b  " gives "a b": the leading spaces find
// out empty, and the trailing ones are never flushed.
QString excelTrim(const QString &s) {
    QString out;
    out.reserve(s.size());
    bool space = false;
    for (QChar c : s) {
        if (c == QLatin1Char(' ')) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty()) out += QLatin1Char(' ');
        space = false;
        out += c;
    }
    return out;
}

}  // namespace

Evaluator::Evaluator(const Workbook &wb, const WorkbookImpl &impl, int hostSheet, int hostCol, int hostRow)
    : wb_(wb), impl_(impl), hostSheet_(hostSheet), hostCol_(hostCol), hostRow_(hostRow) {
    // hostId_ is the host sheet's id, or 0 when hostSheet is not a valid sheet index.
    hostId_ = hostSheet >= 0 && hostSheet < int(wb.sheets_.size()) ? wb.sheets_[size_t(hostSheet)]->id_ : 0;
}

Value Evaluator::run(const FormulaTree &tree) {
    // An empty tree (root < 0) evaluates to #VALUE!.
    if (tree.root < 0) return Value::error(ErrorCode::Value);
    R r = eval(tree, tree.root);
    if (!r.area) return r.v;
    // A reference as the final result is read only when it covers one cell; a multi-cell range
    // gives #VALUE!.
    if (r.range.isSingleCell()) return cellValue(r.sheet, r.range.c1, r.range.r1);
    return Value::error(ErrorCode::Value);
}

Value Evaluator::cellValue(int sheet, int col, int row) const {
    // Out-of-grid addresses give #REF!. The sheet index is not checked here, so callers pass one
    // already checked by resolveSheet or the name lookup. A cell that was never stored reads as an
    // empty Value.
    if (col < 1 || row < 1 || col > kMaxCols || row > kMaxRows) return Value::error(ErrorCode::Ref);
    const Sheet &sh = *wb_.sheets_[size_t(sheet)];
    const Cell *c = sh.cells_.find(col, row);
    return c ? c->value : Value();
}

bool Evaluator::resolveSheet(const Node &n, int *sheet) const {
    // kOwnSheet means the formula's own host sheet. Any other id is mapped through impl_, and an
    // id with no sheet returns false, which eval turns into #REF!.
    if (n.sheet == kOwnSheet) {
        *sheet = hostSheet_;
        return true;
    }
    if (n.sheet == kUnknownSheet) return false;
    *sheet = impl_.sheetIndexOfId(n.sheet);
    return *sheet >= 0;
}

void Evaluator::forEachInArea(const R &r, const std::function<bool(const Value &)> &fn) const {
    // A plain value is passed to fn once, and fn's return is ignored.
    if (!r.area) {
        fn(r.v);
        return;
    }
    const Sheet &sh = *wb_.sheets_[size_t(r.sheet)];
    const Range &g = r.range;
    // Work is charged at most the sheet's stored-cell count plus 16. On a sheet with 50 cells,
    // A1:A1000000 costs 66 rather than a million. Once the budget is exceeded nothing is visited.
    const qint64 area = qint64(g.width()) * qint64(g.height());
    const qint64 cost = std::min(area, qint64(sh.cells_.size()) + 16);
    impl_.work += cost;
    if (impl_.work > WorkbookImpl::kWorkBudget) return;   // the caller sees exhausted()
    // Small areas probe each address, columns outer and rows inner. Example: with 100 cells, a
    // 10x40 area (400 ≤ 416) is probed. Larger areas walk only the stored cells row by row, so the
    // visiting order differs between the two paths. Empty cells are skipped in both, and fn
    // returning false stops the walk.
    if (area <= 4 * qint64(sh.cells_.size()) + 16) {
        for (int c = g.c1; c <= g.c2; ++c)
            for (int row = g.r1; row <= g.r2; ++row) {
                const Cell *cell = sh.cells_.find(c, row);
                if (cell && !cell->value.isEmpty())
                    if (!fn(cell->value)) return;
            }
        return;
    }
    // A wide area beside the sheet's cells: the stored cells of its rows.
    for (int row = std::max(0, g.r1); row <= g.r2 && row < sh.cells_.rowSpan(); ++row) {
        const CellStore::Row &cells = sh.cells_.row(row);
        for (auto it = CellStore::from(cells, g.c1); it != cells.end() && it->col <= g.c2; ++it)
            if (!it->cell.value.isEmpty() && !fn(it->cell.value)) return;
    }
}

// Same dereferencing as run: the operand of an operator or a scalar argument must be a value or a
// single-cell reference, and a multi-cell range becomes #VALUE!.
Value Evaluator::scalar(const FormulaTree &t, int i) {
    R r = eval(t, i);
    if (!r.area) return r.v;
    if (r.range.isSingleCell()) return cellValue(r.sheet, r.range.c1, r.range.r1);
    return Value::error(ErrorCode::Value);
}

// The result is either a value (area false) or a reference (area true, with sheet and range).
// Literals, references and names are produced here, while operators pull their operands through
// scalar.
Evaluator::R Evaluator::eval(const FormulaTree &t, int i) {
    const Node &n = t.nodes[size_t(i)];
    R r;
    switch (n.op) {
    case Op::Number: r.v = Value::number(n.num); return r;
    case Op::String: r.v = Value::text(n.text); return r;
    case Op::Bool: r.v = Value::boolean(n.num != 0); return r;
    case Op::Error: r.v = Value::error(n.err); return r;
    case Op::Ref:
    case Op::Area: {
        int s = 0;
        // A reference flagged bad, or one whose sheet cannot be resolved, is #REF!.
        if (n.bad || !resolveSheet(n, &s)) {
            r.v = Value::error(ErrorCode::Ref);
            return r;
        }
        // Only the upper limits are checked here; columns and rows below 1 are caught when
        // cellValue reads them.
        if (n.b.col > kMaxCols || n.b.row > kMaxRows || n.a.col > kMaxCols || n.a.row > kMaxRows) {
            r.v = Value::error(ErrorCode::Ref);
            return r;
        }
        r.area = true;
        r.sheet = s;
        // A single Ref uses only corner a; an Area spans a to b.
        r.range = n.op == Op::Ref ? Range(n.a.col, n.a.row, n.a.col, n.a.row) : Range(n.a.col, n.a.row, n.b.col, n.b.row);
        return r;
    }
    case Op::Name: {
        // The key is lowercased before lookup. A name always resolves to one cell, and an entry
        // whose sheet index is out of range gives #NAME?.
        auto it = impl_.nameMap.constFind(n.text.toLower());
        if (it == impl_.nameMap.constEnd() || it->sheet < 0 || it->sheet >= int(wb_.sheets_.size())) {
            r.v = Value::error(ErrorCode::Name);
            return r;
        }
        r.area = true;
        r.sheet = it->sheet;
        r.range = Range(it->col, it->row, it->col, it->row);
        return r;
    }
    // Functions always yield a value, never a reference.
    case Op::Func: r.v = call(t, n); return r;
    // Parentheses pass the result through unchanged, so (A1:B2) stays a reference.
    case Op::Paren: return eval(t, n.lhs);
    case Op::Neg:
    case Op::Pos:
    case Op::Percent: {
        const Value v = scalar(t, n.lhs);
        double d = 0;
        ErrorCode e = ErrorCode::None;
        if (!toNumber(v, &d, &e)) {
            r.v = Value::error(e);
            return r;
        }
        // Percent divides by 100, so 50% is 0.5. The operand goes through toNumber first, so -A1
        // with A1 holding text "3" gives -3.
        r.v = Value::number(n.op == Op::Neg ? -d : (n.op == Op::Percent ? d / 100 : d));
        return r;
    }
    case Op::Concat: {
        const Value a = scalar(t, n.lhs);
        if (a.isError()) {
            r.v = a;
            return r;
        }
        const Value b = scalar(t, n.rhs);
        if (b.isError()) {
            r.v = b;
            return r;
        }
        // The length check runs before joining, so an over-long result is never built.
        const QString ta = a.toText(), tb = b.toText();
        if (ta.size() + tb.size() > kMaxTextLength) {
            r.v = Value::error(ErrorCode::Value);   // texts stay within a cell's limit
            return r;
        }
        r.v = Value::text(ta + tb);
        return r;
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        const Value a = scalar(t, n.lhs);
        if (a.isError()) {
            r.v = a;
            return r;
        }
        const Value b = scalar(t, n.rhs);
        if (b.isError()) {
            r.v = b;
            return r;
        }
        // Either side's error wins, the left one first. Otherwise compareValues decides: ="a"="A"
        // is TRUE, and 1<"0" is TRUE because numbers rank below text.
        const int c = compareValues(a, b);
        bool res = false;
        switch (n.op) {
        case Op::Eq: res = c == 0; break;
        case Op::Ne: res = c != 0; break;
        case Op::Lt: res = c < 0; break;
        case Op::Le: res = c <= 0; break;
        case Op::Gt: res = c > 0; break;
        default: res = c >= 0; break;
        }
        r.v = Value::boolean(res);
        return r;
    }
    default: {
        // The left operand is converted before the right one is evaluated. A failure on the left
        // therefore returns its error without evaluating the right side.
        const Value a = scalar(t, n.lhs);
        double x = 0, y = 0;
        ErrorCode e = ErrorCode::None;
        if (!toNumber(a, &x, &e)) {
            r.v = Value::error(e);
            return r;
        }
        const Value b = scalar(t, n.rhs);
        if (!toNumber(b, &y, &e)) {
            r.v = Value::error(e);
            return r;
        }
        double res = 0;
        switch (n.op) {
        case Op::Add: res = snapSum(x + y, x, y); break;
        case Op::Sub: res = snapSum(x - y, x, y); break;
        case Op::Mul: res = x * y; break;
        case Op::Div:
            if (y == 0) {
                r.v = Value::error(ErrorCode::Div0);
                return r;
            }
            res = x / y;
            break;
        case Op::Pow:
            // Zero to a negative power is #DIV/0!; other cases, such as a negative base with a
            // fractional exponent, are left to std::pow.
            if (x == 0 && y < 0) {
                r.v = Value::error(ErrorCode::Div0);
                return r;
            }
            res = std::pow(x, y);
            break;
        default: res = 0; break;
        }
        r.v = Value::number(res);   // infinities and NaN become #NUM!
        return r;
    }
    }
}

Value Evaluator::call(const FormulaTree &t, const Node &n) {
    // Argument k is node t.args[firstArg + k]. num and text evaluate one argument as a scalar and
    // leave any failure code in the shared err, which each case then returns. Each case evaluates
    // its arguments only when it needs them.
    const int argc = n.argCount;
    auto argNode = [&](int k) { return t.args[size_t(n.firstArg + k)]; };
    auto bad = [] { return Value::error(ErrorCode::Value); };
    auto argCount = [&](int lo, int hi) { return argc >= lo && argc <= hi; };
    ErrorCode err = ErrorCode::None;
    auto num = [&](int k, double *d) -> bool {
        const Value v = scalar(t, argNode(k));
        return toNumber(v, d, &err);
    };
    auto text = [&](int k, QString *s) -> bool {
        const Value v = scalar(t, argNode(k));
        if (v.isError()) {
            err = v.errorCode();
            return false;
        }
        *s = v.toText();
        return true;
    };

    switch (n.fn) {
    case Fn::Unknown: return Value::error(ErrorCode::Name);

    case Fn::Sum:
    case Fn::Average:
    case Fn::Count:
    case Fn::CountA:
    case Fn::Max:
    case Fn::Min: {
        // SUM, AVERAGE, MAX and MIN need at least one argument. COUNT and COUNTA accept none and
        // give 0.
        if (argc < 1 && n.fn != Fn::Count && n.fn != Fn::CountA) return bad();
        double sum = 0, best = 0;
        qint64 count = 0, countA = 0;
        bool any = false;
        ErrorCode e = ErrorCode::None;
        // take adds to sum and count, and the first value always sets best. After that MAX keeps
        // the larger and every other function the smaller, but only MAX and MIN read best.
        auto take = [&](double d) {
            sum += d;
            ++count;
            if (!any || (n.fn == Fn::Max ? d > best : d < best)) best = d;
            any = true;
        };
        for (int k = 0; k < argc; ++k) {
            R r = eval(t, argNode(k));
            if (r.area) {
                // Inside a range, countA counts every non-empty cell. Numbers and numeric text are
                // taken, while booleans and other text are skipped. An error cell stops the walk
                // with its code, except for COUNT and COUNTA. Example: A1:A3 = 1, "2", TRUE gives
                // SUM 3, COUNT 2 and COUNTA 3. Date text is not taken here, since only parseNumber
                // is tried.
                forEachInArea(r, [&](const Value &v) {
                    ++countA;
                    double d = 0;
                    if (v.isNumber()) take(v.asNumberRaw());
                    else if (v.isText() && parseNumber(v.textRaw(), &d)) take(d);   // numeric text counts
                    else if (v.isError() && n.fn != Fn::Count && n.fn != Fn::CountA) {
                        e = v.errorCode();
                        return false;
                    }
                    return true;
                });
                if (e != ErrorCode::None) return Value::error(e);
                continue;
            }
            // Direct arguments follow toNumber rules instead: a literal TRUE or "5" counts for
            // COUNT and adds its number to SUM. COUNTA counts any non-empty direct value, errors
            // included.
            if (!r.v.isEmpty()) ++countA;
            if (n.fn == Fn::Count) {
                double d = 0;
                ErrorCode ignored;
                if (!r.v.isError() && !r.v.isEmpty() && toNumber(r.v, &d, &ignored)) ++count;
                continue;
            }
            if (n.fn == Fn::CountA) continue;
            double d = 0;
            if (!toNumber(r.v, &d, &e)) return Value::error(e);
            take(d);
        }
        // An exhausted work budget makes the whole result #NUM!, even though partial totals exist.
        if (exhausted()) return Value::error(ErrorCode::Num);
        switch (n.fn) {
        case Fn::Sum: return Value::number(sum);
        case Fn::Average: return count ? Value::number(sum / double(count)) : Value::error(ErrorCode::Div0);
        case Fn::Count: return Value::number(double(count));
        case Fn::CountA: return Value::number(double(countA));
        // MAX or MIN over no numbers gives 0.
        default: return Value::number(any ? best : 0);
        }
    }

    case Fn::Round:
    case Fn::RoundUp:
    case Fn::RoundDown:
    case Fn::Trunc: {
        // TRUNC's digit count is optional and defaults to 0; the other three require it. The digit
        // count is truncated toward zero, so 1.9 becomes 1 and -1.5 becomes -1.
        const bool optionalDigits = n.fn == Fn::Trunc;
        if (!argCount(optionalDigits ? 1 : 2, 2)) return bad();
        double x = 0, d = 0;
        if (!num(0, &x)) return Value::error(err);
        if (argc > 1 && !num(1, &d)) return Value::error(err);
        const int digits = int(std::trunc(d));
        if (n.fn == Fn::Round) return Value::number(roundHalfAway(x, digits));
        if (n.fn == Fn::RoundUp) return Value::number(roundUp(x, digits));
        return Value::number(roundDown(x, digits));
    }
    case Fn::Int: {
        if (!argCount(1, 1)) return bad();
        double x = 0;
        if (!num(0, &x)) return Value::error(err);
        // a value a hair below a whole number (binary noise) is that number
        const double r = roundHalfAway(x, 0);
        if (nearlyEqual(x, r)) return Value::number(r);
        // Otherwise the result is floored, so INT(-1.5) is -2.
        return Value::number(std::floor(x));
    }
    case Fn::Capital: {
        // An amount written in Chinese capitals, as the amount-in-words line of a receipt.
        if (!argCount(1, 1)) return bad();
        double x = 0;
        if (!num(0, &x)) return Value::error(err);
        // The amount is taken to two decimal places by Money::fromDouble before conversion.
        return Value::text(Money::fromDouble(x, 2).toCapital());
    }
    case Fn::Abs: {
        if (!argCount(1, 1)) return bad();
        double x = 0;
        if (!num(0, &x)) return Value::error(err);
        return Value::number(std::fabs(x));
    }
    case Fn::Sign: {
        if (!argCount(1, 1)) return bad();
        double x = 0;
        if (!num(0, &x)) return Value::error(err);
        return Value::number(x > 0 ? 1 : (x < 0 ? -1 : 0));
    }
    case Fn::Sqrt: {
        if (!argCount(1, 1)) return bad();
        double x = 0;
        if (!num(0, &x)) return Value::error(err);
        // A negative argument is #NUM!.
        if (x < 0) return Value::error(ErrorCode::Num);
        return Value::number(std::sqrt(x));
    }
    case Fn::Mod:
    case Fn::Power: {
        if (!argCount(2, 2)) return bad();
        double a = 0, b = 0;
        if (!num(0, &a) || !num(1, &b)) return Value::error(err);
        if (n.fn == Fn::Power) {
            // POWER keeps the ^ operator's zero-to-negative rule but does not snap.
            if (a == 0 && b < 0) return Value::error(ErrorCode::Div0);
            return Value::number(std::pow(a, b));
        }
        // The quotient is floored, so the result takes the divisor's sign. MOD(-7,3): q = -2.33,
        // floored to -3, giving -7-3*(-3) = 2. MOD(7,-3) gives -2. A near-whole quotient is
        // snapped first: for MOD(0.3,0.1), q = 2.9999999999999996 becomes 3, and snapSum turns the
        // -5.6e-17 remainder into 0.
        if (b == 0) return Value::error(ErrorCode::Div0);
        double q = a / b;
        const double rq = roundHalfAway(q, 0);
        q = nearlyEqual(q, rq) ? rq : std::floor(q);
        return Value::number(snapSum(a - b * q, a, b * q));
    }

    case Fn::If: {
        if (!argCount(2, 3)) return bad();
        bool c = false;
        // The condition uses toBool, so text other than TRUE or FALSE is #VALUE!. Only the chosen
        // branch is evaluated, and without an else branch a false condition gives FALSE.
        if (!toBool(scalar(t, argNode(0)), &c, &err)) return Value::error(err);
        if (c) return scalar(t, argNode(1));
        if (argc == 3) return scalar(t, argNode(2));
        return Value::boolean(false);
    }
    case Fn::And:
    case Fn::Or: {
        if (argc < 1) return bad();
        const bool isAnd = n.fn == Fn::And;
        bool result = isAnd;
        bool any = false;
        ErrorCode e = ErrorCode::None;
        for (int k = 0; k < argc; ++k) {
            R r = eval(t, argNode(k));
            // Any error stops the loop with its code. Inside ranges, text and empty cells are
            // skipped. A direct text argument must read as TRUE or FALSE. There is no
            // short-circuit: every argument is evaluated even after the result is settled.
            auto takeValue = [&](const Value &v, bool inArea) {
                if (v.isError()) {
                    e = v.errorCode();
                    return false;
                }
                if (inArea && (v.isText() || v.isEmpty())) return true;
                bool b = false;
                if (!toBool(v, &b, &e)) return false;
                any = true;
                result = isAnd ? (result && b) : (result || b);
                return true;
            };
            if (r.area) forEachInArea(r, [&](const Value &v) { return takeValue(v, true); });
            else takeValue(r.v, false);
            if (e != ErrorCode::None) return Value::error(e);
        }
        if (exhausted()) return Value::error(ErrorCode::Num);
        // When no logical value was seen, for example a range holding only text, the result is
        // #VALUE!.
        if (!any) return Value::error(ErrorCode::Value);
        return Value::boolean(result);
    }
    case Fn::Not: {
        if (!argCount(1, 1)) return bad();
        bool b = false;
        if (!toBool(scalar(t, argNode(0)), &b, &err)) return Value::error(err);
        return Value::boolean(!b);
    }
    case Fn::IsBlank:
    case Fn::IsNumber:
    case Fn::IsText:
    case Fn::IsError: {
        if (!argCount(1, 1)) return bad();
        // The IS functions test the value after scalar dereferencing. A missing cell reads as
        // empty, so ISBLANK is TRUE, and a multi-cell range has become #VALUE!, so ISERROR is
        // TRUE.
        const Value v = scalar(t, argNode(0));
        switch (n.fn) {
        case Fn::IsBlank: return Value::boolean(v.isEmpty());
        case Fn::IsNumber: return Value::boolean(v.isNumber());
        case Fn::IsText: return Value::boolean(v.isText());
        default: return Value::boolean(v.isError());
        }
    }
    case Fn::IfError: {
        if (!argCount(2, 2)) return bad();
        const Value v = scalar(t, argNode(0));
        // The fallback is evaluated only when the first argument is an error.
        return v.isError() ? scalar(t, argNode(1)) : v;
    }

    case Fn::Left:
    case Fn::Right: {
        if (!argCount(1, 2)) return bad();
        QString s;
        double k = 1;
        if (!text(0, &s)) return Value::error(err);
        // The count defaults to 1, and a negative count is #VALUE!. It is capped at 1e9 before the
        // cast, which truncates it, so LEFT("abc",2.7) gives "ab".
        if (argc > 1 && !num(1, &k)) return Value::error(err);
        if (k < 0) return bad();
        const qsizetype len = qsizetype(std::min(k, 1e9));
        return Value::text(n.fn == Fn::Left ? s.left(len) : s.right(len));
    }
    case Fn::Mid: {
        if (!argCount(3, 3)) return bad();
        QString s;
        double start = 0, len = 0;
        if (!text(0, &s) || !num(1, &start) || !num(2, &len)) return Value::error(err);
        // A start below 1 or a negative length is #VALUE!, and a start past the end gives "".
        // Start is truncated, so MID("abcdef",2.9,2) gives "bc".
        if (start < 1 || len < 0) return bad();
        if (start > double(s.size())) return Value::text(QString());
        return Value::text(s.mid(qsizetype(start) - 1, qsizetype(std::min(len, 1e9))));
    }
    case Fn::Len:
    case Fn::LenB: {
        if (!argCount(1, 1)) return bad();
        QString s;
        if (!text(0, &s)) return Value::error(err);
        // LEN counts QString UTF-16 units; LENB takes its count from gbk::byteLength.
        return Value::number(n.fn == Fn::Len ? double(s.size()) : double(gbk::byteLength(s)));
    }
    case Fn::Trim:
    case Fn::Upper:
    case Fn::Lower: {
        if (!argCount(1, 1)) return bad();
        QString s;
        if (!text(0, &s)) return Value::error(err);
        if (n.fn == Fn::Trim) return Value::text(excelTrim(s));
        return Value::text(n.fn == Fn::Upper ? s.toUpper() : s.toLower());
    }
    case Fn::Value: {
        if (!argCount(1, 1)) return bad();
        const Value v = scalar(t, argNode(0));
        if (v.isError()) return v;
        if (v.isNumber()) return v;
        if (v.isEmpty()) return Value::number(0);
        double d = 0;
        // Numbers come back as they are and empty gives 0. Other values are read through toText,
        // trying a plain number first and then date/time text.
        if (parseNumber(v.toText(), &d) || parseDateTimeText(v.toText(), &d)) return Value::number(d);
        return bad();
    }
    case Fn::Text: {
        if (!argCount(2, 2)) return bad();
        const Value v = scalar(t, argNode(0));
        if (v.isError()) return v;
        QString pattern;
        if (!text(1, &pattern)) return Value::error(err);
        // The value is passed unconverted; formatWithPattern handles text and empty values itself.
        return Value::text(formatWithPattern(v, pattern));
    }
    // With no arguments the result is "". The length is checked after each append, so the text
    // stops growing once it passes the limit.
    case Fn::Concatenate: {
        QString out;
        for (int k = 0; k < argc; ++k) {
            QString s;
            if (!text(k, &s)) return Value::error(err);
            out += s;
            if (out.size() > kMaxTextLength) return bad();
        }
        return Value::text(out);
    }

    case Fn::Today:
        if (argc != 0) return bad();
        return Value::number(todaySerial());
    case Fn::Now:
        if (argc != 0) return bad();
        return Value::number(nowSerial());
    case Fn::Date: {
        if (!argCount(3, 3)) return bad();
        double y = 0, m = 0, d = 0;
        if (!num(0, &y) || !num(1, &m) || !num(2, &d)) return Value::error(err);
        // These bounds keep the int conversions in range. Fractions are truncated.
        if (y < 0 || y > 9999 || std::fabs(m) > 120000 || std::fabs(d) > 4e6) return Value::error(ErrorCode::Num);
        int year = int(y);
        // Years below 1900 are offset, so DATE(24,1,1) lands in 1924.
        if (year < 1900) year += 1900;
        QDate base(year, 1, 1);
        // Months and days are added to January 1, so overflow rolls over. DATE(2024,13,1) gives
        // 2025-01-01, and DATE(2024,3,0) is March 1 minus one day, which is 2024-02-29.
        QDate date = base.addMonths(int(m) - 1).addDays(qint64(d) - 1);
        if (!date.isValid()) return Value::error(ErrorCode::Num);
        return Value::number(dateSerial(date.year(), date.month(), date.day()));
    }
    case Fn::Year:
    case Fn::Month:
    case Fn::Day: {
        if (!argCount(1, 1)) return bad();
        double s = 0;
        if (!num(0, &s)) return Value::error(err);
        int y = 0, m = 0, d = 0;
        if (!serialToDate(s, &y, &m, &d)) return Value::error(ErrorCode::Num);
        return Value::number(n.fn == Fn::Year ? y : (n.fn == Fn::Month ? m : d));
    }
    }
    return Value::error(ErrorCode::Name);
}

// ---- display ----

QString formatDate(double serial, int style) {
    // A serial that serialToDateTime rejects is shown as a general number.
    int y, m, d, h, mi, s;
    if (!serialToDateTime(serial, &y, &m, &d, &h, &mi, &s)) return formatGeneral(serial);
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // The ISO form pads the year to four digits and month and day to two. ChineseDate uses
    // unpadded numbers, while ChineseMonth pads the month.
    const QString iso = QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(two(m), two(d));
    switch (style) {
    case DateStyle::ChineseDate: return QStringLiteral("%1年%2月%3日").arg(y).arg(m).arg(d);
    case DateStyle::IsoDateTime: return iso + QLatin1Char(' ') + two(h) + QLatin1Char(':') + two(mi) + QLatin1Char(':') + two(s);
    case DateStyle::ChineseMonth: return QStringLiteral("%1年%2月").arg(y).arg(two(m));
    case DateStyle::SlashDate: return QStringLiteral("%1/%2/%3").arg(y, 4, 10, QLatin1Char('0')).arg(two(m), two(d));
    case DateStyle::Time: return two(h) + QLatin1Char(':') + two(mi) + QLatin1Char(':') + two(s);
    default: return iso;
    }
}

QString displayText(const Value &v, const CellStyle &st) {
    // Non-numbers show their text.
    if (!v.isNumber()) return v.toText();
    const double d = v.asNumberRaw();
    // Either a date style or the Date number type forces date display, with IsoDate as the default
    // style.
    if (st.dateStyle != DateStyle::None || st.numType == NumType::Date)
        return formatDate(d, st.dateStyle == DateStyle::None ? DateStyle::IsoDate : st.dateStyle);
    // Negative decimals means unset. Number, Currency and Percent then use 2, and General falls
    // back to formatGeneral. Percent multiplies by 100 before formatting and appends %.
    const int dec = st.decimals;
    switch (st.numType) {
    case NumType::Number: return formatFixed(d, dec >= 0 ? dec : 2);
    case NumType::Currency: return formatFixed(d, dec >= 0 ? dec : 2, true);
    case NumType::Percent: return formatFixed(d * 100, dec >= 0 ? dec : 2) + QLatin1Char('%');
    case NumType::General: return dec >= 0 ? formatFixed(d, dec) : formatGeneral(d);
    default: return formatGeneral(d);
    }
}

QString formatWithPattern(const Value &v, const QString &pattern) {
    // The "@" pattern, a text value or an empty value is shown as plain text; a number under "@"
    // gets general formatting.
    if (pattern == QLatin1String("@") || v.isText() || v.isEmpty()) {
        if (v.isNumber()) return formatGeneral(v.asNumberRaw());
        return v.toText();
    }
    double d = v.asNumberRaw();
    // date and time patterns
    const QString lower = pattern.toLower();
    // The letters are matched case-insensitively. An m alone does not mark a date.
    const bool isDate = lower.contains(QLatin1Char('y')) || lower.contains(QLatin1Char('d')) ||
                        lower.contains(QLatin1Char('h')) || lower.contains(QLatin1Char('s'));
    if (isDate) {
        int y, m, dd, h, mi, s;
        if (!serialToDateTime(d, &y, &m, &dd, &h, &mi, &s)) return formatGeneral(d);
        QString out;
        bool afterHour = false;
        // Runs of one letter, ignoring case, form tokens. yyyy gives the four-digit year, while y
        // or yy gives two digits. m is a minute once an h has appeared anywhere earlier, otherwise
        // a month, so in "yyyy-mm-dd hh:mm" the first mm is the month and the second the minutes.
        // A run of two or more pads to two digits. Other characters are copied as they are.
        for (int i = 0; i < pattern.size();) {
            const QChar c = pattern[i].toLower();
            int run = 1;
            while (i + run < pattern.size() && pattern[i + run].toLower() == c) ++run;
            auto pad = [](int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); };
            if (c == QLatin1Char('y')) {
                out += run <= 2 ? pad(y % 100, 2) : pad(y, 4);
            } else if (c == QLatin1Char('m')) {
                out += afterHour ? pad(mi, run >= 2 ? 2 : 1) : pad(m, run >= 2 ? 2 : 1);
            } else if (c == QLatin1Char('d')) {
                out += pad(dd, run >= 2 ? 2 : 1);
            } else if (c == QLatin1Char('h')) {
                out += pad(h, run >= 2 ? 2 : 1);
                afterHour = true;
            } else if (c == QLatin1Char('s')) {
                out += pad(s, run >= 2 ? 2 : 1);
            } else {
                out += pattern.mid(i, run);
                i += run;
                continue;
            }
            i += run;
        }
        return out;
    }
    // number patterns: [prefix] 0 / # / , / . / % [suffix]
    int first = -1, last = -1;
    // The number core runs from the first to the last of 0 # , and . characters. Whatever lies
    // before and after is copied literally as prefix and suffix. A pattern with none of them, such
    // as "abc", is returned as is.
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) return pattern;
    const QString core = pattern.mid(first, last - first + 1);
    QString prefix = pattern.left(first), suffix = pattern.mid(last + 1);
    // A % anywhere in the prefix or suffix scales by 100: "0.0%" with 0.256 gives 25.6 and then
    // "25.6%".
    if (prefix.contains(QLatin1Char('%')) || suffix.contains(QLatin1Char('%'))) d *= 100;
    const int dot = int(core.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? core : core.left(dot);
    // For "#,##0.00", decimals is 2, the integer part "#,##0" turns on thousands separators, and
    // minInt, the count of zeros in that integer part, is 1.
    const int decimals = dot < 0 ? 0 : int(core.size()) - dot - 1;
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    QString body = formatFixed(d, decimals, thousands);
    // leading zeros for patterns like "000"
    const bool neg = body.startsWith(QLatin1Char('-'));
    if (neg) body.remove(0, 1);
    qsizetype intLen = body.indexOf(QLatin1Char('.'));
    if (intLen < 0) intLen = body.size();
    // Zero-padding applies only without thousands separators: 7 under "000" becomes "007".
    if (!thousands)
        while (intLen < minInt) {
            body.prepend(QLatin1Char('0'));
            ++intLen;
        }
    // With no 0 in the integer part, as in "#.00", a leading zero is dropped for magnitudes below
    // 1, so 0.5 gives ".50".
    if (minInt == 0 && body.startsWith(QLatin1String("0")) && intLen == 1 && d != 0 && std::fabs(d) < 1)
        body.remove(0, 1);
    // The sign goes after the prefix: -3 under "$0.00" gives "$-3.00".
    return prefix + (neg ? QStringLiteral("-") : QString()) + body + suffix;
}

}  // namespace qx::cell
