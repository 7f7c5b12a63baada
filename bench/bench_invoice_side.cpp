// The invoice side on a taxpayer's invoice database of 100,000 issued invoices with 300,000 item
// rows: a page of the invoice list (first and later), the issued-invoice query of one month into
// its report sheet, and the invoice export of one batch of 10,000.
//
// Targets: a list page under 50 ms, the month's query under 1 s, the batch's export under 2 s.
#include "qx/cell/SheetOps.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/main/InvoiceExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kInvoices = 100000;
constexpr int kItemsPerInvoice = 3;
constexpr int kCodes = 10;
constexpr int kBatch = 10000;  // the invoices of the current unlock date
const QString kUnlock = QStringLiteral("2012-12-01 00:00:00");

// One invoice database shared by every benchmark of the run.
struct InvoiceDb {
    QTemporaryDir dir;
    QString path;
    InvoiceDb() : path(dir.path() + QStringLiteral("/Tax_Invoice_B0000001.db")) {
        qx::db::Connection c;
        c.open(path, QStringLiteral("k"), qx::db::Connection::CreateIfMissing);
        QFile schema(QStringLiteral(QX_BENCH_SCHEMA));
        if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("schema missing");
        c.execScript(QString::fromUtf8(schema.readAll()));
        c.execScript(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS) values "
                                    "('2012-12-01 00:00:00', '2');"
                                    "insert into ZN_TRADETYPE (TT_CODE, TT_NAME) values ('10', '服务业');"
                                    "insert into ZN_ITEMTYPE (IT_CODE, IT_NAME) values ('012', '代理业');"
                                    "insert into CN_HISTORYINVOICENAME (DH_INVOICENO, DH_INVOICENAME) values "
                                    "('P7112', '服务业统一发票');"));
        qx::db::Transaction t(c);
        qx::db::Query inv(c, QStringLiteral(
            "insert into CN_UPINVOICEINFO (CUL_FILECODE, CUL_INVOICEDATE, ZBI_INVOICECODE, ZIC_INVOICECODE, CUL_STARTNUM, "
            "CUL_PAYNAME, CUL_PAYCODE, CUL_MONEYTYPE, CUL_EXCHANGERATE, CUL_INVOICETYPE, CUL_TID, CUL_TOTALRMB, "
            "CUL_REPLACETOTALRMB, CUL_SUMRMB, CUL_IFPATCHINVOICE, CUL_CURRENTUNLOCKDATE, CUL_INVOICEUSER, "
            "CUL_INVOICEUSERNAME, ZBTAX_DATE, CUL_MODELTYPE) values (:K, :D, :KIND, :CODE, :NO, :PAYER, "
            ":PAYCODE, :MONEY, :RATE, :TYPE, :TID, :TOTAL, :REPLACE, :SUM, :PATCH, :LOCK, :USER, :USERNAME, :D, :MODEL)"));
        // The values every invoice shares.
        const QVariantMap shared{{QStringLiteral("KIND"), QStringLiteral("P7112")},
                                 {QStringLiteral("PAYCODE"), QStringLiteral("370211200000123")},
                                 {QStringLiteral("MONEY"), QStringLiteral("156")},
                                 {QStringLiteral("RATE"), 1},
                                 {QStringLiteral("TYPE"), QStringLiteral("0")},
                                 {QStringLiteral("TID"), QStringLiteral("10")},
                                 {QStringLiteral("TOTAL"), 300},
                                 {QStringLiteral("REPLACE"), 20},
                                 {QStringLiteral("SUM"), 320},
                                 {QStringLiteral("PATCH"), QStringLiteral("0")},
                                 {QStringLiteral("USER"), QStringLiteral("001")},
                                 {QStringLiteral("USERNAME"), QStringLiteral("张会计")},
                                 {QStringLiteral("MODEL"), QStringLiteral("001")}};
        for (auto it = shared.cbegin(); it != shared.cend(); ++it) inv.bind(it.key(), it.value());
        qx::db::Query item(c, QStringLiteral("insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE, IT_CODE, CULS_FOOTITEM, "
                                             "CULS_PRICE, CULS_NUM, CULS_FOOTSUMRMB, CULS_ITEMINDEX) values "
                                             "(:K, '012', :TEXT, 100, 1, 100, :I)"));
        for (int i = 0; i < kInvoices; ++i) {
            const QString key = QStringLiteral("%1").arg(i + 1, 15, 10, QLatin1Char('0'));
            // Twelve months of 2012 in turn; the last kBatch invoices make the current batch.
            const QDate day(2012, 1 + i % 12, 1 + (i / 12) % 28);
            inv.bind("K", key)
                .bind("D", day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00"))
                .bind("CODE", QStringLiteral("2370209000%1").arg(i % kCodes, 2, 10, QLatin1Char('0')))
                .bind("NO", QStringLiteral("%1").arg(i / kCodes + 1, 8, 10, QLatin1Char('0')))
                .bind("PAYER", QStringLiteral("付款方%1").arg(i % 500))
                .bind("LOCK", i >= kInvoices - kBatch ? kUnlock : QStringLiteral("2012-06-01 00:00:00"))
                .exec();
            // May (the month queried) has one item per invoice, within the report's detail limit of
            // 10,000; the other months three or four, about 300,000 item rows in all.
            const int items = day.month() == 5 ? 1 : kItemsPerInvoice + (i % 5 == 0 ? 1 : 0);
            for (int n = 1; n <= items; ++n)
                item.bind("K", key).bind("TEXT", QStringLiteral("服务费%1").arg(n)).bind("I", n).exec();
        }
        t.commit();
    }
};

InvoiceDb &database() {
    static InvoiceDb db;
    return db;
}

struct Open {
    qx::db::Connection conn;
    Open() { conn.open(database().path, QStringLiteral("k")); }
};

void BM_InvoiceListPage(benchmark::State &state) {
    Open o;
    const int page = int(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<qx::db::Query> q;
        const int n = qx::invoice::Tfm_InvoiceListParent::GetPartRecord(o.conn, q, QStringLiteral("CN_UPINVOICEINFO"),
                                                                        QStringLiteral("CUL_FILECODE"), {}, 20, page);
        if (n != 20) state.SkipWithError("page not read");
        benchmark::DoNotOptimize(q);
    }
}
// The same page by its raw statement on the same connection: the 20 rows after the key that ends
// the page before, every column read.
void BM_InvoiceListPageRaw(benchmark::State &state) {
    Open o;
    const int page = int(state.range(0));
    const QString after = QStringLiteral("%1").arg((page - 1) * 20, 15, 10, QLatin1Char('0'));
    const QByteArray sql = QStringLiteral("select t.* from CN_UPINVOICEINFO t where t.CUL_FILECODE > '%1' "
                                          "order by t.CUL_FILECODE limit 20")
                               .arg(after)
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
        if (rows != 20) state.SkipWithError("page not read");
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_InvoiceListPage)->Arg(1)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceListPageRaw)->Arg(1)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_IssuedQueryOneMonth(benchmark::State &state) {
    Open o;
    qx::invoice::InvoiceQueryCriteria c;
    c.begin = QDate(2012, 5, 1);
    c.end = QDate(2012, 5, 31);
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
    state.counters["invoices"] = written;
}

void BM_InvoiceExportBatch(benchmark::State &state) {
    Open o;
    qx::common::TInvoiceTrans invoice(o.conn);
    invoice.LoadFromDB();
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
}
BENCHMARK(BM_InvoiceExportBatch)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_IssuedQueryOneMonth)->Unit(benchmark::kMillisecond);

}  // namespace
