#pragma once
// The client's HTTP client on libcurl, for every peer it talks to: connect and total time-outs,
// no proxy, no redirects followed, http and https only, answers of bounded size, and a flag that
// stops a transfer at once. libcurl's global set-up runs once, whichever thread asks first.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <utility>

namespace qx::http {

struct Limits {
    int connectTimeoutMs = 2000;
    int timeoutMs = 30000;                // the whole exchange, connection included
    qint64 maxBytes = 16LL * 1024 * 1024;  // the answer's body
};

enum class Failure {
    None,
    NoConnection,  // the peer could not be reached within the connect time-out
    TimedOut,      // connected, but the whole exchange took longer than allowed
    Status,        // an HTTP status outside 2xx
    TooLarge,      // the answer is larger than allowed
    Aborted,       // the stop flag was raised
    Other,         // anything else (bad address, broken transfer, file not writable)
};

struct [[nodiscard]] Result {
    bool ok = false;        // a 2xx status and the whole body received within the limits
    long status = 0;        // the HTTP status, 0 when none arrived
    Failure failure = Failure::Other;
    bool timedOut = false;  // a time-out ended the transfer (while connecting or later)
    QString error;          // for logs and tests; never shown as is
    QByteArray body;        // also for a status outside 2xx; empty for a download into a file
};

// Why a transfer failed, in the operator's words (the cause line of a message); empty for None.
QString failureText(Failure failure, long status = 0);

// Request headers, one "name: value" line each, in order.
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// GET into memory.
Result get(const QString &url, const Limits &limits, const std::atomic<bool> *stop = nullptr);
Result get(const QString &url, const Headers &headers, const Limits &limits, const std::atomic<bool> *stop = nullptr);
// GET into `file`, through "<file>.part" and a rename: on any failure nothing is left behind and
// an earlier file of that name stays as it was.
Result download(const QString &url, const QString &file, const Limits &limits, const std::atomic<bool> *stop = nullptr);
// POST of `body` with the given headers (the content type among them).
Result post(const QString &url, const QByteArray &body, const Headers &headers, const Limits &limits,
            const std::atomic<bool> *stop = nullptr);

// Whether a TCP connection to host:port can be made within `timeoutMs` (closed again at once).
[[nodiscard]] bool canConnect(const QString &host, int port, int timeoutMs);

}  // namespace qx::http
