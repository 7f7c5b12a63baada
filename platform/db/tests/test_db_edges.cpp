// The edges of opening a database and of a commit the disk leaves in doubt: what the operator is
// told when the file cannot even be looked at, what a failed opening leaves for a caller that
// passes it on, and which scripts and queries answer as made once their commit is in the file.
#include "qx/db/Db.h"
#include "qx/FileUtil.h"
#include "qx/testing/Faults.h"

#include "FewKdfRounds.h"
#include "StepVfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace qx::db;

namespace {
class DbEdgesTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("t.db"));
        Connection made;
        made.open(path, QStringLiteral("secret"), Connection::CreateIfMissing);
        made.execScript(QStringLiteral("CREATE TABLE T (V TEXT); INSERT INTO T VALUES ('old');"));
    }
    void TearDown() override { (void)qx::takeDiskDoubt(); }
    QString held() {
        Connection c;
        c.open(path, QStringLiteral("secret"));
        return Query(c, QStringLiteral("select group_concat(V) from T")).scalar().toString();
    }
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString file = dir.filePath(name);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return {};
        return file;
    }
    // A new file under the passphrase "secret" whose table Z holds the one value.
    QString madeWithOneRow(const QString &name, const QString &value) {
        const QString file = dir.filePath(name);
        Connection made;
        made.open(file, QStringLiteral("secret"), Connection::CreateIfMissing);
        made.execScript(QStringLiteral("CREATE TABLE Z (V TEXT); INSERT INTO Z VALUES ('%1');").arg(value));
        return file;
    }
    QTemporaryDir dir;
    QString path;
};

QString causeName(qx::WriteCause cause) { return qx::causeText(cause); }

// How a statement on a table that is not there is said: the library's code and its words for it.
QString tableGoneWords() { return QStringLiteral("数据库操作失败（错误代码 1：SQL logic error or missing database）"); }

// The Error `raise` raises; a failure of the test when it raises none.
Error raisedBy(const std::function<void()> &raise) {
    try {
        raise();
    } catch (const Error &e) {
        return e;
    }
    ADD_FAILURE() << "nothing was raised";
    return Error(QStringLiteral("nothing was raised"));
}

// Opens the file with the passphrase and expects the key to be refused, the file left as it is.
void expectKeyRefused(const QString &file, const QString &pass, const char *ifOpened) {
    Connection c;
    try {
        c.open(file, pass);
        ADD_FAILURE() << ifOpened;
    } catch (const Error &e) {
        EXPECT_EQ(causeName(e.cause()).toStdString(), causeName(qx::WriteCause::KeyRefused).toStdString());
    }
}

// The library's default rounds for a key, read and set through a connection of the library's own
// (they are process-wide): what the library and the program had at the start is given back when
// this goes, whatever the test set meanwhile.
class LibraryRounds {
public:
    LibraryRounds() : programWas(defaultKdfIterations()), opened(sqlite3_open(":memory:", &tool)) {
        if (opened == SQLITE_OK) was = read();
    }
    ~LibraryRounds() {
        if (opened == SQLITE_OK) set(was);
        sqlite3_close(tool);
        setDefaultKdfIterations(programWas);
    }
    LibraryRounds(const LibraryRounds &) = delete;
    LibraryRounds &operator=(const LibraryRounds &) = delete;
    int read() const {
        int rounds = -1;
        sqlite3_exec(
            tool, "PRAGMA cipher_default_kdf_iter",
            [](void *out, int, char **values, char **) {
                *static_cast<int *>(out) = values[0] ? std::atoi(values[0]) : -1;
                return 0;
            },
            &rounds, nullptr);
        return rounds;
    }
    int set(int rounds) const {
        const QByteArray pragma = "PRAGMA cipher_default_kdf_iter = " + QByteArray::number(rounds);
        return sqlite3_exec(tool, pragma.constData(), nullptr, nullptr, nullptr);
    }

private:
    const int programWas;
    sqlite3 *tool = nullptr;

public:
    const int opened;   // the library's answer to the opening of its connection
    int was = -1;       // the library's default rounds at the start
};
}  // namespace

// A file the key does not open whose content cannot be read to tell why says the reason the
// system gave for that read, and the failed opening leaves the cause behind for a caller that
// says the failure under its own words: a file missing, an empty one, one that is no database,
// one another program emptied after the key was refused and before the file was looked at.
TEST_F(DbEdgesTest, AnOpeningTheFileRefusesLeavesTheCauseOfWhatItsFileShows) {
    const QString text = writeFile(QStringLiteral("text.db"), QByteArray("not a database at all\n"));
    const QString empty = writeFile(QStringLiteral("empty.db"), QByteArray(""));
    const QString emptied = dir.filePath(QStringLiteral("emptied.db"));
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(empty.isEmpty());
    ASSERT_TRUE(QFile::copy(path, emptied));
    const struct {
        const char *name;
        QString path;
        QString key;
        int readRefused;   // the system's answer to reading the file to tell why (0: none)
        int occurrence;    // 0: opening it for that read, 1: the read itself
        qx::WriteCause cause;
        bool emptiedBeforeTheLook = false;  // another program empties the file as it is looked at
    } cases[] = {
        {"wrong key, the file cannot be opened to look at", path, QStringLiteral("wrong"), EACCES, 0, qx::WriteCause::NoReadPermission},
        {"wrong key, the file cannot be read", path, QStringLiteral("wrong"), EIO, 1, qx::WriteCause::DeviceError},
        // The look says what the system answered it, whatever that is: the file gone by then, a
        // read another program's lock holds off.
        {"wrong key, the file gone when it is looked at", path, QStringLiteral("wrong"), ENOENT, 0, qx::WriteCause::NoFile},
        {"wrong key, the read held off by a lock", path, QStringLiteral("wrong"), EAGAIN, 1, qx::WriteCause::InUse},
        {"missing", dir.filePath(QStringLiteral("missing.db")), QStringLiteral("secret"), 0, -1, qx::WriteCause::NoFile},
        {"empty", empty, QStringLiteral("secret"), 0, -1, qx::WriteCause::Empty},
        {"no database", text, QStringLiteral("secret"), 0, -1, qx::WriteCause::NotDatabase},
        {"wrong key, the file emptied before it is looked at", emptied, QStringLiteral("wrong"), 0, -1, qx::WriteCause::Empty, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qx::setLastWriteCause(qx::WriteCause::None);
        qx::WriteCause cause = qx::WriteCause::None;
        bool emptiedNow = false;
        {
            qx::testing::FileFault refused(qx::FileStep::Read, c.readRefused, QFileInfo(c.path).fileName(), -1, c.occurrence);
            // In place of the fault (its end clears this hook as well): the first look at the
            // file, after the library refused the key, finds it emptied by the other program.
            if (c.emptiedBeforeTheLook)
                qx::setFileFaultHook([&](qx::FileStep step, const QString &p) {
                    if (step == qx::FileStep::Read && p == c.path && !emptiedNow) emptiedNow = QFile::resize(p, 0);
                    return 0;
                });
            Connection other;
            try {
                other.open(c.path, c.key);
                ADD_FAILURE() << "opened";
            } catch (const Error &e) {
                cause = e.cause();
            }
        }
        EXPECT_EQ(causeName(cause).toStdString(), causeName(c.cause).toStdString());
        EXPECT_EQ(causeName(qx::lastWriteCause()).toStdString(), causeName(c.cause).toStdString());
        EXPECT_EQ(emptiedNow, c.emptiedBeforeTheLook);
    }
    EXPECT_EQ(held(), QStringLiteral("old"));
}

// A commit the disk leaves in doubt (the folder's sync refused after its journal was removed) is
// made: a statement of its own, a script of one statement however it ends, and a query that
// writes answer as made with the doubt kept. A script of more statements stops at the first, so
// it failed: what follows it never ran.
TEST_F(DbEdgesTest, OnlyWhatEndsAtACommitInDoubtAnswersAsMade) {
    const struct {
        const char *name;
        QString script;  // empty: the update run as a query that keeps rows
        bool made;
        QString held;
    } cases[] = {
        {"one statement", QStringLiteral("update T set V='new'"), true, QStringLiteral("new")},
        {"one statement with its semicolon", QStringLiteral("  update T set V='new';\n"), true, QStringLiteral("new")},
        {"a query keeping rows", QString(), true, QStringLiteral("new")},
        {"two statements", QStringLiteral("update T set V='new'; insert into T values ('more');"), false, QStringLiteral("new")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            Connection reset;
            reset.open(path, QStringLiteral("secret"));
            reset.execScript(QStringLiteral("update T set V='old'; delete from T where V<>'old';"));
        }
        Connection conn;
        conn.open(path, QStringLiteral("secret"));
        bool threw = false;
        qx::WriteCause cause = qx::WriteCause::None;
        {
            const qx::testing::CommitSyncRefused refused(EIO);
            try {
                if (c.script.isEmpty())
                    Query(conn, QStringLiteral("update T set V='new'")).open();
                else
                    conn.execScript(c.script);
            } catch (const Error &e) {
                threw = true;
                cause = e.cause();
            }
            EXPECT_EQ(refused.hits(), 1);
        }
        EXPECT_EQ(threw, !c.made);
        const qx::WriteCause doubt = qx::takeDiskDoubt();
        if (c.made) {
            EXPECT_EQ(causeName(doubt).toStdString(), causeName(qx::WriteCause::DeviceError).toStdString());
        } else {
            EXPECT_EQ(causeName(cause).toStdString(), causeName(qx::WriteCause::DeviceError).toStdString());
            EXPECT_EQ(doubt, qx::WriteCause::None);
        }
        EXPECT_FALSE(conn.inTransaction());
        conn.close();
        EXPECT_EQ(held(), c.held);
    }
}

// A key derived once is given again only to a connection that would derive the same: one keyed
// with other rounds derives its own, as the library would, and a file made with few rounds does
// not open with the library's default ones. A file made anew over an empty one (the caller asks
// for a new database) is a database like any other.
TEST_F(DbEdgesTest, AKeyIsGivenAgainOnlyForTheSameRoundsAndAnEmptyFileMayBeMadeANewDatabase) {
    const QString few = dir.filePath(QStringLiteral("few.db"));
    {
        const FewKdfRounds rounds;
        Connection made;
        made.open(few, QStringLiteral("secret"), Connection::CreateIfMissing);
        made.execScript(QStringLiteral("CREATE TABLE F (V TEXT); INSERT INTO F VALUES ('few');"));
        made.close();
        Connection again;  // derives the key for the file's salt with few rounds, and keeps it
        again.open(few, QStringLiteral("secret"));
        EXPECT_EQ(Query(again, QStringLiteral("select V from F")).scalar().toString(), QStringLiteral("few"));
    }
    expectKeyRefused(few, QStringLiteral("secret"), "the library's rounds opened a file made with few");

    const QString empty = writeFile(QStringLiteral("new.db"), QByteArray(""));
    ASSERT_FALSE(empty.isEmpty());
    Connection made;
    made.open(empty, QStringLiteral("secret"), Connection::CreateIfMissing);
    made.execScript(QStringLiteral("CREATE TABLE N (V TEXT); INSERT INTO N VALUES ('new');"));
    made.close();
    made.open(empty, QStringLiteral("secret"));
    EXPECT_EQ(Query(made, QStringLiteral("select V from N")).scalar().toString(), QStringLiteral("new"));
    made.close();

    // A setting of a single round is a setting like any other: the key derived for it opens the
    // file made with it.
    const int was = defaultKdfIterations();
    const auto restore = qScopeGuard([was] { setDefaultKdfIterations(was); });
    setDefaultKdfIterations(1);
    const QString one = dir.filePath(QStringLiteral("one.db"));
    made.open(one, QStringLiteral("secret"), Connection::CreateIfMissing);
    made.execScript(QStringLiteral("CREATE TABLE O (V TEXT); INSERT INTO O VALUES ('one');"));
    made.close();
    // The key of a single round is derived here and given as the file's key, once for its salt.
    const int derived = keysDerived();
    made.open(one, QStringLiteral("secret"));
    EXPECT_EQ(Query(made, QStringLiteral("select V from O")).scalar().toString(), QStringLiteral("one"));
    made.close();
    made.open(one, QStringLiteral("secret"));
    EXPECT_EQ(keysDerived(), derived + 1);
}

namespace {
// PBKDF2 with HMAC-SHA1, as the library derives a file's key from its passphrase.
QByteArray pbkdf2Sha1(const QByteArray &pass, const QByteArray &salt, int rounds, int size) {
    QByteArray out;
    for (quint32 block = 1; out.size() < size; ++block) {
        QByteArray index(4, '\0');
        for (int i = 0; i < 4; ++i) index[i] = char(block >> (24 - 8 * i));
        QByteArray u = QMessageAuthenticationCode::hash(salt + index, pass, QCryptographicHash::Sha1);
        QByteArray t = u;
        for (int r = 1; r < rounds; ++r) {
            u = QMessageAuthenticationCode::hash(u, pass, QCryptographicHash::Sha1);
            for (int i = 0; i < t.size(); ++i) t[i] = char(t[i] ^ u[i]);
        }
        out += t;
    }
    return out.left(size);
}
}  // namespace

// A passphrase is a passphrase however it is written: one written as the library writes a raw key,
// the very key of the file, opens it neither the first time nor when it is given again.
TEST_F(DbEdgesTest, APassphraseWrittenAsTheFilesRawKeyOpensItNeverAgain) {
    const FewKdfRounds rounds;
    const QString file = dir.filePath(QStringLiteral("raw.db"));
    {
        Connection made;
        made.open(file, QStringLiteral("secret"), Connection::CreateIfMissing);
        made.execScript(QStringLiteral("CREATE TABLE R (V TEXT); INSERT INTO R VALUES ('raw');"));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray salt = f.read(16);  // plain read: the file's salt, to derive its key as the library does
    ASSERT_EQ(salt.size(), 16);
    const QString raw = QStringLiteral("x'%1'").arg(QString::fromLatin1(
        pbkdf2Sha1("secret", salt, FewKdfRounds::kRounds, 32).toHex()));
    {
        // The derivation above is the library's: keyed with it raw, the library itself reads the file.
        sqlite3 *tool = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &tool, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
        const QByteArray key = raw.toLatin1();
        EXPECT_EQ(sqlite3_key(tool, key.constData(), int(key.size())), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(tool, "select V from R", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(tool);
        sqlite3_close(tool);
    }
    for (const char *attempt : {"first", "again"}) {
        SCOPED_TRACE(attempt);
        expectKeyRefused(file, raw, "the text of the raw key opened the file");
    }
}

// A passphrase in the operator's letters is the library's as it is written (UTF-8): a file a tool
// made with it opens, and another passphrase of as many such letters does not, though no
// single-byte code holds either.
TEST_F(DbEdgesTest, APassphraseInTheOperatorsLettersIsTakenAsWritten) {
    const FewKdfRounds rounds;
    const QString file = dir.filePath(QStringLiteral("letters.db"));
    const QString pass = QStringLiteral("税务密码");
    {
        sqlite3 *tool = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &tool, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
                  SQLITE_OK);
        const QByteArray key = pass.toUtf8();
        EXPECT_EQ(sqlite3_key(tool, key.constData(), int(key.size())), SQLITE_OK);
        const QByteArray made = "PRAGMA kdf_iter=" + QByteArray::number(FewKdfRounds::kRounds) +
                                "; CREATE TABLE L (V TEXT); INSERT INTO L VALUES ('letters');";
        EXPECT_EQ(sqlite3_exec(tool, made.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(tool);
        sqlite3_close(tool);
    }
    for (const char *attempt : {"first", "again"}) {
        SCOPED_TRACE(attempt);
        Connection c;
        c.open(file, pass);
        EXPECT_EQ(Query(c, QStringLiteral("select V from L")).scalar().toString(), QStringLiteral("letters"));
    }
    expectKeyRefused(file, QStringLiteral("口令密码"), "another passphrase opened the file");
}

// A path that holds no regular file holds no database: a device (the system's null device, reached
// through a link) reads as nothing, which the library would take for a new database and write
// into, every save then lost; a pipe gives nothing to read until someone writes to it. Either is
// refused as no database of the program, when it is opened as it is and when it is made if
// missing, and nothing is written beside it.
TEST_F(DbEdgesTest, APathHoldingNoRegularFileIsRefusedAsNoDatabase) {
    const QString device = dir.filePath(QStringLiteral("device.db"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    const QString pipe = dir.filePath(QStringLiteral("pipe.db"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const bool journalBesideTheDevice = QFileInfo::exists(QStringLiteral("/dev/null-journal"));
    for (const QString &at : {device, pipe}) {
        for (const Connection::OpenMode mode : {Connection::OpenExisting, Connection::CreateIfMissing}) {
            SCOPED_TRACE(QFileInfo(at).fileName().toStdString() + (mode == Connection::OpenExisting ? "" : ", made if missing"));
            qx::setLastWriteCause(qx::WriteCause::None);
            Connection c;
            qx::WriteCause cause = qx::WriteCause::None;
            int code = 0;
            QString said;
            try {
                c.open(at, QStringLiteral("secret"), mode);
                ADD_FAILURE() << "opened";
            } catch (const Error &e) {
                cause = e.cause();
                code = e.code();
                said = e.message();
            }
            EXPECT_EQ(said, QStringLiteral("not a database file: ") + at);
            EXPECT_FALSE(c.isOpen());
            EXPECT_EQ(code, 26);  // SQLITE_NOTADB, as for any file that holds no database
            EXPECT_EQ(causeName(cause).toStdString(), causeName(qx::WriteCause::NotDatabase).toStdString());
            EXPECT_EQ(causeName(qx::lastWriteCause()).toStdString(), causeName(qx::WriteCause::NotDatabase).toStdString());
        }
    }
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/dev/null-journal")), journalBesideTheDevice);
    EXPECT_TRUE(QFileInfo(device).isSymLink());
    EXPECT_EQ(held(), QStringLiteral("old"));
}

// An error names its cause from what raised it: a file's state given with it stands whatever the
// code says, else the code and the system's error say it. The cause is left for a caller that
// says the failure under its own words, and an error that names none leaves an earlier one as it
// was. An error raised for what a file shows carries no system error: no call of the system failed.
TEST(DbErrorTest, AnErrorNamesItsCauseAndLeavesItForTheCaller) {
    using qx::WriteCause;
    const QString advice = QStringLiteral("请关闭使用该文件的程序后再试。");
    const struct {
        const char *name;
        std::function<Error()> raise;
        int code;
        int systemError;
        WriteCause cause;
        WriteCause left;  // the thread's last cause after it (InUse was left before)
        QString advice;
    } cases[] = {
        {"a full disk by its code", [] { return Error(QStringLiteral("m"), SQLITE_FULL); }, SQLITE_FULL, 0,
         WriteCause::DiskFull, WriteCause::DiskFull, {}},
        {"a refused opening by the system's error", [] { return Error(QStringLiteral("m"), SQLITE_CANTOPEN, EROFS); },
         SQLITE_CANTOPEN, EROFS, WriteCause::ReadOnly, WriteCause::ReadOnly, {}},
        {"a refused opening without one", [] { return Error(QStringLiteral("m"), SQLITE_CANTOPEN); }, SQLITE_CANTOPEN, 0,
         WriteCause::None, WriteCause::InUse, {}},
        {"a constraint", [] { return Error(QStringLiteral("m"), SQLITE_CONSTRAINT); }, SQLITE_CONSTRAINT, 0,
         WriteCause::None, WriteCause::InUse, {}},
        {"an empty file, whatever the code", [] { return Error::ofFile(QStringLiteral("m"), SQLITE_NOTADB, WriteCause::Empty); },
         SQLITE_NOTADB, 0, WriteCause::Empty, WriteCause::Empty, {}},
        {"a file missing", [] { return Error::ofFile(QStringLiteral("m"), SQLITE_CANTOPEN, WriteCause::NoFile); },
         SQLITE_CANTOPEN, 0, WriteCause::NoFile, WriteCause::NoFile, {}},
        {"a file of no state, its code says it",
         [] { return Error::ofFile(QStringLiteral("m"), SQLITE_NOTADB, WriteCause::None); }, SQLITE_NOTADB, 0,
         WriteCause::KeyRefused, WriteCause::KeyRefused, {}},
        {"a file of no state, nor its code",
         [] { return Error::ofFile(QStringLiteral("m"), SQLITE_CANTOPEN, WriteCause::None); }, SQLITE_CANTOPEN, 0,
         WriteCause::None, WriteCause::InUse, {}},
        {"a refusal with what to do", [&] { return Error::refusal(QStringLiteral("m"), advice); }, SQLITE_CANTOPEN, 0,
         WriteCause::None, WriteCause::InUse, advice},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qx::setLastWriteCause(WriteCause::InUse);
        const Error e = c.raise();
        EXPECT_EQ(e.message(), QStringLiteral("m"));
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.systemError(), c.systemError);
        EXPECT_EQ(qx::causeText(e.cause()).toStdString(), qx::causeText(c.cause).toStdString());
        EXPECT_EQ(qx::causeText(qx::lastWriteCause()).toStdString(), qx::causeText(c.left).toStdString());
        EXPECT_EQ(e.advice(), c.advice);
    }
    qx::setLastWriteCause(WriteCause::None);
}

// The library's own default rounds are process-wide and a tool may set them to none: a connection
// of the program that keeps the library's default then has no rounds to derive a key with, and
// gives the passphrase to the library as it is, which keys the file itself (with no rounds, the
// library's key is its own, whatever the passphrase). No key is derived here, and the file made
// is ciphered all the same and opens again.
TEST_F(DbEdgesTest, WithoutRoundsTheLibraryKeysTheFileFromThePassphrase) {
    const LibraryRounds library;
    ASSERT_EQ(library.opened, SQLITE_OK);
    ASSERT_GT(library.was, 0);
    setDefaultKdfIterations(0);
    ASSERT_EQ(library.set(0), SQLITE_OK);
    ASSERT_EQ(library.read(), 0);

    const int derived = keysDerived();
    const QString file = madeWithOneRow(QStringLiteral("none.db"), QStringLiteral("none"));
    for (const char *attempt : {"first", "again"}) {
        SCOPED_TRACE(attempt);
        Connection again;
        again.open(file, QStringLiteral("secret"));
        EXPECT_EQ(Query(again, QStringLiteral("select V from Z")).scalar().toString(), QStringLiteral("none"));
    }
    EXPECT_EQ(keysDerived(), derived);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.read(16), QByteArray("SQLite format 3", 16));  // plain read: the file's header, ciphered or not
}

// The system refuses a database's opening just as it is opened. A file another hand removed in the
// meantime is said missing, as one found missing before the opening is (its folder gone too: the
// folder is what is missing). A refusal for another cause than the file's absence, and an answer
// of absence for a file that is there, are the system's refusal with its reason.
TEST_F(DbEdgesTest, AnOpeningTheSystemRefusesIsSaidMissingOnlyForAFileGone) {
    const QString folder = dir.filePath(QStringLiteral("sub"));
    const QString file = folder + QStringLiteral("/t.db");
    const QString refusedWords = QStringLiteral("cannot open database %1: unable to open database file").arg(file);
    const QString missingWords = QStringLiteral("database file not found: %1").arg(file);
    enum Removal { Kept, File, Folder };
    const struct {
        const char *name;
        Removal removed;  // what another hand removes as the file is opened
        int answer;       // the system's answer to the opening of the file (0: its own)
        QString message;
        int systemError;
        qx::WriteCause cause;
    } cases[] = {
        {"the file removed", File, 0, missingWords, 0, qx::WriteCause::NoFile},
        {"the file and its folder removed", Folder, 0, missingWords, ENOENT, qx::WriteCause::NoFolder},
        {"the file removed, the opening refused", File, EACCES, refusedWords, EACCES, qx::WriteCause::NoPermission},
        {"the file there, answered as missing", Kept, ENOENT, refusedWords, ENOENT, qx::WriteCause::NoFolder},
    };
    static int answer = 0;
    static std::string refusedName;
    refusedName = QFile::encodeName(file).toStdString();
    const StepsInstalled steps;
    StepVfs::failOpen = [](const std::string &name) {
        if (answer == 0 || name != refusedName) return SQLITE_OK;
        errno = answer;
        return SQLITE_CANTOPEN;
    };
    Removal removal = Kept;
    qx::setFileFaultHook([&](qx::FileStep step, const QString &at) {
        if (step == qx::FileStep::Open && at == file && removal != Kept)
            (void)(removal == Folder ? QDir(folder).removeRecursively() : QFile::remove(file));  // dropped: the test looks at what is left
        return 0;
    });
    const auto restore = qScopeGuard([] { qx::setFileFaultHook(nullptr); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(path, file));
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();  // plain read: the test's own copy
        }();
        removal = c.removed;
        answer = c.answer;
        StepVfs::armed = true;
        Connection conn;
        try {
            conn.open(file, QStringLiteral("secret"));
            ADD_FAILURE() << "opened";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
            EXPECT_EQ(e.systemError(), c.systemError);
            EXPECT_EQ(causeName(e.cause()).toStdString(), causeName(c.cause).toStdString());
        }
        StepVfs::armed = false;
        removal = Kept;
        EXPECT_FALSE(conn.isOpen());
        // The refused opening left the folder as it found it, the file as another hand left it.
        EXPECT_EQ(QFileInfo::exists(folder), c.removed != Folder);
        if (c.removed == Kept) {
            EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("t.db")});
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);  // plain read: the file is compared whole
            Connection again;
            again.open(file, QStringLiteral("secret"));
            EXPECT_EQ(Query(again, QStringLiteral("select group_concat(V) from T")).scalar().toString(), QStringLiteral("old"));
        } else if (c.removed == File) {
            EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        }
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

// A connection that keeps the library's default rounds derives a file's key with those rounds, as
// the library itself does from the passphrase: the file the library made opens through the key
// derived once for its salt, and a connection of the library opens it as well. Under other
// default rounds the same passphrase derives another key, which opens nothing.
TEST_F(DbEdgesTest, WithTheLibrarysRoundsTheKeyIsDerivedAsTheLibraryDerivesIt) {
    const LibraryRounds rounds;
    ASSERT_EQ(rounds.opened, SQLITE_OK);
    ASSERT_GT(rounds.was, 0);
    setDefaultKdfIterations(0);
    ASSERT_EQ(rounds.set(7), SQLITE_OK);
    ASSERT_EQ(rounds.read(), 7);

    const int derived = keysDerived();
    // A new file has no salt yet: the library derives its key from the passphrase.
    const QString file = madeWithOneRow(QStringLiteral("seven.db"), QStringLiteral("seven"));
    EXPECT_EQ(keysDerived(), derived);
    for (const char *attempt : {"first", "again"}) {
        SCOPED_TRACE(attempt);
        Connection again;
        again.open(file, QStringLiteral("secret"));
        EXPECT_EQ(Query(again, QStringLiteral("select V from Z")).scalar().toString(), QStringLiteral("seven"));
        EXPECT_EQ(keysDerived(), derived + 1);
    }
    {
        sqlite3 *library = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &library, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
        const auto closeLibrary = qScopeGuard([library] { sqlite3_close(library); });
        ASSERT_EQ(sqlite3_key(library, "secret", 6), SQLITE_OK);
        QString seen;
        EXPECT_EQ(sqlite3_exec(
                      library, "select V from Z",
                      [](void *out, int, char **values, char **) {
                          *static_cast<QString *>(out) = QString::fromUtf8(values[0]);
                          return 0;
                      },
                      &seen, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(seen, QStringLiteral("seven"));
    }
    ASSERT_EQ(rounds.set(8), SQLITE_OK);
    expectKeyRefused(file, QStringLiteral("secret"), "a key derived with other rounds opened the file");
    EXPECT_EQ(keysDerived(), derived + 2);
}

// A script answered as made after its commit's folder sync was refused keeps nothing of its
// failure: the library's words for it are let go, commit after commit.
TEST_F(DbEdgesTest, AScriptAnsweredAsMadeKeepsNoMemoryOfItsFailure) {
    Connection conn;
    conn.open(path, QStringLiteral("secret"));
    const auto commitInDoubt = [&](int n) {
        const qx::testing::CommitSyncRefused refused(EIO);
        conn.execScript(QStringLiteral("update T set V='v%1'").arg(100 + n));
        return refused.hits();
    };
    for (int n = 0; n < 3; ++n) ASSERT_EQ(commitInDoubt(n), 1);
    constexpr int kCommits = 20;
    const sqlite3_int64 before = sqlite3_memory_used();
    for (int n = 0; n < kCommits; ++n) EXPECT_EQ(commitInDoubt(n), 1);
    // Each failure's words ("disk I/O error") take more than 16 bytes while they are held.
    EXPECT_LT(sqlite3_memory_used() - before, kCommits * 16);
    EXPECT_EQ(causeName(qx::takeDiskDoubt()).toStdString(), causeName(qx::WriteCause::DeviceError).toStdString());
    conn.close();
    EXPECT_EQ(held(), QStringLiteral("v119"));
}

namespace {
// The bytes of a file ("<none>" when it cannot be read).
QByteArray fileBytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The page size of the database at `file`, through a connection of the program.
qint64 pageSizeOf(const QString &file) {
    Connection c;
    c.open(file, QStringLiteral("secret"));
    return Query(c, QStringLiteral("PRAGMA page_size")).scalar().toLongLong();
}
}  // namespace

// A database file that does not hold whole pages, or holds other than the pages it counts, is
// refused as damaged (the cause other damaged files are refused with, left for the caller too),
// and nothing is written into it: a cut or a padding inside the last page, which the library
// reads past until it reaches the page, as well as a whole page lost or added.
TEST_F(DbEdgesTest, AFileCutOrPaddedAgainstItsPagesIsRefusedAsDamagedBeforeAnyWrite) {
    {
        Connection grown;
        grown.open(path, QStringLiteral("secret"));
        grown.execScript(QStringLiteral("INSERT INTO T VALUES (hex(randomblob(6000)));"));
    }
    const QByteArray whole = fileBytes(path);
    const qint64 page = pageSizeOf(path);
    ASSERT_GT(page, 0);
    ASSERT_EQ(whole.size() % page, 0);
    ASSERT_GE(whole.size() / page, 4);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut by one byte", whole.left(whole.size() - 1)},
        {"cut inside its last page", whole.left(whole.size() - page / 2)},
        {"cut by its last page", whole.left(whole.size() - page)},
        {"padded by one byte", whole + QByteArray(1, '\0')},
        {"padded inside a page", whole + QByteArray(page / 2, '\x5a')},
        {"padded by a whole page", whole + whole.mid(whole.size() - page)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QStringLiteral("damaged.db"), c.bytes);
        ASSERT_FALSE(file.isEmpty());
        qx::setLastWriteCause(qx::WriteCause::None);
        Connection damaged;
        try {
            damaged.open(file, QStringLiteral("secret"));
            ADD_FAILURE() << "opened";
        } catch (const Error &e) {
            EXPECT_EQ(causeName(e.cause()).toStdString(), causeName(qx::WriteCause::Damaged).toStdString());
            EXPECT_EQ(withCause(QStringLiteral("打开数据库失败！"), e).toStdString(),
                      "打开数据库失败！\n原因：文件内容已损坏");
        }
        EXPECT_FALSE(damaged.isOpen());
        EXPECT_EQ(causeName(qx::lastWriteCause()).toStdString(), causeName(qx::WriteCause::Damaged).toStdString());
        EXPECT_TRUE(fileBytes(file) == c.bytes) << "the damaged file was written";
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
    }
    qx::setLastWriteCause(qx::WriteCause::None);
    Connection intact;
    intact.open(path, QStringLiteral("secret"));
    EXPECT_EQ(Query(intact, QStringLiteral("select count(*) from T")).scalar().toInt(), 2);
}

// A commit that grew the file and left its journal (the disk refused the journal's removal), the
// power then tearing the file's last page: the file is longer than its last commit and not of
// whole pages until the journal is played back. It opens, played back to that commit, and is then
// whole; the same file without its journal is refused.
TEST_F(DbEdgesTest, AFileItsHotJournalRestoresIsMeasuredAfterThePlayback) {
    const QByteArray committed = fileBytes(path);
    const qint64 page = pageSizeOf(path);
    ASSERT_GT(page, 0);
    runLeavingItsJournal(path, [](Connection &c) { c.execScript(QStringLiteral("INSERT INTO T VALUES (hex(randomblob(6000)))")); });
    const QString journal = path + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo::exists(journal));
    const QByteArray grown = fileBytes(path);
    ASSERT_GE(grown.size(), committed.size() + 4 * page);
    const QByteArray torn = grown.left(grown.size() - page / 2);
    const QByteArray journalBytes = fileBytes(journal);
    for (const QByteArray &left : {grown, torn}) {
        SCOPED_TRACE(left.size());
        ASSERT_FALSE(writeFile(QStringLiteral("t.db"), left).isEmpty());
        ASSERT_FALSE(writeFile(QStringLiteral("t.db-journal"), journalBytes).isEmpty());
        EXPECT_EQ(held(), QStringLiteral("old"));
        EXPECT_FALSE(QFileInfo::exists(journal));
        // Played back page by page (each ciphered again): the length of the last commit.
        EXPECT_EQ(QFileInfo(path).size(), committed.size());
    }
    ASSERT_FALSE(writeFile(QStringLiteral("t.db"), torn).isEmpty());
    Connection alone;
    EXPECT_THROW(alone.open(path, QStringLiteral("secret")), Error);
}

// A database error none of the operator's causes names (a table gone, a constraint) is left for a
// caller that says a failure by the cause left behind, in the database's words beside its code;
// a later one takes its place, a cause named before it stays; and a caller that names it by the
// error itself says that error's words.
TEST_F(DbEdgesTest, AnErrorNoCauseNamesIsLeftWithTheDatabasesWords) {
    Connection c;
    c.open(path, QStringLiteral("secret"));
    c.execScript(QStringLiteral("CREATE TABLE U (K TEXT UNIQUE); INSERT INTO U VALUES ('a');"));
    const QString gone = tableGoneWords();
    const QString twice = QStringLiteral("数据库操作失败（错误代码 19：constraint failed）");
    const auto fail = [&](const char *sql) { return raisedBy([&] { Query(c, QString::fromLatin1(sql)).exec(); }); };
    qx::clearLastWriteCause();
    const Error missing = fail("select * from Gone");
    // The error itself names no cause: who tells a refused statement from a failed disk still can.
    EXPECT_EQ(causeName(missing.cause()).toStdString(), "");
    EXPECT_EQ(qx::withCause(QStringLiteral("读取失败！"), qx::lastWriteCause()).toStdString(),
              ("读取失败！\n原因：" + gone).toStdString());
    EXPECT_EQ(withCause(QStringLiteral("读取失败！"), missing).toStdString(), ("读取失败！\n原因：" + gone).toStdString());
    const Error duplicate = fail("insert into U values ('a')");
    EXPECT_EQ(causeName(qx::lastWriteCause()).toStdString(), twice.toStdString());
    // Named by the error: its own words, whatever failed since.
    qx::setLastWriteCause(causeOf(missing));
    EXPECT_EQ(causeName(qx::lastWriteCause()).toStdString(), gone.toStdString());
    EXPECT_EQ(failureText(duplicate, QStringLiteral("保存失败！")).toStdString(), ("保存失败！\n原因：" + twice).toStdString());
    // A failure a cause names stays what a later one followed from.
    qx::setLastWriteCause(qx::WriteCause::DiskFull);
    EXPECT_EQ(fail("select * from Gone").code(), SQLITE_ERROR);
    EXPECT_EQ(causeName(qx::lastWriteCause()).toStdString(), causeName(qx::WriteCause::DiskFull).toStdString());
    qx::clearLastWriteCause();
}

// A refusal of the program's own (raised without a code of the library's) is never said with the
// library's words for a code: with its own message when that is the operator's text, else as data
// that does not hold what the operation needs; passed on with its code, it stays a refusal. A table
// or a column found missing by the schema check is the database's failure, as the library says it.
TEST_F(DbEdgesTest, ARefusalOfTheProgramsOwnIsSaidWithItsOwnWords) {
    Connection c;
    c.open(path, QStringLiteral("secret"));
    c.execScript(QStringLiteral("CREATE TABLE Kept (K TEXT);"));
    const QString data = QStringLiteral("数据库中的数据不能满足该操作的需要");
    const QString gone = tableGoneWords();
    const Error counter(QStringLiteral("key counter CUL_FILECODE is missing"));
    struct Case {
        const char *name;
        Error error;
        bool refused;
        QString words;
    } cases[] = {
        {"a refusal in the program's words", counter, true, data},
        {"a refusal in the operator's words", Error(QStringLiteral("外部资料记录不存在")), true,
         QStringLiteral("外部资料记录不存在")},
        {"a refusal passed on with its code",
         Error(QStringLiteral("初始化信息:") + counter.message(), counter.code(), counter.systemError()), true, data},
        {"a table the schema lacks", raisedBy([&] { checkedTable(c, QStringLiteral("Gone")); }), false, gone},
        {"a column the table lacks", raisedBy([&] { checkedColumn(c, QStringLiteral("Kept"), QStringLiteral("X")); }), false,
         gone},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.error.refused(), t.refused);
        EXPECT_EQ(withCause(QStringLiteral("读取失败！"), t.error).toStdString(),
                  ("读取失败！\n原因：" + t.words).toStdString());
        EXPECT_EQ(failureText(t.error, QStringLiteral("保存失败！")).toStdString(),
                  ("保存失败！\n原因：" + t.words).toStdString());
    }
    // Left for a caller that says a failure by the cause left behind: the refusal's own words.
    qx::clearLastWriteCause();
    const Error missing(QStringLiteral("the number lot 7 is gone"));
    EXPECT_EQ(causeName(qx::lastWriteCause()).toStdString(), data.toStdString());
    qx::clearLastWriteCause();
}

// A journal a commit left over a file that lost its last page: the playback gives the file back
// its length with nothing in that page, and the library's whole read of it finds the hole, so the
// opening is refused as damaged instead of opened to be written into. The same journal over the
// file as the commit left it opens with the state before the commit. Only such an opening reads
// the file whole; one of a file the last commit left does not, with a journal that holds no
// commit beside it or none.
TEST_F(DbEdgesTest, AFilePlayedBackFromItsJournalIsReadWholeBeforeItOpens) {
    {
        Connection grown;
        grown.open(path, QStringLiteral("secret"));
        grown.execScript(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 40) "
                                        "INSERT INTO T SELECT hex(randomblob(400)) FROM c;"));
    }
    const qint64 page = pageSizeOf(path);
    ASSERT_GT(page, 0);
    // The commit changes the first row only: its journal holds the pages before it, not the last.
    runLeavingItsJournal(path, [](Connection &c) { c.execScript(QStringLiteral("UPDATE T SET V = 'new' WHERE V = 'old'")); });
    const QString journal = path + QStringLiteral("-journal");
    const QByteArray left = fileBytes(path), journalBytes = fileBytes(journal);
    ASSERT_FALSE(journalBytes.isEmpty());
    ASSERT_EQ(left.size() % page, 0);
    const auto leave = [&](const QByteArray &file) {
        ASSERT_FALSE(writeFile(QStringLiteral("t.db"), file).isEmpty());
        ASSERT_FALSE(writeFile(QStringLiteral("t.db-journal"), journalBytes).isEmpty());
    };
    const auto firstRow = [&] {
        Connection c;
        c.open(path, QStringLiteral("secret"));
        return Query(c, QStringLiteral("select V from T order by rowid limit 1")).scalar().toString();
    };
    int checked = databasesCheckedWhole();
    leave(left.left(left.size() - page));
    Connection damaged;
    try {
        damaged.open(path, QStringLiteral("secret"));
        ADD_FAILURE() << "a file played back with a page missing was opened";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), SQLITE_CORRUPT);  // a damaged file's code, not a wrong key's
        EXPECT_EQ(withCause(QStringLiteral("打开数据库失败！"), e).toStdString(), "打开数据库失败！\n原因：文件内容已损坏");
    }
    EXPECT_FALSE(damaged.isOpen());
    EXPECT_EQ(databasesCheckedWhole(), ++checked);
    leave(left);
    EXPECT_EQ(firstRow(), QStringLiteral("old"));
    EXPECT_EQ(databasesCheckedWhole(), ++checked);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(firstRow(), QStringLiteral("old"));
    EXPECT_EQ(databasesCheckedWhole(), checked);
    // A journal that holds no page, only the length the file had before its commit added a page:
    // its playback cuts the file back to that length and writes nothing else into it. The file is
    // read whole all the same, and a page lost in its middle refuses it.
    const qint64 pages = left.size() / page;
    ASSERT_GE(pages, 4);
    QByteArray header = QByteArray::fromHex("d9d505f920a163d7");
    for (const quint32 field : {0u, 0u, quint32(pages), 512u, quint32(page)})
        for (int shift = 24; shift >= 0; shift -= 8) header.append(char((field >> shift) & 0xff));
    QByteArray holed = left + left.mid(left.size() - page);
    holed.replace(int(pages / 2 * page), int(page), QByteArray(int(page), '\0'));
    ASSERT_FALSE(writeFile(QStringLiteral("t.db"), holed).isEmpty());
    ASSERT_FALSE(writeFile(QStringLiteral("t.db-journal"), header.leftJustified(4096, '\0')).isEmpty());
    Connection cut;
    try {
        cut.open(path, QStringLiteral("secret"));
        ADD_FAILURE() << "a file cut back by its journal with a page lost was opened";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), SQLITE_CORRUPT);
        EXPECT_EQ(withCause(QStringLiteral("打开数据库失败！"), e).toStdString(), "打开数据库失败！\n原因：文件内容已损坏");
    }
    EXPECT_FALSE(cut.isOpen());
    EXPECT_EQ(databasesCheckedWhole(), ++checked);
    EXPECT_EQ(QFileInfo(path).size(), left.size());
    // A journal the opening finds that holds no commit (zeros where its header would be) is not
    // played back: the file, as the commit wrote it, opens without being read whole.
    ASSERT_FALSE(writeFile(QStringLiteral("t.db"), left).isEmpty());
    ASSERT_FALSE(writeFile(QStringLiteral("t.db-journal"), QByteArray(4096, '\0')).isEmpty());
    EXPECT_EQ(firstRow(), QStringLiteral("new"));
    EXPECT_EQ(databasesCheckedWhole(), checked);
}
