// The import of an external invoice data file of 10,000 records (each with two settlement items and
// one collected item: 30,000 item rows) into a taxpayer's invoice database on disk, beside the same
// rows inserted by raw prepared statements in one transaction. Each pass imports into a fresh
// database.
//
// Target: 10,000 records in well under 10 s.
//
// The import window with the same file: from the click on "导入(&I)" to the first progress it
// shows, and the longest time the window answers no event while the file is copied, read,
// checked and written. Target: the progress within 0.5 s, no freeze of more than 0.5 s.
//
// A file past a bound, refused by the reading as it passes the bound (10,001 records or 100,001
// item rows in 16 MiB, a value of 15 MiB, a start tag of 100,000 attributes), and a good file
// with a long comment, instruction and CDATA section: the time to the refusal, and the most
// processor time between two turns of the window's loop (the reading tells its progress there).
// Target: each refusal < 0.5 s at twice the cores' load (its processor time well under 2 s); no
// stretch of more than 100 ms; the heap the reading holds between its pieces (worst_cpu_ms,
// held_MiB) is the document it keeps and a piece or two of the file, never the file again.
#include "InvoiceBenchDb.h"
#include "MallocCount.h"
#include "qx/Gbk.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/invoice/ExtData.h"
#include "qx/ui/Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <malloc.h>

namespace {

using qx::bench::peakRssMiB;

const QString kKey = QStringLiteral("bench");

// A fresh invoice database with the program's schema, its key counters at their start.
void freshDatabase(qx::db::Connection &conn, const QString &path) {
    QFile::remove(path);
    conn.open(path, kKey, qx::db::Connection::CreateIfMissing);
    QFile schema(QStringLiteral(QX_INVOICE_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("invoice schema not found");
    conn.execScript(QString::fromUtf8(schema.readAll()));
}

// The file of `records` records, written once into `folder`.
QString dataFile(const QString &folder, int records) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n");
    for (int i = 0; i < records; ++i)
        xml += QStringLiteral("<MainRow FKFMC=\"付款单位%1\" FKFNSRSBH=\"370211200000123\" JSXMJEXJ=\"380.50\" "
                              "DDXMJEXJ=\"20.00\" HJJE_WBXX=\"400.50\" HL=\"1\" HJJE_RMBXX=\"400.50\" REMARK=\"五月代理\">"
                              "<JSXMRow JSXM=\"代理服务费\" DW=\"次\" DJ=\"150.00\" SL=\"2\" JE=\"300.00\"/>"
                              "<JSXMRow JSXM=\"报关服务费\" DW=\"票\" DJ=\"80.50\" SL=\"1\"/>"
                              "<DDXMRow DDXM=\"代垫邮费\" DW=\"件\" DJ=\"20.00\" SL=\"1\"/></MainRow>\n")
                   .arg(i);
    xml += QStringLiteral("</InvoiceInfo></KPSJ>\n");
    const QString path = folder + QStringLiteral("/B0000001_KPSJ.XML");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("data file not written");
    f.write(qx::gbk::encode(xml));
    return path;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The first import of the process is told apart from the later ones (first_cpu_ms, later_cpu_ms),
// with the heap allocations of one import for each record of the file (the reading, the checks and
// the writing: read_allocs_per_record, check_allocs_per_record, write_allocs_per_record), and the
// heap the checked statements hold until they are written (queued_heap_MiB).
void BM_ExtDataImport(benchmark::State &state) {
    const int records = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dataFile(dir.path(), records);
    int written = 0, imports = 0;
    double first = 0, later = 0;
    uint64_t reading = 0, checking = 0, writing = 0;
    double queued = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qx::db::Connection conn;
        freshDatabase(conn, dir.filePath(QStringLiteral("Tax_Invoice_bench.db")));
        state.ResumeTiming();
        const double t0 = threadCpuMs();
        const uint64_t a0 = qx::bench::mallocCount();
        qx::invoice::TCSH_KPSJ reader(file, QStringLiteral("B0000001"), conn);
        if (!reader.LoadFromFile()) state.SkipWithError("not read");
        const uint64_t a1 = qx::bench::mallocCount();
        const size_t heap1 = mallinfo2().uordblks;
        reader.GetSQLModuel();
        const uint64_t a2 = qx::bench::mallocCount();
        queued = double(mallinfo2().uordblks) - double(heap1);
        if (!reader.ErrorList.isEmpty()) state.SkipWithError(reader.ErrorList.first().toUtf8().constData());
        if (!reader.ExeSQL()) state.SkipWithError("not written");
        reading = a1 - a0;
        checking = a2 - a1;
        writing = qx::bench::mallocCount() - a2;
        (imports++ == 0 ? first : later) += threadCpuMs() - t0;
        written = reader.GetCount();
    }
    state.counters["statements"] = written;
    state.counters["first_cpu_ms"] = first;
    if (imports > 1) state.counters["later_cpu_ms"] = later / (imports - 1);
    state.counters["read_allocs_per_record"] = double(reading) / records;
    state.counters["check_allocs_per_record"] = double(checking) / records;
    state.counters["write_allocs_per_record"] = double(writing) / records;
    state.counters["queued_heap_MiB"] = queued / (1024 * 1024);
    state.counters["rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_ExtDataImport)->Arg(10000)->Unit(benchmark::kMillisecond);

// Watches the window from the click: when a progress first shows, and the longest stretch in which
// the event loop did not turn (the window could not repaint or take a click).
class ResponseWatch : public QObject {
public:
    ResponseWatch() {
        qApp->installEventFilter(this);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [this] { turn(); });
    }
    ~ResponseWatch() override { qApp->removeEventFilter(this); }
    void start() {
        clock_.start();
        last_ = 0;
        lastCpu_ = threadCpuMs();
    }
    void stop() { turn(); }
    double firstProgressMs = -1, longestFreezeMs = 0, longestFreezeCpuMs = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show && firstProgressMs < 0 && qobject_cast<QProgressDialog *>(o))
            firstProgressMs = double(clock_.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    void turn() {
        if (!clock_.isValid()) return;
        const qint64 now = clock_.nsecsElapsed();
        longestFreezeMs = std::max(longestFreezeMs, double(now - last_) / 1e6);
        last_ = now;
        const double cpu = threadCpuMs();
        longestFreezeCpuMs = std::max(longestFreezeCpuMs, cpu - lastCpu_);
        lastCpu_ = cpu;
    }
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double lastCpu_ = 0;
};

void BM_ExtDataClickToProgress(benchmark::State &state) {
    const int records = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dataFile(dir.path(), records);
    qx::ui::ScriptedDialogs dialogs;
    double first = 0, freeze = 0, freezeCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qx::db::Connection conn;
        freshDatabase(conn, dir.filePath(QStringLiteral("Tax_Invoice_bench.db")));
        qx::common::TInvoiceTrans trans(conn);
        trans.RTP_ID = QStringLiteral("B0000001");
        qx::invoice::Tfm_CSH_KPSJ window(nullptr, &trans, nullptr);
        window.edtPath->setText(file);
        dialogs.clear();
        ResponseWatch watch;
        watch.start();
        state.ResumeTiming();
        window.btnImpClick();
        state.PauseTiming();
        watch.stop();
        if (dialogs.lastMessage() != QStringLiteral("导入成功")) state.SkipWithError("not imported");
        first = std::max(first, watch.firstProgressMs);
        freeze = std::max(freeze, watch.longestFreezeMs);
        freezeCpu = std::max(freezeCpu, watch.longestFreezeCpuMs);
        state.ResumeTiming();
    }
    state.counters["first_progress_ms"] = first;
    state.counters["longest_freeze_ms"] = freeze;
    state.counters["longest_freeze_cpu_ms"] = freezeCpu;
}
BENCHMARK(BM_ExtDataClickToProgress)->Arg(10000)->Unit(benchmark::kMillisecond);

// The bound files and the long constructs, each written once.
QString boundFile(const QString &folder, int which) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n";
    const QByteArray tail = "</InvoiceInfo></KPSJ>\n";
    const qint64 room = 16 * 1024 * 1024 - head.size() - tail.size() - 64;
    const QByteArray record = "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\"/>\n";
    const QByteArray open = "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\">\n";
    const QByteArray item = "<JSXMRow JSXM=\"x\" DJ=\"0\" SL=\"0\"/>\n";
    QByteArray rows;
    switch (which) {
    case 0: rows = record.repeated(room / record.size()); break;
    case 1: rows = open + item.repeated((room - 2 * open.size()) / item.size()) + "</MainRow>\n"; break;
    case 2: rows = "<MainRow FKFMC=\"" + QByteArray(15 * 1024 * 1024, 'v') + "\"/>"; break;
    case 3:
        rows = "<MainRow";
        for (int i = 0; i < 100000; ++i) rows += " X" + QByteArray::number(i) + "=''";
        rows += "/>";
        break;
    case 5: {
        // 10,001 records that fill the 16 MiB: the bound is passed near the end of the file.
        const QByteArray remark = " REMARK=\"" + QByteArray(room / 10001 - record.size() - 11, 'r') + "\"/>\n";
        rows = (record.chopped(3) + remark).repeated(10001);
        break;
    }
    case 6: {
        // 100,001 item rows that fill the 16 MiB: the bound is passed near the end of the file.
        const QByteArray unit = " DW=\"" + QByteArray((room - 2 * open.size()) / 100001 - item.size() - 7, 'u') + "\"/>\n";
        rows = open + (item.chopped(3) + unit).repeated(100001) + "</MainRow>\n";
        break;
    }
    default:
        rows = "<!--" + QByteArray("a-b\r\n").repeated(1024 * 1024) + "-->" + record + "<?pi " +
               QByteArray("?a\r\n").repeated(1024 * 1024) + "?><![CDATA[" + QByteArray("]a]\n").repeated(1024 * 1024) + "]]>";
    }
    const QString path = folder + QStringLiteral("/B0000001_KPSJ_%1.XML").arg(which);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("bound file not written");
    f.write(head + rows + tail);
    return path;
}

void BM_ExtDataBoundsAndLongConstructs(benchmark::State &state) {
    const int which = int(state.range(0));
    QTemporaryDir dir;
    const QString file = boundFile(dir.path(), which);
    qx::db::Connection conn;
    freshDatabase(conn, dir.filePath(QStringLiteral("Tax_Invoice_bench.db")));
    double worst = 0, stretch = 0, worstCpu = 0, held = 0;
    for (auto _ : state) {
        qx::invoice::TCSH_KPSJ reader(file, QStringLiteral("B0000001"), conn);
        // The heap the reading holds, looked at between its pieces (where the loop turns).
        const double heap0 = double(mallinfo2().uordblks);
        double last = threadCpuMs();
        const double cpu0 = last;
        reader.Progress = [&](int, int) {
            const double now = threadCpuMs();
            stretch = std::max(stretch, now - last);
            held = std::max(held, double(mallinfo2().uordblks) - heap0);
            last = threadCpuMs();
            return true;
        };
        QElapsedTimer clock;
        clock.start();
        const bool read = reader.LoadFromFile();
        worst = std::max(worst, double(clock.nsecsElapsed()) / 1e6);
        const double now = threadCpuMs();
        stretch = std::max(stretch, now - last);
        worstCpu = std::max(worstCpu, now - cpu0);
        if (read != (which == 4)) state.SkipWithError("the file was not answered as expected");
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["longest_stretch_cpu_ms"] = stretch;
    state.counters["held_MiB"] = held / (1024 * 1024);
    state.counters["rss_MiB"] = peakRssMiB();
}
// 0 past the records, 1 past the item rows, 2 a value of 15 MiB, 3 100,000 attributes, 4 long
// comment, instruction and CDATA section (read), 5 past the records and 6 past the item rows near
// the end of 16 MiB.
BENCHMARK(BM_ExtDataBoundsAndLongConstructs)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The same rows by raw prepared statements in one transaction, keys counted in place.
void BM_ExtDataRawInserts(benchmark::State &state) {
    const int records = int(state.range(0));
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        qx::db::Connection conn;
        freshDatabase(conn, dir.filePath(QStringLiteral("Tax_Invoice_bench.db")));
        state.ResumeTiming();
        sqlite3 *db = conn.handle();
        sqlite3_stmt *main = nullptr, *item = nullptr, *rep = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into CN_INVOICEINFOMODEINFO(CIMI_FILECODE,CIMI_PAYNAME,CIMI_PAYCODE,CIMI_TOTAL,"
                           "CIMI_REPLACETOTAL,CIMI_SUMFORGMONEY,CIMI_EXCHANGERATE,CIMI_SUMRMB,CIMI_MEMO,ZBTAX_DATE,IFUSED) "
                           "values(?,?,'370211200000123','380.50','20.00','400.50','1','400.50','五月代理',"
                           "'2026-05-10 10:00:00','0')",
                           -1, &main, nullptr);
        sqlite3_prepare_v2(db,
                           "insert into CN_INVOICEINFOMODEINFO_ITEM(CIMI_FILECODE,CIMII_FOOTITEM,CIMII_UNIT,CIMII_PRICE,"
                           "CIMII_NUM,ZBTAX_DATE,CIMII_PAYLIMIT,CIMII_RECVTIME,CIMII_FOOTSUMRMB) "
                           "values(?,'代理服务费','次','150.00','2','2026-05-10 10:00:00','','','300.00')",
                           -1, &item, nullptr);
        sqlite3_prepare_v2(db,
                           "insert into CN_INVOICEINFOMODEINF_REPITEM(CIMI_FILECODE,CIMIR_REPITEM,CIMIR_UNIT,CIMIR_PRICE,"
                           "CIMIR_NUM,ZBTAX_DATE) values(?,'代垫邮费','件','20.00','1','2026-05-10 10:00:00')",
                           -1, &rep, nullptr);
        if (!main || !item || !rep) state.SkipWithError("prepare");
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (int i = 0; i < records; ++i) {
            const QByteArray key = QByteArray::number(i + 1).rightJustified(15, '0');
            const QByteArray payer = QStringLiteral("付款单位%1").arg(i).toUtf8();
            sqlite3_bind_text(main, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(main, 2, payer.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(main);
            sqlite3_reset(main);
            for (sqlite3_stmt *st : {item, item, rep}) {
                sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_exec(db, "update CN_SYSPARAM set CST_VALUE='10001' where CST_NAME='CIMI_FILECODE'", nullptr, nullptr,
                     nullptr);
        if (sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError("commit");
        sqlite3_finalize(main);
        sqlite3_finalize(item);
        sqlite3_finalize(rep);
    }
    state.counters["rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_ExtDataRawInserts)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
