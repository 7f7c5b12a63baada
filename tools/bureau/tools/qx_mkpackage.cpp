// qx_mkpackage: writes a signed bureau package for a taxpayer.
//
//   qx_mkpackage --description <file.json> --out <folder> --bureau-dir <dir> [--line-breaks]
//   qx_mkpackage --sample <taxpayer> --out <folder> --bureau-dir <dir>
//                [--version <v> | --version-from <program folder>] [--name <file name>] [--line-breaks]
//
// --bureau-dir holds the bureau's key and certificate (bureau.key, bureau.pem) that qx_certgen
// writes beside the build. The sample's number-range file carries the program version of
// --version, or of CurrentVersion.ini in --version-from (empty when that file is missing).
#include "qx/IniFile.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/ReadBounds.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <exception>

namespace {
int usage() {
    std::fputs("usage: qx_mkpackage --description <file.json> --out <folder> --bureau-dir <dir> [--line-breaks]\n"
               "       qx_mkpackage --sample <taxpayer> --out <folder> --bureau-dir <dir>\n"
               "                    [--version <v> | --version-from <program folder>] [--name <file>] [--line-breaks]\n",
               stderr);
    return 2;
}
}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString description, sample, out, bureauDir, version, versionFrom, name;
    bool lineBreaks = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto next = [&](QString &target) {
            if (i + 1 >= args.size()) return false;
            target = args[++i];
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--description")) ok = next(description);
        else if (a == QLatin1String("--sample")) ok = next(sample);
        else if (a == QLatin1String("--out")) ok = next(out);
        else if (a == QLatin1String("--bureau-dir")) ok = next(bureauDir);
        else if (a == QLatin1String("--version")) ok = next(version);
        else if (a == QLatin1String("--version-from")) ok = next(versionFrom);
        else if (a == QLatin1String("--name")) ok = next(name);
        else if (a == QLatin1String("--line-breaks")) lineBreaks = true;
        else ok = false;
        if (!ok) return usage();
    }
    if (out.isEmpty() || bureauDir.isEmpty() || description.isEmpty() == sample.isEmpty()) return usage();
    try {
        qx::bureau::PackageDescription d;
        if (!description.isEmpty()) {
            QFile f(description);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "qx_mkpackage: %s cannot be read\n", qPrintable(description));
                return 1;
            }
            d = qx::bureau::descriptionFromJson(f.readAll());
        } else {
            if (!versionFrom.isEmpty()) {
                qx::IniFile ini;
                const QString path = versionFrom + QStringLiteral("/CurrentVersion.ini");
                if (QFileInfo(path).isFile() && ini.loadFile(path, qx::bounds::VersionFile))
                    version = ini.value(QStringLiteral("CurrentVersion"), QStringLiteral("value")).trimmed();
            }
            d = qx::bureau::sampleDescription(sample, version, QDateTime::currentDateTime());
            qx::bureau::addHandWrittenLot(d);
        }
        if (!name.isEmpty()) d.fileName = name;
        const QString path = qx::bureau::writePackage(d, qx::bureau::bureauFromFolder(bureauDir), out, lineBreaks);
        std::printf("%s\n", qPrintable(path));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qx_mkpackage: %s\n", e.what());
        return 1;
    }
}
