#include "qx/Http.h"
#include "qx/testing/Faults.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace qx;

namespace {

// A small server on 127.0.0.1 and an ephemeral port, answering what each test asks for.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Get("/hello", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("hello " + req.get_header_value("X-Probe"), "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        server_.Get("/moved", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/hello"); });
        server_.Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(5), [this] { return stopping_; });
            res.set_content("late", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string(64 * 1024, 'x'), "application/octet-stream");
        });
        // The same size, sent in chunks with no length announced beforehand.
        server_.Get("/bigchunks", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
                if (offset >= 64 * 1024) {
                    sink.done();
                    return true;
                }
                const std::string piece(4096, 'x');
                return sink.write(piece.data(), piece.size());
            });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path)); }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace

TEST_F(HttpTest, AnswersCarryStatusBodyAndTheRequestHeaders) {
    const http::Result got = http::get(url("/hello"), {{"X-Probe", "42"}}, http::Limits{});
    EXPECT_TRUE(got.ok) << got.error.toStdString();
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.failure, http::Failure::None);
    EXPECT_EQ(got.body, "hello 42");

    const http::Result posted =
        http::post(url("/echo"), "a=1&b=2", {{"Content-Type", "text/plain; charset=GBK"}}, http::Limits{});
    EXPECT_TRUE(posted.ok);
    EXPECT_EQ(posted.body, "text/plain; charset=GBK|a=1&b=2");

    // A status outside 2xx fails, and keeps the peer's explanation.
    const http::Result missing = http::get(url("/missing"), http::Limits{});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.failure, http::Failure::Status);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such page");
}

TEST_F(HttpTest, ARedirectIsNotFollowed) {
    const http::Result r = http::get(url("/moved"), http::Limits{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, http::Failure::Status);
    EXPECT_EQ(r.status, 302);
    EXPECT_FALSE(r.body.startsWith("hello"));
}

// The server answers "late" only after five seconds (or when it stops): a call that waited for it
// would have its answer; one that keeps its time-out has none.
TEST_F(HttpTest, ASlowAnswerTimesOut) {
    const http::Result r = http::get(url("/slow"), http::Limits{1000, 300, 1024});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, http::Failure::TimedOut);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.body.contains("late"));
}

// Each failure of a transfer is said to the operator in words of its own: a time-out is not an
// unreachable server, and a refusal names the status the server answered.
TEST(HttpFailure, EachFailureHasItsOwnWords) {
    const struct {
        http::Failure failure;
        long status;
        const char *text;
    } cases[] = {
        {http::Failure::None, 0, ""},
        {http::Failure::NoConnection, 0, "无法连接到服务器"},
        {http::Failure::TimedOut, 0, "服务器应答超时"},
        {http::Failure::Status, 503, "服务器拒绝了请求（状态503）"},
        {http::Failure::TooLarge, 0, "服务器的应答超过允许的大小"},
        {http::Failure::Aborted, 0, "传输已取消"},
        {http::Failure::Other, 0, "网络传输出错"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(http::failureText(c.failure, c.status), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(HttpTest, AnAnswerBeyondTheLimitIsRefused) {
    for (const char *path : {"/big", "/bigchunks"}) {
        const http::Result r = http::get(url(path), http::Limits{1000, 5000, 1000});
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.failure, http::Failure::TooLarge) << path;
        EXPECT_TRUE(r.body.isEmpty()) << path;
        // Within the limit the same answer arrives whole.
        EXPECT_EQ(http::get(url(path), http::Limits{1000, 5000, 64 * 1024}).body.size(), 64 * 1024) << path;
    }
}

TEST_F(HttpTest, ADownloadLandsWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("got.bin"));
    ASSERT_TRUE(http::download(url("/big"), file, http::Limits{}).ok);
    EXPECT_EQ(QFile(file).size(), 64 * 1024);

    // A refused download leaves the earlier file as it was, and no part behind.
    EXPECT_FALSE(http::download(url("/bigchunks"), file, http::Limits{1000, 5000, 1000}).ok);
    EXPECT_EQ(QFile(file).size(), 64 * 1024);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));

    // A download is on the disk before it is said to have arrived: a sync of its file or of its
    // folder that the disk refuses fails it.
    // (The folder's path is in its file's too: the folder's sync is the second.)
    for (const auto &[refused, occurrence] : {std::pair{file + QStringLiteral(".part"), 0}, std::pair{dir.path() + QLatin1Char('/'), 1}}) {
        SCOPED_TRACE(refused.toStdString());
        const qx::testing::FileFault failing(qx::FileStep::Sync, EIO, refused, -1, occurrence);
        EXPECT_FALSE(http::download(url("/big"), file, http::Limits{}).ok);
        EXPECT_EQ(failing.hits(), 1);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
    }
}

TEST_F(HttpTest, NoPeerMeansNoConnection) {
    EXPECT_TRUE(http::canConnect(QStringLiteral("127.0.0.1"), port_, 1000));
    server_.stop();
    thread_.join();
    EXPECT_FALSE(http::canConnect(QStringLiteral("127.0.0.1"), port_, 1000));
    const http::Result r = http::get(url("/hello"), http::Limits{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, http::Failure::NoConnection);
    EXPECT_EQ(http::get(QString(), http::Limits{}).failure, http::Failure::Other);
}
