// Check rules of the corporate-income-tax annual settlement: the return with its schedules (51/13)
// and the return of assessed collection (51/14); and the same rules run by the older check path
// of TCellControl.
#include "RulesFixture.h"

#include "qx/common/ConvertError.h"

#include <QTreeWidget>

using namespace rt;

// Runs the annual settlement checks (51/13) and the assessed-collection checks (51/14) through the
// fixture, and compares each message list with the expected texts. settlement() and assessed()
// build valid baselines. Some rules also depend on values set through trans (Setqysdshjlx,
// Setqysdssblx), so tests set these before checking and restore type 1 where later checks expect
// it. The title tests show that the sheet list itself follows the third argument, the settlement
// type. The last test confirms that TCellControl's older path, its PcheckSheet routine and the
// rule object's PcheckSheetNew report the same messages.
class SettlementRules : public RulesFixture {
protected:
    // The annual settlement workbook: the main table "主表", schedule five "税收优惠明细表", the
    // book amounts of schedule three filled, markers of schedules six and eleven in place.
    void settlement() {
        book(17, 22, 70);
        cell->SetSheetLabel(0, QStringLiteral("主表"));
        cell->SetSheetLabel(9, QStringLiteral("税收优惠明细表"));
        for (int row = 8; row <= 62; ++row) num(5, row, 7, 0);
        num(6, 32, 0, 1000);   // main table line 25
        // Markers bounding the credit blocks of sheet 10 and the detail block of sheet 15;
        // ForeignTaxCredit and the sheet-15 cases depend on these rows.
        marker(10, 12, "cell_10_1");
        marker(10, 15, "cell_10_2");
        marker(15, 13, "cell_15_1");
    }
    void assessed() {
        // The period dates on the main table are the whole baseline; income amounts and rates
        // start empty.
        book(4, 10, 50);
        txt(4, 4, 0, "2009-01-01");
        txt(6, 4, 0, "2009-12-31");
    }
};

TEST_F(SettlementRules, SheetListsFollowTheSettlementType) {
    settlement();
    // Type 1 lists 13 sheets, with the general income and cost schedules at sheets 1 and 4.
    const Titles t1 = titles("51", "13", 1);
    ASSERT_EQ(t1.sheets.size(), 13);
    EXPECT_EQ(t1.sheets, (QStringList{"0", "1", "4", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}));
    EXPECT_EQ(t1.titles[0], L("主表"));
    EXPECT_EQ(t1.titles[1], L("企业所得税年度纳税申报表附表一(1):收入明细表"));
    EXPECT_EQ(t1.titles[2], L("企业所得税年度纳税申报表附表二(1):成本费用明细表"));
    EXPECT_EQ(t1.titles[9], L("企业所得税年度纳税申报表附表九:资产折旧、摊销纳税调整明细表 "));
    EXPECT_EQ(t1.titles[12], L("企业所得税备案类税收优惠项目表"));
    // Types 2 and 3 put their own income and cost schedules at positions 1 and 2. Type 0 keeps
    // those positions but leaves their sheet and title empty.
    const Titles t2 = titles("51", "13", 2);
    EXPECT_EQ(t2.sheets.mid(1, 2), (QStringList{"2", "5"}));
    EXPECT_EQ(t2.titles.mid(1, 2), Ls({"企业所得税年度纳税申报表附表一(2):金融企业收入明细表",
                                        "企业所得税年度纳税申报表附表二(2):金融企业成本费用明细表"}));
    const Titles t3 = titles("51", "13", 3);
    EXPECT_EQ(t3.sheets.mid(1, 2), (QStringList{"3", "6"}));
    EXPECT_EQ(t3.titles[2], L("企业所得税年度纳税申报表附表二(3):事业单位、社会团体、民办非企业单位支出明细表"));
    const Titles t0 = titles("51", "13", 0);
    EXPECT_EQ(t0.sheets.mid(0, 4), (QStringList{"0", "", "", "7"}));
    EXPECT_EQ(t0.titles.mid(1, 2), (QStringList{"", ""}));

    // 51/14 lists the main table and the income schedule of the given type, or an empty entry for
    // type 0.
    EXPECT_EQ(titles("51", "14", 1).sheets, (QStringList{"0", "1"}));
    EXPECT_EQ(titles("51", "14", 3).titles,
              Ls({"主表", "企业所得税年度纳税申报表附表一(3):事业单位、社会团体、民办非企业单位收入明细表"}));
    EXPECT_EQ(titles("51", "14", 2).sheets, (QStringList{"0", "2"}));
    EXPECT_EQ(titles("51", "14", 0).sheets, (QStringList{"0", ""}));
}

TEST_F(SettlementRules, MainTableAndIncomeSchedules) {
    runCases("51", "13", 0, [&] { settlement(); },
             {
                 {"line 15", {N(6, 22, 10), N(6, 23, 6), N(6, 24, 4.01)}, Ls({"15行值应大于等于16行至21行合计"})},
                 {"line 15 sums scaled amounts",
                  {N(6, 23, 0.00004), N(6, 24, 0.00004), N(6, 25, 0.00004), N(6, 26, 0.00004), N(6, 27, 0.00004),
                   N(6, 28, 0.00004)},
                  {}},
                 {"line 30", {N(6, 37, -0.01)}, Ls({"第30行应大于等于0"})},
                 // Floating (F): a value equal to 0 when scaled still counts as negative.
                 {"line 30 compares the value as read", {N(6, 37, -0.00004)}, Ls({"第30行应大于等于0"})},
                 {"line 27 zero", {N(6, 36, 1)}, Ls({"如果27行=0时，28行和29行都为0"})},
                 {"line 27 not zero", {N(6, 34, 1), N(6, 35, 1)}, {}},
             });
    // Lines 35 to 37 are required of a head office with branches in other regions only.
    settlement();
    trans->Setqysdssblx(1);
    trans->SetEXISTFZJG(QStringLiteral("01"));
    txt(6, 43, 0, " ");   // not empty
    EXPECT_EQ(check("51", "13", 0), Ls({"第35行是必填项", "第37行是必填项"}));
    trans->Setqysdssblx(2);
    EXPECT_EQ(check("51", "13", 0), QStringList());

    runCases("51", "13", 1, [&] { settlement(); },
             {
                 {"line 28", {N(4, 34, -1)}, Ls({"第28行应大于等于0"})},
                 {"line 29", {N(4, 35, -1)}, Ls({"第29行应大于等于0"})},
                 {"line 30", {N(4, 36, -1)}, Ls({"第30行应大于等于0"})},
                 {"line 31 with line 30", {N(4, 37, 1), N(5, 36, 1)}, Ls({"第28+29+30行和第31行不能同时大于0"})},
             });

    // Public institutions: schedule one (3) line 8 agrees with main-table line 9 to the cent.
    trans->Setqysdshjlx(3);
    runCases("51", "13", 3, [&] { settlement(); },
             {
                 {"differs", {N(4, 14, 5)}, Ls({"当企业所得税汇缴企业类型为事业单位时,企业所得税年度纳税申报表附表一（3）第8行等于主表第9行。"})},
                 {"agrees to the cent", {N(4, 14, 100.004), N(6, 16, 100.001, 0)}, {}},
             });
    // Back at type 1 the same mismatch is not checked.
    trans->Setqysdshjlx(1);
    settlement();
    num(4, 14, 3, 5);
    EXPECT_EQ(check("51", "13", 3), QStringList());
    // Schedules without rules.
    for (int sheet : {2, 4, 5, 6, 11, 13, 14}) {
        // A negative amount on each of these schedules still gives an empty list.
        num(4, 10, sheet, -99);
        EXPECT_EQ(check("51", "13", sheet), QStringList()) << sheet;
    }
}

TEST_F(SettlementRules, TaxAdjustmentsEvaluateTheirLimitsInTheWorkbook) {
    const QString welfare = L("第23行\"3.职工福利费支出\"：第2列\"税收金额\"填报税收规定允许扣除的职工福利费，金额小于等于第22行"
                              "\"工资薪金支出\"第2列\"税收金额\"×14%；");
    runCases("51", "13", 7, [&] { settlement(); },
             {
                 {"welfare above 14%", {N(6, 29, 100), N(6, 30, 14.01)}, QStringList{welfare}},
                 {"welfare at 14%", {N(6, 29, 100), N(6, 30, 14.004)}, {}},
                 {"education above 2.5%", {N(6, 29, 100), N(6, 31, 2.51)},
                  Ls({"第24行\"4.职工教育经费支出\"：第2列\"税收金额\"填报税收规定允许扣除的职工教育经费，金额小于等于第22行"
                      "\"工资薪金支出\"第2列\"税收金额\"×2.5%，或国务院财政、税务主管部门另有规定的金额；"})},
                 {"union fee above 2%", {N(6, 29, 100), N(6, 32, 2.01)},
                  Ls({"第25行\"5.工会经费支出\"：第2列\"税收金额\" 小于等于22行的第2列×2%"})},
                 {"book amount empty", {S(5, 20, "")}, Ls({"第13行：第1列\"帐载金额\" 不能为空"})},
                 {"book amount blank", {S(5, 8, " "), S(5, 62, "")},
                  Ls({"第1行：第1列\"帐载金额\" 不能为空", "第55行：第1列\"帐载金额\" 不能为空"})},
                 {"line 52 column 4", {N(4, 35, 1, 1)},
                  Ls({"如果《收入明细表》第29行>0，则附表三《纳税调整项目明细表》第52行第四列应>0 !"})},
                 {"line 52 column 4 filled", {N(4, 35, 1, 1), N(8, 59, 1)}, {}},
                 {"line 52 column 3", {N(4, 34, 5, 1), N(4, 9, 2, 1)},
                  Ls({"若附表一（1）《收入明细表》第28-3行>0，则附表三《纳税调整项目明细表》第52行第三列应>0 !"})},
                 {"line 52 column 3, line 3 covers line 28", {N(4, 34, 5, 1), N(4, 9, 5, 1)}, {}},
             });
    // The scratch formula stays in (2,2).
    EXPECT_EQ(cell->GetFormula(2, 2, 7), QStringLiteral("if((round(F32,2)>round(F29*0.02,2)),1,0)"));
}

TEST_F(SettlementRules, LossCarryForward) {
    const auto yearRule = [](int n, const char *year, const char *column, const char *amount) {
        return QStringLiteral("第%1行:当第4列为正数时，对应的\"%2\",%3弥补数据%4必须小于等于%5")
            .arg(n)
            .arg(L(year), L(column), n == 2 ? QString() : L("之和"), L(amount));
    };
    runCases("51", "13", 8, [&] { settlement(); },
             {
                 {"profitable year making good", {N(7, 14, 100), N(11, 14, 5)}, Ls({"第5行:第5年度没有亏损不需要弥补"})},
                 {"loss year with a negative column", {N(7, 10, -100), N(9, 10, -5)},
                  Ls({"第1行:当第4列为负数时，第5，6，7，8列必须大于等于0"})},
                 {"column 9 above the loss", {N(7, 10, -100), N(12, 10, 150)},
                  Ls({"第1行:当第4列为负数时，第九列必须小于第四列的绝对值", "第1行:10列小于等于4列负数的绝对值－9列"})},
                 {"second year", {N(7, 10, -100), N(8, 10, 60), N(7, 11, 50)},
                  QStringList{yearRule(2, "第二年度", "第5列\"前四年度\"", "50.00")}},
                 {"third year", {N(7, 10, -100), N(9, 10, 30), N(7, 12, 20)},
                  QStringList{yearRule(3, "第三年度", "第6列\"前三年度\"", "20.00")}},
                 {"fourth year", {N(7, 10, -100), N(10, 10, 30), N(7, 13, 20)},
                  QStringList{yearRule(4, "第四年度", "第7列\"前二年度\"", "20.00")}},
                 {"fifth year", {N(7, 10, -100), N(11, 10, 30), N(7, 14, 20)},
                  QStringList{yearRule(5, "第五年度", "第8列\"前一年度\"", "20.00")}},
                 {"current year", {N(7, 10, -100), N(13, 10, 30), N(7, 15, 20), N(6, 30, 30, 0)},
                  QStringList{yearRule(6, "本年度", "第10列\"本年度实际弥补的以前年度亏损额\"", "20.00")}},
                 {"made good above main line 23", {N(7, 10, -100), N(13, 10, 30), N(7, 15, 50), N(6, 30, 29.99, 0)},
                  Ls({"第10列第1至5行\"本年度实际弥补的以前年度亏损额\"累计数不得大于主表23行"})},
                 {"line 6 column 10", {N(13, 15, 5)}, Ls({"6行10列的合计数必须≤6行4列的合计数"})},
                 {"losses made good within their limits",
                  {N(7, 10, -100), N(8, 10, 40), N(9, 10, 30), N(7, 11, 40), N(7, 12, 30), N(13, 10, 20), N(7, 15, 20),
                   N(6, 30, 20, 0)},
                  {}},
             });
}

TEST_F(SettlementRules, TaxPreferences) {
    runCases("51", "13", 9, [&] { settlement(); },
             {
                 {"high technology not 10% of line 25", {N(4, 41, 50)},
                  Ls({"高新企业:取值为主表25行的10%,金额应为【100.00】"})},
                 {"high technology at 10%", {N(4, 41, 100)}, {}},
                 {"reduction above line 25", {N(4, 40, 1500)}, Ls({"第34行:减免金额不能大于【1000.00】"})},
                 {"two reductions", {N(4, 40, 10), N(4, 42, 10)}, Ls({"34行到38行只能有其中一种减免"})},
                 {"per line first, then once", {N(4, 43, 2000), N(4, 44, 1)},
                  Ls({"第37行:减免金额不能大于【1000.00】", "34行到38行只能有其中一种减免"})},
             });
}

TEST_F(SettlementRules, ForeignTaxCredit) {
    const QString both = L("第17列\"定率抵免\"。本列适用于实行定率抵免境外所得税款的纳税人，填报此列的纳税人不填报第11至16列");
    // Direct credits take rows 9 to 11, and indirect credits take rows 12 to 14, starting at the
    // first marker. Rows from the second marker on belong to neither block. Only some columns put
    // a row in use, as the columns-left-out cases show. Filling fixed-rate column 19 together with
    // itemised columns gives a single message.
    runCases("51", "13", 10, [&] { settlement(); },
             {
                 {"direct: column 15 above 14", {S(3, 9, "美国"), N(14, 9, 10), N(16, 9, 1), N(17, 9, 2)},
                  Ls({"第1行:直接减免第15列必须小于等于14列"})},
                 {"direct: column 12 below 14", {S(3, 9, "美国"), N(14, 9, 3), N(16, 9, 5)},
                  Ls({"第1行:第15列\"本年可抵免以前年度所得税额\"各行＜同一行次的第14列"})},
                 {"direct: no country", {N(4, 10, 1), N(5, 10, 1)}, Ls({"第2行:直接减免第1列国家或地区不能为空"})},
                 {"direct: columns left out", {N(8, 11, 1), N(10, 11, 1), N(11, 11, 1), N(12, 11, 1)}, {}},
                 {"indirect: no country (the marker row is its first row)", {N(5, 12, 1)},
                  Ls({"第4行:间接减免第1列国家或地区不能为空"})},
                 {"indirect: columns left out", {N(6, 13, 1), N(7, 13, 1)}, {}},
                 {"indirect: column 7 above 6", {S(3, 14, "日本"), N(8, 14, 10), N(9, 14, 11)},
                  Ls({"第6行:第6列>0时，第7列各行金额≤同一行次的第6列"})},
                 {"indirect: column 7 without 6", {S(3, 12, "日本"), N(9, 12, 3)}, Ls({"第4行:第6列≤0时，同一行次的第7列为0"})},
                 {"fixed rate and itemised", {S(3, 9, "美国"), N(19, 9, 1), S(3, 12, "日本"), N(13, 12, 1)}, QStringList{both}},
                 {"below the blocks", {N(5, 15, 1), N(5, 16, 1)}, {}},
             });
    // Without markers both blocks are empty.
    settlement();
    // Clearing these two cells removes sheet 10's markers. Both blocks are then empty, so rows
    // that failed before give no message.
    txt(20, 12, 10, "");
    txt(20, 15, 10, "");
    num(5, 10, 10, 1);
    num(5, 13, 10, 1);
    EXPECT_EQ(check("51", "13", 10), QStringList());
}

TEST_F(SettlementRules, DeductionRateEquityInvestmentsAndSmallEnterprises) {
    // The deduction rate on sheet 12 must lie from 0 to 1 inclusive.
    runCases("51", "13", 12, [&] { settlement(); },
             {
                 {"rate above 1", {N(4, 11, 1.01)}, Ls({"税收规定的扣除率,必须大于等于0并且小于等于1"})},
                 {"rate below 0", {N(4, 11, -0.1)}, Ls({"税收规定的扣除率,必须大于等于0并且小于等于1"})},
                 {"rate 1", {N(4, 11, 1)}, {}},
             });
    // On sheet 15 a used row needs its investee. The lower part may be filled only when the totals
    // of columns 8, 9 and 15 are positive. A carried loss of 2.5 against totals of 2 fails.
    runCases("51", "13", 15, [&] { settlement(); },
             {
                 {"investee missing", {N(5, 10, 1), N(6, 10, 1)}, Ls({"第1行:第1列被投资企业不能为空"})},
                 {"columns left out", {N(8, 12, 1), N(12, 12, 1)}, {}},
                 {"lower part without totals", {N(5, 16, 1), N(10, 20, 1)},
                  Ls({"明细表合计行：8列+9列+15列〉0时下部分才可以填数值"})},
                 {"lower part with totals", {N(5, 16, 1), N(17, 13, 1)}, {}},
                 {"carried loss above the totals", {N(11, 13, 2), N(8, 21, 2.5)},
                  Ls({"明细表合计行第8列+第9列+第15列应大于等于【以前年度结转在本年度税前扣除的股权投资转让损失】"})},
             });
    // The small-enterprise income on sheet 16 may be at most 300000.
    runCases("51", "13", 16, [&] { settlement(); },
             {
                 {"above 300000", {N(4, 18, 300000.01)},
                  Ls({"第14行【符合条件的小型微利企业的应纳税所得额】发生额列填报数据不得大于300000元。"})},
                 {"300000", {N(4, 18, 300000)}, {}},
             });
}

TEST_F(SettlementRules, AssessedCollection) {
    trans->Setqysdshjlx(1);
    runCases("51", "14", 0, [&] { assessed(); },
             {
                 {"start empty: no order test", {S(4, 4, "")}, Ls({"税款所属期：【起日】不能为空"})},
                 {"end empty", {S(6, 4, "")}, Ls({"税款所属期：【止日】不能为空"})},
                 {"start after end", {S(4, 4, "2009-12-31"), S(6, 4, "2009-1-1")}, Ls({"税款所属期：【起日】不能大于【止日】"})},
                 {"rate 1", {N(6, 9, 1.5)}, Ls({"税务机关核定的应税所得率1:必须大于等于0，小于等于1"})},
                 {"rate 2", {N(6, 11, -0.1)}, Ls({"税务机关核定的应税所得率2:必须大于等于0，小于等于1"})},
                 {"rate 3", {N(6, 13, 2)}, Ls({"税务机关核定的应税所得率3:必须大于等于0，小于等于1"})},
                 {"income differs from schedule one (1)", {N(6, 8, 100), N(4, 7, 60, 1)},
                  Ls({"主表第1行+第3行+第5行应该等于附表一（1）第1行+第17行"})},
                 {"income agrees", {N(6, 8, 100), N(6, 12, 0.004), N(4, 7, 60, 1), N(4, 23, 40, 1)}, {}},
             });
    struct Type {
        int type;
        std::vector<Put> agree;
        const char *message;
    } types[] = {
        {2, {N(4, 7, 50, 2), N(4, 44, 30, 2), N(4, 48, 20, 2)}, "主表第1行+第3行+第5行应该等于附表一（2）第1行+第38行+第42行"},
        {3, {N(4, 21, 100, 3)}, "主表第1行+第3行+第5行应该等于附表一（3）第15行"},
    };
    // For each type, 100 on the main table against an empty schedule mismatches. The agree puts
    // then bring the schedule to 100 (50 + 30 + 20 for type 2, or 100 for type 3).
    for (const Type &t : types) {
        trans->Setqysdshjlx(t.type);
        assessed();
        num(6, 10, 0, 100);
        EXPECT_EQ(check("51", "14", 0), Ls({t.message}));
        apply(t.agree, 0);
        EXPECT_EQ(check("51", "14", 0), QStringList());
    }
    // Type 0 compares nothing.
    trans->Setqysdshjlx(0);
    assessed();
    num(6, 10, 0, 100);
    EXPECT_EQ(check("51", "14", 0), QStringList());

    // The period is checked under every listed sheet; the rest on the main table only.
    assessed();
    txt(4, 4, 0, "");
    num(6, 9, 0, 5);
    // Checking sheet 1 reports the missing start date but not the main table's out-of-range rate.
    // An impossible date throws instead.
    EXPECT_EQ(check("51", "14", 1), Ls({"税款所属期：【起日】不能为空"}));
    txt(4, 4, 0, "2009-02-30");
    EXPECT_THROW(check("51", "14", 1), qx::common::ConvertError);
}

// The older check path of TCellControl runs the same rules through the routines the library
// installed.
TEST_F(SettlementRules, OlderCheckPathRunsTheSameRules) {
    settlement();
    num(6, 37, 0, -1);      // main table line 30
    num(4, 11, 12, 2);      // schedule eight rate
    qx::common::TCellControl control;
    control.Trans = trans.get();
    // With errors on two sheets the call returns false. The tree has one top-level item per
    // reporting sheet, titled with the sheet's full title, and that sheet's message as its child.
    EXPECT_FALSE(control.fCheckCell(2, 1, QStringLiteral("51"), QStringLiteral("13"), *cell));
    QTreeWidget *tree = control.dialog()->RzTVCheck;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), L("主表"));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), L("第30行应大于等于0"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), L("企业所得税年度纳税申报表附表八:广告费和业务宣传费跨年度纳税调整表"));
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), L("税收规定的扣除率,必须大于等于0并且小于等于1"));

    QStringList viaPath, viaClass;
    // The routine installed for 51/13 and the rule object's PcheckSheetNew fill equal lists for
    // sheet 12.
    control.PcheckSheet(*cell, QStringLiteral("51"), QStringLiteral("13"), 12, viaPath);
    rule("51", "13")->PcheckSheetNew(*cell, 12, viaClass);
    EXPECT_EQ(viaPath, viaClass);

    // Assessed collection by settlement type; the title list has the income schedule of type 2.
    assessed();
    txt(6, 4, 0, "");
    qx::common::TCellControl assessedControl;
    assessedControl.Trans = trans.get();
    // Called with type 2, the title list includes the type-2 income schedule. The period message
    // appears again under sheet 2's title.
    EXPECT_FALSE(assessedControl.fCheckCell(1, 2, QStringLiteral("51"), QStringLiteral("14"), *cell));
    QTreeWidget *t14 = assessedControl.dialog()->RzTVCheck;
    ASSERT_EQ(t14->topLevelItemCount(), 4);   // heading and title for sheets 0 and 2
    EXPECT_EQ(t14->topLevelItem(3)->text(0), L("企业所得税年度纳税申报表附表一(2):金融企业收入明细表"));
    EXPECT_EQ(t14->topLevelItem(3)->child(0)->text(0), L("税款所属期：【止日】不能为空"));
}
