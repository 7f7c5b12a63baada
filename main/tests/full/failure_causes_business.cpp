// The returns library's rows of the failure-cause table: a workbook return's save and the grid
// returns' saves (their line files and the database record that puts them in place), also when
// only the sync of a staged file fails.
#include "failure_causes.h"

#include "../../../business/tests/GridFixture.h"

#include "qx/business/Cwbb.h"
#include "qx/business/SimpleReturns.h"

namespace {

using causes::Case;

class ReturnCauses : public GridFixture {
public:
    void TestBody() override {}
    template <class Form>
    Form *show(Form *f) {
        forms << f;
        f->resize(1280, 760);
        f->show();  // the first showing activates the form
        return f;
    }
    // The save of a grid return: answers its messages, the period question answered Yes.
    template <class Form>
    QStringList save(Form *f) {
        dialogs.clear();
        dialogs.queueButton(qx::ui::Yes);
        f->btnSaveClick();
        return dialogs.messages();
    }
    void run() {
        SetUp();
        auto *workbook = openNew();
        fillRow(*workbook->Cell_BB, 10, QStringLiteral("代理费"), 100);
        ASSERT_TRUE(workbook->fbSaveData(workbook->record(), false)) << dialogs.lastMessage().toStdString();
        workbook->Cell_BB->SetCellDouble(7, 10, 0, 999);
        const auto saveWorkbook = [&] {
            dialogs.clear();
            EXPECT_FALSE(workbook->fbSaveData(workbook->record(), false));
            return dialogs.messages();
        };
        causes::runCase({QStringLiteral("workbook return save"), {QStringLiteral("【报表:")}, false, nullptr, saveWorkbook});
        // Its copy written whole, the disk fails to hold it when it is synced.
        causes::runCase({QStringLiteral("workbook return's copy synced"), {QStringLiteral("【报表:")}, false, nullptr,
                         saveWorkbook, {}, qx::FileStep::Sync});
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select EBL_XMJE from D_ESALE_BALANCELEVY")).toDouble(), 100);

        trans->SetQYLX(QStringLiteral("1"));
        trans->ESaleNames = {QStringLiteral("服务业"), QStringLiteral("建筑业"), QStringLiteral("////////")};
        auto *business = show(new qx::business::TFrm_YYSSB(nullptr, trans.get()));
        trans->SetQYLX(QStringLiteral("2"));
        auto *layout = show(new qx::business::TFrm_FCSSB(nullptr, trans.get()));
        auto *statements = show(new qx::business::TFrm_CWBB(nullptr, trans.get()));
        type(business->tgBB, 3, 1, QStringLiteral("1000"));
        type(layout->tgBB, 3, 1, QStringLiteral("500000"));
        type(statements->tgBB, 3, 1, QStringLiteral("5000"));
        const Case grids[] = {
            {QStringLiteral("business tax return save"), {QStringLiteral("保存失败")}, false, nullptr,
             [&] { return save(business); }},
            {QStringLiteral("layout return save"), {QStringLiteral("保存失败")}, false, nullptr, [&] { return save(layout); }},
            // Its folder is made again first: making it fails as writing would.
            {QStringLiteral("financial statements save"), {QStringLiteral("保存失败")}, false,
             [&] { QDir(outDir()).removeRecursively(); }, [&] { return save(statements); }},
        };
        for (const Case &c : grids) {
            causes::runCase(c);
            // The same save when the disk fails to hold a line file at its sync.
            Case synced = c;
            synced.name += QStringLiteral(", its files synced");
            synced.fileStep = qx::FileStep::Sync;
            causes::runCase(synced);
        }
        for (const char *file : {"yyssb20095.dat", "fcs20095.dat", "syb20095.dat"})
            EXPECT_FALSE(QFile::exists(out(QString::fromLatin1(file)))) << file;
        TearDown();
    }
};

const causes::Register returnRows{{"returns", [] { ReturnCauses().run(); }}};

}  // namespace
