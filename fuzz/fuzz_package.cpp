// The bureau's initialisation packages: the archive (once its signature is checked) unpacked into
// the taxpayer's folder within the exchange's unpack limits, then its file list and every file the
// list selects read by their entities against an empty invoice database, as the import reads them.
// The statements the entities draw keys for are rolled back after each input. The input is the
// archive or the list of its members (FuzzArchive.h).
#include "qx/Settings.h"
#include "qx/Zip.h"
#include "qx/common/InvoiceDataInit.h"
#include "qx/common/InvoiceDataInitEntities.h"
#include "qx/db/Db.h"

#include "FuzzArchive.h"
#include "FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

using namespace qx::common;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString kTaxpayer = QStringLiteral("A1000001");
    static qx::db::Connection conn;
    if (!conn.isOpen()) {
        // No pauses between the statements of a returned invoice.
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
        conn.open(QStringLiteral(":memory:"), QString(), qx::db::Connection::CreateIfMissing);
        QFile schema(QStringLiteral(QX_SOURCE_DIR "/resources/db/tax_invoice.sql"));
        if (schema.open(QIODevice::ReadOnly)) conn.execScript(QString::fromUtf8(schema.readAll()));
    }
    const QByteArray archive = fuzzArchive(data, size);
    if (archive.isEmpty()) return 0;
    const QString zipPath = fuzzInputFile(QStringLiteral("package.zip"), reinterpret_cast<const uint8_t *>(archive.constData()),
                                          size_t(archive.size()));
    if (zipPath.isEmpty()) return 0;
    const QString folder = QFileInfo(zipPath).absolutePath() + QStringLiteral("/ExtTmp/") + kTaxpayer;
    QDir(folder).removeRecursively();
    qx::zip::Limits limits;
    limits.maxEntries = 200;
    limits.maxTotalBytes = 16 * 1024 * 1024;
    if (!qx::zip::extractFile(zipPath, folder, limits)) return 0;

    TErrorInfo errors;
    TBase_INF_Ent::Params p;
    p.fileName = kTaxpayer + QStringLiteral("_FileList.xml");
    p.QYBH = kTaxpayer;
    p.folder = folder;
    p.connection = &conn;
    p.errors = &errors;
    p.objectType = TBase_INF_Ent::FileListType;
    try {
        qx::db::Transaction work(conn);  // never committed: rolled back when it ends
        auto list = TBase_INF_Ent::Create<TFileList_INF_Ent>(p);
    } catch (const qx::db::Error &) {
        // a database answer (a key that cannot be drawn), not a fault of the reading
    }
    return 0;
}
