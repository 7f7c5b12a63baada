#pragma once
// One HTTP POST to the exchange service through the client's HTTP client (qx/Http.h): connect and
// total time-outs from settings, no proxy, no redirects, http and https only, an answer of bounded size.
#include <QByteArray>
#include <QString>

namespace qx::common {

struct HttpOptions {
    int connectTimeoutMs = 15000;
    int timeoutMs = 120000;
    qint64 maxAnswerBytes = 32LL * 1024 * 1024;
    // From QxClient.ini [Exchange] ConnectTimeoutMs, TimeoutMs, MaxAnswerBytes (these defaults
    // when absent).
    static HttpOptions fromSettings();
};

struct HttpAnswer {
    bool ok = false;     // a 2xx status and the whole body received within the limits
    long status = 0;     // the HTTP status, 0 when none arrived
    QByteArray body;
    QString error;       // why it failed (for logs and tests; never shown as is)
    bool timedOut = false;
    bool tooLarge = false;
    QString cause;       // why it failed, in the operator's words (qx::http::failureText)
};

HttpAnswer httpPost(const QString &url, const QByteArray &body, const QByteArray &contentType,
                    const HttpOptions &options);

}  // namespace qx::common
