// The head office's allocation of its branches' income tax: the ratios and taxes, who may keep
// the table, its file, and the share read from the income-tax return file.
#include "GridFixture.h"

#include "qx/business/Allocation.h"
#include "qx/common/ConvertError.h"
#include "qx/testing/Faults.h"

#include <QDateEdit>
#include <QLabel>
#include <QToolButton>

#include <cerrno>
#include <tuple>

using namespace qx;
using namespace qx::business;

using Totals = std::vector<std::array<QString, 3>>;

TEST(BranchAllocation, RatiosAndTaxesWithTheLastBranchTakingTheRemainder) {
    const BranchAllocation two = allocateBranches({{"300", "50", "0"}, {"100", "50", "100"}}, "1000");
    EXPECT_EQ(two.ratios, (std::vector<QString>{"43.75", "56.25"}));
    EXPECT_EQ(two.taxes, (std::vector<QString>{"437.50", "562.50"}));
    const BranchAllocation three = allocateBranches({{"1", "1", "1"}, {"1", "1", "1"}, {"1", "1", "1"}}, "100");
    EXPECT_EQ(three.ratios, (std::vector<QString>{"33.33", "33.33", "33.34"}));
    EXPECT_EQ(three.taxes, (std::vector<QString>{"33.33", "33.33", "33.34"}));
    // Incomes 9 and 209, equal wages and assets: 9/218 × 35 + 17.5 + 15 = 33.9449…, so 33.94, and
    // 33.94% of the share: 339.40 of 1000, 339,400.00 of 1,000,000.
    for (const auto &[share, first, last] : {std::tuple{"1000", "339.40", "660.60"},
                                             std::tuple{"1000000", "339400.00", "660600.00"}}) {
        const BranchAllocation a = allocateBranches({{"9", "40", "7"}, {"209", "40", "7"}}, share);
        EXPECT_EQ(a.ratios, (std::vector<QString>{"33.94", "66.06"})) << share;
        EXPECT_EQ(a.taxes, (std::vector<QString>{first, last})) << share;
    }
    const BranchAllocation one = allocateBranches({{"0", "0", "0"}}, "1234.5");
    EXPECT_EQ(one.ratios, std::vector<QString>{"100.00"});
    EXPECT_EQ(one.taxes, std::vector<QString>{"1234.50"});
}

// A tax is the share times the ratio as written, divided by 100, exact and rounded once: with
// shares of twelve digits and their cents the product has eighteen significant digits, and decided
// on fifteen (a double's) the first three would come out a cent high. Each first branch holds the
// same fraction of every factor, so that its ratio is that fraction in percent.
TEST(BranchAllocation, TaxesOfLargeSharesAreExactAndRoundedOnce) {
    const struct {
        const char *share, *first, *rest;   // the branches' totals (each factor alike)
        const char *ratio, *tax, *lastTax;
    } cases[] = {
        // 786572737178.77 × 31.49 / 100 = 247691754937.594673
        {"786572737178.77", "3149", "6851", "31.49", "247691754937.59", "538880982241.18"},
        // 205998964857.21 × 68.65 / 100 = 141418289374.474665
        {"205998964857.21", "6865", "3135", "68.65", "141418289374.47", "64580675482.74"},
        // 773155916862.55 × 89.84 / 100 = 694603275709.31492
        {"773155916862.55", "8984", "1016", "89.84", "694603275709.31", "78552641153.24"},
        // 949039609528.57 × 33.33 / 100 = 316314901855.872381
        {"949039609528.57", "3333", "6667", "33.33", "316314901855.87", "632724707672.70"},
        // 2469135802.01 × 50 / 100 = 1234567901.005, a tie: away from zero
        {"2469135802.01", "1", "1", "50.00", "1234567901.01", "1234567901.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.share);
        const QString f = QString::fromLatin1(c.first), r = QString::fromLatin1(c.rest);
        const BranchAllocation a = allocateBranches(Totals{{f, f, f}, {r, r, r}}, QString::fromLatin1(c.share));
        ASSERT_EQ(a.ratios.size(), 2u);
        EXPECT_EQ(a.ratios[0], QLatin1String(c.ratio));
        EXPECT_EQ(a.taxes[0], QLatin1String(c.tax));
        EXPECT_EQ(a.taxes[1], QLatin1String(c.lastTax));
    }
    EXPECT_THROW(allocateBranches(Totals{{"1", "x", "1"}, {"1", "1", "1"}}, "1000"), common::ConvertError);
}

// With more than one branch, a factor whose total over the branches is 0 leaves every branch's
// division by that total without a value: no ratio or tax is computed, and the factors are named.
TEST(BranchAllocation, AFactorOfTotalZeroComputesNoRatio) {
    struct Case {
        const char *what;
        Totals totals;
        QStringList zero;
    } cases[] = {
        {"assets 0", {{"300", "50", "0"}, {"100", "50", "0"}}, {QStringLiteral("资产总额")}},
        {"wages only", {{"0", "5", ""}, {"0", "15", "."}}, {QStringLiteral("收入总额"), QStringLiteral("资产总额")}},
        {"income 0", {{"0", "10", "1"}, {"0", "30", "1"}}, {QStringLiteral("收入总额")}},
        {"all 0", {{"0", "0", "0"}, {"0", "0", "0"}}, {QStringLiteral("收入总额"), QStringLiteral("工资总额"), QStringLiteral("资产总额")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BranchAllocation a = allocateBranches(c.totals, "1000");
        EXPECT_TRUE(a.ratios.empty());
        EXPECT_TRUE(a.taxes.empty());
        EXPECT_EQ(a.zeroFactors, c.zero);
    }
    EXPECT_EQ(allocateBranches({{"300", "50", "0"}, {"100", "50", "0"}}, "1000").note(),
              QStringLiteral("各分支机构资产总额合计为0，无法计算分配比例，未填写分配比例和分配税额"));
    EXPECT_TRUE(allocateBranches({{"300", "50", "1"}, {"100", "50", "0"}}, "1000").note().isEmpty());
}

class Allocation : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        trans->SetCYL(QStringLiteral("0"));
        trans->Setqysdssblx(1);
        trans->SetSWDJZH(QStringLiteral("330100000000001"));
        QStringList qysds;
        for (int i = 0; i < 60; ++i) qysds << QString::number(i);
        qysds[23] = QStringLiteral("800");
        qysds[47] = QStringLiteral("1000");
        writeOut(QStringLiteral("qysds20095.dat"), qysds);
    }
    TFrm_HZNSFZJG *open() {
        auto *f = new TFrm_HZNSFZJG(nullptr, trans.get());
        forms << f;
        f->resize(1280, 760);
        f->show();   // the first showing activates the form
        return f;
    }
    void addBranch(TFrm_HZNSFZJG *f, const QString &id, const QString &name, const QStringList &totals) {
        f->ToolButton1Click();
        const int r = f->tgfzjg->rowCount();
        type(f->tgfzjg, 1, r, id);
        type(f->tgfzjg, 2, r, name);
        for (int c = 0; c < totals.size(); ++c) type(f->tgfzjg, 3 + c, r, totals[c]);
    }
};

TEST_F(Allocation, TwoBranchesAllocateSaveAndLoad) {
    auto *f = open();
    EXPECT_TRUE(f->btnSave->isEnabled());
    EXPECT_EQ(f->headCell(1), QStringLiteral("330100000000001"));
    EXPECT_EQ(f->headCell(7), QStringLiteral("1000"));   // the 48th line without the prepayment flag
    addBranch(f, QStringLiteral("330100000000002"), QStringLiteral("杭州分公司"), {"300", "50", "0"});
    addBranch(f, QStringLiteral("330100000000003"), QStringLiteral("宁波分公司"), {"100", "50", "100"});
    EXPECT_EQ(f->branchCell(6, 1), QStringLiteral("350.00"));
    EXPECT_EQ(f->branchCell(7, 1), QStringLiteral("43.75"));
    EXPECT_EQ(f->branchCell(8, 1), QStringLiteral("437.50"));
    EXPECT_EQ(f->branchCell(7, 2), QStringLiteral("56.25"));
    EXPECT_EQ(f->branchCell(8, 2), QStringLiteral("562.50"));

    // The period and the ratios' validity must each span more than one day.
    f->dtfpblqr->setDate(QDate(2009, 1, 1));
    f->dtfpblzr->setDate(QDate(2009, 12, 31));
    f->dtZR->setDate(f->dtqr->date());
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("申报所属期止日必须大于申报所属期起日!")});
    f->dtZR->setDate(QDate(2009, 5, 31));
    // A figure that is no number is refused with what the cell holds as its cause, nothing saved.
    f->setBranchCell(4, 2, QStringLiteral("5O"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("无效的数字,请重新输入\n原因：“5O”不是有效的数字")});
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("HZNSFZJG20095.dat"))));
    f->setBranchCell(4, 2, QStringLiteral("50"));
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    EXPECT_EQ(lines(out(QStringLiteral("HZNSFZJG20095.dat")), "\n"),
              (QStringList{"#Q1001,20090501,20090531,20090101,20091231,330100000000001,泽尔巴测试商贸有限公司,,,,,1000",
                           "*330100000000002,杭州分公司,300,50,0,350.00,0.4375,437.50",
                           "*330100000000003,宁波分公司,100,50,100,250.00,0.5625,562.50"}));

    auto *again = open();
    ASSERT_EQ(again->tgfzjg->rowCount(), 2);
    EXPECT_EQ(again->branchCell(7, 1), QStringLiteral("43.75"));
    EXPECT_EQ(again->dtfpblzr->date(), QDate(2009, 12, 31));
    shot(again, QStringLiteral("grid_allocation"));

    // The totals are exact sums of the amounts as typed, of sixteen digits as of fewer:
    // 8023017454213.56 + 6389702985107.02 + 6349177932084.76 = 20761898371405.34.
    const QStringList figures{"8023017454213.56", "6389702985107.02", "6349177932084.76"};
    for (int c = 3; c <= 5; ++c) type(again->tgZJG, c, 1, figures[c - 3]);
    EXPECT_EQ(again->headCell(6), QStringLiteral("20761898371405.34"));
    for (int c = 3; c <= 5; ++c) type(again->tgfzjg, c, 1, figures[c - 3]);
    EXPECT_EQ(again->branchCell(6, 1), QStringLiteral("20761898371405.34"));
}

// A save whose file took its place before the disk refused its folder's sync has landed: the form
// says its success with the doubt about the disk beside it, never a failed save, and the table
// opened again shows the amounts saved.
TEST_F(Allocation, AFileThatLandedBeforeItsFolderSyncWasRefusedIsSavedWithTheDoubt) {
    auto *f = open();
    addBranch(f, QStringLiteral("330100000000002"), QStringLiteral("杭州分公司"), {"300", "50", "0"});
    addBranch(f, QStringLiteral("330100000000003"), QStringLiteral("宁波分公司"), {"100", "50", "100"});
    f->dtfpblqr->setDate(QDate(2009, 1, 1));
    f->dtfpblzr->setDate(QDate(2009, 12, 31));
    f->btnSaveClick();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    type(f->tgfzjg, 5, 1, QStringLiteral("100"));
    EXPECT_EQ(f->branchCell(7, 1), QStringLiteral("58.75"));
    dialogs.clear();
    {
        const qx::testing::FileFault refused(FileStep::Sync, ENOSPC, outDir() + QLatin1Char('/'));
        f->btnSaveClick();
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("保存成功!\n数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘空间不足")});
    auto *again = open();
    ASSERT_EQ(again->tgfzjg->rowCount(), 2);
    EXPECT_EQ(again->branchCell(5, 1), QStringLiteral("100"));
    EXPECT_EQ(again->branchCell(7, 1), QStringLiteral("58.75"));
    EXPECT_EQ(again->branchCell(8, 2), QStringLiteral("412.50"));
}

// Branches that hold no assets: no ratio or tax is computed, those of the earlier totals are
// emptied, and the form says which factor is 0; the table still saves, its ratio and tax fields
// empty. A comma in the taxpayer's registered name or in a branch's name is written as "，", so
// the file keeps its fields; the name reads the same when the table is opened again.
TEST_F(Allocation, AZeroFactorComputesNothingAndSaysWhyACommaInANameStillSaves) {
    trans->SetQYMC(QStringLiteral("Zelbar Trading Co., Ltd."));
    auto *f = open();
    addBranch(f, QStringLiteral("A1"), QStringLiteral("甲"), {"300", "50", "10"});
    addBranch(f, QStringLiteral("A2"), QStringLiteral("乙,丙"), {"100", "50", "10"});
    EXPECT_EQ(f->branchCell(7, 1), QStringLiteral("58.75"));   // 26.25 + 17.5 + 15
    EXPECT_TRUE(f->lblNote->isHidden());
    type(f->tgfzjg, 5, 1, QStringLiteral("0"));
    type(f->tgfzjg, 5, 2, QStringLiteral("0"));
    EXPECT_EQ(f->branchCell(6, 2), QStringLiteral("150.00"));
    for (int r = 1; r <= 2; ++r) {
        EXPECT_TRUE(f->branchCell(7, r).isEmpty()) << r;
        EXPECT_TRUE(f->branchCell(8, r).isEmpty()) << r;
    }
    EXPECT_FALSE(f->lblNote->isHidden());
    EXPECT_EQ(f->lblNote->text(), QStringLiteral("各分支机构资产总额合计为0，无法计算分配比例，未填写分配比例和分配税额"));
    f->dtfpblqr->setDate(QDate(2009, 1, 1));
    f->dtfpblzr->setDate(QDate(2009, 12, 31));
    f->dtqr->setDate(QDate(2009, 5, 1));
    f->dtZR->setDate(QDate(2009, 5, 31));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(lines(out(QStringLiteral("HZNSFZJG20095.dat")), "\n"),
              (QStringList{"#Q1001,20090501,20090531,20090101,20091231,330100000000001,Zelbar Trading Co.， Ltd.,,,,,1000",
                           "*A1,甲,300,50,0,350.00,,", "*A2,乙，丙,100,50,0,150.00,,"}));
    auto *again = open();
    ASSERT_EQ(again->tgfzjg->rowCount(), 2);
    EXPECT_EQ(again->branchCell(2, 2), QStringLiteral("乙，丙"));
    EXPECT_TRUE(again->branchCell(7, 1).isEmpty());
    EXPECT_EQ(again->headCell(2), QStringLiteral("Zelbar Trading Co.， Ltd."));
    // Assets again: the ratios are computed and the note goes.
    type(again->tgfzjg, 5, 1, QStringLiteral("10"));
    EXPECT_EQ(again->branchCell(7, 1), QStringLiteral("73.75"));   // 26.25 + 17.5 + 30
    EXPECT_EQ(again->branchCell(8, 2), QStringLiteral("262.50"));
    EXPECT_TRUE(again->lblNote->isHidden());
}

TEST_F(Allocation, OnlyAHeadOfficeWithoutThePureProfitRateMaySave) {
    trans->SetSDSYJBZ(QStringLiteral("1"));
    auto *f = open();
    EXPECT_EQ(f->headCell(7), QStringLiteral("800"));   // the 24th line with the prepayment flag
    for (auto [cyl, kind] : {std::pair{"1", 1}, std::pair{"0", 2}}) {
        trans->SetCYL(QString::fromLatin1(cyl));
        trans->Setqysdssblx(kind);
        EXPECT_FALSE(TFrm_HZNSFZJG::eligible(trans.get()));
        dialogs.clear();
        auto *g = open();
        EXPECT_FALSE(g->btnSave->isEnabled());
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("A类企业所得税申报表并且企业所得税申报类型设置成总机构才能使用本功能")});
    }
    // Without the income-tax return file the share stays empty.
    trans->SetCYL(QStringLiteral("0"));
    trans->Setqysdssblx(1);
    ASSERT_TRUE(QFile::remove(out(QStringLiteral("qysds20095.dat"))));
    dialogs.clear();
    auto *h = open();
    EXPECT_TRUE(h->headCell(7).isEmpty());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("填写该报表前必须填写企业所得税申报表")});
}

// Every value the table's file holds within a line's fields is read, the one after the last comma
// too, so that a save writes it back: a head line and a branch line that carry a field beyond
// their record keep the share and the tax, and the save writes the table's own fields.
TEST_F(Allocation, ASaveKeepsEveryValueItsFileHeld) {
    ASSERT_TRUE(QFile::remove(out(QStringLiteral("qysds20095.dat"))));   // the share is the table's own
    writeOut(QStringLiteral("HZNSFZJG20095.dat"),
             {QStringLiteral("#Q1001,20090501,20090531,20090101,20091231,330100000000001,N,10,20,30,60.00,1000,x"),
              QStringLiteral("*B1,甲,10,20,30,60.00,1.0000,1000.00,y")},
             "\n");
    auto *f = open();
    EXPECT_EQ(f->headCell(7), QStringLiteral("1000"));
    EXPECT_EQ(f->branchCell(8, 1), QStringLiteral("1000.00"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(lines(out(QStringLiteral("HZNSFZJG20095.dat")), "\n"),
              (QStringList{"#Q1001,20090501,20090531,20090101,20091231,330100000000001,N,10,20,30,60.00,1000",
                           "*B1,甲,10,20,30,60.00,1.0000,1000.00"}));
}

// The share is one line of the income-tax return's value file: a file that is there and does not
// reach that line whole stops the table with the file's name, before its save is offered.
TEST_F(Allocation, AnIncomeTaxFileShortOfTheShareStopsTheTable) {
    const QStringList lines47(47, QStringLiteral("1"));
    const QString damaged = QStringLiteral("，无法读取！\n原因：文件内容已损坏");
    const struct {
        const char *what;
        QByteArray bytes;
        QString said;
    } cases[] = {
        {"short of the share's line", gbkLines(QStringList(30, QStringLiteral("1")), "\r\n"),
         QStringLiteral("文件“qysds20095.dat”只有30行，少于应有的48行") + damaged},
        {"the share's line blank", gbkLines(lines47, "\r\n") + "\r\n", QStringLiteral("文件“qysds20095.dat”第48行没有数据") + damaged},
        {"cut inside the share's line", gbkLines(lines47, "\r\n") + "10", QStringLiteral("文件“qysds20095.dat”最后一行不完整") + damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFileAtomic(out(QStringLiteral("qysds20095.dat")), c.bytes));
        dialogs.clear();
        const auto *f = open();
        EXPECT_FALSE(f->isEnabled());
        EXPECT_EQ(dialogs.messages(), QStringList{c.said});
        EXPECT_EQ(bytesOf(out(QStringLiteral("qysds20095.dat"))), c.bytes);
    }
}
