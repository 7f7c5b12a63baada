#pragma once
// The bureau's update host, simulated on 127.0.0.1 for tests and demonstrations: it answers GET
// requests with the files it was given (the version list and the update packages), byte for byte.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace qx::bureau {

class UpdateHost {
public:
    UpdateHost();
    ~UpdateHost();
    UpdateHost(const UpdateHost &) = delete;
    UpdateHost &operator=(const UpdateHost &) = delete;

    // Listens on host (an ephemeral port when port is 0) on a thread of its own; answers the port.
    // Throws std::runtime_error when it cannot listen.
    int start(const QString &host = QStringLiteral("127.0.0.1"), int port = 0);
    // Blocks until stop() (the standalone program).
    void run(const QString &host, int port);
    void stop();
    int port() const;
    // What the client's update settings name as the host: "127.0.0.1:<port>".
    QString hostField() const;

    // Serves `body` at the absolute path `path` ("/update/ver.txt").
    void setFile(const QString &path, const QByteArray &body);
    void removeFile(const QString &path);
    // Serves every file of `folder` (not its sub-folders) under `urlPath` ("/update").
    int serveFolder(const QString &urlPath, const QString &folder);
    // Every answer waits this long first (stop() ends the wait).
    void setDelayMs(int ms);
    // Paths asked for, in order.
    QStringList requests() const;

    // A zip archive of the members as they stand (names are written as given, also "../x").
    static QByteArray makeZip(const std::vector<std::pair<QByteArray, QByteArray>> &members);

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

}  // namespace qx::bureau
