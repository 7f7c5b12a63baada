// The invoice side on a taxpayer's invoice database of 100,000 issued invoices with about 300,000
// item rows, and with QX_BENCH_MILLION=1 also of 1,000,000 invoices (see InvoiceBenchDb.h): a page
// of the invoice list (first, middle and last), the issued-invoice query of one month into its
// report sheet, and the invoice export of one batch of 10,000. Every benchmark reports the
// process's peak resident memory so far (rss_MiB).
//
// Targets: a list page under 50 ms, the month's query under 1 s, the batch's export under 2 s, each
// the same at every length of history.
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

// The export of the batch of 10,000, without the pause after each invoice.
void BM_InvoiceExportBatch(benchmark::State &state) {
    Open o(int(state.range(0)));
    qx::common::TInvoiceTrans invoice(o.conn);
    invoice.LoadFromDB();
    if (!invoice.LockInvoice) invoice.LockInvoice = std::make_unique<qx::common::R_LOCKINVOICE>();
    invoice.LockInvoice->CUL_CURRENTUNLOCKDATE = qx::bench::kBigStamp;
    qx::common::TTrans trans;
    int docs = 0;
    for (auto _ : state) {
        qx::main::TInvoiceDataExporter exporter(invoice, trans);
        exporter.rowPauseMs = 0;
        qx::main::TTableHeadInfo head;
        exporter.searchTablehead(head);
        auto out = exporter.writeInvoiceDataToXML(head);
        if (!out) state.SkipWithError("export failed");
        else docs = out->size();
    }
    state.counters["documents"] = docs;
    state.counters["rss_MiB"] = peakRssMiB();
}
void sizeArgs(benchmark::internal::Benchmark *b) {
    for (int size : qx::bench::historySizes()) b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_InvoiceExportBatch)->Apply(sizeArgs);
BENCHMARK(BM_IssuedQueryOneMonth)->Apply(sizeArgs);
BENCHMARK(BM_IssuedQueryOneMonthReads)->Apply(sizeArgs);
BENCHMARK(BM_InvoiceListOpen)->Apply(sizeArgs);
BENCHMARK(BM_InvoiceListOpenRaw)->Apply(sizeArgs);

}  // namespace
