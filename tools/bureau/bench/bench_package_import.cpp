// Importing a large bureau package into a fresh program folder: 20,000 returned invoices (each
// with an item and a collected-on-behalf row, in four files) and 2,000 received number ranges,
// besides the initialisation file, approval, lock record and code tables. The configured pauses
// after statements and returned invoices are set to 0.
#include "qx/Settings.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/certgen/CertGen.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceDataInit.h"
#include "qx/common/Trans.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qx::common;
using qx::bureau::Attrs;

namespace {

// Starts from the sample description for bureau "B0000001" at version "3309", drops its number
// ranges and adds 2,000 of its own, then appends four returned-invoice files of 5,000 invoices
// each.
qx::bureau::PackageDescription bigPackage() {
    const QDateTime unlock(QDate(2012, 5, 1), QTime(8, 0, 0));
    qx::bureau::PackageDescription d = qx::bureau::sampleDescription(QStringLiteral("B0000001"), QStringLiteral("3309"), unlock);
    d.sellList->rows.clear();
    for (int i = 0; i < 2000; ++i) {
        // Each range holds 100 numbers (SL 100): i = 0 covers 1 to 100 and i = 1999 covers 199901
        // to 200000, so no two ranges overlap.
        const int first = i * 100 + 1;
        // The invoice code cycles through seven values by i % 7 + 1, padded to three digits: i = 8
        // gives "133010920002".
        d.sellList->rows.push_back({{QStringLiteral("CZLX"), QStringLiteral("0")},
                                    {QStringLiteral("FPQSHM"), QString::number(first)},
                                    {QStringLiteral("FPJSHM"), QString::number(first + 99)},
                                    {QStringLiteral("FPDM"), QStringLiteral("133010920%1").arg(i % 7 + 1, 3, 10, QLatin1Char('0'))},
                                    {QStringLiteral("FPBH"), QStringLiteral("P1001")},
                                    {QStringLiteral("LGFPRQ"), QStringLiteral("2012-05-01")},
                                    {QStringLiteral("SL"), QStringLiteral("100")},
                                    {QStringLiteral("FPKFDM"), QStringLiteral("01")}});
    }
    for (int f = 0; f < 4; ++f) {
        std::vector<qx::bureau::ReturnedInvoice> file;
        for (int i = 0; i < 5000; ++i) {
            // n runs from 1 to 20000 across all four files (f = 3, i = 4999 gives 20000), so every
            // returned invoice gets its own FPHM.
            const int n = f * 5000 + i + 1;
            qx::bureau::ReturnedInvoice inv;
            // The total is n % 997 with ".50" appended, so n = 1000 gives "3.50". The item below
            // repeats it as price and amount with quantity 1, so item and total agree.
            inv.main = {{QStringLiteral("KPRQ"), QStringLiteral("2012-04-20")},
                        {QStringLiteral("FPBH"), QStringLiteral("P1001")},
                        {QStringLiteral("FPDM"), QStringLiteral("133010910001")},
                        {QStringLiteral("FPHM"), QString::number(n)},
                        {QStringLiteral("FKFMC"), QStringLiteral("付款方%1").arg(n)},
                        {QStringLiteral("SKFMC"), QStringLiteral("Zelbar示例贸易有限公司")},
                        {QStringLiteral("FPLB"), QStringLiteral("0")},
                        {QStringLiteral("FPZT"), QStringLiteral("0")},
                        {QStringLiteral("HJJE_RMB"), QStringLiteral("%1.50").arg(n % 997)},
                        {QStringLiteral("PCH"), QStringLiteral("20120401080000")},
                        {QStringLiteral("KPR"), QStringLiteral("admin")}};
            inv.items.push_back({{QStringLiteral("XMFLDM"), QStringLiteral("012")},
                                 {QStringLiteral("JSXM"), QStringLiteral("代理服务")},
                                 {QStringLiteral("DJ"), QStringLiteral("%1.50").arg(n % 997)},
                                 {QStringLiteral("SL"), QStringLiteral("1")},
                                 {QStringLiteral("JE"), QStringLiteral("%1.50").arg(n % 997)},
                                 {QStringLiteral("KPSXH"), QStringLiteral("1")}});
            inv.repItems.push_back({{QStringLiteral("DDXM"), QStringLiteral("手续费")},
                                    {QStringLiteral("JE"), QStringLiteral("0")},
                                    {QStringLiteral("KPSXH"), QStringLiteral("1")}});
            file.push_back(std::move(inv));
        }
        d.returnFiles.push_back(std::move(file));
    }
    return d;
}

}  // namespace

// The package is written once, outside the timed loop, and the settings overrides stay in force
// until the loop ends. Inside each iteration only LoadFromCSHFile is timed; building the folder
// and checking the result happen with timing paused.
static void BM_ImportPackage20000Invoices2000Ranges(benchmark::State &state) {
    QTemporaryDir packages;
    const QString package =
        qx::bureau::writePackage(bigPackage(), qx::certgen::Bureau(qx::certgen::devIdentity()), packages.path());
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<qx::testing::TempProgramFolder>();
        qx::certgen::installDevCertificates(folder->path());
        {
            // Writes the same version, 3309, that the package was described with.
            QFile v(folder->file(QStringLiteral("CurrentVersion.ini")));
            v.open(QIODevice::WriteOnly);
            v.write("[CurrentVersion]\nvalue=3309\n");
        }
        qx::ui::ScriptedDialogs dialogs;
        auto dm = std::make_unique<TDM_DB>();
        // The global DM_DB points at this iteration's data module for as long as the module lives.
        DM_DB = dm.get();
        TTrans trans;
        TInvoice_DataInit_Con con(nullptr, nullptr, &trans);
        state.ResumeTiming();

        // The package is imported into the data module and the program folder that were just set
        // up.
        const auto outcome = con.LoadFromCSHFile(package, *dm, nullptr);

        state.PauseTiming();
        // A refused import skips the run with every collected error joined by "; ".
        if (outcome != TInvoice_DataInit_Con::Outcome::Committed)
            state.SkipWithError(("import refused: " + con.errors().errors().join(QStringLiteral("; ")).toStdString()).c_str());
        qx::db::Query q(dm->AC_Sys_Invoice(), QStringLiteral("select count(*) from CN_UPINVOICEINFO"));
        // The counts must match bigPackage exactly: 4 × 5,000 returned invoices and 2,000 ranges.
        if (q.scalar().toLongLong() != 20000) state.SkipWithError("returned invoices missing");
        qx::db::Query s(dm->AC_Sys_Invoice(), QStringLiteral("select count(*) from CN_SELLLIST"));
        if (s.scalar().toLongLong() != 2000) state.SkipWithError("number ranges missing");
        // DM_DB is cleared before the module is destroyed so it never points at a freed module,
        // and the folder goes only after the module is gone.
        DM_DB = nullptr;
        dm.reset();
        folder.reset();
        state.ResumeTiming();
    }
    // Removes the zero pauses so later code sees the configured values again.
    qx::Settings::clearOverrides();
}
// A single iteration, reported in milliseconds.
BENCHMARK(BM_ImportPackage20000Invoices2000Ranges)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
    // Defaults to the offscreen platform unless the caller chose one; the QApplication exists
    // before any benchmark runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
