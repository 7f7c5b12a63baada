// The declaration search over ten years of declarations: 1,200 batches (ten a month), 10,000
// saved declarations (nine or so a batch, every tenth a financial statement) and 100,000 rows of
// their returns' tables. Measured: the batches of a date range (one month, and the ten years), the
// declarations of one batch, and what one "查询" does (the batches of the range, then the
// declarations of the first). Each must answer in well under 100 ms.
//
// Run: build/bench/bench_decl_search. The database is built once, with bound inserts in one
// transaction, in a temporary folder, from the schema the program folder's database is made of.
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/main/TaxSearch.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

using namespace qx;

namespace {

const QString kTaxpayer = QStringLiteral("3301000001");
constexpr int kBatches = 1200, kDeclarations = 10000, kRowsEach = 10;

struct History {
    QTemporaryDir dir;
    db::Connection conn;

    History() {
        conn.open(dir.path() + QStringLiteral("/taxdb.db"), QStringLiteral("bench"), db::Connection::CreateIfMissing);
        QFile schema(QStringLiteral(QX_TAXDB_SCHEMA));
        if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("main database schema not found");
        conn.execScript(QString::fromUtf8(schema.readAll()));
        fill();
    }
    static QString batchId(int b) { return QStringLiteral("%1").arg(b + 1, 15, 10, QLatin1Char('0')); }
    static QDate dayOf(int b) { return QDate(2014, 1, 1).addMonths(b / 10).addDays((b % 10) * 3); }

    void fill() {
        db::Transaction tx(conn);
        db::Query batch(conn, QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,EXP_MONTH,SBFS) "
                                             "values (:R,:B,'1',:D,:M,'0')"));
        db::Query head(conn, QStringLiteral("insert into D_TAXKIND (DT_ID,BTK_ID,RTP_ID,ZBTAX_DATE,OPT_DATE,UPLOADFILE,"
                                            "DT_LEVYTYPE,DT_BANCHID,DH_SBFS,DH_SENDSIGN,DH_TOTAL,DH_DATE) values "
                                            "(:ID,'51',:R,:D,:D,:F,'34',:B,'0','0',:T,:M)"));
        db::Query statement(conn, QStringLiteral("insert into D_TAXKINDCWBB (DT_ID,RTP_ID,ZBTAX_DATE,OPT_DATE,UPLOADFILE,"
                                                 "DT_LEVYTYPE,DT_BANCHID,DH_SBFS,DH_SENDSIGN,DH_TOTAL,DH_DATE) values "
                                                 "(:ID,:R,:D,:D,:F,'44',:B,'0','0',:T,:M)"));
        db::Query row(conn, QStringLiteral("insert into D_QYSDSKJ (DT_ID) values (:ID)"));
        int n = 0;
        for (int b = 0; b < kBatches; ++b) {
            const QString day = dayOf(b).toString(QStringLiteral("yyyy-MM-dd"));
            const QString month = day.left(7);
            batch.bind(QStringLiteral("R"), kTaxpayer).bind(QStringLiteral("B"), batchId(b))
                .bind(QStringLiteral("D"), day).bind(QStringLiteral("M"), month).exec();
            const int count = kDeclarations / kBatches + (b < kDeclarations % kBatches ? 1 : 0);
            for (int d = 0; d < count; ++d, ++n) {
                const QString id = QString::number(100000 + n);
                db::Query &q = n % 10 == 9 ? statement : head;
                q.bind(QStringLiteral("ID"), id).bind(QStringLiteral("R"), kTaxpayer).bind(QStringLiteral("D"), day)
                    .bind(QStringLiteral("F"), id + QStringLiteral(".cll")).bind(QStringLiteral("B"), batchId(b))
                    .bind(QStringLiteral("T"), n * 1.5).bind(QStringLiteral("M"), month).exec();
                for (int r = 0; r < kRowsEach; ++r) row.bind(QStringLiteral("ID"), id).exec();
            }
        }
        tx.commit();
    }
};

History &history() {
    static std::unique_ptr<History> h;
    if (!h) h = std::make_unique<History>();
    return *h;
}

void BM_BatchesOfAMonth(benchmark::State &state) {
    main::TDeclSearchStore store(history().conn);
    for (auto _ : state) {
        const auto found = store.batches(kTaxpayer, QDate(2019, 6, 1), QDate(2019, 6, 30));
        if (found.size() != 10) state.SkipWithError("a month holds ten batches");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BatchesOfAMonth)->Unit(benchmark::kMillisecond);

void BM_BatchesOfTenYears(benchmark::State &state) {
    main::TDeclSearchStore store(history().conn);
    for (auto _ : state) {
        const auto found = store.batches(kTaxpayer, QDate(2014, 1, 1), QDate(2023, 12, 31));
        if (found.size() != kBatches) state.SkipWithError("ten years hold every batch");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BatchesOfTenYears)->Unit(benchmark::kMillisecond);

void BM_DeclarationsOfABatch(benchmark::State &state) {
    main::TDeclSearchStore store(history().conn);
    for (auto _ : state) {
        const auto rows = store.declarations(History::batchId(700));
        if (rows.size() < 8) state.SkipWithError("a batch holds its declarations");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_DeclarationsOfABatch)->Unit(benchmark::kMillisecond);

// "查询" over the ten years: the batch list, then the declarations of its first batch.
void BM_SearchTenYears(benchmark::State &state) {
    main::TDeclSearchStore store(history().conn);
    for (auto _ : state) {
        const auto found = store.batches(kTaxpayer, QDate(2014, 1, 1), QDate(2023, 12, 31));
        const auto rows = store.declarations(found.front().DH_BATCHID);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SearchTenYears)->Unit(benchmark::kMillisecond);

}  // namespace
