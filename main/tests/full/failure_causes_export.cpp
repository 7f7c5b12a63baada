// The declaration exports' rows of the failure-cause table: the export of the open batch and the
// export of a batch chosen from the list, each writing its files, its container and its mark.
#include "failure_causes.h"

#include "../test_decl_export_fixture.h"

#include "qx/main/BatchExport.h"
#include "qx/main/DeclExportForm.h"

#include <QDateEdit>
#include <QTableWidget>

namespace {

using namespace qx::main;
using causes::Case;

// Runs the two export forms' exports under every fault; `shown` collects what their checks report,
// so a finding lands in a list instead of a window.
class ExportCauses : public ExportFixture {
public:
    void TestBody() override {}
    // Reads the export mark of the fixture's batch; the run expects it still "0" once every
    // faulted export has failed.
    QString ifexp() {
        return scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH where DH_BATCHID=:B"), {{QStringLiteral("B"), batchId()}})
            .toString();
    }
    void run() {
        SetUp();
        // One batch holding one return, with its out files written, so that both forms have a
        // batch to export and reach the writing of files.
        addBatch(batchId(), QStringLiteral("2024-03"), QStringLiteral("0"), QStringLiteral("2024-03-15"));
        markForCheck(QStringLiteral("51"), QStringLiteral("37"));
        addReturn(QStringLiteral("000000000000201"), QStringLiteral("51"), QStringLiteral("37"), QStringLiteral("yj.dat"),
                  batchId(), {QStringLiteral("主表")});
        writeOut(QStringLiteral("yyssb20243.dat"), {QStringLiteral("8")});
        writeOut(QStringLiteral("yyssb.dat"), {QStringLiteral("31")});

        TFrm_CurrentTransDataExp current(nullptr, nullptr, &rights, &trans);
        current.setTargetFolder(target.path());
        current.showCheckError = [this](QStringList &l) { shown << l; };

        TFrm_TRANSDATAEXPTMP batches(nullptr, &trans);
        batches.setTargetFolder(target.path());
        batches.showCheckError = [this](QStringList &l) { shown << l; };
        // The range from 1 January to 31 March takes in the batch of 2024-03, so the search lists
        // one row, which is made current for the export.
        batches.dtpBegin->setDate(QDate(2024, 1, 1));
        batches.dtpEnd->setDate(QDate(2024, 3, 31));
        batches.btnSearchClick();
        ASSERT_EQ(batches.tgMain->rowCount(), 1);
        batches.tgMain->setCurrentCell(0, 0);

        // Turns a form into a Case's act: each call clears the dialogs, exports and answers the
        // messages. The form is held by reference and lives until run ends.
        const auto exporting = [this](auto &form) {
            return [this, &form] {
                dialogs.clear();
                form.btnexpClick();
                return dialogs.messages();
            };
        };
        const Case cases[] = {
            {QStringLiteral("export of the open batch"), {QStringLiteral("导出失败")}, false, nullptr, exporting(current)},
            {QStringLiteral("export of a listed batch"), {QStringLiteral("导出失败")}, false, nullptr, exporting(batches)},
            // The container written whole, the disk fails to hold it when it is synced.
            {QStringLiteral("export of the open batch, its container synced"), {QStringLiteral("导出失败")}, false, nullptr,
             exporting(current), {}, qx::FileStep::Sync},
            {QStringLiteral("export of a listed batch, its container synced"), {QStringLiteral("导出失败")}, false, nullptr,
             exporting(batches), {}, qx::FileStep::Sync},
        };
        // For the two sync cases runCase skips the locked and not-writable faults, which carry no
        // file error.
        for (const Case &c : cases) causes::runCase(c);
        // After every case the batch is still unmarked, no container stands in the target and no
        // check reported a finding.
        EXPECT_EQ(ifexp(), QStringLiteral("0"));
        EXPECT_FALSE(QFile::exists(target.path() + QStringLiteral("/3301000001_trans.drg")));
        EXPECT_TRUE(shown.isEmpty());
        TearDown();
    }
    QStringList shown;  // findings the export's check showed
};

const causes::Register exportRows{{"declaration exports", [] { ExportCauses().run(); }}};

}  // namespace
