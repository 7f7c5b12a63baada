// Check rules of the financial statements: enterprise statements (monthly, annual), the three
// shorter statement sets and the financial-enterprise statements.
#include "RulesFixture.h"

#include "qx/common/ConvertError.h"

using namespace rt;

// Each builder fills a book so that no rule fires, as the cases expecting no message show. Each
// case then changes a few cells and expects only the matching messages.
class FinanceRules : public RulesFixture {
protected:
    // Enterprise statements: a period, line 47 and line 108 equal and not 0, line 27 filled,
    // income lines 5 and 42 not 0; everything else 0.
    void enterprise(int sheets) {
        book(sheets, 12, 80);
        // The period runs from 2009-01-01 to 2009-01-31. NewEnterpriseSkipsOpeningFigures places a
        // registration date of 2009-01-15 inside it, and 2008-12-31 outside it.
        txt(4, 2, 0, "2009-01-01");
        txt(5, 2, 0, "2009-01-31");
        for (int col : {4, 8}) num(col, 66, 0, 100);
        for (int col : {5, 9}) num(col, 66, 0, 50);
        txt(4, 32, 0, "房屋");
        for (int col : {4, 5}) num(col, 10, 1, 1);
        for (int col : {8, 9}) num(col, 26, 1, 1);
    }
    // Financial-enterprise statements: line 38 filled, one figure entered on every sheet, lines
    // 57 to 59 not 0.
    void financial() {
        book(3, 12, 80);
        txt(4, 2, 0, "2009-01-01");
        txt(5, 2, 0, "2009-12-31");
        txt(4, 43, 0, "已填");
        txt(5, 43, 0, "已填");
        // One nonzero figure per sheet keeps each sheet's "not all 0" scan quiet: sheet 0 at
        // (5,10), sheet 1 at (5,6), sheet 2 at (5,6) below. Clearing any one of them is the "all
        // zero" case.
        num(5, 10, 0, 5);
        num(5, 6, 1, 3);
        for (int row : {30, 31, 32})
            for (int col : {8, 9}) num(col, row, 1, 1);
        num(5, 6, 2, 7);
    }
};

TEST_F(FinanceRules, SheetListsAndTitles) {
    book(1, 10, 10);
    const Titles c44 = titles("C", "44");
    EXPECT_EQ(c44.sheets, (QStringList{"0", "1", "2", "3"}));
    // The second title of C/44 ends in a space, as do those of C/50 and C/70, while 45 to 47 have
    // none. The lists are compared exactly, so the space matters.
    EXPECT_EQ(c44.titles, Ls({"资产负债表", "利润表 ", "现金流量表", "企业财务月份快报"}));
    EXPECT_EQ(titles("C", "50").titles, Ls({"资产负债表", "利润表 ", "现金流量表"}));
    for (const char *type : {"45", "46", "47"}) {
        const Titles t = titles("C", type);
        EXPECT_EQ(t.sheets, (QStringList{"0", "1"}));
        EXPECT_EQ(t.titles, Ls({"资产负债表", "利润表"})) << type;   // no trailing blank here
    }
    EXPECT_EQ(titles("C", "70").titles, Ls({"资产负债表", "利润表 "}));
    // For C/71 only the three sheet indexes are checked.
    EXPECT_EQ(titles("C", "71").sheets, (QStringList{"0", "1", "2"}));
}

// Each rule is tested for closing and opening figures separately. When both break, the closing
// message comes first, then the opening one, then the next rule ("first then second figure, in
// rule order").
TEST_F(FinanceRules, MonthlyBalanceSheet) {
    runCases("C", "44", 0, [&] { enterprise(4); },
             {
                 {"line 11", {N(4, 16, 1), N(4, 17, 1), N(4, 18, 0.5)}, Ls({"期末余额：11行值应大于等于12行和13行合计"})},
                 {"line 11, opening", {N(5, 17, 0.01)}, Ls({"期初余额：11行值应大于等于12行和13行合计"})},
                 {"line 11, last addend", {N(4, 18, 1)}, Ls({"期末余额：11行值应大于等于12行和13行合计"})},
                 {"line 36", {N(4, 42, 1)}, Ls({"期末余额：36行值应大于等于37行值"})},
                 {"line 44", {N(4, 50, 1), N(8, 34, 1), N(8, 33, 1)}, Ls({"期末余额：44行值应大于等于45行值"})},
                 {"line 45", {N(4, 49, 1), N(4, 50, 1)}, Ls({"期末余额：45行值应等于76行值"})},
                 {"line 45 within the scale",
                  {N(4, 49, 1000), N(4, 50, 1000), N(8, 34, 1000.00004), N(8, 33, 1000.00004)},
                  {}},
                 {"line 55", {N(8, 13, 1), N(8, 14, 1), N(8, 15, 1)}, Ls({"期末余额：55行值应大于等于56行和57行合计"})},
                 {"line 55 negative: skipped", {N(8, 13, -1), N(8, 14, 1)}, {}},
                 {"line 55, last addend", {N(8, 15, 1)}, Ls({"期末余额：55行值应大于等于56行和57行合计"})},
                 {"line 57", {N(8, 13, 5), N(8, 15, 1), N(8, 16, 2)}, Ls({"期末余额：57行值应大于等于58行值"})},
                 {"line 59", {N(8, 17, 1), N(8, 18, 2)}, Ls({"期末余额：59行值应大于等于60行值"})},
                 {"line 75", {N(8, 34, 1), N(4, 50, 1), N(4, 49, 1)}, Ls({"期末余额：75行值应大于等于76行值"})},
                 {"line 83", {N(8, 42, 1)}, Ls({"期末余额：83行值应大于等于84行和85行合计"})},
                 {"line 83, last addend", {N(8, 43, 1)}, Ls({"期末余额：83行值应大于等于84行和85行合计"})},
                 {"line 92, first addend", {N(8, 51, 1)}, Ls({"期末余额：92行值应大于等于93行至97行合计"})},
                 {"line 92", {N(8, 55, 1)}, Ls({"期末余额：92行值应大于等于93行至97行合计"})},
                 {"line 100", {N(8, 58, 1), N(8, 59, 2)}, Ls({"期末余额：100行值应大于等于101行值"})},
                 {"line 108", {N(8, 66, 99)}, Ls({"期末余额：108行值应等于47行值"})},
                 {"line 108, opening", {N(9, 66, 0)}, Ls({"期初余额：108行值应等于47行值"})},
                 {"line 47", {N(4, 66, 0), N(8, 66, 0)}, Ls({"期末余额：第47行不能为0"})},
                 {"line 47 below the scale", {N(4, 66, 0.00004), N(8, 66, 0.00004)}, Ls({"期末余额：第47行不能为0"})},
                 {"line 27 blank", {S(4, 32, "  ")}, Ls({"期末余额：第27行不能为空"})},
                 {"first then second figure, in rule order",
                  {N(4, 42, 1), N(5, 42, 1), N(8, 42, 1)},
                  Ls({"期末余额：36行值应大于等于37行值", "期初余额：36行值应大于等于37行值",
                      "期末余额：83行值应大于等于84行和85行合计"})},
             });
    // Sheets 2 and 3 have no rules.
    enterprise(4);
    // A negative figure on sheet 2 still yields nothing for sheets 2 and 3.
    num(4, 16, 2, -5);
    EXPECT_EQ(check("C", "44", 2), QStringList());
    EXPECT_EQ(check("C", "44", 3), QStringList());
}

TEST_F(FinanceRules, MonthlyIncomeStatement) {
    runCases("C", "44", 1, [&] { enterprise(4); },
             {
                 {"line 1", {N(4, 7, 1)}, Ls({"本期金额：1行值应大于等于2行值"})},
                 {"line 2", {N(4, 6, 5), N(4, 7, 1), N(4, 8, 2)}, Ls({"本期金额：2行值应大于等于3行和4行合计"})},
                 {"line 2, last addend", {N(4, 6, 5), N(4, 7, 1), N(4, 9, 2)}, Ls({"本期金额：2行值应大于等于3行和4行合计"})},
                 {"line 6", {N(4, 12, 1)}, Ls({"本期金额：6行值应大于等于7行和8行合计"})},
                 {"line 6, last addend", {N(4, 13, 1)}, Ls({"本期金额：6行值应大于等于7行和8行合计"})},
                 {"line 11", {N(4, 17, 1)}, Ls({"本期金额：11行值应大于等于12行和13行合计"})},
                 {"line 11, last addend", {N(4, 18, 1)}, Ls({"本期金额：11行值应大于等于12行和13行合计"})},
                 {"line 14", {N(4, 19, 1), N(4, 20, 3), N(4, 21, 1)}, Ls({"本期金额：14行值应大于等于15行减16行再加17行值"})},
                 {"line 14 subtracts line 16", {N(4, 19, 1), N(4, 20, 3), N(4, 21, 2)}, {}},
                 {"line 21", {N(4, 26, 1), N(8, 6, 2)}, Ls({"本期金额：21行值应大于等于22行值"})},
                 {"line 24", {N(8, 9, 1)}, Ls({"本期金额：24行值应大于等于25行至28行合计"})},
                 {"line 24, last addend", {N(8, 12, 1)}, Ls({"本期金额：24行值应大于等于25行至28行合计"})},
                 {"line 29", {N(8, 14, 1)}, Ls({"本期金额：29行值应大于等于30行至32行合计"})},
                 {"line 29, last addend", {N(8, 16, 1)}, Ls({"本期金额：29行值应大于等于30行至32行合计"})},
                 {"line 5", {N(4, 10, 0)}, Ls({"本期金额：第5行不能为0"})},
                 {"line 5, year to date", {N(5, 10, 0)}, Ls({"本年累计金额：第5行不能为0"})},
                 {"line 42", {N(8, 26, 0)}, Ls({"本期余额：第42行必须大于0"})},
                 {"line 42, year to date", {N(9, 26, -1)}, Ls({"本年累计余额：第42行必须大于0"})},
             });
}

TEST_F(FinanceRules, AnnualStatementsSpeakOfTheYearsAndCheckLinesFiveAndFortyTwoOnce) {
    runCases("C", "50", 0, [&] { enterprise(3); },
             {
                 {"line 11", {N(4, 17, 1)}, Ls({"本年累计：11行值应大于等于12行和13行合计"})},
                 {"line 11, previous year", {N(5, 17, 1)}, Ls({"上年累计：11行值应大于等于12行和13行合计"})},
                 {"line 45 (ASCII colon)", {N(4, 49, 1), N(4, 50, 1)}, Ls({"本年累计:45行值应等于76行值"})},
                 {"line 45, previous year", {N(5, 49, 1), N(5, 50, 1)}, Ls({"上年累计：45行值应等于76行值"})},
                 {"line 47", {N(4, 66, 0), N(8, 66, 0)}, Ls({"本年累计：第47行不能为0"})},
                 {"line 27", {S(4, 32, "")}, Ls({"本年累计：第27行不能为空"})},
             });
    runCases("C", "50", 1, [&] { enterprise(3); },
             {
                 {"line 1", {N(4, 7, 1)}, Ls({"本年累计：1行值应大于等于2行值"})},
                 {"line 1, previous year", {N(5, 7, 1)}, Ls({"上年累计：1行值应大于等于2行值"})},
                 {"line 11", {N(4, 17, 1)}, Ls({"本年累计：11行值应大于等于12行和13行合计"})},
                 {"line 29, previous year", {N(9, 14, 1)}, Ls({"上年累计：29行值应大于等于30行至32行合计"})},
                 {"line 5", {N(4, 10, 0)}, Ls({"本年累计：第5行不能为0"})},
                 {"line 5, previous year: not checked", {N(5, 10, 0)}, {}},
                 {"line 42", {N(8, 26, 0)}, Ls({"本年累计：第42行必须大于0"})},
                 {"line 42, previous year: not checked", {N(9, 26, 0)}, {}},
             });
}

TEST_F(FinanceRules, NewEnterpriseSkipsOpeningFigures) {
    // 2009-01-15 falls inside the enterprise period, so the book counts as a new enterprise.
    trans->SetRtpDate(QStringLiteral("2009-01-15"));
    enterprise(4);
    num(5, 17, 0, 1);   // opening line 11 below lines 12 + 13
    num(4, 42, 0, 1);   // closing line 36 below line 37
    num(5, 7, 1, 1);    // year-to-date line 1 below line 2
    EXPECT_EQ(check("C", "44", 0), Ls({"期末余额：36行值应大于等于37行值"}));
    EXPECT_EQ(check("C", "44", 1), Ls({"本年累计金额：1行值应大于等于2行值"}));   // the monthly income: both figures
    // For C/50 the previous-year figures are skipped on both sheets. So the same two breaches give
    // no message.
    enterprise(3);
    num(5, 17, 0, 1);
    num(5, 7, 1, 1);
    EXPECT_EQ(check("C", "50", 0), QStringList());
    EXPECT_EQ(check("C", "50", 1), QStringList());

    // Registered outside the period: everything is checked.
    trans->SetRtpDate(QStringLiteral("2008-12-31"));
    EXPECT_EQ(check("C", "50", 0), Ls({"上年累计：11行值应大于等于12行和13行合计"}));

    // The period must be a date, on every sheet checked.
    txt(4, 2, 0, "2009年1月1日");
    // A start text that is no date throws ConvertError even when sheet 2 is checked.
    EXPECT_THROW(check("C", "50", 2), qx::common::ConvertError);
    trans->SetRtpDate(QString());
    // With no registration date set, the period is still parsed, and C/44 sheet 0 throws too.
    EXPECT_THROW(check("C", "44", 0), qx::common::ConvertError);
}

TEST_F(FinanceRules, ShorterStatementSetsCompareTheTwoTotals) {
    struct Set {
        // Each set names its report type, the row of its two totals and the expected message.
        const char *type;
        int row;
        const char *message;
    } sets[] = {
        {"45", 31, "23行值（资产合计）应等于44行值（负债和所有者权益合计）"},
        {"46", 42, "32行值（资产合计）应等于66行值（负债和所有者权益合计）"},
        {"47", 52, "42行值（资产合计）应等于80行值（负债和所有者权益合计）"},
    };
    for (const Set &s : sets) {
        SCOPED_TRACE(s.type);
        // The totals sit in columns 4 and 7 of the set's row. An empty book has both at 0, so it
        // passes. Worked: 1000 against 999.99 differs and gives the message, while 1000 against
        // 1000.00004 stays within the scale.
        runCases("C", s.type, 0, [&] { book(2, 10, 60); },
                 {
                     {"totals differ", {N(7, s.row, 1000), N(4, s.row, 999.99)}, Ls({s.message})},
                     {"within the scale", {N(7, s.row, 1000), N(4, s.row, 1000.00004)}, {}},
                 });
        // A figure on sheet 1 changes nothing, since sheet 1 of the shorter sets yields no
        // message.
        num(7, s.row, 1, 5);
        EXPECT_EQ(check("C", s.type, 1), QStringList());
    }
}

TEST_F(FinanceRules, FinancialEnterpriseMonthly) {
    // The totals of row 77 are compared column 4 against 8 (opening) and 5 against 9 (closing).
    // The "all zero" scan looks at any figure on the sheet.
    runCases("C", "70", 0, [&] { financial(); },
             {
                 {"opening totals", {N(4, 77, 1)}, Ls({"期初金额：资产总计等于负债和权益总计，72行=144行"})},
                 {"closing totals", {N(5, 77, 1), N(9, 77, 2)}, Ls({"期末金额：资产总计等于负债和权益总计，72行=144行"})},
                 {"line 38 opening empty", {S(4, 43, "")}, Ls({"期初金额：38行不能为空"})},
                 {"line 38 closing empty", {S(5, 43, "")}, Ls({"期末金额：38行不能为空"})},
                 {"a blank line 38 is not empty", {S(5, 43, " ")}, {}},
                 {"all zero", {N(5, 10, 0)}, Ls({"不能全为0"})},
                 // The scan compares the values as read (F): 0.00004 is a figure entered.
                 {"a figure below the scale counts", {N(5, 10, 0.00004)}, {}},
             });
    runCases("C", "70", 1, [&] { financial(); },
             {
                 {"line 57 month", {N(8, 30, 0)}, Ls({"本月数：57行值不能为0"})},
                 {"line 57 year", {N(9, 30, 0)}, Ls({"本年累计：57行值不能为0"})},
                 {"line 58", {N(8, 31, 0), N(9, 31, 0)}, Ls({"本月数：58行值不能为0", "本年累计：58行值不能为0"})},
                 {"line 59", {N(8, 32, 0.00004), N(9, 32, 0)}, Ls({"本月数：59行值不能为0", "本年累计：59行值不能为0"})},
                 {"all zero", {N(5, 6, 0)}, Ls({"不能全为0"})},
                 {"lines 57 to 64 of the right half do not count", {N(5, 6, 0), N(9, 33, 5)}, Ls({"不能全为0"})},
                 {"the left half of row 33 counts", {N(5, 6, 0), N(4, 33, 5)}, {}},
             });
    // A locked total that holds a figure does not count.
    financial();
    // The only figure of sheet 0 is cleared, and 42 is placed at (9,20) instead.
    num(5, 10, 0, 0);
    num(9, 20, 0, 42);
    // With the cell's input set to 5 the figure is ignored, and the sheet reads as all zero. Set
    // to 1, the figure counts and the sheet passes.
    cell->SetCellInput(9, 20, 0, 5);
    EXPECT_EQ(check("C", "70", 0), Ls({"不能全为0"}));
    cell->SetCellInput(9, 20, 0, 1);
    EXPECT_EQ(check("C", "70", 0), QStringList());
}

TEST_F(FinanceRules, FinancialEnterpriseAnnualAndNewEnterprises) {
    runCases("C", "71", 0, [&] { financial(); },
             {
                 {"opening totals", {N(8, 77, 1)}, Ls({"年初金额：资产总计等于负债和权益总计，72行=144行"})},
                 {"closing totals", {N(9, 77, 1)}, Ls({"年末金额：资产总计等于负债和权益总计，72行=144行"})},
                 {"line 38", {S(4, 43, ""), S(5, 43, "")}, Ls({"年初金额：38行不能为空", "年末金额：38行不能为空"})},
             });
    // Column 8 is the previous year and column 9 the current year, reported in that order.
    runCases("C", "71", 1, [&] { financial(); },
             {
                 {"line 57", {N(8, 30, 0), N(9, 30, 0)}, Ls({"上年累计金额：57行值不能为0", "本年累计金额：57行值不能为0"})},
                 {"line 59", {N(8, 32, 0)}, Ls({"上年累计金额：59行值不能为0"})},
             });
    runCases("C", "71", 2, [&] { financial(); }, {{"cash flow all zero", {N(5, 6, 0)}, Ls({"不能全为0"})}});

    // Registered within the period: opening figures are neither checked nor counted.
    trans->SetRtpDate(QStringLiteral("2009-03-01"));
    financial();
    num(4, 77, 0, 1);
    txt(4, 43, 0, "");
    num(5, 10, 0, 0);
    num(4, 10, 0, 9);   // an opening figure only
    EXPECT_EQ(check("C", "70", 0), Ls({"不能全为0"}));
    EXPECT_EQ(check("C", "71", 0), Ls({"不能全为0"}));
    financial();
    num(8, 30, 1, 0);
    num(5, 6, 1, 0);
    num(4, 6, 1, 4);
    EXPECT_EQ(check("C", "70", 1), Ls({"本月数：57行值不能为0"}));   // the month is no opening figure
    // On C/71 the zero in column 8 goes unreported. Column 4 is not counted either, so only "all
    // zero" remains.
    EXPECT_EQ(check("C", "71", 1), Ls({"不能全为0"}));
    financial();
    num(5, 6, 2, 0);
    // On sheet 2 of C/71 a figure in column 4 alone does not count either.
    num(4, 6, 2, 4);
    EXPECT_EQ(check("C", "71", 2), Ls({"不能全为0"}));
}
