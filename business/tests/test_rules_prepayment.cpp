// Check rules of the corporate-income-tax prepayment returns (51/37 type A, 51/38 type B) and of
// the liquidation return (51/61).
#include "RulesFixture.h"

#include "qx/common/ConvertError.h"

using namespace rt;

class PrepaymentRules : public RulesFixture {
protected:
    void typeA() {
        // The period start sits at (4,4) and the end at (6,4).
        book(3, 12, 40);
        txt(4, 4, 0, "2009-01-01");
        txt(6, 4, 0, "2009-03-31");
        // The marker on sheet 1, row 14, bounds the branch table: rows below it are not checked.
        // Without it the table has no rows (TypeABranchTable).
        marker(1, 14, "cell_1_1");
    }
    void typeB() {
        book(1, 12, 30);
        txt(4, 4, 0, "2009-01-01");
        txt(6, 4, 0, "2009-03-31");
    }
    // Liquidation: the shareholders' rows of sheet 3 end at the first formula in column 9 (five
    // from the right of 14 columns).
    void liquidation() {
        book(4, 14, 40);
        txt(3, 4, 0, "2010-01-01");
        txt(5, 4, 0, "2010-06-30");
        // The formula at (9,25) on sheet 3 ends the shareholder rows. Rows 25 and 26 go unchecked
        // ("from the formula row on").
        cell->SetFormula(9, 25, 3, QStringLiteral("SUM(E19:E24)"));
    }
    // The declaration kind and branch flag are set on trans. They decide which sheets titles()
    // lists and which branch rules apply.
    void head(int kind, const char *flag) {
        trans->Setqysdssblx(kind);
        trans->SetEXISTFZJG(L(flag));
    }
};

TEST_F(PrepaymentRules, TypeASheetsFollowTheDeclarationKindAndBranchFlag) {
    typeA();
    struct Kind {
        int kind;
        const char *flag;
        QStringList sheets;
    } kinds[] = {
        {1, "01", {"0", "1", "2"}},
        {2, "01", {"0", "1"}},
        {0, "01", {"0", "2"}},
        {1, "02", {"0", "2"}},
        {2, "", {"0", "2"}},
    };
    // Only kind 1 with "01" keeps all three sheets, and kind 2 with "01" keeps sheets 0 and 1. The
    // other rows in the table keep sheets 0 and 2.
    for (const Kind &k : kinds) {
        head(k.kind, k.flag);
        const Titles t = titles("51", "37");
        EXPECT_EQ(t.sheets, k.sheets) << k.kind << k.flag;
        EXPECT_EQ(t.titles[0], L("企业所得税预缴申报表(A类)"));
        // A second title exists only when a second sheet is listed. Its text follows whether that
        // sheet is 1 or 2.
        if (k.sheets.size() > 1) {
            EXPECT_EQ(t.titles[1], k.sheets[1] == QLatin1String("1") ? L("企业所得税汇总纳税分支机构分配表")
                                                                      : L("企业所得税备案类减免项目表"));
        }
    }
    EXPECT_EQ(titles("51", "38").titles, Ls({"企业所得税月（季）度预缴纳税申报表（B类）"}));
    const Titles t61 = titles("51", "61");
    EXPECT_EQ(t61.sheets, (QStringList{"0", "1", "2", "3"}));
    EXPECT_EQ(t61.titles, Ls({"企业清算所得税申报表", "资产处置损益明细表", "负债清偿损益明细表", "剩余财产计算和分配明细表"}));
}

TEST_F(PrepaymentRules, TypeAReturn) {
    // An end of spaces counts as empty, and the order test is then not run. Worked: a cumulative
    // tax of 9.99 with a reduction of 10 gives the message, yet 10.00001 against 10.00004 is equal
    // within the scale. Tax to pay of −0.01 is negative, while −0.00004 is not.
    runCases("51", "37", 0, [&] { typeA(); },
             {
                 {"start", {S(4, 4, "")}, Ls({"税款所属期间：\t【起日】不能为空"})},
                 {"end blank: no order test", {S(6, 4, " ")}, Ls({"税款所属期间：\t【止日】不能为空"})},
                 {"order", {S(4, 4, "2009-04-01")}, Ls({"税款所属期间：\t起日不能大于止日"})},
                 {"cumulative reduction above tax", {N(6, 18, 9.99), N(6, 19, 10)},
                  Ls({"（累计金额列）减免所得税额不能大于（累计金额列）应纳所得税额，请修改企业所得税备案类减免项目表"})},
                 {"equal within the scale", {N(6, 18, 10.00001), N(6, 19, 10.00004)}, {}},
                 {"period reduction above tax", {N(5, 19, 1)}, Ls({"（本期金额列）减免所得税额不能大于（本期金额列）应纳所得税额"})},
                 {"tax to pay negative", {N(6, 24, -0.01)}, Ls({"本期实际应补(退)所得税额不能为负数"})},
                 {"negative below the scale", {N(6, 24, -0.00004)}, {}},
             });
    typeA();
    // Day 32 is no date, so the check throws ConvertError.
    txt(6, 4, 0, "2009-3-32");
    EXPECT_THROW(check("51", "37", 0), qx::common::ConvertError);
}

TEST_F(PrepaymentRules, TypeABranchTable) {
    // A branch row holds a code, a name, and income, wages and assets in columns 5 to 7. Column 8,
    // the ratio, is left empty.
    const auto branchRow = [](int row, const char *name) {
        return std::vector<Put>{S(3, row, "B01"), S(4, row, name), N(5, row, 100), N(6, row, 50), N(7, row, 300)};
    };
    // The row is taken by value, so each call extends its own copy.
    const auto with = [](std::vector<Put> row, std::initializer_list<Put> more) {
        row.insert(row.end(), more);
        return row;
    };
    head(1, "01");   // head office: no allocation ratios
    // A row with a code but no figures gets three messages, in column order. A blank code skips
    // the row. A missing name shows as empty brackets. Row 15 lies below the marker and is
    // ignored.
    runCases("51", "37", 1, [&] { typeA(); },
             {
                 {"figures missing", {S(3, 10, "B01"), S(4, 10, "一分公司")},
                  Ls({"分支机构情况：纳税人【一分公司】,【分支机构收入总额】不能为空",
                      "分支机构情况：纳税人【一分公司】,【分支机构工资总额】不能为空",
                      "分支机构情况：纳税人【一分公司】,【分支机构资产总额】不能为空"})},
                 {"no branch code: not checked", {S(3, 11, " "), S(4, 11, "二分公司")}, {}},
                 {"complete without ratio", branchRow(12, "三分公司"), {}},
                 {"name empty", {S(3, 13, "B04"), N(5, 13, 1), N(6, 13, 1)}, Ls({"分支机构情况：纳税人【】,【分支机构资产总额】不能为空"})},
                 {"below the marker", {S(3, 15, "B05")}, {}},
             });
    head(2, "01");   // a branch gives the ratios
    // The ratio must lie between 0 and 1: 1.5 fails, while exactly 1 passes.
    runCases("51", "37", 1, [&] { typeA(); },
             {
                 {"ratio missing", branchRow(10, "一分公司"), Ls({"分支机构情况：纳税人【一分公司】,【分支机构分配比例】不能为空"})},
                 {"ratio above 1", with(branchRow(11, "二分公司"), {N(8, 11, 1.5)}),
                  Ls({"分支机构情况：纳税人【二分公司】,【分支机构分配比例】必须在0到1之间"})},
                 {"ratio 1", with(branchRow(11, "二分公司"), {N(8, 11, 1)}), {}},
             });
    // Without the marker the table has no rows.
    typeA();
    // Emptying (10,14) on sheet 1 removes the marker, so the coded row 10 is no longer checked.
    // Sheet 2 gives nothing either.
    txt(10, 14, 1, "");
    txt(3, 10, 1, "B01");
    EXPECT_EQ(check("51", "37", 1), QStringList());
    EXPECT_EQ(check("51", "37", 2), QStringList());
}

TEST_F(PrepaymentRules, TypeBReturn) {
    const QString byIncome = L("按收入总额核定应纳税所得额,");
    // Unlike 51/37, amounts here are compared as read. So −0.00004 is negative, and a rate of
    // 1.00004 is above 1. Both methods above 0 at once, (6,14) and (6,17), give the combined
    // message.
    runCases("51", "38", 0, [&] { typeB(); },
             {
                 {"start", {S(4, 4, "")}, Ls({"税款所属期：【起日】不能为空"})},
                 {"end", {S(6, 4, "")}, Ls({"税款所属期：【止日】不能为空"})},
                 {"order", {S(6, 4, "2008-12-31")}, Ls({"税款所属期：【起日】不能大于【止日】"})},
                 {"income negative", {N(6, 9, -1)}, QStringList{byIncome + L("收入总额:必须大于等于0")}},
                 // Amounts F: negative by less than the scale is negative (51/37 compares S, above).
                 {"income negative below the scale", {N(6, 9, -0.00004)}, QStringList{byIncome + L("收入总额:必须大于等于0")}},
                 {"rate on income above 1 by less than the scale", {N(6, 13, 1.00004)},
                  QStringList{byIncome + L("税务机关核定的应税所得率:必须大于等于0，小于等于1")}},
                 {"both methods", {N(6, 14, 1), N(6, 17, 1)},
                  QStringList{byIncome + L("应纳税所得额（4×5）和按成本费用核定应纳税所得额,应纳税所得额［7÷（1－8）×8］不能同时大于0")}},
                 {"rate on income", {N(6, 13, 1.1)}, QStringList{byIncome + L("税务机关核定的应税所得率:必须大于等于0，小于等于1")}},
                 {"rate on costs", {N(6, 16, -0.1)}, Ls({"按成本费用核定应纳税所得额,税务机关核定的应税所得率:必须大于等于0，小于等于1"})},
                 {"rates in range", {N(6, 13, 1), N(6, 16, 0)}, {}},
             });
    // One sheet, whatever index is given.
    typeB();
    num(6, 9, 0, -1);
    // Index 2 still checks the single sheet and reports the negative income.
    EXPECT_EQ(check("51", "38", 2), QStringList{byIncome + L("收入总额:必须大于等于0")});
    // The order test reads every period text that is not empty; one of spaces is no date.
    txt(4, 4, 0, " ");
    EXPECT_THROW(check("51", "38", 0), qx::common::ConvertError);
}

TEST_F(PrepaymentRules, LiquidationReturn) {
    // Dots and dashes both separate the date parts. Unreadable text counts as 0: a start of 0 is
    // never after the end, while an end of 0 lies before the start and gives the order message.
    runCases("51", "61", 0, [&] { liquidation(); },
             {
                 {"start", {S(3, 4, "")}, Ls({"清算期间：\t【起日】不能为空"})},
                 {"end", {S(5, 4, "  ")}, Ls({"清算期间：\t【止日】不能为空"})},
                 {"order, either separator", {S(3, 4, "2010.12.31"), S(5, 4, "2010-01-01")}, Ls({"清算期间：\t起日不能大于止日"})},
                 {"unreadable start counts as 0", {S(3, 4, "去年")}, {}},
                 {"unreadable end counts as 0", {S(5, 4, "明年")}, Ls({"清算期间：\t起日不能大于止日"})},
             });
    runCases("51", "61", 3, [&] { liquidation(); },
             {
                 {"shareholder missing", {S(3, 19, "1"), N(6, 19, 100)}, Ls({"\"剩余财产分配\"第1行：请填写股东名称"})},
                 {"holding above 100", {S(3, 20, "2"), S(4, 20, "张三"), N(5, 20, 101)},
                  Ls({"\"剩余财产分配\"第2行：持有清算企业权益性投资比例必须在0到100之间"})},
                 {"holding negative", {S(3, 21, "3"), S(4, 21, "李四"), N(5, 21, -1)},
                  Ls({"\"剩余财产分配\"第3行：持有清算企业权益性投资比例必须在0到100之间"})},
                 {"holding 100", {S(3, 22, "4"), S(4, 22, "王五"), N(5, 22, 100), N(6, 22, 10)}, {}},
                 {"from the formula row on: not checked", {S(3, 25, "7"), N(6, 25, 1), S(3, 26, "8"), N(8, 26, 5)}, {}},
             });
    liquidation();
    // Negative figures on sheets 1 and 2 give no messages for either sheet.
    num(6, 10, 1, -5);
    num(6, 10, 2, -5);
    EXPECT_EQ(check("51", "61", 1), QStringList());
    EXPECT_EQ(check("51", "61", 2), QStringList());
}
