/*
 * Serves the simulated filing pages from an httplib server whose routes are all registered in the
 * constructor. Every route except the log records its request in a shared log under one mutex. The
 * submit route also keeps the form's query field, and requestLog and submissions copy those lists
 * out under the same lock. Listening, binding and stopping are handed to the LocalServer helpers,
 * and the destructor runs stop().
 */
#include "qx/bureau/FilingPages.h"

#include "qx/bureau/LocalServer.h"

#include <QUrl>

#include <mutex>

namespace qx::bureau {

// Splits only on the two-character separator "&&" and drops empty pieces, so "a=1&&&&b=2" gives a
// and b, while "a=1&b=2" gives one key a with value "1&b=2". A piece without '=' becomes a key
// with an empty value, and only the first '=' splits, so "k=x=y" gives k -> "x=y". Decoding
// happens after splitting, so an encoded "%26%26" inside a value does not split it. A repeated key
// keeps its last value, and the map orders keys by QString comparison rather than query order.
std::map<QString, QString> parseFilingQuery(const QString &query) {
    std::map<QString, QString> out;
    for (const QString &pair : query.split(QStringLiteral("&&"), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? pair : pair.left(eq);
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        out[QUrl::fromPercentEncoding(key.toUtf8())] = QUrl::fromPercentEncoding(value.toUtf8());
    }
    return out;
}

namespace {

QString escapeHtml(const QString &s) { return s.toHtmlEscaped(); }

// Only the title is escaped here, so callers must escape whatever they place in the body.
std::string page(const QString &title, const QString &body) {
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + escapeHtml(title) +
            QStringLiteral("</title></head><body>") + body + QStringLiteral("</body></html>"))
        .toStdString();
}

// The raw query of a request target ("/online/levy?a=1&&b=2").
QString rawQuery(const httplib::Request &req) {
    // Reads the query from the raw target instead of httplib's parsed parameters, so its "&&"
    // pairs and percent-encoding reach parseFilingQuery and the log untouched. Gives an empty
    // string when there is no '?'.
    const QString target = QString::fromStdString(req.target);
    const qsizetype q = target.indexOf(QLatin1Char('?'));
    return q < 0 ? QString() : target.mid(q + 1);
}

}  // namespace

// mutex guards log and submissions, and is mutable so the const accessors can lock it. waitMutex,
// wake and stopping are used only by stopLocalServer.
struct FilingPages::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::mutex waitMutex;
    std::condition_variable wake;
    bool stopping = false;
    QStringList log, submissions;

    // Writes "METHOD path query", for example "GET /online/levy rtpId=1&&levyType=2". req.path
    // holds no query, so the query is taken separately from the raw target.
    void record(const httplib::Request &req) {
        std::lock_guard lock(mutex);
        log << QString::fromStdString(req.method) + QLatin1Char(' ') + QString::fromStdString(req.path) +
                   QLatin1Char(' ') + rawQuery(req);
    }
};

// The handlers capture the raw Impl pointer. It stays valid because Impl sits on the heap and the
// destructor stops the server before Impl is freed.
FilingPages::FilingPages() : d_(std::make_unique<Impl>()) {
    Impl *d = d_.get();
    d->server.Get("/online/index", [d](const httplib::Request &req, httplib::Response &res) {
        d->record(req);
        res.set_content(page(QStringLiteral("网上申报"),
                             QStringLiteral("<h1 id=\"title\">网上申报</h1><p>请点击左侧的申报链接，核对申报数据后按"
                                            "“申报提交”。</p>")),
                        "text/html; charset=utf-8");
    });
    // Each decoded pair becomes a row whose cell id is the key. Both key and value come from the
    // URL, so both are escaped. The raw, still-encoded query is echoed in a hidden field, so the
    // submission carries it back unchanged.
    d->server.Get("/online/levy", [d](const httplib::Request &req, httplib::Response &res) {
        d->record(req);
        const QString query = rawQuery(req);
        QString rows;
        for (const auto &[key, value] : parseFilingQuery(query))
            rows += QStringLiteral("<tr><th>%1</th><td id=\"%1\">%2</td></tr>").arg(escapeHtml(key), escapeHtml(value));
        const QString body =
            QStringLiteral("<h1 id=\"title\">申报数据</h1><table>") + rows +
            QStringLiteral("</table><form method=\"post\" action=\"/online/submit\"><input type=\"hidden\" "
                           "name=\"query\" value=\"") +
            escapeHtml(query) +
            QStringLiteral("\"><input type=\"hidden\" name=\"returnCode\" id=\"returnCode\" value=\"000\">"
                           "<button type=\"submit\" id=\"submit\">申报提交</button></form>");
        res.set_content(page(QStringLiteral("申报数据"), body), "text/html; charset=utf-8");
    });
    // Logs the request, then stores the form field "query" under a second, separate lock. A form
    // without that field adds an empty entry.
    d->server.Post("/online/submit", [d](const httplib::Request &req, httplib::Response &res) {
        d->record(req);
        {
            std::lock_guard lock(d->mutex);
            d->submissions << QString::fromStdString(req.get_param_value("query"));
        }
        res.set_content(page(QStringLiteral("申报结果"), QStringLiteral("<h1 id=\"title\">申报成功</h1>")),
                        "text/html; charset=utf-8");
    });
    // The log route does not record itself, so reading the log leaves it unchanged. The trailing
    // newline is added even to an empty log, which then reads as a single "\n".
    d->server.Get("/online/log", [d](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(d->mutex);
        res.set_content((d->log.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString(), "text/plain; charset=utf-8");
    });
}

FilingPages::~FilingPages() { stop(); }

int FilingPages::start(const QString &host, int port) {
    return startLocalServer(d_->server, d_->thread, host, port, "filing pages");
}

void FilingPages::run(const QString &host, int port) {
    bindLocalServer(d_->server, host, port, "filing pages");
    d_->server.listen_after_bind();
}

void FilingPages::stop() { stopLocalServer(d_->server, d_->thread, d_->waitMutex, d_->wake, d_->stopping); }

QStringList FilingPages::requestLog() const {
    std::lock_guard lock(d_->mutex);
    return d_->log;
}

QStringList FilingPages::submissions() const {
    std::lock_guard lock(d_->mutex);
    return d_->submissions;
}

}  // namespace qx::bureau
