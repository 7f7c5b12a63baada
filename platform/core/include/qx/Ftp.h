#pragma once
// An FTP client session on libcurl: one control connection, logged in once and kept for the
// transfers that follow, with connect and total time-outs, no proxy, passive mode and answers of
// bounded size. The session reports what happens on the wire as events: the connection made, the
// login accepted, a transfer begun, each piece of data received, a transfer ended, and the
// connection closed. Events of one step are handed over in order when that step has returned, so
// a handler may start the next transfer of the same session itself.
#include "qx/Http.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qx::ftp {

struct Events {
    std::function<void()> connected;         // the server greeted the connection
    std::function<void()> loggedIn;          // the server accepted user and password
    std::function<void()> transferBegin;     // the server opened a data transfer
    std::function<void(qint64)> packet;      // a piece of data of that many bytes arrived
    std::function<void()> transferEnd;       // the server reported the transfer complete
    std::function<void()> disconnected;      // the control connection was closed
};

struct Endpoint {
    QString host;
    int port = 21;
    QString user;
    QString password;
};

class Session {
public:
    Session(Endpoint endpoint, http::Limits limits, Events events);
    // Closes the connection (reporting it) when still open.
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Connects and logs in, changing into `folder` ("" or "/" for the start folder). False when
    // the server cannot be reached or refuses the login.
    [[nodiscard]] bool open(const QString &folder = QString());
    // Fetches the file `path` (relative to the start folder, "/" between folders) into memory.
    http::Result get(const QString &path);
    // The same, bounded by `maxBytes` for this transfer (when smaller than the session's bound):
    // a short file such as a list is not read up to the bound of a package.
    http::Result get(const QString &path, qint64 maxBytes);
    // Fetches `path` into `file`, through "<file>.part" and a rename: on a failure nothing is left.
    http::Result download(const QString &path, const QString &file);
    // Sends QUIT and closes the connection; reports it when it was open.
    void close();

    bool isOpen() const;
    QString lastError() const { return error_; }

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
    Events events_;
    QString error_;
    void deliver(std::vector<std::pair<int, qint64>> &pending);
};

}  // namespace qx::ftp
