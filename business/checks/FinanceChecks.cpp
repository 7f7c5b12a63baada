// Check rules of the financial statements (tax kind "C"): the enterprise statements (monthly 44,
// annual 50), the three shorter statement sets (45, 46, 47) and the financial-enterprise
// statements (monthly 70, annual 71). Amounts compare scaled unless a rule says otherwise.
#include "qx/business/CheckCell.h"
#include "qx/business/CheckClasses.h"
#include "RuleSupport.h"

#include <vector>

namespace qx::business {

using namespace checkrules;

namespace {

// ---------------------------------------------------------------- enterprise statements 44 / 50

// A rule of the enterprise balance sheet or income statement. It is written for the first figure
// of a line (columns 4 and 8); the second figure of every cell named is the column to its right.
struct FigureRule {
    enum Kind { AtLeast, Equal, NonZero, Positive, NotBlank };
    struct Term {
        int col, row, sign;
    };
    Kind kind;
    int col, row;              // the line tested (the left-hand side)
    std::vector<Term> terms;   // the right-hand side of AtLeast / Equal, summed as floating values
    bool whenNotNegative;      // only when the left-hand line, scaled, is not negative
    bool secondFigure;         // false: the rule has no second figure
    const char *first;         // messages of the monthly statements
    const char *second;
    const char *annualFirst = nullptr;   // the annual statements' own text where it is not derived
};

using T = FigureRule::Term;

std::vector<T> span(int col, int fromRow, int toRow) {
    std::vector<T> out;
    for (int r = fromRow; r <= toRow; ++r) out.push_back({col, r, 1});
    return out;
}

const std::vector<FigureRule> &balanceRules() {
    static const std::vector<FigureRule> rules = {
        {FigureRule::AtLeast, 4, 16, {{4, 17, 1}, {4, 18, 1}}, false, true,
         "期末余额：11行值应大于等于12行和13行合计", "期初余额：11行值应大于等于12行和13行合计"},
        {FigureRule::AtLeast, 4, 41, {{4, 42, 1}}, false, true, "期末余额：36行值应大于等于37行值",
         "期初余额：36行值应大于等于37行值"},
        {FigureRule::AtLeast, 4, 49, {{4, 50, 1}}, false, true, "期末余额：44行值应大于等于45行值",
         "期初余额：44行值应大于等于45行值"},
        {FigureRule::Equal, 4, 50, {{8, 34, 1}}, false, true, "期末余额：45行值应等于76行值",
         "期初余额：45行值应等于76行值", "本年累计:45行值应等于76行值"},
        {FigureRule::AtLeast, 8, 13, {{8, 14, 1}, {8, 15, 1}}, true, true,
         "期末余额：55行值应大于等于56行和57行合计", "期初余额：55行值应大于等于56行和57行合计"},
        {FigureRule::AtLeast, 8, 15, {{8, 16, 1}}, true, true, "期末余额：57行值应大于等于58行值",
         "期初余额：57行值应大于等于58行值"},
        {FigureRule::AtLeast, 8, 17, {{8, 18, 1}}, true, true, "期末余额：59行值应大于等于60行值",
         "期初余额：59行值应大于等于60行值"},
        {FigureRule::AtLeast, 8, 33, {{8, 34, 1}}, false, true, "期末余额：75行值应大于等于76行值",
         "期初余额：75行值应大于等于76行值"},
        {FigureRule::AtLeast, 8, 41, {{8, 42, 1}, {8, 43, 1}}, false, true,
         "期末余额：83行值应大于等于84行和85行合计", "期初余额：83行值应大于等于84行和85行合计"},
        {FigureRule::AtLeast, 8, 50, span(8, 51, 55), false, true, "期末余额：92行值应大于等于93行至97行合计",
         "期初余额：92行值应大于等于93行至97行合计"},
        {FigureRule::AtLeast, 8, 58, {{8, 59, 1}}, true, true, "期末余额：100行值应大于等于101行值",
         "期初余额：100行值应大于等于101行值"},
        {FigureRule::Equal, 8, 66, {{4, 66, 1}}, false, true, "期末余额：108行值应等于47行值",
         "期初余额：108行值应等于47行值"},
        {FigureRule::NonZero, 4, 66, {}, false, false, "期末余额：第47行不能为0", nullptr},
        {FigureRule::NotBlank, 4, 32, {}, false, false, "期末余额：第27行不能为空", nullptr},
    };
    return rules;
}

// The last two rules (line 5, line 42) are checked on the first figure only by the annual statements.
const std::vector<FigureRule> &incomeRules() {
    static const std::vector<FigureRule> rules = {
        {FigureRule::AtLeast, 4, 6, {{4, 7, 1}}, false, true, "本期金额：1行值应大于等于2行值",
         "本年累计金额：1行值应大于等于2行值"},
        {FigureRule::AtLeast, 4, 7, {{4, 8, 1}, {4, 9, 1}}, false, true, "本期金额：2行值应大于等于3行和4行合计",
         "本年累计金额：2行值应大于等于3行和4行合计"},
        {FigureRule::AtLeast, 4, 11, {{4, 12, 1}, {4, 13, 1}}, false, true, "本期金额：6行值应大于等于7行和8行合计",
         "本年累计金额：6行值应大于等于7行和8行合计"},
        {FigureRule::AtLeast, 4, 16, {{4, 17, 1}, {4, 18, 1}}, false, true,
         "本期金额：11行值应大于等于12行和13行合计", "本年累计金额：11行值应大于等于12行和13行合计"},
        {FigureRule::AtLeast, 4, 19, {{4, 20, 1}, {4, 21, -1}, {4, 22, 1}}, true, true,
         "本期金额：14行值应大于等于15行减16行再加17行值", "本年累计金额：14行值应大于等于15行减16行再加17行值"},
        {FigureRule::AtLeast, 4, 26, {{8, 6, 1}}, true, true, "本期金额：21行值应大于等于22行值",
         "本年累计金额：21行值应大于等于22行值"},
        {FigureRule::AtLeast, 8, 8, span(8, 9, 12), false, true, "本期金额：24行值应大于等于25行至28行合计",
         "本年累计金额：24行值应大于等于25行至28行合计"},
        {FigureRule::AtLeast, 8, 13, span(8, 14, 16), false, true, "本期金额：29行值应大于等于30行至32行合计",
         "本年累计金额：29行值应大于等于30行至32行合计"},
        {FigureRule::NonZero, 4, 10, {}, false, true, "本期金额：第5行不能为0", "本年累计金额：第5行不能为0"},
        {FigureRule::Positive, 8, 26, {}, false, true, "本期余额：第42行必须大于0", "本年累计余额：第42行必须大于0",
         "本年累计：第42行必须大于0"},
    };
    return rules;
}

// The annual statements speak of the current and previous year where the monthly ones speak of
// closing and opening balances (sheet 0) or period and year-to-date amounts (sheet 1).
QString annualText(const FigureRule &rule, bool second, int sheet) {
    if (!second && rule.annualFirst) return u8(rule.annualFirst);
    QString t = u8(second ? rule.second : rule.first);
    if (sheet == 0) {
        t.replace(u8("期末余额："), u8("本年累计："));
        t.replace(u8("期初余额："), u8("上年累计："));
    } else {
        t.replace(u8("本年累计金额："), u8("上年累计："));
        t.replace(u8("本期金额："), u8("本年累计："));
    }
    return t;
}

// Whether the rule holds on one figure (shift 0 the first, 1 the second).
bool holds(const SheetReader &r, const FigureRule &rule, int shift) {
    const int col = rule.col + shift;
    switch (rule.kind) {
    case FigureRule::NonZero:
        return !zeroS(r.num(col, rule.row));
    case FigureRule::Positive:
        return r.s(col, rule.row) > 0;
    case FigureRule::NotBlank:
        return !r.blank(col, rule.row);
    case FigureRule::AtLeast:
    case FigureRule::Equal: {
        const int64_t left = r.s(col, rule.row);
        if (rule.whenNotNegative && left < 0) return true;
        double sum = 0;
        for (const T &t : rule.terms) sum += t.sign * r.num(t.col + shift, t.row);
        const int64_t right = scaled(sum);
        return rule.kind == FigureRule::Equal ? left == right : left >= right;
    }
    }
    return true;
}

void checkEnterprise(cell::SheetOps &cell, const common::TTrans *trans, int sheet, QStringList &errors,
                     bool annual) {
    errors.clear();
    const bool isNew = IsNewInPeriod(cell, trans);
    if (sheet != 0 && sheet != 1) return;
    const SheetReader r(cell, sheet);
    const std::vector<FigureRule> &rules = sheet == 0 ? balanceRules() : incomeRules();
    for (size_t i = 0; i < rules.size(); ++i) {
        const FigureRule &rule = rules[i];
        const bool lastTwoOfIncome = sheet == 1 && i + 2 >= rules.size();
        // Second figures are opening figures on the balance sheet, and previous-year figures on
        // the annual income statement.
        bool checkSecond = rule.secondFigure;
        if (sheet == 0 && isNew) checkSecond = false;
        if (sheet == 1 && annual && (isNew || lastTwoOfIncome)) checkSecond = false;
        for (int f = 0; f < (checkSecond ? 2 : 1); ++f) {
            if (holds(r, rule, f)) continue;
            errors << (annual ? annualText(rule, f == 1, sheet) : u8(f == 1 ? rule.second : rule.first));
        }
    }
}

// ---------------------------------------------------------------- shorter statement sets

void checkTotals(cell::SheetOps &cell, int sheet, QStringList &errors, int row, const char *message) {
    errors.clear();
    if (sheet != 0) return;
    const SheetReader r(cell, 0);
    if (!equalS(r.num(7, row), r.num(4, row))) errors << u8(message);
}

// ---------------------------------------------------------------- financial-enterprise statements

// Not all zero: some cell of the given rows and columns that is open to input holds a number
// other than 0. Columns 8 and 9 of the rows from `noRightFrom` on are left out.
bool anyEntered(const SheetReader &r, int fromRow, int toRow, bool closingOnly, int noRightFrom = 0) {
    static const int all[] = {4, 5, 8, 9};
    for (int row = fromRow; row <= toRow; ++row)
        for (int col : all) {
            if (closingOnly && (col == 4 || col == 8)) continue;
            if (noRightFrom > 0 && row >= noRightFrom && col >= 8) continue;
            if (!r.locked(col, row) && r.num(col, row) != 0) return true;   // floating (F)
        }
    return false;
}

void checkFinancial(cell::SheetOps &cell, const common::TTrans *trans, int sheet, QStringList &errors, bool annual) {
    errors.clear();
    const bool isNew = IsNewInPeriod(cell, trans);
    const SheetReader r(cell, sheet);
    const QString opening = annual ? u8("年初金额：") : u8("期初金额：");
    const QString closing = annual ? u8("年末金额：") : u8("期末金额：");
    const QString allZero = u8("不能全为0");
    if (sheet == 0) {
        if (!isNew && !equalS(r.num(8, 77), r.num(4, 77)))
            errors << opening + u8("资产总计等于负债和权益总计，72行=144行");
        if (!equalS(r.num(9, 77), r.num(5, 77))) errors << closing + u8("资产总计等于负债和权益总计，72行=144行");
        if (!isNew && r.empty(4, 43)) errors << opening + u8("38行不能为空");
        if (r.empty(5, 43)) errors << closing + u8("38行不能为空");
        if (!anyEntered(r, 7, 77, isNew)) errors << allZero;
    } else if (sheet == 1) {
        const QString first = annual ? u8("上年累计金额：") : u8("本月数：");
        const QString second = annual ? u8("本年累计金额：") : u8("本年累计：");
        // Previous-year figures of the annual statements are opening figures.
        const bool skipFirst = annual && isNew;
        for (int row : {30, 31, 32}) {
            const QString line = QString::number(row + 27) + u8("行值不能为0");
            if (!skipFirst && zeroS(r.num(8, row))) errors << first + line;
            if (zeroS(r.num(9, row))) errors << second + line;
        }
        if (!anyEntered(r, 6, 37, skipFirst, 30)) errors << allZero;
    } else if (sheet == 2 && annual) {
        if (!anyEntered(r, 6, 34, isNew)) errors << allZero;
    }
}

void titles(const char *taxKind, const char *reportType, QStringList &sheets, QStringList &titles) {
    appendCatalogueSheets(u8(taxKind), u8(reportType), sheets, titles);
}

}  // namespace

// ---------------------------------------------------------------- classes

void T_check_C_44::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkEnterprise(cell, Trans, sheet, errors, false);
}
void T_check_C_44::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("C", "44", sheets, t);
}

void T_check_C_50::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkEnterprise(cell, Trans, sheet, errors, true);
}
void T_check_C_50::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("C", "50", sheets, t);
}

void T_check_C_45::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkTotals(cell, sheet, errors, 31, "23行值（资产合计）应等于44行值（负债和所有者权益合计）");
}
void T_check_C_45::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("C", "45", sheets, t);
}

void T_check_C_46::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkTotals(cell, sheet, errors, 42, "32行值（资产合计）应等于66行值（负债和所有者权益合计）");
}
void T_check_C_46::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("C", "46", sheets, t);
}

void T_check_C_47::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkTotals(cell, sheet, errors, 52, "42行值（资产合计）应等于80行值（负债和所有者权益合计）");
}
void T_check_C_47::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("C", "47", sheets, t);
}

void T_check_C_70::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkFinancial(cell, Trans, sheet, errors, false);
}
void T_check_C_70::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("C", "70", sheets, t);
}

void T_check_C_71::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkFinancial(cell, Trans, sheet, errors, true);
}
void T_check_C_71::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("C", "71", sheets, t);
}

namespace {
const LevyClassRegistrar<T_check_C_44> reg44("C", "44");
const LevyClassRegistrar<T_check_C_45> reg45("C", "45");
const LevyClassRegistrar<T_check_C_46> reg46("C", "46");
const LevyClassRegistrar<T_check_C_47> reg47("C", "47");
const LevyClassRegistrar<T_check_C_50> reg50("C", "50");
const LevyClassRegistrar<T_check_C_70> reg70("C", "70");
const LevyClassRegistrar<T_check_C_71> reg71("C", "71");
}  // namespace

}  // namespace qx::business
