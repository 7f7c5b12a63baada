// The memory of the invoice data export against the size of its batch: the whole export (the
// documents, the file list, the zip, the envelope for the bureau and the export file) of a batch of
// 10,000 or 100,000 invoices, each run in a process of its own started afresh, so that its first
// time and its peak are those of an operator's export.
//
// Both batches lie in the same history of 100,000 invoices (InvoiceBenchDb.h), three items and one
// collected item an invoice: the batch is the first 10,000 of them or all of them; the invoicing
// point keeps the program's page size. Each run works on a copy of that database made before the
// child starts, since the export locks the client.
//
// Counters: first_cpu_ms (the export's thread CPU time, the first of its process), wall_ms (its wall
// time), peak_MiB (the process's peak resident memory, VmHWM, after the export) and base_MiB (the
// same before it), export_MiB (the size of the export file).
// Targets: the peak at 100,000 at most 1.5 times that at 10,000 and at most 128 MiB; the first export
// of 10,000 under 2 s, also on a machine loaded to twice its cores.
//
// The memory of the external invoice data import against its file (BM_ExtDataImportMemory): a file
// of 10,000 records with 100,000 item rows (about 8 MiB) read, checked and written into a fresh
// invoice database, each run in a process of its own started afresh. Counters: peak_MiB (the
// process's peak resident memory during the import over its resident memory before it; the peak is
// reset first where the system allows it), checked_MiB (the same once the file is read and checked,
// before the writing), file_MiB (the file's size), peak_per_file (peak_MiB over file_MiB).
// Target: peak_per_file at most 3.
//
// Run: build/bench/bench_export_memory [--benchmark_filter=...]
#include "FreshProcess.h"
#include "qx/testing/Support.h"
#include "InvoiceBenchDb.h"
#include "qx/certgen/CertGen.h"
#include "qx/common/InvoiceRecords.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/Gbk.h"
#include "qx/db/Db.h"
#include "qx/invoice/ExtData.h"
#include "qx/main/InvoiceExport.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/ui/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kHistory = 100000;
const QString kKey = QStringLiteral("bench");
const QString kTaxpayer = QStringLiteral("BENCH0001");

// The peak resident memory of this process so far, VmHWM of /proc/self/status, in MiB.
double highWaterMiB() {
    const qint64 kib = qx::testing::statusKiB("VmHWM");
    return kib < 0 ? -1 : double(kib) / 1024.0;
}

// The history of 100,000 invoices whose batch to export is its first `batch` invoices (the others
// of a later unlock date), with the client's lock row on the batch; made once into the cache folder.
QString batchDatabase(int batch) {
    const QString history = qx::bench::invoiceDatabase(kHistory);
    const QString path = QFileInfo(history).path() + QStringLiteral("/Tax_Invoice_export_%1.db").arg(batch);
    if (QFile::exists(path)) return path;
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    if (!QFile::copy(history, building)) return {};
    {
        qx::db::Connection conn;
        conn.open(building, kKey);
        qx::db::Transaction tx(conn);
        qx::db::Query(conn, QStringLiteral("update CN_UPINVOICEINFO set CUL_CURRENTUNLOCKDATE = "
                                           "case when rowid <= :N then :BATCH else :LATER end"))
            .bind(QStringLiteral("N"), QVariant(batch))
            .bind(QStringLiteral("BATCH"), qx::bench::kBigStamp)
            .bind(QStringLiteral("LATER"), qx::bench::kCurrentStamp)
            .exec();
        qx::db::Query(conn, QStringLiteral("delete from CN_LOCKINVOICE")).exec();
        qx::db::Query(conn, QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS) "
                                           "values (:BATCH, '0')"))
            .bind(QStringLiteral("BATCH"), qx::bench::kBigStamp)
            .exec();
        tx.commit();
    }
    return QFile::rename(building, path) ? path : QString();
}

// The child: the whole export of the database copy `argument` names, into a folder of its own.
constexpr char kOption[] = "--fresh-process-export-memory=";

int exportOnce(const QString &database) {
    qx::db::Connection conn;
    conn.open(database, kKey);   // before the program folder, which sets the test key rounds
    qx::testing::TempProgramFolder folder;
    qx::certgen::installDevCertificates(folder.path());
    qx::ui::ScriptedDialogs dialogs;
    QTemporaryDir target;
    qx::common::TInvoiceTrans invoice(conn);
    invoice.LoadFromDB();
    if (invoice.INVOICE_DOT.trimmed().isEmpty()) invoice.INVOICE_DOT = QStringLiteral("KP01");
    qx::common::TTrans trans;
    trans.QYBH = kTaxpayer;
    qx::main::TInvoiceDataExporter exporter(invoice, trans);
    exporter.rowPauseMs = 0;

    const double base = highWaterMiB();
    QElapsedTimer wall;
    wall.start();
    const double t0 = qx::bench::threadCpuMs();
    const bool done = exporter.exportInvoiceData(target.path());
    const double cpu = qx::bench::threadCpuMs() - t0;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double peak = highWaterMiB();
    const qint64 size = QFileInfo(QDir(target.path()).filePath(exporter.exportFileName())).size();
    if (!done) std::fprintf(stderr, "%s\n", qPrintable(dialogs.lastMessage()));
    std::printf("export %.3f %.3f %.1f %.1f %lld\n", cpu, wallMs, peak, base, static_cast<long long>(size));
    return done && size > 0 ? 0 : 1;
}
const bool registered = qx::bench::registerFreshRun(kOption, exportOnce);

void BM_ExportMemory(benchmark::State &state) {
    const int batch = int(state.range(0));
    const QString database = batchDatabase(batch);
    if (database.isEmpty()) {
        state.SkipWithError("no batch database");
        return;
    }
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("Tax_Invoice_run.db"));
    double cpu = 0, worstCpu = 0, wallMs = 0, worstWall = 0, peak = 0, base = 0, size = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        const bool copied = QFile::copy(database, copy);
        state.ResumeTiming();
        const std::optional<QStringList> f = copied ? qx::bench::runFresh(kOption, copy) : std::nullopt;
        if (!f || f->size() != 6 || f->at(0) != QLatin1String("export")) {
            state.SkipWithError("the fresh process did not export");
            break;
        }
        cpu += f->at(1).toDouble();
        worstCpu = std::max(worstCpu, f->at(1).toDouble());
        wallMs += f->at(2).toDouble();
        worstWall = std::max(worstWall, f->at(2).toDouble());
        peak = std::max(peak, f->at(3).toDouble());
        base = std::max(base, f->at(4).toDouble());
        size = f->at(5).toDouble() / (1024.0 * 1024.0);
        ++runs;
    }
    const double n = std::max(runs, 1);
    state.counters["invoices"] = batch;
    state.counters["first_cpu_ms"] = cpu / n;
    state.counters["worst_first_cpu_ms"] = worstCpu;
    state.counters["wall_ms"] = wallMs / n;
    state.counters["worst_wall_ms"] = worstWall;
    state.counters["peak_MiB"] = peak;
    state.counters["base_MiB"] = base;
    state.counters["export_MiB"] = size;
}
BENCHMARK(BM_ExportMemory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file of 10,000 records, each with seven settlement items and three collected items, that all
// pass the checks; written into `folder`.
QString importFile(const QString &folder) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n");
    const QString settle = QStringLiteral("<JSXMRow JSXM=\"代理服务费\" DW=\"次\" DJ=\"150.00\" SL=\"2\" JE=\"300.00\"/>\n");
    const QString collected = QStringLiteral("<DDXMRow DDXM=\"代垫邮费\" DW=\"件\" DJ=\"20.00\" SL=\"1\"/>\n");
    for (int i = 0; i < 10000; ++i)
        xml += QStringLiteral("<MainRow FKFMC=\"付款单位%1\" FKFNSRSBH=\"370211200000123\" JSXMJEXJ=\"2100.00\" "
                              "DDXMJEXJ=\"60.00\" HJJE_WBXX=\"2160.00\" HL=\"1\" HJJE_RMBXX=\"2160.00\" "
                              "HANGCI=\"V%1\" TDH=\"B%1\" QYD=\"青岛\" DDD=\"上海\" REMARK=\"五月代理\">\n")
                   .arg(i) +
               settle.repeated(7) + collected.repeated(3) + QStringLiteral("</MainRow>\n");
    xml += QStringLiteral("</InvoiceInfo></KPSJ>\n");
    const QString path = folder + QStringLiteral("/B0000001_KPSJ.XML");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(qx::gbk::encode(xml)) <= 0) return {};
    return path;
}

// The child: the import of the file `argument` names into a fresh database beside it.
constexpr char kImportOption[] = "--fresh-process-import-memory=";

int importOnce(const QString &file) {
    const QString database = QFileInfo(file).path() + QStringLiteral("/Tax_Invoice_import.db");
    QFile::remove(database);
    qx::db::Connection conn;
    conn.open(database, kKey, qx::db::Connection::CreateIfMissing);
    QFile schema(QStringLiteral(QX_INVOICE_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly)) return 1;
    conn.execScript(QString::fromUtf8(schema.readAll()));
    qx::ui::ScriptedDialogs dialogs;
    // The peak from here on: the system resets it to the resident memory when "5" is written to
    // clear_refs; where it cannot, the base is the peak so far.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
    refs.close();
    const double base = double(qx::testing::statusKiB(reset ? "VmRSS" : "VmHWM")) / 1024.0;
    qx::invoice::TCSH_KPSJ reader(file, QStringLiteral("B0000001"), conn);
    if (!reader.LoadFromFile()) return 1;
    reader.GetSQLModuel();
    if (!reader.ErrorList.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.ErrorList.first()));
        return 1;
    }
    const double checked = highWaterMiB();
    if (!reader.ExeSQL()) return 1;
    const double peak = highWaterMiB();
    std::printf("import %.1f %.1f %.1f %lld\n", peak, checked, base, static_cast<long long>(QFileInfo(file).size()));
    return 0;
}
const bool importRegistered = qx::bench::registerFreshRun(kImportOption, importOnce);

void BM_ExtDataImportMemory(benchmark::State &state) {
    QTemporaryDir work;
    const QString file = importFile(work.path());
    if (file.isEmpty()) {
        state.SkipWithError("no data file");
        return;
    }
    double peak = 0, checked = 0, fileMiB = 0;
    for (auto _ : state) {
        const std::optional<QStringList> f = qx::bench::runFresh(kImportOption, file);
        if (!f || f->size() != 5 || f->at(0) != QLatin1String("import")) {
            state.SkipWithError("the fresh process did not import");
            break;
        }
        const double base = f->at(3).toDouble();
        peak = std::max(peak, f->at(1).toDouble() - base);
        checked = std::max(checked, f->at(2).toDouble() - base);
        fileMiB = f->at(4).toDouble() / (1024.0 * 1024.0);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["checked_MiB"] = checked;
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_per_file"] = fileMiB > 0 ? peak / fileMiB : 0;
}
BENCHMARK(BM_ExtDataImportMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
