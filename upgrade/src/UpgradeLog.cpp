#include "UpgradeLog.h"

#include "qx/ProgramFolder.h"

#include <QDateTime>
#include <QFile>

namespace qx::upgrade {

QString LogPath() { return qx::programFolder() + QStringLiteral("/QxRenew.log"); }

void WriteLog(const QString &text) {
    try {
        QFile f(LogPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QLatin1Char(':') + text + QLatin1Char('\n');
        f.write(line.toUtf8());
    } catch (...) {
        // caught: a full disk or a missing folder must not stop the update.
    }
}

}  // namespace qx::upgrade
