#pragma once
// The bureau's online filing pages, simulated on 127.0.0.1: the start page, the filing page of one
// declaration (it shows the query it was opened with and offers the submit button "申报提交"),
// the submission, and a log of every request.
//
//   GET  /online/index            start page
//   GET  /online/levy?<query>     filing page; the query's pairs are separated by "&&" and
//                                  percent-encoded: rtpId, levyType, rtnId, cellPath, levyYear,
//                                  levyMonth, CurrentVersion
//   POST /online/submit           the page's form; answers the page "申报成功"
//   GET  /online/log              one line per request: method, path and raw query
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace qx::bureau {

// The pairs of a filing query ("a=1&&b=2"), values percent-decoded.
std::map<QString, QString> parseFilingQuery(const QString &query);

class FilingPages {
public:
    FilingPages();
    ~FilingPages();
    FilingPages(const FilingPages &) = delete;
    FilingPages &operator=(const FilingPages &) = delete;

    // Listens on a thread of its own; port 0 picks a free one. Answers the port.
    int start(const QString &host = QStringLiteral("127.0.0.1"), int port = 0);
    // Listens in the caller until stop().
    void run(const QString &host, int port);
    void stop();

    // The requests so far, as /online/log lists them.
    QStringList requestLog() const;
    // The queries of the submissions so far.
    QStringList submissions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qx::bureau
