// The database layer against raw SQLCipher calls on the same work; and the mechanisms below the
// layer (the project's page cipher provider) switched off and on in one run, interleaved, on the
// first read of a file's pages.
#include "qx/db/Db.h"

#include "../platform/db/src/PageCipher.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <utility>

#include "SideBySide.h"

namespace {
constexpr int kRows = 10000;
const char *kSchema = "CREATE TABLE T (ID TEXT COLLATE NOCASE PRIMARY KEY, NAME TEXT COLLATE NOCASE, N INTEGER)";

void BM_LayerInsert(benchmark::State &state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        qx::db::Connection c;
        c.open(dir.path() + QStringLiteral("/b.db"), QStringLiteral("k"), qx::db::Connection::CreateIfMissing);
        c.execScript(QString::fromLatin1(kSchema));
        qx::db::Transaction t(c);
        qx::db::Query q(c, QStringLiteral("insert into T (ID,NAME,N) values (:ID,:NAME,:N)"));
        for (int i = 0; i < kRows; ++i)
            q.bind(QStringLiteral("ID"), QString::number(i)).bind(QStringLiteral("NAME"), QStringLiteral("名称")).bind(QStringLiteral("N"), i).exec();
        t.commit();
    }
}

void BM_RawInsert(benchmark::State &state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        sqlite3_open_v2((dir.path() + QStringLiteral("/b.db")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_key(db, "k", 1);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "insert into T (ID,NAME,N) values (:ID,:NAME,:N)", -1, &st, nullptr);
        const QByteArray name = QStringLiteral("名称").toUtf8();
        for (int i = 0; i < kRows; ++i) {
            const QByteArray id = QByteArray::number(i);
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 3, i);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    Fixture() : path(dir.path() + QStringLiteral("/b.db")) {
        qx::db::Connection c;
        c.open(path, QStringLiteral("k"), qx::db::Connection::CreateIfMissing);
        c.execScript(QString::fromLatin1(kSchema));
        qx::db::Transaction t(c);
        qx::db::Query q(c, QStringLiteral("insert into T (ID,NAME,N) values (:ID,'x',:N)"));
        for (int i = 0; i < kRows; ++i) q.bind(QStringLiteral("ID"), QString::number(i)).bind(QStringLiteral("N"), i).exec();
        t.commit();
    }
};

void BM_LayerLookup(benchmark::State &state) {
    Fixture f;
    qx::db::Connection c;
    c.open(f.path, QStringLiteral("k"));
    qx::db::Query q(c, QStringLiteral("select NAME,N from T where ID=:ID"));
    for (auto _ : state) {
        qint64 sum = 0;
        for (int i = 0; i < kRows; ++i) {
            q.bind(QStringLiteral("ID"), QString::number(i)).open();
            sum += q.integer(QStringLiteral("N"));
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_RawLookup(benchmark::State &state) {
    Fixture f;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(f.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, "k", 1);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select NAME,N from T where ID=:ID", -1, &st, nullptr);
    for (auto _ : state) {
        qint64 sum = 0;
        for (int i = 0; i < kRows; ++i) {
            const QByteArray id = QByteArray::number(i);
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Read the row as the layer does: text converted, number taken.
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
                benchmark::DoNotOptimize(name);
                sum += sqlite3_column_int64(st, 1);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The first read of a file's pages on a connection opened afresh (the key derived, nothing read
// yet), side by side (SideBySide.h) with the library's own page cipher provider and with the
// project's. range(0): 0 a scan of the whole table, 1 lookups of 3,000 rows spread over it through
// an index.
struct WideFixture {
    static constexpr int kWideRows = 40000;
    QTemporaryDir dir;
    QString path;
    WideFixture() : path(dir.path() + QStringLiteral("/w.db")) {
        qx::db::Connection c;
        c.open(path, QStringLiteral("k"), qx::db::Connection::CreateIfMissing);
        c.execScript(QStringLiteral("CREATE TABLE W (ID INTEGER PRIMARY KEY, K TEXT, S TEXT); "
                                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                                    "INSERT INTO W SELECT i, printf('%08d', (i * 7919) % %1), "
                                    "substr(replace(hex(zeroblob(150)), '0', char(97 + i % 26)), 1, 250) FROM c; "
                                    "CREATE INDEX WK ON W(K);")
                         .arg(kWideRows));
    }
};

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One first read with the project's provider (`setting` 1) or the library's (0): its wall and CPU
// milliseconds.
std::pair<double, double> firstRead(const QString &path, int setting, bool lookups) {
    qx::db::detail::setPageCipher(setting == 1);
    qx::db::Connection c;
    c.open(path, QStringLiteral("k"));
    QElapsedTimer wall;
    wall.start();
    const double t0 = cpuMs();
    qint64 sum = 0;
    if (lookups) {
        qx::db::Query q(c, QStringLiteral("select length(S) from W where K = :K"));
        for (int i = 0; i < 3000; ++i) {
            q.bind(QStringLiteral("K"), QStringLiteral("%1").arg((i * 13) % WideFixture::kWideRows, 8, 10, QLatin1Char('0')));
            sum += q.scalar().toLongLong();
        }
    } else {
        sum = qx::db::Query(c, QStringLiteral("select sum(length(S)) from W")).scalar().toLongLong();
    }
    benchmark::DoNotOptimize(sum);
    if (sum == 0) return {-1, -1};
    return {double(wall.nsecsElapsed()) / 1e6, cpuMs() - t0};
}

void BM_MechanismsFirstRead(benchmark::State &state) {
    WideFixture f;
    const bool lookups = state.range(0) == 1;
    for (auto _ : state)
        if (!qx::bench::sideBySide(state, {"library", "provider"}, 30,
                                   [&](int setting) { return firstRead(f.path, setting, lookups); }))
            state.SkipWithError("a read found nothing");
    qx::db::detail::setPageCipher(true);
}

}  // namespace

BENCHMARK(BM_MechanismsFirstRead)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLookup)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
