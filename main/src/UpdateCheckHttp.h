#pragma once
// The shell's HTTP client on libcurl, for the update host and the taxpayer-initialisation service:
// connect and total time-outs, no proxy, no redirects, http and https only, bounded answers, and
// a flag that stops a transfer at once.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <utility>

namespace qx::main::http {

struct Limits {
    int connectTimeoutMs = 2000;
    int timeoutMs = 30000;
    qint64 maxBytes = 16LL * 1024 * 1024;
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

struct Result {
    bool ok = false;  // a 2xx status and the whole body received within the limits
    long status = 0;
    Failure failure = Failure::Other;
    QString error;    // for logs and tests; never shown as is
    QByteArray body;  // also for a status outside 2xx; empty for a download into a file
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// GET into memory.
Result get(const QString &url, const Limits &limits, const std::atomic<bool> *stop = nullptr);
// GET into `file`, through "<file>.part" and a rename: on any failure nothing is left behind and
// an earlier file of that name stays as it was.
Result download(const QString &url, const QString &file, const Limits &limits, const std::atomic<bool> *stop = nullptr);
// POST of `body` with the given headers.
Result post(const QString &url, const QByteArray &body, const Headers &headers, const Limits &limits,
            const std::atomic<bool> *stop = nullptr);

// Whether a TCP connection to host:port can be made within `timeoutMs` (closed again at once).
bool canConnect(const QString &host, int port, int timeoutMs);

}  // namespace qx::main::http
