/*
 * Builds and caches the encrypted invoice database that the invoice benchmarks read, and gives
 * them the criteria and reads they measure. invoiceDatabase finds or builds the file; build
 * applies the schema, calls fillInvoiceHistory, which places each invoice with batchOf, and then
 * upgrades the file before renaming it into place. openInvoiceDatabase opens the cached file with
 * the same key and upgrades it again, as the program does on open. queriedMonth and bigBatchRun
 * derive their criteria from the same batch constants that fillInvoiceHistory lays out, so the two
 * must change together.
 */
#include "InvoiceBenchDb.h"

#include "qx/common/InvoiceSchema.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <stdexcept>
#include <vector>
#include <sys/resource.h>

namespace qx::bench {

namespace {

// Raise when the database built changes, so that a database cached by an older builder is not reused.
constexpr int kBuilderRevision = 1;
// The key both encrypts the database build creates and opens it in openInvoiceDatabase.
const QString kKey = QStringLiteral("bench");

// The batch of invoice n (from 0) of a history of `total`: its unlock stamp and its month.
struct Batch {
    QString stamp;
    QDate month;
};

// For a total of 100,000: current0 is 95,833, so n from 95,833 is the current batch; big0 is
// 85,833, so n from 85,833 to 95,832 is June. n = 85,832 gives back 0 (May), and n = 81,665 gives
// back 1 (April). Histories with fewer than 14,167 invoices before the current batch have no June
// batch, and their months count back from November.
Batch batchOf(qint64 n, qint64 total) {
    const qint64 current0 = total - kCurrentBatch;
    if (n >= current0) return {kCurrentStamp, QDate(2026, 12, 1)};
    const bool big = current0 >= kBigBatch + kCurrentBatch;
    const qint64 big0 = current0 - kBigBatch;
    if (big && n >= big0) return {kBigStamp, QDate(2026, 6, 1)};
    // The monthly batches count back from the month before the batch that follows them.
    const qint64 back = ((big ? big0 : current0) - 1 - n) / kCurrentBatch;
    const QDate month = QDate(2026, big ? 5 : 11, 1).addMonths(-int(back));
    return {month.toString(QStringLiteral("yyyy-MM-01 08:00:00")), month};
}

}  // namespace

// Every row is written inside one transaction, through three statements prepared once and reused
// for each invoice.
void fillInvoiceHistory(db::Connection &conn, qint64 total) {
    db::Transaction tx(conn);
    // :D fills both CUL_INVOICEDATE and ZBTAX_DATE.
    db::Query head(conn, QStringLiteral(
        "insert into CN_UPINVOICEINFO (CUL_FILECODE,CUL_INVOICEDATE,ZBI_INVOICECODE,ZIC_INVOICECODE,CUL_STARTNUM,"
        "CUL_PAYNAME,CUL_MONEYTYPE,CUL_EXCHANGERATE,CUL_PAYCODE,CUL_RECVNAME,CUL_RECVCODE,CUL_INVOICETYPE,CUL_TID,"
        "CUL_MEMO,CUL_INVOICEUSER,CUL_TOTALRMB,CUL_REPLACETOTALRMB,CUL_IFPATCHINVOICE,CUL_SOURINVOICECODE,"
        "CUL_SOURSTARTNUM,CUL_SUMRMB,CUL_CURRENTUNLOCKDATE,CUL_IFEXCEPTION,CUL_INVOICEUSERNAME,ZBTAX_DATE,"
        "CUL_MODELTYPE) values (:K,:D,:KIND,:CODE,:N,:PAY,:MONEY,:RATE,:PAYCODE,:RECV,:RECVCODE,:TYPE,:TID,:MEMO,"
        ":USER,:TOTAL,:REPLACE,:PATCH,:SC,:SN,:SUM,:STAMP,:EXCEPTION,:USERNAME,:D,:MODEL)"));
    // The values every invoice of the history shares.
    const QVariantMap shared{{QStringLiteral("KIND"), QStringLiteral("P7112")},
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
    // The shared values are bound once here; the loop binds only the per-invoice names.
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
        const QString key = invoiceKey(n + 1);
        const Batch batch = batchOf(n, total);
        // At most 27 days are added to the first of the month, so the day stays within the batch's
        // month.
        const QString day = batch.month.addDays(n % 28).toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
        // Reversal invoices of the current batch name earlier invoices, one in a hundred.
        const bool reversal = n >= current0 && (n - current0) % 10 == 0 && reversed * 100 < current0;
        const QString source =
            reversal ? QStringLiteral("%1").arg(reversed * 100 + 1, 8, 10, QLatin1Char('0')) : QString();
        if (reversal) ++reversed;
        // The price runs from 100 to 149: n = 7 gives 107, a total of 642 and a sum of 654.5 with
        // the collected 12.5; a reversal negates the total.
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
            .bind(QStringLiteral("STAMP"), batch.stamp)
            .exec();
        // In April, 4,167 invoices with two items each make 8,334 detail rows, within the report's
        // limit.
        const int items = batch.month == kQueriedMonth ? 2 : 3;
        for (int i = 0; i < items; ++i)
            item.bind(QStringLiteral("K"), key)
                .bind(QStringLiteral("NAME"), QStringLiteral("代理服务费%1").arg(i))
                .bind(QStringLiteral("PRICE"), price)
                .bind(QStringLiteral("SUM"), 2 * price)
                .bind(QStringLiteral("I"), i)
                .bind(QStringLiteral("D"), day)
                .exec();
        rep.bind(QStringLiteral("K"), key).bind(QStringLiteral("D"), day).exec();
    }
    // Adds the lock row for the current batch's stamp and the lookup rows for the trade type, item
    // type and invoice kind codes bound above.
    conn.execScript(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE,CNLI_UNLOCKSTATUS) values ('") +
                    kCurrentStamp +
                    QStringLiteral("','0');"
                                   "insert into ZN_TRADETYPE (TT_CODE, TT_NAME) values ('10', '服务业');"
                                   "insert into ZN_ITEMTYPE (IT_CODE, IT_NAME) values ('012', '代理业');"
                                   "insert into CN_HISTORYINVOICENAME (DH_INVOICENO, DH_INVOICENAME) values "
                                   "('P7112', '服务业统一发票');"));
    tx.commit();
}

namespace {

void build(const QString &path, int invoices) {
    // Built under another name and renamed when complete: a build cut short is never reused.
    const QString building = path + QStringLiteral(".building");
    // Removes what a build cut short may have left.
    QFile::remove(building);
    {
        db::Connection conn;
        conn.open(building, kKey, db::Connection::CreateIfMissing);
        QFile schema(QStringLiteral(QX_INVOICE_SCHEMA));
        if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("invoice schema not found");
        conn.execScript(QString::fromUtf8(schema.readAll()));
        fillInvoiceHistory(conn, invoices);
        // The file is upgraded before the rename, so the cached file is already at the program's
        // current revision.
        common::upgradeInvoiceDatabase(conn);
    }
    // The block above ends the connection before the file is renamed.
    if (!QFile::rename(building, path)) throw std::runtime_error("benchmark database not kept");
}

}  // namespace

// For example, 42 gives "000000000000042".
QString invoiceKey(qint64 n) { return QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0')); }

QString invoiceDatabase(int invoices) {
    QString folder = qEnvironmentVariable("QX_BENCH_CACHE");
    if (folder.isEmpty()) folder = QDir::tempPath() + QStringLiteral("/qx-bench-cache");
    QDir().mkpath(folder);
    // For example, "/tmp/qx-bench-cache/Tax_Invoice_100000_r1.db"; only the file's existence is
    // checked, so the revision in the name is what keeps an older build from being reused.
    const QString path =
        QStringLiteral("%1/Tax_Invoice_%2_r%3.db").arg(folder).arg(invoices).arg(kBuilderRevision);
    if (!QFile::exists(path)) build(path, invoices);
    return path;
}

void openInvoiceDatabase(db::Connection &conn, int invoices) {
    conn.open(invoiceDatabase(invoices), kKey);
    // The program brings the database to its current revision when it opens it.
    common::upgradeInvoiceDatabase(conn);
}

std::vector<int> historySizes() {
    std::vector<int> out{100000};
    if (qEnvironmentVariableIntValue("QX_BENCH_MILLION") == 1) out.push_back(1000000);
    return out;
}

invoice::InvoiceQueryCriteria queriedMonth() {
    invoice::InvoiceQueryCriteria c;
    c.begin = kQueriedMonth;
    // May 1 less one day gives April 30.
    c.end = kQueriedMonth.addMonths(1).addDays(-1);
    return c;
}

invoice::InvoiceQueryCriteria bigBatchRun(int invoices, int run) {
    // At 100,000 this is 85,834, the key number of the first June invoice (n = 85,833 counted from
    // 0); a run of 3,333 ends at 89,166.
    const qint64 first = qint64(invoices) - kCurrentBatch - kBigBatch + 1;
    invoice::InvoiceQueryCriteria c;
    c.begin = QDate(2026, 6, 1);
    c.end = QDate(2026, 6, 30);
    c.startNumber = QString::number(first);
    c.endNumber = QString::number(first + run - 1);
    return c;
}

int readIssuedReport(db::Connection &conn, const invoice::InvoiceQueryCriteria &c) {
    using invoice::InvoiceReport;
    InvoiceReport report(InvoiceReport::Issued, conn);
    // The count and every page are read from one snapshot, so they agree.
    db::ReadTransaction snapshot(conn);
    const common::Statement s = report.CreateSQL(c);
    const int count = report.countAll(s).invoices;
    // Both start empty and are handed to every QueryInvoice call.
    QString lastCode, lastNumber;
    int read = 0;
    // Reads count / PageSize + 1 pages, so at least one page is read even when count is 0.
    for (int p = 0; p < count / InvoiceReport::PageSize + 1; ++p)
        read += int(report.QueryInvoice(s, lastCode, lastNumber, InvoiceReport::PageSize).size());
    return read;
}

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in KiB on Linux, so dividing by 1024 gives MiB.
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace qx::bench
