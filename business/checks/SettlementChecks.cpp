// Check rules of the corporate-income-tax annual settlement: the return with its schedules for
// audited accounts (51/13) and the return of assessed collection (51/14). Both choose the income
// schedule, and 51/13 also the cost schedule, by the settlement type (1 ordinary enterprise,
// 2 financial enterprise, 3 public institution or social organisation).
#include "EitRules.h"
#include "RuleSupport.h"
#include "qx/business/CheckCell.h"
#include "qx/business/CheckClasses.h"
#include "qx/common/Trans.h"

#include <cmath>

namespace qx::business {

using namespace checkrules;

namespace eit {

namespace {

QString line(int n, const char *suffix) { return u8("第") + QString::number(n) + u8(suffix); }

int settlementType(const common::TTrans *trans) { return trans ? trans->Getqysdshjlx() : 0; }

// ---------------------------------------------------------------- 51/13 sheet by sheet

// Main table: line = row - 7, amounts in column 6.
void mainTable(const SheetReader &r, const common::TTrans *trans, QStringList &errors) {
    int64_t deductions = 0;   // accumulated scaled
    for (int row = 23; row <= 28; ++row) deductions += r.s(6, row);
    if (deductions > r.s(6, 22)) errors << u8("15行值应大于等于16行至21行合计");
    // F: the values as read.
    if (r.num(6, 37) < 0) errors << u8("第30行应大于等于0");
    if (r.num(6, 34) == 0 && (r.num(6, 35) != 0 || r.num(6, 36) != 0)) errors << u8("如果27行=0时，28行和29行都为0");
    // Lines 35 to 37 (the head office's share and the branches' shares) when the taxpayer is a
    // head office with branches in other regions.
    if (trans && trans->Getqysdssblx() == 1 && trans->GetEXISTFZJG() == QLatin1String("01"))
        for (int row = 42; row <= 44; ++row)
            if (r.empty(6, row)) errors << line(row - 7, "行是必填项");
}

// Schedule one of ordinary enterprises: line = row - 6, amounts in column 4.
void incomeOrdinary(const SheetReader &r, QStringList &errors) {
    // F: the values as read.
    if (r.num(4, 34) < 0) errors << u8("第28行应大于等于0");
    if (r.num(4, 35) < 0) errors << u8("第29行应大于等于0");
    if (r.num(4, 36) < 0) errors << u8("第30行应大于等于0");
    if (r.num(4, 37) > 0 && r.num(5, 36) > 0) errors << u8("第28+29+30行和第31行不能同时大于0");
}

// Schedule one of public institutions: its line 8 is the main table's line 9.
void incomeInstitution(cell::SheetOps &cell, const common::TTrans *trans, QStringList &errors) {
    if (!equalT(amount(cell, 4, 14, 3), amount(cell, 6, 16, 0)) && settlementType(trans) == 3)
        errors << u8("当企业所得税汇缴企业类型为事业单位时,企业所得税年度纳税申报表附表一（3）第8行等于主表第9行。");
}

// Schedule three (tax adjustments): line = row - 7, form column k in cell column k + 4.
void adjustments(cell::SheetOps &cell, QStringList &errors) {
    struct Limit {
        const char *formula, *message;
    };
    static const Limit limits[] = {
        {"if((round(F30,2)>round(F29*0.14,2)),1,0)",
         "第23行\"3.职工福利费支出\"：第2列\"税收金额\"填报税收规定允许扣除的职工福利费，金额小于等于第22行"
         "\"工资薪金支出\"第2列\"税收金额\"×14%；"},
        {"if((round(F31,2)>round(F29*0.025,2)),1,0)",
         "第24行\"4.职工教育经费支出\"：第2列\"税收金额\"填报税收规定允许扣除的职工教育经费，金额小于等于第22行"
         "\"工资薪金支出\"第2列\"税收金额\"×2.5%，或国务院财政、税务主管部门另有规定的金额；"},
        {"if((round(F32,2)>round(F29*0.02,2)),1,0)",
         "第25行\"5.工会经费支出\"：第2列\"税收金额\" 小于等于22行的第2列×2%"},
    };
    for (const Limit &l : limits)
        if (scratch(cell, 7, u8(l.formula)) == QLatin1String("1")) errors << u8(l.message);
    const SheetReader r(cell, 7);
    for (int row = 8; row <= 62; ++row)
        if (r.blank(5, row)) errors << line(row - 7, "行：第1列\"帐载金额\" 不能为空");
    const SheetReader income(cell, 1);
    if (income.num(4, 35) > 0 && !(r.num(8, 59) > 0))   // F
        errors << u8("如果《收入明细表》第29行>0，则附表三《纳税调整项目明细表》第52行第四列应>0 !");
    if (income.num(4, 34) - income.num(4, 9) > 0 && !(r.num(7, 59) > 0))   // F
        errors << u8("若附表一（1）《收入明细表》第28-3行>0，则附表三《纳税调整项目明细表》第52行第三列应>0 !");
}

// Schedule four (loss carry-forward): rows 10 to 15 are lines 1 to 6; cell column 7 is the
// year's profit or loss, 8 to 11 the losses of earlier years made good, 12 and 13 form columns 9
// and 10.
void losses(cell::SheetOps &cell, QStringList &errors) {
    const SheetReader r(cell, 8);
    // Running totals A to E of the make-good columns 8, 9, 10, 11 and 13, accumulated scaled:
    // total k gathers its column over lines 1 to k + 1 and may not exceed the result (taken
    // without its sign) of line k + 2.
    static const int totalCol[5] = {8, 9, 10, 11, 13};
    static const char *yearRule[5] = {
        "行:当第4列为正数时，对应的\"第二年度\",第5列\"前四年度\"弥补数据必须小于等于",
        "行:当第4列为正数时，对应的\"第三年度\",第6列\"前三年度\"弥补数据之和必须小于等于",
        "行:当第4列为正数时，对应的\"第四年度\",第7列\"前二年度\"弥补数据之和必须小于等于",
        "行:当第4列为正数时，对应的\"第五年度\",第8列\"前一年度\"弥补数据之和必须小于等于",
        "行:当第4列为正数时，对应的\"本年度\",第10列\"本年度实际弥补的以前年度亏损额\"弥补数据之和必须小于等于",
    };
    int64_t total[5] = {0, 0, 0, 0, 0};
    int64_t madeGood = 0;   // U: column 10 of lines 1 to 5
    for (int row = 10; row <= 15; ++row) {
        const int i = row - 10;
        const int n = row - 9;
        const QString nt = QString::number(n);
        const double result = r.num(7, row);
        const double loss = std::fabs(result);
        if (result >= 0) {   // F
            if (r.anyNonZero(row, {8, 9, 10, 11}))
                errors << u8("第") + nt + u8("行:第") + nt + u8("年度没有亏损不需要弥补");
        } else {
            if (r.amt(8, row) < 0 || r.amt(9, row) < 0 || r.amt(10, row) < 0 || r.amt(11, row) < 0)
                errors << line(n, "行:当第4列为负数时，第5，6，7，8列必须大于等于0");
            if (r.num(12, row) > loss) errors << line(n, "行:当第4列为负数时，第九列必须小于第四列的绝对值");
        }
        for (int k = i; k < 5; ++k) total[k] += r.s(totalCol[k], row);
        if (i >= 1 && total[i - 1] > scaled(loss)) errors << line(n, yearRule[i - 1]) + text2(loss);
        if (row <= 14) {
            madeGood += r.s(13, row);
            if (Amount(result) < 0 && Amount(r.num(13, row) - loss + r.num(12, row)) > 0)
                errors << line(n, "行:10列小于等于4列负数的绝对值－9列");
        }
    }
    if (madeGood > 0 && scaled(amount(cell, 6, 30, 0)) < madeGood)
        errors << u8("第10列第1至5行\"本年度实际弥补的以前年度亏损额\"累计数不得大于主表23行");
    if (scaled(r.num(7, 15) - r.num(13, 15)) < 0 && r.s(13, 15) > 0) errors << u8("6行10列的合计数必须≤6行4列的合计数");
}

// Schedule five (tax preferences): lines 34 to 38 in rows 40 to 44, column 4.
void preferences(cell::SheetOps &cell, QStringList &errors) {
    const SheetReader r(cell, 9);
    const double taxable = amount(cell, 6, 32, 0);   // main table line 25
    if (r.num(4, 41) != 0 &&   // F
        scratch(cell, 9, u8("if((round(税收优惠明细表!D41,2)=(round(主表!F32*0.1,2))),1,0)")) != QLatin1String("1"))
        errors << u8("高新企业:取值为主表25行的10%,金额应为【") + text2(taxable * 0.1) + u8("】");
    int reductions = 0;
    for (int row = 40; row <= 44; ++row) {
        const Amount v = r.amt(4, row);
        if (v == 0) continue;
        ++reductions;
        if (r.num(4, row) > taxable) errors << line(row - 6, "行:") + u8("减免金额不能大于【") + text2(taxable) + u8("】");
    }
    if (reductions > 1) errors << u8("34行到38行只能有其中一种减免");
}

// Schedule six (foreign tax credit): a direct and an indirect block; line = row - 8, form column
// k in cell column k + 2.
void foreignCredit(cell::SheetOps &cell, QStringList &errors) {
    const SheetReader r(cell, 10);
    const int m1 = r.mark("cell_10_1");
    const int m2 = r.mark("cell_10_2");
    bool fixedRate = false, itemised = false;
    const BlockRows direct = blockRows(9, m1);
    for (int row = direct.first; row <= direct.last; ++row) {
        const int n = row - 8;
        if (r.num(16, row) < r.num(17, row)) errors << line(n, "行:直接减免第15列必须小于等于14列");   // F
        if (r.empty(3, row) && r.anyNonZeroInF(row, 4, 19, {8, 10, 11, 12}))
            errors << line(n, "行:直接减免第1列国家或地区不能为空");
        if (r.amt(19, row) != 0) fixedRate = true;
        if (r.anyNonZeroIn(row, 13, 18)) itemised = true;
        if (r.num(14, row) < r.num(16, row))   // F
            errors << line(n, "行:第15列\"本年可抵免以前年度所得税额\"各行＜同一行次的第14列");
    }
    const BlockRows indirect = blockRows(m1, m2);
    for (int row = indirect.first; row <= indirect.last; ++row) {
        const int n = row - 8;
        if (r.empty(3, row) && r.anyNonZeroIn(row, 4, 19, {6, 7, 8, 10, 11, 12}))
            errors << line(n, "行:间接减免第1列国家或地区不能为空");
        if (r.amt(19, row) != 0) fixedRate = true;
        if (r.anyNonZeroIn(row, 13, 15)) itemised = true;
        if (r.num(8, row) > 0) {   // F
            if (r.num(9, row) > r.num(8, row)) errors << line(n, "行:第6列>0时，第7列各行金额≤同一行次的第6列");
        } else if (r.amt(9, row) != 0 && !r.empty(9, row)) {
            errors << line(n, "行:第6列≤0时，同一行次的第7列为0");
        }
    }
    if (fixedRate && itemised)
        errors << u8("第17列\"定率抵免\"。本列适用于实行定率抵免境外所得税款的纳税人，填报此列的纳税人不填报第11至16列");
}

// Schedule eleven (long-term equity investments): detail rows above the total row v.
void equityInvestments(cell::SheetOps &cell, QStringList &errors) {
    const SheetReader r(cell, 15);
    const int v = r.mark("cell_15_1");
    const BlockRows detail = blockRows(10, v);
    for (int row = detail.first; row <= detail.last; ++row)
        if (r.empty(3, row) && r.anyNonZeroInF(row, 4, 15, {8, 12}))
            errors << line(row - 9, "行:第1列被投资企业不能为空");
    const double total = r.num(10, v) + r.num(11, v) + r.num(17, v);   // form columns 8, 9 and 15 (F)
    if (!(total > 0)) {
        for (int row = v + 3; row <= v + 7; ++row)
            if (r.anyNonZero(row, {5, 7, 8, 10})) {
                errors << u8("明细表合计行：8列+9列+15列〉0时下部分才可以填数值");
                break;
            }
    }
    if (r.num(8, v + 8) > total)
        errors << u8("明细表合计行第8列+第9列+第15列应大于等于【以前年度结转在本年度税前扣除的股权投资转让损失】");
}

// The income schedule of a settlement type: sheet and title.
struct Schedule {
    const char *sheet, *title;
};
const Schedule kIncome[3] = {
    {"1", "企业所得税年度纳税申报表附表一(1):收入明细表"},
    {"2", "企业所得税年度纳税申报表附表一(2):金融企业收入明细表"},
    {"3", "企业所得税年度纳税申报表附表一(3):事业单位、社会团体、民办非企业单位收入明细表"},
};
const Schedule kCosts[3] = {
    {"4", "企业所得税年度纳税申报表附表二(1):成本费用明细表"},
    {"5", "企业所得税年度纳税申报表附表二(2):金融企业成本费用明细表"},
    {"6", "企业所得税年度纳税申报表附表二(3):事业单位、社会团体、民办非企业单位支出明细表"},
};

}  // namespace

void titles51_13(int citType, QStringList &sheets, QStringList &titles) {
    static const Schedule fixed[] = {
        {"0", "主表"},
        {"", ""},   // income schedule, by settlement type
        {"", ""},   // cost schedule, by settlement type
        {"7", "企业所得税年度纳税申报表附表三:纳税调整项目明细表"},
        {"8", "企业所得税年度纳税申报表附表四:企业所得税弥补亏损明细表"},
        {"9", "企业所得税年度纳税申报表附表五:税收优惠明细表"},
        {"10", "企业所得税年度纳税申报表附表六:境外所得税抵免计算明细表"},
        {"11", "企业所得税年度纳税申报表附表七:以公允价值计量资产纳税调整表"},
        {"12", "企业所得税年度纳税申报表附表八:广告费和业务宣传费跨年度纳税调整表"},
        {"13", "企业所得税年度纳税申报表附表九:资产折旧、摊销纳税调整明细表 "},
        {"14", "企业所得税年度纳税申报表附表十:资产减值准备项目调整明细表"},
        {"15", "企业所得税年度纳税申报表附表十一:长期股权投资所得（损失）明细表"},
        {"16", "企业所得税备案类税收优惠项目表"},
    };
    const int base = sheets.size();
    for (const Schedule &s : fixed) {
        sheets << u8(s.sheet);
        titles << u8(s.title);
    }
    if (citType >= 1 && citType <= 3) {
        sheets[base + 1] = u8(kIncome[citType - 1].sheet);
        titles[base + 1] = u8(kIncome[citType - 1].title);
        sheets[base + 2] = u8(kCosts[citType - 1].sheet);
        titles[base + 2] = u8(kCosts[citType - 1].title);
    }
}

void check51_13(cell::SheetOps &cell, const common::TTrans *trans, int sheet, QStringList &errors) {
    switch (sheet) {
    case 0: mainTable(SheetReader(cell, 0), trans, errors); break;
    case 1: incomeOrdinary(SheetReader(cell, 1), errors); break;
    case 3: incomeInstitution(cell, trans, errors); break;
    case 7: adjustments(cell, errors); break;
    case 8: losses(cell, errors); break;
    case 9: preferences(cell, errors); break;
    case 10: foreignCredit(cell, errors); break;
    case 12: {
        const double rate = SheetReader(cell, 12).num(4, 11);   // F
        if (rate < 0 || rate > 1) errors << u8("税收规定的扣除率,必须大于等于0并且小于等于1");
        break;
    }
    case 15: equityInvestments(cell, errors); break;
    case 16:
        if (SheetReader(cell, 16).num(4, 18) > 300000)   // F
            errors << u8("第14行【符合条件的小型微利企业的应纳税所得额】发生额列填报数据不得大于300000元。");
        break;
    default: break;   // the other schedules have no rules
    }
}

// ---------------------------------------------------------------- 51/14

void titles51_14(int citType, QStringList &sheets, QStringList &titles) {
    sheets << u8("0") << QString();
    titles << u8("主表") << QString();
    if (citType >= 1 && citType <= 3) {
        sheets.last() = u8(kIncome[citType - 1].sheet);
        titles.last() = u8(kIncome[citType - 1].title);
    }
}

void check51_14(cell::SheetOps &cell, const common::TTrans *trans, int sheet, QStringList &errors) {
    // The period is read on the main table whatever sheet is checked.
    const SheetReader main(cell, 0);
    if (main.blank(4, 4)) errors << u8("税款所属期：【起日】不能为空");
    if (main.blank(6, 4)) errors << u8("税款所属期：【止日】不能为空");
    if (!main.empty(4, 4) && !main.empty(6, 4) && dashDate(main.str(6, 4)) < dashDate(main.str(4, 4)))
        errors << u8("税款所属期：【起日】不能大于【止日】");
    if (sheet != 0) return;
    static const struct {
        int row;
        const char *message;
    } rates[] = {
        {9, "税务机关核定的应税所得率1:必须大于等于0，小于等于1"},
        {11, "税务机关核定的应税所得率2:必须大于等于0，小于等于1"},
        {13, "税务机关核定的应税所得率3:必须大于等于0，小于等于1"},
    };
    for (const auto &rate : rates)
        if (main.num(6, rate.row) < 0 || main.num(6, rate.row) > 1) errors << u8(rate.message);   // F
    const double income = main.num(6, 8) + main.num(6, 10) + main.num(6, 12);   // lines 1, 3 and 5
    switch (settlementType(trans)) {
    case 1:
        if (!equalT(income, amount(cell, 4, 7, 1) + amount(cell, 4, 23, 1)))
            errors << u8("主表第1行+第3行+第5行应该等于附表一（1）第1行+第17行");
        break;
    case 2:
        if (!equalT(income, amount(cell, 4, 7, 2) + amount(cell, 4, 44, 2) + amount(cell, 4, 48, 2)))
            errors << u8("主表第1行+第3行+第5行应该等于附表一（2）第1行+第38行+第42行");
        break;
    case 3:
        if (!equalT(income, amount(cell, 4, 21, 3))) errors << u8("主表第1行+第3行+第5行应该等于附表一（3）第15行");
        break;
    default: break;
    }
}

}  // namespace eit

// ---------------------------------------------------------------- classes

void T_check_51_13::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    errors.clear();
    eit::check51_13(cell, Trans, sheet, errors);
}
void T_check_51_13::PSetCheckTitle(cell::SheetOps &, const QString &, int citType, QStringList &sheets,
                                   QStringList &titles) {
    eit::titles51_13(citType, sheets, titles);
}

void T_check_51_14::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    errors.clear();
    eit::check51_14(cell, Trans, sheet, errors);
}
void T_check_51_14::PSetCheckTitle(cell::SheetOps &, const QString &, int citType, QStringList &sheets,
                                   QStringList &titles) {
    eit::titles51_14(citType, sheets, titles);
}

namespace {
const LevyClassRegistrar<T_check_51_13> reg13("51", "13");
const LevyClassRegistrar<T_check_51_14> reg14("51", "14");
}  // namespace

}  // namespace qx::business
