// Check rules of the annual related-party transactions report (51/35: tables one to nine, one copy
// of table eight per foreign investee from sheet 10 on) and of the withholding corporate-income-tax
// report (51/34). Detail blocks of variable length end at region markers; a detail row's number
// counts from 1 at its block's first row.
#include "EitRules.h"
#include "RuleSupport.h"
#include "qx/Gbk.h"
#include "qx/business/CheckCell.h"
#include "qx/business/CheckClasses.h"

namespace qx::business {

using namespace checkrules;

namespace eit {

namespace {

// prefix + n + suffix
QString at(const QString &prefix, int n, const char *suffix) { return prefix + QString::number(n) + u8(suffix); }

// Both boxes of a yes/no pair ticked.
bool bothTicked(const SheetReader &r, int row, int colYes, int colNo) {
    // Both values are compared as scaled Amounts, so a cell holding 0.99996 differs from 1 by less
    // than 0.00005 and counts as ticked.
    return r.amt(colYes, row) == 1 && r.amt(colNo, row) == 1;
}

// Table one (relations).
void relations(const SheetReader &r, QStringList &errors) {
    const QString prefix = u8("关联关系表（表一）：第");
    // The block runs from row 5 to the row that blockRows derives from marker cell_1_1. The
    // marker's row is 0 when the sheet has none.
    const BlockRows rows = blockRows(5, r.mark("cell_1_1"));
    for (int row = rows.first; row <= rows.last; ++row) {
        const int n = row - rows.first + 1;
        // empty() is a plain isEmpty test, so a name or type made only of spaces counts as filled
        // here, unlike the blank() tests used elsewhere.
        if (!r.empty(2, row) && r.empty(7, row)) errors << at(prefix, n, "行【关联关系类型】不能为空");
        // A row with no name is reported once if any text of columns 3 to 7 is present, including
        // the relation type itself.
        if (r.empty(2, row) && r.anyNotEmpty(row, {3, 4, 5, 6, 7})) errors << at(prefix, n, "行【关联方名称】不能为空");
    }
}

// Table two (transaction summary): ratio columns hold a share between 0 and 1.
void summary(const SheetReader &r, QStringList &errors) {
    // Labels are indexed by row - 9, so rows 9 to 20 map onto these twelve entries. For example,
    // row 19 gives "其他" and row 20 gives "合计".
    static const char *kinds[] = {"材料(商品)购入", "商品(材料)销售", "劳务收入", "劳务支出",
                                  "受让无形资产",   "出让无形资产",   "受让固定资产", "出让固定资产",
                                  "融资应计利息收入", "融资应计利息支出", "其他", "合计"};
    const QString prefix = u8("关联交易汇总表(表二)：");
    if (bothTicked(r, 4, 4, 5))
        errors << prefix + u8("【本年度是否按要求准备同期资料】，【是】或者【否】的核选框必须选择其中之一");
    if (bothTicked(r, 4, 14, 15))
        errors << prefix + u8("【本年度是否签订成本分摊协议】，【是】或者【否】的核选框必须选择其中之一");
    struct Ratio {
        int cellCol;
        const char *formCol;
    };
    auto ratios = [&](int row, std::initializer_list<Ratio> cols) {
        for (const Ratio &c : cols) {
            // The value as read is scaled to a percentage before the range test. For example, 0.35
            // becomes 35 and passes, while 1.2 becomes 120 and is reported.
            const double percent = r.num(c.cellCol, row) * 100;   // F on value x 100
            if (percent < 0 || percent > 100)
                errors << prefix + u8("行【") + u8(kinds[row - 9]) + u8("】的第") + u8(c.formCol) +
                              u8("列取值范围必须大于等于0小于等于1");
        }
    };
    // Columns 3, 5 and 8 have no ratio on the financing rows and the total.
    for (int row : {9, 10, 11, 12, 13, 14, 15, 16, 19}) ratios(row, {{7, "3"}, {10, "5"}, {15, "8"}});
    // Form columns 6 and 9 (cell columns 11 and 16) are checked on every row from 9 to 20,
    // including rows 17, 18 and 20, which the loop above leaves out.
    for (int row = 9; row <= 20; ++row) ratios(row, {{11, "6"}, {16, "9"}});
}

// Tables three and four: a related and a non-related block for each of two sections.
void tradeBlocks(const SheetReader &r, int firstRow, const char *markerStem, const char *sectionA,
                 const char *sectionB, QStringList &errors) {
    // m[0] stays unused so that m[i] holds the row of marker markerStem + i. For example,
    // "cell_3_" with i = 1 looks up "cell_3_1".
    int m[5] = {0, 0, 0, 0, 0};
    for (int i = 1; i <= 4; ++i) m[i] = r.mark(u8(markerStem) + QString::number(i));
    struct Block {
        BlockRows rows;
        QString prefix;
        bool related;
    };
    const QString related = u8("【境外关联方明细】第"), other = u8("【境外非关联方明细】第");
    // Each block starts just below the previous marker. The third block starts two rows below
    // m[2], so one extra row between the sections is never checked.
    const Block blocks[] = {
        {blockRows(firstRow, m[1]), u8(sectionA) + related, true},
        {blockRows(m[1] + 1, m[2]), u8(sectionA) + other, false},
        {blockRows(m[2] + 2, m[3]), u8(sectionB) + related, true},
        {blockRows(m[3] + 1, m[4]), u8(sectionB) + other, false},
    };
    for (const Block &b : blocks)
        for (int row = b.rows.first; row <= b.rows.last; ++row) {
            const int n = row - b.rows.first + 1;
            // A counterparty counts as named when column 2 is non-empty; a name of spaces still
            // counts.
            const bool named = !r.empty(2, row);
            if (named && r.empty(6, row)) errors << at(b.prefix, n, "行【交易金额】不能为空");
            if (b.related) {
                if (named && r.empty(10, row)) errors << at(b.prefix, n, "行【定价方法】不能为空");
                // This is an exact comparison with no trimming, so the pricing-method text must
                // match "其他方法-6" character for character.
                if (named && r.str(10, row) == u8("其他方法-6") && r.empty(11, row))
                    errors << at(b.prefix, n, "行【定价方法】为【其他方法】应在【备注】栏中说明所使用的具体方法");
                if (!named && r.anyNotEmpty(row, {5, 6, 10, 11}))
                    errors << at(b.prefix, n, "行【境外关联方名称】不能为空");
            } else if (!named && r.anyNotEmpty(row, {5, 6, 11})) {
                errors << at(b.prefix, n, "行【境外非关联方名称】不能为空");
            }
        }
}

// Table seven (financing).
void financing(const SheetReader &r, QStringList &errors) {
    const int m1 = r.mark("cell_7_1");
    const int m2 = r.mark("cell_7_2");
    struct Block {
        BlockRows rows;
        QString prefix;
    };
    // The domestic block starts five rows below the first marker and ends at the second.
    const Block blocks[] = {
        {blockRows(8, m1), u8("融通资金表（表七）：境外关联方明细第")},
        {blockRows(m1 + 5, m2), u8("融通资金表（表七）：境内关联方明细第")},
    };
    for (const Block &b : blocks)
        for (int row = b.rows.first; row <= b.rows.last; ++row) {
            const int n = row - b.rows.first + 1;
            // A non-empty column 3 marks the row as in use, and only then are the rates and
            // amounts tested.
            if (!r.empty(3, row)) {
                if (!(r.num(8, row) > 0)) errors << at(b.prefix, n, "行【利率】取值范围必须大于0");
                // The guarantee fee rate is compared as an Amount, so a rate such as 0.00004
                // compares equal to 0 and is reported.
                if (!(r.amt(15, row) > 0)) errors << at(b.prefix, n, "行【担保费率】取值范围必须大于0");
                // A row may hold a borrowed amount (column 6) or a lent amount (column 7), not
                // both.
                if (r.amt(6, row) != 0 && r.amt(7, row) != 0)
                    errors << at(b.prefix, n,
                                 "行定期融资应按每笔融资分别填报【融入金额】、【融出金额】不得填在同一行。");
            } else if (r.anyNotBlank(row, {4, 5, 9, 10, 13})) {
                // anyNotBlank ignores texts made only of spaces, so such leftovers do not trigger
                // a missing-name error.
                errors << at(b.prefix, n, "行【境外关联方名称】不能为空值");
            }
        }
    // The debt-to-equity ratio is written as two numbers around one ":".
    const QString ratio = r.str(7, 4);
    if (!isBlank(ratio)) {
        // Only the separators are counted; the parts around them are not checked as numbers. For
        // example, "2:1" passes, "2" has 0 separators and "2:1:1" has 2, and both are reported.
        const int separators = ratio.count(QLatin1Char(':'));
        if (separators == 0)
            errors << u8("融通资金表（表七）：【企业从其关联方接受的债权性投资与企业接受的权益性投资的比例】"
                         "必须在两个数字之间用符号【:】分隔");
        else if (separators > 1)
            errors << u8("融通资金表（表七）：【企业从其关联方接受的债权性投资与企业接受的权益性投资的比例】"
                         "只能有一个分隔符号【:】");
    }
}

// Table nine (payments abroad).
void payments(const SheetReader &r, QStringList &errors) {
    // The detail rows start at row 26 and end by marker cell_9_1.
    const BlockRows rows = blockRows(26, r.mark("cell_9_1"));
    for (int row = rows.first; row <= rows.last; ++row)
        if (r.blank(2, row) && r.anyNotBlank(row, {3, 4, 5, 6}))
            errors << at(u8("对外支付款项情况表（表九）：【其中：】明细行第"), row - rows.first + 1,
                         "行【项  目】不能为空值");
}

// Table eight (one foreign investee).
void investee(const SheetReader &r, QStringList &errors) {
    const int m1 = r.mark("cell_8_1");
    const int m2 = r.mark("cell_8_2");
    const QString t8 = u8("对外投资情况表（表八）：");

    const QString shares = t8 + u8("被投资外国企业总股份信息第");
    // The share block starts at row 18 and ends by the first marker. The later blocks and single
    // cells are all placed relative to m1 and m2.
    const BlockRows one = blockRows(18, m1);
    for (int row = one.first; row <= one.last; ++row) {
        const int n = row - one.first + 1;
        // A positive total share count marks the row as used. A row without one but with other
        // details filled in is reported for its zero total instead.
        if (r.num(2, row) > 0) {   // F
            // Valid holdings lie in (0, 1]. For example, 0.4 and 1 pass, while 0 and 1.5 fail.
            if (!(r.num(15, row) > 0) || r.num(15, row) > 1)
                errors << at(shares, n, "行【持股比例%】取值范围必须大于0小于等于1");
            if (r.empty(3, row)) errors << at(shares, n, "行【被投资外国企业总股份信息】的【起止时间】起日不能为空");
            if (r.empty(4, row)) errors << at(shares, n, "行【被投资外国企业总股份信息】的【起止时间】止日不能为空");
            if (r.blank(5, row)) errors << at(shares, n, "行【股份种类】不能为空");
            if (r.blank(8, row))
                errors << at(shares, n, "行【企业持有被投资外国企业股份信息】的【起止时间】起日不能为空");
            if (r.blank(12, row))
                errors << at(shares, n, "行【企业持有被投资外国企业股份信息】的【起止时间】止日不能为空");
            if (r.blank(14, row)) errors << at(shares, n, "行【持股数量】不能为空");
        } else if (r.anyNotBlank(row, {3, 4, 5, 8, 12, 14})) {
            errors << at(t8 + u8("【二、被投资外国企业基本信息】明细行第"), n, "行【总股份量】不能为0");
        }
    }
    // Both rates sit five rows below the first marker. The statutory rate is an Amount, so a value
    // within 0.00005 of 1 compares as 1 and is rejected.
    const double burden = r.num(11, m1 + 5);   // F
    const Amount statutory = r.amt(14, m1 + 5);
    if (burden < 0 || burden >= 1) errors << t8 + u8("【实际税负比例】取值范围必须大于等于0小于1");
    if (statutory < 0 || statutory >= 1) errors << t8 + u8("【被投资企业法定所得税率】取值范围必须大于等于0小于1");

    const QString holders = t8 + u8("被投资外国企业全部股东信息第");
    // The shareholder block starts eight rows below the first marker and ends by the second.
    const BlockRows two = blockRows(m1 + 8, m2);
    for (int row = two.first; row <= two.last; ++row) {
        const int n = row - two.first + 1;
        if (!r.empty(2, row)) {
            // Unlike the holding ratio above, a shareholder's share must stay below 1, so a value
            // of exactly 1 fails here.
            if (!(r.num(14, row) > 0) || r.num(14, row) >= 1)   // F
                errors << at(holders, n, "行【占全部股份比例%】取值范围必须大于0小于1");
            if (r.blank(3, row)) errors << at(holders, n, "行【国家（地区）】不能为空");
            if (r.blank(5, row)) errors << at(holders, n, "行【持股种类】不能为空");
            if (r.empty(7, row)) errors << at(holders, n, "行【起止时间】起日不能为空");
            if (r.empty(11, row)) errors << at(holders, n, "行【起止时间】止日不能为空");
        } else if (r.anyNotBlank(row, {3, 4, 5, 7, 11, 14})) {
            errors << at(t8 + u8("【六、被投资外国企业全部股东信息】明细行第"), n, "行【股东名称】不能为空");
        }
    }
    // The two yes/no pairs sit on the first marker's row and the row after it, in columns 7 and 9.
    if (bothTicked(r, m1, 7, 9))
        errors << t8 + u8("【被投资外国企业是否在国家税务总局指定的非低税率国家（地区）】，【是】或者【否】的核选框必须选择其中之一");
    if (bothTicked(r, m1 + 1, 7, 9))
        errors << t8 + u8("【被投资外国企业年度利润是否不高于500万元人民币】，【是】或者【否】的核选框必须选择其中之一");
    // The dividend table follows the shareholders' block, so its ratio is found from the second
    // marker.
    const Amount dividend = r.amt(14, m2 + 24);
    // The dividend ratio is an Amount and may equal both 0 and 1.
    if (dividend < 0 || dividend > 1)
        errors << t8 + u8("【企业从被投资外国企业分得的股息情况】的【比例%】取值范围必须大于等于0小于等于1");
}

// The part of a "name-code" text after its first "-" (the whole text when it has none).
QString codePart(const QString &text) {
    const int dash = text.indexOf(QLatin1Char('-'));
    // Examples: "name-123" gives "123", "a-b-c" gives "b-c", and a text with no dash is returned
    // whole.
    return dash < 0 ? text : text.mid(dash + 1);
}

}  // namespace

void titles51_35(cell::SheetOps &cell, QStringList &sheets, QStringList &titles) {
    // New entries are appended after whatever the lists already hold, so base is the offset of
    // sheet 0.
    const int base = sheets.size();
    for (int s = 0; s < cell.GetTotalSheets(); ++s) {
        sheets << QString::number(s);
        titles << cell.GetSheetLabel(s);
    }
    // Sheet 8 is the blank template of table eight, which the copies from sheet 10 on are made from.
    if (sheets.size() > base + 8) {
        sheets.removeAt(base + 8);
        titles.removeAt(base + 8);
    }
}

void check51_35(cell::SheetOps &cell, int sheet, QStringList &errors) {
    const SheetReader r(cell, sheet);
    // Sheets 0, 5, 6 and 8 have no rules. Sheet 8 falls to the default branch but is below 10, so
    // the template is never checked.
    switch (sheet) {
    case 1: relations(r, errors); break;
    case 2: summary(r, errors); break;
    case 3:
        tradeBlocks(r, 19, "cell_3_",
                    "购销表（表三）：【三、占出口销售总额10%以上的境外销售对象及其交易】",
                    "购销表（表三）：【四、占进口采购总额10%以上的境外采购对象及其交易】", errors);
        break;
    case 4:
        tradeBlocks(r, 16, "cell_4_",
                    "劳务表（表四）：【二、境外劳务收入额占劳务收入总额10%以上的境外交易对象及其交易】",
                    "劳务表（表四）：【三、境外劳务支出额占劳务支出总额10%以上的境外交易对象及其交易】", errors);
        break;
    case 7: financing(r, errors); break;
    case 9: payments(r, errors); break;
    default:
        if (sheet >= 10) investee(r, errors);
        break;
    }
}

void check51_34(cell::SheetOps &cell, QStringList &errors) {
    const SheetReader r(cell, 0);
    // Period.
    if (r.blank(6, 5)) errors << u8("税款所属期间：\t【起日】不能为空");
    if (r.blank(8, 5)) errors << u8("税款所属期间：\t【止日】不能为空");
    // The order is tested only when both dates are non-empty; the two tests above already report
    // blank ones.
    if (!r.empty(6, 5) && !r.empty(8, 5) && dashDate(r.str(8, 5)) < dashDate(r.str(6, 5)))
        errors << u8("税款所属期间：\t起日不能大于止日");
    // Withholder and taxpayer.
    if (r.blank(4, 8)) errors << u8("扣缴义务人基本信息：【纳税人识别号】不能为空");
    if (r.blank(5, 9)) errors << u8("扣缴义务人基本信息：【扣缴义务人名称中文名称】不能为空");
    if (r.blank(4, 15)) errors << u8("纳税人基本信息：【纳税人在其居民国纳税人识别号】不能为空");
    if (r.blank(4, 16)) errors << u8("纳税人基本信息：【居民国（地区）名称及代码】不能为空");
    // The trimmed text "请选择" is treated as if nothing had been chosen.
    if (r.blank(4, 20) || r.str(4, 20).trimmed() == u8("请选择")) errors << u8("纳税人基本信息：【申报所得类型及代码】不能为空");
    if (r.blank(10, 20)) errors << u8("纳税人基本信息：【本次申报所得取得日期】不能为空");
    // Amounts (F, as read): the statutory part (total in (8,31)) and the part the tax office
    // designates (income in (8,42)).
    const double statutory = r.num(8, 31), designated = r.num(8, 42);
    const QString law = u8("适用于法定源泉扣缴情况填写：");
    const QString office = u8("税务机关指定扣缴填写：");
    // Only a negative total is reported here. Zero in both totals is caught by the either-or test
    // below.
    if (statutory < 0) errors << law + u8("【人民币金额合计】必须大于0");
    if (designated < 0) errors << office + u8("【本次申报的收入总额】必须大于0");
    // The rate is scaled to a percentage and must lie in (0, 10]. For example, 0.1 gives 10 and
    // passes, 0.12 gives 12 and fails, and 0 fails.
    if (statutory > 0 && (r.num(8, 36) * 100 > 10 || !(r.num(8, 36) > 0)))
        errors << law + u8("【实际征收率（%）】取值范围必须大于0小于等于0.1");
    if (statutory > 0 && r.num(8, 37) < 0) errors << law + u8("【实际应缴纳的企业所得税额】必须大于等于0");
    // Foreign currency: name (8,27), amount (8,28) and rate (8,29) go together; the first test
    // that fails stands for the others.
    if (statutory > 0) {
        // The else-if chain reports at most one of the three foreign-currency messages per check.
        if (!r.blank(8, 27) && (!(r.num(8, 28) > 0) || !(r.num(8, 29) > 0)))
            errors << law + u8("【金额】和【汇率】必须大于0");
        else if (!r.blank(8, 28) && (r.blank(8, 27) || !(r.num(8, 29) > 0)))
            errors << law + u8("【外币名称】和【汇率】必须填写");
        else if (!r.blank(8, 29) && (r.blank(8, 27) || !(r.num(8, 28) > 0)))
            errors << law + u8("【外币名称】和【金额】必须大于0");
    }
    // Exactly one of the two totals must be positive. For example, 500 and 0 pass, while 500 and
    // 300, or 0 and 0, are reported.
    if ((statutory > 0) == (designated > 0))
        errors << u8("适用于法定源泉扣缴情况填写【本次申报收入】和适用于主管税务机关指定扣缴情况【本次申报的收入总额】"
                     "必须填写其中的一个");
    if (designated > 0 && (r.num(8, 43) > 1 || !(r.num(8, 43) > 0)))
        errors << office + u8("【税务机关核定的利润率（%）】取值范围必须大于0小于等于1");
    // As at the statutory rate, the value is scaled by 100, so the allowed range is (0, 0.1].
    if (designated > 0 && (r.num(8, 45) * 100 > 10 || !(r.num(8, 45) > 0)))
        errors << office + u8("【适用税率】取值范围必须大于0小于等于0.1");
    if (designated > 0 && !(r.num(8, 46) > 0)) errors << office + u8("【应纳企业所得税额】必须大于0");
    // Codes: counted in bytes of the bureau's code page.
    if (gbk::byteLength(codePart(r.str(10, 8))) != 3)
        errors << u8("扣缴义务人基本信息:【经济类型代码及名称】必须为经济类型名称+'-'+3位经济类型代码");
    // In GBK, ASCII characters take one byte and Chinese characters two. For example, a code part
    // "123456" is 6 bytes and passes, while three Chinese characters also make 6 bytes.
    if (gbk::byteLength(codePart(r.str(10, 9))) != 6)
        errors << u8("扣缴义务人基本信息:【经济行业分类代码及名称】必须为经济行业分类名称+'-'+6位经济行业分类代码");
}

}  // namespace eit

// ---------------------------------------------------------------- classes

void T_check_51_35::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    // The check functions only append messages, so the list is emptied here before each check.
    errors.clear();
    eit::check51_35(cell, sheet, errors);
}
void T_check_51_35::PSetCheckTitle(cell::SheetOps &cell, const QString &, int, QStringList &sheets,
                                   QStringList &titles) {
    eit::titles51_35(cell, sheets, titles);
}

// The sheet argument is ignored; every call checks sheet 0.
void T_check_51_34::PcheckSheetNew(cell::SheetOps &cell, int, QStringList &errors) {
    errors.clear();
    eit::check51_34(cell, errors);
}
void T_check_51_34::PSetCheckTitle(cell::SheetOps &, const QString &reportType, int, QStringList &sheets,
                                   QStringList &titles) {
    // The report has a single entry, sheet "0", titled with the name of the report type passed in.
    sheets << QStringLiteral("0");
    titles << TCheckCell::reportTypeName(reportType);
}

namespace {
// These registrar objects are constructed during static initialisation with the code pairs of the
// two reports.
const LevyClassRegistrar<T_check_51_34> reg34("51", "34");
const LevyClassRegistrar<T_check_51_35> reg35("51", "35");
}  // namespace

}  // namespace qx::business
