// The issued-invoice query window as the operator uses it: the whole click of "查询" (criteria,
// report, column widths, drawing the window), beside the same statements read alone on the same
// connection, over a month of 4,167 invoices (8,334 detail rows) and a run of 3,333 invoices of
// three items (9,999 detail rows, just within the report's limit). And the report's sheet writer
// alone over 5,000 to 40,000 invoices, to show how it grows with the length of the report.
//
// The window runs on its own program folder (the test settings and templates) with an invoice
// database holding a history of 22,501 invoices laid out as InvoiceBenchDb.h describes: April (the
// month queried), May, the big batch of June and the current batch of December.
//
// Targets: the whole click under 1 s of CPU at 10,000 details and at most 3 times its reads (a
// median of at most 2.5 times), also on a machine loaded to twice its cores; the click's heap
// allocations at most 1.5 times those of its reads; the writer linear in the invoices written.
// The allocations are counted over the whole process (MallocCount.h).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_query_window [--benchmark_filter=...]
#include "InvoiceBenchDb.h"
#include "MallocCount.h"
#include "qx/ProgramFolder.h"
#include "qx/cell/SheetOps.h"
#include "qx/cellview/TCell.h"
#include "qx/common/DataModules.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/testing/ProgramFolder.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <stdexcept>

using namespace qx;
using invoice::InvoiceReport;

namespace {

constexpr int kHistory = 3 * bench::kCurrentBatch + bench::kBigBatch;
const QString kTaxpayer = QStringLiteral("BENCH0001");

// The program folder, the data modules and the invoice database, made once for the process.
struct Client {
    qx::testing::TempProgramFolder folder{true};
    std::unique_ptr<common::TDM_DB> dm;
    Client() {
        const QString file = common::invoiceDbFileName(kTaxpayer);
        if (!QFile::copy(common::emptyInvoiceDbPath(), common::invoiceDbPath(file)))
            throw std::runtime_error("no empty invoice database to copy");
        dm = std::make_unique<common::TDM_DB>();
        common::DM_DB = dm.get();
        dm->AC_Sys_InvoiceBeforeConnect(file);
        bench::fillInvoiceHistory(dm->AC_Sys_Invoice(), kHistory);
    }
    ~Client() { common::DM_DB = nullptr; }
};
std::unique_ptr<Client> theClient;
Client &client() {
    if (!theClient) theClient = std::make_unique<Client>();
    return *theClient;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// range(0): 0 the month of 4,167 invoices, 1 the run of 3,333 invoices of three items.
invoice::InvoiceQueryCriteria criteriaOf(int which) {
    return which == 0 ? bench::queriedMonth() : bench::bigBatchRun(kHistory, 3333);
}

struct ReadsCost {
    double cpuMs = 1e300;
    double allocations = 1e300;
};

// The least CPU time and heap allocations of a few runs of the click's statements alone.
ReadsCost readsCost(const invoice::InvoiceQueryCriteria &c) {
    ReadsCost best;
    for (int i = 0; i < 3; ++i) {
        const uint64_t a0 = bench::mallocCount();
        const double t0 = threadCpuMs();
        benchmark::DoNotOptimize(bench::readIssuedReport(common::DM_DB->AC_Sys_Invoice(), c));
        best.cpuMs = std::min(best.cpuMs, threadCpuMs() - t0);
        best.allocations = std::min(best.allocations, double(bench::mallocCount() - a0));
    }
    return best;
}

// The click: the window's own button, then the window drawn as the screen shows it.
void BM_QueryWindowClick(benchmark::State &state) {
    client();
    const invoice::InvoiceQueryCriteria c = criteriaOf(int(state.range(0)));
    invoice::TFrm_IssuedInvoice_Query form;
    form.dt_QueryBegin->setDate(c.begin);
    form.dt_QueryEnd->setDate(c.end);
    form.edt_QSHM->setText(c.startNumber);
    form.edt_JSHM->setText(c.endNumber);
    form.show();
    QCoreApplication::processEvents();
    double cpu = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t a0 = bench::mallocCount();
        const double t0 = threadCpuMs();
        form.RzB_Query->click();
        const QPixmap shown = form.grab();
        QCoreApplication::processEvents();
        cpu += threadCpuMs() - t0;
        allocations += bench::mallocCount() - a0;
        benchmark::DoNotOptimize(shown.cacheKey());
    }
    // The serial number of the last invoice, on the first row of its block.
    int invoices = 0;
    for (int r = InvoiceReport::fiGetBottomMark(*form.Cell_BB, 0) - 1; r >= InvoiceReport::FirstDataRow && !invoices; --r)
        invoices = int(form.Cell_BB->GetCellDouble(2, r, 0));
    if (invoices == 0) state.SkipWithError("the report wrote nothing");
    const double clickMs = cpu / double(state.iterations());
    const double clickAllocations = double(allocations) / double(state.iterations());
    const ReadsCost reads = readsCost(c);
    state.counters["invoices"] = invoices;
    state.counters["click_cpu_ms"] = clickMs;
    state.counters["reads_cpu_ms"] = reads.cpuMs;
    state.counters["x_reads"] = clickMs / reads.cpuMs;
    state.counters["click_allocs"] = clickAllocations;
    state.counters["reads_allocs"] = reads.allocations;
    state.counters["x_reads_allocs"] = clickAllocations / reads.allocations;
    state.counters["rss_MiB"] = bench::peakRssMiB();
}
BENCHMARK(BM_QueryWindowClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same statements alone.
void BM_QueryWindowReads(benchmark::State &state) {
    client();
    const invoice::InvoiceQueryCriteria c = criteriaOf(int(state.range(0)));
    int read = 0;
    for (auto _ : state) read = bench::readIssuedReport(common::DM_DB->AC_Sys_Invoice(), c);
    state.counters["invoices"] = read;
}
BENCHMARK(BM_QueryWindowReads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// `n` invoices as a page read gives them: one settlement item and one collected item each (a
// block of one row, so that 40,000 fit a sheet).
std::vector<invoice::ReportInvoice> readInvoices(int n) {
    std::vector<invoice::ReportInvoice> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto &cells = out[size_t(i)].cells;
        cells[3] = QStringLiteral("2026-04-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        cells[4] = QStringLiteral("服务业统一发票");
        cells[5] = QStringLiteral("137020000001");
        cells[6] = QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        cells[7] = QStringLiteral("服务业");
        cells[10] = 600.0 + i % 50;
        cells[12] = 12.5;
        cells[13] = 612.5 + i % 50;
        cells[14] = QStringLiteral("付款单位%1").arg(i % 997);
        cells[21] = QStringLiteral("张会计");
        cells[22] = QStringLiteral("正常开具");
        cells[23] = QStringLiteral("否");
        out[size_t(i)].items.emplace_back(QStringLiteral("代理业"), QStringLiteral("代理服务费"));
        out[size_t(i)].repItems << QStringLiteral("代收工本费");
    }
    return out;
}

// The sheet writer alone into a fresh template: range(1) 1 as the report writes (every invoice
// read, in one call), 0 a page of 100 at a time, each page inserting its own rows: each insertion
// moves every cell of the sheet, which is why the report does not write that way.
void BM_ReportWriter(benchmark::State &state) {
    client();
    const std::vector<invoice::ReportInvoice> all = readInvoices(int(state.range(0)));
    const bool oneStep = state.range(1) == 1;
    InvoiceReport report(InvoiceReport::Issued, common::DM_DB->AC_Sys_Invoice());
    for (auto _ : state) {
        // Opening the template and dropping the workbook stay outside the timing.
        state.PauseTiming();
        auto book = std::make_unique<cell::WorkbookOps>();
        cell::WorkbookOps &sheet = *book;
        if (sheet.OpenFile(programPath(QStringLiteral("cll/D_IssuedInvoiceQuery.cll")), QString()) != 1)
            state.SkipWithError("template missing");
        state.ResumeTiming();
        int row = InvoiceReport::FirstDataRow, serial = 0;
        if (oneStep) {
            report.ShowInvoice(sheet, all, row, serial);
        } else {
            for (size_t p = 0; p < all.size(); p += InvoiceReport::PageSize) {
                const auto end = all.begin() + qsizetype(std::min(all.size(), p + InvoiceReport::PageSize));
                report.ShowInvoice(sheet, std::vector<invoice::ReportInvoice>(all.begin() + qsizetype(p), end), row, serial);
            }
        }
        state.PauseTiming();
        if (serial != int(all.size())) state.SkipWithError("not every invoice written");
        book.reset();
        state.ResumeTiming();
    }
    state.counters["invoices"] = double(all.size());
}
void writerArgs(benchmark::internal::Benchmark *b) {
    for (int mode : {1, 0})
        for (int n : {5000, 10000, 20000, 40000}) b->Args({n, mode});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ReportWriter)->Apply(writerArgs);

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theClient.reset();
    return 0;
}
