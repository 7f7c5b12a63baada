/*
 * Performs HTTP GET and POST requests, downloads to a file, and probes whether a TCP port accepts
 * connections, all through libcurl's easy interface. Get, post and download each call transfer,
 * which builds one handle, has commonOptions apply the shared settings and limits, and lets
 * perform map curl's outcome onto a Result and a Failure. A Sink gathers the answer body, in
 * memory or into an open QFile, and checks it against the size limit. An optional atomic stop flag
 * is polled during the transfer and ends it as Aborted. Download writes to a ".part" file and
 * gives it its final name only once the body is flushed, synced and complete.
 */
#include "qx/Http.h"
#include "qx/FileUtil.h"

#include "TransferSink.h"

#include <QFile>

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace qx::http {
namespace {

// call_once makes curl_global_init run once per process, before the first handle exists; every
// path that calls curl_easy_init calls this first.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using transfer::Sink;

// curl treats a return different from size * count as a write error and ends the transfer, so the
// Sink's answer decides whether the body keeps flowing.
size_t writeBody(char *ptr, size_t size, size_t count, void *user) {
    return static_cast<Sink *>(user)->take(ptr, size * count);
}

// A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which perform reports as
// Failure::Aborted; with a null flag the transfer is never stopped.
int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto *stop = static_cast<const std::atomic<bool> *>(user);
    return stop && stop->load() ? 1 : 0;
}

// These deleters let unique_ptr release the handle and the header list on every return path.
struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Options every transfer shares.
void commonOptions(CURL *curl, const QByteArray &address, const Limits &limits, Sink &sink,
                   const std::atomic<bool> *stop, char *errorBuffer) {
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx answer comes back as a Status failure carrying its
    // body.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
    // Timeouts must work without signals, because transfers may run on threads other than the main
    // one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limits.timeoutMs));
    // curl refuses an announced length above maxBytes itself; transfer gives the Sink the same
    // limit, and perform treats a refusal from either one as TooLarge.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Progress reporting must be switched on, or curl never calls the callback and the stop flag
    // goes unchecked.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, stop);
    // curl writes its message into this buffer, so the buffer must stay valid until perform
    // returns; transfer keeps it on its own stack.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

// The status is read even when the transfer fails. A connect time of 0 on a timeout means no
// connection was ever made, so that case counts as NoConnection rather than TimedOut. Only
// CURLE_OK with a 2xx status sets ok. For example, a 404 gives failure Status, error "HTTP status
// 404", and the peer's body.
Result perform(CURL *curl, Sink &sink, const char *errorBuffer) {
    Result r;
    const CURLcode rc = curl_easy_perform(curl);
    r.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    if (rc == CURLE_OK) {
        if (r.status < 200 || r.status > 299) {
            r.failure = Failure::Status;
            r.error = QStringLiteral("HTTP status %1").arg(r.status);
            r.body = std::move(sink.data);  // the peer's explanation, such as a SOAP fault
            return r;
        }
        r.ok = true;
        r.failure = Failure::None;
        r.body = std::move(sink.data);
        return r;
    }
    // curl's own detailed message is preferred; when curl wrote none, the generic text for the
    // code is used instead.
    r.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    // Either the Sink's flag or curl's size check marks an oversized answer. The flag is tested
    // first, whatever code curl returned.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        r.failure = Failure::TooLarge;
        r.error = QStringLiteral("the answer is larger than allowed");
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        r.failure = Failure::Aborted;
    } else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
               (rc == CURLE_OPERATION_TIMEDOUT && connectTime == 0)) {
        r.failure = Failure::NoConnection;
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        r.failure = Failure::TimedOut;
    } else {
        r.failure = Failure::Other;
    }
    return r;
}

}  // namespace

// Only the Status case uses status. A value outside the enum falls through to an empty text, the
// same as None.
QString failureText(Failure failure, long status) {
    switch (failure) {
    case Failure::None: return {};
    case Failure::NoConnection: return QStringLiteral("无法连接到服务器");
    case Failure::TimedOut: return QStringLiteral("服务器应答超时");
    case Failure::Status: return QStringLiteral("服务器拒绝了请求（状态%1）").arg(status);
    case Failure::TooLarge: return QStringLiteral("服务器的应答超过允许的大小");
    case Failure::Aborted: return QStringLiteral("传输已取消");
    case Failure::Other: return QStringLiteral("网络传输出错");
    }
    return {};
}

namespace {

// Shared by get, post and download. An empty URL returns before curl is initialized, carrying only
// an error text.
Result transfer(const QString &url, const QByteArray *postBody, const Headers &headers, QFile *file,
                const Limits &limits, const std::atomic<bool> *stop) {
    Result failed;
    if (url.isEmpty()) {
        failed.error = QStringLiteral("no address");
        return failed;
    }
    initCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        failed.error = QStringLiteral("no HTTP client");
        return failed;
    }
    Sink sink;
    sink.file = file;
    sink.limit = limits.maxBytes;
    // Zeroing the buffer lets perform tell whether curl wrote a message: curl wrote one exactly
    // when the first byte is nonzero.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    commonOptions(curl.get(), address, limits, sink, stop, errorBuffer);

    // Each header becomes a "Name: value" line. curl reads this list during the transfer, so the
    // unique_ptr keeps it alive until perform has returned.
    std::unique_ptr<curl_slist, ListDeleter> list;
    curl_slist *raw = nullptr;
    for (const auto &[name, value] : headers) {
        const QByteArray line = name + ": " + value;
        raw = curl_slist_append(raw, line.constData());
    }
    // An empty "Expect:" drops the 100-continue header curl adds to POSTs, so the body goes out
    // without waiting for an interim answer.
    if (postBody) raw = curl_slist_append(raw, "Expect:");
    list.reset(raw);
    if (raw) curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, raw);
    if (postBody) {
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        // curl sends the caller's bytes without copying them, so body must live until the transfer
        // ends. The explicit size also sends any NUL bytes inside the body.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
    } else {
        curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    }
    Result r = perform(curl.get(), sink, errorBuffer);
    // A failed write into the file overrides whatever perform decided, even a 2xx answer.
    if (sink.writeFailed) {
        r.ok = false;
        r.failure = Failure::Other;
        r.error = QStringLiteral("the file cannot be written");
    }
    return r;
}

}  // namespace

// Without a file, the body comes back in Result::body, subject to maxBytes.
Result get(const QString &url, const Limits &limits, const std::atomic<bool> *stop) {
    return transfer(url, nullptr, {}, nullptr, limits, stop);
}

Result get(const QString &url, const Headers &headers, const Limits &limits, const std::atomic<bool> *stop) {
    return transfer(url, nullptr, headers, nullptr, limits, stop);
}

// The final name only ever appears for a complete, synced body. Every failure removes the ".part"
// file.
Result download(const QString &url, const QString &file, const Limits &limits, const std::atomic<bool> *stop) {
    const QString part = file + QStringLiteral(".part");
    (void)QFile::remove(part);  // dropped: the part file is opened truncated below, or that open fails
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Result r;
        r.error = QStringLiteral("the file cannot be written");
        return r;
    }
    Result r = transfer(url, nullptr, {}, &out, limits, stop);
    // Flushing before close is what reveals a write error still waiting in QFile's buffer.
    const bool flushed = out.flush();
    out.close();
    if (r.ok && !flushed) {
        r.ok = false;
        r.failure = Failure::Other;
        r.error = QStringLiteral("the file cannot be written");
    }
    if (!r.ok) {
        // dropped: the failure is in the answer; a part file left is truncated by the next download
        (void)QFile::remove(part);
        return r;
    }
    // The download is on the disk, under its name, before anyone is told it arrived.
    if (!qx::syncFile(part) || !qx::renameFile(part, file)) {
        // dropped: the failure is in the answer; a part file left is truncated by the next download
        (void)QFile::remove(part);
        r.ok = false;
        r.failure = Failure::Other;
        r.error = QStringLiteral("the file cannot be written");
    }
    return r;
}

Result post(const QString &url, const QByteArray &body, const Headers &headers, const Limits &limits,
            const std::atomic<bool> *stop) {
    return transfer(url, &body, headers, nullptr, limits, stop);
}

bool canConnect(const QString &host, int port, int timeoutMs) {
    const QString h = host.trimmed();
    if (h.isEmpty() || port <= 0 || port > 65535) return false;
    for (const QChar c : h)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('?') ||
            c == QLatin1Char('#'))
            return false;
    initCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return false;
    const QByteArray address = QStringLiteral("http://%1:%2/").arg(h).arg(port).toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, long(timeoutMs));
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

}  // namespace qx::http
