#include "qx/testing/Faults.h"

#include "qx/db/Db.h"

#include <cerrno>

namespace qx::testing {

FileFault::FileFault(FileStep step, int error, QString pathPart, int count) {
    setFileFaultHook([this, step, error, pathPart, count](FileStep at, const QString &path) {
        if (at != step || !path.contains(pathPart) || (count >= 0 && hits_ >= count)) return 0;
        ++hits_;
        return error;
    });
}

FileFault::~FileFault() { setFileFaultHook({}); }

DatabaseFault::DatabaseFault(Kind kind, QString statementPart) {
    // The database's result codes (stable values of its C interface) and the system's error
    // numbers it reports with them.
    constexpr int kBusy = 5, kReadOnly = 8, kFull = 13;
    db::StatementFault fault;
    switch (kind) {
    case DiskFull: fault = {kFull, ENOSPC}; break;
    case ReadOnlyMedium: fault = {kReadOnly, EROFS}; break;
    case NoPermission: fault = {kReadOnly, EACCES}; break;
    case Locked: fault = {kBusy, 0}; break;
    }
    const bool reads = kind == Locked;
    db::setStatementFaultHook([this, fault, reads, statementPart](const QString &sql, bool writes) {
        if ((!writes && !reads) || !sql.contains(statementPart, Qt::CaseInsensitive)) return db::StatementFault{};
        ++hits_;
        return fault;
    });
}

DatabaseFault::~DatabaseFault() { db::setStatementFaultHook({}); }

void fillDatabaseOnInsert(db::Connection &conn, const QString &table) {
    conn.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS Z_TESTFILL (V BLOB)"));
    const qint64 pages = db::Query(conn, QStringLiteral("pragma page_count")).scalar().toLongLong();
    conn.execScript(QStringLiteral("pragma max_page_count=%1").arg(pages + 1));
    conn.execScript(QStringLiteral("CREATE TEMP TRIGGER Z_TESTFILL_%1 BEFORE INSERT ON main.%1 BEGIN "
                                   "INSERT INTO Z_TESTFILL VALUES (zeroblob(4000000)); END")
                        .arg(table));
}

}  // namespace qx::testing
