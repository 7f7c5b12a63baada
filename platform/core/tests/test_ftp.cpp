// The FTP session against a small FTP server on 127.0.0.1: one login for several transfers, the
// events in order, and the failures (no server, refused login, missing file, answer too large).
#include "qx/Ftp.h"
#include "qx/testing/FtpTestServer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives an FTP session against a local test server and checks what the session reports, using a
// Recorder that turns each session event into a word, kept in order, and sums packet sizes. The
// first test opens one session, makes several transfers through it, and afterwards compares the
// recorded order with the server's command log. The second builds sessions that cannot open and
// checks that nothing passes through them. Limits come from one helper whose byte cap decides
// which transfers count as too large.
struct Recorder {
    QStringList seen;
    qint64 bytes = 0;
    qx::ftp::Events events() {
        qx::ftp::Events e;
        e.connected = [this] { seen << QStringLiteral("connected"); };
        e.loggedIn = [this] { seen << QStringLiteral("loggedIn"); };
        e.transferBegin = [this] { seen << QStringLiteral("begin"); };
        // Packets only add to the byte count, so bytes is the total across every transfer of the
        // session, not one transfer's.
        e.packet = [this](qint64 n) { bytes += n; };
        e.transferEnd = [this] { seen << QStringLiteral("end"); };
        e.disconnected = [this] { seen << QStringLiteral("disconnected"); };
        return e;
    }
};

// The default cap of 1 << 20 is 1048576 bytes; the first test passes 4096 instead, so its
// 5000-byte file exceeds the cap while the 3000-byte one fits.
qx::http::Limits limits(qint64 maxBytes = 1 << 20) {
    qx::http::Limits l;
    l.connectTimeoutMs = 2000;
    l.timeoutMs = 10000;
    l.maxBytes = maxBytes;
    return l;
}

TEST(FtpSession, OneLoginServesEveryTransferAndFailuresLeaveNothingBehind) {
    FtpTestServer server(QStringLiteral("u"), QStringLiteral("p"));
    server.put(QStringLiteral("/d/a.txt"), QByteArray(3000, 'a'));
    server.put(QStringLiteral("/d/big.bin"), QByteArray(5000, 'b'));
    QTemporaryDir dir;
    Recorder rec;
    {
        qx::ftp::Session s({QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p")},
                           limits(4096), rec.events());
        ASSERT_TRUE(s.open(QStringLiteral("d")));
        const qx::http::Result a = s.get(QStringLiteral("d/a.txt"));
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.body, QByteArray(3000, 'a'));
        // Checked right after the first get because later transfers keep adding to the same total.
        EXPECT_EQ(rec.bytes, 3000);

        const qx::http::Result missing = s.get(QStringLiteral("d/none.txt"));
        EXPECT_FALSE(missing.ok);
        // A missing file comes back as a status failure carrying the server's 550 reply.
        EXPECT_EQ(missing.failure, qx::http::Failure::Status);
        EXPECT_EQ(missing.status, 550);

        const QString file = dir.filePath(QStringLiteral("big.bin"));
        const qx::http::Result big = s.download(QStringLiteral("d/big.bin"), file);
        EXPECT_FALSE(big.ok);
        EXPECT_EQ(big.failure, qx::http::Failure::TooLarge);
        // Neither the target nor its .part name may remain after a too-large download.
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));

        // The session still works after the failures.
        const QString small = dir.filePath(QStringLiteral("a.txt"));
        EXPECT_TRUE(s.download(QStringLiteral("d/a.txt"), small).ok);
        EXPECT_EQ(QFileInfo(small).size(), 3000);
    }
    // These checks run after the closing brace ends the session, which is where disconnected is
    // recorded; one loggedIn and one USER command show every transfer reused the single login.
    EXPECT_EQ(rec.seen.first(), QStringLiteral("connected"));
    EXPECT_EQ(rec.seen.at(1), QStringLiteral("loggedIn"));
    EXPECT_EQ(rec.seen.last(), QStringLiteral("disconnected"));
    EXPECT_EQ(rec.seen.count(QStringLiteral("loggedIn")), 1);
    EXPECT_EQ(server.commands().filter(QStringLiteral("USER")).size(), 1);
}

TEST(FtpSession, NoServerOrARefusedLoginOpensNothing) {
    FtpTestServer server(QStringLiteral("u"), QStringLiteral("p"));
    const int port = server.port();
    struct Case {
        const char *what;
        QString host, password;
        int port;
        QStringList events;
    };
    // A port nobody listens on: the test server's, once it is gone.
    int closedPort = 0;
    {
        // The server is gone at the closing brace, so nothing listens on its port any more.
        FtpTestServer gone(QStringLiteral("u"), QStringLiteral("p"));
        closedPort = gone.port();
    }
    const Case cases[] = {
        {"refused login", QStringLiteral("127.0.0.1"), QStringLiteral("wrong"), port,
         {QStringLiteral("connected"), QStringLiteral("disconnected")}},
        {"nobody listens", QStringLiteral("127.0.0.1"), QStringLiteral("p"), closedPort, {}},
        {"not a host name", QStringLiteral("127.0.0.1/x"), QStringLiteral("p"), port, {}},
    };
    for (const Case &c : cases) {
        Recorder rec;
        qx::ftp::Session s({c.host, c.port, QStringLiteral("u"), c.password}, limits(), rec.events());
        EXPECT_FALSE(s.open()) << c.what;
        EXPECT_FALSE(s.isOpen()) << c.what;
        EXPECT_FALSE(s.get(QStringLiteral("x")).ok) << c.what;
        s.close();
        // A refused login still reached the server, so it reports connected then disconnected;
        // with no connection there are no events at all, even after close.
        EXPECT_EQ(rec.seen, c.events) << c.what;
    }
}

}  // namespace
