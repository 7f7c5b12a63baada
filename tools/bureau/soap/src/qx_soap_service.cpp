// qx_soap_service: the bureau's taxpayer-initialisation web service on 127.0.0.1 for
// demonstrations.
//
//   qx_soap_service [--port N] [--path P] [--taxpayer ID]
//
// Answers the four initialisation operations for the taxpayer (sample data; any taxpayer when none
// is given) at http://127.0.0.1:<port><path> (port 8888, path /services/FiledeskInterfaces by
// default). The client finds it through WEBSERVERCEIP, WEBSERVERCEPORT and WEBSERVERCEURL of
// C_SYSPARA. SIGINT or SIGTERM stops it.
#include "qx/bureau/SoapService.h"
#include "qx/bureau/StopSignals.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int port = 8888;
    QString taxpayer, path;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--port") && hasValue) {
            port = args[++i].toInt();
        } else if (a == QLatin1String("--path") && hasValue) {
            path = args[++i];
        } else if (a == QLatin1String("--taxpayer") && hasValue) {
            taxpayer = args[++i];
        } else {
            std::fprintf(stderr, "usage: qx_soap_service [--port N] [--path P] [--taxpayer ID]\n");
            return 2;
        }
    }
    const qx::bureau::StopSignals stopSignals;
    try {
        qx::bureau::SoapService service(path);
        qx::bureau::addSampleAnswers(service, taxpayer);
        service.start(QStringLiteral("127.0.0.1"), port);
        std::fprintf(stderr, "soap service: %s\n", service.endpoint().toUtf8().constData());
        stopSignals.wait();
        service.stop();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
