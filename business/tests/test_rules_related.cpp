// Check rules of the annual related-party transactions report (51/35) and of the withholding
// corporate-income-tax report (51/34).
#include "RulesFixture.h"

#include "qx/common/ConvertError.h"

#include <QTreeWidget>

using namespace rt;

// Runs the related-party report checks (51/35) and the withholding report checks (51/34) through
// the fixture's workbook helpers, and compares each returned message list with the expected texts.
// Each test first builds a workbook with report() or withholding(), which set sheet labels, region
// markers and a valid baseline. runCases then takes that builder as its setup and a list of named
// cases, each with the puts it makes and the messages check should return. A case with an empty
// list expects its puts to pass. The last test runs a few checks through TCellControl's dialog
// tree and expects the same messages there.
class RelatedPartyRules : public RulesFixture {
protected:
    // Tables one to nine and one copy of table eight (sheet 10), with their region markers.
    void report() {
        // Builds eleven sheets. The labels are indexed by sheet number, so sheet 8 is the blank
        // table-eight template and sheet 10 is its copy; table eight's markers and cases go on
        // sheet 10.
        book(11, 20, 70);
        const char *labels[] = {"封面", "表一", "表二", "表三", "表四", "表五", "表六", "表七", "表八", "表九", "表八(1)"};
        // These labels are what titles() returns for the 51/35 sheet list, as the first test
        // asserts.
        for (int s = 0; s < 11; ++s) cell->SetSheetLabel(s, L(labels[s]));
        marker(1, 10, "cell_1_1");
        // Block markers for tables three and four, four per sheet. The cases of
        // TablesThreeAndFourHaveFourBlocksEach depend on these exact rows, so moving a marker
        // changes which block and table row a test cell falls into.
        const int sales[] = {22, 25, 29, 32}, services[] = {19, 22, 26, 29};
        for (int i = 0; i < 4; ++i) {
            marker(3, sales[i], QStringLiteral("cell_3_%1").arg(i + 1).toUtf8().constData());
            marker(4, services[i], QStringLiteral("cell_4_%1").arg(i + 1).toUtf8().constData());
        }
        marker(7, 11, "cell_7_1");
        marker(7, 20, "cell_7_2");
        // Seeds table seven's debt-to-equity ratio with a valid one-colon value, so only cases
        // that overwrite that cell get a ratio message.
        txt(7, 4, 7, "1:2");
        marker(9, 30, "cell_9_1");
        // Both table-eight markers sit on the copy at sheet 10; the template at sheet 8 gets none.
        marker(10, 24, "cell_8_1");
        marker(10, 36, "cell_8_2");
    }
    void withholding() {
        // A single sheet; every text and number below goes to sheet 0.
        book(1, 12, 50);
        const struct {
            int col, row;
            const char *text;
        } texts[] = {{6, 5, "2009-01-01"},  {8, 5, "2009-01-31"}, {4, 8, "110101"},     {5, 9, "某贸易公司"},
                     {4, 15, "US123"},      {4, 16, "美国 840"},  {4, 20, "股息-10"},    {10, 20, "2009-01-15"},
                     {10, 8, "国有企业-110"}, {10, 9, "制造业-C13110"}};
        for (const auto &t : texts) txt(t.col, t.row, 0, t.text);
        num(8, 31, 0, 1000);   // statutory part
        // The levy rate 0.1 is the top of its allowed range (above 0, at most 0.1), and a tax due
        // of 100 is not negative. The designated part stays empty, so the baseline fills exactly
        // one of the two parts and passes.
        num(8, 36, 0, 0.1);
        num(8, 37, 0, 100);
    }
};

// The blank template at sheet 8 is the only sheet missing from both lists; the other ten keep
// their labels in sheet order.
TEST_F(RelatedPartyRules, EverySheetButTheBlankTableEightIsListedUnderItsLabel) {
    report();
    const Titles t = titles("51", "35");
    EXPECT_EQ(t.sheets, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "9", "10"}));
    EXPECT_EQ(t.titles, Ls({"封面", "表一", "表二", "表三", "表四", "表五", "表六", "表七", "表九", "表八(1)"}));
    // Sheets without rules, the blank template included.
    for (int sheet : {0, 5, 6, 8}) {
        num(3, 20, sheet, -1);
        txt(2, 20, sheet, "x");
        EXPECT_EQ(check("51", "35", sheet), QStringList()) << sheet;
    }
}

TEST_F(RelatedPartyRules, TablesOneAndTwo) {
    // Table one's row 1 is sheet row 5. A row is checked once anything in it is filled. Row 11
    // lies below the marker at row 10 and is ignored.
    runCases("51", "35", 1, [&] { report(); },
             {
                 {"relation type missing", {S(2, 5, "甲公司")}, Ls({"关联关系表（表一）：第1行【关联关系类型】不能为空"})},
                 {"name missing", {S(3, 7, "x")}, Ls({"关联关系表（表一）：第3行【关联方名称】不能为空"})},
                 {"complete", {S(2, 6, "乙公司"), S(7, 6, "A")}, {}},
                 {"below the marker", {S(3, 11, "x")}, {}},
             });
    const QString t2 = L("关联交易汇总表(表二)：");
    // Table two flags a yes and a no box set together, and ratios outside 0 to 1 inclusive. The
    // checked columns differ by row: financing rows skip column 3 but check column 6. The order
    // case shows how the sweep runs. Columns 3, 5 and 8 go over all rows before columns 6 and 9,
    // so row 9's column 8 is reported ahead of row 10's column 3, and row 9's column 6 comes last.
    runCases("51", "35", 2, [&] { report(); },
             {
                 {"both boxes: documents", {N(4, 4, 1), N(5, 4, 1)},
                  QStringList{t2 + L("【本年度是否按要求准备同期资料】，【是】或者【否】的核选框必须选择其中之一")}},
                 {"one box", {N(4, 4, 1)}, {}},
                 {"both boxes: cost sharing", {N(14, 4, 1), N(15, 4, 1)},
                  QStringList{t2 + L("【本年度是否签订成本分摊协议】，【是】或者【否】的核选框必须选择其中之一")}},
                 {"column 3", {N(7, 9, 1.01)}, QStringList{t2 + L("行【材料(商品)购入】的第3列取值范围必须大于等于0小于等于1")}},
                 {"column 3 is not checked on financing rows", {N(7, 17, 2)}, {}},
                 {"column 6 is", {N(11, 17, 2)}, QStringList{t2 + L("行【融资应计利息收入】的第6列取值范围必须大于等于0小于等于1")}},
                 {"column 5", {N(10, 12, -1)}, QStringList{t2 + L("行【劳务支出】的第5列取值范围必须大于等于0小于等于1")}},
                 {"column 8 of the others", {N(15, 19, 1.5)}, QStringList{t2 + L("行【其他】的第8列取值范围必须大于等于0小于等于1")}},
                 {"column 9 of the total", {N(16, 20, -0.01)}, QStringList{t2 + L("行【合计】的第9列取值范围必须大于等于0小于等于1")}},
                 {"columns 3, 5, 8 first, then 6 and 9", {N(11, 9, 2), N(15, 9, 2), N(7, 10, 2)},
                  QStringList{t2 + L("行【材料(商品)购入】的第8列取值范围必须大于等于0小于等于1"),
                              t2 + L("行【商品(材料)销售】的第3列取值范围必须大于等于0小于等于1"),
                              t2 + L("行【材料(商品)购入】的第6列取值范围必须大于等于0小于等于1")}},
                 {"1 is in range", {N(7, 9, 1), N(16, 20, 0)}, {}},
             });
}

TEST_F(RelatedPartyRules, TablesThreeAndFourHaveFourBlocksEach) {
    const QString s3 = L("购销表（表三）：【三、占出口销售总额10%以上的境外销售对象及其交易】");
    const QString s4 = L("购销表（表三）：【四、占进口采购总额10%以上的境外采购对象及其交易】");
    const QString rel = L("【境外关联方明细】第"), non = L("【境外非关联方明细】第");
    // Each section of table three has a related block and a non-related block. The related block
    // needs a name, an amount and a pricing method, and choosing 其他方法 also needs a remark. The
    // non-related block needs only a name and an amount. Row 26, between the sections, is ignored.
    runCases("51", "35", 3, [&] { report(); },
             {
                 {"related: amount and method", {S(2, 19, "甲")},
                  QStringList{s3 + rel + L("1行【交易金额】不能为空"), s3 + rel + L("1行【定价方法】不能为空")}},
                 {"related: other method without remark", {S(2, 20, "甲"), S(6, 20, "100"), S(10, 20, "其他方法-6")},
                  QStringList{s3 + rel + L("2行【定价方法】为【其他方法】应在【备注】栏中说明所使用的具体方法")}},
                 {"related: name", {S(5, 21, "x")}, QStringList{s3 + rel + L("3行【境外关联方名称】不能为空")}},
                 {"non-related: amount", {S(2, 23, "乙")}, QStringList{s3 + non + L("1行【交易金额】不能为空")}},
                 {"non-related: name", {S(11, 24, "x")}, QStringList{s3 + non + L("2行【境外非关联方名称】不能为空")}},
                 {"non-related: method is no field of its", {S(10, 24, "x")}, {}},
                 {"section four, related", {S(2, 27, "丙"), S(6, 27, "1")}, QStringList{s4 + rel + L("1行【定价方法】不能为空")}},
                 {"between sections", {S(5, 26, "x")}, {}},
                 {"section four, non-related", {S(6, 31, "5")}, QStringList{s4 + non + L("2行【境外非关联方名称】不能为空")}},
             });
    const QString f2 = L("劳务表（表四）：【二、境外劳务收入额占劳务收入总额10%以上的境外交易对象及其交易】");
    const QString f3 = L("劳务表（表四）：【三、境外劳务支出额占劳务支出总额10%以上的境外交易对象及其交易】");
    // Table four repeats that layout for service income and service payments. The complete case
    // shows that a row with name, amount and method passes.
    runCases("51", "35", 4, [&] { report(); },
             {
                 {"complete", {S(2, 16, "甲"), S(6, 16, "1"), S(10, 16, "可比非受控价格法-1")}, {}},
                 {"related: name", {S(5, 17, "x")}, QStringList{f2 + rel + L("2行【境外关联方名称】不能为空")}},
                 {"non-related: amount", {S(2, 20, "乙")}, QStringList{f2 + non + L("1行【交易金额】不能为空")}},
                 {"section three, related", {S(6, 24, "5")}, QStringList{f3 + rel + L("1行【境外关联方名称】不能为空")}},
                 {"section three, non-related", {S(2, 27, "丁")}, QStringList{f3 + non + L("1行【交易金额】不能为空")}},
             });
}

TEST_F(RelatedPartyRules, TablesSevenAndNine) {
    const QString abroad = L("融通资金表（表七）：境外关联方明细第"), home = L("融通资金表（表七）：境内关联方明细第");
    const QString ratio = L("融通资金表（表七）：【企业从其关联方接受的债权性投资与企业接受的权益性投资的比例】");
    // A text puts a row in use only when it has non-blank content: " " needs no name, but " x"
    // does. Rates must be above 0, and one row may not carry both a borrowed and a lent amount.
    // The ratio needs exactly one colon between numbers; an empty or blank ratio is not checked.
    runCases("51", "35", 7, [&] { report(); },
             {
                 {"rates", {S(3, 8, "甲")},
                  QStringList{abroad + L("1行【利率】取值范围必须大于0"), abroad + L("1行【担保费率】取值范围必须大于0")}},
                 {"borrowed and lent on one row", {S(3, 9, "甲"), N(8, 9, 0.05), N(15, 9, 0.01), N(6, 9, 1), N(7, 9, 1)},
                  QStringList{abroad + L("2行定期融资应按每笔融资分别填报【融入金额】、【融出金额】不得填在同一行。")}},
                 {"name missing", {S(9, 10, "x")}, QStringList{abroad + L("3行【境外关联方名称】不能为空值")}},
                 {"blank texts need no name", {S(9, 10, " ")}, {}},
                 {"domestic block", {S(4, 17, " x")}, QStringList{home + L("2行【境外关联方名称】不能为空值")}},
                 {"between the blocks", {S(4, 13, "x")}, {}},
                 {"ratio with two separators", {S(7, 4, "1:2:3")}, QStringList{ratio + L("只能有一个分隔符号【:】")}},
                 {"ratio without separator", {S(7, 4, "12")}, QStringList{ratio + L("必须在两个数字之间用符号【:】分隔")}},
                 {"ratio blank", {S(7, 4, "  ")}, {}},
                 {"ratio empty", {S(7, 4, "")}, {}},
             });
    const QString nine = L("对外支付款项情况表（表九）：【其中：】明细行第");
    // Table nine's detail rows start at sheet row 26. A blank item counts as missing, just as an
    // empty one does. Row 31 lies below the marker at row 30.
    runCases("51", "35", 9, [&] { report(); },
             {
                 {"item missing", {S(4, 27, "x")}, QStringList{nine + L("2行【项  目】不能为空值")}},
                 {"item blank", {S(2, 26, "  "), S(3, 26, "x")}, QStringList{nine + L("1行【项  目】不能为空值")}},
                 {"item given", {S(2, 28, "特许权使用费"), S(3, 28, "x")}, {}},
                 {"below the marker", {S(3, 31, "x")}, {}},
             });
}

TEST_F(RelatedPartyRules, TableEightCopies) {
    const QString t8 = L("对外投资情况表（表八）：");
    const QString shares = t8 + L("被投资外国企业总股份信息第"), holders = t8 + L("被投资外国企业全部股东信息第");
    // A share row with every required field and a holding of exactly 1, the top of its range
    // (above 0, at most 1). It is the passing baseline for the share-row cases.
    const std::vector<Put> shareRow = {N(2, 18, 1000),         S(3, 18, "2009-01-01"), S(4, 18, "2009-12-31"),
                                       S(5, 18, "普通股"),     S(8, 18, "2009-01-01"), S(12, 18, "2009-12-31"),
                                       S(14, 18, "100"),       N(15, 18, 1)};
    // A complete holder row with a share of 0.5. Unlike the holding, a holder's share must stay
    // below 1, so exactly 1 fails.
    const std::vector<Put> holderRow = {S(2, 32, "股东甲"), S(3, 32, "美国"), S(5, 32, "普通股"), S(7, 32, "2009-01-01"),
                                        S(11, 32, "2009-12-31"), N(14, 32, 0.5)};
    // Takes the row by value and appends one put. That put hits a cell already in the row, so
    // these cases rely on puts being applied in order, with the last one winning.
    auto with = [](std::vector<Put> row, Put p) {
        row.push_back(p);
        return row;
    };
    // A share row is in use once its column 2, the total shares, has a value; a row not in use but
    // with another field filled gets only the total-shares-not-zero message. Tax burden and
    // statutory rate must lie from 0 up to but not including 1. The dividend ratio may also equal
    // 1.
    runCases("51", "35", 10, [&] { report(); },
             {
                 {"complete share row, holding exactly 1", shareRow, {}},
                 {"holding above 1", with(shareRow, N(15, 18, 1.01)),
                  QStringList{shares + L("1行【持股比例%】取值范围必须大于0小于等于1")}},
                 {"share row in use, nothing else", {N(2, 19, 10)},
                  QStringList{shares + L("2行【持股比例%】取值范围必须大于0小于等于1"),
                              shares + L("2行【被投资外国企业总股份信息】的【起止时间】起日不能为空"),
                              shares + L("2行【被投资外国企业总股份信息】的【起止时间】止日不能为空"),
                              shares + L("2行【股份种类】不能为空"),
                              shares + L("2行【企业持有被投资外国企业股份信息】的【起止时间】起日不能为空"),
                              shares + L("2行【企业持有被投资外国企业股份信息】的【起止时间】止日不能为空"),
                              shares + L("2行【持股数量】不能为空")}},
                 {"share row not in use", {S(5, 20, "普通股")},
                  QStringList{t8 + L("【二、被投资外国企业基本信息】明细行第3行【总股份量】不能为0")}},
                 {"tax burden", {N(11, 29, 1)}, QStringList{t8 + L("【实际税负比例】取值范围必须大于等于0小于1")}},
                 {"statutory rate", {N(14, 29, -0.1)}, QStringList{t8 + L("【被投资企业法定所得税率】取值范围必须大于等于0小于1")}},
                 {"rates below 1", {N(11, 29, 0.99), N(14, 29, 0.25)}, {}},
                 {"complete holder row", holderRow, {}},
                 {"holder's share exactly 1", with(holderRow, N(14, 32, 1)),
                  QStringList{holders + L("1行【占全部股份比例%】取值范围必须大于0小于1")}},
                 {"holder row in use, nothing else", {S(2, 33, "乙")},
                  QStringList{holders + L("2行【占全部股份比例%】取值范围必须大于0小于1"), holders + L("2行【国家（地区）】不能为空"),
                              holders + L("2行【持股种类】不能为空"), holders + L("2行【起止时间】起日不能为空"),
                              holders + L("2行【起止时间】止日不能为空")}},
                 {"holder row without name", {N(14, 34, 0.3)},
                  QStringList{t8 + L("【六、被投资外国企业全部股东信息】明细行第3行【股东名称】不能为空")}},
                 {"both boxes: low-tax country", {N(7, 24, 1), N(9, 24, 1)},
                  QStringList{t8 + L("【被投资外国企业是否在国家税务总局指定的非低税率国家（地区）】，【是】或者【否】的核选框必须选择其中之一")}},
                 {"both boxes: profit", {N(7, 25, 1), N(9, 25, 1)},
                  QStringList{t8 + L("【被投资外国企业年度利润是否不高于500万元人民币】，【是】或者【否】的核选框必须选择其中之一")}},
                 {"dividend ratio above 1", {N(14, 60, 1.5)},
                  QStringList{t8 + L("【企业从被投资外国企业分得的股息情况】的【比例%】取值范围必须大于等于0小于等于1")}},
                 {"dividend ratio negative", {N(14, 60, -1)},
                  QStringList{t8 + L("【企业从被投资外国企业分得的股息情况】的【比例%】取值范围必须大于等于0小于等于1")}},
             });
}

TEST_F(RelatedPartyRules, WithholdingReport) {
    const QString law = L("适用于法定源泉扣缴情况填写："), office = L("税务机关指定扣缴填写：");
    const QString onePart = L("适用于法定源泉扣缴情况填写【本次申报收入】和适用于主管税务机关指定扣缴情况【本次申报的收入总额】必须填写其中的一个");
    // Cases start from the valid withholding() sheet. A negative statutory total gives two
    // messages, because the statutory part then no longer counts as filled. Filling the designated
    // total as well breaks the one-of-two rule and brings in that part's own range checks.
    // Economic type and industry pass as a name, a dash and 3 or 6 digits; a bare economic type
    // code also passes.
    runCases("51", "34", 0, [&] { withholding(); },
             {
                 {"start", {S(6, 5, "")}, Ls({"税款所属期间：\t【起日】不能为空"})},
                 {"end", {S(8, 5, "")}, Ls({"税款所属期间：\t【止日】不能为空"})},
                 {"order", {S(6, 5, "2009-02-01")}, Ls({"税款所属期间：\t起日不能大于止日"})},
                 {"withholder id", {S(4, 8, "")}, Ls({"扣缴义务人基本信息：【纳税人识别号】不能为空"})},
                 {"withholder name", {S(5, 9, " ")}, Ls({"扣缴义务人基本信息：【扣缴义务人名称中文名称】不能为空"})},
                 {"taxpayer number", {S(4, 15, "")}, Ls({"纳税人基本信息：【纳税人在其居民国纳税人识别号】不能为空"})},
                 {"country", {S(4, 16, "")}, Ls({"纳税人基本信息：【居民国（地区）名称及代码】不能为空"})},
                 {"income type not chosen", {S(4, 20, " 请选择 ")}, Ls({"纳税人基本信息：【申报所得类型及代码】不能为空"})},
                 {"date obtained", {S(10, 20, "")}, Ls({"纳税人基本信息：【本次申报所得取得日期】不能为空"})},
                 {"statutory total negative", {N(8, 31, -1)}, QStringList{law + L("【人民币金额合计】必须大于0"), onePart}},
                 {"designated income negative", {N(8, 42, -5)}, QStringList{office + L("【本次申报的收入总额】必须大于0")}},
                 {"levy rate above 10%", {N(8, 36, 0.11)}, QStringList{law + L("【实际征收率（%）】取值范围必须大于0小于等于0.1")}},
                 {"levy rate 0", {N(8, 36, 0)}, QStringList{law + L("【实际征收率（%）】取值范围必须大于0小于等于0.1")}},
                 {"tax due negative", {N(8, 37, -1)}, QStringList{law + L("【实际应缴纳的企业所得税额】必须大于等于0")}},
                 {"currency without amount and rate", {S(8, 27, "美元")}, QStringList{law + L("【金额】和【汇率】必须大于0")}},
                 {"amount without currency", {N(8, 28, 100)}, QStringList{law + L("【外币名称】和【汇率】必须填写")}},
                 {"rate without currency", {N(8, 29, 6.8)}, QStringList{law + L("【外币名称】和【金额】必须大于0")}},
                 {"currency complete", {S(8, 27, "美元"), N(8, 28, 100), N(8, 29, 6.8)}, {}},
                 {"both parts", {N(8, 42, 10)},
                  QStringList{onePart, office + L("【税务机关核定的利润率（%）】取值范围必须大于0小于等于1"),
                              office + L("【适用税率】取值范围必须大于0小于等于0.1"), office + L("【应纳企业所得税额】必须大于0")}},
                 {"designated part only", {N(8, 31, 0), N(8, 42, 1000), N(8, 43, 0.3), N(8, 45, 0.1), N(8, 46, 30)}, {}},
                 {"neither part", {N(8, 31, 0)}, QStringList{onePart}},
                 {"economic type with two digits", {S(10, 8, "国有企业-11")},
                  Ls({"扣缴义务人基本信息:【经济类型代码及名称】必须为经济类型名称+'-'+3位经济类型代码"})},
                 {"economic type code alone", {S(10, 8, "110")}, {}},
                 {"economic type name alone", {S(10, 8, "国有")},
                  Ls({"扣缴义务人基本信息:【经济类型代码及名称】必须为经济类型名称+'-'+3位经济类型代码"})},
                 {"industry code of five", {S(10, 9, "制造业-C1311")},
                  Ls({"扣缴义务人基本信息:【经济行业分类代码及名称】必须为经济行业分类名称+'-'+6位经济行业分类代码"})},
             });
    // One sheet, whatever index is given; titled with the report type's name.
    withholding();
    // Check index 3 still checks the single withholding sheet.
    txt(4, 8, 0, "");
    EXPECT_EQ(check("51", "34", 3), Ls({"扣缴义务人基本信息：【纳税人识别号】不能为空"}));
    // The title list has the one sheet "0", titled with the report's name.
    const Titles t = titles("51", "34");
    EXPECT_EQ(t.sheets, QStringList{"0"});
    EXPECT_EQ(t.titles, Ls({"扣缴企业所得税报告表"}));
    // An impossible start date gives no message: check throws ConvertError.
    txt(6, 5, 0, "2009-01-32");
    EXPECT_THROW(check("51", "34", 0), qx::common::ConvertError);
}

TEST_F(RelatedPartyRules, OlderCheckPathRunsTheSameRules) {
    report();
    // One table-one error and a table-two ratio of 3, so that two sheets report.
    txt(2, 5, 1, "甲公司");
    num(7, 9, 2, 3);
    qx::common::TCellControl control;
    // With messages found, fCheckCell returns false. For 51/35 the tree then has one top-level
    // item per reporting sheet, labelled 表一 and 表二, with each sheet's messages as children.
    EXPECT_FALSE(control.fCheckCell(2, 0, QStringLiteral("51"), QStringLiteral("35"), *cell));
    QTreeWidget *tree = control.dialog()->RzTVCheck;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), L("表一"));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), L("关联关系表（表一）：第1行【关联关系类型】不能为空"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), L("表二"));

    withholding();
    // Blanks the withholder name. In this tree the report title is the second top-level item and
    // carries the message.
    txt(5, 9, 0, "");
    qx::common::TCellControl withholdingControl;
    EXPECT_FALSE(withholdingControl.fCheckCell(1, 0, QStringLiteral("51"), QStringLiteral("34"), *cell));
    QTreeWidget *t34 = withholdingControl.dialog()->RzTVCheck;
    ASSERT_EQ(t34->topLevelItemCount(), 2);
    EXPECT_EQ(t34->topLevelItem(1)->text(0), L("扣缴企业所得税报告表"));
    EXPECT_EQ(t34->topLevelItem(1)->child(0)->text(0), L("扣缴义务人基本信息：【扣缴义务人名称中文名称】不能为空"));
}
