#include "qx/testing/Faults.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "qx/db/Db.h"

#include <algorithm>
#include <cerrno>

namespace qx::testing {

FileFault::FileFault(FileStep step, int error, QString pathPart, int count, int occurrence) {
    setFileFaultHook([this, step, error, pathPart, count, occurrence, seen = 0](FileStep at, const QString &path) mutable {
        if (at != step || !path.contains(pathPart) || (count >= 0 && hits_ >= count)) return 0;
        if (occurrence >= 0 && seen++ != occurrence) return 0;
        ++hits_;
        return error;
    });
}

FileFault::~FileFault() { setFileFaultHook({}); }

QByteArray paddedTo(const QByteArray &head, qint64 size, const QByteArray &comment) {
    QByteArray out = head;
    while (size - out.size() > 2 * 64) out += comment + QByteArray(62 - comment.size(), 'x') + "\r\n";
    if (size > out.size()) out += comment + QByteArray(std::max<qint64>(0, size - out.size() - comment.size()), 'x');
    out.truncate(size);
    return out;
}

bool sparseFile(const QString &path, qint64 size, const QByteArray &head) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() && f.resize(size);
}

GrownAtRead::GrownAtRead(QString pathPart, qint64 size) {
    setFileFaultHook([this, pathPart, size](FileStep at, const QString &path) {
        if (at != FileStep::Read || hits_ > 0 || !path.contains(pathPart)) return 0;
        ++hits_;
        QFile grown(path);
        return grown.resize(size) ? 0 : EIO;
    });
}

GrownAtRead::~GrownAtRead() { setFileFaultHook({}); }

CommitSyncRefused::CommitSyncRefused(int error) {
    setFileFaultHook([this, error](FileStep step, const QString &) {
        if (step != FileStep::Sync || !db::folderSyncEndsACommit()) return 0;
        ++hits_;
        return error;
    });
}

CommitSyncRefused::~CommitSyncRefused() { setFileFaultHook({}); }

DatabaseFault::DatabaseFault(Kind kind, QString statementPart, int occurrence) {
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
    db::setStatementFaultHook([this, fault, reads, statementPart, occurrence, seen = 0](const QString &sql,
                                                                                       bool writes) mutable {
        if ((!writes && !reads) || !sql.contains(statementPart, Qt::CaseInsensitive)) return db::StatementFault{};
        if (occurrence >= 0 && seen++ != occurrence) return db::StatementFault{};
        ++hits_;
        return fault;
    });
}

DatabaseFault::~DatabaseFault() { db::setStatementFaultHook({}); }

StatementLog::StatementLog(const db::Connection *watched) {
    db::setStatementFaultHook([this, watched](const QString &sql, bool writes) {
        statements_.push_back({sql, writes, watched && watched->inTransaction()});
        return db::StatementFault{};
    });
}

StatementLog::~StatementLog() { db::setStatementFaultHook({}); }

std::unique_ptr<DatabaseFault> faultAt(const std::vector<StatementLog::Statement> &log, size_t index) {
    const StatementLog::Statement &target = log.at(index);
    // A trailing number (the sequence of a savepoint's name) differs from run to run.
    QString part = target.sql;
    while (!part.isEmpty() && part.back().isDigit()) part.chop(1);
    // The statements before it that the same fault would have taken for it.
    int occurrence = 0;
    for (size_t i = 0; i < index; ++i)
        if ((log[i].writes || !target.writes) && log[i].sql.contains(part, Qt::CaseInsensitive)) ++occurrence;
    return std::make_unique<DatabaseFault>(target.writes ? DatabaseFault::DiskFull : DatabaseFault::Locked, part,
                                           occurrence);
}

FileStepLog::FileStepLog() {
    setFileFaultHook([this](FileStep step, const QString &path) {
        // Only the steps that change the disk: reading a file, or removing what a clean-up
        // removes, is no step of a save.
        if (step != FileStep::Read && step != FileStep::Remove)
            steps_.push_back({step, path, step == FileStep::Sync && db::folderSyncEndsACommit()});
        return 0;
    });
}

FileStepLog::~FileStepLog() { setFileFaultHook({}); }

namespace {
// The part of a path that is the same in every run: a staged file's name without the letters
// drawn for it; of a file in a temporary folder made afresh for each use (its name ends in a
// drawn id of 32 digits), only its own name; of such a folder itself (its sync), the folder it
// is made in.
QString stablePart(const QString &path) {
    static const QRegularExpression drawn(QStringLiteral("\\.staged-[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6})?$"));
    static const QRegularExpression freshFolder(QStringLiteral("[0-9a-f]{32}(/[^/]+)$"));
    static const QRegularExpression freshFolderItself(QStringLiteral("^(.*/)[^/]*[0-9a-f]{32}/$"));
    // A fresh folder being made: known by its parent and the name's part before the drawn letters.
    static const QRegularExpression freshFolderMade(QStringLiteral("^(.*/[^/]*?)[0-9a-f]{32}$"));
    if (const QRegularExpressionMatch folder = freshFolderItself.match(path); folder.hasMatch()) return folder.captured(1);
    if (const QRegularExpressionMatch made = freshFolderMade.match(path); made.hasMatch()) return made.captured(1);
    const QRegularExpressionMatch m = drawn.match(path);
    const QString stable = m.hasMatch() ? path.left(m.capturedStart() + int(qstrlen(".staged-"))) : path;
    const QRegularExpressionMatch inFresh = freshFolder.match(stable);
    return inFresh.hasMatch() ? inFresh.captured(1) : stable;
}
}  // namespace

std::unique_ptr<FileFault> fileFaultAt(const std::vector<FileStepLog::Step> &log, size_t index) {
    const FileStepLog::Step &target = log.at(index);
    const QString part = stablePart(target.path);
    int occurrence = 0;
    for (size_t i = 0; i < index; ++i)
        if (log[i].step == target.step && log[i].path.contains(part)) ++occurrence;
    return std::make_unique<FileFault>(target.step, ENOSPC, part, -1, occurrence);
}

bool syncAfterAFileLanded(const std::vector<FileStepLog::Step> &log, size_t i) {
    if (i == 0 || i >= log.size() || log[i].step != FileStep::Sync || log[i - 1].step != FileStep::Write) return false;
    const QString written = log[i - 1].path;
    if (QFileInfo(written).absolutePath() + QLatin1Char('/') != log[i].path) return false;
    return std::none_of(log.begin() + qsizetype(i), log.end(),
                        [&](const FileStepLog::Step &later) { return later.path.startsWith(written + QLatin1Char('/')); });
}

void fillDatabaseOnInsert(db::Connection &conn, const QString &table) {
    conn.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS Z_TESTFILL (V BLOB)"));
    const qint64 pages = db::Query(conn, QStringLiteral("pragma page_count")).scalar().toLongLong();
    conn.execScript(QStringLiteral("pragma max_page_count=%1").arg(pages + 1));
    conn.execScript(QStringLiteral("CREATE TEMP TRIGGER Z_TESTFILL_%1 BEFORE INSERT ON main.%1 BEGIN "
                                   "INSERT INTO Z_TESTFILL VALUES (zeroblob(4000000)); END")
                        .arg(table));
}

QString foreignTextIn(const QString &message) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z_]{3,}"));
    return latin.match(message).captured(0);
}

}  // namespace qx::testing
