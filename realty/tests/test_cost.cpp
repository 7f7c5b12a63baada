// The cost declaration: the template and its position map agree with the items the form reads,
// the subtotals follow the item numbering, and the form fills the history, declares once and
// stores what the bureau accepted.
#include "excel_fixture.h"

#include "qx/ProgramFolder.h"
#include "qx/cell/SheetOps.h"
#include "qx/cell/Style.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/RealtyStore.h"
#include "qx/realty/RealCost.h"
#include "qx/testing/Faults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPushButton>

#include <cerrno>
#include <map>
#include <optional>
#include <set>

using namespace qx::realty;
using qx::common::REALTY_COST;

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
QString name(const CostItem &i) { return QLatin1String(i.name); }

// The subtotals by item number: each computed item and the items it adds up.
const std::map<int, std::vector<int>> kSums{
    {3, {1, 2}},
    {10, {4, 5, 6, 7, 8, 9}},
    {19, {11, 12, 13, 14, 15, 16, 17, 18}},
    {24, {20, 21, 22, 23}},
    {36, {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}},
    {51, {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50}},
    {61, {52, 53, 54, 55, 56, 57, 58, 59, 60}},
    {62, {3, 10, 19, 24, 36, 51}},
    {63, {62, 61}},
};
}  // namespace

class CostTemplateTest : public RealtyExchangeFixture {};

TEST_F(CostTemplateTest, ThePositionMapNamesEveryItemOnTheCellsTheTemplateFills) {
    qx::cell::WorkbookOps book;
    ASSERT_EQ(book.OpenFile(qx::programPath(QStringLiteral("cll/d_realty_cost.cll")), QString()), 1);
    qx::common::TCellPos pos(QStringLiteral("d_realty_cost.xml"), &book);
    std::set<std::pair<int, int>> used;
    auto at = [&](const QString &n, int &col, int &row) {
        int sheet = -1;
        EXPECT_TRUE(pos.GetPos(n, col, row, sheet)) << n.toStdString();
        EXPECT_EQ(sheet, 0) << n.toStdString();
        EXPECT_TRUE(used.insert({col, row}).second) << n.toStdString() << " shares its cell";
    };
    std::set<int> numbers;
    for (const CostItem &item : costItems()) {
        SCOPED_TRACE(item.name);
        numbers.insert(item.number);
        int col = 0, row = 0;
        at(name(item), col, row);
        // The row's number column carries the item's number.
        EXPECT_EQ(book.GetCellString(1, row, 0), QString::number(item.number));
        if (item.computed) {
            EXPECT_FALSE(book.GetFormula(col, row, 0).isEmpty());
            EXPECT_EQ(kSums.count(item.number), 1u);
        } else {
            EXPECT_EQ(book.GetCellInput(col, row, 0), qx::cell::InputType::Editable);
            int tcol = 0, trow = 0;
            at(QStringLiteral("t") + name(item), tcol, trow);
            EXPECT_EQ(trow, row);
            EXPECT_NE(book.GetCellInput(tcol, trow, 0), qx::cell::InputType::Editable);
        }
    }
    EXPECT_EQ(numbers.size(), 63u);
    for (const char *caption : kCostCaptionCells) {
        int col = 0, row = 0;
        at(QLatin1String(caption), col, row);
    }
}

TEST_F(CostTemplateTest, TheSubtotalsFollowTheItemNumbering) {
    qx::cell::WorkbookOps book;
    ASSERT_EQ(book.OpenFile(qx::programPath(QStringLiteral("cll/d_realty_cost.cll")), QString()), 1);
    qx::common::TCellPos pos(QStringLiteral("d_realty_cost.xml"), &book);
    // Item k gets the amount k (distinct, so a wrong row in a sum shows).
    std::map<int, double> value;
    for (const CostItem &item : costItems())
        if (!item.computed) {
            value[item.number] = item.number * 1.25;
            pos.SetCellDouble(name(item), value[item.number]);
        }
    book.CalculateAll();
    for (const auto &[total, parts] : kSums) {  // in increasing order: parts are known first
        double sum = 0;
        for (int p : parts) sum += value.at(p);
        value[total] = sum;
    }
    for (const CostItem &item : costItems())
        if (item.computed) {
            EXPECT_DOUBLE_EQ(pos.GetCellDouble(name(item)), value[item.number]) << item.name;
        }
}

class CostReportTest : public RealtyExchangeFixture {
protected:
    void SetUp() override {
        RealtyExchangeFixture::SetUp();
        rights.SetUSERID(QStringLiteral("B0001"));
        record = std::make_shared<REALTY_COST>();
        record->RRIR_ID = QStringLiteral("XM0001");
        record->RRIR_NAME = s("滨江花园");
        record->BEGINDATE = QStringLiteral("2011-01-01");
        record->ENDDATE = QStringLiteral("2011-03-31");
        for (int i = 0; i < REALTY_COST::ItemCount; ++i) record->ITEMVALUES << QString::number(100 + i) + QStringLiteral(".00");
        for (int i = 0; i < REALTY_COST::HistoryCount; ++i) record->HISVALUES << QString::number(i) + QStringLiteral(".50");
    }
    void TearDown() override {
        form.reset();
        RealtyExchangeFixture::TearDown();
    }
    void open() {
        form = std::make_unique<Tfm_RealtyCostReport>(nullptr, trans.get(), &rights);
        form->SetCostRecord(record);
        form->PsetFormInit();
    }
    double cell(const QString &n) { return form->CellPos->GetCellDouble(n); }

    qx::common::TUserRight rights;
    std::shared_ptr<REALTY_COST> record;
    std::unique_ptr<Tfm_RealtyCostReport> form;
};

TEST_F(CostReportTest, OpensWithTheCaptionTheTaxpayerAndTheEarlierAmounts) {
    open();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(form->CellPos->GetCellString(QStringLiteral("sbsqcaption")), s("报表所属期间：2011年01月至2011年03月"));
    EXPECT_EQ(form->CellPos->GetCellString(QStringLiteral("rtpname")), s("示范房地产开发有限公司"));
    EXPECT_EQ(form->CellPos->GetCellString(QStringLiteral("rtpidentifyid")), QStringLiteral("330100000000001"));
    EXPECT_EQ(form->CellPos->GetCellString(QStringLiteral("rririd")), QStringLiteral("XM0001"));
    EXPECT_EQ(form->CellPos->GetCellString(QStringLiteral("rrirname")), s("滨江花园"));
    // Repeat flag clear: the earlier amounts are the item values themselves.
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("tdrc1zfdtdcrj")), 100);
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("tdrc60qtfsdjjfy")), 153);
    qx::testing::screenshot(form.get(), QStringLiteral("realty_cost_report"));
    EXPECT_FALSE(form->tbPrint->isVisible());
    EXPECT_FALSE(form->tbcheck->isVisible());
    EXPECT_TRUE(form->btnSave->isVisible());
}

TEST_F(CostReportTest, ARepeatedPeriodShowsTheAmountsLessThoseOfTheDeclarationItReplaces) {
    record->REPEATFLAG = 1;
    open();
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("tdrc1zfdtdcrj")), 99.5);
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("tdrc60qtfsdjjfy")), 153 - 53.5);
}

// A template that does not open ends the initialisation with its message and cause; the empty
// form stays, and nothing on it can be declared (every amount would be sent as 0).
TEST_F(CostReportTest, AMissingTemplateEndsTheInitialisationWithItsMessage) {
    const auto before = realty->costs(QStringLiteral("XM0001"));
    QFile::remove(qx::programPath(QStringLiteral("cll/d_realty_cost.cll")));
    open();
    EXPECT_EQ(dialogs.messages(), QStringList{s("加载数据模板错误【d_realty_cost.cll】\n原因：文件不存在")});
    ASSERT_FALSE(dialogs.records().empty());
    EXPECT_EQ(dialogs.records().back().title, s("系统信息"));
    EXPECT_TRUE(form->Cell_BB->GetFileName().isEmpty());
    EXPECT_TRUE(form->opened());
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_EQ(realty->costs(QStringLiteral("XM0001")).size(), before.size());
}

// Without its position map every amount would read 0 and the bureau would hold zeros: the form
// says which file and why, and does not open, whether the map is gone or may not be read.
TEST_F(CostReportTest, APositionMapThatCannotBeReadStopsTheOpeningWithItsCause) {
    const auto before = realty->costs(QStringLiteral("XM0001"));
    const QString map = qx::programPath(QStringLiteral("cellpos/d_realty_cost.xml"));
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "refused");
        dialogs.clear();
        std::optional<qx::testing::FileFault> refused;
        if (removed) {
            ASSERT_TRUE(QFile::remove(map));
        } else {
            refused.emplace(qx::FileStep::Read, EACCES, QStringLiteral("d_realty_cost.xml"));
        }
        open();
        if (refused) {
            EXPECT_EQ(refused->hits(), 1);
        }
        refused.reset();
        EXPECT_EQ(dialogs.messages(), QStringList{s("加载数据位置文件错误【d_realty_cost.xml】\n原因：") +
                                                  s(removed ? "文件不存在" : "没有读取权限")});
        EXPECT_FALSE(form->opened());
        EXPECT_FALSE(form->btnSave->isEnabled());
        EXPECT_TRUE(form->Cell_BB->GetFileName().isEmpty());
    }
    EXPECT_EQ(realty->costs(QStringLiteral("XM0001")).size(), before.size());
}

TEST_F(CostReportTest, SavingDeclaresThePeriodOnceAndStoresWhatTheBureauAccepted) {
    open();
    form->CellPos->SetCellDouble(QStringLiteral("drc1zfdtdcrj"), 1000);
    form->CellPos->SetCellDouble(QStringLiteral("drc2cfdjkje"), 234.5);
    form->CellPos->SetCellDouble(QStringLiteral("drc52glrygz"), 10);
    dialogs.queueButton(qx::ui::No);
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), s("确定要申报2011-01-01至2011-03-31的成本费用吗?"));
    EXPECT_TRUE(form->btnSave->isEnabled());  // declined: nothing happened
    EXPECT_EQ(realty->costs(QStringLiteral("XM0001")).size(), 1u);

    dialogs.queueButton(qx::ui::Yes);
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), s("申报成功！"));
    EXPECT_EQ(dialogs.records().back().title, s("系统消息"));
    EXPECT_FALSE(form->btnSave->isEnabled());
    // The bureau holds the declaration, with the subtotals the template computed.
    const auto costs = realty->costs(QStringLiteral("XM0001"));
    ASSERT_EQ(costs.size(), 1u);  // the sample quarter, replaced
    EXPECT_EQ(costs[0].userId, QStringLiteral("B0001"));
    EXPECT_EQ(costs[0].items[0], QStringLiteral("1000.00"));
    EXPECT_EQ(costs[0].items[54], QStringLiteral("1234.50"));  // drc3xj
    EXPECT_EQ(costs[0].items[62], QStringLiteral("1244.50"));  // drc63cbfyzj
    // Kept locally: the wizard finds the period among the earlier declarations.
    const auto his = qx::common::TInvoiceCommonClass::getRrirIdHisData(QStringLiteral("XM0001"));
    ASSERT_TRUE(his->HISLIST.has_value());
    ASSERT_EQ(his->HISLIST->size(), 1u);
    EXPECT_EQ((*his->HISLIST)[0].BEGINDATE, QStringLiteral("2011-01-01"));
    EXPECT_EQ(his->ITEMVALUES[62], QStringLiteral("1244.50"));
}

// The bureau accepted the declaration but it could not be kept here: no "申报成功！", the failure
// said with its cause; the cost history the project's download asks for brings it back.
TEST_F(CostReportTest, ADeclarationTheBureauHoldsButThatIsNotKeptHereIsNoSuccess) {
    open();
    form->CellPos->SetCellDouble(QStringLiteral("drc1zfdtdcrj"), 1000);
    dialogs.queueButton(qx::ui::Yes);
    {
        qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("R_REALTYCOST"));
        form->btnSaveClick();
        EXPECT_GE(full.hits(), 1);
    }
    EXPECT_FALSE(dialogs.messages().contains(s("申报成功！")));
    EXPECT_EQ(dialogs.lastMessage(), s("税务机关已接收本次申报，但本地保存申报记录失败，请重新下载该项目信息！\n原因：磁盘空间不足"));
    EXPECT_FALSE(form->btnSave->isEnabled());
    const auto costs = realty->costs(QStringLiteral("XM0001"));
    ASSERT_EQ(costs.size(), 1u);
    EXPECT_EQ(costs[0].items[0], QStringLiteral("1000.00"));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select count(*) from R_REALTYCOST")).toInt(), 0);

    auto report = qx::common::T_ReportFactory::GetReport(QStringLiteral("A137"), trans.get());
    auto *a137 = dynamic_cast<qx::common::TReport_A137 *>(report.get());
    ASSERT_NE(a137, nullptr);
    ASSERT_TRUE(qx::common::TRealtyStore::SendReport137(*a137, QStringLiteral("XM0001")));
    const auto his = qx::common::TInvoiceCommonClass::getRrirIdHisData(QStringLiteral("XM0001"));
    ASSERT_TRUE(his->HISLIST.has_value());
    EXPECT_EQ((*his->HISLIST)[0].BEGINDATE, QStringLiteral("2011-01-01"));
    EXPECT_EQ(his->ITEMVALUES[0], QStringLiteral("1000.00"));
}

TEST_F(CostReportTest, ARefusalIsShownChangesNothingAndTheButtonStaysOff) {
    record->RRIR_ID = QStringLiteral("XM9999");  // unknown at the bureau
    open();
    dialogs.queueButton(qx::ui::Yes);
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), s("保存失败,错误原因:[10000010]项目不存在"));
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_FALSE(qx::common::TInvoiceCommonClass::getRrirIdHisData(QStringLiteral("XM9999"))->HISLIST.has_value());
    // Without the taxpayer's key the exchange does not start.
    key = QStringLiteral("NG");
    dialogs.clear();
    EXPECT_FALSE(form->SaveData());
    EXPECT_EQ(dialogs.lastMessage(), s("获取报文信息失败:请插入KEY!"));
}
