// The computed rows of the grid financial statements and what an edit recomputes.
#include "qx/business/Cwbb.h"

#include <QString>
#include <QStringList>

#include <cstring>

namespace qx::business::cwbb {

namespace {
// Short names for the statement columns of the tables below: S for income rows, Z for balance
// rows.
constexpr Statement S = Statement::Income;
constexpr Statement Z = Statement::Balance;

// Rows m to n, all operands added.
std::vector<int> span(int m, int n) {
    // Example: span(24, 34) gives the 11 rows 24 to 34; an m greater than n gives an empty list.
    std::vector<int> v;
    for (int r = m; r <= n; ++r) v.push_back(r);
    return v;
}
}  // namespace

// Each entry holds a routine name or null, an enterprise type, a statement, a target row and the
// operand rows summed into it; a negative operand is subtracted. A trailing true marks a
// whole-number formula, such as type 2 income row 27, which reads only itself so recomputing
// rounds the typed amount down. Each combination of type, statement and target appears once. The
// table is built on the first call.
const std::vector<Formula> &formulas() {
    static const std::vector<Formula> f{
        // ---- income statement, ordinary enterprise
        {nullptr, 1, S, 5, {1, -4}},
        {"PNZSYBXSLR", 1, S, 9, {5, -6, -7, -8}},
        {"PNZSYBYYLR", 1, S, 15, {9, 10, 11, -12, -13, -14}},
        {"PNZSYBLRZE", 1, S, 22, {15, 16, 17, 18, -19, -20, 21}},
        {"PNZSYBJLR", 1, S, 24, {22, -23}},
        // ---- income statement, park enterprise
        {nullptr, 2, S, 4, {1, -2, -3}},
        {"PYQSYBYYSRJE", 2, S, 6, {1, -5}},
        {"PYQSYBXSLR", 2, S, 12, {6, -7, -10, -11}},
        {"PYQSYBYYLR", 2, S, 16, {12, 13, -14, -15}},
        {"PYQSYBLRZE", 2, S, 23, {16, 17, 18, 19, -20, -21, 22}},
        {"PYQSYBJLR", 2, S, 25, {23, -24}},
        {nullptr, 2, S, 27, {27}, true},
        // ---- income statement, foreign-funded enterprise
        {nullptr, 3, S, 4, {1, -3}},
        {"PWZSYBXSML", 3, S, 8, {4, -5, -6}},
        {"PWZSYBYYML", 3, S, 13, {9, -11, -12}},
        {"PWZSYBXSLR", 3, S, 19, {8, 13, -14, -15, -16}},
        {"PWZSYBYYLR", 3, S, 21, {19, 20}},
        {"PWZsybLRZE", 3, S, 27, {21, 22, 23, -25, 26}},
        {"PWZsybJLR", 3, S, 29, {27, -28}},
        // ---- balance sheet, ordinary enterprise
        {nullptr, 1, Z, 7, {5, -6}},
        {"PNZZCFZBLDZCHJ", 1, Z, 13, {1, 3, 4, 7, 8, 9, 10, 11, 12}},
        {"PNZZCFZBGDZCJZ", 1, Z, 17, {15, -16}},
        {"PNZZCFZBGDZCZJ", 1, Z, 20, {17, 18, 19}},
        {"PNZZCFZBZCZJ", 1, Z, 23, {13, 14, 20, 21, 22}},
        {"PNZZCFZBLDFZHJ", 1, Z, 35, span(24, 34)},
        {"PNZZCFZBFZHJ", 1, Z, 38, {35, 36, 37}},
        {"PNZZCFZBSYZQYHJ", 1, Z, 43, {39, 40, 41, 42}},
        {"PNZZCFZBFZJQYHJ", 1, Z, 44, {38, 43}},
        // ---- balance sheet, park enterprise
        {nullptr, 2, Z, 6, {4, -5}},
        {"PYQZCFZBYCL", 2, Z, 13, {9, -10, -11, -12}},
        {"PYQZCFZBLDZCHJ", 2, Z, 19, {1, 2, 3, 6, 7, 8, 9, 14, 15, 16, 17, 18}},
        {"PYQZCFZBGDZCJZ", 2, Z, 23, {21, -22}},
        {"PYQZCFZBGDZCHJ", 2, Z, 27, {23, 24, 25, 26}},
        {"PYQZCFZBWXJDYHJ", 2, Z, 30, {28, 29}},
        {"PYQZCFZBZCZJ", 2, Z, 32, {19, 20, 27, 30, 31}},
        {"PYQZCFZBLDFZHJ", 2, Z, 45, span(33, 44)},
        {"PYQZCFZBCQFZHJ", 2, Z, 52, {46, 47, 48, 51}},
        {"PYQZCFZBFJHJ", 2, Z, 53, {45, 52}},
        {"PYQZCFZBWSZB", 2, Z, 59, {54, -55, -56, -57, -58}},
        {"PYQZCFZBSYZQYHJ", 2, Z, 65, {54, 60, 61, 64}},
        {"PYQZCFZBQYZJ", 2, Z, 66, {53, 65}},
        // ---- balance sheet, foreign-funded enterprise
        {nullptr, 3, Z, 17, {1, 2, 3, 4, 5, -6, 7, 8, 9, 10, 11, -14, 15, 16}},
        {"PWZZCFZBGDZCJZ", 3, Z, 22, {20, -21}},
        {"PWZZCFZBLSSSJZ", 3, Z, 26, {24, -25}},
        {"PWZZCFZBGDZCHJ", 3, Z, 28, {22, 23, 26, 27}},
        {"PWZZCFZBWXZCHJ", 3, Z, 34, {31, 32, 33}},
        {"PWZZCFZBQTZCHJ", 3, Z, 41, span(35, 40)},
        {"PWZZCFZBZCZJ", 3, Z, 42, {17, 18, 19, 28, 29, 30, 34, 41}},
        {"PWZZCFZBLDFZHJ", 3, Z, 55, span(43, 54)},
        {"PWZZCFZBCQFZHJ", 3, Z, 60, {56, 57, 58, 59}},
        {"PWZZCFZBQTFZHJ", 3, Z, 67, span(61, 66)},
        {"PWZZCFZBFZHJ", 3, Z, 68, {55, 60, 67}},
        {"PWZZCFZBSYZQYHJ", 3, Z, 79, {69, -72, 73, 74, 75, 76, 77, 78}},
        {"PWZZCFZBFZJQYZJ", 3, Z, 80, {68, 79}},
    };
    return f;
}

namespace {

// Edited rows (a list such as "1,4" or "9-14") and the targets they recompute, in order.
struct Dispatch {
    // The enterprise type the entry applies to, with the same numbers as Formula.
    int type;
    Statement statement;
    // Comma-separated rows and inclusive ranges, parsed by listed on every lookup.
    const char *rows;
    // Ordered so that a total comes after the totals it reads. Example: for type 1 income, target
    // 5 comes before 9, which reads row 5.
    std::vector<int> targets;
};

// Built on the first call. chainAfterEdit uses only the first entry whose list holds the edited
// row.
const std::vector<Dispatch> &dispatches() {
    static const std::vector<Dispatch> d{
        {1, S, "1,4", {5, 9, 15, 22, 24}},
        {1, S, "5-8", {9, 15, 22, 24}},
        {1, S, "9-14", {15, 22, 24}},
        {1, S, "15-21", {22, 24}},
        {1, S, "22,23", {24}},

        {2, S, "1", {4, 6, 12, 16, 23, 25}},
        {2, S, "2,3", {4}},
        {2, S, "5", {6, 12, 16, 23, 25}},
        {2, S, "6,7,10,11", {12, 16, 23, 25}},
        {2, S, "12-15", {16, 23, 25}},
        {2, S, "16-22", {23, 25}},
        {2, S, "23,24", {25}},
        {2, S, "27", {27}},

        {3, S, "1,3", {4, 8, 19, 21, 27, 29}},
        {3, S, "4-6", {8, 19, 21, 27, 29}},
        {3, S, "9,11,12", {13, 19, 21, 27, 29}},
        {3, S, "8,13-16", {19, 21, 27, 29}},
        {3, S, "19,20", {21, 27, 29}},
        {3, S, "21-23,25,26", {27, 29}},
        {3, S, "27,28", {29}},

        {1, Z, "1,3,4,7-12", {13, 23}},
        {1, Z, "5,6", {7, 13, 23}},
        {1, Z, "13,14,20-22", {23}},
        {1, Z, "15,16", {17, 20, 23}},
        {1, Z, "17-19", {20, 23}},
        {1, Z, "24-34", {35, 38, 44}},
        {1, Z, "35-37", {38, 44}},
        {1, Z, "38,43", {44}},
        {1, Z, "39-42", {43, 44}},

        {2, Z, "1-3,6-8,14-18", {19, 32}},
        {2, Z, "4,5", {6, 19, 32}},
        {2, Z, "9", {13, 19, 32}},
        {2, Z, "10-12", {13}},
        {2, Z, "19,20,27,30,31", {32}},
        {2, Z, "21,22", {23, 27, 32}},
        {2, Z, "23-26", {27, 32}},
        {2, Z, "28,29", {30, 32}},
        {2, Z, "33-44", {45, 53, 66}},
        {2, Z, "45,52", {53, 66}},
        {2, Z, "46-48,51", {52, 53, 66}},
        {2, Z, "53,65", {66}},
        {2, Z, "54-58", {59, 65, 66}},
        {2, Z, "60,61,64", {65, 66}},

        {3, Z, "1-11,14-16", {17, 42}},
        {3, Z, "17-19,28-30,34,41", {42}},
        {3, Z, "20,21", {22, 28, 42}},
        {3, Z, "22,23,26,27", {28, 42}},
        {3, Z, "24,25", {26, 28, 42}},
        {3, Z, "31-33", {34, 42}},
        {3, Z, "35-40", {41, 42}},
        {3, Z, "43-54", {55, 68, 80}},
        {3, Z, "55,60,67", {68, 80}},
        {3, Z, "56-59", {60, 68, 80}},
        {3, Z, "61-66", {67, 68, 80}},
        {3, Z, "68,79", {80}},
        {3, Z, "69,72-78", {79, 80}},
    };
    return d;
}

// Each comma part is one row or an inclusive range; a lone number gives equal from and to.
// Example: row 14 against "8,13-16" fails "8" and matches 13 to 16. A part that is no number reads
// as 0.
bool listed(const char *rows, int row) {
    for (const QString &part : QString::fromLatin1(rows).split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        const int from = ends.first().toInt(), to = ends.last().toInt();
        if (row >= from && row <= to) return true;
    }
    return false;
}

}  // namespace

// Linear search. It returns null when no formula computes the row, and recompute treats that as
// nothing to do.
const Formula *formulaOf(int type, Statement statement, int target) {
    for (const Formula &f : formulas())
        if (f.type == type && f.statement == statement && f.target == target) return &f;
    return nullptr;
}

// Entries with a null name never match. Names compare case-sensitively, so the mixed-case type 3
// names must be spelled exactly as in the table.
const Formula *routineNamed(const char *routine) {
    for (const Formula &f : formulas())
        if (f.routine && std::strcmp(f.routine, routine) == 0) return &f;
    return nullptr;
}

// Returns a copy of the first matching entry's targets. A row in no entry, such as row 24 of the
// type 1 income statement, recomputes nothing.
std::vector<int> chainAfterEdit(int type, Statement statement, int row) {
    for (const Dispatch &d : dispatches())
        if (d.type == type && d.statement == statement && listed(d.rows, row)) return d.targets;
    return {};
}

// Whole-number formulas are left out, so their target stays editable even though an edit
// recomputes it.
std::vector<int> computedRows(int type, Statement statement) {
    std::vector<int> rows;
    for (const Formula &f : formulas())
        if (f.type == type && f.statement == statement && !f.wholeNumber) rows.push_back(f.target);
    return rows;
}

// Three fixed types; any other number gives null, including the 0 that enterpriseTypeNumber
// returns for bad input.
const EnterpriseType *enterpriseType(int type) {
    static const EnterpriseType types[] = {
        {1, "普通企业", "NZ", 24, 44, 23, 44},
        {2, "园区企业", "YQ", 27, 66, 32, 66},
        {3, "外资企业", "WZ", 29, 80, 42, 80},
    };
    for (const EnterpriseType &t : types)
        if (t.type == type) return &t;
    return nullptr;
}

// Starts from a default Decimal and adds or subtracts each operand's cell in order. Example: {5,
// -6, -7, -8} gives row 5 minus rows 6, 7 and 8.
Decimal evaluate(const Formula &f, const std::function<Decimal(int row)> &cell) {
    Decimal sum;
    for (int op : f.operands) sum = op < 0 ? sum - cell(-op) : sum + cell(op);
    return sum;
}

}  // namespace qx::business::cwbb
