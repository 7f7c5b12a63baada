// Every database is kept in the rollback journal it is made for: a file a tool put into WAL (or a
// copy of one) is opened in the rollback journal again, and one that another program holds open in
// WAL is refused with that cause. And whatever journal a file is in while a connection has it
// open, a read never answers pages older than the file holds: two processes on one database, one
// committing a column it updates whole, the other reading it, in each journal mode.
#include "qx/db/Db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FewKdfRounds.h"
#include "StepVfs.h"
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace qx::db;

namespace {

const QString kKey = QStringLiteral("key");
constexpr int kRows = 64;

// A connection of the library itself through the system's file layer (not the program's, nor one a
// test left as the default), as a tool opens the file.
struct ToolConnection {
    sqlite3 *db = nullptr;
    // `key`: the file's passphrase; an empty one opens a file that has none.
    explicit ToolConnection(const QString &path, const QString &key = kKey) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) return;
        sqlite3_busy_timeout(db, 10000);
        if (key.isEmpty()) return;
        sqlite3_key(db, key.toUtf8().constData(), int(key.toUtf8().size()));
        exec(QByteArray("PRAGMA kdf_iter=") + QByteArray::number(FewKdfRounds::kRounds));
    }
    ~ToolConnection() { sqlite3_close(db); }
    ToolConnection(const ToolConnection &) = delete;
    ToolConnection &operator=(const ToolConnection &) = delete;
    // The first column of the statement's first row, as text; "error: ..." when it fails.
    std::string exec(const QByteArray &sql) {
        sqlite3_stmt *st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return "error: " + std::string(sqlite3_errmsg(db));
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && sqlite3_column_text(st, 0)) out = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        else if (rc != SQLITE_ROW && rc != SQLITE_DONE) out = "error: " + std::string(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return out;
    }
};

class JournalModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("t.db"));
        make();
    }
    void make() { make(path, kKey); }
    // The database `at`, keyed with `key` (none where it is empty).
    static void make(const QString &at, const QString &key) {
        Connection c;
        c.open(at, key, Connection::CreateIfMissing);
        // A row of about a page each: the table spans many pages and many blocks of the file.
        c.execScript(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, V INTEGER, PAD TEXT); "
                                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                                    "INSERT INTO T SELECT i, 0, substr(replace(hex(zeroblob(500)), '0', 'p'), 1, 900) FROM c;")
                         .arg(kRows));
    }
    // Opens the file with `c` and expects the opening refused for a file that could not be taken
    // out of WAL: the library's `words` and `code`, the system's `systemError` and its `cause`,
    // and nothing for the operator to do. Answers the refusal, if the opening was refused.
    std::optional<Error> expectKeptInWal(Connection &c, const QString &words, int code, int systemError,
                                         qx::WriteCause cause) const {
        try {
            c.open(path, kKey);
            ADD_FAILURE() << "a file that could not leave WAL was opened";
        } catch (const Error &e) {  // caught: the refusal is what the caller checks
            EXPECT_EQ(e.message(), QStringLiteral("cannot keep %1 in its rollback journal: %2").arg(path, words));
            EXPECT_EQ(e.code(), code);
            EXPECT_TRUE(e.advice().isEmpty());
            EXPECT_EQ(e.systemError(), systemError);
            EXPECT_EQ(e.cause(), cause);
            return e;
        }
        return std::nullopt;
    }
    FewKdfRounds rounds;
    QTemporaryDir dir;
    QString path;
};

}  // namespace

// A file with a key, and one without (the databases' passphrase is a setting, which may be empty).
TEST_F(JournalModeTest, AFilePutIntoWalIsOpenedInItsRollbackJournalAgain) {
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    make(plain, QString());
    for (const auto &[file, key] : {std::pair(path, kKey), std::pair(plain, QString())}) {
        SCOPED_TRACE(key.isEmpty() ? "a file without a key" : "a keyed file");
        {
            ToolConnection tool(file, key);
            ASSERT_EQ(tool.exec("PRAGMA journal_mode=WAL"), "wal");
            ASSERT_EQ(tool.exec("UPDATE T SET V = 7"), "");
        }
        Connection c;
        c.open(file, key);
        EXPECT_EQ(Query(c, QStringLiteral("PRAGMA journal_mode")).scalar().toString(), QStringLiteral("delete"));
        EXPECT_EQ(Query(c, QStringLiteral("select min(V) || ',' || max(V) from T")).scalar().toString(), QStringLiteral("7,7"));
        c.execScript(QStringLiteral("UPDATE T SET V = 8"));
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
        c.close();
        // The file itself says so: the library opens it in the rollback journal.
        ToolConnection tool(file, key);
        EXPECT_EQ(tool.exec("PRAGMA journal_mode"), "delete");
        EXPECT_EQ(tool.exec("select min(V) || ',' || max(V) from T"), "8,8");
    }
}

TEST_F(JournalModeTest, AFileAnotherProgramHoldsInWalIsRefusedWithThatCause) {
    ToolConnection tool(path);
    ASSERT_EQ(tool.exec("PRAGMA journal_mode=WAL"), "wal");
    ASSERT_EQ(tool.exec("UPDATE T SET V = 3"), "");
    Connection c;
    try {
        c.open(path, kKey);
        ADD_FAILURE() << "a file held in WAL by another program was opened";
    } catch (const Error &e) {
        // The operator hears which file another program holds, and what to do about it.
        // The file is named as the operator knows it, by its name alone.
        EXPECT_EQ(e.advice(), QStringLiteral("数据库文件t.db正被其他程序以WAL（预写日志）方式打开，本程序不能使用它。\n"
                                             "请关闭使用该文件的程序后再试。"));
        EXPECT_EQ(withCause(QStringLiteral("数据库异常错误！"), e), QStringLiteral("数据库异常错误！\n") + e.advice());
        // The log names the file, the library's refusal and why it came.
        EXPECT_EQ(e.message(), QStringLiteral("cannot keep %1 in its rollback journal (database is locked): another "
                                              "program holds it in WAL").arg(path));
    }
    // The other program goes on with the file as it was, and the refused opening holds nothing
    // of it: the other program alone can put it back into the rollback journal.
    EXPECT_EQ(tool.exec("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(tool.exec("UPDATE T SET V = 4"), "");
    EXPECT_EQ(tool.exec("select min(V) || ',' || max(V) from T"), "4,4");
    EXPECT_EQ(tool.exec("PRAGMA journal_mode=DELETE"), "delete");
}

// The disk refuses the writes that take a file out of WAL: the opening is refused, and its
// message carries the library's reason, not an empty one, and the cause said to the operator is
// the one the system gave (a full disk is no device error): the first refusal's, not that of a
// call after it.
TEST_F(JournalModeTest, AFileTheDiskKeepsInWalIsRefusedWithTheDisksReason) {
    {
        ToolConnection tool(path);
        ASSERT_EQ(tool.exec("PRAGMA journal_mode=WAL"), "wal");
    }
    static int systemAnswer = 0, laterAnswer = 0, layerAnswer = 0;
    static bool refusedOnce = false;
    // `later`: what the system answers to the calls after the first it refused (the library's
    // clean-up of the failed step); the first refusal is the cause. `full`: the file layer answers
    // the refused write as the disk being full (a short write), not as a failed one; the library
    // then says so in its own words, and its code is the one kept.
    const struct {
        int error;
        int later;
        qx::WriteCause cause;
        const char *said;
        bool full = false;
    } cases[] = {
        {EIO, EIO, qx::WriteCause::DeviceError, "磁盘读写错误"},
        {ENOSPC, ENOSPC, qx::WriteCause::DiskFull, "磁盘空间不足"},
        {ENOSPC, EIO, qx::WriteCause::DiskFull, "磁盘空间不足"},
        {ENOSPC, ENOSPC, qx::WriteCause::DiskFull, "磁盘空间不足", true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.said) + (k.later != k.error ? ", then another answer" : "") +
                     (k.full ? ", answered as a full disk" : ""));
        systemAnswer = k.error;
        laterAnswer = k.later;
        layerAnswer = k.full ? SQLITE_FULL : 0;
        refusedOnce = false;
        const StepsInstalled steps;
        StepVfs::fail = [](char call) {
            if (call == 'a' || (call != 'w' && !refusedOnce)) return SQLITE_OK;
            errno = std::exchange(refusedOnce, true) ? laterAnswer : systemAnswer;
            return layerAnswer != 0 && call == 'w' ? layerAnswer : StepVfs::refusal(call);
        };
        StepVfs::armed = true;
        Connection c;
        if (const std::optional<Error> refusal =
                expectKeptInWal(c, k.full ? QStringLiteral("database or disk is full") : QStringLiteral("disk I/O error"),
                                k.full ? SQLITE_FULL : SQLITE_IOERR, k.error, k.cause)) {
            const QString said = withCause(QStringLiteral("打开失败"), *refusal);
            EXPECT_TRUE(said.contains(QString::fromUtf8(k.said))) << said.toStdString();
        }
        StepVfs::disarm();
    }
    ToolConnection tool(path);
    EXPECT_EQ(tool.exec("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(tool.exec("select count(*) from T"), std::to_string(kRows));
}

// A leftover journal the system would not let the opening read at first (it is taken for a
// commit to undo, and undone) is a failure the opening's reading came through. The disk then
// refuses the writes that take the file out of WAL: the refusal carries the system's reason for
// those writes, not that of the journal the reading came through.
TEST_F(JournalModeTest, AFileTheDiskKeepsInWalAfterALeftoverJournalIsRefusedWithItsOwnReason) {
    {
        ToolConnection tool(path);
        ASSERT_EQ(tool.exec("PRAGMA journal_mode=WAL"), "wal");
    }
    const QString journal = path + QStringLiteral("-journal");
    {
        QFile leftover(journal);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        ASSERT_EQ(leftover.write(QByteArray(512, '\0')), 512);
    }
    static std::string journalName;
    static int journalOpenings = 0;
    journalName = QFile::encodeName(journal).toStdString();
    journalOpenings = 0;
    const StepsInstalled steps;
    StepVfs::failOpen = [](const std::string &name) {
        if (name != journalName || journalOpenings++ > 0) return SQLITE_OK;
        errno = EACCES;
        return SQLITE_CANTOPEN;
    };
    StepVfs::fail = [](char call) {
        if (call != 'w') return SQLITE_OK;
        errno = ENOSPC;
        return SQLITE_IOERR_WRITE;
    };
    StepVfs::armed = true;
    Connection c;
    expectKeptInWal(c, QStringLiteral("disk I/O error"), SQLITE_IOERR, ENOSPC, qx::WriteCause::DiskFull);
    StepVfs::disarm();
    EXPECT_GE(journalOpenings, 2);  // the reading opened the journal again after the refusal
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(QFileInfo::exists(journal));
    ToolConnection tool(path);
    EXPECT_EQ(tool.exec("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(tool.exec("select count(*) from T"), std::to_string(kRows));
}

namespace {

// The commits of a writer in another process: each sets the whole column V to the next number,
// until the file `stop` appears; it tells the last number through `out` and ends. In WAL (a
// connection of the library, as a tool opens it) it checkpoints every few pages, so that the
// database file itself is written while the reader holds its lock.
[[noreturn]] void writeUntilStopped(const QString &path, bool wal, const QString &stop, int out) {
    int n = 0;
    bool ok = true;
    try {
        if (wal) {
            ToolConnection tool(path);
            ok = tool.exec("PRAGMA journal_mode=WAL") == "wal" && tool.exec("PRAGMA wal_autocheckpoint=16") == "16";
            while (ok && n < 100000 && !QFile::exists(stop)) {
                ok = tool.exec("UPDATE T SET V = " + QByteArray::number(n + 1)).empty();
                if (ok) ++n;
            }
        } else {
            Connection c;
            c.open(path, kKey);
            while (n < 100000 && !QFile::exists(stop)) {
                c.execScript(QStringLiteral("UPDATE T SET V = %1").arg(n + 1));
                ++n;
            }
        }
    } catch (...) {
        ok = false;
    }
    const bool told = ::write(out, &n, sizeof n) == sizeof n;
    ::_exit(ok && told ? 0 : 1);
}

struct Seen {
    int lowest = -1, highest = -1, rows = 0;
};

Seen readColumn(Connection &c) {
    Query q(c, QStringLiteral("select min(V) as LO, max(V) as HI, count(*) as N from T"));
    q.open();
    return {int(q.integer(QStringLiteral("LO"))), int(q.integer(QStringLiteral("HI"))), int(q.integer(QStringLiteral("N")))};
}

}  // namespace

TEST_F(JournalModeTest, AReaderNeverSeesPagesOlderThanTheFileInEitherJournal) {
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        if (!QFile::exists(path)) make();
        const QString stop = dir.filePath(QStringLiteral("stop"));
        QFile::remove(stop);
        Connection reader;
        reader.open(path, kKey);
        ASSERT_EQ(readColumn(reader).highest, 0);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            writeUntilStopped(path, wal, stop, fds[1]);
        }
        ::close(fds[1]);
        // Reads while the other process commits, until 200 of its commits have been seen (or the
        // writer ended, at its last commit or a failure, which fails below): each read sees one
        // commit whole, none older than the one before it. The reads wait on the writer's work, not
        // on a clock, so a loaded machine only makes the test slower.
        std::set<int> values;
        int last = 0, torn = 0, backwards = 0;
        int status = 0;
        bool writerEnded = false;
        int heldOff = 0;
        while (values.size() < 200 && !(writerEnded = ::waitpid(child, &status, WNOHANG) == child)) {
            Seen s;
            try {
                s = readColumn(reader);
            } catch (const Error &e) {
                // caught: a writer that commits without a pause can hold a reader of the rollback
                // journal off for longer than its wait on a loaded machine; a read refused as busy saw
                // nothing, and the test is about what the reads that were let in saw.
                if (e.cause() != qx::WriteCause::InUse) throw;
                ++heldOff;
                continue;
            }
            ASSERT_EQ(s.rows, kRows);
            if (s.lowest != s.highest) ++torn;
            if (s.lowest < last) ++backwards;
            last = std::max(last, s.highest);
            values.insert(s.highest);
        }
        { QFile mark(stop); ASSERT_TRUE(mark.open(QIODevice::WriteOnly)); }
        int committed = -1;
        EXPECT_EQ(::read(fds[0], &committed, sizeof committed), ssize_t(sizeof committed));
        ::close(fds[0]);
        if (!writerEnded) {
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
        EXPECT_GE(values.size(), 200u) << "the reader saw too few of the writer's commits (" << heldOff
                                       << " reads held off as busy)";
        EXPECT_EQ(torn, 0) << "reads that mixed pages of different commits";
        EXPECT_EQ(backwards, 0) << "reads older than one before them";
        const Seen after = readColumn(reader);
        EXPECT_EQ(after.lowest, committed);
        EXPECT_EQ(after.highest, committed);
        EXPECT_EQ(Query(reader, QStringLiteral("PRAGMA journal_mode")).scalar().toString(),
                  wal ? QStringLiteral("wal") : QStringLiteral("delete"));
        reader.close();
        ASSERT_TRUE(QFile::remove(path));
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
}

namespace {

// Each file of a folder by name, with its size and the digest of its bytes.
std::string folderHeld(const QString &folder) {
    std::string held;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(f.filePath());
        const QByteArray digest = file.open(QIODevice::ReadOnly)
                                      ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()
                                      : QByteArray("<unreadable>");
        held += QStringLiteral("%1 (%2 bytes, %3); ").arg(f.fileName()).arg(f.size()).arg(QLatin1String(digest)).toStdString();
    }
    return held;
}

bool writeBytes(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Leaves the bytes `file` as the database t.db in a folder of its own, `folder`, with the bytes
// `beside` beside it under the suffix `suffix` (nothing beside it when they are empty); `at` is
// the database's path.
void leaveInFolder(const QString &folder, const QByteArray &file, const QString &suffix, const QByteArray &beside,
                   QString &at) {
    ASSERT_TRUE(QDir().mkpath(folder));
    at = folder + QStringLiteral("/t.db");
    ASSERT_TRUE(writeBytes(at, file));
    if (!beside.isEmpty()) {
        ASSERT_TRUE(writeBytes(at + suffix, beside));
    }
}

// Opens the keyed `file` and expects the opening refused for a failure of the disk: `message`, the
// library's `code` (its I/O code unless told) and the system's `systemError`, the connection left
// closed.
void expectOpeningRefused(const QString &file, const QString &message, int systemError, int code = SQLITE_IOERR) {
    Connection c;
    try {
        c.open(file, kKey);
        ADD_FAILURE() << "opened";
    } catch (const Error &e) {
        EXPECT_EQ(e.message().toStdString(), message.toStdString());
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(e.systemError(), systemError);
    }
    EXPECT_FALSE(c.isOpen());
}

QByteArray heldBytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The page size the keyed database at `path` is kept with.
qint64 keyedPageSize(const QString &path) {
    Connection probe;
    probe.open(path, kKey);
    return Query(probe, QStringLiteral("PRAGMA page_size")).scalar().toLongLong();
}

// The database at `path` put in WAL by another program that commits a change of the first row:
// the file and its log as that program leaves them when it stops there (the commit in the log
// alone), and the file as it leaves it when it closes (the log taken into the file, none beside it).
struct WalStates {
    QByteArray file, log, alone;
};
// `key`: the file's passphrase, none where it is empty.
void putInWal(const QString &path, WalStates &wal, const QString &key = kKey) {
    {
        ToolConnection tool(path, key);
        ASSERT_EQ(tool.exec("PRAGMA journal_mode=WAL"), "wal");
        ASSERT_EQ(tool.exec("UPDATE T SET V = 5 WHERE ID = 1"), "");
        wal.file = heldBytes(path);
        wal.log = heldBytes(path + QStringLiteral("-wal"));
    }
    wal.alone = heldBytes(path);
}

// putInWal, with the page size the file is kept with (`page`): the log holds the commit and the
// file in WAL holds whole pages.
void putInWalOfPages(const QString &path, WalStates &wal, qint64 &page) {
    page = keyedPageSize(path);
    ASSERT_GT(page, 500);
    ASSERT_NO_FATAL_FAILURE(putInWal(path, wal));
    ASSERT_FALSE(wal.log.isEmpty());
    ASSERT_EQ(wal.file.size() % page, 0);
}

}  // namespace

// A database found in WAL, with its log beside it or without, is measured before it is taken back
// into the rollback journal (which writes into it): one cut inside a page or by a whole page, or
// padded by a byte, is refused as damaged, and the folder holds the same files with the same
// bytes afterwards; a file in the rollback journal likewise. The log holds a commit of the first
// row only: the page cut from the file's end is in neither.
TEST_F(JournalModeTest, ADatabaseNotWholeIsRefusedBeforeAnythingIsWrittenInWalAsInTheRollbackJournal) {
    const QByteArray rollback = heldBytes(path);
    qint64 page = 0;
    WalStates wal;
    ASSERT_NO_FATAL_FAILURE(putInWalOfPages(path, wal, page));
    const QByteArray &walFile = wal.file, &walAlone = wal.alone, &log = wal.log;
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    ASSERT_EQ(rollback.size() % page, 0);
    const struct {
        const char *name;
        QByteArray file;
        QByteArray log;  // beside it, when not empty
        bool pagesInLog = false;  // the log holds commits, not its header alone
    } kinds[] = {{"WAL with its log", walFile, log, true},
                 {"WAL without its log", walAlone, {}},
                 // A log of its header alone keeps no page beyond the file's end.
                 {"WAL with a log of its header alone", walFile, log.left(32)},
                 {"rollback journal", rollback, {}}};
    const struct {
        const char *name;
        std::function<QByteArray(const QByteArray &)> damage;
        bool wholeWithItsLog = false;
    } damages[] = {
        {"cut by 500 bytes", [](const QByteArray &b) { return b.left(b.size() - 500); }},
        {"cut by one page", [&](const QByteArray &b) { return b.left(b.size() - page); }},
        {"padded by one byte", [](const QByteArray &b) { return b + QByteArray(1, '\0'); }},
        // With its log beside it the file may be longer than the log's last commit counts (as
        // after a commit that shrank it): the log taken into the file cuts it to those pages.
        {"padded by one page", [&](const QByteArray &b) { return b + b.mid(b.size() - page); }, true},
    };
    int n = 0;
    for (const auto &kind : kinds) {
        for (const auto &damage : damages) {
            SCOPED_TRACE(std::string(kind.name) + ", " + damage.name);
            const QString folder = dir.filePath(QStringLiteral("case%1").arg(++n));
            const QByteArray damaged = damage.damage(kind.file);
            QString file;
            ASSERT_NO_FATAL_FAILURE(leaveInFolder(folder, damaged, QStringLiteral("-wal"), kind.log, file));
            const auto before = folderHeld(folder);
            Connection c;
            if (damage.wholeWithItsLog && kind.pagesInLog) {
                c.open(file, kKey);
                EXPECT_EQ(Query(c, QStringLiteral("select count(*) from T")).scalar().toInt(), kRows);
                EXPECT_EQ(QFileInfo(file).size(), kind.file.size());
                EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
                continue;
            }
            try {
                c.open(file, kKey);
                ADD_FAILURE() << "a damaged database was opened";
            } catch (const Error &e) {
                EXPECT_EQ(withCause(QStringLiteral("打开数据库失败！"), e).toStdString(), "打开数据库失败！\n原因：文件内容已损坏");
                // A file not of whole pages is refused by its length, which the log names: the
                // pages the file counts, and, in WAL with its log, that its file is only to hold
                // whole pages (the last commits' pages being in its log).
                if (damaged.size() % page != 0) {
                    EXPECT_EQ(e.message().toStdString(),
                              QStringLiteral("database file %1 holds %2 bytes, not the %3 pages of %4 bytes it counts%5")
                                  .arg(file)
                                  .arg(damaged.size())
                                  .arg(kind.file.size() / page)
                                  .arg(page)
                                  .arg(kind.pagesInLog ? QStringLiteral(" (whole pages, some in its log)") : QString())
                                  .toStdString());
                }
            }
            EXPECT_FALSE(c.isOpen());
            // A log of its header alone holds nothing: the library may remove it as it closes.
            if (kind.pagesInLog || kind.log.isEmpty()) {
                EXPECT_EQ(folderHeld(folder), before) << "the folder of the refused database changed";
            } else {
                EXPECT_EQ(heldBytes(file), damaged) << "the refused database changed";
            }
        }
    }
}

// A whole database found in WAL with its log beside it and no program on it, the log holding pages
// past the file's end, is opened as one without its log is: the log's commits taken into the file, back in its rollback journal, no log
// or shared memory left, and the file shared again with other programs while it is open. Read
// whole once for each such opening; an opening of a file the program's commits left is not.
TEST_F(JournalModeTest, AWholeDatabaseFoundInWalIsOpenedInItsRollbackJournalAndOnlyItIsReadWhole) {
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    {
        ToolConnection tool(path);
        ASSERT_EQ(tool.exec("PRAGMA journal_mode=WAL"), "wal");
        ASSERT_EQ(tool.exec("UPDATE T SET V = 6"), "");
        // Rows of a page each added: their pages are in the log alone, past the file's end.
        ASSERT_EQ(tool.exec(QByteArray("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 16) "
                                       "INSERT INTO T SELECT i + ") + QByteArray::number(kRows) +
                            ", 6, substr(replace(hex(zeroblob(500)), '0', 'q'), 1, 900) FROM c"),
                  "");
        ASSERT_LT(heldBytes(path).size(), std::stoll(tool.exec("PRAGMA page_count")) * std::stoll(tool.exec("PRAGMA page_size")));
        ASSERT_TRUE(writeBytes(copy, heldBytes(path)));
        ASSERT_TRUE(writeBytes(copy + QStringLiteral("-wal"), heldBytes(path + QStringLiteral("-wal"))));
    }
    const int checked = databasesCheckedWhole();
    {
        Connection c;
        c.open(copy, kKey);
        {
            // Shared again as the opening ends, before this connection reads anything more.
            ToolConnection reader(copy);
            sqlite3_busy_timeout(reader.db, 0);
            EXPECT_EQ(reader.exec("select count(*) from T"), std::to_string(kRows + 16));
        }
        EXPECT_EQ(databasesCheckedWhole(), checked + 1);
        EXPECT_EQ(Query(c, QStringLiteral("PRAGMA journal_mode")).scalar().toString(), QStringLiteral("delete"));
        EXPECT_EQ(Query(c, QStringLiteral("select min(V) || ',' || max(V) from T")).scalar().toString(), QStringLiteral("6,6"));
        EXPECT_EQ(Query(c, QStringLiteral("select count(*) from T")).scalar().toInt(), kRows + 16);
        EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-shm")));
        ToolConnection other(copy);
        sqlite3_busy_timeout(other.db, 0);
        EXPECT_EQ(other.exec("UPDATE T SET V = 7"), "");
        EXPECT_EQ(Query(c, QStringLiteral("select max(V) from T")).scalar().toInt(), 7);
    }
    Connection again;
    again.open(copy, kKey);
    EXPECT_EQ(databasesCheckedWhole(), checked + 1);
}

namespace {

// How many files of `folder` the process holds open.
int openFilesIn(const QString &folder) {
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    int open = 0;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget().startsWith(prefix)) ++open;
    return open;
}

}  // namespace

// A database found in WAL, of whole pages, with a page in its middle (neither its first nor one its
// log holds) overwritten, is refused as damaged by the check that reads it whole: a keyed file with
// bytes that do not decipher to a page, as zeros, in both cases with its log beside it and without;
// and a file without a key, whose overwritten page reads and which the check answers with what it
// found wrong. The folder holds the same files with the same bytes afterwards.
TEST_F(JournalModeTest, AFileInWalWithAPageOverwrittenIsRefusedAsDamaged) {
    qint64 page = 0;
    WalStates wal;
    ASSERT_NO_FATAL_FAILURE(putInWalOfPages(path, wal, page));
    const QByteArray &walFile = wal.file, &walAlone = wal.alone, &log = wal.log;
    ASSERT_GT(walFile.size() / page, 8);
    const QString plainPath = dir.filePath(QStringLiteral("plain.db"));
    make(plainPath, QString());
    WalStates plain;
    ASSERT_NO_FATAL_FAILURE(putInWal(plainPath, plain, QString()));
    ASSERT_FALSE(plain.log.isEmpty());
    ASSERT_EQ(plain.file.size() % page, 0) << "a file without a key is kept with other pages";
    const struct {
        const char *name;
        QString key;
        QByteArray file;
        QByteArray log;  // beside it, when not empty
    } kinds[] = {{"with its log", kKey, walFile, log},
                 {"without its log", kKey, walAlone, {}},
                 {"without a key, with its log", QString(), plain.file, plain.log}};
    QByteArray noise(int(page), '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 151 + 7) ^ (i >> 3));
    const struct {
        const char *name;
        QByteArray bytes;
    } overwrites[] = {{"foreign bytes", noise}, {"zeros", QByteArray(int(page), '\0')}};
    int n = 0;
    for (const auto &kind : kinds) {
        for (const auto &overwrite : overwrites) {
            SCOPED_TRACE(std::string(kind.name) + ", " + overwrite.name);
            const QString folder = dir.filePath(QStringLiteral("page%1").arg(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString file = folder + QStringLiteral("/t.db");
            QByteArray damaged = kind.file;
            damaged.replace((damaged.size() / page / 2) * page, page, overwrite.bytes);
            ASSERT_EQ(damaged.size(), kind.file.size());
            ASSERT_TRUE(writeBytes(file, damaged));
            if (!kind.log.isEmpty()) {
                ASSERT_TRUE(writeBytes(file + QStringLiteral("-wal"), kind.log));
            }
            const auto before = folderHeld(folder);
            Connection c;
            try {
                c.open(file, kind.key);
                ADD_FAILURE() << "a database with a page overwritten was opened";
            } catch (const Error &e) {
                EXPECT_EQ(e.cause(), qx::WriteCause::Damaged) << e.message().toStdString();
                // The library's code of a damaged file, told apart from a wrong key's.
                EXPECT_EQ(e.code(), SQLITE_CORRUPT);
                EXPECT_EQ(withCause(QStringLiteral("打开数据库失败！"), e).toStdString(), "打开数据库失败！\n原因：文件内容已损坏");
            }
            EXPECT_FALSE(c.isOpen());
            EXPECT_EQ(folderHeld(folder), before) << "the folder of the refused database changed";
        }
    }
}

// An opening refused because the disk would not measure the file (its size unknown to the system)
// keeps none of its files open, whichever measure failed: in the rollback journal, and in WAL with
// its log beside it. Each measure the opening makes fails in turn; among them is the one that
// compares the file's length with the pages it counts, which leaves the files as they were.
TEST_F(JournalModeTest, AnOpeningTheDiskWillNotMeasureKeepsNoFileOpen) {
    const QByteArray rollback = heldBytes(path);
    WalStates wal;
    ASSERT_NO_FATAL_FAILURE(putInWal(path, wal));
    const QByteArray &walFile = wal.file, &log = wal.log;
    ASSERT_FALSE(log.isEmpty());
    const struct {
        const char *name;
        QByteArray file;
        QByteArray log;
    } kinds[] = {{"rollback journal", rollback, {}}, {"WAL with its log", walFile, log}};
    const StepsInstalled steps;
    int n = 0;
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        int measures = 0, failAt = -1;
        StepVfs::fail = [&](char call) {
            if (call != 'z' || measures++ != failAt) return SQLITE_OK;
            errno = EIO;
            return StepVfs::refusal(call);
        };
        bool lengthUnmeasured = false;
        // failAt -1: the measures of an opening that goes well, counted.
        int made = 0;
        for (failAt = -1; failAt < made; ++failAt) {
            SCOPED_TRACE(failAt);
            const QString folder = dir.filePath(QStringLiteral("measure%1").arg(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString file = folder + QStringLiteral("/t.db");
            ASSERT_TRUE(writeBytes(file, kind.file));
            if (!kind.log.isEmpty()) {
                ASSERT_TRUE(writeBytes(file + QStringLiteral("-wal"), kind.log));
            }
            const int openBefore = openFilesIn(folder);
            const auto heldBefore = folderHeld(folder);
            measures = 0;
            StepVfs::armed = true;
            {
                Connection c;
                try {
                    c.open(file, kKey);
                    StepVfs::armed = false;
                    if (failAt < 0) made = measures;
                } catch (const Error &e) {
                    StepVfs::armed = false;
                    ASSERT_GE(failAt, 0) << "refused with no measure failed: " << e.message().toStdString();
                    EXPECT_FALSE(c.isOpen());
                    EXPECT_EQ(openFilesIn(folder), openBefore) << "the refusal kept a file open: " << e.message().toStdString();
                    if (e.message().startsWith(QStringLiteral("cannot measure database"))) {
                        // The first measure of the file's length comes before anything is written
                        // into it: the refusal leaves the file and its log as they were.
                        if (!lengthUnmeasured) {
                            EXPECT_EQ(folderHeld(folder), heldBefore) << "the refusal changed the folder";
                        }
                        lengthUnmeasured = true;
                        EXPECT_EQ(e.systemError(), EIO);
                    }
                }
            }
        }
        EXPECT_GT(made, 0);
        EXPECT_TRUE(lengthUnmeasured) << "no failed measure reached the comparison of the file's length";
    }
}

// The check that reads a whole file (one found in WAL with its log, one just played back from the
// journal a commit left) when the disk fails it: a read the disk refuses is the disk's failure,
// said with the system's cause and not as a damaged file; bytes the disk gives back that are none
// of the file's pages are a damaged file. Either way the opening is refused and keeps none of the
// files open, and a lock the system would not let go before the check (which the library lets
// pass) is no failure of the check.
TEST_F(JournalModeTest, TheCheckOfAWholeFileTheDiskFailsIsRefusedWithWhatTheDiskDid) {
    WalStates wal;
    ASSERT_NO_FATAL_FAILURE(putInWal(path, wal));
    ASSERT_FALSE(wal.log.isEmpty());
    const QString played = dir.filePath(QStringLiteral("played.db"));
    const QString secret = QStringLiteral("secret");
    make(played, secret);
    runLeavingItsJournal(played, [](Connection &c) { c.execScript(QStringLiteral("UPDATE T SET V = 9")); });
    const QByteArray playedJournal = heldBytes(played + QStringLiteral("-journal"));
    ASSERT_FALSE(playedJournal.isEmpty());
    const struct {
        const char *name;
        QString key;
        QByteArray file;
        QString besideIt;
        QByteArray beside;
        // What the library says of a check whose reads the disk refuses: the first page of a table
        // it could not get, or the refused read itself where the file's header is read again.
        QString refusedWords;
    } kinds[] = {{"found in WAL with its log", kKey, wal.file, QStringLiteral("-wal"), wal.log,
                  QStringLiteral("*** in database main ***\nPage 2: unable to get the page. error code=%1").arg(SQLITE_IOERR_READ)},
                 {"played back from its journal", secret, heldBytes(played), QStringLiteral("-journal"), playedJournal,
                  QStringLiteral("disk I/O error")}};
    static int checkedBefore = 0;
    static QString checkedFile;
    static bool readRefused = false;
    const struct {
        const char *name;
        std::function<int(void *, int, sqlite3_int64)> read;
        bool damaged;
    } disks[] = {{"refusing a read",
                  [](void *, int, sqlite3_int64) {
                      if (databasesCheckedWhole() == checkedBefore) return SQLITE_OK;
                      readRefused = true;
                      errno = EIO;
                      return SQLITE_IOERR_READ;
                  },
                  false},
                 {"giving back other bytes",
                  [](void *bytes, int n, sqlite3_int64) {
                      if (databasesCheckedWhole() > checkedBefore) std::memset(bytes, 0x5a, size_t(n));
                      return SQLITE_OK;
                  },
                  true},
                 // Another hand cuts the file as the check begins: the library finds fewer pages
                 // in it than its first page counts.
                 {"cut by another hand",
                  [](void *, int, sqlite3_int64) {
                      if (databasesCheckedWhole() > checkedBefore && QFileInfo(checkedFile).size() > 8192) {
                          EXPECT_TRUE(QFile::resize(checkedFile, 8192));
                      }
                      return SQLITE_OK;
                  },
                  true}};
    const StepsInstalled steps;
    int n = 0;
    for (const auto &kind : kinds) {
        for (const auto &disk : disks) {
            SCOPED_TRACE(std::string(kind.name) + ", the disk " + disk.name);
            const QString folder = dir.filePath(QStringLiteral("check%1").arg(++n));
            QString file;
            ASSERT_NO_FATAL_FAILURE(leaveInFolder(folder, kind.file, kind.besideIt, kind.beside, file));
            const int openBefore = openFilesIn(folder);
            checkedBefore = databasesCheckedWhole();
            checkedFile = file;
            readRefused = false;
            StepVfs::onRead = disk.read;
            // Before the check the system refuses to let go of the file's last lock at the end of
            // each read, which the library lets pass: no failure of the check. After a read of the
            // check it refused, it refuses that again as the check ends: the refused read stays
            // the cause.
            StepVfs::failLocks = [](char call) {
                if (call != 'u' || StepVfs::unlockTo != SQLITE_LOCK_NONE || (databasesCheckedWhole() > checkedBefore && !readRefused))
                    return SQLITE_OK;
                errno = ENOLCK;
                return SQLITE_IOERR_UNLOCK;
            };
            StepVfs::armed = true;
            Connection c;
            try {
                c.open(file, kind.key);
                ADD_FAILURE() << "a file whose check the disk failed was opened";
            } catch (const Error &e) {
                if (disk.damaged) {
                    EXPECT_TRUE(e.message().startsWith(QStringLiteral("database file %1 is damaged: ").arg(file)))
                        << e.message().toStdString();
                    EXPECT_EQ(e.code(), SQLITE_CORRUPT);
                    EXPECT_EQ(e.cause(), qx::WriteCause::Damaged);
                } else {
                    EXPECT_EQ(e.message().toStdString(),
                              QStringLiteral("cannot check database %1: %2").arg(file, kind.refusedWords).toStdString());
                    EXPECT_EQ(e.code() & 0xff, SQLITE_IOERR);
                    EXPECT_EQ(e.systemError(), EIO);
                    EXPECT_EQ(e.cause(), qx::WriteCause::DeviceError);
                }
            }
            StepVfs::disarm();
            EXPECT_EQ(databasesCheckedWhole(), checkedBefore + 1);
            EXPECT_FALSE(c.isOpen());
            EXPECT_EQ(openFilesIn(folder), openBefore) << "the refusal kept a file open";
        }
    }
}

// A file found in WAL with its log alone is taken for the opening alone, and shared again once it
// is back in its rollback journal. When the library refuses either change of how the file is
// locked, the opening is refused with the library's words and the system's cause, not that of a
// read the library let fail before (the file's salt, which it then makes up), and it leaves the
// files as they were, none of them held open.
TEST_F(JournalModeTest, AnOpeningThatCannotChangeHowTheFileIsLockedIsRefusedWithItsCause) {
    WalStates wal;
    ASSERT_NO_FATAL_FAILURE(putInWal(path, wal));
    ASSERT_FALSE(wal.log.isEmpty());
    static std::string refusedMode;
    static int refusedWith;
    const auto refuseLocking = [](const char *pragma, const char *value) {
        if (!pragma || !value || QByteArray(pragma).toLower() != "locking_mode" || QByteArray(value).toUpper() != refusedMode.c_str())
            return SQLITE_NOTFOUND;
        errno = ENOLCK;
        return refusedWith;
    };
    const StepsInstalled steps;
    int n = 0;
    // The library's code as it gives it: a failure of the disk with the system's cause, and a file
    // another connection holds, which is no failure of the system.
    for (const auto &[mode, code, words, systemError] : {std::tuple("EXCLUSIVE", SQLITE_IOERR, "disk I/O error", ENOLCK),
                                                         std::tuple("NORMAL", SQLITE_BUSY, "database is locked", 0)}) {
        SCOPED_TRACE(mode);
        const QString folder = dir.filePath(QStringLiteral("lock%1").arg(++n));
        QString file;
        ASSERT_NO_FATAL_FAILURE(leaveInFolder(folder, wal.file, QStringLiteral("-wal"), wal.log, file));
        const int openBefore = openFilesIn(folder);
        refusedMode = mode;
        refusedWith = code;
        StepVfs::failPragma = refuseLocking;
        // Before the first read only: a salt made up is a wrong key to it.
        StepVfs::onRead = [](void *, int n, sqlite3_int64 offset) {
            if (refusedMode != "EXCLUSIVE" || offset != 0 || n != 16) return SQLITE_OK;
            errno = EACCES;
            return SQLITE_IOERR_READ;
        };
        StepVfs::armed = true;
        expectOpeningRefused(file, QStringLiteral("cannot set how %1 is locked: %2").arg(file, QLatin1String(words)), systemError, code);
        StepVfs::disarm();
        EXPECT_EQ(openFilesIn(folder), openBefore) << "the refusal kept a file open";
        if (QByteArray(mode) == "EXCLUSIVE") {
            EXPECT_EQ(heldBytes(file), wal.file);
            EXPECT_EQ(heldBytes(file + QStringLiteral("-wal")), wal.log);
        }
    }
    // A file in its rollback journal, and one the opening makes, are no lone log's: their opening
    // asks no change of how they are locked, and goes through where the library would refuse one.
    const QString rollback = dir.filePath(QStringLiteral("rollback.db"));
    make(rollback, kKey);
    refusedMode = "EXCLUSIVE";
    refusedWith = SQLITE_IOERR;
    for (const auto &[file, mode] : {std::pair(rollback, Connection::OpenExisting),
                                     std::pair(dir.filePath(QStringLiteral("new.db")), Connection::CreateIfMissing)}) {
        SCOPED_TRACE(file.toStdString());
        StepVfs::failPragma = refuseLocking;
        StepVfs::armed = true;
        Connection c;
        EXPECT_NO_THROW(c.open(file, kKey, mode));
        StepVfs::disarm();
        EXPECT_TRUE(c.isOpen());
    }
}

// A file found in WAL with its log alone, larger than the pages the library keeps in memory, with a
// schema of more than one page: its whole read pushes the schema's pages out, so the read that
// follows the file's return to shared locking reads them from the disk again. A disk that refuses
// that read refuses the opening with the library's words and the system's cause, and no file of
// the folder stays open.
TEST_F(JournalModeTest, AReadTheDiskRefusesOnceTheFileIsSharedAgainRefusesTheOpeningWithTheLibrarysWords) {
    {
        Connection grown;
        grown.open(path, kKey);
        QString tables;
        for (int t = 0; t < 41; ++t) {
            tables += QStringLiteral("CREATE TABLE Wide%1 (").arg(t);
            for (int col = 0; col < 12; ++col)
                tables += QStringLiteral("%1ColumnWithALongNameNumber%2 TEXT").arg(col ? QStringLiteral(", ") : QString()).arg(col);
            tables += QStringLiteral("); ");
        }
        grown.execScript(tables + QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 14000) "
                                                 "INSERT INTO Wide0 (ColumnWithALongNameNumber0) SELECT hex(randomblob(450)) FROM c;"));
    }
    WalStates wal;
    ASSERT_NO_FATAL_FAILURE(putInWal(path, wal));
    ASSERT_FALSE(wal.log.isEmpty());
    ASSERT_GT(wal.file.size(), 8 * 1024 * 1024) << "the file fits in the library's memory";
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QString file;
    ASSERT_NO_FATAL_FAILURE(leaveInFolder(folder, wal.file, QStringLiteral("-wal"), wal.log, file));
    const int openBefore = openFilesIn(folder);
    static bool shared;
    static int refused;
    shared = false;
    refused = 0;
    const StepsInstalled steps;
    StepVfs::failPragma = [](const char *pragma, const char *value) {
        if (pragma && value && QByteArray(pragma).toLower() == "locking_mode" && QByteArray(value).toUpper() == "NORMAL")
            shared = true;
        return SQLITE_NOTFOUND;
    };
    StepVfs::onRead = [](void *, int, sqlite3_int64) {
        if (!shared) return SQLITE_OK;
        ++refused;
        errno = EIO;
        return SQLITE_IOERR_READ;
    };
    StepVfs::armed = true;
    expectOpeningRefused(file, QStringLiteral("cannot read database %1: disk I/O error").arg(file), EIO);
    StepVfs::disarm();
    EXPECT_TRUE(shared);
    EXPECT_GT(refused, 0) << "the read after the return to shared locking came from memory";
    EXPECT_EQ(openFilesIn(folder), openBefore) << "the refusal kept a file open";
}

// A short read of a log frame, which the library takes for a failure (here as it copies the log
// into the file on the opening's return to the rollback journal), has no system error of its own:
// the opening it refuses gives none as its reason, not one a file call before it left (a file
// control the library hands the disk, as the size hint of a growing file whose extension the disk
// refused, an answer the library does not read).
TEST_F(JournalModeTest, AShortReadOfTheLogIsRefusedWithNoReasonAnEarlierCallLeft) {
    WalStates wal;
    ASSERT_NO_FATAL_FAILURE(putInWal(path, wal));
    ASSERT_FALSE(wal.log.isEmpty());
    const QString folder = dir.filePath(QStringLiteral("short"));
    QString file;
    ASSERT_NO_FATAL_FAILURE(leaveInFolder(folder, wal.file, QStringLiteral("-wal"), wal.log, file));
    static int shortReads;
    static bool copying;
    shortReads = 0;
    copying = false;
    const StepsInstalled steps;
    StepVfs::failPragma = [](const char *pragma, const char *value) {
        if (pragma && value && QByteArray(pragma).toLower() == "journal_mode") copying = true;
        errno = EROFS;
        return SQLITE_NOTFOUND;
    };
    // The database's reads fall on whole sectors; a log's frames lie past its header and their own.
    StepVfs::onRead = [](void *, int, sqlite3_int64 offset) {
        if (!copying || offset % 512 == 0) return SQLITE_OK;
        ++shortReads;
        return SQLITE_IOERR_SHORT_READ;
    };
    StepVfs::armed = true;
    expectOpeningRefused(file, QStringLiteral("cannot keep %1 in its rollback journal: disk I/O error").arg(file), 0);
    StepVfs::disarm();
    EXPECT_GT(shortReads, 0) << "no frame of the log was read";
    EXPECT_EQ(heldBytes(file), wal.file);
    EXPECT_EQ(heldBytes(file + QStringLiteral("-wal")), wal.log);
}
