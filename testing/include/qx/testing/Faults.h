#pragma once
// Failures of the disk and the database brought about on purpose, for the tests of what a save
// does when it cannot write: a write or a rename that the system refuses (through the one place
// files are written and renamed, qx/WriteFailure.h), and a database with no room left.
#include "qx/WriteFailure.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace qx::db {
class Connection;
}

namespace qx::testing {

// The bound of client.cer and server.pfx as the README gives it (not the program's own table, so
// that a bound moved in the program fails the tests that name it).
inline constexpr qint64 kCertificateBound = 1024 * 1024;

// For its life, every `step` (a write, a rename or removal, a read) of a file whose path contains
// `pathPart` (any file for an empty one) fails with the system error `error` (ENOSPC: the disk is
// full); `count`
// limits how many fail (-1: all); with `occurrence` (from 0), only that one of the steps the fault
// applies to fails. Answers through hits() how many failed.
class FileFault {
public:
    FileFault(FileStep step, int error, QString pathPart = {}, int count = -1, int occurrence = -1);
    ~FileFault();
    FileFault(const FileFault &) = delete;
    FileFault &operator=(const FileFault &) = delete;
    int hits() const { return hits_; }

private:
    int hits_ = 0;
};

// `head` followed by comment lines that begin with `comment`, of exactly `size` bytes: a file of
// a kind that is read whole, made as large as its bound (or one byte past it) and still whole.
QByteArray paddedTo(const QByteArray &head, qint64 size, const QByteArray &comment = ";");

// The file at `path` holding `head` and grown (sparse: it costs no disk) to `size` bytes of zeros
// after it: a file one byte past the largest bound costs nothing. False when it cannot be made.
[[nodiscard]] bool sparseFile(const QString &path, qint64 size, const QByteArray &head = {});

// For its life, the first read of a file whose path contains `pathPart` finds the file grown to
// `size` bytes (made sparse: it costs no disk), as though it grew after it was written: a file the
// program writes for itself and reads back (a staged copy) can so be read past its bound without
// writing that much. Answers through hits() whether the file was grown.
class GrownAtRead {
public:
    GrownAtRead(QString pathPart, qint64 size);
    ~GrownAtRead();
    GrownAtRead(const GrownAtRead &) = delete;
    GrownAtRead &operator=(const GrownAtRead &) = delete;
    int hits() const { return hits_; }

private:
    int hits_ = 0;
};

// For its life, the disk refuses with the system error `error` the sync of a database's folder
// after each commit removed its journal: every commit is made, and none of them may outlast a power
// cut. Answers through hits() how many syncs were refused.
class CommitSyncRefused {
public:
    explicit CommitSyncRefused(int error);
    ~CommitSyncRefused();
    CommitSyncRefused(const CommitSyncRefused &) = delete;
    CommitSyncRefused &operator=(const CommitSyncRefused &) = delete;
    int hits() const { return hits_; }

private:
    int hits_ = 0;
};

// For its life, the database fails as the fault says: each statement that writes fails on a full
// disk, on a read-only medium and on a database file the user may not write; each statement, a
// read as well, fails on a database another program holds locked; with `statementPart`, only the
// statements whose text contains it (case-insensitively); with `occurrence` (from 0), only that
// one of the statements the fault applies to. Answers through hits() how many statements failed.
class DatabaseFault {
public:
    enum Kind { DiskFull, ReadOnlyMedium, NoPermission, Locked };
    explicit DatabaseFault(Kind kind, QString statementPart = {}, int occurrence = -1);
    ~DatabaseFault();
    DatabaseFault(const DatabaseFault &) = delete;
    DatabaseFault &operator=(const DatabaseFault &) = delete;
    int hits() const { return hits_; }

private:
    int hits_ = 0;
};

// Records, for its life, every statement the database runs: its text, whether it writes, and
// whether `watched` (when given) was inside a transaction when it ran. A test that fails each
// statement of a save in turn walks what a clean run recorded (faultAt picks one of them).
class StatementLog {
public:
    struct Statement {
        QString sql;
        bool writes;
        bool inTransaction;
    };
    explicit StatementLog(const db::Connection *watched = nullptr);
    ~StatementLog();
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;
    const std::vector<Statement> &statements() const { return statements_; }

private:
    std::vector<Statement> statements_;
};

// Fails, in a run that repeats the recorded one, exactly the `index`-th statement of `log`: a
// write as on a full disk, a read as on a database another program holds locked.
std::unique_ptr<DatabaseFault> faultAt(const std::vector<StatementLog::Statement> &log, size_t index);

// Records, for its life, every step of a file that changes the disk (a write, a rename or removal,
// a sync, a database opened for writing) with its path; reads are no steps of a save. A test that fails each file step of a save in turn walks what a clean run
// recorded (fileFaultAt picks one of them).
class FileStepLog {
public:
    struct Step {
        FileStep step;
        QString path;
        // A sync of a folder that ends a commit (db::folderSyncEndsACommit): what it follows is
        // made whatever the sync answers.
        bool endsACommit = false;
    };
    FileStepLog();
    ~FileStepLog();
    FileStepLog(const FileStepLog &) = delete;
    FileStepLog &operator=(const FileStepLog &) = delete;
    const std::vector<Step> &steps() const { return steps_; }

private:
    std::vector<Step> steps_;
};

// Fails, in a run that repeats the recorded one, exactly the `index`-th step of `log` as on a full
// disk. A staged file's name ends in letters drawn afresh in each run: the step is known by the
// part before them.
std::unique_ptr<FileFault> fileFaultAt(const std::vector<FileStepLog::Step> &log, size_t index);

// Whether step `i` of `log` is the sync of the folder a file written whole had just taken its place
// in: that file landed, whatever the sync answers. (A folder made is a write step followed by the
// sync of the folder above it too; what is written next goes into it.)
bool syncAfterAFileLanded(const std::vector<FileStepLog::Step> &log, size_t i);

// Makes the database of `conn` full for the rows inserted into `table` through that connection:
// each such insert also needs more pages than the database may grow by, so it fails as on a full
// disk. Ends with the connection (the trigger is the connection's own).
void fillDatabaseOnInsert(db::Connection &conn, const QString &table);

// A case of a table that fails the statements whose text holds `statement` as `kind` says, and
// expects the operator to read `message` (UTF-8).
struct StatementFailure {
    const char *statement;
    DatabaseFault::Kind kind;
    const char *message;
    QString shown() const { return QString::fromUtf8(message); }
};

// The first run of three or more Latin letters in `message` (a statement's word, a table's name,
// a library's English text), empty when there is none: what the operator reads of a failure is
// written in his own language.
QString foreignTextIn(const QString &message);

}  // namespace qx::testing
