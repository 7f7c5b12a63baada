// The database layer against raw SQLCipher calls on the same work.
#include "qx/db/Db.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {
// The number of rows each benchmark inserts or looks up.
constexpr int kRows = 10000;
// ID is a NOCASE text primary key, so each lookup by ID finds at most one row through the key's
// index.
const char *kSchema = "CREATE TABLE T (ID TEXT COLLATE NOCASE PRIMARY KEY, NAME TEXT COLLATE NOCASE, N INTEGER)";

// Each iteration makes a fresh folder and database, so the time covers opening, keying, the
// schema, 10,000 bound inserts and the commit.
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

// The same work through direct SQLite calls, with return codes not read.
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
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since id is freed at the end of each
            // pass.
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

// dir is declared before path, so it is constructed first and path can use dir.path(); the
// database file lives as long as the Fixture.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    // The table is filled through the layer, and its connection closes when the constructor ends.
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

// Building and opening happen before the timed loop; each iteration looks up all 10,000 IDs.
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
        // Passing the sum keeps the reads from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
}

void BM_RawLookup(benchmark::State &state) {
    Fixture f;
    sqlite3 *db = nullptr;
    // Opens the database the layer built, using the same key text.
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
            // The loop runs at most once per ID, since ID is the primary key.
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
}  // namespace

BENCHMARK(BM_LayerInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLookup)->Unit(benchmark::kMillisecond);
// Supplies main, which runs the four benchmarks above.
BENCHMARK_MAIN();
