// The invoice side on a taxpayer's invoice database of 100,000 issued invoices with about 300,000
// item rows, and with QX_BENCH_MILLION=1 also of 1,000,000 invoices (see InvoiceBenchDb.h): a page
// of the invoice list (first, middle and last), the issued-invoice query of one month into its
// report sheet, and the invoice export of one batch of 10,000, also as the first export of a
// process started afresh. Every benchmark reports the process's peak resident memory so far
// (rss_MiB).
//
// Targets: a list page under 50 ms, the month's query under 1 s, the batch's export under 2 s (the
// first of a process too), each the same at every length of history.
#include "FreshProcess.h"
#include "InvoiceBenchDb.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/db/KeysetPager.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/main/InvoiceExport.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <optional>
#include <sqlite3.h>

namespace {

using qx::bench::peakRssMiB;

constexpr int kPageSize = 20;

struct Open {
    qx::db::Connection conn;
    explicit Open(int invoices) { qx::bench::openInvoiceDatabase(conn, invoices); }
};

// Page 1, the middle page or the last page of the whole invoice list of `invoices`.
int pageOf(int invoices, int position) {
    const int pages = (invoices + kPageSize - 1) / kPageSize;
    return position == 0 ? 1 : position == 1 ? pages / 2 : pages;
}

void BM_InvoiceListPage(benchmark::State &state) {
    const int invoices = int(state.range(0));
    Open o(invoices);
    const int page = pageOf(invoices, int(state.range(1)));
    std::unique_ptr<qx::db::Query> q;
    // The list is opened once (its pager kept), as when the list is shown; then a page turn costs
    // the page alone.
    auto read = [&] {
        return qx::invoice::Tfm_InvoiceListParent::GetPartRecord(o.conn, q, QStringLiteral("CN_UPINVOICEINFO"),
                                                                 QStringLiteral("CUL_FILECODE"), {}, kPageSize, page);
    };
    read();
    for (auto _ : state) {
        if (read() != kPageSize) state.SkipWithError("page not read");
        benchmark::DoNotOptimize(q);
    }
    state.counters["page"] = page;
    state.counters["rss_MiB"] = peakRssMiB();
}
// The same page by its raw statement on the same connection, the list opened on it as well (its
// pass leaves the same pages cached): the 20 rows after the key that ends the page before, every
// column read.
void BM_InvoiceListPageRaw(benchmark::State &state) {
    const int invoices = int(state.range(0));
    Open o(invoices);
    const int page = pageOf(invoices, int(state.range(1)));
    {
        std::unique_ptr<qx::db::Query> opened;
        qx::invoice::Tfm_InvoiceListParent::GetPartRecord(o.conn, opened, QStringLiteral("CN_UPINVOICEINFO"),
                                                          QStringLiteral("CUL_FILECODE"), {}, kPageSize, page);
    }
    const QString after = qx::bench::invoiceKey(qint64(page - 1) * kPageSize);
    const QByteArray sql = QStringLiteral("select t.* from CN_UPINVOICEINFO t where t.CUL_FILECODE > '%1' "
                                          "order by t.CUL_FILECODE limit %2")
                               .arg(after)
                               .arg(kPageSize)
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(o.conn.handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK) state.SkipWithError("prepare");
    for (auto _ : state) {
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_reset(st);
        if (rows != kPageSize) state.SkipWithError("page not read");
    }
    sqlite3_finalize(st);
    state.counters["page"] = page;
    state.counters["rss_MiB"] = peakRssMiB();
}
void pageArgs(benchmark::internal::Benchmark *b) {
    for (int size : qx::bench::historySizes())
        for (int position : {0, 1, 2}) b->Args({size, position});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_InvoiceListPage)->Apply(pageArgs);

// What opening the whole list costs: the first page through the pager GetPartRecord keeps for the
// list, made anew, which walks no key before its first page.
void BM_InvoiceListOpen(benchmark::State &state) {
    Open o(int(state.range(0)));
    for (auto _ : state) {
        const qx::db::KeysetPager pager(o.conn, QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CUL_FILECODE"),
                                        QString(), {}, kPageSize);
        benchmark::DoNotOptimize(pager.page(1));
    }
    state.counters["rss_MiB"] = peakRssMiB();
}
// The same first page by its raw statement.
void BM_InvoiceListOpenRaw(benchmark::State &state) {
    Open o(int(state.range(0)));
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(o.conn.handle(),
                           "select t.* from CN_UPINVOICEINFO t order by t.CUL_FILECODE limit 20", -1, &st,
                           nullptr) != SQLITE_OK)
        state.SkipWithError("prepare");
    for (auto _ : state) {
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
    state.counters["rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_InvoiceListPageRaw)->Apply(pageArgs);

// Runs the issued-invoice report with its sheet for `c` on each pass; the invoices written.
int runIssuedReport(benchmark::State &state, Open &o, const qx::invoice::InvoiceQueryCriteria &c) {
    int written = 0;
    for (auto _ : state) {
        qx::cell::WorkbookOps sheet;
        if (sheet.OpenFile(QStringLiteral(QX_BENCH_CLL "/D_IssuedInvoiceQuery.cll"), QString()) != 1)
            state.SkipWithError("template missing");
        qx::invoice::InvoiceReport report(qx::invoice::InvoiceReport::Issued, o.conn);
        if (report.run(sheet, c, QStringLiteral("示例")) != qx::invoice::InvoiceReport::Outcome::Done)
            state.SkipWithError("the report was refused");
        written = report.rowsWritten();
    }
    return written;
}

void BM_IssuedQueryOneMonth(benchmark::State &state) {
    Open o(int(state.range(0)));
    const int written = runIssuedReport(state, o, qx::bench::queriedMonth());
    state.counters["invoices"] = written;
    state.counters["rss_MiB"] = peakRssMiB();
}

// The report of a run of the big batch of June (three items an invoice) of range(1) invoices: 1,667
// invoices (5,001 detail rows) and 3,333 (9,999, just within the report's limit of 10,000). Twice
// the details should cost about twice as much.
void BM_IssuedQueryDetails(benchmark::State &state) {
    const int invoices = int(state.range(0));
    Open o(invoices);
    const int written = runIssuedReport(state, o, qx::bench::bigBatchRun(invoices, int(state.range(1))));
    state.counters["invoices"] = written;
    state.counters["details"] = written * 3;
    state.counters["rss_MiB"] = peakRssMiB();
}
void detailArgs(benchmark::internal::Benchmark *b) {
    for (int size : qx::bench::historySizes())
        for (int run : {1667, 3333}) b->Args({size, run});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_IssuedQueryDetails)->Apply(detailArgs);

// The month's reads alone, without the sheet: the counts and every page of 100 invoices with their
// items, as the report reads them.
void BM_IssuedQueryOneMonthReads(benchmark::State &state) {
    Open o(int(state.range(0)));
    const qx::invoice::InvoiceQueryCriteria c = qx::bench::queriedMonth();
    int read = 0;
    for (auto _ : state) read = qx::bench::readIssuedReport(o.conn, c);
    state.counters["invoices"] = read;
    state.counters["rss_MiB"] = peakRssMiB();
}

// The export of the batch of 10,000 (the big batch of June), without the pause after each invoice.
struct BatchExport {
    qx::common::TInvoiceTrans invoice;
    qx::common::TTrans trans;
    explicit BatchExport(qx::db::Connection &conn) : invoice(conn) {
        invoice.LoadFromDB();
        if (!invoice.LockInvoice) invoice.LockInvoice = std::make_unique<qx::common::R_LOCKINVOICE>();
        invoice.LockInvoice->CUL_CURRENTUNLOCKDATE = qx::bench::kBigStamp;
    }
    // The documents written; -1 when the export failed.
    int run() {
        qx::main::TInvoiceDataExporter exporter(invoice, trans);
        exporter.rowPauseMs = 0;
        qx::main::TTableHeadInfo head;
        if (!exporter.searchTablehead(head)) return -1;
        const auto out = exporter.writeInvoiceDataToXML(head);
        return out ? int(out->size()) : -1;
    }
};

void BM_InvoiceExportBatch(benchmark::State &state) {
    Open o(int(state.range(0)));
    BatchExport batch(o.conn);
    int docs = 0;
    for (auto _ : state) {
        docs = batch.run();
        if (docs < 0) state.SkipWithError("export failed");
    }
    state.counters["documents"] = docs;
    state.counters["rss_MiB"] = peakRssMiB();
}

// The same export as the first of a process: each iteration starts this program afresh
// (kFreshExportOption) on the same database file, which exports the batch once, the first time
// anything of the process touches the memory an export works in, and then once more; the child
// answers the CPU time of both exports on one line. Target: the first under 2 s, also on a machine
// loaded to twice its cores; x_later shows what the first time costs beyond a later export.
constexpr char kFreshExportOption[] = "--fresh-process-export=";

int freshExport(const QString &invoices) {
    Open o(invoices.toInt());
    BatchExport batch(o.conn);
    const long f0 = qx::bench::pageFaults();
    const double s0 = qx::bench::threadSystemMs();
    const double t0 = qx::bench::threadCpuMs();
    const int docs = batch.run();
    const double first = qx::bench::threadCpuMs() - t0;
    const double systemMs = qx::bench::threadSystemMs() - s0;
    const long faults = qx::bench::pageFaults() - f0;
    const double t1 = qx::bench::threadCpuMs();
    const int again = batch.run();
    const double later = qx::bench::threadCpuMs() - t1;
    std::printf("export %d %.3f %.3f %ld %.3f\n", docs, first, later, faults, systemMs);
    return docs > 0 && again == docs ? 0 : 1;
}
const bool freshExportRegistered = qx::bench::registerFreshRun(kFreshExportOption, freshExport);

void BM_FreshProcessExport(benchmark::State &state) {
    const int invoices = int(state.range(0));
    { Open built(invoices); }   // the database is made here, not in the child
    double first = 0, worst = 0, later = 0, ratio = 0, worstRatio = 0, faults = 0, systemMs = 0;
    int docs = 0, runs = 0;
    for (auto _ : state) {
        const std::optional<QStringList> f = qx::bench::runFresh(kFreshExportOption, QString::number(invoices));
        if (!f || f->size() != 6 || f->at(0) != QLatin1String("export")) {
            state.SkipWithError("the fresh process did not export");
            break;
        }
        docs = f->at(1).toInt();
        const double a = f->at(2).toDouble(), b = f->at(3).toDouble();
        first += a;
        later += b;
        worst = std::max(worst, a);
        ratio += a / b;
        worstRatio = std::max(worstRatio, a / b);
        faults += f->at(4).toDouble();
        systemMs += f->at(5).toDouble();
        ++runs;
    }
    const double n = std::max(runs, 1);
    state.counters["documents"] = docs;
    state.counters["first_cpu_ms"] = first / n;
    state.counters["worst_first_cpu_ms"] = worst;
    state.counters["later_cpu_ms"] = later / n;
    state.counters["x_later"] = ratio / n;
    state.counters["worst_x_later"] = worstRatio;
    state.counters["first_faults"] = faults / n;
    state.counters["first_sys_ms"] = systemMs / n;
}
void sizeArgs(benchmark::internal::Benchmark *b) {
    for (int size : qx::bench::historySizes()) b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_InvoiceExportBatch)->Apply(sizeArgs);
BENCHMARK(BM_FreshProcessExport)->Apply(sizeArgs)->Iterations(6);
BENCHMARK(BM_IssuedQueryOneMonth)->Apply(sizeArgs);
BENCHMARK(BM_IssuedQueryOneMonthReads)->Apply(sizeArgs);
BENCHMARK(BM_InvoiceListOpen)->Apply(sizeArgs);
BENCHMARK(BM_InvoiceListOpenRaw)->Apply(sizeArgs);

}  // namespace
