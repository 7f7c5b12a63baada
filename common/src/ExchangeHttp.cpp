/*
 * Posts a body to an HTTP or HTTPS address through libcurl and keeps the answer in memory, up to a
 * byte cap. HttpOptions::fromSettings reads the timeouts and the cap from the "Exchange" settings
 * section. httpPost creates one easy handle per call and frees it before returning. It answers
 * with the status, a flag for a timeout or an over-large answer, and an error text. The body is
 * filled only when the transfer succeeded with a 2xx status.
 */
#include "qx/common/ExchangeHttp.h"

#include "qx/Settings.h"

#include <curl/curl.h>

#include <mutex>

namespace qx::common {
namespace {

const QString Section = QStringLiteral("Exchange");

// Collects the answer body for writeBody; tooLarge records that the cap, not the network, stopped
// the transfer.
struct Sink {
    QByteArray data;
    qint64 limit = 0;
    bool tooLarge = false;
};

// libcurl write callback. Returning 0 instead of n makes libcurl abort the transfer with an error.
// With limit 100, 90 bytes held and a chunk of 20, 110 > 100 refuses the chunk.
size_t writeBody(char *ptr, size_t size, size_t count, void *user) {
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    if (sink->data.size() + qint64(n) > sink->limit) {
        sink->tooLarge = true;
        return 0;  // stops the transfer
    }
    sink->data.append(ptr, qsizetype(n));
    return n;
}

// curl_global_init runs at most once per process, whichever thread calls first.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// A missing, zero or negative setting keeps the default. MaxAnswerBytes is read as a 64-bit
// number, and text that is no number also keeps the default.
HttpOptions HttpOptions::fromSettings() {
    HttpOptions o;
    const int connect = qx::Settings::intValue(Section, QStringLiteral("ConnectTimeoutMs"), o.connectTimeoutMs);
    const int total = qx::Settings::intValue(Section, QStringLiteral("TimeoutMs"), o.timeoutMs);
    if (connect > 0) o.connectTimeoutMs = connect;
    if (total > 0) o.timeoutMs = total;
    bool ok = false;
    const qint64 max = qx::Settings::value(Section, QStringLiteral("MaxAnswerBytes")).toLongLong(&ok);
    if (ok && max > 0) o.maxAnswerBytes = max;
    return o;
}

HttpAnswer httpPost(const QString &url, const QByteArray &body, const QByteArray &contentType,
                    const HttpOptions &options) {
    HttpAnswer answer;
    if (url.isEmpty()) {
        answer.error = QStringLiteral("no address");
        return answer;
    }
    initCurl();
    CURL *curl = curl_easy_init();
    if (!curl) {
        answer.error = QStringLiteral("no HTTP client");
        return answer;
    }
    Sink sink;
    sink.limit = options.maxAnswerBytes;
    // The address and header bytes live in locals until curl_easy_cleanup. CURLOPT_POSTFIELDS does
    // not copy `body`, which the caller holds through curl_easy_perform.
    const QByteArray address = url.toUtf8();
    const QByteArray typeHeader = "Content-Type: " + contentType;
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, typeHeader.constData());
    // An empty "Expect:" drops the 100-continue header libcurl adds to larger POSTs, so the body
    // is sent without waiting.
    headers = curl_slist_append(headers, "Expect:");
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx answer fails the status check below.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
    // Needed when timeouts are used in a multi-threaded program, so that libcurl's name lookup
    // raises no signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.timeoutMs));
    // Refuses early when the server declares a larger Content-Length; writeBody catches bodies
    // sent without one.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxAnswerBytes));
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(curl);
    // Read even after a failure; it stays 0 when no answer arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    // An abort by writeBody surfaces as a write error, so the sink's flag decides tooLarge in that
    // case.
    answer.tooLarge = sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED;
    answer.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    if (rc != CURLE_OK) {
        answer.error = answer.tooLarge ? QStringLiteral("the answer is larger than allowed")
                                       : QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        return answer;
    }
    // For example, 404 gives "HTTP status 404" and the received body is dropped.
    if (answer.status < 200 || answer.status > 299) {
        answer.error = QStringLiteral("HTTP status %1").arg(answer.status);
        return answer;
    }
    answer.body = std::move(sink.data);
    answer.ok = true;
    return answer;
}

}  // namespace qx::common
