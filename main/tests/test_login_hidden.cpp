// The login window's passages that no screen reaches: FILEDESK.ini, the older month choice, and
// the FTP handlers fed by a libcurl session against a local FTP server.
#include "qx/testing/FtpTestServer.h"
#include "MainFixture.h"

#include "qx/Gbk.h"
#include "qx/Zip.h"
#include "qx/main/UpdateCheck.h"
#include "qx/testing/Faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <optional>

using namespace qx::main;

namespace {

void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

}  // namespace

using LoginHiddenTest = MainFixture;

TEST_F(LoginHiddenTest, ConfigDataFallsBackToItsDefaults) {
    struct Case {
        const char *what;
        std::optional<QByteArray> file;  // none: no FILEDESK.ini
        double qzd;
        int sblx, xwlq, hjlx;
    };
    const QString all = QStringLiteral("[CONFIGDATA]\r\n起征点=2000.5\r\n企业所得税申报类型=2\r\n是否小型微利企业=1\r\n汇缴企业类型=3\r\n");
    const Case cases[] = {
        {"written on Windows (GBK)", qx::gbk::encode(all), 2000.5, 2, 1, 3},
        {"missing file", std::nullopt, 1600, 0, 0, 1},
        {"UTF-8, blanks around values", QStringLiteral("[CONFIGDATA]\n起征点 = 800 \n汇缴企业类型= 2\n").toUtf8(), 800, 0, 0, 2},
        {"missing keys", qx::gbk::encode(QStringLiteral("[CONFIGDATA]\r\n是否小型微利企业=1\r\n")), 1600, 0, 1, 1},
        {"another section", qx::gbk::encode(QStringLiteral("[OTHER]\r\n起征点=3000\r\n企业所得税申报类型=2\r\n")), 1600, 0, 0, 1},
        {"not numbers", qx::gbk::encode(QStringLiteral("[CONFIGDATA]\r\n起征点=abc\r\n企业所得税申报类型=2x\r\n"
                                                       "是否小型微利企业=\r\n汇缴企业类型=1.5\r\n")),
         1600, 0, 0, 1},
        {"not finite", qx::gbk::encode(QStringLiteral("[CONFIGDATA]\r\n起征点=inf\r\n企业所得税申报类型=99999999999\r\n")),
         1600, 0, 0, 1},
        // bound held: main/src/login/LoginHidden.cpp:PGetConfigData
        {"as large as an INI file is read", qx::testing::paddedTo(qx::gbk::encode(all), 1024 * 1024), 2000.5, 2, 1, 3},
        {"one byte larger", qx::testing::paddedTo(qx::gbk::encode(all), 1024 * 1024 + 1), 1600, 0, 0, 1},
    };
    const QString path = qx::programPath(QStringLiteral("FILEDESK.ini"));
    for (const Case &c : cases) {
        QFile::remove(path);
        if (c.file) writeFile(path, *c.file);
        login->PGetConfigData();
        EXPECT_DOUBLE_EQ(login->QZD, c.qzd) << c.what;
        EXPECT_EQ(login->QYSDSSBLX, c.sblx) << c.what;
        EXPECT_EQ(login->SFXXWLQY, c.xwlq) << c.what;
        EXPECT_EQ(login->HJQYLX, c.hjlx) << c.what;
    }
}

TEST_F(LoginHiddenTest, MonthUpDownTurnsTheYear) {
    // The older month choice stays hidden.
    EXPECT_TRUE(login->udDate->isHidden());
    EXPECT_TRUE(login->edtYear->isHidden());
    struct Case {
        const char *year;
        int month, to;
        const char *expectYear, *expectMonth;
    };
    const Case cases[] = {
        {"2008", 12, 13, "2009", "01"},
        {"2008", 1, 0, "2007", "12"},
        {"2008", 5, 6, "2008", "06"},
        {"09", 1, 0, "08", "12"},
    };
    for (const Case &c : cases) {
        login->edtYear->setText(QString::fromLatin1(c.year));
        {
            const QSignalBlocker block(login->udDate);
            login->udDate->setValue(c.month);
        }
        login->udDate->setValue(c.to);  // as the arrows change it
        EXPECT_EQ(login->edtYear->text(), QString::fromLatin1(c.expectYear)) << c.year << "/" << c.to;
        EXPECT_EQ(login->edtMonth->text(), QString::fromLatin1(c.expectMonth)) << c.year << "/" << c.to;
        EXPECT_EQ(login->udDate->value(), QString::fromLatin1(c.expectMonth).toInt());
    }
}

class FtpUpdateTest : public MainFixture {
protected:
    FtpUpdateTest() : MainFixture(qx::testing::ClientSetup().withVersion(QStringLiteral("3309"))) {}
    void SetUp() override {
        MainFixture::SetUp();
        // The server answers at once; a loaded machine may take longer than the program's short
        // connection limit to get through the greeting and the login. What bounds a session here
        // is the server's answers, and CTest's limit a session that hangs.
        connectLimit.emplace(QStringLiteral("Update"), QStringLiteral("ConnectTimeoutMs"), QStringLiteral("300000"));
        server = std::make_unique<FtpTestServer>(QStringLiteral("upd"), QStringLiteral("pw"));
        writeFile(qx::programPath(QStringLiteral("QxRenew.exe")), "#!/bin/sh\n");
        // A package of a few kilobytes that do not compress: several pieces on the wire.
        QTemporaryDir work;
        const QString member = work.filePath(QStringLiteral("QX_Main.dll"));
        QByteArray content;
        quint32 x = 12345;
        for (int i = 0; i < 6000; ++i) {
            x = x * 1103515245u + 12345u;
            content += char(x >> 24);
        }
        writeFile(member, content);
        const QString zip = work.filePath(QStringLiteral("p.zip"));
        ASSERT_TRUE(qx::zip::writeFiles({member}, zip));
        QFile z(zip);
        ASSERT_TRUE(z.open(QIODevice::ReadOnly));
        package = z.readAll();
        login->startFtpUpdater = [this](const QString &path) {
            started << path;
            return true;
        };
    }
    void TearDown() override {
        server.reset();
        connectLimit.reset();
        MainFixture::TearDown();
    }
    void describe(const QString &version, const QString &packageName) {
        server->put(QStringLiteral("/upd/ver.ini"),
                    qx::gbk::encode(QStringLiteral("[NewVersion]\r\nver=%1\r\n[UpdateRarName]\r\nRnam=%2\r\n")
                                        .arg(version, packageName)));
    }
    TfrmMain::FtpUpdateSource source(const QString &password = QStringLiteral("pw")) {
        TfrmMain::FtpUpdateSource s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server->port();
        s.user = QStringLiteral("upd");
        s.password = password;
        s.path = QStringLiteral("upd");
        s.descriptionFile = QStringLiteral("ver.ini");
        return s;
    }
    QStringList memo() const { return login->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // The window of a session that logged in, received `transfers` files and then said `said`
    // before it closed: a refusal follows the session's progress, it does not take its place.
    static QStringList progressThen(int transfers, const QString &said) {
        QStringList lines{QStringLiteral("已连接！"), QStringLiteral("登录成功！")};
        for (int i = 0; i < transfers; ++i) lines << QStringLiteral("开始接收") << QStringLiteral("接收完毕");
        return lines << said.split(QLatin1Char('\n')) << QStringLiteral("断开连接！");
    }
    int canUpdate() { return scalar(QStringLiteral("select CanUpdate from UpStatus")).toInt(); }
    QString downloaded(const QString &name) { return qx::programPath(QStringLiteral("download/") + name); }

    std::optional<qx::testing::ScopedSetting> connectLimit;
    std::unique_ptr<FtpTestServer> server;
    QByteArray package;
    QStringList started;
};

TEST_F(FtpUpdateTest, HandlersFollowTheSessionAndStartTheUpdater) {
    describe(QStringLiteral("3310"), QStringLiteral("pkg3310.zip"));
    server->put(QStringLiteral("/upd/pkg3310.zip"), package);
    EXPECT_EQ(canUpdate(), 0);

    EXPECT_TRUE(login->PFtpUpdate(source()));
    EXPECT_EQ(memo(), (QStringList{QStringLiteral("已连接！"), QStringLiteral("登录成功！"), QStringLiteral("开始接收"),
                                   QStringLiteral("接收完毕"), QStringLiteral("开始接收"), QStringLiteral("接收完毕"),
                                   QStringLiteral("断开连接！")}));
    // Twenty per piece received: at least one piece of the description and several of the package.
    EXPECT_GE(login->s, 20 * 3);
    EXPECT_EQ(login->s % 20, 0);
    QFile got(downloaded(QStringLiteral("pkg3310.zip")));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), package);
    EXPECT_EQ(canUpdate(), 1);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].endsWith(QStringLiteral("/QxRenew.exe"))) << started[0].toStdString();
    // One login serves both transfers.
    EXPECT_EQ(server->commands().filter(QStringLiteral("USER")).size(), 1);
}

TEST_F(FtpUpdateTest, NothingIsInstalledWithoutALoginANewerVersionOrASoundPackage) {
    struct Case {
        const char *what;
        QString password, version, name;
        QByteArray served;
        QStringList memo;
    };
    const QString connected = QStringLiteral("已连接！"), loggedIn = QStringLiteral("登录成功！"),
                  begin = QStringLiteral("开始接收"), end = QStringLiteral("接收完毕"),
                  closed = QStringLiteral("断开连接！");
    const Case cases[] = {
        {"wrong password", QStringLiteral("bad"), QStringLiteral("3310"), QStringLiteral("p.zip"), package,
         {connected, closed}},
        {"same version", QStringLiteral("pw"), QStringLiteral("3309"), QStringLiteral("p.zip"), package,
         {connected, loggedIn, begin, end, closed}},
        {"name leaves the folder", QStringLiteral("pw"), QStringLiteral("3310"), QStringLiteral("../p.zip"), package,
         {connected, loggedIn, begin, end, closed}},
        {"not a zip", QStringLiteral("pw"), QStringLiteral("3310"), QStringLiteral("p.zip"), QByteArray(3000, 'x'),
         {connected, loggedIn, begin, end, begin, end, closed}},
        // A description beyond the 64 KiB of a list is not read to its end: nothing follows it.
        {"description beyond the list bound", QStringLiteral("pw"), QStringLiteral("3310"),
         QStringLiteral("p.zip") + QString(70000, QLatin1Char(' ')), package, {connected, loggedIn, closed}},
    };
    for (const Case &c : cases) {
        login->Memo1->clear();
        describe(c.version, c.name);
        server->put(QStringLiteral("/upd/p.zip"), c.served);
        server->put(QStringLiteral("/p.zip"), c.served);
        EXPECT_FALSE(login->PFtpUpdate(source(c.password))) << c.what;
        EXPECT_EQ(memo(), c.memo) << c.what;
        EXPECT_FALSE(QFile::exists(downloaded(QStringLiteral("p.zip")))) << c.what;
        EXPECT_FALSE(QFile::exists(qx::programPath(QStringLiteral("p.zip")))) << c.what;
        EXPECT_EQ(canUpdate(), 0) << c.what;
        EXPECT_TRUE(started.isEmpty()) << c.what;
    }
}

// A package refused by its check that cannot be taken out of the download folder is said, with its
// cause, on the window and in the update log; the updater is not started.
TEST_F(FtpUpdateTest, ARefusedPackageThatCannotBeRemovedIsSaid) {
    describe(QStringLiteral("3310"), QStringLiteral("p.zip"));
    server->put(QStringLiteral("/upd/p.zip"), QByteArray(3000, 'x'));
    {
        // The removal is the package's second rename step: the download's own rename into place comes first.
        qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, QStringLiteral("download/p.zip"), -1, 1);
        EXPECT_FALSE(login->PFtpUpdate(source()));
        EXPECT_EQ(refused.hits(), 1);
    }
    const QString said = QStringLiteral("升级包不能删除:p.zip\n原因：没有写入权限");
    EXPECT_EQ(memo(), progressThen(2, said));
    QFile log(updateLogPath(qx::programFolder()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(said));
    EXPECT_EQ(canUpdate(), 0);
    EXPECT_TRUE(started.isEmpty());
}

// A download folder that cannot be made is said with its cause, on the window and as one line of
// the update log; no package is asked for and the updater is not started. That holds as well for a
// folder made whose sync into the program folder was refused and which could not be taken back:
// it is there, and still no folder a package may be put in.
TEST_F(FtpUpdateTest, ADownloadFolderThatCannotBeMadeIsSaid) {
    describe(QStringLiteral("3310"), QStringLiteral("pkg3310.zip"));
    server->put(QStringLiteral("/upd/pkg3310.zip"), package);
    const QString folder = qx::programPath(QStringLiteral("download"));
    const QString programFolder = qx::programFolder() + QLatin1Char('/');
    struct Case {
        const char *what;
        std::function<int(qx::FileStep, const QString &)> refuse;
        QString cause;
        bool left;  // the folder stays on the disk
    };
    const Case cases[] = {
        {"its making refused", [](qx::FileStep step, const QString &path) {
             return step == qx::FileStep::Write && path.endsWith(QStringLiteral("/download")) ? ENOSPC : 0;
         }, QStringLiteral("磁盘空间不足"), false},
        {"its sync refused and it cannot be removed", [&](qx::FileStep step, const QString &path) {
             if (step == qx::FileStep::Sync && path == programFolder) return EIO;
             return step == qx::FileStep::Remove && path.endsWith(QStringLiteral("/download")) ? EACCES : 0;
         }, QStringLiteral("磁盘读写错误"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(!QFile::exists(updateLogPath(qx::programFolder())) || QFile::remove(updateLogPath(qx::programFolder())));
        login->Memo1->clear();
        const qsizetype asked = server->commands().size();
        int refusals = 0;
        qx::setFileFaultHook([&](qx::FileStep step, const QString &path) {
            const int error = c.refuse(step, path);
            refusals += error != 0;
            return error;
        });
        const bool ran = login->PFtpUpdate(source());
        qx::setFileFaultHook({});
        EXPECT_FALSE(ran);
        EXPECT_GE(refusals, 1);
        const QString said = QStringLiteral("下载文件夹不能创建:") + folder + QStringLiteral("\n原因：") + c.cause;
        EXPECT_EQ(memo(), progressThen(1, said));
        QFile log(updateLogPath(qx::programFolder()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList logged = lines.filter(QStringLiteral("下载文件夹不能创建"));
        ASSERT_EQ(logged.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(logged[0].endsWith(QString(said).replace(QLatin1Char('\n'), QLatin1Char(' ')))) << logged[0].toStdString();
        EXPECT_TRUE(server->commands().mid(asked).filter(QStringLiteral("pkg3310.zip")).isEmpty())
            << server->commands().join('|').toStdString();
        EXPECT_EQ(QFileInfo::exists(folder), c.left);
        EXPECT_FALSE(QFileInfo::exists(downloaded(QStringLiteral("pkg3310.zip"))));
        EXPECT_EQ(canUpdate(), 0);
        EXPECT_TRUE(started.isEmpty());
    }
}

// An installed version that cannot be read offers no update: the refusal is said with its cause on
// the window, and in the update log as one line of its own.
TEST_F(FtpUpdateTest, AnInstalledVersionThatCannotBeReadIsOneLineOfTheLog) {
    describe(QStringLiteral("3310"), QStringLiteral("p.zip"));
    server->put(QStringLiteral("/upd/p.zip"), package);
    writeFile(qx::programPath(QStringLiteral("CurrentVersion.ini")), "[CurrentVersion]\r\nvalue=3309\r\n");
    {
        qx::testing::FileFault failing(qx::FileStep::Read, EIO, QStringLiteral("CurrentVersion.ini"));
        EXPECT_FALSE(login->PFtpUpdate(source()));
        EXPECT_GE(failing.hits(), 1);
    }
    const QString words = QStringLiteral("版本文件【CurrentVersion.ini】不能读取！");
    EXPECT_EQ(memo(), progressThen(1, words + QStringLiteral("\n原因：磁盘读写错误")));
    QFile log(updateLogPath(qx::programFolder()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList said = lines.filter(words);
    ASSERT_EQ(said.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said[0].contains(words + QStringLiteral(" 原因："))) << said[0].toStdString();
    const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:"));
    for (const QString &line : lines) EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
    EXPECT_FALSE(QFile::exists(downloaded(QStringLiteral("p.zip"))));
    EXPECT_TRUE(started.isEmpty());
}

// A sound package whose update state the database refuses to record starts no updater, and the
// refusal is said with its cause, on the window and in the update log.
TEST_F(FtpUpdateTest, AnUpdateStateThatCannotBeRecordedIsSaid) {
    describe(QStringLiteral("3310"), QStringLiteral("pkg3310.zip"));
    server->put(QStringLiteral("/upd/pkg3310.zip"), package);
    {
        const qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update UpStatus set CanUpdate"));
        EXPECT_FALSE(login->PFtpUpdate(source()));
        EXPECT_EQ(full.hits(), 1);
    }
    const QString said = QStringLiteral("升级状态不能保存\n原因：磁盘空间不足");
    EXPECT_EQ(memo(), progressThen(2, said));
    QFile log(updateLogPath(qx::programFolder()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(said));
    EXPECT_EQ(canUpdate(), 0);
    EXPECT_TRUE(started.isEmpty());
}
