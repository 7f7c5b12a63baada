// qx_certgen <program folder> [--ini <QxClient.ini>] [--bureau-dir <folder>]
//
// Makes a fresh development bureau identity: client.cer and server.pfx in the program folder
// (the server.pfx password from [Cipher] ServerPfxPassword of the given settings file, by
// default the program folder's QxClient.ini), bureau.key and bureau.pem in the bureau folder
// (by default the program folder). Development and tests only.
#include "qx/IniFile.h"
#include "qx/certgen/CertGen.h"
#include "qx/cipher/CipherSettings.h"
#include "qx/ReadBounds.h"

#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
    QString folder, ini, bureauDir;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--ini") && i + 1 < argc) {
            ini = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--bureau-dir") && i + 1 < argc) {
            bureauDir = QString::fromLocal8Bit(argv[++i]);
        } else if (folder.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            folder = arg;
        } else {
            std::fprintf(stderr, "usage: qx_certgen <program folder> [--ini <QxClient.ini>] [--bureau-dir <folder>]\n");
            return 2;
        }
    }
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: qx_certgen <program folder> [--ini <QxClient.ini>] [--bureau-dir <folder>]\n");
        return 2;
    }
    if (ini.isEmpty()) ini = folder + QStringLiteral("/QxClient.ini");
    if (bureauDir.isEmpty()) bureauDir = folder;

    qx::IniFile settings;
    const QString missing = QStringLiteral("\x01");
    if (!settings.loadFile(ini, qx::bounds::SettingsFile)) {
        std::fprintf(stderr, "qx_certgen: cannot read %s\n", qPrintable(ini));
        return 1;
    }
    const QString password = settings.value(QLatin1String(qx::cipher::settings::Section),
                                            QLatin1String(qx::cipher::settings::ServerPfxPassword), missing);
    if (password == missing) {
        std::fprintf(stderr, "qx_certgen: [%s] %s is missing from %s\n", qx::cipher::settings::Section,
                     qx::cipher::settings::ServerPfxPassword, qPrintable(ini));
        return 1;
    }
    try {
        const qx::certgen::Identity id = qx::certgen::generateIdentity();
        qx::certgen::writeProgramFolderFiles(id, folder, password.toUtf8());
        qx::certgen::writeBureauFiles(id, bureauDir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
