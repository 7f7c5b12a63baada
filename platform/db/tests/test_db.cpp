#include "qx/FileUtil.h"
#include "qx/db/Db.h"
#include "qx/db/ChangedPages.h"
#include "qx/db/KeyDerivation.h"
#include "qx/testing/ChildRun.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <functional>
#include <future>
#include <latch>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace qx::db;

namespace {
QByteArray fileHash(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.path() + QStringLiteral("/t.db");
        conn.open(path, QStringLiteral("secret"), Connection::CreateIfMissing);
        conn.execScript(QStringLiteral("CREATE TABLE T (ID TEXT COLLATE NOCASE PRIMARY KEY, N INTEGER, A REAL);"));
    }
    // Writes 400 rows wider than a page's share into T, then copies the file into a folder of its
    // own (`copy`, the file in it `copied`): a save of them all changes more pages than a small
    // cache holds.
    void fillAndCopyFolder(QString &copy, QString &copied) {
        conn.execScript(QStringLiteral("BEGIN;"));
        for (int i = 0; i < 400; ++i)
            Query(conn, QStringLiteral("insert into T (ID, N) values (:ID, :N)"))
                .bind(QStringLiteral("ID"), QStringLiteral("row %1 ").arg(i).repeated(8))
                .bind(QStringLiteral("N"), i)
                .exec();
        conn.execScript(QStringLiteral("COMMIT;"));
        copy = dir.path() + QStringLiteral("/copy");
        ASSERT_TRUE(QDir().mkpath(copy));
        copied = copy + QStringLiteral("/t.db");
        ASSERT_TRUE(QFile::copy(path, copied));
    }
    // Sets a file's or folder's permissions; false when the system refuses.
    static bool setMode(const QString &path, mode_t m) { return ::chmod(QFile::encodeName(path).constData(), m) == 0; }
    // The first folder above the test's own that another user may not pass (empty when there is
    // none): a test run by another user cannot reach its files through it.
    QString folderAnotherUserCannotPass() const {
        for (QDir up(dir.path()); !up.isRoot(); up.cdUp())
            if (up.path() != dir.path() && !(QFileInfo(up.path()).permissions() & QFileDevice::ExeOther)) return up.path();
        return {};
    }
    // What `work` answers in a child process, run by another user when the tests run as the
    // system's administrator (whom no folder refuses); a database's refusal answers its cause.
    static qx::testing::ChildRun asAnotherUser(const std::function<QString()> &work) {
        return qx::testing::runInChild([&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return QStringLiteral("no other user");
            try {
                return work();
            } catch (const Error &e) {
                return qx::causeText(e.cause());
            }
        });
    }
    // A database of its own at `file` (its folder made), with the table T (N).
    static void makeDatabase(const QString &file) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        Connection made;
        made.open(file, QStringLiteral("secret"), Connection::CreateIfMissing);
        made.execScript(QStringLiteral("CREATE TABLE T (N INTEGER);"));
    }
    int count() {
        Query q(conn, QStringLiteral("select count(*) from T"));
        return static_cast<int>(q.scalar().toLongLong());
    }
    QTemporaryDir dir;
    QString path;
    Connection conn;
};
}  // namespace

TEST_F(DbTest, WrongKeyIsRefusedAndTheFileIsUntouched) {
    Query(conn, QStringLiteral("insert into T (ID,N) values ('a',1)")).exec();
    conn.close();
    const QByteArray before = fileHash(path);
    Connection other;
    try {
        other.open(path, QStringLiteral("wrong"));
        FAIL() << "a wrong key opened the database";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("wrong password")));
        // A caller that passes the failure on under its own words keeps its code and system
        // error only: the operator is still told the password does not open the file.
        const Error passedOn(QStringLiteral("初始化信息:") + e.message(), e.code(), e.systemError());
        EXPECT_EQ(failureText(passedOn, QStringLiteral("数据库异常错误！")),
                  QStringLiteral("数据库异常错误！\n原因：密码不能打开该文件"));
    }
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(fileHash(path), before);
    EXPECT_THROW(other.open(dir.path() + QStringLiteral("/missing.db"), QStringLiteral("k")), Error);
    other.open(path, QStringLiteral("secret"));
    EXPECT_EQ(Query(other, QStringLiteral("select N from T")).scalar().toInt(), 1);
}

// A file's key is derived once for its salt and passphrase: a second connection to it, or to a
// copy of it, is keyed without deriving again and reads what the first wrote; another file (a salt
// of its own) and a wrong passphrase are derived for, and the wrong one is still refused.
TEST_F(DbTest, AFilesKeyIsDerivedOnceForItsSaltAndPassphrase) {
    Query(conn, QStringLiteral("insert into T (ID,N) values ('a',7)")).exec();
    conn.close();
    const QString copy = dir.path() + QStringLiteral("/copy.db");
    ASSERT_TRUE(QFile::copy(path, copy));
    const QString other = dir.path() + QStringLiteral("/other.db");
    {
        Connection made;
        made.open(other, QStringLiteral("secret"), Connection::CreateIfMissing);
        made.execScript(QStringLiteral("CREATE TABLE U (ID TEXT)"));
    }
    const int before = keysDerived();
    Connection first, second, ofCopy, ofOther, wrong;
    first.open(path, QStringLiteral("secret"));
    EXPECT_EQ(keysDerived(), before + 1);
    second.open(path, QStringLiteral("secret"));
    ofCopy.open(copy, QStringLiteral("secret"));
    EXPECT_EQ(keysDerived(), before + 1);
    EXPECT_EQ(Query(second, QStringLiteral("select N from T")).scalar().toInt(), 7);
    EXPECT_EQ(Query(ofCopy, QStringLiteral("select N from T")).scalar().toInt(), 7);
    ofOther.open(other, QStringLiteral("secret"));
    EXPECT_EQ(keysDerived(), before + 2);
    EXPECT_THROW(wrong.open(path, QStringLiteral("wrong")), Error);
    EXPECT_EQ(keysDerived(), before + 3);
    // What one connection writes the other reads.
    Query(first, QStringLiteral("insert into T (ID,N) values ('b',8)")).exec();
    EXPECT_EQ(Query(second, QStringLiteral("select sum(N) from T")).scalar().toInt(), 15);
}

// A key the crypto library cannot derive here (it offers no derivation at all) is left to the
// database: the file is keyed with the passphrase, and the database's own refusal is what the
// operator is told (the key does not open the file), the file untouched.
TEST_F(DbTest, AKeyTheCryptoLibraryCannotDeriveIsLeftToTheDatabase) {
    Query(conn, QStringLiteral("insert into T (ID,N) values ('a',3)")).exec();
    conn.close();
    const QByteArray before = fileHash(path);
    const qx::testing::ChildRun run = qx::testing::runInChild([&] {
        if (EVP_set_default_properties(nullptr, "provider=none") != 1) return QStringLiteral("no properties set");
        try {
            Connection c;
            c.open(path, QStringLiteral("secret"));
            return QStringLiteral("opened");
        } catch (const Error &e) {
            return QStringLiteral("%1|%2|%3").arg(e.code()).arg(int(e.cause())).arg(e.message());
        }
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.answer.toStdString(), QStringLiteral("%1|%2|wrong password, or not a database: %3")
                                            .arg(SQLITE_NOTADB)
                                            .arg(int(qx::WriteCause::KeyRefused))
                                            .arg(path)
                                            .toStdString());
    EXPECT_EQ(fileHash(path), before);
    // The process that can derive keys opens it.
    conn.open(path, QStringLiteral("secret"));
    EXPECT_EQ(Query(conn, QStringLiteral("select N from T")).scalar().toInt(), 3);
}

// Connections opened at once in several threads (the data module's, the update check's) derive
// the file's key once between them: the others wait for it and are keyed with it, and every one
// reads what was written.
TEST_F(DbTest, AFilesKeyIsDerivedOnceForConnectionsOpenedAtOnce) {
    Query(conn, QStringLiteral("insert into T (ID,N) values ('a',5)")).exec();
    conn.close();
    const int before = keysDerived();
    constexpr int kThreads = 4;
    std::latch start(kThreads);
    std::vector<std::future<int>> reads;
    for (int i = 0; i < kThreads; ++i)
        reads.push_back(std::async(std::launch::async, [&] {
            start.arrive_and_wait();
            Connection c;
            c.open(path, QStringLiteral("secret"));
            return Query(c, QStringLiteral("select N from T")).scalar().toInt();
        }));
    for (auto &r : reads) EXPECT_EQ(r.get(), 5);
    EXPECT_EQ(keysDerived(), before + 1);
}

// The count of keys derived is the process's own: a run of the program that has opened nothing
// has derived none, and a file opened twice is derived for once. Read in a fresh run of this
// program, which the count of every test before would stand in for otherwise.
TEST(KeyCount, AFreshProcessCountsOnlyTheKeysItDerives) {
    if (qEnvironmentVariableIsSet("QX_TEST_FRESH_KEY_COUNT")) {
        EXPECT_EQ(keysDerived(), 0);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("k.db"));
        {
            Connection made;
            made.open(file, QStringLiteral("secret"), Connection::CreateIfMissing);
            made.execScript(QStringLiteral("CREATE TABLE T (N INTEGER);"));
        }
        EXPECT_EQ(keysDerived(), 0);  // a new file's key is the library's to derive
        Connection first, second;
        first.open(file, QStringLiteral("secret"));
        second.open(file, QStringLiteral("secret"));
        EXPECT_EQ(keysDerived(), 1);
        return;
    }
    QString output;
    EXPECT_TRUE(qx::testing::runThisProgramAnew(QStringLiteral("KeyCount.AFreshProcessCountsOnlyTheKeysItDerives"),
                                                {{QStringLiteral("QX_TEST_FRESH_KEY_COUNT"), QStringLiteral("1")}}, &output))
        << output.toStdString();
}

// A database that cannot be opened says why, in the cause the operator reads: a folder that is
// gone (found by the opening itself and by the library), and the system refusing to open the file
// for writing because the disk is full, the medium is read-only or the user may not write there.
// A file missing from its folder says so.
TEST_F(DbTest, ADatabaseThatCannotBeOpenedNamesItsCause) {
    conn.close();
    const QString gone = dir.path() + QStringLiteral("/gone/t.db");
    struct Case {
        const char *name;
        QString path;
        Connection::OpenMode mode;
        int refused;  // the system's answer to opening the file for writing (0: the real one)
        qx::WriteCause cause;
        const char *said;  // how the log's words begin, "%1" the database's path
        // The system error the refusal carries: a caller that passes the failure on under its own
        // words (its code and system error) still names a cause the system gave.
        int systemError;
    };
    const char *const notFound = "database file not found: %1";
    const char *const forWriting = "cannot open database %1 for writing";
    const char *const libraryRefused = "cannot open database %1: ";
    const Case cases[] = {
        {"folder gone", gone, Connection::OpenExisting, 0, qx::WriteCause::NoFolder, notFound, ENOENT},
        {"folder gone, created", gone, Connection::CreateIfMissing, 0, qx::WriteCause::NoFolder, libraryRefused, ENOENT},
        {"disk full", path, Connection::OpenExisting, ENOSPC, qx::WriteCause::DiskFull, forWriting, ENOSPC},
        {"read-only medium", path, Connection::OpenExisting, EROFS, qx::WriteCause::ReadOnly, forWriting, EROFS},
        {"no permission", path, Connection::OpenExisting, EACCES, qx::WriteCause::NoPermission, forWriting, EACCES},
        {"no permission, created", dir.path() + QStringLiteral("/new.db"), Connection::CreateIfMissing, EACCES,
         qx::WriteCause::NoPermission, forWriting, EACCES},
        // The file's absence is what the opening's own look found: no system answer stands for it.
        {"file missing", dir.path() + QStringLiteral("/missing.db"), Connection::OpenExisting, 0, qx::WriteCause::NoFile,
         notFound, 0},
        {"folder in its place", dir.path() + QStringLiteral("/folder.db"), Connection::OpenExisting, 0,
         qx::WriteCause::FolderInWay, libraryRefused, EISDIR},
        // A folder the system shows without a size (one of its own, reached through a link) is a
        // folder all the same, no empty file.
        {"folder of no size in its place", dir.path() + QStringLiteral("/system.db"), Connection::OpenExisting, 0,
         qx::WriteCause::FolderInWay, libraryRefused, EISDIR},
        // A folder that no look reaches (a link to itself) is gone as well, whatever the system
        // answered the look.
        {"folder a link to itself", dir.path() + QStringLiteral("/loop/t.db"), Connection::OpenExisting, 0,
         qx::WriteCause::NoFolder, notFound, ENOENT},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.db")));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/loop"), dir.path() + QStringLiteral("/loop")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/sys"), dir.path() + QStringLiteral("/system.db")));
    ASSERT_TRUE(QFileInfo(dir.path() + QStringLiteral("/system.db")).isDir());
    ASSERT_EQ(QFileInfo(dir.path() + QStringLiteral("/system.db")).size(), 0);
    const QByteArray before = fileHash(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qx::WriteCause cause = qx::WriteCause::InUse;  // none of the expected ones
        qx::WriteCause left = qx::WriteCause::InUse;
        // No cause an earlier row left stands in for this one's own.
        qx::setLastWriteCause(qx::WriteCause::None);
        {
            qx::testing::FileFault refused(qx::FileStep::Open, c.refused, QFileInfo(c.path).fileName());
            Connection other;
            try {
                other.open(c.path, QStringLiteral("secret"), c.mode);
                ADD_FAILURE() << "opened";
            } catch (const Error &e) {
                cause = e.cause();
                left = qx::lastWriteCause();
                EXPECT_EQ(e.code(), 14);  // SQLITE_CANTOPEN, whatever the cause
                EXPECT_EQ(e.systemError(), c.systemError);
                if (c.systemError != 0) {
                    const Error passedOn(QStringLiteral("初始化信息:") + e.message(), e.code(), e.systemError());
                    EXPECT_EQ(qx::causeText(passedOn.cause()).toStdString(), qx::causeText(c.cause).toStdString());
                }
                const QString said = QString::fromLatin1(c.said).arg(c.path);
                EXPECT_EQ(e.message().left(said.size()), said);
                // The words end there, but for the library's own after the path.
                if (c.said != libraryRefused) {
                    EXPECT_EQ(e.message(), said);
                }
            }
            EXPECT_FALSE(other.isOpen());
        }
        EXPECT_EQ(qx::causeText(cause).toStdString(), qx::causeText(c.cause).toStdString());
        // A caller that catches the failure as any exception reads the same cause.
        EXPECT_EQ(qx::causeText(left).toStdString(), qx::causeText(c.cause).toStdString());
        EXPECT_EQ(fileHash(path), before);
    }
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/new.db")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/gone")));
    // Without the refusal the same file opens.
    conn.open(path, QStringLiteral("secret"));
    EXPECT_EQ(count(), 0);
}

// A file that is no database the key opens is refused with what its file shows, and left as it
// is: an empty file is never made a new database, a file of another kind or one cut short is no
// database, and a file of a database's shape the key does not open is said as such. A database
// cut short past its first page opens, and the first read of a page it lost says it is damaged.
TEST_F(DbTest, AFileTheKeyDoesNotOpenIsRefusedWithWhatItsFileShows) {
    for (int i = 0; i < 400; ++i)
        Query(conn, QStringLiteral("insert into T (ID,N) values (:ID,:N)")).bind(QStringLiteral("ID"), QString::number(i)).bind(QStringLiteral("N"), i).exec();
    conn.close();
    const QByteArray database = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_GT(database.size(), 8 * 1024);
    const QString plain = dir.path() + QStringLiteral("/plain.db");
    {
        Connection unciphered;
        unciphered.open(plain, QString(), Connection::CreateIfMissing);
        unciphered.execScript(QStringLiteral("CREATE TABLE P (X INTEGER);"));
    }
    const QString keyRefused = QStringLiteral("wrong password, or not a database: ");
    const QString shorter = QStringLiteral("database file is shorter than a page: ");
    const struct {
        const char *name;
        QByteArray bytes;  // the file's content; a null array: the plain database made above
        QString key;
        qx::WriteCause cause;
        QString said;  // the log's words before the file's path, when it is opened as it is
    } cases[] = {
        {"empty", QByteArray(""), QStringLiteral("secret"), qx::WriteCause::Empty, QStringLiteral("database file is empty: ")},
        {"text", QByteArray("not a database at all\n"), QStringLiteral("secret"), qx::WriteCause::NotDatabase, shorter},
        {"one byte", QByteArray("x"), QStringLiteral("secret"), qx::WriteCause::NotDatabase, shorter},
        {"a byte short of a salt", database.left(15), QStringLiteral("secret"), qx::WriteCause::NotDatabase, shorter},
        {"cut inside its first page", database.left(700), QStringLiteral("secret"), qx::WriteCause::NotDatabase, keyRefused},
        // Every database file is whole pages of at least 512 bytes: 768 bytes are none, 1536 may
        // be three of the smallest.
        {"cut between the smallest pages", database.left(768), QStringLiteral("secret"), qx::WriteCause::NotDatabase, keyRefused},
        {"cut at one smallest page", database.left(512), QStringLiteral("secret"), qx::WriteCause::KeyRefused, keyRefused},
        {"cut at three of the smallest pages", database.left(1536), QStringLiteral("wrong"), qx::WriteCause::KeyRefused, keyRefused},
        {"cut a byte short of the smallest page", database.left(511), QStringLiteral("secret"), qx::WriteCause::NotDatabase, shorter},
        {"cut at exactly the smallest page", database.left(512), QStringLiteral("wrong"), qx::WriteCause::KeyRefused, keyRefused},
        {"unciphered database", QByteArray(), QStringLiteral("secret"), qx::WriteCause::NotDatabase, keyRefused},
        {"wrong key", database, QStringLiteral("wrong"), qx::WriteCause::KeyRefused, keyRefused},
        // Only the library's whole header, its closing zero byte included, marks an unciphered file.
        {"a header's words without its zero byte", QByteArray("SQLite format 3!") + database.mid(16),
         QStringLiteral("secret"), qx::WriteCause::KeyRefused, keyRefused},
    };
    // Opened to be made if missing, a file that is there is no new database either: the same
    // refusal, the file left as it is. The library alone takes an empty file, and one of a single
    // byte, for a new database then.
    for (const Connection::OpenMode mode : {Connection::OpenExisting, Connection::CreateIfMissing})
    for (const auto &c : cases) {
        if (mode == Connection::CreateIfMissing && c.bytes.size() < 2 && !c.bytes.isNull()) continue;
        SCOPED_TRACE(std::string(c.name) + (mode == Connection::OpenExisting ? "" : ", made if missing"));
        const QString file = c.bytes.isNull() ? plain : dir.path() + QStringLiteral("/shape.db");
        if (!c.bytes.isNull()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        const QByteArray before = fileHash(file);
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        // The second opening (its key, if derived, given again as the first derived it) sees the same.
        for (const char *attempt : {"first", "again"}) {
            SCOPED_TRACE(attempt);
            // No cause an earlier row left stands in for this file's own.
            qx::setLastWriteCause(qx::WriteCause::None);
            Connection other;
            try {
                other.open(file, c.key, mode);
                ADD_FAILURE() << "opened";
            } catch (const Error &e) {
                EXPECT_EQ(qx::causeText(e.cause()).toStdString(), qx::causeText(c.cause).toStdString());
                EXPECT_EQ(e.code(), 26);  // SQLITE_NOTADB: no database the key opens, whatever the file shows
                EXPECT_EQ(e.systemError(), 0);  // no call of the system failed
                // The library's refusal, when the file is there to be made a database if missing.
                EXPECT_EQ(e.message(), (mode == Connection::OpenExisting ? c.said : keyRefused) + file);
                EXPECT_EQ(failureText(e, QStringLiteral("--数据库联结错误!--")),
                          QStringLiteral("--数据库联结错误!--\n原因：") + qx::causeText(c.cause));
            }
            // A caller that says the failure under its own words finds the same cause.
            EXPECT_EQ(qx::causeText(qx::lastWriteCause()).toStdString(), qx::causeText(c.cause).toStdString());
            EXPECT_FALSE(other.isOpen());
            EXPECT_EQ(fileHash(file), before);
            EXPECT_EQ(QFileInfo(file).size(), c.bytes.isNull() ? QFileInfo(plain).size() : c.bytes.size());
            // Nothing made beside it (no journal).
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), entries);
        }
    }

    // Cut short after its schema: the lost pages are found by the read that needs them.
    const QString cut = dir.path() + QStringLiteral("/cut.db");
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(database.left(database.size() / 2 + 100)), database.size() / 2 + 100);
    }
    Connection other;
    qx::WriteCause cause = qx::WriteCause::None;
    try {
        other.open(cut, QStringLiteral("secret"));
        Query(other, QStringLiteral("select sum(N) from T")).scalar();
        ADD_FAILURE() << "read a database cut short";
    } catch (const Error &e) {
        cause = e.cause();
    }
    EXPECT_EQ(qx::causeText(cause).toStdString(), qx::causeText(qx::WriteCause::Damaged).toStdString());
}

// A folder that refuses new files (read-only to the user) refuses the journal a write needs: the
// failure names that refusal, never a folder that is gone, and the database stays as it was. The
// write is made by another user in a child process when the tests run as the system's
// administrator, whom no folder refuses.
TEST_F(DbTest, AFolderThatRefusesTheJournalNamesItsRefusal) {
    conn.close();
    const QString folder = dir.path() + QStringLiteral("/readonly");
    const QString file = folder + QStringLiteral("/t.db");
    ASSERT_NO_FATAL_FAILURE(makeDatabase(file));
    const QByteArray before = fileHash(file);
    ASSERT_TRUE(setMode(dir.path(), 0755) && setMode(file, 0666) && setMode(folder, 0555));
    // The other user must reach the folder through every folder above it.
    if (const QString shut = folderAnotherUserCannotPass(); ::geteuid() == 0 && !shut.isEmpty())
        GTEST_SKIP() << "another user cannot pass " << shut.toStdString();
    const qx::testing::ChildRun run = asAnotherUser([&] {
        Connection other;
        other.open(file, QStringLiteral("secret"));
        Query(other, QStringLiteral("insert into T (N) values (1)")).exec();
        return QStringLiteral("written");
    });
    EXPECT_TRUE(setMode(folder, 0755) && setMode(dir.path(), 0700));
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.answer.toStdString(), qx::causeText(qx::WriteCause::NoPermission).toStdString());
    EXPECT_EQ(fileHash(file), before);
}

// A database made through a link into a folder that is not there, from a folder its user may write:
// the making fails for the missing folder, never for a permission the user has. Made by another
// user in a child process when the tests run as the system's administrator, whom no folder refuses.
TEST_F(DbTest, ADatabaseMadeThroughALinkIntoAMissingFolderNamesTheMissingFolder) {
    conn.close();
    const QString folder = dir.path() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = folder + QStringLiteral("/t.db");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/gone/t.db"), link));
    ASSERT_TRUE(setMode(dir.path(), 0755) && setMode(folder, 0777));
    if (const QString shut = folderAnotherUserCannotPass(); ::geteuid() == 0 && !shut.isEmpty())
        GTEST_SKIP() << "another user cannot pass " << shut.toStdString();
    const qx::testing::ChildRun run = asAnotherUser([&] {
        Connection made;
        made.open(link, QStringLiteral("secret"), Connection::CreateIfMissing);
        made.execScript(QStringLiteral("CREATE TABLE T (N INTEGER);"));
        return QStringLiteral("made");
    });
    EXPECT_TRUE(setMode(folder, 0755) && setMode(dir.path(), 0700));
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.answer.toStdString(), qx::causeText(qx::WriteCause::NoFolder).toStdString());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/gone")));
}

// A database another hand removes just as it is opened, from a folder the user may not write, is
// said as missing: the folder's refusal is the cause only of a file that had to be made. A
// database whose folder is closed to its user just as it is opened is no missing file: the
// refusal is said. Run as the folder's owner in a child process, who removes the file and then
// takes the folder's write permission away (or takes every permission away), as the system's
// administrator is refused by no folder.
TEST_F(DbTest, ADatabaseRemovedAsItOpensFromAFolderThatRefusesWritesIsSaidMissing) {
    conn.close();
    const QString folder = dir.path() + QStringLiteral("/readonly");
    const QString file = folder + QStringLiteral("/t.db");
    if (::geteuid() != 0) GTEST_SKIP() << "the folder's owner cannot be another user";
    if (const QString shut = folderAnotherUserCannotPass(); !shut.isEmpty())
        GTEST_SKIP() << "another user cannot pass " << shut.toStdString();
    const QByteArray folderName = QFile::encodeName(folder);
    ASSERT_TRUE(setMode(dir.path(), 0755));
    const struct {
        const char *name;
        bool removed;     // the file is removed, then the folder made read-only; else the folder is closed
        qx::WriteCause cause;
        QString said;     // the log's words, the library's own after them for a refusal it made
        bool whole;       // the words end there
    } cases[] = {
        {"removed", true, qx::WriteCause::NoFile, QStringLiteral("database file not found: ") + file, true},
        {"folder closed", false, qx::WriteCause::NoPermission, QStringLiteral("cannot open database %1: ").arg(file), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeDatabase(file));
        ASSERT_EQ(::chown(folderName.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        const qx::testing::ChildRun run = qx::testing::runInChild([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) return QStringLiteral("no other user");
            qx::setFileFaultHook([&](qx::FileStep step, const QString &path) {
                if (step != qx::FileStep::Open || path != file) return 0;
                if (!c.removed)
                    (void)::chmod(folderName.constData(), 0);  // dropped: the answer below tells whether the folder refuses
                else if (QFile::remove(file))
                    (void)::chmod(folderName.constData(), 0555);  // dropped: the answer below tells whether the folder refuses
                return 0;
            });
            if (::access(folderName.constData(), F_OK) != 0) return QStringLiteral("no folder");
            try {
                Connection other;
                other.open(file, QStringLiteral("secret"));
                return QStringLiteral("opened");
            } catch (const Error &e) {
                if (::access(folderName.constData(), W_OK) == 0) return QStringLiteral("the folder takes writes");
                return qx::causeText(e.cause()) + QLatin1Char('\n') + e.message();
            }
        });
        EXPECT_EQ(::chown(folderName.constData(), 0, 0), 0);
        EXPECT_EQ(::chmod(folderName.constData(), 0755), 0);
        EXPECT_TRUE(run.ended);
        const QString cause = run.answer.section(QLatin1Char('\n'), 0, 0);
        const QString said = run.answer.section(QLatin1Char('\n'), 1);
        EXPECT_EQ(cause.toStdString(), qx::causeText(c.cause).toStdString());
        EXPECT_EQ((c.whole ? said : said.left(c.said.size())).toStdString(), c.said.toStdString());
    }
    EXPECT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
}

// A database another connection is writing opens once the writer is done, within the busy
// time-out, as a statement waits: the open does not fail for a lock that is about to go.
TEST_F(DbTest, AnOpenWaitsForAWriterInAnotherConnection) {
    conn.execScript(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO T (ID, N) VALUES ('a', 1);"));
    std::promise<void> started;
    auto opened = std::async(std::launch::async, [&] {
        started.set_value();
        try {
            Connection other;
            other.open(path, QStringLiteral("secret"));
            Query q(other, QStringLiteral("select count(*) from T"));
            return QString::number(q.scalar().toLongLong());
        } catch (const Error &e) {
            return e.message();
        }
    });
    started.get_future().wait();
    // An open that does not wait has failed by now; one that waits is still waiting (on a machine
    // too slow to have reached the open, the test passes without showing anything).
    opened.wait_for(std::chrono::milliseconds(300));
    conn.execScript(QStringLiteral("COMMIT;"));
    EXPECT_EQ(opened.get().toStdString(), "1");
}

// A copy of the folder taken while a save was going on holds the save's journal: the first read of
// the copy rolls it back under the writer's lock and goes on reading under a reader's lock, which
// keeps another connection from writing until the read is done.
namespace {
struct WriteDuringRead {
    Connection *other = nullptr;
    QString answer;
};
void tryWriteDuringRead(sqlite3_context *context, int, sqlite3_value **) {
    auto *probe = static_cast<WriteDuringRead *>(sqlite3_user_data(context));
    if (probe->answer.isEmpty()) {
        try {
            Query(*probe->other, QStringLiteral("insert into T (ID, N) values ('during', 1)")).exec();
            probe->answer = QStringLiteral("written");
        } catch (const Error &e) {  // caught: the refusal is the answer the test reads
            probe->answer = e.code() == SQLITE_BUSY ? QStringLiteral("busy") : e.message();
        }
    }
    sqlite3_result_int(context, 1);
}
}  // namespace

TEST_F(DbTest, AReadThatRollsAJournalBackKeepsWritersOutUntilItIsDone) {
    QString copy, copied;
    ASSERT_NO_FATAL_FAILURE(fillAndCopyFolder(copy, copied));
    Connection reader, writer;
    reader.open(copied, QStringLiteral("secret"));
    writer.open(copied, QStringLiteral("secret"));
    sqlite3_busy_timeout(writer.handle(), 0);  // a refusal answers at once instead of after the time-out
    WriteDuringRead probe{&writer, {}};
    ASSERT_EQ(sqlite3_create_function(reader.handle(), "try_write", 0, SQLITE_UTF8, &probe, tryWriteDuringRead, nullptr,
                                      nullptr),
              SQLITE_OK);

    // A save that changed more pages than the cache holds has written its journal out; the copy
    // of the folder taken now holds that journal beside the file as it was.
    ASSERT_EQ(sqlite3_exec(conn.handle(), "PRAGMA cache_size=4; BEGIN; UPDATE T SET N = N + 1000", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const QString journal = path + QStringLiteral("-journal");
    QFile original(journal);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray head = original.read(1);
    ASSERT_FALSE(head.isEmpty() || head[0] == '\0') << "the save wrote no journal a reader takes for one to roll back";
    original.close();
    ASSERT_TRUE(QFile::copy(journal, copied + QStringLiteral("-journal")));
    ASSERT_EQ(sqlite3_exec(conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_EQ(Query(reader, QStringLiteral("select try_write() from T limit 1")).scalar().toInt(), 1);
    EXPECT_EQ(probe.answer.toStdString(), "busy");
    EXPECT_FALSE(QFileInfo::exists(copied + QStringLiteral("-journal")));
    // Once the read is done the writer gets in, and the copy holds the file as it was before the save.
    Query(writer, QStringLiteral("insert into T (ID, N) values ('after', 1)")).exec();
    EXPECT_EQ(Query(reader, QStringLiteral("select count(*) from T where N >= 1000")).scalar().toInt(), 0);
    EXPECT_EQ(Query(reader, QStringLiteral("select count(*) from T")).scalar().toInt(), 401);
}

TEST_F(DbTest, NamedParametersMustMatchTheStatement) {
    Query q(conn, QStringLiteral("insert into T (ID,N,A) values (:ID,:n,:A)"));
    EXPECT_THROW(q.bind(QStringLiteral("NOPE"), 1), Error);
    q.bind(QStringLiteral(":id"), QStringLiteral("x")).bind(QStringLiteral("N"), 5);
    EXPECT_THROW(q.exec(), Error);  // :A is still unbound
    q.bind(QStringLiteral("A"), 1.25);
    EXPECT_EQ(q.exec(), 1);
    // Values are bound with their type and read back by column name.
    Query r(conn, QStringLiteral("select * from T where ID=:ID"));
    r.bind(QStringLiteral("ID"), QStringLiteral("X")).open();  // text compares without case
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.integer(QStringLiteral("n")), 5);
    EXPECT_DOUBLE_EQ(r.number(QStringLiteral("A")), 1.25);
    EXPECT_THROW(r.value(QStringLiteral("missing")), Error);
    // A quote in a value is just a value.
    Query s(conn, QStringLiteral("select count(*) from T where ID=:ID"));
    s.bind(QStringLiteral("ID"), QStringLiteral("x' or '1'='1"));
    EXPECT_EQ(s.scalar().toInt(), 0);
}

TEST_F(DbTest, ATextWithASecondStatementIsRefused) {
    Query(conn, QStringLiteral("insert into T (ID,N,A) values ('k',1,1)")).exec();
    for (const char *sql : {"select count(*) from T; delete from T", "select count(*) from T;delete from T;",
                            "select count(*) from T; -- x\n drop table T"}) {
        EXPECT_THROW(Query(conn, QString::fromLatin1(sql)), Error) << sql;
    }
    EXPECT_EQ(Query(conn, QStringLiteral("select count(*) from T")).scalar().toInt(), 1);
    // A closing semicolon, blanks or a comment after the statement are no second statement.
    for (const char *sql : {"select count(*) from T;", "select count(*) from T ;  \n", "select count(*) from T; -- done"})
        EXPECT_EQ(Query(conn, QString::fromLatin1(sql)).scalar().toInt(), 1) << sql;
}

TEST_F(DbTest, AFailedStatementInsideATransactionLeavesNothing) {
    try {
        Transaction t(conn);
        Query(conn, QStringLiteral("insert into T (ID,N) values ('a',1)")).exec();
        Query(conn, QStringLiteral("insert into T (ID,N) values ('b',2)")).exec();
        Query(conn, QStringLiteral("insert into T (ID,N) values ('A',3)")).exec();  // duplicate key (no case)
        t.commit();
        FAIL() << "the duplicate key was accepted";
    } catch (const Error &) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(conn.inTransaction());
}

// A transaction's changed pages written before its commit go to the file and leave the page
// cache, and the transaction stays one: a rollback leaves nothing, a commit keeps all, the rows
// written before read back from the file.
TEST_F(DbTest, ChangedPagesWrittenBeforeTheCommitStayInTheOneTransaction) {
    writeChangedPages(conn);  // outside a transaction: nothing to do
    const qint64 before = QFileInfo(path).size();
    auto fill = [this](const QString &prefix) {
        Query q(conn, QStringLiteral("insert into T (ID,N) values (:ID,1)"));
        for (int i = 0; i < 2000; ++i) q.bind(QStringLiteral("ID"), prefix + QString::number(i)).exec();
    };
    {
        Transaction t(conn);
        fill(QStringLiteral("a"));
        writeChangedPages(conn);
        EXPECT_GT(QFileInfo(path).size(), before) << "the pages were not written before the commit";
    }  // rolled back
    EXPECT_EQ(count(), 0);
    Transaction t(conn);
    fill(QStringLiteral("b"));
    const int cached = conn.cacheUsedKiB();
    writeChangedPages(conn);
    EXPECT_LT(conn.cacheUsedKiB(), cached / 2) << "the written pages stayed in memory";
    fill(QStringLiteral("c"));
    t.commit();
    EXPECT_EQ(count(), 4000);
    Query back(conn, QStringLiteral("select count(*) from T where ID like 'b%' and N = 1"));
    EXPECT_EQ(back.scalar().toInt(), 2000);
}

TEST_F(DbTest, NestedTransactionsAreSavepoints) {
    Transaction outer(conn);
    Query(conn, QStringLiteral("insert into T (ID) values ('outer')")).exec();
    {
        Transaction inner(conn);
        Query(conn, QStringLiteral("insert into T (ID) values ('inner')")).exec();
    }  // inner rolled back
    {
        Transaction kept(conn);
        Query(conn, QStringLiteral("insert into T (ID) values ('kept')")).exec();
        kept.commit();
    }
    outer.commit();
    EXPECT_EQ(count(), 2);
    Query q(conn, QStringLiteral("select count(*) from T where ID='inner'"));
    EXPECT_EQ(q.scalar().toInt(), 0);
}

TEST_F(DbTest, TextJoinedWithPipesComparesNumberRangesAsText) {
    // Numbers kept as 8-digit texts; a "1" prefix keeps leading zeros significant.
    conn.execScript(QStringLiteral("CREATE TABLE R (B TEXT COLLATE NOCASE, E TEXT COLLATE NOCASE);"
                                   "INSERT INTO R VALUES ('09999990','10000010');"));
    Query pipes(conn, QStringLiteral("select count(*) from R where '1' || B <= '1' || :N and '1' || E >= '1' || :N"));
    pipes.bind(QStringLiteral("N"), QStringLiteral("10000000"));
    EXPECT_EQ(pipes.scalar().toInt(), 1);
    // The same written with + adds numbers in SQLite and silently finds something else.
    Query plus(conn, QStringLiteral("select '1' + B from R"));
    EXPECT_EQ(plus.scalar().toLongLong(), 9999991);
}

TEST_F(DbTest, SchemaChecksForIdentifiersFromData) {
    EXPECT_EQ(checkedTable(conn, QStringLiteral("t")), QStringLiteral("T"));
    EXPECT_EQ(checkedColumn(conn, QStringLiteral("T"), QStringLiteral("id")), QStringLiteral("ID"));
    EXPECT_THROW(checkedTable(conn, QStringLiteral("T; drop table T")), Error);
    EXPECT_THROW(checkedColumn(conn, QStringLiteral("T"), QStringLiteral("ID=ID or 1")), Error);
    EXPECT_EQ(conn.columns(QStringLiteral("T")), (QStringList{QStringLiteral("ID"), QStringLiteral("N"), QStringLiteral("A")}));
}

// Values are read as they were stored, row by row: NULL stays apart from the empty text and the
// empty blob, numbers keep their type, and a name is found whatever its case (the first column of
// a repeated name). The rows taken from a statement read the same and cannot run again.
TEST_F(DbTest, ValuesReadAsStoredByIndexAndByName) {
    conn.execScript(QStringLiteral("CREATE TABLE V (K INTEGER, X);"
                                   "INSERT INTO V VALUES (1, NULL), (2, ''), (3, x''), (4, x'00ff'), (5, -7),"
                                   " (6, 2.5), (7, '中文 text');"));
    Query q(conn, QStringLiteral("select X, K as x, X as Wert from V order by K"));
    q.open();
    ASSERT_EQ(q.rowCount(), 7);
    const struct {
        bool null;
        int type;
        QVariant value;
    } rows[] = {{true, QMetaType::UnknownType, QVariant()},
                {false, QMetaType::QString, QString()},
                {false, QMetaType::QByteArray, QByteArray()},
                {false, QMetaType::QByteArray, QByteArray("\x00\xff", 2)},
                {false, QMetaType::LongLong, qint64(-7)},
                {false, QMetaType::Double, 2.5},
                {false, QMetaType::QString, QStringLiteral("中文 text")}};
    const auto check = [&](Query &r) {
        for (int i = 0; i < 7; ++i) {
            r.seek(i);
            SCOPED_TRACE(i);
            EXPECT_EQ(r.isNull(QStringLiteral("wert")), rows[i].null);
            EXPECT_EQ(r.value(0).typeId(), rows[i].type);
            if (!rows[i].null) {
                EXPECT_EQ(r.value(QStringLiteral("WERT")), rows[i].value);
            }
            EXPECT_EQ(r.value(QStringLiteral("x")), r.value(0));  // the first column named x
        }
    };
    check(q);
    const std::unique_ptr<Query> taken = q.takeRows();
    EXPECT_EQ(q.rowCount(), 0);
    check(*taken);
    EXPECT_THROW(taken->open(), Error);
    EXPECT_THROW(taken->exec(), Error);
    q.open();  // the statement runs again
    EXPECT_EQ(q.rowCount(), 7);
}

// What a handler shows for a failure it caught: a database error as the operation's words with
// the cause on its own line, never the database's own message (one no cause names as the
// database's failure with its code and the library's words for the code); another exception's own text as the
// cause after the words; a library's English text never.
TEST(FailureText, ADatabaseErrorIsTheOperatorsWordsAndTheCause) {
    const struct {
        int code;
        int systemError;
        const char *shown;
    } cases[] = {
        {13, 0, "数据库异常错误！\n原因：磁盘空间不足"},             // SQLITE_FULL
        {6, 0, "数据库异常错误！\n原因：文件被其他程序占用"},         // SQLITE_LOCKED
        {8, EROFS, "数据库异常错误！\n原因：介质只读，不能写入"},     // SQLITE_READONLY on a read-only medium
        // None of the operator's causes: the database's failure, with its code and the library's
        // words for it (never the code alone).
        {19, 0, "数据库异常错误！\n原因：数据库操作失败（错误代码 19：constraint failed）"},         // SQLITE_CONSTRAINT
        {2067, 0, "数据库异常错误！\n原因：数据库操作失败（错误代码 2067：constraint failed）"},     // SQLITE_CONSTRAINT_UNIQUE
        {14, 0, "数据库异常错误！\n原因：数据库操作失败（错误代码 14：unable to open database file）"},  // SQLITE_CANTOPEN, no system error
        {11, 0, "数据库异常错误！\n原因：文件内容已损坏"},               // SQLITE_CORRUPT
        {26, 0, "数据库异常错误！\n原因：密码不能打开该文件"},     // SQLITE_NOTADB
    };
    for (const auto &c : cases) {
        const Error e(QStringLiteral("UNIQUE constraint failed: T.ID"), c.code, c.systemError);
        EXPECT_EQ(failureText(e, QStringLiteral("数据库异常错误！")), QString::fromUtf8(c.shown)) << c.code;
    }
    const std::runtime_error own("号段不存在！");
    EXPECT_EQ(failureText(own, QStringLiteral("打开发票填开失败！")), QStringLiteral("打开发票填开失败！\n原因：号段不存在！"));
    const std::runtime_error said("打开发票填开失败！\n原因：号段不存在！");
    EXPECT_EQ(failureText(said, QStringLiteral("打开发票填开失败！")), QStringLiteral("打开发票填开失败！\n原因：号段不存在！"));
    // A message of the program's own marked to be said as it stands, whatever its letters.
    struct OwnMessage : std::runtime_error, SaidAsItStands {
        using std::runtime_error::runtime_error;
    };
    EXPECT_EQ(failureText(OwnMessage("'x01' is not a valid integer value"), QStringLiteral("数据库异常错误！")),
              QStringLiteral("数据库异常错误！\n原因：'x01' is not a valid integer value"));
    qx::setLastWriteCause(qx::WriteCause::None);
    const std::runtime_error library("the envelope is no XML document");
    EXPECT_EQ(failureText(library, QStringLiteral("数据查询失败！")), QStringLiteral("数据查询失败！"));
    qx::setLastWriteCause(qx::WriteCause::DiskFull);
    EXPECT_EQ(failureText(library, QStringLiteral("数据查询失败！")), QStringLiteral("数据查询失败！\n原因：磁盘空间不足"));
    qx::setLastWriteCause(qx::WriteCause::None);
}

// A long read's pages stay in the connection's cache until it gives back their memory; the rows
// read stay as they were.
TEST_F(DbTest, TheCacheGivesBackThePagesALongReadPassed) {
    {
        Transaction tx(conn);
        Query ins(conn, QStringLiteral("insert into T (ID, N) values (:ID, :N)"));
        for (int n = 0; n < 3000; ++n)
            ins.bind(QStringLiteral("ID"), QStringLiteral("%1-").arg(n, 6, 10, QLatin1Char('0')) + QString(200, QLatin1Char('x')))
                .bind(QStringLiteral("N"), n)
                .exec();
        tx.commit();
    }
    conn.releaseCacheMemory();
    const int empty = conn.cacheUsedKiB();
    Query all(conn, QStringLiteral("select count(0), sum(length(ID)) from T"));
    all.open();
    EXPECT_EQ(all.value(0).toInt(), 3000);
    const int full = conn.cacheUsedKiB();
    EXPECT_GT(full, empty + 400);   // 3000 keys of 207 characters: well over 600 KiB of pages
    conn.releaseCacheMemory();
    EXPECT_LT(conn.cacheUsedKiB(), empty + 64);
    EXPECT_EQ(all.value(1).toInt(), 3000 * 207);
}

// A database in memory (a check's scratch database) has no file to journal: it opens, and keeps
// what its commits wrote while it is open.
TEST(DbInMemory, ADatabaseInMemoryOpensAndKeepsItsCommits) {
    Connection conn;
    conn.open(QStringLiteral(":memory:"), QString(), Connection::CreateIfMissing);
    conn.execScript(QStringLiteral("CREATE TABLE T (V TEXT);"));
    {
        Transaction t(conn);
        Query(conn, QStringLiteral("insert into T values ('kept')")).exec();
        t.commit();
    }
    EXPECT_EQ(Query(conn, QStringLiteral("select V from T")).scalar().toString(), QStringLiteral("kept"));
}

// A read that rolls back a journal a save of another connection left, and whose folder's sync
// after the journal's removal the disk refuses, is a failed read with the disk's cause: no commit
// of it was made, and no rows stand for the ones it did not read. The next read reads them all, as
// the file was before the save.
TEST_F(DbTest, AReadWhoseRollbackOfALeftJournalTheDiskRefusesFails) {
    QString copy, copied;
    ASSERT_NO_FATAL_FAILURE(fillAndCopyFolder(copy, copied));
    Connection reader;
    reader.open(copied, QStringLiteral("secret"));
    // A save that changed more pages than the cache holds has written its journal out; beside the
    // copy it is a journal to roll back.
    ASSERT_EQ(sqlite3_exec(conn.handle(), "PRAGMA cache_size=4; BEGIN; UPDATE T SET N = N + 1000", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), copied + QStringLiteral("-journal")));
    ASSERT_EQ(sqlite3_exec(conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    (void)qx::takeDiskDoubt();
    {
        const qx::testing::FileFault refused(qx::FileStep::Sync, EIO, copy + QLatin1Char('/'));
        Query q(reader, QStringLiteral("select count(*), sum(N) from T"));
        try {
            q.open();
            ADD_FAILURE() << "a read the disk refused answered " << q.rowCount() << " rows";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), SQLITE_IOERR);
            EXPECT_EQ(e.systemError(), EIO);
            EXPECT_EQ(qx::causeText(e.cause()).toStdString(), qx::causeText(qx::WriteCause::DeviceError).toStdString());
        }
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    EXPECT_FALSE(QFileInfo::exists(copied + QStringLiteral("-journal")));
    Query all(reader, QStringLiteral("select count(*), sum(N) from T"));
    all.open();
    ASSERT_EQ(all.rowCount(), 1);
    EXPECT_EQ(all.value(0).toInt(), 400);
    EXPECT_EQ(all.value(1).toInt(), 399 * 400 / 2);
}
