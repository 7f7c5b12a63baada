/*
 * Answers GET requests for any path from an in-memory map of path to bytes, filled by setFile or
 * serveFolder, and records each requested path. The map, the request list and the delay share one
 * mutex, because the handler runs on server threads while setters and requests() are called from
 * elsewhere. A second mutex, a condition variable and the stopping flag let stop() cut short
 * answers that are still waiting out their delay. makeZip builds archives for tests through
 * zip::make.
 */
#include "qx/bureau/UpdateHost.h"
#include "qx/bureau/LocalServer.h"

#include "qx/Zip.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qx::bureau {

struct UpdateHost::Data {
    httplib::Server server;
    std::thread thread;
    QString host;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, QByteArray> files;
    QStringList requests;
    int delayMs = 0;
    std::mutex waitMutex;
    std::condition_variable wake;
    bool stopping = false;
};

UpdateHost::UpdateHost() : d_(std::make_unique<Data>()) {
    d_->server.Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
        int delay = 0;
        QByteArray body;
        bool found = false;
        {
            // Body and delay are copied under the lock and the lock is released before waiting, so
            // setFile and requests() are not held up by a delayed answer.
            std::lock_guard lock(d_->mutex);
            d_->requests << QString::fromStdString(req.path);
            delay = d_->delayMs;
            const auto it = d_->files.find(req.path);
            if (it != d_->files.end()) {
                found = true;
                body = it->second;
            }
        }
        if (delay > 0) {
            std::unique_lock lock(d_->waitMutex);
            // The predicate returns at once when stopping is already set. Missing paths wait too,
            // then get 404.
            d_->wake.wait_for(lock, std::chrono::milliseconds(delay), [this] { return d_->stopping; });
        }
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(body.toStdString(), "application/octet-stream");
    });
}

UpdateHost::~UpdateHost() { stop(); }


int UpdateHost::start(const QString &host, int port) {
    d_->host = host;
    {
        std::lock_guard lock(d_->waitMutex);
        // Clearing the flag lets a host restarted after stop() delay its answers again; otherwise
        // every wait would return at once.
        d_->stopping = false;
    }
    d_->port = startLocalServer(d_->server, d_->thread, host, port, "update host");
    return d_->port;
}

void UpdateHost::run(const QString &host, int port) {
    d_->host = host;
    d_->port = bindLocalServer(d_->server, host, port, "update host");
    d_->server.listen_after_bind();
}

void UpdateHost::stop() { stopLocalServer(d_->server, d_->thread, d_->waitMutex, d_->wake, d_->stopping); }

int UpdateHost::port() const { return d_->port; }

QString UpdateHost::hostField() const { return QStringLiteral("%1:%2").arg(d_->host).arg(d_->port); }

void UpdateHost::setFile(const QString &path, const QByteArray &body) {
    std::lock_guard lock(d_->mutex);
    d_->files[path.toStdString()] = body;
}

void UpdateHost::removeFile(const QString &path) {
    std::lock_guard lock(d_->mutex);
    d_->files.erase(path.toStdString());
}

int UpdateHost::serveFolder(const QString &urlPath, const QString &folder) {
    QString prefix = urlPath;
    while (prefix.endsWith('/')) prefix.chop(1);
    int n = 0;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(fi.filePath());
        // Unreadable files are skipped and not counted in the result.
        if (!f.open(QIODevice::ReadOnly)) continue;
        setFile(prefix + '/' + fi.fileName(), f.readAll());
        ++n;
    }
    return n;
}

void UpdateHost::setDelayMs(int ms) {
    std::lock_guard lock(d_->mutex);
    d_->delayMs = ms;
}

QStringList UpdateHost::requests() const {
    std::lock_guard lock(d_->mutex);
    return d_->requests;
}

QByteArray UpdateHost::makeZip(const std::vector<std::pair<QByteArray, QByteArray>> &members) {
    std::vector<zip::Entry> entries;
    entries.reserve(members.size());
    for (const auto &[name, data] : members) entries.push_back({QString::fromUtf8(name), data, false});
    QString why;
    const QByteArray zip = zip::make(entries, 0, &why);
    // An empty archive counts as failure; why carries the reason.
    if (zip.isEmpty()) throw std::runtime_error("update host: " + why.toStdString());
    return zip;
}

}  // namespace qx::bureau
