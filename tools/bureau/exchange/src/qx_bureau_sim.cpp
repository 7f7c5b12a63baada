// qx_bureau_sim: the bureau's exchange service on 127.0.0.1 for demonstrations.
//
//   qx_bureau_sim [--port N] [--bureau-dir DIR] [--delay-ms N] [--failure CODE:MESSAGE]
//                 [--account USER:PASSWORD] [--no-sample-data]
//
// It signs with DIR/bureau.key and DIR/bureau.pem (the build's development bureau by default);
// the client's program folder must hold the matching client.cer. The client posts to the address
// stored under "serveraddress" in C_SYSPARA (http://127.0.0.1:8080/exchange by default).
// The online filing pages are served beside it on --filing-port (8081 by default), where
// "UPLOADINDEX" and "LEVYPAGE" of C_SYSPARA point.
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/FilingPages.h"
#include "qx/bureau/StopSignals.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/certgen/CertGen.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <thread>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int port = 8080;
    int filingPort = 8081;
    QString bureauDir = QStringLiteral(QX_BUREAU_DIR_DEFAULT);
    int delay = 0;
    QString failure;
    QStringList accounts, noRecords;
    bool sample = true;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--port") && hasValue) {
            port = args[++i].toInt();
        } else if (a == QLatin1String("--filing-port") && hasValue) {
            filingPort = args[++i].toInt();
        } else if (a == QLatin1String("--bureau-dir") && hasValue) {
            bureauDir = args[++i];
        } else if (a == QLatin1String("--delay-ms") && hasValue) {
            delay = args[++i].toInt();
        } else if (a == QLatin1String("--failure") && hasValue) {
            failure = args[++i];
        } else if (a == QLatin1String("--account") && hasValue) {
            accounts << args[++i];
        } else if (a == QLatin1String("--no-records") && hasValue) {
            noRecords << args[++i];
        } else if (a == QLatin1String("--no-sample-data")) {
            sample = false;
        } else {
            std::fprintf(stderr,
                         "usage: qx_bureau_sim [--port N] [--filing-port N] [--bureau-dir DIR] [--delay-ms N] [--failure CODE:MESSAGE]\n"
                         "                     [--account USER:PASSWORD] [--no-records CODE] [--no-sample-data]\n");
            return 2;
        }
    }
    // SIGINT and SIGTERM are taken by a thread of their own, which stops the service.
    const qx::bureau::StopSignals stopSignals;
    try {
        qx::bureau::ExchangeSimulator sim(qx::certgen::Bureau::fromFiles(
            bureauDir + QLatin1String("/") + QLatin1String(qx::certgen::BureauKeyFile),
            bureauDir + QLatin1String("/") + QLatin1String(qx::certgen::BureauCertificateFile)));
        qx::bureau::RealtyExchange realty(sim);
        if (sample) {
            qx::bureau::addSampleData(sim);
            qx::bureau::addNetSyncSampleData(sim);
            qx::bureau::addRealtySampleData(realty);
        }
        for (const QString &acc : accounts) {
            const qsizetype colon = acc.indexOf(QLatin1Char(':'));
            if (colon > 0) sim.setAccount(acc.left(colon), acc.mid(colon + 1));
        }
        for (const QString &code : noRecords) sim.setWithoutRecords(code);
        if (!failure.isEmpty()) {
            const qsizetype colon = failure.indexOf(QLatin1Char(':'));
            sim.setFailure(colon < 0 ? failure : failure.left(colon), colon < 0 ? QString() : failure.mid(colon + 1));
        }
        sim.setDelayMs(delay);
        qx::bureau::FilingPages filing;
        filing.start(QStringLiteral("127.0.0.1"), filingPort);
        std::printf("qx_bureau_sim: online filing pages on http://127.0.0.1:%d/online/index\n", filingPort);
        std::thread waiter([&] {
            stopSignals.wait();
            sim.stop();
        });
        waiter.detach();
        std::printf("qx_bureau_sim: listening on http://127.0.0.1:%d/exchange\n", port);
        std::fflush(stdout);
        sim.run(QStringLiteral("127.0.0.1"), port);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qx_bureau_sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
