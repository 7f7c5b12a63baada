// Formula text: lexing, parsing into a FormulaTree, rendering back to text, and the reference
// rewrites of row/column shifts and pastes.
#include "FormulaTree.h"
#include "qx/cell/Formula.h"
#include "qx/cell/Workbook.h"

#include <QHash>

#include <algorithm>

namespace qx::cell {

namespace {
// These bounds are 16384 columns and 1048576 rows; any reference outside them is not taken as a
// reference.
constexpr int kMaxParseCol = 16384;
constexpr int kMaxParseRow = 1048576;
// kMaxTreeDepth caps the height of the built tree, which is tracked per node in depth_. It is
// separate from the recursion counter that is checked against kMaxFormulaDepth.
constexpr int kMaxTreeDepth = 1024;

bool isAsciiLetter(QChar c) {
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// '$' counts as an identifier start, so a word like $A$1 is lexed in one piece by identText and
// then tested with parseRefText. Non-ASCII letters let names and sheet labels use other scripts.
bool identStart(QChar c) {
    return isAsciiLetter(c) || c == QLatin1Char('_') || c == QLatin1Char('$') || (c.unicode() > 127 && c.isLetter());
}
bool identPart(QChar c) {
    return identStart(c) || isAsciiDigit(c) || c == QLatin1Char('.') || (c.unicode() > 127 && c.isLetterOrNumber());
}

// "$B$3" -> parts; false when the text is no cell reference.
bool parseRefText(const QString &t, RefPart *out) {
    // Traced for "$B$3": the leading $ sets absCol, B gives col 2, the second $ sets absRow, 3
    // gives row 3, and i reaches n. The counts stop at the fourth letter or eighth digit before
    // the range check, so col and row stay small. "ZZZ1" still fails at the range check, since ZZZ
    // is 18278.
    int i = 0;
    const int n = int(t.size());
    RefPart p;
    if (i < n && t[i] == QLatin1Char('$')) {
        p.absCol = true;
        ++i;
    }
    int letters = 0, col = 0;
    while (i < n && isAsciiLetter(t[i])) {
        col = col * 26 + (t[i].toUpper().unicode() - 'A' + 1);
        ++i;
        if (++letters > 3) return false;
    }
    if (letters == 0) return false;
    if (i < n && t[i] == QLatin1Char('$')) {
        p.absRow = true;
        ++i;
    }
    int digits = 0;
    long long row = 0;
    while (i < n && isAsciiDigit(t[i])) {
        row = row * 10 + (t[i].unicode() - '0');
        ++i;
        if (++digits > 7) return false;
    }
    // Trailing text, as in "A1B", or a missing row, as in "AB", means the text is no reference.
    if (digits == 0 || i != n) return false;
    if (col < 1 || col > kMaxParseCol || row < 1 || row > kMaxParseRow) return false;
    p.col = col;
    p.row = int(row);
    *out = p;
    return true;
}

QString refText(const RefPart &p) {
    QString s;
    if (p.absCol) s += QLatin1Char('$');
    s += columnName(p.col);
    if (p.absRow) s += QLatin1Char('$');
    s += QString::number(p.row);
    return s;
}

// A label is quoted when it is empty, would not read back as one unquoted identifier, contains
// '$', parses as a cell reference such as "A1", or is TRUE or FALSE. Quoting these means rendering
// and reparsing give back the same label instead of a reference or a boolean.
bool labelNeedsQuotes(const QString &label) {
    if (label.isEmpty()) return true;
    if (!identStart(label[0]) || label[0] == QLatin1Char('$')) return true;
    for (QChar c : label)
        if (!identPart(c) || c == QLatin1Char('$')) return true;
    RefPart p;
    if (parseRefText(label, &p)) return true;
    const QString u = label.toUpper();
    return u == QLatin1String("TRUE") || u == QLatin1String("FALSE");
}

// Embedded quotes are doubled, matching quotedLabel: Bob's becomes 'Bob''s'.
QString quoteLabel(const QString &label) {
    if (!labelNeedsQuotes(label)) return label;
    QString s = label;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// A recursive-descent parser that writes nodes into the caller's FormulaTree. Each builder returns
// the new node index or -1, and -1 passes up unchanged. Precedence from loosest to tightest is
// comparison, &, + and -, * and /, ^, unary sign, postfix %, then primary.
class Parser {
public:
    Parser(const QString &text, const SheetLookup &lookup, FormulaTree &tree)
        : s_(text), lookup_(lookup), t_(tree) {}

    bool run(QString *error) {
        skipWs();
        // A single leading '=' is optional, so "=A1+1" and "A1+1" parse alike. An empty or
        // blank-only text fails.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('=')) {
            ++pos_;
            skipWs();
        }
        if (pos_ >= s_.size()) return fail(QStringLiteral("empty formula"), error);
        int root = comparison();
        if (root < 0) return fail(err_, error);
        skipWs();
        // The grammar stops at the first token it cannot extend, so leftover text, such as the ")"
        // in "1)", is reported here.
        if (pos_ != s_.size()) return fail(QStringLiteral("unexpected '%1'").arg(s_[pos_]), error);
        t_.root = root;
        return true;
    }

private:
    bool fail(const QString &msg, QString *error) {
        // Positions are reported 1-based. An empty err_ falls back to a generic syntax error.
        if (error) *error = QStringLiteral("%1 at position %2").arg(msg.isEmpty() ? QStringLiteral("syntax error") : msg).arg(pos_ + 1);
        return false;
    }
    int setErr(const QString &msg) {
        // Only the first message is kept, so the innermost cause is not replaced by the messages
        // of enclosing rules as -1 unwinds.
        if (err_.isEmpty()) err_ = msg;
        return -1;
    }
    void skipWs() {
        while (pos_ < s_.size() && (s_[pos_] == QLatin1Char(' ') || s_[pos_] == QLatin1Char('\t') ||
                                    s_[pos_] == QLatin1Char('\r') || s_[pos_] == QLatin1Char('\n') ||
                                    s_[pos_].unicode() == 0x3000))
            ++pos_;
    }
    bool peek(QChar c) {
        skipWs();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    // depth_ runs parallel to t_.nodes, one entry per node, because add pushes to both together.
    // An operand of -1 counts as depth 0.
    int depthOf(int i) const { return i < 0 ? 0 : depth_[size_t(i)]; }
    int add(Node n, int depth) {
        if (depth > kMaxTreeDepth) return setErr(QStringLiteral("formula nested too deeply"));
        t_.nodes.push_back(std::move(n));
        depth_.push_back(depth);
        return int(t_.nodes.size()) - 1;
    }
    int binary(Op op, int l, int r) {
        if (l < 0 || r < 0) return -1;
        Node n;
        n.op = op;
        n.lhs = l;
        n.rhs = r;
        // A node's depth is one more than its deepest child, so a chain like 1+1+1 grows by one
        // per operator and fails once it passes kMaxTreeDepth.
        return add(std::move(n), 1 + std::max(depthOf(l), depthOf(r)));
    }
    int unary(Op op, int operand) {
        if (operand < 0) return -1;
        Node n;
        n.op = op;
        n.lhs = operand;
        return add(std::move(n), 1 + depthOf(operand));
    }

    int comparison() {
        int l = concat();
        while (l >= 0) {
            skipWs();
            Op op;
            // Two-character operators are tried before their one-character prefixes, so "<=" is
            // not split into "<" followed by "=".
            if (match("<=")) op = Op::Le;
            else if (match(">=")) op = Op::Ge;
            else if (match("<>")) op = Op::Ne;
            else if (match("=")) op = Op::Eq;
            else if (match("<")) op = Op::Lt;
            else if (match(">")) op = Op::Gt;
            else break;
            // Comparisons are left-associative: 1<2=TRUE builds (1<2)=TRUE.
            l = binary(op, l, concat());
        }
        return l;
    }
    int concat() {
        int l = additive();
        while (l >= 0 && peek(QLatin1Char('&'))) {
            ++pos_;
            l = binary(Op::Concat, l, additive());
        }
        return l;
    }
    int additive() {
        int l = multiplicative();
        while (l >= 0) {
            skipWs();
            if (match("+")) l = binary(Op::Add, l, multiplicative());
            else if (match("-")) l = binary(Op::Sub, l, multiplicative());
            else break;
        }
        return l;
    }
    int multiplicative() {
        int l = power();
        while (l >= 0) {
            skipWs();
            if (match("*")) l = binary(Op::Mul, l, power());
            else if (match("/")) l = binary(Op::Div, l, power());
            else break;
        }
        return l;
    }
    int power() {
        int l = unaryExpr();
        while (l >= 0 && peek(QLatin1Char('^'))) {
            ++pos_;
            // Each operand here is a unaryExpr, so ^ is left-associative and binds looser than a
            // sign. For example, 2^3^2 is (2^3)^2 and -2^2 is (-2)^2.
            l = binary(Op::Pow, l, unaryExpr());
        }
        return l;
    }
    int unaryExpr() {
        skipWs();
        if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('-') || s_[pos_] == QLatin1Char('+'))) {
            const Op op = s_[pos_] == QLatin1Char('-') ? Op::Neg : Op::Pos;
            ++pos_;
            // A long run of signs recurses once per sign, so nesting_ bounds the recursion here as
            // well as in primary.
            if (++nesting_ > kMaxFormulaDepth) return setErr(QStringLiteral("formula nested too deeply"));
            int operand = unaryExpr();
            --nesting_;
            return unary(op, operand);
        }
        int p = primary();
        // Percent is postfix and can repeat: 5%% applies Percent twice.
        while (p >= 0 && peek(QLatin1Char('%'))) {
            ++pos_;
            p = unary(Op::Percent, p);
        }
        return p;
    }
    bool match(const char *op) {
        const int n = int(std::strlen(op));
        // match does not skip whitespace, so callers call skipWs or peek first.
        if (pos_ + n > s_.size()) return false;
        for (int i = 0; i < n; ++i)
            if (s_[pos_ + i] != QLatin1Char(op[i])) return false;
        pos_ += n;
        return true;
    }

    int primary() {
        skipWs();
        if (pos_ >= s_.size()) return setErr(QStringLiteral("formula ends too early"));
        if (++nesting_ > kMaxFormulaDepth) return setErr(QStringLiteral("formula nested too deeply"));
        int r = primaryInner();
        --nesting_;
        return r;
    }

    int primaryInner() {
        const QChar c = s_[pos_];
        if (c == QLatin1Char('(')) {
            ++pos_;
            int e = comparison();
            if (e < 0) return -1;
            if (!peek(QLatin1Char(')'))) return setErr(QStringLiteral("missing ')'"));
            ++pos_;
            // Parentheses are kept as a Paren node so that renderFormula writes them back.
            return unary(Op::Paren, e);
        }
        // A number may start with '.' only when a digit follows. So ".5" is a number, and a lone
        // '.' falls through to an error.
        if (isAsciiDigit(c) || (c == QLatin1Char('.') && pos_ + 1 < s_.size() && isAsciiDigit(s_[pos_ + 1])))
            return number();
        if (c == QLatin1Char('"')) return string();
        if (c == QLatin1Char('#')) return errorLiteral();
        if (c == QLatin1Char('\'')) {
            QString label;
            if (!quotedLabel(&label)) return -1;
            if (pos_ >= s_.size() || s_[pos_] != QLatin1Char('!')) return setErr(QStringLiteral("expected '!' after sheet label"));
            ++pos_;
            return sheetRef(label);
        }
        if (identStart(c)) return identifier();
        return setErr(QStringLiteral("unexpected '%1'").arg(c));
    }

    int number() {
        const int start = pos_;
        while (pos_ < s_.size() && isAsciiDigit(s_[pos_])) ++pos_;
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('.')) {
            ++pos_;
            while (pos_ < s_.size() && isAsciiDigit(s_[pos_])) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('e') || s_[pos_] == QLatin1Char('E'))) {
            int save = pos_;
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('+') || s_[pos_] == QLatin1Char('-'))) ++pos_;
            if (pos_ < s_.size() && isAsciiDigit(s_[pos_])) {
                while (pos_ < s_.size() && isAsciiDigit(s_[pos_])) ++pos_;
            } else {
                // An 'e' with no digits after it is rolled back. So "1e" leaves pos_ at 'e', and
                // the check below rejects it as unexpected.
                pos_ = save;
            }
        }
        const QString lex = s_.mid(start, pos_ - start);
        double v = 0;
        if (!parseNumber(lex, &v)) return setErr(QStringLiteral("bad number"));
        // A number directly followed by an identifier character, as in "2x", is an error rather
        // than an implied product. '$' is left out of this check.
        if (pos_ < s_.size() && identStart(s_[pos_]) && s_[pos_] != QLatin1Char('$'))
            return setErr(QStringLiteral("unexpected '%1'").arg(s_[pos_]));
        Node n;
        n.op = Op::Number;
        n.num = v;
        // The original lexeme is kept so rendering reproduces it, for example "1.50" rather than a
        // reformatted value.
        n.text = lex;
        return add(std::move(n), 1);
    }

    int string() {
        ++pos_;
        QString v;
        for (;;) {
            if (pos_ >= s_.size()) return setErr(QStringLiteral("unterminated text"));
            const QChar c = s_[pos_++];
            if (c == QLatin1Char('"')) {
                // Inside text a doubled quote stands for one quote: "a""b" yields a"b.
                if (pos_ < s_.size() && s_[pos_] == QLatin1Char('"')) {
                    v += QLatin1Char('"');
                    ++pos_;
                    continue;
                }
                break;
            }
            v += c;
        }
        Node n;
        n.op = Op::String;
        n.text = v;
        return add(std::move(n), 1);
    }

    int errorLiteral() {
        static const ErrorCode all[] = {ErrorCode::Div0, ErrorCode::Value, ErrorCode::Name, ErrorCode::Ref,
                                        ErrorCode::NA,   ErrorCode::Num,   ErrorCode::Circular};
        for (ErrorCode e : all) {
            const QString t = errorText(e);
            // Matching is a case-insensitive prefix test in the order of all[]. The first code
            // whose text matches is taken, and its length is consumed.
            if (s_.mid(pos_, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
                pos_ += int(t.size());
                Node n;
                n.op = Op::Error;
                n.err = e;
                return add(std::move(n), 1);
            }
        }
        return setErr(QStringLiteral("unknown error value"));
    }

    bool quotedLabel(QString *label) {
        ++pos_;
        QString v;
        for (;;) {
            if (pos_ >= s_.size()) {
                setErr(QStringLiteral("unterminated sheet label"));
                return false;
            }
            const QChar c = s_[pos_++];
            if (c == QLatin1Char('\'')) {
                // This uses the same doubling rule as string, but with single quotes.
                if (pos_ < s_.size() && s_[pos_] == QLatin1Char('\'')) {
                    v += QLatin1Char('\'');
                    ++pos_;
                    continue;
                }
                break;
            }
            v += c;
        }
        *label = v;
        return true;
    }

    QString identText() {
        const int start = pos_;
        while (pos_ < s_.size() && identPart(s_[pos_])) ++pos_;
        return s_.mid(start, pos_ - start);
    }

    // A reference or range after "label!".
    int sheetRef(const QString &label) {
        // Without a lookup, or when the lookup does not know the label, the sheet id is
        // kUnknownSheet. refOrArea then keeps the label text so rendering can write it back.
        const uint32_t id = lookup_ ? lookup_(label) : kUnknownSheet;
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('#')) {
            // "label!#REF!" as written by older texts: the reference is gone
            return errorLiteral();
        }
        if (pos_ >= s_.size() || !identStart(s_[pos_])) return setErr(QStringLiteral("expected a cell after '!'"));
        const QString word = identText();
        RefPart a;
        if (!parseRefText(word, &a)) return setErr(QStringLiteral("bad cell reference '%1'").arg(word));
        return refOrArea(a, id, label);
    }

    int refOrArea(const RefPart &a, uint32_t sheet, const QString &label) {
        Node n;
        n.sheet = sheet;
        n.a = a;
        if (sheet == kUnknownSheet) n.text = label;
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char(':')) {
            ++pos_;
            const QString word = identText();
            RefPart b;
            if (!parseRefText(word, &b)) return setErr(QStringLiteral("bad range end '%1'").arg(word));
            n.op = Op::Area;
            // Range ends are normalised per axis, and each end's absolute flag moves with its
            // index. So "C5:A1" becomes A1:C5, and "$C1:A5" becomes A1:$C5.
            if (b.col < n.a.col) {
                std::swap(n.a.col, b.col);
                std::swap(n.a.absCol, b.absCol);
            }
            if (b.row < n.a.row) {
                std::swap(n.a.row, b.row);
                std::swap(n.a.absRow, b.absRow);
            }
            n.b = b;
        } else {
            n.op = Op::Ref;
        }
        return add(std::move(n), 1);
    }

    int identifier() {
        const QString word = identText();
        // The checks run in this order: a trailing '!' makes the word a sheet label, '(' makes it
        // a function call, then comes cell reference, then TRUE/FALSE, and otherwise a name. So
        // "A1(" is a call named A1.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('!')) {
            ++pos_;
            return sheetRef(word);
        }
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('(')) {
            ++pos_;
            return call(word);
        }
        RefPart a;
        if (parseRefText(word, &a)) return refOrArea(a, kOwnSheet, QString());
        // A word containing '$' that is no valid reference, such as "$ABCD1", is rejected instead
        // of becoming a name.
        if (word.contains(QLatin1Char('$'))) return setErr(QStringLiteral("bad cell reference '%1'").arg(word));
        const QString upper = word.toUpper();
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            Node n;
            n.op = Op::Bool;
            n.num = upper == QLatin1String("TRUE") ? 1 : 0;
            return add(std::move(n), 1);
        }
        Node n;
        n.op = Op::Name;
        n.text = word;
        t_.usesNames = true;
        return add(std::move(n), 1);
    }

    int call(const QString &name) {
        // Argument indices are gathered locally because nested calls append their own arguments to
        // t_.args while this call is still being parsed. Inserting them afterwards keeps this
        // call's arguments contiguous from firstArg.
        std::vector<int32_t> args;
        int depth = 0;
        if (peek(QLatin1Char(')'))) {
            ++pos_;
        } else {
            for (;;) {
                int a = comparison();
                if (a < 0) return -1;
                args.push_back(a);
                depth = std::max(depth, depthOf(a));
                // The check comes after the push, so the 256th argument is the first one refused.
                if (args.size() > 255) return setErr(QStringLiteral("too many arguments"));
                if (peek(QLatin1Char(','))) {
                    ++pos_;
                    continue;
                }
                if (peek(QLatin1Char(')'))) {
                    ++pos_;
                    break;
                }
                return setErr(QStringLiteral("expected ',' or ')'"));
            }
        }
        Node n;
        n.op = Op::Func;
        n.text = name;
        // Unknown function names still parse, with fn set to Fn::Unknown. Only TODAY and NOW mark
        // the tree volatile.
        n.fn = functionByName(name.toUpper());
        if (n.fn == Fn::Today || n.fn == Fn::Now) t_.volatileFn = true;
        n.firstArg = int32_t(t_.args.size());
        n.argCount = int32_t(args.size());
        t_.args.insert(t_.args.end(), args.begin(), args.end());
        // depth stays 0 for a call with no arguments, which gives it depth 1, the same as a
        // literal.
        return add(std::move(n), depth + 1);
    }

    const QString &s_;
    const SheetLookup &lookup_;
    FormulaTree &t_;
    int pos_ = 0;
    int nesting_ = 0;
    std::vector<int> depth_;
    QString err_;
};

void renderNode(const FormulaTree &t, int i, const SheetLabel &label, QString &out) {
    const Node &n = t.nodes[size_t(i)];
    // Own-sheet references get no prefix, and unresolved labels are written from the stored text.
    // For a resolved id, an absent label callback or a report of no such sheet sets gone, and the
    // reference then renders as #REF!.
    auto sheetPrefix = [&](bool *gone) -> QString {
        *gone = false;
        if (n.sheet == kOwnSheet) return {};
        if (n.sheet == kUnknownSheet) return quoteLabel(n.text) + QLatin1Char('!');
        bool exists = false;
        QString l = label ? label(n.sheet, &exists) : QString();
        if (!exists) {
            *gone = true;
            return {};
        }
        return quoteLabel(l) + QLatin1Char('!');
    };
    switch (n.op) {
    // formatGeneral is used only when no lexeme was stored.
    case Op::Number: out += n.text.isEmpty() ? formatGeneral(n.num) : n.text; break;
    case Op::String: {
        QString v = n.text;
        v.replace(QLatin1Char('"'), QLatin1String("\"\""));
        out += QLatin1Char('"') + v + QLatin1Char('"');
        break;
    }
    case Op::Bool: out += n.num != 0 ? QLatin1String("TRUE") : QLatin1String("FALSE"); break;
    case Op::Error: out += errorText(n.err); break;
    case Op::Ref:
    case Op::Area: {
        bool gone = false;
        const QString prefix = sheetPrefix(&gone);
        if (n.bad || gone) {
            out += errorText(ErrorCode::Ref);
            break;
        }
        out += prefix + refText(n.a);
        if (n.op == Op::Area) out += QLatin1Char(':') + refText(n.b);
        break;
    }
    case Op::Name: out += n.text; break;
    case Op::Func:
        out += n.text + QLatin1Char('(');
        for (int k = 0; k < n.argCount; ++k) {
            if (k) out += QLatin1Char(',');
            renderNode(t, t.args[size_t(n.firstArg + k)], label, out);
        }
        out += QLatin1Char(')');
        break;
    case Op::Paren:
        out += QLatin1Char('(');
        renderNode(t, n.lhs, label, out);
        out += QLatin1Char(')');
        break;
    case Op::Neg:
    case Op::Pos:
        out += n.op == Op::Neg ? QLatin1Char('-') : QLatin1Char('+');
        renderNode(t, n.lhs, label, out);
        break;
    case Op::Percent:
        renderNode(t, n.lhs, label, out);
        out += QLatin1Char('%');
        break;
    default: {
        // The table is indexed by offset from Op::Add, so it must list the binary operators in the
        // same order as the Op enum, starting at Add.
        static const char *ops[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", "<=", ">", ">="};
        renderNode(t, n.lhs, label, out);
        out += QLatin1String(ops[int(n.op) - int(Op::Add)]);
        renderNode(t, n.rhs, label, out);
        break;
    }
    }
}

// Shift of one index (row or column). Answers false when the index was deleted.
bool shiftIndex(int32_t &v, int at, int count, bool insert, int limit) {
    // On insert, indexes at or after at move down by count, and the result fails when pushed past
    // limit. On delete with at=5 and count=2 (removing 5 and 6), 4 stays, 7 becomes 5, and 5 or 6
    // return false.
    if (insert) {
        if (v >= at) v += count;
        return v <= limit;
    }
    const int last = at + count - 1;
    if (v < at) return true;
    if (v > last) {
        v -= count;
        return true;
    }
    return false;
}

}  // namespace

// Bijective base 26, traced for 28: rem=27%26=1 gives 'B' and col becomes 1, then rem 0 gives 'A',
// yielding "AB". Values below 1 give an empty string.
QString columnName(int col) {
    if (col < 1) return {};
    QString s;
    while (col > 0) {
        const int rem = (col - 1) % 26;
        s.prepend(QChar('A' + rem));
        col = (col - 1) / 26;
    }
    return s;
}

int columnNumber(const QString &letters) {
    // Accepts one to three letters in either case, so "ab" gives 28; anything else gives 0. No
    // upper bound is applied, so "ZZZ" yields 18278.
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int col = 0;
    for (QChar c : letters) {
        if (!isAsciiLetter(c)) return 0;
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return col;
}

bool parseA1(const QString &text, int *col, int *row) {
    RefPart p;
    // Surrounding whitespace is trimmed, and absolute markers are accepted but dropped, so " $B$3
    // " gives col 2 and row 3.
    if (!parseRefText(text.trimmed(), &p)) return false;
    *col = p.col;
    *row = p.row;
    return true;
}

QString a1(int col, int row) { return columnName(col) + QString::number(row); }

bool checkFormulaSyntax(const QString &text, QString *error) {
    // Every sheet label resolves to sheet 1, so the result depends only on syntax and not on which
    // sheets exist.
    SheetLookup any = [](const QString &) { return uint32_t(1); };
    return parseFormula(text, any, error) != nullptr;
}

Fn functionByName(const QString &upper) {
    // Keys are upper-case, so callers pass name.toUpper(). Unlisted names map to Fn::Unknown.
    static const QHash<QString, Fn> table = {
        {QStringLiteral("SUM"), Fn::Sum},         {QStringLiteral("AVERAGE"), Fn::Average},
        {QStringLiteral("COUNT"), Fn::Count},     {QStringLiteral("COUNTA"), Fn::CountA},
        {QStringLiteral("MAX"), Fn::Max},         {QStringLiteral("MIN"), Fn::Min},
        {QStringLiteral("ROUND"), Fn::Round},     {QStringLiteral("ROUNDUP"), Fn::RoundUp},
        {QStringLiteral("ROUNDDOWN"), Fn::RoundDown}, {QStringLiteral("TRUNC"), Fn::Trunc},
        {QStringLiteral("INT"), Fn::Int},         {QStringLiteral("ABS"), Fn::Abs},
        {QStringLiteral("MOD"), Fn::Mod},         {QStringLiteral("POWER"), Fn::Power},
        {QStringLiteral("SQRT"), Fn::Sqrt},       {QStringLiteral("SIGN"), Fn::Sign},
        {QStringLiteral("IF"), Fn::If},           {QStringLiteral("AND"), Fn::And},
        {QStringLiteral("OR"), Fn::Or},           {QStringLiteral("NOT"), Fn::Not},
        {QStringLiteral("ISBLANK"), Fn::IsBlank}, {QStringLiteral("ISNUMBER"), Fn::IsNumber},
        {QStringLiteral("ISTEXT"), Fn::IsText},   {QStringLiteral("ISERROR"), Fn::IsError},
        {QStringLiteral("IFERROR"), Fn::IfError}, {QStringLiteral("LEFT"), Fn::Left},
        {QStringLiteral("RIGHT"), Fn::Right},     {QStringLiteral("MID"), Fn::Mid},
        {QStringLiteral("LEN"), Fn::Len},         {QStringLiteral("LENB"), Fn::LenB},
        {QStringLiteral("TRIM"), Fn::Trim},       {QStringLiteral("UPPER"), Fn::Upper},
        {QStringLiteral("LOWER"), Fn::Lower},     {QStringLiteral("VALUE"), Fn::Value},
        {QStringLiteral("TEXT"), Fn::Text},       {QStringLiteral("CONCATENATE"), Fn::Concatenate},
        {QStringLiteral("RMBCAPITAL"), Fn::Capital},
        {QStringLiteral("TODAY"), Fn::Today},     {QStringLiteral("NOW"), Fn::Now},
        {QStringLiteral("DATE"), Fn::Date},       {QStringLiteral("YEAR"), Fn::Year},
        {QStringLiteral("MONTH"), Fn::Month},     {QStringLiteral("DAY"), Fn::Day},
    };
    return table.value(upper, Fn::Unknown);
}

std::shared_ptr<FormulaTree> parseFormula(const QString &text, const SheetLookup &lookup, QString *error) {
    if (text.size() > kMaxFormulaLength) {
        if (error) *error = QStringLiteral("formula longer than %1 characters").arg(kMaxFormulaLength);
        return nullptr;
    }
    // Each parse gets a fresh tree, so the Parser's depth_ entries line up with tree->nodes from
    // index 0. On failure, nullptr is returned and *error is filled when error is non-null.
    auto tree = std::make_shared<FormulaTree>();
    Parser p(text, lookup, *tree);
    if (!p.run(error)) return nullptr;
    return tree;
}

QString renderFormula(const FormulaTree &tree, const SheetLabel &label) {
    QString out;
    // A tree whose root is below 0 renders as an empty string.
    if (tree.root >= 0) renderNode(tree, tree.root, label, out);
    return out;
}

std::shared_ptr<FormulaTree> shiftTree(const FormulaTree &tree, uint32_t hostId, uint32_t sheetId, bool onRows,
                                       int at, int count, bool insert) {
    // The copy stays null until the first node that actually changes, so nullptr means the tree is
    // unaffected. Only Ref and Area nodes whose target sheet equals sheetId are touched, with
    // kOwnSheet meaning hostId. Bad nodes and unresolved labels are skipped.
    std::shared_ptr<FormulaTree> copy;
    const int limit = onRows ? kMaxRows : kMaxCols;
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        const Node &n = tree.nodes[i];
        if ((n.op != Op::Ref && n.op != Op::Area) || n.bad || n.sheet == kUnknownSheet) continue;
        const uint32_t target = n.sheet == kOwnSheet ? hostId : n.sheet;
        if (target != sheetId) continue;
        Node m = n;
        int32_t &a = onRows ? m.a.row : m.a.col;
        int32_t &b = onRows ? m.b.row : m.b.col;
        // A single reference in a deleted row or column becomes bad. On insert both ends of a
        // range shift, and either end passing limit marks the range bad.
        if (m.op == Op::Ref) {
            if (!shiftIndex(a, at, count, insert, limit)) m.bad = true;
        } else if (insert) {
            if (!shiftIndex(a, at, count, true, limit) || !shiftIndex(b, at, count, true, limit)) m.bad = true;
        } else {
            // Deleting inside a range shrinks it. With rows 5..6 removed, 3:10 becomes 3:8, 5:10
            // becomes 5:8, 2:6 becomes 2:4, and 5:6 is marked bad because the whole range is gone.
            const int last = at + count - 1;
            if (a >= at && b <= last) {
                m.bad = true;
            } else {
                const int32_t na = a < at ? a : (a > last ? a - count : at);
                const int32_t nb = b < at ? b : (b > last ? b - count : at - 1);
                a = na;
                b = nb;
            }
        }
        // Nodes that come out identical, such as references above the insert point, are skipped so
        // that no copy is made for them.
        if (m.a.col == n.a.col && m.a.row == n.a.row && m.b.col == n.b.col && m.b.row == n.b.row && m.bad == n.bad)
            continue;
        if (!copy) copy = std::make_shared<FormulaTree>(tree);
        copy->nodes[i] = m;
    }
    return copy;
}

std::shared_ptr<FormulaTree> offsetTree(const FormulaTree &tree, int dc, int dr) {
    // A zero offset returns nullptr, meaning unchanged. Otherwise only parts without their
    // absolute flag move, so $A1 moved by dc=1, dr=2 becomes $A3. Any end leaving 1..kMaxCols or
    // 1..kMaxRows marks the node bad.
    if (dc == 0 && dr == 0) return nullptr;
    std::shared_ptr<FormulaTree> copy;
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        const Node &n = tree.nodes[i];
        if ((n.op != Op::Ref && n.op != Op::Area) || n.bad) continue;
        Node m = n;
        auto move = [&](RefPart &p) {
            if (!p.absCol) p.col += dc;
            if (!p.absRow) p.row += dr;
            if (p.col < 1 || p.col > kMaxCols || p.row < 1 || p.row > kMaxRows) m.bad = true;
        };
        move(m.a);
        if (m.op == Op::Area) move(m.b);
        // The copy is made at the first usable reference node even when all its parts are
        // absolute. So a non-null result here means the tree had such a node, not that anything
        // moved.
        if (!copy) copy = std::make_shared<FormulaTree>(tree);
        copy->nodes[i] = m;
    }
    return copy;
}

}  // namespace qx::cell
