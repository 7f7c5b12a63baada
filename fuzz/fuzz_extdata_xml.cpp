// The external invoice data file: read (GBK, nesting bounded) and walked with its row and amount
// checks against an empty invoice database in memory (made from the shipped schema).
#include "qx/db/Db.h"
#include "qx/invoice/ExtData.h"

#include "FuzzInput.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static qx::db::Connection conn;
    if (!conn.isOpen()) {
        conn.open(QStringLiteral(":memory:"), QString(), qx::db::Connection::CreateIfMissing);
        QFile schema(QStringLiteral(QX_SOURCE_DIR "/resources/db/tax_invoice.sql"));
        if (schema.open(QIODevice::ReadOnly)) conn.execScript(QString::fromUtf8(schema.readAll()));
    }
    const QString path = fuzzInputFile(QStringLiteral("T0000001_KPSJ.XML"), data, size);
    if (path.isEmpty()) return 0;
    qx::invoice::TCSH_KPSJ reader(path, QStringLiteral("T0000001"), conn);
    if (!reader.LoadFromFile()) return 0;
    try {
        reader.GetSQLModuel();
    } catch (const qx::db::Error &) {
        // a database answer, not a fault of the walk
    }
    return 0;
}
