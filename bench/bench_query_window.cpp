// The issued-invoice query window as the operator uses it: the whole click of "查询" (criteria,
// report, column widths, drawing the window), beside the same statements read alone on the same
// connection, over a month of 4,167 invoices (8,334 detail rows) and a run of 3,333 invoices of
// three items (9,999 detail rows, just within the report's limit). And the report's sheet writer
// alone over 5,000 to 40,000 invoices, to show how it grows with the length of the report.
//
// The clicks measured: a click repeated in one window; the first click of a second window while
// another query window keeps its report; and the first click of the process, each in a process of
// its own started afresh. Every ratio is against the same statements read in the same process.
//
// The window runs on its own program folder (the test settings and templates) with an invoice
// database holding a history of 22,501 invoices laid out as InvoiceBenchDb.h describes: April (the
// month queried), May, the big batch of June and the current batch of December.
//
// Targets: every click, the first ones included, under 1 s of CPU at 10,000 details and at most 3
// times its reads (a median of at most 2.5 times), also on a machine loaded to twice its cores; the click's heap
// allocations at most 1.5 times those of its reads; the writer linear in the invoices written.
// Each click reports its wall time beside its thread's CPU (wall_ms, worst_wall_ms): the wait the
// operator sees, under 1 s for every first click on the loaded machine as well.
// The allocations are counted over the whole process (MallocCount.h).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_query_window [--benchmark_filter=...]
#include "FreshProcess.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

using namespace qx;
using invoice::InvoiceReport;

namespace {

constexpr int kHistory = 3 * bench::kCurrentBatch + bench::kBigBatch;
const QString kTaxpayer = QStringLiteral("BENCH0001");

// The program folder, the data modules and the invoice database, made once for the process: the
// history written afresh, or a copy of the database file of another process's client (kFilledDb).
constexpr char kFilledDb[] = "QX_BENCH_FILLED_INVOICE_DB";
struct Client {
    qx::testing::TempProgramFolder folder{true};
    std::unique_ptr<common::TDM_DB> dm;
    QString file = common::invoiceDbFileName(kTaxpayer);
    Client() {
        const QString filled = qEnvironmentVariable(kFilledDb);
        if (!QFile::copy(filled.isEmpty() ? common::emptyInvoiceDbPath() : filled, common::invoiceDbPath(file)))
            throw std::runtime_error("no invoice database to copy");
        dm = std::make_unique<common::TDM_DB>();
        common::DM_DB = dm.get();
        // The copy becomes the taxpayer's as an import makes it.
        dm->AC_Sys_InvoiceBeforeConnect(file, true);
        common::markInvoiceDbMade(dm->AC_Sys_Invoice());
        if (filled.isEmpty()) bench::fillInvoiceHistory(dm->AC_Sys_Invoice(), kHistory);
    }
    ~Client() { common::DM_DB = nullptr; }
};
std::unique_ptr<Client> theClient;
Client &client() {
    if (!theClient) theClient = std::make_unique<Client>();
    return *theClient;
}

using bench::pageFaults;
using bench::threadCpuMs;
using bench::threadSystemMs;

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

// A query window on `c`, shown, as the operator opens it before clicking: laid out whole. The
// show's first layout queues more (the criteria's scroll area deciding its scroll bar, which lays
// the window out again and repaints it): an operator's click comes after them, so they are let
// run before the click rather than counted in it.
std::unique_ptr<invoice::TFrm_IssuedInvoice_Query> openWindow(const invoice::InvoiceQueryCriteria &c) {
    auto form = std::make_unique<invoice::TFrm_IssuedInvoice_Query>();
    form->dt_QueryBegin->setDate(c.begin);
    form->dt_QueryEnd->setDate(c.end);
    form->edt_QSHM->setText(c.startNumber);
    form->edt_JSHM->setText(c.endNumber);
    form->show();
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    return form;
}

struct ClickCost {
    double cpuMs = 0;
    uint64_t allocations = 0;
    long faults = 0;
    double systemMs = 0;
    double wallMs = 0;   // what the operator waits, a loaded machine's waits for a core included
};

// The click: the window's own button, then the window drawn as the screen shows it: painted
// whole into the window's own backing store, which the window has had since it was shown (a
// grab would paint into a window-sized image made afresh, which the operator's screen never makes).
ClickCost click(invoice::TFrm_IssuedInvoice_Query &form) {
    const long f0 = pageFaults();
    const double s0 = threadSystemMs();
    const uint64_t a0 = bench::mallocCount();
    QElapsedTimer wall;
    wall.start();
    const double t0 = threadCpuMs();
    form.RzB_Query->click();
    form.repaint();
    QCoreApplication::processEvents();
    ClickCost cost{threadCpuMs() - t0, bench::mallocCount() - a0, pageFaults() - f0, threadSystemMs() - s0,
                   double(wall.nsecsElapsed()) / 1e6};
    return cost;
}

// The serial number of the last invoice the window's report shows, on the first row of its block.
int invoicesShown(invoice::TFrm_IssuedInvoice_Query &form) {
    int invoices = 0;
    for (int r = InvoiceReport::fiGetBottomMark(*form.Cell_BB, 0) - 1; r >= InvoiceReport::FirstDataRow && !invoices; --r)
        invoices = int(form.Cell_BB->GetCellDouble(2, r, 0));
    return invoices;
}

// Clicks beside the reads of the same statements in the same process: the mean and the worst
// click of the iterations, and the ratios of the mean and of the worst to the reads.
struct ClickSeries {
    std::vector<std::pair<ClickCost, ReadsCost>> clicks;   // each click with its process's reads
    void add(const ClickCost &c, const ReadsCost &reads = {}) { clicks.emplace_back(c, reads); }
    // `reads`: the reads of every click (one process), else each click's own.
    void report(benchmark::State &state, int invoices, const ReadsCost *reads = nullptr) {
        double cpu = 0, systemMs = 0, allocations = 0, faults = 0, ratio = 0, allocRatio = 0, worst = 0;
        double wallMs = 0, worstWall = 0;
        double worstRatio = 0, readsCpu = 0, readsAllocations = 0;
        for (auto &[c, own] : clicks) {
            const ReadsCost &r = reads ? *reads : own;
            cpu += c.cpuMs;
            allocations += double(c.allocations);
            faults += double(c.faults);
            systemMs += c.systemMs;
            readsCpu += r.cpuMs;
            readsAllocations += r.allocations;
            ratio += c.cpuMs / r.cpuMs;
            allocRatio += double(c.allocations) / r.allocations;
            worst = std::max(worst, c.cpuMs);
            wallMs += c.wallMs;
            worstWall = std::max(worstWall, c.wallMs);
            worstRatio = std::max(worstRatio, c.cpuMs / r.cpuMs);
        }
        const double n = double(std::max<size_t>(clicks.size(), 1));
        state.counters["invoices"] = invoices;
        state.counters["click_cpu_ms"] = cpu / n;
        state.counters["worst_click_cpu_ms"] = worst;
        state.counters["wall_ms"] = wallMs / n;
        state.counters["worst_wall_ms"] = worstWall;
        state.counters["reads_cpu_ms"] = readsCpu / n;
        state.counters["x_reads"] = ratio / n;
        state.counters["worst_x_reads"] = worstRatio;
        state.counters["click_allocs"] = allocations / n;
        state.counters["reads_allocs"] = readsAllocations / n;
        state.counters["x_reads_allocs"] = allocRatio / n;
        state.counters["click_faults"] = faults / n;
        state.counters["click_sys_ms"] = systemMs / n;
        state.counters["rss_MiB"] = bench::peakRssMiB();
    }
};

// A click repeated in one window: every click but the first of the window.
void BM_QueryWindowClick(benchmark::State &state) {
    client();
    const invoice::InvoiceQueryCriteria c = criteriaOf(int(state.range(0)));
    const auto form = openWindow(c);
    ClickSeries clicks;
    for (auto _ : state) clicks.add(click(*form));
    const int invoices = invoicesShown(*form);
    if (invoices == 0) state.SkipWithError("the report wrote nothing");
    const ReadsCost reads = readsCost(c);
    clicks.report(state, invoices, &reads);
}
BENCHMARK(BM_QueryWindowClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first click of a second window while another query window keeps its report: each iteration
// opens a window and queries, then opens a second one and measures its first click.
void BM_SecondWindowFirstClick(benchmark::State &state) {
    client();
    const invoice::InvoiceQueryCriteria c = criteriaOf(int(state.range(0)));
    ClickSeries clicks;
    int invoices = 0;
    for (auto _ : state) {
        const auto first = openWindow(c);
        click(*first);
        const auto second = openWindow(c);
        clicks.add(click(*second));
        invoices = invoicesShown(*second);
        if (invoices == 0 || invoicesShown(*first) != invoices) state.SkipWithError("a report wrote nothing");
    }
    const ReadsCost reads = readsCost(c);
    clicks.report(state, invoices, &reads);
}
BENCHMARK(BM_SecondWindowFirstClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);

// The first clicks in a process started afresh: each iteration starts this program again
// (kFreshProcessOption) on a program folder of its own holding a copy of this process's invoice
// database, opened anew as the client opens it (nothing of it read yet), opens a query window and
// clicks once (range(1) 0: the first click of the process) or opens a second window while the first
// keeps its report and clicks there once (1: the second window's first click), then reads the same
// statements alone; the child answers its costs on one line. The first click of the process is the
// first to read the month's pages from the file; the reads after it find them in the page cache.
constexpr char kFreshProcessOption[] = "--fresh-process-click=";

int freshProcessClick(int which, bool secondWindow) {
    client();
    const invoice::InvoiceQueryCriteria c = criteriaOf(which);
    const auto first = openWindow(c);
    ClickCost cost = click(*first);
    std::unique_ptr<invoice::TFrm_IssuedInvoice_Query> second;
    if (secondWindow) {
        second = openWindow(c);
        cost = click(*second);
    }
    const int invoices = invoicesShown(second ? *second : *first);
    const ReadsCost reads = readsCost(c);
    std::printf("click %d %.3f %llu %ld %.3f %.3f %.0f %.3f\n", invoices, cost.cpuMs,
                static_cast<unsigned long long>(cost.allocations), cost.faults, cost.systemMs, reads.cpuMs,
                reads.allocations, cost.wallMs);
    return invoices > 0 ? 0 : 1;
}

void BM_FreshProcessClick(benchmark::State &state) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFilledDb), common::invoiceDbPath(client().file));
    ClickSeries clicks;
    int invoices = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(env);
        const QString option = QString::fromLatin1(kFreshProcessOption) + QString::number(state.range(0)) +
                               QLatin1Char(',') + QString::number(state.range(1));
        child.start(QCoreApplication::applicationFilePath(), {option});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the fresh process did not click");
            break;
        }
        const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (f.size() != 9 || f[0] != QLatin1String("click")) {
            state.SkipWithError("the fresh process answered nothing");
            break;
        }
        invoices = f[1].toInt();
        clicks.add({f[2].toDouble(), f[3].toULongLong(), f[4].toLong(), f[5].toDouble(), f[8].toDouble()},
                   {f[6].toDouble(), f[7].toDouble()});
    }
    clicks.report(state, invoices);
}
BENCHMARK(BM_FreshProcessClick)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(6);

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
            if (!report.ShowInvoice(sheet, all, row, serial)) state.SkipWithError("the page was not written");
        } else {
            for (size_t p = 0; p < all.size(); p += InvoiceReport::PageSize) {
                const auto end = all.begin() + qsizetype(std::min(all.size(), p + InvoiceReport::PageSize));
                if (!report.ShowInvoice(sheet, std::vector<invoice::ReportInvoice>(all.begin() + qsizetype(p), end), row, serial))
                    state.SkipWithError("a page was not written");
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
    if (argc == 2 && std::strncmp(argv[1], kFreshProcessOption, sizeof kFreshProcessOption - 1) == 0) {
        const char *which = argv[1] + sizeof kFreshProcessOption - 1;
        const char *window = std::strchr(which, ',');
        const int rc = freshProcessClick(std::atoi(which), window && std::atoi(window + 1) == 1);
        theClient.reset();
        return rc;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theClient.reset();
    return 0;
}
