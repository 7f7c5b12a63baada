// The annual settlement A without a screen: open the template, fill 200 cells and recalculate,
// save with its rows and the encrypted copy (target under 300 ms); reopen a saved copy (under
// 200 ms).
#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace qx;

namespace {

// One environment per benchmark run: a temporary program folder holding the template, a database
// module made the global DM_DB, and the taxpayer set on the transaction.
struct Setup {
    testing::TempProgramFolder folder{true};
    common::TDM_DB dm;
    common::TTrans trans;
    ui::ScriptedDialogs dialogs;   // the closing message of a save is recorded, not shown
    Setup() {
        // The destructor undoes these two steps, clearing DM_DB before the module it points to is
        // destroyed.
        ui::Dialogs::install(&dialogs);
        common::DM_DB = &dm;
        trans.SetQYBH(QStringLiteral("Z0000001"));
        trans.Setqysdshjlx(1);
        // Gives the taxpayer batch 200905001, the batch the reopen benchmark builds its saved path
        // from.
        db::Query(dm.AC_CON(), QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,DH_DATE) "
                                              "values ('Z0000001','200905001','0','2009-05')"))
            .exec();
    }
    ~Setup() {
        common::DM_DB = nullptr;
        ui::Dialogs::install(nullptr);
    }
    QString templatePath() const { return folder.file(QStringLiteral("cll/QYSDSHJA.cll")); }
};

// Saves the workbook as a new return; the declaration id of the save.
QString saveOnce(cell::SheetOps &book, common::TTrans &trans) {
    // Type A for settlement type 1, its schedule list deciding the stored sheets, saved without
    // the check.
    const auto &p = qysdshj::settlement::profileA();
    business::TWorkbookSave saver(book, &trans);
    saver.Options = qysdshj::settlement::saveOptions(p, qysdshj::settlement::scheduleList(p, 1), false);
    saver.TaxKind = QStringLiteral("51");
    saver.FillDate = QStringLiteral("2009-05-20");
    saver.SBFS = QStringLiteral("0");
    saver.InitCellFile = saver.FileName = p.templateName;
    common::D_TaxKindRec rec;
    rec.Btk_ID = QStringLiteral("51");
    rec.DT_LEVYTYPE = p.reportType;
    rec.UPLOADFILE = p.savedFile;
    rec.DH_BEGINDATE = QStringLiteral("2008-01-01");
    rec.DH_ENDDATE = QStringLiteral("2008-12-31");
    // A failed save stops the process rather than being timed as a fast one.
    if (!saver.save(rec, false)) std::abort();
    return saver.Dtid;
}

// Writes exactly 200 numbers: 22 rows on each of sheets 1, 4 and 7 (n reaches 66), 41 rows of
// sheet 0 (107), 14 rows on sheets 8 to 13 (191), then rows 10 to 18 of sheet 14 (200).
void fill200(cell::SheetOps &book) {
    int n = 0;
    for (int s : {1, 4, 7}) {
        const int col = s == 7 ? 5 : 4;
        for (int r = 8; r < 30 && n < 200; ++r, ++n) book.SetCellDouble(col, r, s, 1000.0 + n);
    }
    for (int r = 8; r < 49 && n < 200; ++r, ++n) book.SetCellDouble(6, r, 0, 10.0 * n);
    for (int s = 8; s <= 16 && n < 200; ++s)
        for (int r = 10; r < 24 && n < 200; ++r, ++n) book.SetCellDouble(4, r, s, n);
}

}  // namespace

static void BM_SettlementFillAndSave(benchmark::State &state) {
    Setup setup;
    // Setup is outside the timed loop; each pass opens a fresh template, so every save starts from
    // the same unfilled workbook.
    for (auto _ : state) {
        cell::WorkbookOps book;
        book.OpenFile(setup.templatePath(), QString());
        fill200(book);
        book.CalculateAll();
        benchmark::DoNotOptimize(saveOnce(book, setup.trans));
    }
}
BENCHMARK(BM_SettlementFillAndSave)->Unit(benchmark::kMillisecond);

static void BM_SettlementReopen(benchmark::State &state) {
    Setup setup;
    // One return is saved before timing; the loop measures only reopening it.
    cell::WorkbookOps book;
    book.OpenFile(setup.templatePath(), QString());
    fill200(book);
    saveOnce(book, setup.trans);
    // Built from the taxpayer, fill date, batch id and saved file name that saveOnce used.
    const auto path = business::savedReturnPath(QStringLiteral("Z0000001"), QStringLiteral("2009-05-20"),
                                                QStringLiteral("200905001"), QStringLiteral("51HJA.dat"));
    // The saved copy is encrypted, so it opens with the workbook password.
    const QString password = business::workbookPassword();
    for (auto _ : state) {
        cell::WorkbookOps again;
        benchmark::DoNotOptimize(again.OpenFile(*path, password));
    }
}
BENCHMARK(BM_SettlementReopen)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Created before the benchmarks build any workbook or dialog.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
