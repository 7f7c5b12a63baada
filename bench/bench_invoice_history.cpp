// The invoice side at a taxpayer with years of invoicing: the issued-invoice lists, the invoice
// data export and the issue save over an invoice database of 10,000 or 100,000 issued invoices
// (three item rows and one collected row each, monthly batches, the current batch of 4,167 and an
// earlier one of 10,000), each beside the raw SQL doing the same reads on the same connection.
//
// Run: build/bench/bench_invoice_history [--benchmark_filter=...]. The databases are built once per size
// with bound inserts in one transaction, in a temporary folder.
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceRecords.h"
#include "qx/common/InvoiceSchema.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/db/KeysetPager.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/main/InvoiceExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <vector>
#include <memory>
#include <sqlite3.h>

using namespace qx;

namespace {

constexpr int kCurrentBatch = 4167;
constexpr int kBigBatch = 10000;
const QString kCurrentStamp = QStringLiteral("2026-12-01 08:00:00");
const QString kBigStamp = QStringLiteral("2026-06-01 08:00:00");

// The key of invoice n in key order.
QString fileKey(qint64 n) { return QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0')); }

// One invoice database of `total` issued invoices: the oldest in monthly batches of 4,167, then
// the batch of 10,000 (when the history is long enough), last the current batch. One invoice in a
// hundred of the earlier batches is reversed by a reversal invoice of the current batch.
struct InvoiceHistory {
    QTemporaryDir dir;
    db::Connection conn;
    int total = 0;

    explicit InvoiceHistory(int invoices) : total(invoices) {
        conn.open(dir.path() + QStringLiteral("/Tax_Invoice_bench.db"), QStringLiteral("bench"),
                  db::Connection::CreateIfMissing);
        QFile schema(QStringLiteral(QX_INVOICE_SCHEMA));
        if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("invoice schema not found");
        conn.execScript(QString::fromUtf8(schema.readAll()));
        fill();
        common::upgradeInvoiceDatabase(conn);
    }

    QString stampOf(qint64 n) const {
        const qint64 current0 = total - kCurrentBatch;
        if (n >= current0) return kCurrentStamp;
        if (total >= kCurrentBatch + kBigBatch + kCurrentBatch && n >= current0 - kBigBatch) return kBigStamp;
        const qint64 month = n / kCurrentBatch;
        return QStringLiteral("20%1-%2-01 08:00:00").arg(10 + month / 12).arg(month % 12 + 1, 2, 10, QLatin1Char('0'));
    }

    void fill() {
        db::Transaction tx(conn);
        db::Query head(conn, QStringLiteral(
            "insert into CN_UPINVOICEINFO (CUL_FILECODE,CUL_INVOICEDATE,ZBI_INVOICECODE,ZIC_INVOICECODE,CUL_STARTNUM,"
            "CUL_PAYNAME,CUL_MONEYTYPE,CUL_EXCHANGERATE,CUL_PAYCODE,CUL_RECVNAME,CUL_RECVCODE,CUL_INVOICETYPE,CUL_TID,"
            "CUL_MEMO,CUL_INVOICEUSER,CUL_TOTALRMB,CUL_REPLACETOTALRMB,CUL_IFPATCHINVOICE,CUL_SOURINVOICECODE,"
            "CUL_SOURSTARTNUM,CUL_SUMRMB,CUL_CURRENTUNLOCKDATE,CUL_IFEXCEPTION,CUL_INVOICEUSERNAME,ZBTAX_DATE,"
            "CUL_MODELTYPE) values (:K,:D,:KIND,:CODE,:N,:PAY,:MONEY,:RATE,:PAYCODE,:RECV,:RECVCODE,:TYPE,:TID,:MEMO,"
            ":USER,:TOTAL,:REPLACE,:PATCH,:SC,:SN,:SUM,:STAMP,:EXCEPTION,:USERNAME,:D,:MODEL)"));
        // The values every invoice of the history shares.
        const QVariantMap shared{{QStringLiteral("KIND"), QStringLiteral("P7101")},
                                 {QStringLiteral("CODE"), QStringLiteral("137020000001")},
                                 {QStringLiteral("MONEY"), QStringLiteral("156")},
                                 {QStringLiteral("RATE"), 1},
                                 {QStringLiteral("PAYCODE"), QStringLiteral("370200100000009")},
                                 {QStringLiteral("RECV"), QStringLiteral("Zelbar示例商贸有限公司")},
                                 {QStringLiteral("RECVCODE"), QStringLiteral("370200100000001")},
                                 {QStringLiteral("TID"), QStringLiteral("10")},
                                 {QStringLiteral("MEMO"), QStringLiteral("五月代理费")},
                                 {QStringLiteral("USER"), QStringLiteral("001")},
                                 {QStringLiteral("REPLACE"), 12.5},
                                 {QStringLiteral("PATCH"), QStringLiteral("0")},
                                 {QStringLiteral("EXCEPTION"), QStringLiteral("0")},
                                 {QStringLiteral("USERNAME"), QStringLiteral("张会计")},
                                 {QStringLiteral("MODEL"), QStringLiteral("001")}};
        for (auto it = shared.cbegin(); it != shared.cend(); ++it) head.bind(it.key(), it.value());
        db::Query item(conn, QStringLiteral(
            "insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE,IT_CODE,CULS_FOOTITEM,CULS_UNIT,CULS_NUM,CULS_PRICE,"
            "CULS_FOOTSUMRMB,CULS_ITEMINDEX,ZBTAX_DATE) values (:K,'012',:NAME,'次',2,:PRICE,:SUM,:I,:D)"));
        db::Query rep(conn, QStringLiteral(
            "insert into CN_UPINVOICEINFO_REPITEM (CUL_FILECODE,CULS_REPITEM,CULS_UNIT,CULS_NUM,CULS_PRICE,"
            "CULS_FOOTSUMRMB,CULS_ITEMINDEX,ZBTAX_DATE) values (:K,'代收工本费','份',1,12.5,12.5,0,:D)"));
        const qint64 current0 = total - kCurrentBatch;
        qint64 reversed = 0;
        for (qint64 n = 0; n < total; ++n) {
            const QString key = fileKey(n + 1);
            const QString day = QStringLiteral("2026-01-%1 10:00:00").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
            // Reversal invoices of the current batch name earlier invoices, one in a hundred.
            const bool reversal = n >= current0 && (n - current0) % 10 == 0 && reversed * 100 < current0;
            const QString source = reversal ? QStringLiteral("%1").arg(reversed * 100 + 1, 8, 10, QLatin1Char('0')) : QString();
            if (reversal) ++reversed;
            const double price = 100.0 + n % 50;
            head.bind(QStringLiteral("K"), key)
                .bind(QStringLiteral("D"), day)
                .bind(QStringLiteral("N"), QStringLiteral("%1").arg(n + 1, 8, 10, QLatin1Char('0')))
                .bind(QStringLiteral("PAY"), QStringLiteral("付款单位%1").arg(n % 997))
                .bind(QStringLiteral("TYPE"), reversal ? QStringLiteral("1") : QStringLiteral("0"))
                .bind(QStringLiteral("TOTAL"), (reversal ? -6 : 6) * price)
                .bind(QStringLiteral("SC"), reversal ? QStringLiteral("137020000001") : QString())
                .bind(QStringLiteral("SN"), source)
                .bind(QStringLiteral("SUM"), (reversal ? -6 : 6) * price + 12.5)
                .bind(QStringLiteral("STAMP"), stampOf(n))
                .exec();
            for (int i = 0; i < 3; ++i)
                item.bind(QStringLiteral("K"), key)
                    .bind(QStringLiteral("NAME"), QStringLiteral("代理服务费%1").arg(i))
                    .bind(QStringLiteral("PRICE"), price)
                    .bind(QStringLiteral("SUM"), 2 * price)
                    .bind(QStringLiteral("I"), i)
                    .bind(QStringLiteral("D"), day)
                    .exec();
            rep.bind(QStringLiteral("K"), key).bind(QStringLiteral("D"), day).exec();
        }
        conn.execScript(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE,CNLI_UNLOCKSTATUS) values ('") +
                        kCurrentStamp + QStringLiteral("','0')"));
        tx.commit();
    }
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
}

// What a list pays once when its condition changes: the count and the page ends.
void BM_ListCondition(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(listPager(h, static_cast<int>(state.range(1))).pageCount());
}

// The histories measured: 10,000 and 100,000 invoices, and with QX_BENCH_MILLION=1 in the
// environment also the ten years of a large taxpayer, 1,000,000 invoices (3,000,000 item rows).
std::vector<int> sizes() {
    std::vector<int> out{10000, 100000};
    if (qEnvironmentVariableIntValue("QX_BENCH_MILLION") == 1) out.push_back(1000000);
    return out;
}

// The same pass by its raw statement: every key of the condition in key order.
void BM_ListConditionRaw(benchmark::State &state) {
    InvoiceHistory &h = history(static_cast<int>(state.range(0)));
    const invoice::ListCondition c = invoice::lockTypeCondition(static_cast<int>(state.range(1)), kCurrentStamp, true);
    RawStatement raw(h.conn, QStringLiteral("select t.CUL_FILECODE from CN_UPINVOICEINFO t where (1=1 ") + c.sql +
                                 QStringLiteral(") order by t.CUL_FILECODE"));
    for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
        raw.bind((QLatin1Char(':') + it.key()).toUtf8().constData(), it.value().toString());
    for (auto _ : state) benchmark::DoNotOptimize(raw.readAll());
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
BENCHMARK(BM_ExportBatch)->Apply(exportArgs);
BENCHMARK(BM_ExportBatchRaw)->Apply(exportArgs);
