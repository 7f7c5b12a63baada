// The grid returns through the declaration export: a business-tax return saved by its form travels
// in trans.dat at its line codes; the line codes the grid returns may use fit the export's rows.
#include "test_decl_export_fixture.h"

#include "qx/business/GridSupport.h"
#include "qx/business/SimpleReturns.h"
#include "qx/business/StampTax.h"
#include "qx/common/FileContainer.h"
#include "qx/main/DeclExportForm.h"
#include "qx/main/FormCatalogue.h"
#include "qx/testing/Faults.h"

using namespace qx::main;

class GridReturnExport : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        qx::common::GsSBRQ = QStringLiteral("20243");
        trans.ESaleNames = {QStringLiteral("服务业"), QStringLiteral("建筑业")};
        for (int i = 0; i < 7; ++i) trans.ESaleNames << QStringLiteral("////////");
        addBatch(batchId(), QStringLiteral("2024-03"), QStringLiteral("0"), QStringLiteral("2024-03-15"));
    }
    void TearDown() override {
        qx::common::GsSBRQ.clear();
        ExportFixture::TearDown();
    }
    // The current declaration export of the open batch, its container unpacked into `folder`.
    bool exportInto(const QString &folder) {
        auto exportForm = std::make_unique<TFrm_CurrentTransDataExp>(nullptr, nullptr, &rights, &trans);
        exportForm->setTargetFolder(target.path());
        dialogs.clear();
        exportForm->btnexpClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功！")});
        return qx::common::container::unpack(target.path() + QStringLiteral("/3301000001_trans.drg"), folder);
    }
    // The business-tax return opened from the catalogue, as the declaration panel opens it.
    qx::business::TFrm_YYSSB *openBusinessTax() {
        const qx::common::FormOpener *opener = formCatalogue().find(QStringLiteral("TFrm_YYSSB"));
        EXPECT_NE(opener, nullptr);
        qx::common::OpenState state;
        state.trans = &trans;
        auto *form = qobject_cast<qx::business::TFrm_YYSSB *>((*opener)(state));
        EXPECT_NE(form, nullptr);
        form->show();   // the first showing activates it
        return form;
    }
};

TEST_F(GridReturnExport, ABusinessTaxOfTwoItemsTravelsAtItsLineCodes) {
    trans.QYLX = QStringLiteral("1");
    trans.CYL = QStringLiteral("0");
    std::unique_ptr<qx::business::TFrm_YYSSB> form(openBusinessTax());
    ASSERT_EQ(form->rowCount(), 2);
    form->setCellText(3, 1, QStringLiteral("10000"));
    form->setCellText(4, 1, QStringLiteral("1500.5"));
    form->setCellText(3, 2, QStringLiteral("2000"));
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    EXPECT_TRUE(QFile::exists(outFolder + QStringLiteral("/yyssb20243.dat")));
    EXPECT_TRUE(QFile::exists(outFolder + QStringLiteral("/yyssb.dat")));

    QTemporaryDir unpacked;
    ASSERT_TRUE(exportInto(unpacked.path()));
    QStringList values = qx::gbk::decode(read(unpacked.filePath(QStringLiteral("trans.dat")))).split(QStringLiteral("\r\n"));
    values.removeLast();
    ASSERT_EQ(values.size(), kExportRows);
    const std::pair<int, const char *> rows[] = {{11, "0"},     {70, "20240301"}, {71, "20240331"}, {72, "10000"},
                                                 {73, "1500.5"}, {74, "2000"},     {75, "0"},        {89, "0"},
                                                 {520, "NZ"}};
    for (const auto &[row, value] : rows) EXPECT_EQ(values[row - 1], QString::fromUtf8(value)) << row;
}

// A return's file that is there and cannot be read stops the export: the opening says it with its
// cause, and the export says it again and writes nothing; the values are never built without it.
TEST_F(GridReturnExport, AReturnsFileThatCannotBeReadStopsTheExportWithItsCause) {
    writeOut(QStringLiteral("yyssb20243.dat"), {QStringLiteral("20240301"), QStringLiteral("20240331"), QStringLiteral("10")});
    writeOut(QStringLiteral("yyssb.dat"), {QStringLiteral("70"), QStringLiteral("71"), QStringLiteral("72")});
    const QString said = QStringLiteral("文件“yyssb20243.dat”无法读取！\n原因：没有读取权限");
    {
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("yyssb20243.dat"));
        EXPECT_THROW((void)buildExportValues(trans, QStringLiteral("20243"), currentExportKinds()), qx::ReadError);
        dialogs.clear();
        auto exportForm = std::make_unique<TFrm_CurrentTransDataExp>(nullptr, nullptr, &rights, &trans);
        EXPECT_EQ(dialogs.messages(), QStringList{said});
        exportForm->setTargetFolder(target.path());
        dialogs.clear();
        exportForm->btnexpClick();
        EXPECT_EQ(dialogs.messages(), QStringList{said});
    }
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The file readable again: the export goes out with its values.
    QTemporaryDir unpacked;
    ASSERT_TRUE(exportInto(unpacked.path()));
    EXPECT_EQ(qx::gbk::decode(read(unpacked.filePath(QStringLiteral("trans.dat")))).split(QStringLiteral("\r\n")).value(71),
              QStringLiteral("10"));
}

TEST_F(GridReturnExport, ForeignFundedBusinessTaxLeavesThePureProfitFlag) {
    trans.QYLX = QStringLiteral("3");
    trans.CYL = QStringLiteral("1");
    std::unique_ptr<qx::business::TFrm_YYSSB> form(openBusinessTax());
    form->setCellText(3, 1, QStringLiteral("300"));
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    const QStringList values = buildExportValues(trans, QStringLiteral("20243"), currentExportKinds());
    EXPECT_EQ(values[10], QStringLiteral("1"));          // row 11: the pure-profit-rate flag
    EXPECT_EQ(values[11], QStringLiteral("20240331"));   // row 12: the period end
    EXPECT_EQ(values[12], QStringLiteral("300"));        // row 13: the first item's turnover
    EXPECT_EQ(values[519], QStringLiteral("WZ"));
}

TEST_F(GridReturnExport, AStampTaxByAssessmentAndAggregatedTravelsAsItsTwoFiles) {
    trans.YHSSBFS = QStringLiteral("1");
    const QStringList hd[9] = {{"01"}, {"购销合同"}, {"0101"}, {"销售收入"}, {"0.8"}, {"0102"}, {"采购支出"}, {"0.5"}, {"0.001"}};
    for (int i = 0; i < 9; ++i) trans.StampHD[i] = hd[i];
    trans.StampHZ[0] = {QStringLiteral("1600050000")};
    trans.StampHZ[1] = {QStringLiteral("营业账簿")};
    trans.StampHZ[2] = {QStringLiteral("0.0005")};
    const qx::common::FormOpener *opener = formCatalogue().find(QStringLiteral("TFrmYHSSB"));
    ASSERT_NE(opener, nullptr);
    qx::common::OpenState state;
    state.trans = &trans;
    std::unique_ptr<qx::business::TFrmYHSSB> form(qobject_cast<qx::business::TFrmYHSSB *>((*opener)(state)));
    ASSERT_NE(form, nullptr);
    form->show();
    form->setHdCell(3, 1, QStringLiteral("1000"));
    form->tsHDSBBEndCellEdit(3, 1);
    form->N1Click();
    form->setHzCell(1, 1, QStringLiteral("营业账簿"));
    form->tsHZSBBEndCellEdit(1, 1);
    EXPECT_EQ(form->hzCell(7, 1), QStringLiteral("1.00"));
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));

    QTemporaryDir unpacked;
    ASSERT_TRUE(exportInto(unpacked.path()));
    // The expense side was never edited: its computed amount stays empty.
    EXPECT_EQ(qx::gbk::decode(read(unpacked.filePath(QStringLiteral("YHSHDXX.dat")))),
              QStringLiteral("#3301000001,20240301,20240331\n"
                             "*01,0101,1000.00,0.8,800.00,0102,0,0.5,,800.00,0.001,0.80,0,0.80\n"));
    EXPECT_EQ(qx::gbk::decode(read(unpacked.filePath(QStringLiteral("YHSHZXX.dat")))),
              QStringLiteral("#3301000001,20240301,20240331\n*1600050000,0.0005,0,0,,,1.00,0,0\n"));
}

// The rows a grid return may use lie inside the export, away from its own rows (1 to 11 and 520),
// and belong to returns the exports carry.
TEST(GridLineCodes, TheAllocationFitsTheExport) {
    QStringList kinds = currentExportKinds() + batchExportKinds();
    for (const qx::business::LineCodeBlock &b : qx::business::lineCodeAllocation()) {
        EXPECT_GE(b.first, 12) << b.code;
        EXPECT_LE(b.last, kExportRows) << b.code;
        EXPECT_FALSE(b.first <= kExportMinRows && kExportMinRows <= b.last) << b.code;
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(b.code))) << b.code;
    }
}
