/*
 * Runs a loopback FTP server on a thread that the constructor starts. serve takes one control
 * connection at a time, and session reads its CRLF-ended lines, keeps each one in commands_ (with
 * the password masked), and answers from its own state: the login, the working folder and at most
 * one passive data listener. The test thread reaches files_ and commands_ only under mutex_, so
 * put and commands work while a session runs. The destructor sets stop_ and shuts down the client
 * and the listener so that the blocked recv and accept return, and only then joins the thread.
 */
#pragma once
// A small FTP server on 127.0.0.1 for the tests: one user, files held in memory, passive mode
// (EPSV and PASV), RETR, SIZE, CWD and PWD; every command it received is kept in order. Data is
// sent in pieces of `chunk` bytes.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

class FtpTestServer {
public:
    FtpTestServer(QString user, QString password) : user_(std::move(user)), password_(std::move(password)) {
        // Port 0 lets the system choose a free port. port_ is set before the thread starts, so
        // port() can be read at once.
        listen_ = listenOn(0, &port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~FtpTestServer() {
        stop_ = true;
        const int client = client_.load();
        // Shutting down the control connection ends readLine's blocked recv, so session returns.
        if (client >= 0) ::shutdown(client, SHUT_RDWR);
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        // With the listener closed, accept in serve fails and the thread returns.
        thread_.join();
    }

    int port() const { return port_; }
    // A file under its full path ("/dir/name").
    void put(const QString &path, const QByteArray &data) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[path] = data;
    }
    QStringList commands() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    // The size of each piece a RETR sends: 2500 bytes with 1024 go out as 1024, 1024 and 452.
    int chunk = 1024;

private:
    // Binds the loopback address only. getsockname reports the port the system picked for port 0.
    static int listenOn(int port, int *bound) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        *bound = ntohs(a.sin_port);
        return fd;
    }
    // MSG_NOSIGNAL keeps a client that has gone from raising SIGPIPE in the test process.
    static void send(int fd, const QByteArray &line) {
        const QByteArray out = line + "\r\n";
        ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
    }
    // Reads one byte at a time so nothing past the newline is taken. Returns false on close or
    // error, and a partial line is dropped.
    [[nodiscard]] static bool readLine(int fd, QByteArray &line) {
        line.clear();
        char c;
        while (::recv(fd, &c, 1, 0) == 1) {
            if (c == '\n') {
                if (line.endsWith('\r')) line.chop(1);
                return true;
            }
            line += c;
        }
        return false;
    }

    void serve() {
        while (!stop_) {
            const int fd = ::accept(listen_, nullptr, nullptr);
            // accept fails once the destructor has closed the listener.
            if (fd < 0) return;
            client_ = fd;
            session(fd);
            client_ = -1;
            ::close(fd);
        }
    }

    void session(int fd) {
        send(fd, "220 test server ready");
        QString cwd, user;
        bool in = false;
        int data = -1;
        QByteArray line;
        while (readLine(fd, line)) {
            const QString text = QString::fromUtf8(line);
            // cmd is the first word in upper case and arg is everything after the first space:
            // "retr a b" gives RETR and "a b".
            const QString cmd = text.section(QLatin1Char(' '), 0, 0).toUpper();
            const QString arg = text.section(QLatin1Char(' '), 1);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                commands_ << (cmd == QLatin1String("PASS") ? QStringLiteral("PASS ***") : text);
            }
            if (cmd == QLatin1String("USER")) {
                user = arg;
                send(fd, "331 password please");
            } else if (cmd == QLatin1String("PASS")) {
                in = user == user_ && arg == password_;
                send(fd, in ? "230 logged in" : "530 login incorrect");
            } else if (!in && cmd != QLatin1String("QUIT")) {
                send(fd, "530 not logged in");
            } else if (cmd == QLatin1String("PWD")) {
                send(fd, "257 \"" + (cwd.isEmpty() ? QByteArray("/") : cwd.toUtf8()) + "\"");
            } else if (cmd == QLatin1String("CWD")) {
                // An empty cwd stands for the root. An absolute argument replaces cwd and "/"
                // empties it, while a relative one is appended: from "/pub", "CWD x" gives
                // "/pub/x".
                cwd = arg.startsWith(QLatin1Char('/')) ? (arg == QLatin1String("/") ? QString() : arg) : cwd + QLatin1Char('/') + arg;
                send(fd, "250 ok");
            } else if (cmd == QLatin1String("TYPE")) {
                send(fd, "200 type set");
            } else if (cmd == QLatin1String("EPSV") || cmd == QLatin1String("PASV")) {
                int p = 0;
                if (data >= 0) ::close(data);  // a transfer the client gave up
                // Each EPSV or PASV opens a fresh listener. PASV gives the port as a high and a
                // low byte: 50000 becomes 195,80.
                data = listenOn(0, &p);
                if (cmd == QLatin1String("EPSV"))
                    send(fd, "229 Entering Extended Passive Mode (|||" + QByteArray::number(p) + "|)");
                else
                    send(fd, "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(p / 256) + "," +
                                 QByteArray::number(p % 256) + ")");
            } else if (cmd == QLatin1String("SIZE") || cmd == QLatin1String("RETR")) {
                QByteArray content;
                bool found = false;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // At the root, "RETR a.txt" looks up "/a.txt", the full path that put stores.
                    const QString path = cwd + QLatin1Char('/') + arg;
                    found = files_.contains(path);
                    content = files_.value(path);
                }
                if (!found) {
                    send(fd, "550 no such file");
                } else if (cmd == QLatin1String("SIZE")) {
                    send(fd, "213 " + QByteArray::number(content.size()));
                } else if (data >= 0) {
                    send(fd, "150 opening data connection");
                    // Blocks until the client connects. The listener is closed after one transfer,
                    // so each RETR needs a new EPSV or PASV.
                    const int conn = ::accept(data, nullptr, nullptr);
                    for (qsizetype at = 0; at < content.size(); at += chunk) {
                        const QByteArray piece = content.mid(at, chunk);
                        ::send(conn, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
                        ::usleep(2000);  // separate pieces on the wire
                    }
                    ::close(conn);
                    ::close(data);
                    data = -1;
                    send(fd, "226 transfer complete");
                } else {
                    send(fd, "425 no data connection");
                }
            } else if (cmd == QLatin1String("QUIT")) {
                send(fd, "221 bye");
                break;
            } else {
                send(fd, "502 not implemented");
            }
        }
        // Closes a passive listener that the session never used.
        if (data >= 0) ::close(data);
    }

    QString user_, password_;
    int listen_ = -1;
    int port_ = 0;
    // stop_ and client_ are atomic because the destructor writes and reads them on the test
    // thread.
    std::atomic<bool> stop_{false};
    std::atomic<int> client_{-1};
    std::thread thread_;
    mutable std::mutex mutex_;
    QMap<QString, QByteArray> files_;
    QStringList commands_;
};
