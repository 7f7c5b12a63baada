#pragma once
// The life of the bureau's test servers on cpp-httplib: bind on 127.0.0.1 (an ephemeral port
// when 0), listen on a thread of their own or in the caller, and stop, waking any answer that is
// being delayed.
#include <QString>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace qx::bureau {

// Binds `server`; answers the port. `what` names the server in the error.
inline int bindLocalServer(httplib::Server &server, const QString &host, int port, const std::string &what) {
    const QByteArray h = host.toUtf8();
    if (port == 0) {
        const int bound = server.bind_to_any_port(h.constData());
        if (bound <= 0) throw std::runtime_error(what + ": cannot listen on " + h.toStdString());
        return bound;
    }
    if (!server.bind_to_port(h.constData(), port))
        throw std::runtime_error(what + ": cannot listen on port " + std::to_string(port));
    return port;
}

// Binds and listens on `thread`; answers the port once the server runs, so a stop that follows at
// once is never lost.
inline int startLocalServer(httplib::Server &server, std::thread &thread, const QString &host, int port,
                            const std::string &what) {
    const int bound = bindLocalServer(server, host, port, what);
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

// Marks the server stopping (delayed answers wake and give up), stops it and joins its thread.
inline void stopLocalServer(httplib::Server &server, std::thread &thread, std::mutex &waitMutex,
                            std::condition_variable &wake, bool &stopping) {
    {
        std::lock_guard lock(waitMutex);
        stopping = true;
    }
    wake.notify_all();
    server.stop();
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

}  // namespace qx::bureau
