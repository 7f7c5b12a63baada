// The certificate key reader of this build: a development stand-in that reads the taxpayer id
// from the settings instead of a key (see NetSync.h).
#include "qx/main/NetSync.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"

#include <QFile>

namespace qx::main {

QString readDevelopmentKeyTaxpayerId() {
    const QString section = QStringLiteral("CertificateKey");
    QString id = Settings::value(section, QStringLiteral("TaxpayerId")).trimmed();
    if (id.isEmpty()) {
        // A plain file name in the program folder whose first line is the id.
        const QString file = Settings::value(section, QStringLiteral("File")).trimmed();
        if (!file.isEmpty() && isSafeFileName(file)) {
            QFile f(programPath(file));
            if (f.open(QIODevice::ReadOnly)) id = QString::fromUtf8(f.readLine(256)).trimmed();
        }
    }
    return isValidTaxpayerId(id) ? id : QStringLiteral("NG");
}

}  // namespace qx::main
