// The invoice side at a taxpayer with years of invoicing: the issued-invoice lists and the invoice
// data export over an invoice database of 10,000, 100,000 or (with QX_BENCH_MILLION=1) 1,000,000
// issued invoices (see InvoiceBenchDb.h), each beside the raw SQL doing the same reads on the same
// connection. Every benchmark reports the process's peak resident memory so far (rss_MiB).
//
// Run: build/bench/bench_invoice_history [--benchmark_filter=...]. The databases are built once per
// size and kept in the benchmark cache folder.
#include "InvoiceBenchDb.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceRecords.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/db/KeysetPager.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/main/InvoiceExport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <vector>
#include <memory>
#include <sqlite3.h>

using namespace qx;

namespace {

using bench::kBigBatch;
using bench::kBigStamp;
using bench::kCurrentBatch;
using bench::kCurrentStamp;

// The shared invoice history of `invoices` issued invoices, opened once per size.
struct InvoiceHistory {
    db::Connection conn;
    explicit InvoiceHistory(int invoices) { bench::openInvoiceDatabase(conn, invoices); }
};

InvoiceHistory &history(int invoices) {
    static std::map<int, std::unique_ptr<InvoiceHistory>> made;
    auto &h = made[invoices];
    if (!h) h = std::make_unique<InvoiceHistory>(invoices);
    return *h;
}

// ---------------------------------------------------------------- raw SQL beside the layer

struct RawStatement {
    sqlite3_stmt *st = nullptr;
    RawStatement(db::Connection &conn, const QString &sql) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(conn.handle(), utf8.constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(conn.handle()));
    }
    ~RawStatement() { sqlite3_finalize(st); }
    void bind(const char *name, const QString &v) {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, name), utf8.constData(), -1, SQLITE_TRANSIENT);
    }
    // Steps every row, reading every column as the layer would; answers the row count.
    int readAll() {
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_reset(st);
        return rows;
    }
};

// ---------------------------------------------------------------- the lists

// The list of a lock type over the condition the lists build (1 reversal, 2 void, 3 reprint).
db::KeysetPager listPager(InvoiceHistory &h, int lockType) {
    const invoice::ListCondition c = invoice::lockTypeCondition(lockType, kCurrentStamp, true);
    return db::KeysetPager(h.conn, QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CUL_FILECODE"),
                           QStringLiteral("1=1 ") + c.sql, c.params, 20);
}

int pageAt(const db::KeysetPager &p, int position) {
    // 0 first, 1 middle, 2 last
    return position == 0 ? 1 : position == 1 ? std::max(1, p.pageCount() / 2) : p.pageCount();
}

void BM_ListPage(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    const db::KeysetPager pager = listPager(h, static_cast<int>(state.range(1)));
    const int page = pageAt(pager, static_cast<int>(state.range(2)));
    for (auto _ : state) {
        auto q = pager.page(page);
        benchmark::DoNotOptimize(q->rowCount());
    }
    state.counters["pages"] = pager.pageCount();
    state.counters["rss_MiB"] = qx::bench::peakRssMiB();
}

// The same page with every value of every row read, by column index or by column name.
void readPage(benchmark::State &state, bool byName) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    const db::KeysetPager pager = listPager(h, static_cast<int>(state.range(1)));
    const int page = pageAt(pager, static_cast<int>(state.range(2)));
    QStringList names;
    {
        const auto first = pager.page(page);
        for (int c = 0; c < first->columnCount(); ++c) names << first->columnName(c);
    }
    for (auto _ : state) {
        auto q = pager.page(page);
        for (; !q->eof(); q->next())
            for (int c = 0; c < names.size(); ++c) benchmark::DoNotOptimize(byName ? q->value(names[c]) : q->value(c));
    }
    state.counters["rss_MiB"] = qx::bench::peakRssMiB();
}
void BM_ListPageReadByIndex(benchmark::State &state) { readPage(state, false); }
void BM_ListPageReadByName(benchmark::State &state) { readPage(state, true); }

// The same page by its raw indexed statement: the rows after the key that ends the page before.
void BM_ListPageRaw(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    const int lockType = static_cast<int>(state.range(1));
    const db::KeysetPager pager = listPager(h, lockType);
    const int page = pageAt(pager, static_cast<int>(state.range(2)));
    const invoice::ListCondition c = invoice::lockTypeCondition(lockType, kCurrentStamp, true);
    QString sql = QStringLiteral("select t.* from CN_UPINVOICEINFO t where (1=1 ") + c.sql + QStringLiteral(")");
    QString after;
    if (page > 1) {
        auto before = pager.page(page - 1);
        before->seek(before->rowCount() - 1);
        after = before->text(QStringLiteral("CUL_FILECODE"));
        sql += QStringLiteral(" and t.CUL_FILECODE > :PAGE_AFTER");
    }
    sql += QStringLiteral(" order by t.CUL_FILECODE limit 20");
    RawStatement raw(h.conn, sql);
    for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
        raw.bind((QLatin1Char(':') + it.key()).toUtf8().constData(), it.value().toString());
    if (page > 1) raw.bind(":PAGE_AFTER", after);
    for (auto _ : state) benchmark::DoNotOptimize(raw.readAll());
    state.counters["rss_MiB"] = qx::bench::peakRssMiB();
}

// What a list pays when it is opened or its condition changes: its pager with the opening stretch
// of keys counted, and its first page.
void BM_ListCondition(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    const invoice::ListCondition c = invoice::lockTypeCondition(static_cast<int>(state.range(1)), kCurrentStamp, true);
    for (auto _ : state) {
        auto pager = invoice::Tfm_InvoiceListParent::openPager(h.conn, QStringLiteral("1=1 ") + c.sql, c.params, 20);
        benchmark::DoNotOptimize(pager->page(1));
    }
    state.counters["rss_MiB"] = qx::bench::peakRssMiB();
}

// What the list counts afterwards while it waits for the operator: every key of the condition.
void BM_ListCount(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(listPager(h, static_cast<int>(state.range(1))).pageCount());
    state.counters["rss_MiB"] = qx::bench::peakRssMiB();
}

// The histories measured: 10,000 invoices and the shared histories.
std::vector<int> sizes() {
    std::vector<int> out{10000};
    for (int size : bench::historySizes()) out.push_back(size);
    return out;
}

// The same opening by its raw statements: the opening stretch of keys of the condition in key
// order, then the first page.
void BM_ListConditionRaw(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    const invoice::ListCondition c = invoice::lockTypeCondition(static_cast<int>(state.range(1)), kCurrentStamp, true);
    const QString where = QStringLiteral(" from CN_UPINVOICEINFO t where (1=1 ") + c.sql + QStringLiteral(")");
    RawStatement keys(h.conn, QStringLiteral("select t.CUL_FILECODE") + where +
                                  QStringLiteral(" order by t.CUL_FILECODE limit %1")
                                      .arg(invoice::Tfm_InvoiceListParent::OpeningRows));
    RawStatement first(h.conn, QStringLiteral("select t.*") + where + QStringLiteral(" order by t.CUL_FILECODE limit 20"));
    for (auto it = c.params.cbegin(); it != c.params.cend(); ++it) {
        const QByteArray name = (QLatin1Char(':') + it.key()).toUtf8();
        keys.bind(name.constData(), it.value().toString());
        first.bind(name.constData(), it.value().toString());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(keys.readAll());
        benchmark::DoNotOptimize(first.readAll());
    }
    state.counters["rss_MiB"] = qx::bench::peakRssMiB();
}

void listArgs(benchmark::internal::Benchmark *b) {
    for (int size : sizes())
        for (int lock : {1, 2, 3})
            for (int position : {0, 1, 2}) b->Args({size, lock, position});
}

// ---------------------------------------------------------------- the export

void BM_ExportBatch(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    common::TInvoiceTrans invoice(h.conn);
    invoice.LockInvoice = std::make_unique<common::R_LOCKINVOICE>();
    invoice.LockInvoice->CUL_CURRENTUNLOCKDATE = state.range(1) == kBigBatch ? kBigStamp : kCurrentStamp;
    invoice.SetMax_Page(200);
    common::TTrans trans;
    main::TInvoiceDataExporter exporter(invoice, trans);
    exporter.rowPauseMs = 0;
    main::TTableHeadInfo head;
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto pages = exporter.writeInvoiceDataToXML(head);
        if (!pages) state.SkipWithError("export failed");
        for (const QByteArray &p : *pages) bytes += p.size();
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.counters["rss_MiB"] = qx::bench::peakRssMiB();
}

// The same reads in one ordered pass of raw statements: the batch's rows, and each invoice's
// items and collected rows by key.
void BM_ExportBatchRaw(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    RawStatement rows(h.conn, QStringLiteral("select * from CN_UPINVOICEINFO where CUL_CURRENTUNLOCKDATE=:S "
                                             "order by CUL_FILECODE"));
    RawStatement items(h.conn, QStringLiteral("select * from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K "
                                              "order by CULS_ITEMINDEX"));
    RawStatement reps(h.conn, QStringLiteral("select * from CN_UPINVOICEINFO_REPITEM where CUL_FILECODE=:K "
                                             "order by CULS_ITEMINDEX"));
    rows.bind(":S", state.range(1) == kBigBatch ? kBigStamp : kCurrentStamp);
    for (auto _ : state) {
        while (sqlite3_step(rows.st) == SQLITE_ROW) {
            const QString key = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows.st, 0)));
            for (int c = 0; c < sqlite3_column_count(rows.st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(rows.st, c));
            items.bind(":K", key);
            reps.bind(":K", key);
            benchmark::DoNotOptimize(items.readAll() + reps.readAll());
        }
        sqlite3_reset(rows.st);
    }
    state.counters["rss_MiB"] = qx::bench::peakRssMiB();
}

void exportArgs(benchmark::internal::Benchmark *b) {
    for (int size : sizes()) {
        b->Args({size, kCurrentBatch});
        if (size >= 100000) b->Args({size, kBigBatch});
    }
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ListPage)->Apply(listArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageRaw)->Apply(listArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageReadByIndex)->Apply(listArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageReadByName)->Apply(listArgs)->Unit(benchmark::kMillisecond);
void conditionArgs(benchmark::internal::Benchmark *b) {
    for (int size : sizes())
        for (int lock : {1, 2, 3}) b->Args({size, lock});
}
BENCHMARK(BM_ListCondition)->Apply(conditionArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListConditionRaw)->Apply(conditionArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCount)->Apply(conditionArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBatch)->Apply(exportArgs);
BENCHMARK(BM_ExportBatchRaw)->Apply(exportArgs);
