/*
 * Runs an FTP session on one libcurl easy handle: open checks the address, then performs a
 * body-less request on a folder URL so libcurl connects, logs in and changes into that folder, and
 * get and download then fetch files on the same handle. Server answer lines reach onDebug and body
 * bytes reach onWrite, which feeds a transfer sink; both only queue (kind, bytes) pairs in
 * Impl::pending. After each perform, deliver empties that queue and fires the matching Events
 * callbacks, so handlers never run inside libcurl's callbacks. get and download refuse to run
 * until open has succeeded, and close frees the handle and resets the connection flags.
 */
#include "qx/Ftp.h"
#include "qx/FileUtil.h"

#include "TransferSink.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace qx::ftp {
namespace {

// The kinds of queued events, stored as int in the pending pairs; deliver maps each kind to one
// Events callback.
enum Kind { Connected, LoggedIn, Begin, Packet, End };

// libcurl's global setup runs once per process, however many sessions or threads call prepare.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name or address only: no blanks, no user part, no path.
bool plainHost(const QString &host) {
    // Refusing these characters keeps base() from building a URL whose host part carries a user
    // name, a path, a query or a fragment.
    if (host.isEmpty()) return false;
    for (const QChar c : host)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('?') ||
            c == QLatin1Char('#') || c == QLatin1Char('\\'))
            return false;
    return true;
}

// The folders of a path, each percent-coded; empty parts (doubled or outer "/") are dropped.
QByteArray encodedPath(const QString &path) {
    QByteArray out;
    // Example: "\\a//b c/" splits into "a" and "b c", which are joined as "a/b%20c".
    const QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += QUrl::toPercentEncoding(parts[i]);
    }
    return out;
}

}  // namespace

struct Session::Impl {
    Endpoint endpoint;
    http::Limits limits;
    CURL *curl = nullptr;
    bool connected = false;   // a greeting was reported and no close since
    // Set by a 230 answer; isOpen and open both require it.
    bool loggedIn = false;
    // Pairs each 125 or 150 answer with at most one End, queued on the next 226 or 250.
    bool inTransfer = false;
    // Events raised inside libcurl callbacks wait here for deliver; only Packet uses the count,
    // the others carry 0.
    std::vector<std::pair<int, qint64>> pending;
    transfer::Sink sink;  // where a transfer's body goes
    // libcurl writes its detailed message here; perform clears the first byte before each run so
    // an old message is not reported again.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    QByteArray base() const {
        QString host = endpoint.host.trimmed();
        if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');  // an IPv6 address
        return "ftp://" + host.toUtf8() + ':' + QByteArray::number(endpoint.port) + '/';
    }

    // The server's answers, one line each: the final line of an answer carries its code and a blank.
    static int onDebug(CURL *, curl_infotype type, char *text, size_t size, void *user) {
        auto *self = static_cast<Impl *>(user);
        // Only lines received from the server count, and a line shorter than four bytes cannot
        // hold a code and a blank.
        if (type != CURLINFO_HEADER_IN || size < 4) return 0;
        if (text[3] != ' ') return 0;  // a continued answer ("230-...")
        // Example: "230 Logged in" gives 2*100 + 3*10 + 0 = 230.
        const int code = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
        switch (code) {
        case 220:
            // Connected and LoggedIn are queued once each until close clears the flags, even if
            // the server repeats the answer.
            if (!self->connected) {
                self->connected = true;
                self->pending.emplace_back(Connected, 0);
            }
            break;
        case 230:
            if (!self->loggedIn) {
                self->loggedIn = true;
                self->pending.emplace_back(LoggedIn, 0);
            }
            break;
        case 125:
        case 150:
            self->inTransfer = true;
            self->pending.emplace_back(Begin, 0);
            break;
        case 226:
        case 250:
            // A 250 answer to a folder change comes with no Begin before it, so it queues no End.
            if (self->inTransfer) {
                self->inTransfer = false;
                self->pending.emplace_back(End, 0);
            }
            break;
        default:
            break;
        }
        return 0;
    }

    static size_t onWrite(char *ptr, size_t size, size_t count, void *user) {
        auto *self = static_cast<Impl *>(user);
        // The sink decides how much to accept; returning fewer bytes than were offered makes
        // libcurl stop the transfer with a write error.
        const size_t taken = self->sink.take(ptr, size * count);
        if (taken) self->pending.emplace_back(Packet, qint64(taken));
        return taken;
    }

    void prepare() {
        // The handle and its options are made once and reused by every perform until close, so the
        // connection stays open between calls.
        if (curl) return;
        initCurl();
        curl = curl_easy_init();
        if (!curl) return;
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        // An empty proxy string turns proxy use off, including proxies named in environment
        // variables.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limits.timeoutMs));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
        const QByteArray user = endpoint.user.toUtf8(), password = endpoint.password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());  // copied by libcurl
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // Data connections go to the control connection's host rather than to the address given in
        // the PASV answer.
        curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // the server's answers reach onDebug
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::onDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    }

    http::Result perform(const QByteArray &url, bool nobody, qint64 maxBytes = -1) {
        // Example: with limits.maxBytes 1000, maxBytes 200 gives 200, while -1 or 5000 gives 1000.
        const qint64 bound = maxBytes >= 0 && maxBytes < limits.maxBytes ? maxBytes : limits.maxBytes;
        http::Result r;
        prepare();
        if (!curl) {
            r.error = QStringLiteral("no FTP client");
            return r;
        }
        // Resetting the sink clears the data and flags of the previous transfer; only the file set
        // by download is carried over.
        QFile *file = sink.file;
        sink = transfer::Sink();
        sink.file = file;
        sink.limit = bound;
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bound));
        errorBuffer[0] = 0;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_NOBODY, nobody ? 1L : 0L);
        const CURLcode rc = curl_easy_perform(curl);
        // A transfer cut off before its 226 or 250 would leave this set, and a later answer would
        // then queue an End with no Begin.
        inTransfer = false;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        // A failed write counts as failure even when libcurl reports success.
        if (rc == CURLE_OK && !sink.writeFailed) {
            r.ok = true;
            r.failure = http::Failure::None;
            r.body = std::move(sink.data);
            return r;
        }
        r.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
        // This generic message is set first; the branches below replace it for write failures and
        // size overruns.
        r.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        if (sink.writeFailed) {
            r.failure = http::Failure::Other;
            r.error = QStringLiteral("the file cannot be written");
        } else if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            r.failure = http::Failure::TooLarge;
            r.error = QStringLiteral("the answer is larger than allowed");
        } else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
                   (rc == CURLE_OPERATION_TIMEDOUT && !connected)) {
            r.failure = http::Failure::NoConnection;
        } else if (rc == CURLE_OPERATION_TIMEDOUT) {
            r.failure = http::Failure::TimedOut;
        } else if (rc == CURLE_LOGIN_DENIED || rc == CURLE_REMOTE_FILE_NOT_FOUND || rc == CURLE_REMOTE_ACCESS_DENIED) {
            r.failure = http::Failure::Status;  // the server's answer code is in `status`
        } else {
            r.failure = http::Failure::Other;
        }
        return r;
    }
};

Session::Session(Endpoint endpoint, http::Limits limits, Events events)
    : d_(std::make_unique<Impl>()), events_(std::move(events)) {
    d_->endpoint = std::move(endpoint);
    d_->limits = limits;
}

Session::~Session() { close(); }

// Both the handle and a 230 answer are needed, and close clears both.
bool Session::isOpen() const { return d_->curl && d_->loggedIn; }

void Session::deliver(std::vector<std::pair<int, qint64>> &pending) {
    // The handlers may run further steps of this session; they collect their own events.
    std::vector<std::pair<int, qint64>> events;
    events.swap(pending);
    for (const auto &[kind, bytes] : events) {
        switch (kind) {
        case Connected:
            if (events_.connected) events_.connected();
            break;
        case LoggedIn:
            if (events_.loggedIn) events_.loggedIn();
            break;
        case Begin:
            if (events_.transferBegin) events_.transferBegin();
            break;
        case Packet:
            if (events_.packet) events_.packet(bytes);
            break;
        case End:
            if (events_.transferEnd) events_.transferEnd();
            break;
        default:
            break;
        }
    }
}

bool Session::open(const QString &folder) {
    error_.clear();
    // The host must pass plainHost once trimmed, and the port must lie in 1..65535.
    if (!plainHost(d_->endpoint.host.trimmed()) || d_->endpoint.port <= 0 || d_->endpoint.port > 65535) {
        error_ = QStringLiteral("bad address");
        return false;
    }
    QByteArray url = d_->base();
    const QByteArray path = encodedPath(folder);
    if (!path.isEmpty()) url += path + '/';
    // A folder and no file: libcurl connects, logs in and changes into the folder, nothing more.
    const http::Result r = d_->perform(url, true);
    // A request that succeeds without a 230 answer still fails open, since isOpen requires
    // loggedIn.
    const bool ok = r.ok && d_->loggedIn;
    if (!ok) error_ = r.error.isEmpty() ? QStringLiteral("login refused") : r.error;
    // Events from the attempt are delivered before close, so a failed open can report connected
    // and then disconnected.
    deliver(d_->pending);
    if (!ok) close();
    return ok;
}

http::Result Session::get(const QString &path) { return get(path, -1); }

http::Result Session::get(const QString &path, qint64 maxBytes) {
    http::Result r;
    if (!isOpen()) {
        r.error = QStringLiteral("not connected");
        return r;
    }
    // A maxBytes of -1 falls back to limits.maxBytes inside perform.
    r = d_->perform(d_->base() + encodedPath(path), false, maxBytes);
    deliver(d_->pending);
    return r;
}

http::Result Session::download(const QString &path, const QString &file) {
    http::Result r;
    if (!isOpen()) {
        r.error = QStringLiteral("not connected");
        return r;
    }
    const QString part = file + QStringLiteral(".part");
    (void)QFile::remove(part);  // dropped: the part file is opened truncated below, or that open fails
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        r.error = QStringLiteral("the file cannot be written");
        return r;
    }
    d_->sink.file = &out;
    r = d_->perform(d_->base() + encodedPath(path), false);
    // Cleared at once because out is a local object that ends with this call.
    d_->sink.file = nullptr;
    const bool flushed = out.flush();
    out.close();
    // The flush result matters only when the transfer itself succeeded; otherwise perform's error
    // stands.
    if (r.ok && !flushed) {
        r.ok = false;
        r.failure = http::Failure::Other;
        r.error = QStringLiteral("the file cannot be written");
    }
    // The download is on the disk, under its name, before anyone is told it arrived.
    if (r.ok && (!qx::syncFile(part) || !qx::renameFile(part, file))) {
        r.ok = false;
        r.failure = http::Failure::Other;
        r.error = QStringLiteral("the file cannot be written");
    }
    // dropped: the failure is in the answer; a part file left behind is truncated by the next download
    if (!r.ok) (void)QFile::remove(part);
    deliver(d_->pending);
    return r;
}

void Session::close() {
    // Calling close again, or before any open, does nothing because the handle is null.
    if (!d_->curl) return;
    // Cleaning up sends QUIT on a connection that is still alive, then closes it.
    curl_easy_cleanup(d_->curl);
    d_->curl = nullptr;
    // Events not yet delivered are dropped.
    d_->pending.clear();
    const bool wasConnected = d_->connected;
    d_->connected = d_->loggedIn = false;
    // disconnected fires only if a 220 greeting had been seen since the last close.
    if (wasConnected && events_.disconnected) events_.disconnected();
}

}  // namespace qx::ftp
