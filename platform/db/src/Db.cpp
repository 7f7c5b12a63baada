#include "qx/db/Db.h"
#include "qx/db/ChangedPages.h"
#include "qx/db/KeyDerivation.h"
#include "qx/FileUtil.h"

#include "FileLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qx::db {
namespace {

std::atomic<int> gBusyTimeout{5000};
std::atomic<int> gCacheKiB{0};
std::atomic<int> gKdfIterations{0};

QString lastMessage(sqlite3 *db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database"); }
// The system error number behind the database's last failure (0 when none), which names the cause
// of an I/O failure: that of the first file call of the statement that failed, else the one the
// database kept.
int systemErrno(sqlite3 *db) {
    int first = 0;
    if (detail::firstFailure(&first)) return first;
    return db ? sqlite3_system_errno(db) : 0;
}

void check(sqlite3 *db, int rc, const QString &context = {}) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    QString msg = lastMessage(db);
    if (!context.isEmpty()) msg += QStringLiteral(" [") + context + ']';
    throw Error(msg, rc, systemErrno(db));
}

// The smallest page a database has: every database file is made of whole pages, and a shorter
// file holds none.
constexpr qint64 kSmallestPage = 512;

// Why the key opens no database in a file: one that is no database by its shape (the library's
// own unciphered kind, or a size no database file has) is not the program's database; one of a
// database's shape is ciphered, and the key does not open it (a wrong key, or a file of another
// kind that looks ciphered alike: the two cannot be told apart).
qx::WriteCause whyKeyOpensNoDatabase(const QString &path) {
    static const QByteArray plainHeader("SQLite format 3", 16);
    qx::FileReader file(path);
    if (!file.open()) return qx::lastWriteCause();
    QByteArray head(plainHeader.size(), '\0');
    const qint64 n = file.read(head.data(), head.size());
    if (n < 0) return qx::lastWriteCause();
    if (file.size() == 0) return qx::WriteCause::Empty;
    if (file.size() % kSmallestPage != 0 || head == plainHeader) return qx::WriteCause::NotDatabase;
    return qx::WriteCause::KeyRefused;
}

// One number a pragma answers on `db` (-1 when it answers none).
qint64 pragmaNumber(sqlite3 *db, const char *pragma) {
    qint64 value = -1;
    sqlite3_stmt *st = nullptr;
    detail::beginStatement();
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

// Closes `db` after its opening was refused, leaving its files as the opening found them: the
// library's closing would otherwise copy the pages of a log into the database it refused.
void closeUntouched(sqlite3 *db) {
    const detail::WritesRefused refused;
    sqlite3_close(db);
}

// Refuses, closing `db`, the database file at `path` that does not hold exactly the pages the
// database counts: one cut inside a page, or padded past its last one, whose first read went well
// and whose lost or foreign bytes the library would only find when a read reaches them, after
// the program has written into it. The count is the one the database's first page claims (the
// file's length where that claim is not kept); the page size is the header's for a plain file,
// the one the file is keyed with for a ciphered one. Called after the first read, by which a hot
// journal was played back and the file has the length of its last commit again; both are read
// under one read lock, so that no commit of another connection comes between them. A database in
// WAL (`inLog`) keeps the pages of its last commits in its log, beyond its file's end: its file
// is only to hold whole pages.
void refuseCutOrPadded(sqlite3 *db, const QString &path, bool inLog = false) {
    const qint64 pageSize = pragmaNumber(db, "PRAGMA page_size");
    sqlite3_stmt *st = nullptr;
    detail::beginStatement();
    int rc = sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    qint64 pages = -1;
    sqlite3_int64 size = -1;
    if (rc == SQLITE_ROW) {
        pages = sqlite3_column_int64(st, 0);
        // The file as the library holds it open (the same file whatever its name now), through the
        // file layer that names the cause of a refused look.
        sqlite3_file *file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods)
            rc = file->pMethods->xFileSize(file, &size);
        else
            rc = SQLITE_IOERR_FSTAT;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK && rc != SQLITE_ROW) {
        const QString msg = lastMessage(db);
        const int why = systemErrno(db);
        closeUntouched(db);
        throw Error(QStringLiteral("cannot measure database %1: %2").arg(path, msg), rc, why);
    }
    if (pageSize > 0 && pages >= 0 && size % pageSize == 0 && (inLog || pages * pageSize == size)) return;
    closeUntouched(db);
    throw Error::ofFile(QStringLiteral("database file %1 holds %2 bytes, not the %3 pages of %4 bytes it counts%5")
                            .arg(path)
                            .arg(size)
                            .arg(pages)
                            .arg(pageSize)
                            .arg(inLog ? QStringLiteral(" (whole pages, some in its log)") : QString()),
                        SQLITE_CORRUPT, qx::WriteCause::Damaged);
}

std::atomic<int> gQuickChecks{0};

// Refuses, closing `db` with its files as they are, the database at `path` the library's quick
// check finds damaged: a page lost from a file in WAL that its log does not hold, or one a hot
// journal's playback gave back as nothing. Such a file counts its pages right, and the program
// would write into it before a read found the hole. The check reads every page: it is made only
// on a file that did not come from a commit of the program's (found in WAL, or played back).
void refuseDamaged(sqlite3 *db, const QString &path) {
    ++gQuickChecks;
    sqlite3_stmt *st = nullptr;
    detail::beginStatement();
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const QString verdict =
        rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) : lastMessage(db);
    // A page the disk would not give is no damage of the file: the check answers it as a page it
    // could not get, and it is the disk's failure, said with its cause.
    const bool diskFailed = detail::firstFailure(nullptr);
    sqlite3_finalize(st);
    if (rc == SQLITE_ROW && verdict == QLatin1String("ok")) return;
    const int why = systemErrno(db);
    closeUntouched(db);
    if (!diskFailed && (rc == SQLITE_ROW || (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB))
        throw Error::ofFile(QStringLiteral("database file %1 is damaged: %2").arg(path, verdict), SQLITE_CORRUPT,
                            qx::WriteCause::Damaged);
    throw Error(QStringLiteral("cannot check database %1: %2").arg(path, verdict), rc == SQLITE_ROW ? SQLITE_IOERR : rc, why);
}

// The journal the database of `db` is in, as the library says it (empty when it says none).
QString journalModeOf(sqlite3 *db) {
    QString mode;
    sqlite3_stmt *st = nullptr;
    detail::beginStatement();
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return mode;
}

// Sets how the connection `db` to `path` locks its file; one it cannot set fails the opening.
void setLockingMode(sqlite3 *db, const QString &path, const char *mode) {
    detail::beginStatement();
    const int rc = sqlite3_exec(db, (QByteArray("PRAGMA locking_mode=") + mode).constData(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    const QString msg = lastMessage(db);
    const int why = systemErrno(db);
    closeUntouched(db);
    throw Error(QStringLiteral("cannot set how %1 is locked: %2").arg(path, msg), rc, why);
}

QString stripColon(const QString &name) {
    if (!name.isEmpty() && (name[0] == ':' || name[0] == '@' || name[0] == '$')) return name.mid(1);
    return name;
}

}  // namespace

// The state of a JointTransaction, shared by its two connections: the name the second database is
// attached under, and the schema the statement now being prepared or run may reach.
struct Joint {
    QByteArray alias;
    int aliasIndex = 2;  // its place among the handle's databases (0 main, 1 temp)
    QByteArray expected;
    QString refused;  // what of the other database the last refused statement reached
};

namespace {
// Aims the joint's check at the schema of the connection whose statement comes next.
void aim(const Connection &conn, Joint *joint, bool lent) {
    if (joint) joint->expected = lent ? joint->alias : QByteArrayLiteral("main");
}

// Refuses, while a joint transaction runs, a statement that reaches a table of the other database
// than the one of the connection it was made through: the two databases' tables are reached by
// their own names, and a name both databases held would otherwise land in the wrong one.
int jointAuthorizer(void *data, int action, const char *what, const char *, const char *schema, const char *) {
    auto *joint = static_cast<Joint *>(data);
    // A pragma without a schema acts on "main", but one naming a table finds the table by name.
    if (action == SQLITE_PRAGMA && !schema && joint->expected != "main" && what &&
        !QByteArray(what).toLower().startsWith("table_info") && QByteArray(what).toLower() != "index_list") {
        joint->refused = QStringLiteral("main (pragma %1)").arg(QString::fromUtf8(what));
        return SQLITE_DENY;
    }
    if (!schema || std::strcmp(schema, "temp") == 0 || joint->expected == schema) return SQLITE_OK;
    joint->refused = QString::fromUtf8(schema) + QLatin1Char('.') + QString::fromUtf8(what ? what : "");
    return SQLITE_DENY;
}

// Whether a statement made through a connection of a joint transaction reads or writes only that
// connection's database (or the temporary one): every database a statement touches is opened by a
// transaction step of its program, which names the database. This also finds a read that names
// no column (a count of rows), which the authorizer of this library version is not asked about.
bool reachesOnlyItsDatabase(sqlite3 *db, const QByteArray &sql, Joint *joint, bool lent) {
    const int own = lent ? joint->aliasIndex : 0;
    sqlite3_stmt *program = nullptr;
    const QByteArray explain = QByteArrayLiteral("EXPLAIN ") + sql;
    if (sqlite3_prepare_v2(db, explain.constData(), static_cast<int>(explain.size()), &program, nullptr) != SQLITE_OK) {
        sqlite3_finalize(program);
        joint->refused = QStringLiteral("a database it cannot be checked for");
        return false;
    }
    bool only = true;
    while (only && sqlite3_step(program) == SQLITE_ROW) {
        const char *op = reinterpret_cast<const char *>(sqlite3_column_text(program, 1));
        const int database = sqlite3_column_int(program, 2);
        if (op && std::strcmp(op, "Transaction") == 0 && database != own && database != 1) {
            only = false;
            joint->refused = QStringLiteral("the database %1")
                                 .arg(QString::fromLatin1(database == joint->aliasIndex ? joint->alias : QByteArrayLiteral("main")));
        }
    }
    sqlite3_finalize(program);
    return only;
}
}  // namespace

namespace {
// How a database failure none of the operator's causes names is said: a failure of the database,
// with its code and the library's own words for that code, for whoever helps him. A refusal of
// the program's own had no code of the library's: it is said with its own message when that is
// the operator's text, else as data that does not hold what the operation needs.
QString unnamedFailureWords(const QString &message, int code) {
    if (code == Error::kRefused)
        return qx::isOperatorText(message) && !message.trimmed().isEmpty()
                   ? message.trimmed()
                   : QStringLiteral("数据库中的数据不能满足该操作的需要");
    return QStringLiteral("数据库操作失败（错误代码 %1：%2）").arg(code).arg(QString::fromUtf8(sqlite3_errstr(code)));
}
}  // namespace

Error::Error(const QString &message, int code, int systemError)
    : std::runtime_error(message.toStdString()), message_(message), code_(code), systemError_(systemError) {
    // The saver that catches it names the cause after its own message; a later failure without a
    // cause (a rollback the database had already made) does not hide it. One that none of the
    // causes names is left with its own words, so that a caller that says the failure by the
    // cause left behind says it with a cause all the same.
    if (const qx::WriteCause c = cause(); c != qx::WriteCause::None) qx::setLastWriteCause(c);
    else qx::noteDatabaseFailure(unnamedFailureWords(message_, code_));
}

qx::WriteCause Error::cause() const {
    return fileCause_ != qx::WriteCause::None ? fileCause_ : qx::causeOfSqlite(code_, systemError_);
}

Error Error::refusal(const QString &message, const QString &advice) {
    Error e(message, SQLITE_CANTOPEN);
    e.advice_ = advice;
    // What the operator is to do is what a caller that says the failure by its cause says.
    qx::noteDatabaseFailure(advice);
    return e;
}

Error Error::ofFile(const QString &message, int code, qx::WriteCause cause) {
    Error e(message, code);
    e.fileCause_ = cause;
    if (cause != qx::WriteCause::None) qx::setLastWriteCause(cause);
    return e;
}

qx::WriteCause causeOf(const std::exception &e) {
    const auto *d = dynamic_cast<const Error *>(&e);
    if (!d) return qx::lastWriteCause();
    if (const qx::WriteCause c = d->cause(); c != qx::WriteCause::None) return c;
    // A database error that none of the operator's causes describes (a constraint, a statement
    // the schema refuses, a table missing) is still a failure of the database, said with its own
    // words: those of this error, whatever failed since.
    qx::setDatabaseFailureWords(d->advice().isEmpty() ? unnamedFailureWords(d->message(), d->code()) : d->advice());
    return qx::WriteCause::DatabaseFailure;
}

QString withCause(const QString &message, const std::exception &e) {
    const auto *d = dynamic_cast<const Error *>(&e);
    if (d && !d->advice().isEmpty()) return message + QLatin1Char('\n') + d->advice();
    return qx::withCause(message, causeOf(e));
}

QString failureText(const std::exception &e, const QString &words) {
    if (dynamic_cast<const Error *>(&e)) return withCause(words, e);
    // A file the operation needed could not be read: the file's words say what failed.
    if (const auto *r = dynamic_cast<const qx::ReadError *>(&e)) return r->text();
    // Another exception carries a refusal of the client's own: the cause of the operation's failure.
    // One that is already the operation's words with their cause is said as it is; a library's
    // English text is never shown, the cause a failed write left stands for it.
    const QString own = QString::fromUtf8(e.what()).trimmed();
    if (own.isEmpty() || own == words || own.startsWith(words + QLatin1Char('\n'))) return own.isEmpty() ? words : own;
    if (!qx::isOperatorText(own) && !dynamic_cast<const SaidAsItStands *>(&e)) return withCause(words, e);
    return qx::withCauseText(words, own);
}

namespace {
std::function<StatementFault(const QString &, bool)> &statementFaultHook() {
    static std::function<StatementFault(const QString &, bool)> hook;
    return hook;
}

// Raises the failure a test injected for this statement, if any.
void injectedStatementFault(const QString &sql, bool writes) {
    if (!statementFaultHook()) return;
    const StatementFault f = statementFaultHook()(sql, writes);
    if (f.code != 0) throw Error(QStringLiteral("injected fault"), f.code, f.systemError);
}
}  // namespace

void setStatementFaultHook(std::function<StatementFault(const QString &, bool)> hook) {
    statementFaultHook() = std::move(hook);
}

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;

Connection::~Connection() { close(); }

void Connection::setDefaultBusyTimeout(int ms) { gBusyTimeout = ms; }

void Connection::setDefaultCacheKiB(int kib) { gCacheKiB = kib; }

void setDefaultKdfIterations(int rounds) { gKdfIterations = rounds > 0 ? rounds : 0; }
int defaultKdfIterations() { return gKdfIterations.load(); }

namespace {
// Keeps the database at `path` (open as `db`) in the rollback journal every database here is made
// for: a commit over two databases is one only there, and a commit is on the disk by the journal's
// removal. A file put into WAL by a tool, or restored from a copy that was, goes back to it. While
// another program holds such a file open in WAL it cannot: `db` is closed and the opening refused,
// with that cause.
void keepRollbackJournal(sqlite3 *db, const QString &path) {
    detail::beginStatement();
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const QString mode = rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) : QString();
    sqlite3_finalize(st);
    if (mode == QLatin1String("delete")) return;
    // A database in memory has no file: its journal is in memory too, and no commit of it is ever
    // on a disk. (A database in a file never answers this journal to the change.)
    if (mode == QLatin1String("memory")) return;
    const QString msg = lastMessage(db);
    const int why = systemErrno(db);
    sqlite3_close(db);
    if (rc == SQLITE_BUSY)
        throw Error::refusal(QStringLiteral("cannot keep %1 in its rollback journal (%2): another program holds it in WAL")
                                 .arg(path, msg),
                             QStringLiteral("数据库文件%1正被其他程序以WAL（预写日志）方式打开，本程序不能使用它。\n"
                                            "请关闭使用该文件的程序后再试。")
                                 .arg(QFileInfo(path).fileName()));
    throw Error(QStringLiteral("cannot keep %1 in its rollback journal: %2").arg(path, mode.isEmpty() ? msg : mode),
                rc == SQLITE_ROW ? SQLITE_ERROR : rc, why);
}

// A database file's key is derived from its passphrase once in the process: every further
// connection to a file of the same salt with the same passphrase (the data module's second
// connection to the main database, the update check's own) is keyed with the key derived for the
// first, given raw, as the library takes a key. The derivation is the library's own, unchanged:
// PBKDF2 with SHA-1 over the file's salt (its first 16 bytes), the connection's rounds, 32 bytes.
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;

std::mutex gDerivedMutex;
// The passphrase, salt and rounds, and the key derived from them as the library takes a raw key
// ("x'<hex>'").
std::map<QByteArray, QByteArray> gDerived;
std::atomic<int> gKeysDerived{0};

// The rounds a connection keyed now derives its key with: the program's setting, else the
// library's default.
int roundsOf(sqlite3 *db) {
    if (const int rounds = gKdfIterations.load(); rounds > 0) return rounds;
    int rounds = 0;
    sqlite3_exec(
        db, "PRAGMA cipher_default_kdf_iter",
        [](void *out, int n, char **values, char **) {
            if (n > 0 && values[0]) *static_cast<int *>(out) = std::atoi(values[0]);
            return 0;
        },
        &rounds, nullptr);
    return rounds;
}

// What the connection to `path` is keyed with: the key derived from `pass` for the file's salt,
// given raw; the passphrase itself where the file has no salt yet (a new or empty file) or its
// first bytes cannot be read here, so that the library derives the key and says what fails.
QByteArray keyingOf(sqlite3 *db, const QString &path, const QByteArray &pass) {
    QByteArray salt;
    {
        QFile file(path);
        // plain read: the salt the library reads right after through the database's file layer, which says why a read fails
        if (file.open(QIODevice::ReadOnly)) salt = file.read(kSaltSize);
    }
    if (salt.size() != kSaltSize) return pass;
    const int rounds = roundsOf(db);
    if (rounds <= 0) return pass;
    const QByteArray id = QByteArray::number(pass.size()) + ':' + pass + salt + ':' + QByteArray::number(rounds);
    const std::lock_guard<std::mutex> lock(gDerivedMutex);
    if (const auto known = gDerived.find(id); known != gDerived.end()) return known->second;
    unsigned char key[kKeySize];
    if (PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                               kSaltSize, rounds, kKeySize, key) != 1)
        return pass;
    QByteArray raw = "x'" + QByteArray(reinterpret_cast<const char *>(key), kKeySize).toHex() + "'";
    OPENSSL_cleanse(key, sizeof key);
    ++gKeysDerived;
    return gDerived.emplace(id, raw).first->second;
}
}  // namespace

int keysDerived() { return gKeysDerived.load(); }

int databasesCheckedWhole() { return gQuickChecks.load(); }

namespace {
// The refusal of a database that is not at `path`: a folder that is gone names its cause, as does a
// file missing from its folder.
[[noreturn]] void refuseMissing(const QString &path) {
    const QString what = QStringLiteral("database file not found: %1").arg(path);
    if (!QFileInfo(path).absoluteDir().exists()) throw Error(what, SQLITE_CANTOPEN, ENOENT);
    throw Error::ofFile(what, SQLITE_CANTOPEN, qx::WriteCause::NoFile);
}
}  // namespace

void Connection::open(const QString &path, const QString &key, OpenMode mode) {
    close();
    const QFileInfo file(path);
    if (mode == OpenExisting && !file.exists()) refuseMissing(path);
    // A path that holds neither a file nor a folder (a device, a pipe) holds no database: the
    // library would take a device's nothing for a new database and write into it, every save then
    // lost, and would wait on a pipe for someone to write to it.
    if (file.exists() && !file.isFile() && !file.isDir())
        throw Error::ofFile(QStringLiteral("not a database file: %1").arg(path), SQLITE_NOTADB,
                            qx::WriteCause::NotDatabase);
    // The library takes an empty file for a new database and would write one into it: a database
    // the program opens is there already, and an empty file under its name is refused.
    if (mode == OpenExisting && file.isFile() && file.size() == 0)
        throw Error::ofFile(QStringLiteral("database file is empty: %1").arg(path), SQLITE_NOTADB,
                            qx::WriteCause::Empty);
    // A file shorter than the smallest page a database has is none either, and the library would
    // take it for a new database as it takes an empty one, writing over it at the first save.
    if (mode == OpenExisting && file.isFile() && file.size() < kSmallestPage)
        throw Error::ofFile(QStringLiteral("database file is shorter than a page: %1").arg(path), SQLITE_NOTADB,
                            qx::WriteCause::NotDatabase);
    // What the system answers to opening the file for writing, when a test brings a refusal about.
    if (const int refused = qx::injectedFault(qx::FileStep::Open, path))
        throw Error(QStringLiteral("cannot open database %1 for writing").arg(path), SQLITE_CANTOPEN, refused);
    // A journal that names its commit's super-journal in the folder it was made in is pointed at
    // the one of this folder before the database looks at it.
    if (file.exists()) detail::settleForeignSuperJournal(path);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == CreateIfMissing) flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    detail::beginStatement();
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, detail::fileLayerName());
    if (rc != SQLITE_OK) {
        const QString msg = lastMessage(db);
        const int why = systemErrno(db);
        sqlite3_close(db);
        // A file another hand removed since it was looked at above is refused as one found missing
        // there is.
        if (mode == OpenExisting && why == ENOENT && !QFileInfo::exists(path)) refuseMissing(path);
        throw Error(QStringLiteral("cannot open database %1: %2").arg(path, msg), rc, why);
    }
    // From the first read on, a writer in another connection (the update check's thread, another
    // program) is waited for as every statement waits, instead of failing the open outright.
    sqlite3_busy_timeout(db, gBusyTimeout.load());
    // The library opens a file it may not write read-only without a word; every database here is
    // written, so that is a database that cannot be opened, named by the system's reason.
    if (sqlite3_db_readonly(db, "main") == 1) {
        const int why = ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? EACCES : errno;
        sqlite3_close(db);
        throw Error(QStringLiteral("cannot open database %1 for writing").arg(path), SQLITE_CANTOPEN, why);
    }
    if (!key.isEmpty()) {
        const QByteArray k = keyingOf(db, path, key.toUtf8());
        rc = sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
        if (rc != SQLITE_OK) {
            const QString msg = lastMessage(db);
            sqlite3_close(db);
            throw Error(QStringLiteral("cannot key database %1: %2").arg(path, msg), rc);
        }
        if (const int rounds = gKdfIterations.load(); rounds > 0)
            sqlite3_exec(db, QByteArray("PRAGMA kdf_iter=" + QByteArray::number(rounds)).constData(), nullptr, nullptr,
                         nullptr);
    }
    const bool inFile = file.isFile();
    // A log no program has open (left by a program that stopped, or copied with its database) is
    // read without the shared memory the library would make beside it for other connections: the
    // opening takes the file for itself until it is back in its rollback journal, and a refused
    // one leaves nothing behind. (A log without a file of shared memory has no connection on it.)
    const bool logAlone = inFile && QFileInfo::exists(path + QStringLiteral("-wal")) &&
                          !QFileInfo::exists(path + QStringLiteral("-shm"));
    if (logAlone) setLockingMode(db, path, "EXCLUSIVE");
    // Reading the schema proves the key: a wrong key or a foreign file fails here, before any write.
    detail::beginStatement();
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // What the first read wrote into the file is the playback of a journal a commit left behind.
    const bool playedBack = detail::databaseWritten();
    if (rc != SQLITE_OK) {
        closeUntouched(db);
        if (rc == SQLITE_NOTADB)
            throw Error::ofFile(QStringLiteral("wrong password, or not a database: %1").arg(path), rc,
                                whyKeyOpensNoDatabase(path));
        throw Error(QStringLiteral("cannot read database %1").arg(path), rc);
    }
    // A file cut short or padded, or one whose pages are not all there, is refused before
    // anything is written into it, in WAL as in the rollback journal. A file the program did not
    // leave as its last commit made it (found in WAL, which the program never writes, or just
    // played back from a journal) is read whole by the library's check first; any other opening
    // is spared that read of every page.
    const bool inLog = inFile && journalModeOf(db) == QLatin1String("wal");
    // A log of no more than its header (the first read made an empty one where none was beside the
    // file) keeps no page beyond the file's end: that file is to hold exactly the pages it counts.
    constexpr qint64 kLogHeader = 32;
    if (inFile) refuseCutOrPadded(db, path, inLog && QFileInfo(path + QStringLiteral("-wal")).size() > kLogHeader);
    if (inLog || playedBack) refuseDamaged(db, path);
    keepRollbackJournal(db, path);
    if (inLog) refuseCutOrPadded(db, path);
    if (logAlone) {
        // Back in its rollback journal, the file is shared again: the lock is let go at the next
        // read.
        setLockingMode(db, path, "NORMAL");
        detail::beginStatement();
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = lastMessage(db);
            const int why = systemErrno(db);
            sqlite3_close(db);
            throw Error(QStringLiteral("cannot read database %1: %2").arg(path, msg), rc, why);
        }
    }
    sqlite3_exec(db, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
    // A commit in the rollback journal is the journal's removal: the folder is synced after it, so
    // that a commit is on the disk before anything that follows it (a word said, a file renamed,
    // a request sent) and a power cut cannot bring the journal back and undo it.
    detail::beginStatement();
    rc = sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int why = systemErrno(db);
        sqlite3_close(db);
        throw Error(QStringLiteral("cannot set the commits of %1 to be durable").arg(path), rc, why);
    }
    // The page cache holds decrypted pages: sized for the working set, a scan does not decrypt
    // the same pages again and again.
    if (const int kib = gCacheKiB.load(); kib > 0)
        sqlite3_exec(db, QByteArray("PRAGMA cache_size=-" + QByteArray::number(kib)).constData(), nullptr, nullptr,
                     nullptr);
    db_ = db;
    path_ = path;
    key_ = key;
    depth_ = 0;
}

// The pagers kept for this connection's page-by-page callers end with it (KeysetPager.cpp).
void forgetKeptPagers(sqlite3 *handle);

void Connection::close() {
    // A second connection closed inside a joint transaction leaves it; the joint ends as it would.
    lentTo_ = nullptr;
    if (!db_) return;
    forgetKeptPagers(db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    depth_ = 0;
}

QString Connection::schema() const {
    return lentTo_ && joint_ ? QString::fromLatin1(joint_->alias) : QStringLiteral("main");
}

namespace {
// A statement outside a transaction commits on its own: once its journal was removed the change is
// made, and a failure after it (the sync of the folder) is a doubt about the disk, no failed
// statement.
// A rollback removes its journal too: only an I/O failure of the file layer after the removal (the
// statement failed in nothing before it) follows a commit.
bool madeAnyway(sqlite3 *db, int rc) {
    if ((rc & 0xff) != SQLITE_IOERR || !detail::journalRemoved() || !detail::firstFailure(nullptr) ||
        !sqlite3_get_autocommit(db))
        return false;
    qx::noteDiskDoubt(qx::causeOfSqlite(sqlite3_extended_errcode(db), systemErrno(db)));
    return true;
}
}  // namespace

void Connection::execScript(const QString &sql) {
    sqlite3 *const db = handle();
    if (!db) throw Error(QStringLiteral("database is not open"));
    aim(*this, joint_, lentTo_ != nullptr);
    // A transaction's begin and commit fail as a statement would (a rollback never does).
    if (!sql.startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive)) injectedStatementFault(sql, false);
    detail::beginStatement();
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // Only a script of one statement has nothing left to run after the commit it made.
    QString one = sql.trimmed();
    if (one.endsWith(QLatin1Char(';'))) one.chop(1);
    if (!one.contains(QLatin1Char(';')) && madeAnyway(db, rc)) {
        sqlite3_free(err);
        return;
    }
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : lastMessage(db);
        sqlite3_free(err);
        throw Error(msg, rc, systemErrno(db));
    }
}

int Connection::cacheUsedKiB() const {
    int used = 0, highWater = 0;
    if (!target().db_ || sqlite3_db_status(target().db_, SQLITE_DBSTATUS_CACHE_USED, &used, &highWater, 0) != SQLITE_OK)
        return 0;
    return used / 1024;
}

void Connection::releaseCacheMemory() {
    if (target().db_) sqlite3_db_release_memory(target().db_);
}

int Connection::cacheKiB() {
    Query q(*this, QStringLiteral("PRAGMA cache_size"));
    const qint64 v = q.scalar().toLongLong();
    // Negative: KiB; positive: pages.
    if (v < 0) return static_cast<int>(-v);
    Query size(*this, QStringLiteral("PRAGMA page_size"));
    return static_cast<int>(v * size.scalar().toLongLong() / 1024);
}

int Connection::changes() const { return handle() ? sqlite3_changes(handle()) : 0; }

int64_t Connection::lastInsertRowId() const { return handle() ? sqlite3_last_insert_rowid(handle()) : 0; }

bool Connection::hasTable(const QString &table) {
    Query q(*this, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type IN ('table','view') AND name = :n COLLATE NOCASE")
                       .arg(schema()));
    q.bind(QStringLiteral("n"), table).open();
    return !q.isEmpty();
}

QStringList Connection::columns(const QString &table) {
    QStringList out;
    if (!hasTable(table)) return out;
    const QString real = checkedTable(*this, table);
    Query q(*this, QStringLiteral("PRAGMA %1.table_info(\"%2\")").arg(schema(), real));
    for (q.open(); !q.eof(); q.next()) out << q.text(QStringLiteral("name"));
    return out;
}

// ---------------------------------------------------------------- Query

Query::Query(Connection &conn, const QString &sql) : conn_(&conn), sql_(sql) {
    if (!conn.handle()) throw Error(QStringLiteral("database is not open"));
    preparedOn_ = conn.handle();
    preparedLent_ = conn.lentTo_ != nullptr;
    aim(conn, conn.joint_, preparedLent_);
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    detail::beginStatement();
    const int rc = sqlite3_prepare_v2(conn.handle(), utf8.constData(), static_cast<int>(utf8.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        QString msg = lastMessage(conn.handle());
        if (rc == SQLITE_AUTH && conn.joint_)
            msg = QStringLiteral("the statement reaches %1, outside the database of its connection").arg(conn.joint_->refused);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw Error(msg, rc, systemErrno(conn.handle()));
    }
    if (!stmt_) throw Error(QStringLiteral("empty statement"));
    // One text, one statement: a second one after it is refused, never dropped unseen.
    if (tail && *tail) {
        sqlite3_stmt *next = nullptr;
        const char *rest = nullptr;
        const int tailBytes = static_cast<int>(utf8.constData() + utf8.size() - tail);
        const int rc2 = sqlite3_prepare_v2(conn.handle(), tail, tailBytes, &next, &rest);
        const bool another = rc2 != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (another) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw Error(QStringLiteral("the text holds more than one statement"));
        }
    }
    if (conn.joint_ && !reachesOnlyItsDatabase(conn.handle(), utf8, conn.joint_, preparedLent_)) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw Error(QStringLiteral("the statement reaches %1, outside the database of its connection").arg(conn.joint_->refused),
                    SQLITE_AUTH);
    }
    bound_.assign(static_cast<size_t>(sqlite3_bind_parameter_count(stmt_)) + 1, false);
    const int cols = sqlite3_column_count(stmt_);
    // Names are looked up once per statement: as spelt, then folded; the first of a repeated name wins.
    for (int i = 0; i < cols; ++i) {
        columns_ << QString::fromUtf8(sqlite3_column_name(stmt_, i));
        const QString folded = columns_.back().toCaseFolded();
        if (!byFoldedName_.contains(folded)) byFoldedName_.insert(folded, i);
        if (!byName_.contains(columns_.back())) byName_.insert(columns_.back(), byFoldedName_.value(folded));
    }
}

Query::Query(Query &&other) noexcept
    : conn_(other.conn_), stmt_(other.stmt_), preparedOn_(other.preparedOn_), preparedLent_(other.preparedLent_),
      sql_(std::move(other.sql_)), bound_(std::move(other.bound_)),
      columns_(std::move(other.columns_)), byName_(std::move(other.byName_)),
      byFoldedName_(std::move(other.byFoldedName_)), cells_(std::move(other.cells_)),
      bytes_(std::move(other.bytes_)), width_(other.width_), rowCount_(other.rowCount_), cursor_(other.cursor_) {
    other.stmt_ = nullptr;
    other.rowCount_ = 0;
}

std::unique_ptr<Query> Query::takeRows() {
    std::unique_ptr<Query> rows(new Query);
    rows->conn_ = conn_;
    rows->sql_ = sql_;
    rows->columns_ = columns_;
    rows->byName_ = byName_;
    rows->byFoldedName_ = byFoldedName_;
    rows->cells_ = std::move(cells_);
    rows->bytes_ = std::move(bytes_);
    rows->width_ = width_;
    rows->rowCount_ = rowCount_;
    cells_.clear();
    bytes_.clear();
    rowCount_ = 0;
    cursor_ = 0;
    return rows;
}

Query::~Query() {
    if (stmt_) sqlite3_finalize(stmt_);
}

QStringList Query::parameterNames() const {
    QStringList out;
    const int n = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= n; ++i) {
        const char *nm = sqlite3_bind_parameter_name(stmt_, i);
        out << (nm ? stripColon(QString::fromUtf8(nm)) : QString());
    }
    return out;
}

int Query::indexOf(const QString &name) const {
    const QString want = stripColon(name);
    // The usual case, a name spelled as the statement spells it, without converting every name.
    if (const int exact = sqlite3_bind_parameter_index(stmt_, (QByteArrayLiteral(":") + want.toUtf8()).constData()); exact > 0)
        return exact;
    const int n = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= n; ++i) {
        const char *nm = sqlite3_bind_parameter_name(stmt_, i);
        if (nm && stripColon(QString::fromUtf8(nm)).compare(want, Qt::CaseInsensitive) == 0) return i;
    }
    throw Error(QStringLiteral("the statement has no parameter named %1").arg(want));
}

void Query::reset() {
    if (stmt_) sqlite3_reset(stmt_);
    // A statement run again keeps its buffers' room for its next rows.
    cells_.clear();
    bytes_.resize(0);
    rowCount_ = 0;
    cursor_ = 0;
}

Query &Query::bind(const QString &name, const QVariant &value) {
    if (!value.isValid() || value.isNull()) return bindNull(name);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return bind(name, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(name, value.toDouble());
    case QMetaType::QByteArray: {
        const int i = indexOf(name);
        reset();
        const QByteArray b = value.toByteArray();
        check(conn_->handle(), sqlite3_bind_blob(stmt_, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT));
        bound_[static_cast<size_t>(i)] = true;
        return *this;
    }
    default:
        return bind(name, value.toString());
    }
}

Query &Query::bind(const QString &name, const QString &value) {
    const int i = indexOf(name);
    reset();
    const QByteArray u = value.toUtf8();
    check(conn_->handle(), sqlite3_bind_text(stmt_, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT));
    bound_[static_cast<size_t>(i)] = true;
    return *this;
}

Query &Query::bind(const QString &name, qint64 value) {
    const int i = indexOf(name);
    reset();
    check(conn_->handle(), sqlite3_bind_int64(stmt_, i, value));
    bound_[static_cast<size_t>(i)] = true;
    return *this;
}

Query &Query::bind(const QString &name, double value) {
    const int i = indexOf(name);
    reset();
    check(conn_->handle(), sqlite3_bind_double(stmt_, i, value));
    bound_[static_cast<size_t>(i)] = true;
    return *this;
}

Query &Query::bindNull(const QString &name) {
    const int i = indexOf(name);
    reset();
    check(conn_->handle(), sqlite3_bind_null(stmt_, i));
    bound_[static_cast<size_t>(i)] = true;
    return *this;
}

void Query::checkAllBound() const {
    const int n = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= n; ++i) {
        if (!bound_[static_cast<size_t>(i)]) {
            const char *nm = sqlite3_bind_parameter_name(stmt_, i);
            throw Error(QStringLiteral("parameter %1 is not bound").arg(nm ? QString::fromUtf8(nm) : QString::number(i)));
        }
    }
}

void Query::checkHandle() const {
    // A statement runs on the handle it was prepared on; one that a joint transaction would move
    // to another handle (made through its second connection before it, or during it and run after)
    // would run outside it.
    if (preparedOn_ != conn_->handle() && (conn_->joint_ || preparedLent_))
        throw Error(QStringLiteral("the statement was prepared outside the joint transaction it runs in"));
    aim(*conn_, conn_->joint_, conn_->lentTo_ != nullptr);
}

int Query::exec() {
    if (!stmt_) throw Error(QStringLiteral("the rows of a statement cannot run again"));
    checkHandle();
    checkAllBound();
    reset();
    injectedStatementFault(sql_, sqlite3_stmt_readonly(stmt_) == 0);
    detail::beginStatement();
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE && !madeAnyway(conn_->handle(), rc)) {
        const QString msg = lastMessage(conn_->handle());
        sqlite3_reset(stmt_);
        throw Error(msg, rc, systemErrno(conn_->handle()));
    }
    const int n = sqlite3_changes(conn_->handle());
    sqlite3_reset(stmt_);
    return n;
}

Query &Query::open() { return run(1, nullptr); }

Query &Query::openEvery(qint64 every, qint64 *stepped) { return run(every < 1 ? 1 : every, stepped); }

Query &Query::run(qint64 every, qint64 *stepped) {
    if (!stmt_) throw Error(QStringLiteral("the rows of a statement cannot run again"));
    checkHandle();
    checkAllBound();
    reset();
    injectedStatementFault(sql_, sqlite3_stmt_readonly(stmt_) == 0);
    detail::beginStatement();
    const int cols = sqlite3_column_count(stmt_);
    width_ = cols;
    int rc;
    qint64 produced = 0;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
        if (++produced % every != 0) continue;
        for (int c = 0; c < cols; ++c) {
            Cell cell;
            cell.type = sqlite3_column_type(stmt_, c);
            switch (cell.type) {
            case SQLITE_INTEGER:
                cell.value = sqlite3_column_int64(stmt_, c);
                break;
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(stmt_, c);
                std::memcpy(&cell.value, &d, sizeof d);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void *data = cell.type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(stmt_, c))
                                                            : sqlite3_column_blob(stmt_, c);
                cell.length = sqlite3_column_bytes(stmt_, c);
                cell.value = bytes_.size();
                bytes_.append(static_cast<const char *>(data), cell.length);
                break;
            }
            default:
                cell.type = SQLITE_NULL;
            }
            cells_.push_back(cell);
        }
        ++rowCount_;
    }
    if (rc != SQLITE_DONE && !madeAnyway(conn_->handle(), rc)) {
        const QString msg = lastMessage(conn_->handle());
        sqlite3_reset(stmt_);
        cells_.clear();
        bytes_.clear();
        rowCount_ = 0;
        throw Error(msg, rc, systemErrno(conn_->handle()));
    }
    sqlite3_reset(stmt_);
    cursor_ = 0;
    if (stepped) *stepped = produced;
    return *this;
}

int Query::columnIndex(const QString &name) const {
    // A name spelt as the statement spells it is found without folding it.
    if (const auto it = byName_.constFind(name); it != byName_.cend()) return *it;
    const auto it = byFoldedName_.constFind(name.toCaseFolded());
    return it == byFoldedName_.cend() ? -1 : *it;
}

QVariant Query::cell(int column) const {
    if (cursor_ >= rowCount_) throw Error(QStringLiteral("no current row"));
    if (column < 0 || column >= width_) throw Error(QStringLiteral("column %1 out of range").arg(column));
    const Cell &c = cells_[cursor_ * static_cast<size_t>(width_) + static_cast<size_t>(column)];
    switch (c.type) {
    case SQLITE_INTEGER:
        return QVariant(c.value);
    case SQLITE_FLOAT: {
        double d;
        std::memcpy(&d, &c.value, sizeof d);
        return QVariant(d);
    }
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(bytes_.constData() + c.value, c.length));
    case SQLITE_BLOB:
        return QVariant(QByteArray(bytes_.constData() + c.value, c.length));
    default:
        return QVariant();
    }
}

QVariant Query::value(int column) const { return cell(column); }

QVariant Query::value(const QString &column) const {
    const int i = columnIndex(column);
    if (i < 0) throw Error(QStringLiteral("the result has no column %1").arg(column));
    return cell(i);
}

QString Query::text(const QString &column) const {
    const QVariant v = value(column);
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QString Query::text(int column) const {
    const QVariant v = value(column);
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

qint64 Query::integer(const QString &column) const {
    const QVariant v = value(column);
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    bool ok = false;
    const qint64 r = v.toString().trimmed().toLongLong(&ok);
    return ok ? r : static_cast<qint64>(v.toString().trimmed().toDouble());
}

double Query::number(const QString &column) const {
    const QVariant v = value(column);
    if (v.isNull()) return 0.0;
    return v.toString().trimmed().toDouble();
}

bool Query::isNull(const QString &column) const { return value(column).isNull(); }

QVariant Query::scalar() {
    open();
    if (rowCount_ == 0 || width_ == 0) return {};
    cursor_ = 0;
    return cell(0);
}

// ---------------------------------------------------------------- ReadTransaction

ReadTransaction::ReadTransaction(Connection &conn) : conn_(conn) {
    if (!conn.handle() || !sqlite3_get_autocommit(conn.handle())) return;
    open_ = sqlite3_exec(conn.handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

ReadTransaction::~ReadTransaction() {
    if (open_ && conn_.handle() && !sqlite3_get_autocommit(conn_.handle()))
        sqlite3_exec(conn_.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection &conn) : conn_(conn.target()) {
    if (!conn_.handle()) throw Error(QStringLiteral("database is not open"));
    if (conn_.depth_ == 0) {
        conn_.execScript(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        savepoint_ = QStringLiteral("qx_sp_%1").arg(++conn_.savepointSeq_);
        conn_.execScript(QStringLiteral("SAVEPOINT ") + savepoint_);
    }
    ++conn_.depth_;
}

Transaction::~Transaction() {
    if (active_) {
        try {
            rollback();
        } catch (...) {
            // caught: a destructor may not raise; the failure that ends the transaction early is the one said
        }
    }
}

void Transaction::commit() {
    if (!active_) throw Error(QStringLiteral("transaction already ended"));
    // A commit whose journal was removed is made, even when the sync of its folder fails after
    // (execScript keeps that as a doubt about the disk, said beside the save's success).
    if (savepoint_.isEmpty())
        conn_.execScript(QStringLiteral("COMMIT"));
    else
        conn_.execScript(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_);
    active_ = false;
    --conn_.depth_;
}

void Transaction::rollback() {
    if (!active_) return;
    active_ = false;
    --conn_.depth_;
    if (!conn_.handle()) return;
    if (savepoint_.isEmpty()) {
        // The database may already have rolled back on its own after some errors.
        if (!sqlite3_get_autocommit(conn_.handle())) conn_.execScript(QStringLiteral("ROLLBACK"));
    } else {
        conn_.execScript(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint_ + QStringLiteral("; RELEASE SAVEPOINT ") +
                         savepoint_);
    }
}

// ---------------------------------------------------------------- JointTransaction

namespace {
constexpr char kJointAlias[] = "qx_joint";

// Takes away an attachment a joint transaction left when it could not detach (a statement still
// reading at its end); answers whether the name is free.
bool jointAliasFree(sqlite3 *db) {
    if (!sqlite3_db_filename(db, kJointAlias)) return true;
    sqlite3_exec(db, (QByteArrayLiteral("DETACH DATABASE ") + kJointAlias).constData(), nullptr, nullptr, nullptr);
    return !sqlite3_db_filename(db, kJointAlias);
}
}  // namespace

JointTransaction::JointTransaction(Connection &first, Connection &second) : first_(first), second_(second) {
    if (!first.db_ || !second.db_) throw Error(QStringLiteral("database is not open"));
    if (&first == &second || first.path_ == second.path_ || first.joint_ || second.joint_ || first.lentTo_ ||
        second.lentTo_ || first.depth_ || second.depth_ || !sqlite3_get_autocommit(first.db_) ||
        !sqlite3_get_autocommit(second.db_))
        throw Error(QStringLiteral("a joint transaction needs two databases outside any transaction"));
    if (!jointAliasFree(first.db_)) throw Error(QStringLiteral("the joint database is still attached"));
    joint_ = std::make_unique<Joint>();
    joint_->alias = kJointAlias;
    joint_->expected = "main";
    {
        // The second file is keyed as it was opened: the key derivation rounds of its opening are
        // the library's default while it is attached.
        const int rounds = gKdfIterations.load();
        qint64 defaultRounds = 0;
        if (rounds > 0) {
            // Library settings, not the databases': read and set without a statement of their own.
            sqlite3_exec(
                first.db_, "PRAGMA cipher_default_kdf_iter",
                [](void *out, int n, char **values, char **) {
                    if (n > 0 && values[0]) *static_cast<qint64 *>(out) = QByteArray(values[0]).toLongLong();
                    return 0;
                },
                &defaultRounds, nullptr);
            sqlite3_exec(first.db_, QByteArray("PRAGMA cipher_default_kdf_iter=" + QByteArray::number(rounds)).constData(),
                         nullptr, nullptr, nullptr);
        }
        struct Restore {
            sqlite3 *db;
            qint64 rounds;
            ~Restore() {
                if (rounds > 0)
                    sqlite3_exec(db, QByteArray("PRAGMA cipher_default_kdf_iter=" + QByteArray::number(rounds)).constData(),
                                 nullptr, nullptr, nullptr);
            }
        } restore{first.db_, defaultRounds};
        Query attach(first, QStringLiteral("ATTACH DATABASE :file AS %1 KEY :key").arg(QLatin1String(kJointAlias)));
        attach.bind(QStringLiteral("file"), second.path_).bind(QStringLiteral("key"), second.key_).exec();
        // The second file needs no durability of its own here: the transaction below writes both
        // files from its beginning, so every commit of it goes through the super-journal, whose
        // removal (the commit) the database syncs with its folder whatever a file's own setting. A
        // journal of the second file that a power cut brings back names a super-journal that is
        // gone, and the database takes it for the commit made that it was.
    }
    sqlite3_exec(
        first.db_, "PRAGMA database_list",
        [](void *joint, int n, char **values, char **) {
            if (n >= 2 && values[0] && values[1] && std::strcmp(values[1], kJointAlias) == 0)
                static_cast<Joint *>(joint)->aliasIndex = std::atoi(values[0]);
            return 0;
        },
        joint_.get(), nullptr);
    try {
        work_ = std::make_unique<Transaction>(first);
    } catch (...) {
        jointAliasFree(first.db_);
        throw;
    }
    first.joint_ = second.joint_ = joint_.get();
    second.lentTo_ = &first;
    sqlite3_set_authorizer(first.db_, jointAuthorizer, joint_.get());
}

JointTransaction::~JointTransaction() {
    try {
        rollback();
    } catch (...) {
        // caught: a destructor may not raise; the failure that ends the transaction early is the one said
    }
}

void JointTransaction::commit() {
    if (!work_) throw Error(QStringLiteral("transaction already ended"));
    // A transaction begun inside this one and still open would be committed unseen.
    if (first_.depth_ != 1) throw Error(QStringLiteral("a transaction inside the joint one is still open"));
    try {
        work_->commit();
    } catch (const Error &e) {
        // Before its super-journal was removed the commit is not made (the database rolled both
        // back); after, both files hold it, and the failure (a sync of the folder) is no failed
        // commit but a doubt about the disk. The database has ended the transaction either way.
        if (!detail::superJournalRemoved() || !sqlite3_get_autocommit(first_.db_)) throw;
        // The failure is said by the database's extended code: a super-journal another hand removed
        // first is a file not there, not a folder gone.
        qx::noteDiskDoubt(qx::causeOfSqlite(sqlite3_extended_errcode(first_.db_), e.systemError()));
        work_->active_ = false;
        --first_.depth_;
    }
    work_.reset();
    end();
}

void JointTransaction::rollback() {
    if (!work_) return;
    const std::unique_ptr<Transaction> work = std::move(work_);
    struct Ending {
        JointTransaction *joint;
        ~Ending() { joint->end(); }
    } ending{this};
    work->rollback();
}

void JointTransaction::end() {
    if (second_.lentTo_ == &first_) second_.lentTo_ = nullptr;
    if (second_.joint_ == joint_.get()) second_.joint_ = nullptr;
    if (first_.joint_ == joint_.get()) first_.joint_ = nullptr;
    if (!first_.db_) return;
    sqlite3_set_authorizer(first_.db_, nullptr, nullptr);
    // An attachment that cannot go now is taken away by the next joint transaction on this
    // connection; the commit has been made either way.
    jointAliasFree(first_.db_);
}

// ---------------------------------------------------------------- identifiers from data

QString checkedTable(Connection &conn, const QString &table) {
    Query q(conn, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type IN ('table','view') AND name = :n COLLATE NOCASE")
                      .arg(conn.schema()));
    q.bind(QStringLiteral("n"), table).open();
    // A table or a column that is not there is the database's failure, as the library says it.
    if (q.isEmpty()) throw Error(QStringLiteral("no such table: %1").arg(table), SQLITE_ERROR);
    return q.text(0);
}

QString checkedColumn(Connection &conn, const QString &table, const QString &column) {
    const QString real = checkedTable(conn, table);
    Query q(conn, QStringLiteral("PRAGMA %1.table_info(\"%2\")").arg(conn.schema(), real));
    for (q.open(); !q.eof(); q.next())
        if (q.text(QStringLiteral("name")).compare(column, Qt::CaseInsensitive) == 0) return q.text(QStringLiteral("name"));
    throw Error(QStringLiteral("no such column: %1.%2").arg(real, column), SQLITE_ERROR);
}

// ---------------------------------------------------------------- a long transaction's pages

void writeChangedPages(Connection &conn) {
    sqlite3 *const db = conn.handle();
    if (!db) throw Error(QStringLiteral("database is not open"));
    // SQLITE_BUSY: a reader keeps the file from being written now; the commit writes the pages.
    const int rc = sqlite3_db_cacheflush(db);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) throw Error(lastMessage(db), rc, systemErrno(db));
    // The pages written are read back from the file when they are needed again: the transaction
    // holds in memory only what it has not written yet.
    if (rc == SQLITE_OK) sqlite3_db_release_memory(db);
}

}  // namespace qx::db
