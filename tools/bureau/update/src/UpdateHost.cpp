#include "qx/bureau/UpdateHost.h"
#include "qx/bureau/LocalServer.h"

#include <httplib.h>
#include <zip.h>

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
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *za = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!za) {
        if (target) zip_source_free(target);
        throw std::runtime_error("update host: the archive cannot be made");
    }
    zip_source_keep(target);
    for (const auto &[name, data] : members) {
        zip_source_t *s = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        if (!s || zip_file_add(za, name.constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            if (s) zip_source_free(s);
            zip_discard(za);
            zip_source_free(target);
            throw std::runtime_error("update host: a member cannot be added");
        }
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(target);
        throw std::runtime_error("update host: the archive cannot be written");
    }
    zip_stat_t st;
    zip_stat_init(&st);
    QByteArray out;
    if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        out.resize(qsizetype(st.size));
        if (zip_source_read(target, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    if (out.isEmpty()) throw std::runtime_error("update host: the archive cannot be read back");
    return out;
}

}  // namespace qx::bureau
