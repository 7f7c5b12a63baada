// Every cause a database file can give, met once at each place the operator meets it: the start
// of the program, the login window's opening of the main database, the taxpayer's choice that
// opens his invoice database, and the login's record of the operator, a save. The operator reads
// the place's words and the cause in his own words, never a code alone or a library's text.
#include "../MainFixture.h"

#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/testing/Faults.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/Support.h"

#include <QFile>
#include <QProcess>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace cause_words {

const QString kTaxpayer = QStringLiteral("T4");

// Where a cause can be met: where the file is opened (what the file is, whether it is there), or
// where it is written (what the medium refuses).
enum Meets { AtOpening = 1, AtWriting = 2 };

struct Place;

// One cause: how it is brought about on a database file, for the life of what `bring` answers,
// and the words the operator must read for it.
struct Cause {
    const char *name;
    const char *words;
    int meets;
    // Brought about on the file itself, so that a program started beside the test meets it too.
    bool onTheFile;
    std::function<std::shared_ptr<void>(const Place &, const QString &file, const QString &key)> bring;
};

// One place: the words its failure begins with, the database file it meets and what the operator
// is shown there.
struct Place {
    const char *name;
    QString words;
    Meets meets;
    bool inThisProcess;      // false: a program started for the case
    bool findsMissingFile;   // false: a file that is not there is no failure here
    QString statement;       // the write a fault of the medium strikes (empty: every statement)
    std::function<QString()> file;
    std::function<QString()> key;
    std::function<QStringList()> act;
};

// The file's bytes, put back when the answer goes.
std::shared_ptr<void> keptBytes(const QString &file) {
    QFile f(file);
    const bool there = f.open(QIODevice::ReadOnly);
    const QByteArray bytes = there ? f.readAll() : QByteArray();
    f.close();
    return std::shared_ptr<void>(nullptr, [file, bytes, there](void *) {
        QFile back(file);
        if (!there) {
            EXPECT_TRUE(!back.exists() || back.remove());
            return;
        }
        EXPECT_TRUE(back.open(QIODevice::WriteOnly | QIODevice::Truncate) && back.write(bytes) == bytes.size());
    });
}

std::shared_ptr<void> replaced(const QString &file, const QByteArray &bytes) {
    auto kept = keptBytes(file);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    return kept;
}

QByteArray bytesOf(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both kinds of holding alike: a fault injected for the life of the answer.
template <class Fault, class... Args>
std::shared_ptr<void> injected(Args &&...args) {
    return std::make_shared<Fault>(std::forward<Args>(args)...);
}

const std::vector<Cause> &databaseFileCauses() {
    static const std::vector<Cause> all{
        {"a key that does not open the file", "密码不能打开该文件", AtOpening, true,
         [](const Place &, const QString &file, const QString &key) {
             auto kept = keptBytes(file);
             qx::db::Connection c;
             c.open(file, key);
             c.execScript(QStringLiteral("PRAGMA rekey='another key'"));
             return kept;
         }},
        {"a file that is no database", "该文件不是本程序的数据库或已损坏", AtOpening, true,
         [](const Place &, const QString &file, const QString &) {
             return replaced(file, "this file is no database\n");
         }},
        {"an empty file", "文件是空的", AtOpening, true,
         [](const Place &, const QString &file, const QString &) { return replaced(file, QByteArray("")); }},
        {"a file cut short", "文件内容已损坏", AtOpening, true,
         [](const Place &, const QString &file, const QString &) {
             const QByteArray bytes = bytesOf(file);
             return replaced(file, bytes.left(bytes.size() / 2 + 100));
         }},
        {"a missing file", "文件不存在", AtOpening, true,
         [](const Place &, const QString &file, const QString &) {
             auto kept = keptBytes(file);
             EXPECT_TRUE(QFile::remove(file));
             return kept;
         }},
        {"a read-only medium", "介质只读，不能写入", AtOpening | AtWriting, false,
         [](const Place &p, const QString &file, const QString &) -> std::shared_ptr<void> {
             if (p.meets == AtOpening) return injected<qx::testing::FileFault>(qx::FileStep::Open, EROFS, QFileInfo(file).fileName());
             return injected<qx::testing::DatabaseFault>(qx::testing::DatabaseFault::ReadOnlyMedium, p.statement);
         }},
        // Another program holds the file: at an opening a real lock that keeps every reader out,
        // at a write the write refused as the lock refuses it.
        {"a file another program holds", "文件被其他程序占用", AtOpening | AtWriting, true,
         [](const Place &p, const QString &file, const QString &key) -> std::shared_ptr<void> {
             if (p.meets == AtWriting)
                 return injected<qx::testing::DatabaseFault>(qx::testing::DatabaseFault::Locked, p.statement);
             auto holder = std::make_shared<qx::db::Connection>();
             holder->open(file, key);
             holder->execScript(QStringLiteral("BEGIN EXCLUSIVE"));
             return holder;
         }},
        {"a full disk", "磁盘空间不足", AtWriting, false,
         [](const Place &p, const QString &, const QString &) {
             return injected<qx::testing::DatabaseFault>(qx::testing::DatabaseFault::DiskFull, p.statement);
         }},
    };
    return all;
}

// A database's or a library's own text: two Latin words in a row.
bool hasForeignText(const QString &message) {
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}[\\s,:;]+[A-Za-z]{2,}"));
    return words.match(message).hasMatch();
}

class CauseWords : public InvoicingTaxpayerFixture {
protected:
    CauseWords() : InvoicingTaxpayerFixture(kTaxpayer, QStringLiteral("四号发票企业"), QStringLiteral("pw4")) {}
    // A login window as the program starts it, with its connections closed, so that the place
    // opens its database anew.
    void freshWindow() {
        closeAllConnections();
        qx::main::clearTerminationRequest();
        newLoginWindow();
        mainFrm->hide();
        dialogs.clear();
    }

    std::vector<Place> places() {
        const auto taxdb = [] { return qx::common::taxdbPath(); };
        const auto taxdbKey = [] { return qx::common::taxdbKey(); };
        const auto invoice = [this] { return invoicePath(); };
        const auto invoiceKey = [] { return qx::common::invoiceDbKey(); };
        return {
            // The program started on a folder of its own: its main database.
            {"the start", QStringLiteral("--数据库联结错误!--"), AtOpening, false, true, QString(),
             [this] { return started_->filePath(QStringLiteral("DB/taxdb.db")); }, taxdbKey,
             [this] { return startedMessages(); }},
            {"the login window's opening", QStringLiteral("--数据库联结错误!--"), AtOpening, true, true, QString(), taxdb,
             taxdbKey,
             [this] {
                 login->PSetDB();
                 return dialogs.messages();
             }},
            // A taxpayer without his file is a taxpayer without invoices: no failure.
            {"the taxpayer's choice", QStringLiteral("该纳税人的发票数据读取失败！"), AtOpening, true, false, QString(),
             invoice, invoiceKey,
             [this] {
                 login->Sel_TID();
                 const QSignalBlocker quiet(login->cxComboBox1);
                 login->cxComboBox1->setCurrentIndex(login->cxComboBox1->findText(kTaxpayer));
                 login->cxComboBox1Change();
                 return dialogs.messages();
             }},
            // The login's record of the operator: the save the login makes.
            {"the login's record of the operator", QStringLiteral("登录用户记录失败！"), AtWriting, true, true,
             QStringLiteral("CN_LASTLOGINUSER"), invoice, invoiceKey,
             [this] {
                 login->Sel_TID();
                 {
                     const QSignalBlocker quiet(login->cxComboBox1);
                     login->cxComboBox1->setCurrentIndex(login->cxComboBox1->findText(kTaxpayer));
                 }
                 typeCredentials(QStringLiteral("001"), QStringLiteral("secret"));
                 login->RzBitBtn1Click();
                 return dialogs.messages();
             }},
        };
    }

    // The messages the program started on its own folder showed before it ended.
    QStringList startedMessages() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QX_HOME"), started_->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QX_STARTUP_TRACE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QX_EXIT_AFTER_LOGIN_SHOWN"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qx::testing::distDir() + QStringLiteral("/QxClient"), {});
        if (!p.waitForFinished(-1)) ADD_FAILURE() << "the program did not start";
        // Each message is traced as "message [<title> | <icon>] <text>", its text up to the next trace line.
        const QString trace = QString::fromUtf8(p.readAllStandardError());
        QStringList shown;
        static const QRegularExpression message(QStringLiteral("message \\[[^\\]]*\\] ([^\\n]*(?:\\n原因：[^\\n]*)?)"));
        for (auto it = message.globalMatch(trace); it.hasNext();) shown << it.next().captured(1);
        return shown;
    }

    // A copy of the program folder's settings and databases for a program started on it.
    void copyFolder() {
        started_.emplace();
        ASSERT_TRUE(QFile::copy(folder->file(QStringLiteral("QxClient.ini")), started_->filePath(QStringLiteral("QxClient.ini"))));
        ASSERT_TRUE(qx::testing::copyTree(folder->file(QStringLiteral("DB")), started_->filePath(QStringLiteral("DB"))));
    }

    std::optional<QTemporaryDir> started_;
};

}  // namespace cause_words

using cause_words::CauseWords;

TEST_F(CauseWords, EveryCauseOfADatabaseFileIsSaidInTheOperatorsWordsWhereverItIsMet) {
    const qx::testing::ScopedSetting quickBusy(QStringLiteral("Database"), QStringLiteral("BusyTimeoutMs"),
                                               QStringLiteral("200"));
    std::set<std::string> met;
    using cause_words::Cause;
    using cause_words::Place;
    using cause_words::databaseFileCauses;
    for (const Place &place : places()) {
        SCOPED_TRACE(place.name);
        for (const Cause &cause : databaseFileCauses()) {
            if (!(cause.meets & place.meets)) continue;
            if (!place.inThisProcess && !cause.onTheFile) continue;  // an injected fault stays in this process
            if (!place.findsMissingFile && QByteArray(cause.name) == "a missing file") continue;
            SCOPED_TRACE(cause.name);
            if (!place.inThisProcess) copyFolder();
            freshWindow();
            QStringList shown;
            {
                const std::shared_ptr<void> broken = cause.bring(place, place.file(), place.key());
                shown = place.act();
            }
            met.insert(cause.name);
            const QString expected = place.words + QStringLiteral("\n原因：") + QString::fromUtf8(cause.words);
            EXPECT_TRUE(shown.contains(expected))
                << "expected \"" << expected.toStdString() << "\", shown: " << shown.join(QStringLiteral(" | ")).toStdString();
            for (const QString &m : shown) EXPECT_FALSE(cause_words::hasForeignText(m)) << m.toStdString();
            started_.reset();
        }
    }
    // Every cause was met somewhere.
    EXPECT_EQ(met.size(), databaseFileCauses().size());
}
