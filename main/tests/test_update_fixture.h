#pragma once
// The update check's test fixture: the update host on 127.0.0.1, the installed version, the
// backup folder, and what the thread said, shared by the suites of both editions.
#include "qx/testing/Support.h"
#include "MainFixture.h"

#include "qx/bureau/UpdateHost.h"
#include "qx/Settings.h"
#include "qx/main/UpdateCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using qx::bureau::UpdateHost;
using namespace qx::main;

namespace {

// A port on 127.0.0.1 that is bound but never listens: connecting to it is refused, and no other
// process can take it while the test runs.
struct ClosedPort {
    ClosedPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~ClosedPort() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

// Waits until `condition` holds, however long that takes (qx::testing::waitUntil).
void waitFor(const std::function<bool()> &condition) { qx::testing::waitUntil(condition); }

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The log's texts without their time stamps.
[[maybe_unused]] QStringList logTexts(const QString &folder) {
    QStringList out;
    for (const QString &line : QString::fromUtf8(readAll(updateLogPath(folder))).split('\n', Qt::SkipEmptyParts))
        out << line.mid(20);  // "yyyy-mm-dd hh:nn:ss:" is 20 characters
    return out;
}

QByteArray goodPackage() {
    return UpdateHost::makeZip({{"QxClient", "new program"}, {"cll/", ""}, {"cll/a.cll", "template"}});
}

// What the thread said, received on the test's thread.
struct Observed {
    QString label;
    QStringList cover, memo;
    int withoutUpdate = 0, updateMessages = 0;
};

}  // namespace

class UpdateCheckTest : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        port = host.start();
        backupRoot = std::make_unique<QTemporaryDir>();
        setInstalled(QStringLiteral("3309"));
        setHostRow(host.hostField());
        exec(dm->AC_CON(), QStringLiteral("insert into BkupInfo (BackupPath) values (:P)"),
             {{QStringLiteral("P"), backupRoot->path()}});
    }
    void TearDown() override {
        host.stop();
        MainFixture::TearDown();
    }

    void setInstalled(const QString &version) {
        QFile f(folder->file(QStringLiteral("CurrentVersion.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[CurrentVersion]\nvalue=" + version.toUtf8() + "\n");
    }
    void setHostRow(const QString &hostField) {
        exec(dm->AC_CON(), QStringLiteral("delete from UpHostInf"));
        exec(dm->AC_CON(), QStringLiteral("insert into UpHostInf (FtpHost,FtpPath,FtpFile) values (:H,'/update','ver.txt')"),
             {{QStringLiteral("H"), hostField}});
    }
    void serveList(const QByteArray &list) { host.setFile(QStringLiteral("/update/ver.txt"), list); }

    // Runs one check to its end and delivers what it said.
    bool runCheck(Observed &seen) {
        QObject receiver;
        UpdateCheckThread check;
        QObject::connect(&check, &UpdateCheckThread::versionLabelReady, &receiver, [&](const QString &s) { seen.label = s; }, Qt::QueuedConnection);
        QObject::connect(&check, &UpdateCheckThread::coverText, &receiver, [&](const QString &s) { seen.cover << s; }, Qt::QueuedConnection);
        QObject::connect(&check, &UpdateCheckThread::progressLine, &receiver, [&](const QString &s) { seen.memo << s; }, Qt::QueuedConnection);
        QObject::connect(&check, &UpdateCheckThread::finishedWithoutUpdate, &receiver, [&] { ++seen.withoutUpdate; }, Qt::QueuedConnection);
        QObject::connect(&check, &UpdateCheckThread::updateMessage, &receiver, [&] { ++seen.updateMessages; }, Qt::QueuedConnection);
        check.start();
        check.wait();
        QCoreApplication::processEvents();
        return check.updateSent();
    }

    QString backupTarget() const { return backupRoot->path() + '/' + QFileInfo(folder->path()).fileName(); }
    QString download(const QString &name) const { return folder->file(QStringLiteral("download/") + name); }

    UpdateHost host;
    int port = 0;
    std::unique_ptr<QTemporaryDir> backupRoot;
};
