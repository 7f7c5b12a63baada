// The check runner, the factory of the check-rule classes, the conventions the rules share, and
// the pre-open checks of saved and investor declarations.
#include "BusinessFixture.h"

#include "qx/business/CheckCell.h"
#include "qx/business/CheckRules.h"
#include "qx/common/ConvertError.h"
#include "qx/testing/FailedReads.h"

#include <set>

using namespace qx;
using namespace qx::business;

namespace {

// Counts the SampleRule objects alive now. The constructor adds one and the destructor takes one
// away, so a test that reads 0 after a run shows that the runner freed every rule it created, even
// when the rule threw.
int liveRules = 0;

// Sheet 1 has findings, sheet 0 none; counts its objects to show each run frees its own.
class SampleRule : public common::TCellControl {
public:
    SampleRule() { ++liveRules; }
    ~SampleRule() override { --liveRules; }
    // Adds two sheet numbers as text and their titles, matched by index, and never clears either
    // list. The trailing space in the second title comes back unchanged as "1/利润表 " in the
    // runner's lines.
    void PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &titles) override {
        sheets << QStringLiteral("0") << QStringLiteral("1");
        titles << QStringLiteral("资产负债表") << QStringLiteral("利润表 ");
    }
    // Clears the list first, so nothing the caller put in it survives. Only sheet 1 gets findings,
    // and only when cell (2,2) is negative. The "没有纳税人" line appears only when Trans is null, so
    // its absence from the runner's output shows that the runner sets Trans before checking.
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override {
        errors.clear();
        if (sheet == 1 && cell.GetCellDouble(2, 2, 1) < 0) {
            errors << QStringLiteral("利润表第1行不能为负") << QStringLiteral("利润表第2行与第1行不符");
        }
        if (Trans == nullptr) errors << QStringLiteral("没有纳税人");
    }
};

// Inherits SampleRule's counting, so an object whose check throws still has to be destroyed for
// liveRules to return to 0.
class ThrowingRule : public SampleRule {
public:
    void PcheckSheetNew(cell::SheetOps &, int, QStringList &) override {
        throw common::ConvertError(QStringLiteral("bad date"));
    }
};

// Registers a creator for kind/type and keeps whatever RegisterClass returned as the previous one.
// The destructor puts that back, so a test's registration does not carry into later tests. Two of
// these in one test are undone in reverse order.
struct Registered {
    Registered(const QString &kind, const QString &type, T_BtkLevyFactory::Creator c) : kind(kind), type(type) {
        previous = T_BtkLevyFactory::RegisterClass(kind, type, std::move(c));
    }
    ~Registered() { T_BtkLevyFactory::RegisterClass(kind, type, previous); }
    QString kind, type;
    T_BtkLevyFactory::Creator previous;
};

}  // namespace

// Inserts a sheet at position 1, giving the workbook sheets 0 and 1 to match SampleRule, whose
// findings are on sheet 1.
class CheckRunner : public BusinessFixture {
protected:
    void SetUp() override {
        BusinessFixture::SetUp();
        EXPECT_TRUE(cell.workbook().insertSheets(1, 1));
    }
    cell::WorkbookOps cell;
};

// Looks up keys by exact text: "05" is found but "5" is not, and lower-case "c" does not match
// "C". The catalogue's 24 entries also have 24 distinct class names.
TEST_F(CheckRunner, CatalogueHoldsTheTwentyFourKeysComparedExactly) {
    const auto &all = checkCatalogue();
    EXPECT_EQ(all.size(), 24u);
    std::set<QString> names;
    for (const auto &e : all) names.insert(e.className);
    EXPECT_EQ(names.size(), 24u);
    ASSERT_NE(findCheckEntry(QStringLiteral("05"), QStringLiteral("5")), nullptr);
    EXPECT_EQ(findCheckEntry(QStringLiteral("5"), QStringLiteral("5")), nullptr);
    EXPECT_EQ(findCheckEntry(QStringLiteral("c"), QStringLiteral("44")), nullptr);
    EXPECT_EQ(findCheckEntry(QStringLiteral("12"), QStringLiteral("48"))->className, QStringLiteral("T_Check_12_48"));
    QStringList sheets, titles;
    // appendCatalogueSheets appends and does not reset. C/44 adds sheets 0 to 3, then C/45 adds 0
    // and 1, so the lists hold six entries, and the two 利润表 titles differ by a trailing space.
    appendCatalogueSheets(QStringLiteral("C"), QStringLiteral("44"), sheets, titles);
    appendCatalogueSheets(QStringLiteral("C"), QStringLiteral("45"), sheets, titles);
    EXPECT_EQ(sheets, (QStringList{"0", "1", "2", "3", "0", "1"}));
    EXPECT_EQ(titles[1], QStringLiteral("利润表 "));
    EXPECT_EQ(titles[5], QStringLiteral("利润表"));

    // C/48 has no catalogue entry. Registering it reports accepted as false, and afterwards the
    // factory still gives no class for that key.
    bool accepted = true;
    T_BtkLevyFactory::RegisterClass(QStringLiteral("C"), QStringLiteral("48"), [] { return std::make_unique<SampleRule>(); },
                                    &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(T_BtkLevyFactory::GetLevyClass(QStringLiteral("C"), QStringLiteral("48")), nullptr);
    // The missing list must hold exactly the catalogue entries that have no class registered. The
    // count is taken from hasClass over every entry.
    EXPECT_EQ(T_BtkLevyFactory::missingClasses().size() + 0, 24 - [] {
        int n = 0;
        for (const auto &e : checkCatalogue()) n += T_BtkLevyFactory::hasClass(e.taxKind, e.reportType);
        return n;
    }());
}

// With no class for the key, the runner warns but returns true. The caller's lines, including an
// earlier one, are left as they were.
TEST_F(CheckRunner, NoClassWarnsAndPasses) {
    TCheckCell runner;
    QStringList lines{QStringLiteral("0/earlier")};
    EXPECT_TRUE(runner.fCheckCellData(trans.get(), 2, 0, QStringLiteral("C"), QStringLiteral("48"), cell, lines));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("没有找到对应的校验类,请联系所在分局"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("0/earlier")});
}

// The same lines list is passed to both runs and is not cleared. Each run appends a level-0 head
// for the declaration, a level-1 title for each sheet with findings, and a level-2 line for each
// finding. Sheet 0 has no findings, so it gets no title line.
TEST_F(CheckRunner, FindingsBecomeLevelledLinesWithOneHeadPerDeclaration) {
    Registered reg(QStringLiteral("51"), QStringLiteral("13"), [] { return std::make_unique<SampleRule>(); });
    cell.SetCellDouble(2, 2, 1, -1);
    TCheckCell runner;
    QStringList lines;
    EXPECT_FALSE(runner.fCheckCellData(trans.get(), 1, 1, QStringLiteral("51"), QStringLiteral("13"), cell, lines));
    EXPECT_FALSE(runner.fCheckCellData(trans.get(), 1, 1, QStringLiteral("51"), QStringLiteral("13"), cell, lines));
    const QString head = QStringLiteral("0/申报税种:企业所得税;     报表类型:企业所得税年度纳税申报表（A类）");
    const QStringList one{head, QStringLiteral("1/利润表 "), QStringLiteral("2/利润表第1行不能为负"),
                          QStringLiteral("2/利润表第2行与第1行不符")};
    EXPECT_EQ(lines, one + one);
    EXPECT_EQ(liveRules, 0);

    // Statements: levels 3 to 5; a code missing from the code lists names itself.
    Registered reg2(QStringLiteral("C"), QStringLiteral("71"), [] { return std::make_unique<SampleRule>(); });
    lines.clear();
    // With the second argument 2 and the third 0, the same findings come out at levels 3, 4 and 5
    // instead of 0, 1 and 2.
    EXPECT_FALSE(runner.fCheckCellData(trans.get(), 2, 0, QStringLiteral("C"), QStringLiteral("71"), cell, lines));
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("3/财务报表类:金融行业财务报表（年报）"), QStringLiteral("4/利润表 "),
                                            QStringLiteral("5/利润表第1行不能为负")}));

    // A passing workbook adds nothing.
    cell.SetCellDouble(2, 2, 1, 5);
    lines.clear();
    // A passing run appends not even a head line.
    EXPECT_TRUE(runner.fCheckCellData(trans.get(), 1, 1, QStringLiteral("51"), QStringLiteral("13"), cell, lines));
    EXPECT_TRUE(lines.isEmpty());
}

// The exception leaves fCheckCellData unchanged, and no line is appended, not even the head. So
// nothing reaches the lines before the rule's check returns.
TEST_F(CheckRunner, AnErrorOfARuleReachesTheCallerAndTheObjectIsFreed) {
    Registered reg(QStringLiteral("05"), QStringLiteral("23"), [] { return std::make_unique<ThrowingRule>(); });
    TCheckCell runner;
    QStringList lines;
    EXPECT_THROW(runner.fCheckCellData(trans.get(), 1, 0, QStringLiteral("05"), QStringLiteral("23"), cell, lines),
                 common::ConvertError);
    EXPECT_EQ(liveRules, 0);
    EXPECT_TRUE(lines.isEmpty());
}

// ---- conventions

TEST(CheckConventions, ScaledComparisonRoundsTiesToEven) {
    using namespace checkrules;
    // Values are scaled by 10000 and rounded half to even: 0.00005 gives 0.5, which goes to 0;
    // 0.00015 gives 1.5, which goes to 2; -0.00025 gives -2.5, which goes to -2.
    EXPECT_EQ(scaled(0.00005), 0);    // 0.5 -> 0
    EXPECT_EQ(scaled(0.00015), 2);    // 1.5 -> 2
    EXPECT_EQ(scaled(-0.00025), -2);  // -2.5 -> -2
    EXPECT_EQ(scaled(1234.5678), 12345678);
    EXPECT_TRUE(zeroS(0.00004));
    // Comparisons work on scaled values. 1.00001 and 1.00003 both scale to 10000, so they are
    // equal. In atLeastS, 5.00001 scales to 50000 and does not exceed 5's 50000, but 5.0001 scales
    // to 50001 and does.
    EXPECT_TRUE(equalS(1.00001, 1.00003));       // differ by less than 0.00005
    EXPECT_FALSE(equalF(1.00001, 1.00003));
    EXPECT_TRUE(atLeastS(5, 5.00001));
    EXPECT_FALSE(atLeastS(5, 5.0001));
    // Expects 2.68, though the double nearest 2.675 lies just below it. A small negative value
    // prints without a minus sign.
    EXPECT_EQ(text2(2.675), QStringLiteral("2.68"));
    EXPECT_EQ(text2(-0.001), QStringLiteral("0.00"));
    // equalT(1.004, 1.001) holds: both values come to 1.00.
    EXPECT_TRUE(equalT(1.004, 1.001));
    // A value too large to scale saturates at the largest int64 instead of overflowing.
    EXPECT_EQ(scaled(1e300), std::numeric_limits<int64_t>::max());
}

TEST(CheckConventions, BlocksBlanksAndDates) {
    using namespace checkrules;
    // The count is end minus start, 3 for (10, 13). There are no rows when end equals start or
    // comes before it.
    EXPECT_EQ(blockRows(10, 13).count(), 3);
    EXPECT_TRUE(blockRows(10, 10).isEmpty());
    EXPECT_TRUE(blockRows(10, 0).isEmpty());
    // A text of spaces only counts as blank but not as empty.
    EXPECT_TRUE(isBlank(QStringLiteral("   ")));
    EXPECT_FALSE(isEmpty(QStringLiteral("   ")));

    // A date that does not exist, such as February 31, throws ConvertError, as does empty text;
    // nothing comes back as an invalid date.
    EXPECT_EQ(ParseIsoDateText(QStringLiteral("2009-12-31")), QDate(2009, 12, 31));
    EXPECT_THROW(ParseIsoDateText(QStringLiteral("2009-2-31")), common::ConvertError);
    EXPECT_THROW(ParseIsoDateText(QStringLiteral("")), common::ConvertError);
    // dashDate accepts an unpadded month and day and ignores a trailing time, but refuses slashes,
    // which shortDate takes. cnDate returns an invalid date rather than throwing.
    EXPECT_EQ(dashDate(QStringLiteral("2009-5-1")), QDate(2009, 5, 1));
    EXPECT_EQ(dashDate(QStringLiteral("2009-05-01 10:00:00")), QDate(2009, 5, 1));
    EXPECT_THROW(dashDate(QStringLiteral("2009/05/01")), common::ConvertError);
    EXPECT_EQ(shortDate(QStringLiteral("2009/05/01")), QDate(2009, 5, 1));
    EXPECT_FALSE(cnDate(QStringLiteral("not a date")).isValid());
    EXPECT_EQ(cnDate(QStringLiteral("2009.5.1")), QDate(2009, 5, 1));
}

// The period is read from cells (4,2) and (5,2) of sheet 0. With no registration date the result
// is false. 2009-06-15 lies inside 2009 and gives true; 2008-06-15 lies before it and gives false.
TEST(CheckConventions, NewInPeriodReadsThePeriodCellsAndTheRegistrationDate) {
    cell::WorkbookOps cell;
    cell.SetCellString(4, 2, 0, QStringLiteral("2009-01-01"));
    cell.SetCellString(5, 2, 0, QStringLiteral("2009-12-31"));
    common::TTrans trans;
    EXPECT_FALSE(checkrules::IsNewInPeriod(cell, &trans));
    trans.SetRtpDate(QStringLiteral("2009-06-15"));
    EXPECT_TRUE(checkrules::IsNewInPeriod(cell, &trans));
    trans.SetRtpDate(QStringLiteral("2008-06-15"));
    EXPECT_FALSE(checkrules::IsNewInPeriod(cell, &trans));
    // The period is converted also without a registration date.
    cell.SetCellString(4, 2, 0, QStringLiteral("2009年1月1日"));
    // The registration date is empty, yet the call throws. So the period cells are converted
    // before the registration date is looked at.
    trans.SetRtpDate(QString());
    EXPECT_THROW(checkrules::IsNewInPeriod(cell, &trans), common::ConvertError);
}

// C5 names the cell written at column 3, row 5, which holds 7, so the IF gives 1. The formula is
// still in cell (2,2) after the call.
TEST(CheckConventions, ScratchFormulaIsEvaluatedInCellTwoTwo) {
    cell::WorkbookOps cell;
    cell.SetCellDouble(3, 5, 0, 7);
    EXPECT_EQ(checkrules::scratch(cell, 0, QStringLiteral("IF(C5>5,1,0)")), QStringLiteral("1"));
    EXPECT_EQ(cell.GetFormula(2, 2, 0), QStringLiteral("IF(C5>5,1,0)"));
}

// ---- pre-open checks

TEST_F(CheckRunner, InvestorReturnNeedsInvestorsAndAFilingType) {
    // Tax kind 51 passes at once, with no dialog.
    TCheckCell runner;
    EXPECT_TRUE(runner.fCheckCSHData(trans.get(), QStringLiteral("51"), QStringLiteral("5")));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    struct Case {
        std::vector<QString> partners;
        QString kind, type, message;
    } cases[] = {
        {{}, QStringLiteral("01"), QStringLiteral("5"), QStringLiteral("您没有个人独资企业和合伙企业投资者信息，不能进行申报！")},
        {{QStringLiteral("P1"), QStringLiteral(" ")}, QStringLiteral("01"), QStringLiteral("5"),
         QStringLiteral("【您的初始化文件有误，请到您所在分局重新下载初始化】")},
        {{QStringLiteral("P1")}, QStringLiteral("04"), QStringLiteral("41"),
         QStringLiteral("您没有限定个人独资企业和合伙企业投资者个人所得税申报类型,不能进行申报!")},
        {{QStringLiteral("P1")}, QStringLiteral("02"), QStringLiteral("23"),
         QStringLiteral("个人独资合伙企业投资者个人所得税申报（查账汇缴）只有申报类型为【查账】的才能申报!")},
        {{QStringLiteral("P1")}, QStringLiteral("02"), QStringLiteral("6"), QString()},
        {{QStringLiteral("P1")}, QStringLiteral("01"), QStringLiteral("23"), QString()},
    };
    // Each case replaces the partner list and the filing kind, then expects a pass exactly when no
    // message is shown. A blank partner id gives the initialization-file message, not the
    // no-investor one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        std::vector<common::TPartner> partners;
        for (const QString &id : c.partners) {
            common::TPartner p;
            p.RTN_ID = id;
            partners.push_back(p);
        }
        trans->SetPartnerInfo(partners);
        trans->GRDZHHHQYGRSDSLX = c.kind;
        dialogs.clear();
        EXPECT_EQ(runner.fCheckCSHData(trans.get(), QStringLiteral("05"), c.type), c.message.isEmpty());
        EXPECT_EQ(dialogs.lastMessage(), c.message);
    }
}

class ExistData : public CheckRunner {
protected:
    // Stores a declaration head for tax kind 51 with the fixture's taxpayer and batch, under the
    // given id and levy type.
    void header(const QString &dtid, const QString &type) {
        exec(QStringLiteral("insert into D_TAXKIND (DT_ID,BTK_ID,RTP_ID,DT_LEVYTYPE,DT_BANCHID,UPLOADFILE) values "
                            "(:ID,'51',:RTP,:TYPE,:B,'x.dat')"),
             {{QStringLiteral("ID"), dtid}, {QStringLiteral("RTP"), bt::kTaxpayer}, {QStringLiteral("TYPE"), type},
              {QStringLiteral("B"), bt::kBatch}});
    }
    // Clears dialogs first, so lastMessage refers only to this check.
    bool check(const QString &type, const QString &dtid) {
        dialogs.clear();
        return TCheckCell().fCheckExistData(trans.get(), QStringLiteral("51"), type, dtid);
    }
};

// An id with no head row fails with the query error. Type 34 needs nothing beyond its head to
// pass.
TEST_F(ExistData, MissingDeclarationAndKindsWithoutChecks) {
    EXPECT_FALSE(check(QStringLiteral("13"), QStringLiteral("nope")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("申报数据查询错误"));
    header(QStringLiteral("D34"), QStringLiteral("34"));
    EXPECT_TRUE(check(QStringLiteral("34"), QStringLiteral("D34")));
    // Prepayment type B with a matching pure-profit flag ends before reading the prepayment row.
    header(QStringLiteral("D38"), QStringLiteral("38"));
    trans->SetCYL(QStringLiteral("1"));
    EXPECT_TRUE(check(QStringLiteral("38"), QStringLiteral("D38")));
    trans->SetCYL(QStringLiteral("0"));
    EXPECT_FALSE(check(QStringLiteral("38"), QStringLiteral("D38")));
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("您的企业所得税预缴申报方式")));
}

// Each case restores the setting the previous one changed, except at the end. There the branch
// flag is still "02" when CYL becomes "1", yet the message concerns the filing method, so CYL is
// compared before the branch flag.
TEST_F(ExistData, AnnualSettlementComparesTheStoredSettings) {
    header(QStringLiteral("D13"), QStringLiteral("13"));
    exec(QStringLiteral("insert into D_ENTERPRISEA (DT_ID,DEA_XZ,DH_QYSDSSBFS,EXIST_FZJG) values ('D13',1,1,'01')"));
    trans->SetCYL(QStringLiteral("0"));
    trans->Setqysdshjlx(1);
    trans->Setqysdssblx(1);
    trans->SetEXISTFZJG(QStringLiteral("01"));
    EXPECT_TRUE(check(QStringLiteral("13"), QStringLiteral("D13")));

    trans->Setqysdshjlx(2);
    EXPECT_FALSE(check(QStringLiteral("13"), QStringLiteral("D13")));
    EXPECT_EQ(dialogs.lastMessage(),
              QStringLiteral("您设定的企业所得税汇缴报表类型和您录入的企业所得税汇缴报表类型不同请您重新设定您的报表类型"));
    trans->Setqysdshjlx(1);
    trans->SetEXISTFZJG(QStringLiteral("02"));
    EXPECT_FALSE(check(QStringLiteral("13"), QStringLiteral("D13")));
    EXPECT_EQ(dialogs.lastMessage(),
              QStringLiteral("您的【是否存在跨省市分支机构】被更改请您在【申报数据查询】处删除本次申报重新录入"));
    trans->SetCYL(QStringLiteral("1"));
    EXPECT_FALSE(check(QStringLiteral("13"), QStringLiteral("D13")));
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("您的企业所得税汇缴申报方式")));
    trans->SetCYL(QString());
    EXPECT_FALSE(check(QStringLiteral("13"), QStringLiteral("D13")));
    EXPECT_EQ(dialogs.lastMessage(), trans->GetQYMC() + QStringLiteral("不能申报企业所得税汇缴"));
}

TEST_F(ExistData, PrepaymentComparesFlagsDatesAndBranchLists) {
    header(QStringLiteral("D37"), QStringLiteral("37"));
    exec(QStringLiteral("insert into D_ENTERPRISECZ (DT_ID,SDSSBBZ,qysdssblx,EXIST_FZJG,ZBTAX_DATE) values "
                        "('D37','1',1,'01','2009-05-20')"));
    exec(QStringLiteral("insert into D_ENTERPRISEFZJG (DT_ID,IDENTIFYID,RTP_NAME) values ('D37','B1','一分公司'),('D37','B2','二分公司')"));
    trans->SetCYL(QStringLiteral("0"));
    trans->SetSDSYJBZ(QStringLiteral("1"));
    trans->Setqysdssblx(1);
    trans->SetEXISTFZJG(QStringLiteral("01"));
    trans->SetRtaxPayerDate(QStringLiteral("2009-05-01 08:00:00"));
    trans->SubOrgs = {{QStringLiteral("B2"), QStringLiteral("二分公司")}, {QStringLiteral("B1"), QStringLiteral("一分公司")}};
    // SubOrgs lists the branches in the reverse of their stored order and still passes, so branch
    // lists are compared without regard to order.
    EXPECT_TRUE(check(QStringLiteral("37"), QStringLiteral("D37"))) << dialogs.lastMessage().toStdString();

    trans->SubOrgs.pop_back();
    EXPECT_FALSE(check(QStringLiteral("37"), QStringLiteral("D37")));
    EXPECT_EQ(dialogs.lastMessage(),
              QStringLiteral("企业所得税预缴：您的【总分支机构信息】被更改请您在【申报数据查询】处删除本次申报重新录入"));
    // The branch list is still one short here, yet the date message wins: a registration date
    // after the stored 2009-05-20 is checked before the branch list. The same reasoning shows the
    // prepayment flag is checked before both.
    trans->SetRtaxPayerDate(QStringLiteral("2009-05-21 00:00:00"));
    EXPECT_FALSE(check(QStringLiteral("37"), QStringLiteral("D37")));
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("您已重新导入初始化文件")));
    trans->SetSDSYJBZ(QStringLiteral("2"));
    EXPECT_FALSE(check(QStringLiteral("37"), QStringLiteral("D37")));
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("您的【预缴方式】被更改")));
}

TEST_F(ExistData, LiquidationComparesFilingKindAndBranchFlag) {
    header(QStringLiteral("D61"), QStringLiteral("61"));
    trans->SetCYL(QStringLiteral("1"));
    // Without a liquidation row the check fails with the look-up error. With stored type 2
    // matching qysdssblx 2 and equal branch flags, it passes.
    EXPECT_FALSE(check(QStringLiteral("61"), QStringLiteral("D61")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("企业所得税清算流水记录查询错误"));
    exec(QStringLiteral("insert into D_ENTERPRISEQS (DT_ID,QEQS_RTP_TYPE,EXIST_FZJG) values ('D61',2,'01')"));
    trans->Setqysdssblx(2);
    trans->SetEXISTFZJG(QStringLiteral("01"));
    EXPECT_TRUE(check(QStringLiteral("61"), QStringLiteral("D61")));
    trans->SetEXISTFZJG(QStringLiteral("02"));
    EXPECT_FALSE(check(QStringLiteral("61"), QStringLiteral("D61")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("您的【是否存在跨省市】被更改请您在【申报数据查询】处删除本次申报重新录入"));
}

// Each record the check reads, unreadable: the check says that look-up's failure and its cause,
// never a verdict ("被更改…删除本次申报重新录入") the data did not give.
TEST_F(ExistData, ARecordThatCannotBeReadIsSaidWithItsCause) {
    header(QStringLiteral("D13"), QStringLiteral("13"));
    exec(QStringLiteral("insert into D_ENTERPRISEA (DT_ID,DEA_XZ,DH_QYSDSSBFS,EXIST_FZJG) values ('D13',1,1,'01')"));
    header(QStringLiteral("D37"), QStringLiteral("37"));
    exec(QStringLiteral("insert into D_ENTERPRISECZ (DT_ID,SDSSBBZ,qysdssblx,EXIST_FZJG,ZBTAX_DATE) values "
                        "('D37','1',1,'01','2009-05-20')"));
    exec(QStringLiteral("insert into D_ENTERPRISEFZJG (DT_ID,IDENTIFYID,RTP_NAME) values ('D37','B1','一分公司')"));
    header(QStringLiteral("D61"), QStringLiteral("61"));
    exec(QStringLiteral("insert into D_ENTERPRISEQS (DT_ID,QEQS_RTP_TYPE,EXIST_FZJG) values ('D61',1,'01')"));
    trans->SetCYL(QStringLiteral("0"));
    trans->Setqysdshjlx(1);
    trans->SetSDSYJBZ(QStringLiteral("1"));
    trans->Setqysdssblx(1);
    trans->SetEXISTFZJG(QStringLiteral("01"));
    trans->SetRtaxPayerDate(QStringLiteral("2009-05-01 08:00:00"));
    trans->SubOrgs = {{QStringLiteral("B1"), QStringLiteral("一分公司")}};
    // All three declarations are first shown to pass, so each failure below can come only from the
    // injected fault.
    for (const char *type : {"13", "37", "61"})
        ASSERT_TRUE(check(QString::fromLatin1(type), QStringLiteral("D") + QString::fromLatin1(type)))
            << type << dialogs.lastMessage().toStdString();

    using qx::testing::DatabaseFault;
    // Makes a callable for one type that expects the check to fail and returns the dialogs it
    // showed.
    const auto checking = [&](const char *type) {
        return [this, type] {
            EXPECT_FALSE(check(QString::fromLatin1(type), QStringLiteral("D") + QString::fromLatin1(type)));
            return dialogs.messages();
        };
    };
    // Each row pairs a query fragment to fail with the message expected. Both prepayment reads
    // share one message, as the flags and the branches belong to the same prepayment record.
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("declaration"), DatabaseFault::Locked, QStringLiteral("from D_TAXKIND where"),
         QStringLiteral("申报数据查询错误"), nullptr, checking("13")},
        {QStringLiteral("settlement"), DatabaseFault::Locked, QStringLiteral("from D_ENTERPRISEA"),
         QStringLiteral("企业所得税申报流水记录查询错误"), nullptr, checking("13")},
        {QStringLiteral("prepayment"), DatabaseFault::Locked, QStringLiteral("from D_ENTERPRISECZ"),
         QStringLiteral("企业所得税预缴流水记录查询错误"), nullptr, checking("37")},
        {QStringLiteral("prepayment's branches"), DatabaseFault::Locked, QStringLiteral("from D_ENTERPRISEFZJG"),
         QStringLiteral("企业所得税预缴流水记录查询错误"), nullptr, checking("37")},
        {QStringLiteral("liquidation"), DatabaseFault::Locked, QStringLiteral("from D_ENTERPRISEQS"),
         QStringLiteral("企业所得税清算流水记录查询错误"), nullptr, checking("61")},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
}
