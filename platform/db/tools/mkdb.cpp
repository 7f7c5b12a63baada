// Makes a fresh encrypted database from a schema script, keyed by a password from the settings
// file: qx_mkdb <database> <schema.sql> <settings.ini> <section> <key>. The key derivation rounds are
// the section's KdfIterations when the settings file names them, the library's default otherwise.
#include "qx/IniFile.h"
#include "qx/db/Db.h"
#include "qx/db/KeyDerivation.h"
#include "qx/ReadBounds.h"

#include <QFile>
#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: qx_mkdb <database> <schema.sql> <settings.ini> <section> <key>\n");
        return 2;
    }
    const QString dbPath = QString::fromLocal8Bit(argv[1]);
    QFile schema(QString::fromLocal8Bit(argv[2]));
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qx_mkdb: cannot read %s\n", argv[2]);
        return 1;
    }
    qx::IniFile ini;
    if (!ini.loadFile(QString::fromLocal8Bit(argv[3]), qx::bounds::SettingsFile)) {
        std::fprintf(stderr, "qx_mkdb: cannot read %s\n", argv[3]);
        return 1;
    }
    const QString key = ini.value(QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    qx::db::setDefaultKdfIterations(ini.value(QString::fromLocal8Bit(argv[4]), QStringLiteral("KdfIterations")).toInt());
    if (QFile::exists(dbPath) && !QFile::remove(dbPath)) {
        std::fprintf(stderr, "qx_mkdb: cannot replace %s\n", argv[1]);
        return 1;
    }
    try {
        qx::db::Connection conn;
        conn.open(dbPath, key, qx::db::Connection::CreateIfMissing);
        conn.execScript(QStringLiteral("BEGIN;") + QString::fromUtf8(schema.readAll()) + QStringLiteral(";COMMIT;"));
        conn.close();
    } catch (const qx::db::Error &e) {
        std::fprintf(stderr, "qx_mkdb: %s: %s\n", argv[2], e.what());
        (void)QFile::remove(dbPath);  // dropped: the build fails on this tool's answer and makes the file again
        return 1;
    }
    return 0;
}
