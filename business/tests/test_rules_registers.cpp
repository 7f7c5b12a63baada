// Check rules of the land register (15/49), the house pre-registration (12/48), the investor
// income tax returns (05/*) and the business-tax deduction detail (02/66).
#include "RulesFixture.h"

#include <map>

#include "qx/business/CheckClasses.h"
#include "qx/business/CheckRules.h"
#include "qx/common/ConvertError.h"

using namespace rt;
using namespace qx::business;

// Every key of the catalogue makes an object of its own class.
TEST(CheckClasses, EveryCatalogueKeyHasItsClass) {
    // The factory must report no catalogue entry whose class it lacks.
    EXPECT_EQ(T_BtkLevyFactory::missingClasses(), QStringList());
    using Is = bool (*)(qx::common::TCellControl *);
    // Each class name maps to a test of an object's dynamic type, so the factory's object can be
    // matched to the name the catalogue gives.
    const std::map<QString, Is> classes = {
        {"T_check_C_44", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_C_44 *>(c) != nullptr; }},
        {"T_check_C_45", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_C_45 *>(c) != nullptr; }},
        {"T_check_C_46", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_C_46 *>(c) != nullptr; }},
        {"T_check_C_47", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_C_47 *>(c) != nullptr; }},
        {"T_check_C_50", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_C_50 *>(c) != nullptr; }},
        {"T_check_C_70", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_C_70 *>(c) != nullptr; }},
        {"T_check_C_71", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_C_71 *>(c) != nullptr; }},
        {"T_check_51_13", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_51_13 *>(c) != nullptr; }},
        {"T_check_51_14", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_51_14 *>(c) != nullptr; }},
        {"T_check_51_34", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_51_34 *>(c) != nullptr; }},
        {"T_check_51_35", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_51_35 *>(c) != nullptr; }},
        {"T_check_51_37", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_51_37 *>(c) != nullptr; }},
        {"T_check_51_38", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_51_38 *>(c) != nullptr; }},
        {"T_check_51_61", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_51_61 *>(c) != nullptr; }},
        {"T_check_15_49", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_15_49 *>(c) != nullptr; }},
        {"T_Check_12_48", [](qx::common::TCellControl *c) { return dynamic_cast<T_Check_12_48 *>(c) != nullptr; }},
        {"T_check_05_5", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_05_5 *>(c) != nullptr; }},
        {"T_check_05_6", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_05_6 *>(c) != nullptr; }},
        {"T_check_05_7", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_05_7 *>(c) != nullptr; }},
        {"T_check_05_8", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_05_8 *>(c) != nullptr; }},
        {"T_check_05_9", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_05_9 *>(c) != nullptr; }},
        {"T_check_05_41", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_05_41 *>(c) != nullptr; }},
        {"T_check_05_23", [](qx::common::TCellControl *c) { return dynamic_cast<T_check_05_23 *>(c) != nullptr; }},
        {"T_Check_02_66", [](qx::common::TCellControl *c) { return dynamic_cast<T_Check_02_66 *>(c) != nullptr; }},
    };
    // The catalogue must hold exactly as many entries as the map: 24.
    ASSERT_EQ(checkCatalogue().size(), classes.size());
    for (const CheckCatalogueEntry &e : checkCatalogue()) {
        // For each entry, the factory must return an object for its tax kind and report type. The
        // catalogue's class name must be in the map, and the object's type must match it.
        auto object = T_BtkLevyFactory::GetLevyClass(e.taxKind, e.reportType);
        ASSERT_NE(object, nullptr) << e.className.toStdString();
        ASSERT_EQ(classes.count(e.className), 1u) << e.className.toStdString();
        EXPECT_TRUE(classes.at(e.className)(object.get())) << e.className.toStdString();
    }
}

class RegisterRules : public RulesFixture {
protected:
    // Land register with one complete own-use row (row 5).
    void land() {
        book(1, 20, 30);
        // Column 1 sets a row's kind. "0" marks own use, "1" let and "2" rented; other markers are
        // skipped ("other markers are skipped"). Leading and trailing spaces are ignored (" 0 ").
        txt(1, 5, 0, "0");
        txt(5, 5, 0, "朝阳区");
        txt(6, 5, 0, "光华路1号");
        num(7, 5, 0, 100);
        txt(8, 5, 0, "一级");
    }
    // House register with one complete own-use row (row 5, taxable area and value).
    void house() {
        book(1, 22, 30);
        // The own-use row 5 has its area and value in columns 10 and 12. The pair in columns 15
        // and 16 is left empty.
        txt(1, 5, 0, "0");
        txt(5, 5, 0, "朝阳区");
        txt(6, 5, 0, "光华路1号");
        num(10, 5, 0, 100);
        num(12, 5, 0, 200000);
    }
};

TEST_F(RegisterRules, TitlesOfTheRegistersInvestorReturnsAndDeductionDetail) {
    book(1, 10, 10);
    EXPECT_EQ(titles("15", "49").titles, Ls({"土地情况登记表"}));
    EXPECT_EQ(titles("12", "48").titles, Ls({"房产信息预登记"}));
    EXPECT_EQ(titles("02", "66").titles, Ls({"营业税差额征税扣除项目明细申报表"}));
    const struct {
        const char *type, *first;
    } investor[] = {
        {"5", "个人独资企业和合伙企业投资者个人所得税定额申报表"},
        {"6", "个人独资企业和合伙企业投资者个人所得税查账申报表"},
        {"7", "个人独资企业和合伙企业投资者个人所得税核定申报表"},
        {"41", "个人独资企业、合伙企业清算所得"},
        {"23", "个人独资企业和合伙企业投资者个人所得税申报表"},
    };
    for (const auto &i : investor) {
        // Each of these five returns has two sheets, the second always titled for investor
        // information.
        const Titles t = titles("05", i.type);
        EXPECT_EQ(t.sheets, (QStringList{"0", "1"}));
        EXPECT_EQ(t.titles, (QStringList{L(i.first), L("投资企业的投资者信息")})) << i.type;
    }
    EXPECT_EQ(titles("05", "8").titles, Ls({"个人独资企业投资者个人所得税汇总申报表"}));
    // 05/9 has a single sheet.
    EXPECT_EQ(titles("05", "9").sheets, QStringList{"0"});
    EXPECT_EQ(titles("05", "9").titles, Ls({"合伙企业投资者个人所得税汇总申报表"}));
}

TEST_F(RegisterRules, LandRegister) {
    // A rented row holds marker "2", the lessor (3), the address (11), the district (15) and the
    // area (14).
    const auto rented = [](int row) {
        return std::vector<Put>{S(1, row, "2"), S(3, row, "出租人"), S(11, row, "建国路2号"), S(15, row, "东城区"),
                                N(14, row, 50)};
    };
    auto join = [](std::vector<Put> a, std::initializer_list<Put> b) {
        a.insert(a.end(), b);
        return a;
    };
    // Worked: rows 10 and 11 are complete rented rows, row 12 is an own-use row and row 13 an
    // incomplete rented row. Counting from row 10, the first rented row, row 13 is reported as the
    // 4th, so the own-use row between is counted too.
    std::vector<Put> numbering = join(rented(10), {});
    for (const Put &p : rented(11)) numbering.push_back(p);
    numbering.insert(numbering.end(), {S(1, 12, "0"), S(1, 13, "2"), S(3, 13, "出租人")});
    // A value of 1 in column 3 asks for the certificate text in column 4. For a let row, the
    // certificate message comes before the completeness one. A book with only blank rows gives the
    // "no valid data" message.
    runCases("15", "49", 0, [&] { land(); },
             {
                 {"own use incomplete", {S(1, 6, " 0 "), S(5, 6, "朝阳区")},
                  Ls({"自用土地第2行：区县，地址，面积，土地等级是必填项，请填写完整"})},
                 {"own use certificate", {N(3, 5, 1)}, Ls({"自用土地第1行：选择了土地证书却未填写"})},
                 {"own use certificate given", {N(3, 5, 1), S(4, 5, "京朝国用123")}, {}},
                 {"own-use blank row", {S(1, 6, "0"), N(3, 6, 0)}, {}},
                 {"let without lessee", {S(1, 8, "1"), S(5, 8, "海淀区"), S(6, 8, "中关村1号"), N(7, 8, 10), S(8, 8, "二级")},
                  Ls({"出租土地第1行：区县，地址，面积，土地等级，承租人名称是必填项，请填写完整"})},
                 {"let: certificate, then completeness", {S(1, 8, "1"), N(3, 8, 1), S(15, 8, "x")},
                  Ls({"出租土地第1行：选择了土地证书却未填写",
                      "出租土地第1行：区县，地址，面积，土地等级，承租人名称是必填项，请填写完整"})},
                 {"rented rows numbered from the kind's first row", numbering,
                  Ls({"承租土地第4行：出租人名称，承租土地地址，土地面积，区县是必填项，请填写完整"})},
                 {"rented certificate", join(rented(10), {N(7, 10, 1)}), Ls({"承租土地第1行：选择了土地证书却未填写"})},
                 {"other markers are skipped", {S(1, 9, "3"), S(5, 9, "x")}, {}},
                 {"only blank rows", {S(5, 5, ""), S(6, 5, ""), N(7, 5, 0), S(8, 5, ""), S(1, 6, "1"), S(1, 7, "2")},
                  Ls({"您没有填写有效数据，请填写完整！"})},
             });
}

TEST_F(RegisterRules, HouseRegister) {
    // The taxable pair (10,12) and the exempt pair (15,16) must each be filled in full or left
    // empty. A row with only the exempt pair passes, while 100 without its value is "half a pair".
    // A let row also needs the yearly rent in column 12.
    runCases("12", "48", 0, [&] { house(); },
             {
                 {"exempt pair only", {S(1, 6, "0"), S(5, 6, "西城区"), S(6, 6, "西单1号"), N(15, 6, 50), N(16, 6, 80)}, {}},
                 {"half a pair", {S(1, 6, "0"), S(5, 6, "西城区"), S(6, 6, "西单1号"), N(10, 6, 100), N(16, 6, 80)},
                  Ls({"自用房屋第2行：坐落区县、房屋坐落地址、总面积、应税或免税信息有漏填的必须录入（填写应税以及免税房产情况时必须同时"
                      "填写对应的面积与原值）"})},
                 {"own-use certificate", {N(3, 5, 1)}, Ls({"自用房屋第1行：选择了权属证书却未填写"})},
                 {"let without rent", {S(1, 7, "1"), S(5, 7, "区"), S(6, 7, "址"), S(15, 7, "承租人"), N(9, 7, 100), N(10, 7, 200)},
                  Ls({"出租房屋第1行：坐落区县，房屋坐落地址，面积，出租房产原值，年租金收入，承租人名称是必填项，请填写完整"})},
                 {"let complete",
                  {S(1, 7, "1"), S(5, 7, "区"), S(6, 7, "址"), S(15, 7, "承租人"), N(9, 7, 100), N(10, 7, 200), N(12, 7, 5)},
                  {}},
                 {"let certificate", {S(1, 7, "1"), N(3, 7, 1)}, Ls({"出租房屋第1行：选择了权属证书却未填写",
                                                                     "出租房屋第1行：坐落区县，房屋坐落地址，面积，出租房产原值，年租金收入，承租人名称是必填项，请填写完整"})},
                 {"rented without rent", {S(1, 8, "2"), S(3, 8, "出租人"), S(11, 8, "地址")},
                  Ls({"承租房屋第1行：出租人名称，承租房屋座落地址，年租金是必填项，请填写完整"})},
                 {"rented certificate", {S(1, 8, "2"), S(3, 8, "出租人"), S(11, 8, "地址"), N(16, 8, 1000), N(9, 8, 1)},
                  Ls({"承租房屋第1行：选择了权属证书却未填写"})},
                 {"no data", {S(5, 5, ""), S(6, 5, ""), N(10, 5, 0), N(12, 5, 0)}, Ls({"您没有填写数据，请填写数据！"})},
             });
}

TEST_F(RegisterRules, InvestorReturns) {
    struct Return {
        const char *type;
        // Each return names its start and end cells and the ratio column, which sits in row 2 of
        // sheet 1.
        int startCol, startRow, endCol, endRow, ratioCol;
    } returns[] = {
        {"5", 3, 4, 6, 4, 5}, {"6", 4, 4, 7, 4, 8}, {"7", 3, 4, 6, 4, 5}, {"41", 4, 4, 7, 4, 4}, {"23", 4, 5, 7, 5, 5},
    };
    for (const Return &r : returns) {
        SCOPED_TRACE(r.type);
        const auto clean = [&] {
            book(2, 12, 20);
            txt(r.startCol, r.startRow, 0, "2009-01-01");
            txt(r.endCol, r.endRow, 0, "2009-12-31");
            // A ratio of 1 keeps the sum at its limit. The cases push it to 1.01, or fill the next
            // column instead.
            num(r.ratioCol, 2, 1, 1);
        };
        runCases("05", r.type, 0, clean,
                 {
                     {"start empty", {S(r.startCol, r.startRow, "")}, Ls({"税款所属期限：【起日】不能为空！"})},
                     {"end empty", {S(r.endCol, r.endRow, "")}, Ls({"税款所属期限：【止日】不能为空！"})},
                     {"start after end", {S(r.startCol, r.startRow, "2009/12/31"), S(r.endCol, r.endRow, "2009-01-01")},
                      Ls({"税款所属期限：【起日】不能大于【止日】！"})},
                 });
        runCases("05", r.type, 1, clean,
                 {
                     {"ratios above 1", {N(r.ratioCol, 2, 1.01)}, Ls({"所有投资者分配比例相加应小于等于1"})},
                     {"the other columns do not count", {N(r.ratioCol + 1, 2, 5)}, {}},
                 });
        // A start that is no date: the return of 05/23 counts it as day 0, the others stop.
        clean();
        txt(r.startCol, r.startRow, 0, " ");
        // 05/23 reads a space as day 0 and passes. An unreadable end also counts as 0, and
        // "2009.1.1" is read, so the start after 0 gives the order message.
        if (QLatin1String(r.type) == QLatin1String("23")) {
            EXPECT_EQ(check("05", r.type, 0), QStringList());
            txt(r.endCol, r.endRow, 0, "明年");
            txt(r.startCol, r.startRow, 0, "2009.1.1");
            EXPECT_EQ(check("05", r.type, 0), Ls({"税款所属期限：【起日】不能大于【止日】！"}));
        } else {
            EXPECT_THROW(check("05", r.type, 0), qx::common::ConvertError);
        }
    }
    // The summary returns have no rules.
    book(1, 10, 10);
    // A negative figure still gives nothing for 05/8 and 05/9.
    num(3, 4, 0, -1);
    EXPECT_EQ(check("05", "8", 0), QStringList());
    EXPECT_EQ(check("05", "9", 0), QStringList());
}

class DeductionRules : public RulesFixture {
protected:
    void SetUp() override {
        // The base setup runs before the inserts below.
        RulesFixture::SetUp();
        // The taxpayer's taxable item "服务业" with tax item "代理业" and three deduction items.
        exec(QStringLiteral("insert into DM_CEZS_DSXM (DSXM_DM,DSXM_MC) values ('01','服务业'),('02','建筑业')"));
        // The taxpayer code bound to :T is the same one detail() writes at (3,5).
        exec(QStringLiteral("insert into RD_YYS_ZEZS (NSRBM,CEZS_DSXM_DM,RD_ZSPM_DM) values (:T,'01','010701')"),
             {{QStringLiteral("T"), bt::kTaxpayer}});
        exec(QStringLiteral("insert into B_TAXITEM (BTI_ID,BTI_NAME,BTK_ID) values ('010701','代理业','01')"));
        // Only D1, D2 and D9 are allowed deduction items for '01'. So "咨询费" in column 5 is
        // rejected.
        exec(QStringLiteral("insert into B_DEDUCTITEM_COMPARISON (DEBL_DEDUCTITEM,BDI_ID) values ('01','D1'),('01','D2'),('01','D9')"));
        exec(QStringLiteral("insert into B_DEDUCTITEM (BDI_ID,BDI_NAME) values ('D1','支付给其他单位的代理费'),('D2','代理费'),"
                            "('D9','其它')"));
    }
    // One sheet like the return's: the taxpayer code in (3,5), detail rows 10 to 15, a complete row 10.
    void detail() {
        book(2, 19, 30);
        txt(3, 5, 0, bt::kTaxpayer);
        // The marker on sheet 0 bounds the detail rows; row 17, below it, is ignored.
        marker(0, 16, "cell_0_1");
        complete(10, "231000910", "00121");
    }
    void complete(int row, const char *code, const char *number) { apply(completeRow(row, code, number), 0); }
    // The columns are taxable item (2), tax item (3), deduction item (5), item amount (7), voucher
    // kind (9), date (10), code (11), number (12) and voucher amount (13). Item and voucher
    // amounts are both 100, so the item is not above the voucher.
    static std::vector<Put> completeRow(int row, const char *code, const char *number) {
        return {S(2, row, "服务业"), S(3, row, "代理业"), S(5, row, "代理费"),   N(7, row, 100), S(9, row, "发票"),
                S(10, row, "2009-05-01"), S(11, row, code), S(12, row, number), N(13, row, 100)};
    }
};

TEST_F(DeductionRules, DetailRows) {
    // Messages number detail rows from row 10 as 1.
    const auto at = [](int n, const char *suffix) { return L("明细信息的第") + QString::number(n) + L(suffix); };
    std::vector<Put> threeSame = completeRow(11, "231000910", "00121");
    // Rows 10, 11 and 13 share code and number. Each pair is reported once, earlier row first:
    // 1–2, 1–4 and 2–4.
    for (const Put &p : completeRow(13, "231000910", "00121")) threeSame.push_back(p);
    runCases("02", "66", 0, [&] { detail(); },
             {
                 {"item above voucher", {N(7, 10, 150)}, QStringList{at(1, "行的[项目金额]必须小于等于[凭证金额]")}},
                 // Floating (F): above the voucher by less than the scale is above it.
                 {"item above voucher by less than the scale", {N(7, 10, 100.00004)},
                  QStringList{at(1, "行的[项目金额]必须小于等于[凭证金额]")}},
                 {"\"other\" without the hand-entered item", {S(5, 10, "其它")},
                  QStringList{at(1, "行当扣除项目为“其他”时，手工录入扣除项目不能为空！")}},
                 {"\"other\" first, then the missing fields", {S(5, 10, " 其它 "), S(12, 10, "")},
                  QStringList{at(1, "行当扣除项目为“其他”时，手工录入扣除项目不能为空！"),
                              at(1, "行的[凭证号码]为必录项目，不能为空")}},
                 {"\"other\" with the hand-entered item", {S(5, 10, "其它"), S(6, 10, "咨询费")}, {}},
                 {"voucher code", {S(11, 10, "")}, QStringList{at(1, "行凭证代码不能为空！")}},
                 {"fiscal receipt needs no code", {S(9, 10, "财政收据"), S(11, 10, "")}, {}},
                 {"fiscal receipt, other fields reported", {S(9, 10, "财政收据"), S(11, 10, ""), S(10, 10, "")},
                  QStringList{at(1, "行的[凭证填开日期]为必录项目，不能为空")}},
                 {"a row with an amount only", {N(7, 11, 50)},
                  QStringList{at(2, "行凭证代码不能为空！"), at(2, "行的[应税项目]为必录项目，不能为空"),
                              at(2, "行的[适用税目]为必录项目，不能为空"), at(2, "行的[扣除项目]为必录项目，不能为空"),
                              at(2, "行的[凭证种类]为必录项目，不能为空"), at(2, "行的[凭证填开日期]为必录项目，不能为空"),
                              at(2, "行的[凭证号码]为必录项目，不能为空"), at(2, "行的[凭证金额]为必录项目，不能为空"),
                              at(2, "行的[项目金额]必须小于等于[凭证金额]")}},
                 {"amount zero", {N(7, 10, 0)}, QStringList{at(1, "行的[项目金额]为必录项目，不能为空")}},
                 {"taxable item not the taxpayer's", {S(2, 10, "建筑业")},
                  QStringList{at(1, "行的[应税项目]不在现有的限定中，可能您的限定已经变更，请检查后重新填写")}},
                 {"tax item not the item's", {S(3, 10, "娱乐业")},
                  QStringList{at(1, "行的[适用税目]不在现有的限定中，可能您的限定已经变更，请检查后重新填写")}},
                 {"deduction item not the item's", {S(5, 10, "咨询费")},
                  QStringList{at(1, "行的[扣除项目]不在现有的限定中，可能您的限定已经变更，请检查后重新填写")}},
                 {"two vouchers alike", completeRow(12, "231000910", "00121"),
                  Ls({"明细信息的第1行与第3行的[凭证代码]与[凭证号码]重复请检查后再保存"})},
                 {"three vouchers alike", threeSame,
                  Ls({"明细信息的第1行与第2行的[凭证代码]与[凭证号码]重复请检查后再保存",
                      "明细信息的第1行与第4行的[凭证代码]与[凭证号码]重复请检查后再保存",
                      "明细信息的第2行与第4行的[凭证代码]与[凭证号码]重复请检查后再保存"})},
                 {"same code, other number", completeRow(11, "231000910", "00122"), {}},
                 {"below the marker", {N(7, 17, 5)}, {}},
                 {"no detail", {S(2, 10, ""), S(3, 10, ""), S(5, 10, ""), N(7, 10, 0), S(9, 10, ""), S(10, 10, ""),
                                S(11, 10, ""), S(12, 10, ""), S(13, 10, "")},
                  Ls({"请填写明细信息再进行保存"})},
             });
    detail();
    // A figure on sheet 1 changes nothing.
    num(7, 10, 1, 5);
    EXPECT_EQ(check("02", "66", 1), QStringList());
}

TEST_F(DeductionRules, TheReturnsOwnTemplate) {
    // openNew loads the return's own template; its non-empty file name is checked first.
    auto *form = openNew();
    ASSERT_FALSE(form->Cell_BB->GetFileName().isEmpty());
    fillRow(*form->Cell_BB, 10, QStringLiteral("支付给其他单位的代理费"), 1200.5);
    fillRow(*form->Cell_BB, 11, QStringLiteral("代理费"), 300);
    auto c = rule("02", "66");
    QStringList errors;
    // The two rows filled into the template pass with no message.
    c->PcheckSheetNew(*form->Cell_BB, 0, errors);
    EXPECT_EQ(errors, QStringList());
    // Copying row 10's code and number into row 11 gives the duplicate message. The list was empty
    // before this second check.
    form->Cell_BB->SetCellString(11, 11, 0, form->Cell_BB->GetCellString(11, 10, 0));
    form->Cell_BB->SetCellString(12, 11, 0, form->Cell_BB->GetCellString(12, 10, 0));
    c->PcheckSheetNew(*form->Cell_BB, 0, errors);
    EXPECT_EQ(errors, Ls({"明细信息的第1行与第2行的[凭证代码]与[凭证号码]重复请检查后再保存"}));
}
