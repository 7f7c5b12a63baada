/*
 * Posts a request body through the shared HTTP layer with bounds taken from the Exchange settings
 * section, and turns the layer's result into the exchange's own answer record.
 */
#include "qx/common/ExchangeHttp.h"

#include "qx/Http.h"
#include "qx/Settings.h"

namespace qx::common {
namespace {

const QString Section = QStringLiteral("Exchange");

}  // namespace

HttpOptions HttpOptions::fromSettings() {
    HttpOptions o;
    const int connect = qx::Settings::intValue(Section, QStringLiteral("ConnectTimeoutMs"), o.connectTimeoutMs);
    const int total = qx::Settings::intValue(Section, QStringLiteral("TimeoutMs"), o.timeoutMs);
    // Only a positive setting replaces the default already in o; zero or a negative number leaves
    // the default.
    if (connect > 0) o.connectTimeoutMs = connect;
    if (total > 0) o.timeoutMs = total;
    bool ok = false;
    // The byte bound is read as text, so it can go past an int; text that is not a number leaves
    // ok false and keeps the default.
    const qint64 max = qx::Settings::value(Section, QStringLiteral("MaxAnswerBytes")).toLongLong(&ok);
    if (ok && max > 0) o.maxAnswerBytes = max;
    return o;
}

HttpAnswer httpPost(const QString &url, const QByteArray &body, const QByteArray &contentType,
                    const HttpOptions &options) {
    const qx::http::Result r =
        qx::http::post(url, body, {{QByteArrayLiteral("Content-Type"), contentType}},
                       {options.connectTimeoutMs, options.timeoutMs, options.maxAnswerBytes});
    HttpAnswer answer;
    answer.ok = r.ok;
    answer.status = r.status;
    answer.error = r.error;
    answer.timedOut = r.timedOut;
    answer.tooLarge = r.failure == qx::http::Failure::TooLarge;
    if (!r.ok) answer.cause = qx::http::failureText(r.failure, r.status);
    if (r.ok) answer.body = r.body;  // the exchange reads no body of a refused request
    return answer;
}

}  // namespace qx::common
