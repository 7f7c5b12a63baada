#pragma once
// The database layer on SQLCipher: a connection keyed by a password, statements with named
// parameters, and transactions that nest as savepoints.
#include "qx/WriteFailure.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qx::db {

// A database error, carrying the database's own message and result code. One raised without a
// result code (kRefused) is a refusal of the program's own: what the database holds, or a
// statement, is not what the operation needs; no code of the library's was ever answered for it,
// and it is said with words of the program's own, never with the library's words for a code.
class Error : public std::runtime_error {
public:
    // The code of a refusal of the program's own: none of the library's result codes.
    static constexpr int kRefused = 0;
    Error(const QString &message, int code = kRefused, int systemError = 0);
    QString message() const { return message_; }
    int code() const { return code_; }
    // Whether the program refused the operation itself (no code of the library's).
    bool refused() const { return code_ == kRefused; }
    int systemError() const { return systemError_; }
    // Why the database could not be written (a full disk, no permission, the file in use, a
    // read-only medium), for the operator; None when the failure is none of these. Raising an
    // Error with a cause also leaves it in qx::lastWriteCause().
    qx::WriteCause cause() const;
    // What the operator is to do about a failure the program cannot settle by itself (a database
    // it refuses to open), in his words; empty for the others.
    QString advice() const { return advice_; }
    static Error refusal(const QString &message, const QString &advice);
    // A database file that cannot be opened for a reason its file shows (not there, empty, not a
    // database, not opened by the key): `cause` names it, whatever the code says.
    static Error ofFile(const QString &message, int code, qx::WriteCause cause);

private:
    QString message_;
    int code_;
    int systemError_;
    QString advice_;
    qx::WriteCause fileCause_ = qx::WriteCause::None;
};

// The cause of a failure caught as an exception: a database error's own, else the cause the last
// failed write of this thread left (a file that could not be written).
qx::WriteCause causeOf(const std::exception &e);
// What the operator sees when a save or a read failed: `message`, then the cause of `e` on a line
// of its own (qx::withCause), or what he is to do (Error::advice). A database error none of the
// causes names is said as a failure of the database with its code and the library's own words
// for that code, never the code alone; a refusal of the program's own with its own words (its
// message when that is the operator's text, else that the data does not hold what it needs).
QString withCause(const QString &message, const std::exception &e);
// A mark on an exception whose text is a message of the program's own, said after the operation's
// words as it stands whatever letters it is written in (a conversion's "'x' is not a valid integer
// value").
class SaidAsItStands {
public:
    virtual ~SaidAsItStands() = default;
};

// What a handler that caught `e` shows: the operation's `words` first, then the cause on a line of
// its own: a database error's cause (withCause above), or the text of the client's own another
// exception carries ("原因：号段不存在！"); a library's English text is never shown.
QString failureText(const std::exception &e, const QString &words);

// Fault injection for tests: the hook answers, for a statement about to run (`writes`: it changes
// the database), a database result code and a system error number; a non-zero code fails the
// statement as if the database had answered it. Empty function: none.
struct StatementFault {
    int code = 0;
    int systemError = 0;
};
void setStatementFaultHook(std::function<StatementFault(const QString &sql, bool writes)> hook);
// Whether the file step the fault-injection hook (qx::injectedFault) is asked about now is the sync
// of a database's folder after a commit removed its journal (or the super-journal of a commit over
// two databases), or of a folder after a committed save's staged file took its target's place
// there: the commit is made whatever that sync answers.
bool folderSyncEndsACommit();
// The openings so far in the process that had the library read a database whole to find it
// undamaged: one of a file found in WAL or played back from a journal a commit left, never one of
// a file as the program's last commit left it.
int databasesCheckedWhole();

struct Joint;

class Connection {
public:
    enum OpenMode { OpenExisting, CreateIfMissing };

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens `path` with `key` (empty key: an unencrypted file). A wrong key or a file that is
    // not a database raises Error and leaves the file untouched. A commit over two databases that
    // a kill interrupted is rolled back in the folder of `path`, wherever that folder stood then;
    // where that cannot be done inside the folder, the opening is refused with an Error saying
    // what to do (Error::advice).
    void open(const QString &path, const QString &key, OpenMode mode = OpenExisting);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }

    // Runs a script of statements without parameters (schema, pragmas).
    void execScript(const QString &sql);

    int changes() const;
    int64_t lastInsertRowId() const;
    [[nodiscard]] bool inTransaction() const { return target().depth_ > 0; }

    // Whether a table (or view) of that name exists; names compare case-insensitively.
    bool hasTable(const QString &table);
    // The column names of a table in their declared order; empty when there is no such table.
    QStringList columns(const QString &table);

    // The handle its statements run on: its own, or, while a JointTransaction holds this connection
    // as its second one, the first connection's.
    sqlite3 *handle() const { return target().db_; }
    // The schema its tables live in on that handle: "main", or the name its file is attached under.
    QString schema() const;

    // Busy time-out in milliseconds for every connection opened afterwards.
    static void setDefaultBusyTimeout(int ms);
    // Page cache in KiB for every connection opened afterwards (0 keeps the library's default).
    static void setDefaultCacheKiB(int kib);
    // The page cache of this connection in KiB.
    int cacheKiB();
    // The memory its page cache holds now, in KiB.
    int cacheUsedKiB() const;
    // Gives back the memory of the cached pages no statement is using: a long read that passes each
    // page once calls it as it goes, so that the pages it passed do not stay in memory beside it.
    void releaseCacheMemory();

private:
    friend class Transaction;
    friend class JointTransaction;
    friend class Query;
    const Connection &target() const { return lentTo_ ? *lentTo_ : *this; }
    Connection &target() { return lentTo_ ? *lentTo_ : *this; }
    sqlite3 *db_ = nullptr;
    QString path_;
    QString key_;  // kept for a JointTransaction that attaches this file to another connection
    int depth_ = 0;
    int savepointSeq_ = 0;
    Connection *lentTo_ = nullptr;  // the first connection of the joint transaction holding this one
    Joint *joint_ = nullptr;        // the joint transaction this connection takes part in
};

// A prepared statement with named parameters (":NAME"). Binding a name the statement does not
// declare raises Error; running a statement that keeps an unbound name raises Error.
// open() runs a query and keeps every row, like a client-side record set with a cursor.
class Query {
public:
    Query(Connection &conn, const QString &sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    Query(Query &&other) noexcept;

    // Names are given with or without the leading ':' and compare case-insensitively.
    Query &bind(const QString &name, const QVariant &value);
    Query &bind(const QString &name, const QString &value);
    Query &bind(const QString &name, const char *value) { return bind(name, QString::fromUtf8(value)); }
    Query &bind(const QString &name, qint64 value);
    Query &bind(const QString &name, int value) { return bind(name, static_cast<qint64>(value)); }
    Query &bind(const QString &name, double value);
    Query &bindNull(const QString &name);
    QStringList parameterNames() const;

    // Runs a statement that returns no rows; answers the number of rows changed.
    int exec();

    // Runs the statement and keeps its rows; the cursor stands on the first row.
    Query &open();
    // Runs the statement in one pass and keeps only every n-th row (rows n, 2n, ...); `*stepped`
    // receives the number of rows the statement produced. For a long result of which only some
    // rows are needed.
    Query &openEvery(qint64 n, qint64 *stepped = nullptr);
    int rowCount() const { return static_cast<int>(rowCount_); }
    bool eof() const { return cursor_ >= rowCount_; }
    bool isEmpty() const { return rowCount_ == 0; }
    void next() { if (cursor_ < rowCount_) ++cursor_; }
    void first() { cursor_ = 0; }
    void seek(int row) { cursor_ = static_cast<size_t>(row); }

    int columnCount() const { return columns_.size(); }
    QString columnName(int i) const { return columns_.value(i); }
    int columnIndex(const QString &name) const;  // -1 when absent

    // Values of the current row; a name the result does not have raises Error.
    QVariant value(int column) const;
    QVariant value(const QString &column) const;
    QString text(const QString &column) const;  // NULL gives ""
    QString text(int column) const;
    qint64 integer(const QString &column) const;  // NULL or non-numeric gives 0
    double number(const QString &column) const;
    bool isNull(const QString &column) const;

    // Convenience: the first column of the first row, or an invalid QVariant when there is none.
    QVariant scalar();

    QString sql() const { return sql_; }

    // The rows this statement read, held by a query of their own that keeps no statement (running
    // it raises Error); this statement is left without rows, ready to run again.
    std::unique_ptr<Query> takeRows();

private:
    Query() = default;
    Query &run(qint64 every, qint64 *stepped);
    void reset();
    void checkAllBound() const;
    void checkHandle() const;
    int indexOf(const QString &name) const;
    QVariant cell(int column) const;

    Connection *conn_;
    sqlite3_stmt *stmt_ = nullptr;
    sqlite3 *preparedOn_ = nullptr;  // the handle the statement was prepared on
    bool preparedLent_ = false;      // ... through the second connection of a joint transaction
    QString sql_;
    std::vector<bool> bound_;
    QStringList columns_;
    QHash<QString, int> byName_;        // column names as spelt -> the first column of that name
    QHash<QString, int> byFoldedName_;  // case-folded names -> the first column of that name
    // The rows as read, converted to values only when a value is asked for: a text or blob is kept
    // as its bytes in `bytes_`, a number as itself.
    struct Cell {
        qint64 value = 0;  // the integer, the double's bits, or the offset of the bytes
        int type = 0;      // SQLite's fundamental type (SQLITE_NULL when 0)
        int length = 0;    // bytes of a text or blob
    };
    std::vector<Cell> cells_;
    QByteArray bytes_;
    int width_ = 0;
    size_t rowCount_ = 0;
    size_t cursor_ = 0;
};

// Rolls back unless committed. Nested on the same connection it becomes a SAVEPOINT.
class Transaction {
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();
    bool active() const { return active_; }

private:
    friend class JointTransaction;
    Connection &conn_;
    QString savepoint_;
    bool active_ = true;
};

// One transaction over two databases that commit together or not at all. For its life the second
// connection's file is attached to the first connection, and every statement and Transaction made
// through `second` runs on the first connection's handle, in that attached schema; one COMMIT then
// writes both files under the database's super-journal, so a kill at any moment leaves both files
// as they were or both as committed. A table is reached by its own name: the two databases share no
// table name, and a statement that would reach a table of the other database than the one of the
// connection it was made through is refused. A statement prepared through `second` before the
// transaction (or during it, and run after) is refused rather than run outside it. Neither
// connection may be in a transaction when it begins, and `second` must have been opened by name
// and key (it is attached with them). Both databases are held for writing for its life, as a
// Transaction holds its one. Rolls back unless committed.
class JointTransaction {
public:
    JointTransaction(Connection &first, Connection &second);
    ~JointTransaction();
    JointTransaction(const JointTransaction &) = delete;
    JointTransaction &operator=(const JointTransaction &) = delete;
    void commit();
    void rollback();
    bool active() const { return work_ != nullptr; }

private:
    void end();
    Connection &first_;
    Connection &second_;
    std::unique_ptr<Joint> joint_;
    std::unique_ptr<Transaction> work_;
};

// One read transaction over a run of reads: every statement of the run reads the same state, and
// the database is locked and checked once instead of for each statement. Nothing is written inside
// it. A connection already in a transaction keeps that one.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection &conn);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Connection &conn_;
    bool open_ = false;
};

// Table and column names that come from data are checked against the schema before use.
// Answers the name as the schema spells it, or raises Error.
QString checkedTable(Connection &conn, const QString &table);
QString checkedColumn(Connection &conn, const QString &table, const QString &column);

}  // namespace qx::db
