// qx_update_host: the bureau's update host on 127.0.0.1 for demonstrations.
//
//   qx_update_host --dir DIR [--port N] [--path /update]
//
// Serves every file of DIR (the version list and the packages) under the path. The client's
// UpHostInf row names the host ("127.0.0.1:<port>"), the path and the version list's file name.
// SIGINT or SIGTERM stops it.
#include "qx/bureau/UpdateHost.h"
#include "qx/bureau/StopSignals.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int port = 8081;
    QString dir, path = QStringLiteral("/update");
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--port") && hasValue) {
            port = args[++i].toInt();
        } else if (a == QLatin1String("--dir") && hasValue) {
            dir = args[++i];
        } else if (a == QLatin1String("--path") && hasValue) {
            path = args[++i];
        } else {
            dir.clear();
            break;
        }
    }
    if (dir.isEmpty()) {
        std::fprintf(stderr, "usage: qx_update_host --dir DIR [--port N] [--path /update]\n");
        return 2;
    }
    const qx::bureau::StopSignals stopSignals;
    try {
        qx::bureau::UpdateHost host;
        const int files = host.serveFolder(path, dir);
        host.start(QStringLiteral("127.0.0.1"), port);
        std::fprintf(stderr, "update host: %d files under http://127.0.0.1:%d%s\n", files, port,
                     path.toUtf8().constData());
        stopSignals.wait();
        host.stop();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
