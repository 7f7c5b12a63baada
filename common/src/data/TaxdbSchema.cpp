#include "qx/common/TaxdbSchema.h"

namespace qx::common {

void upgradeTaxDatabase(db::Connection &conn) {
    db::Query version(conn, QStringLiteral("PRAGMA user_version"));
    if (version.scalar().toLongLong() >= kTaxdbSchemaRevision) return;
    db::Transaction tx(conn);
    if (!conn.hasTable(QStringLiteral("UpStatus")))
        conn.execScript(QStringLiteral("CREATE TABLE UpStatus (CanUpdate INTEGER NOT NULL DEFAULT 0);"));
    // The FTP update path updates the one row: a table left without it gets it.
    if (db::Query(conn, QStringLiteral("select count(*) from UpStatus")).scalar().toLongLong() == 0)
        conn.execScript(QStringLiteral("INSERT INTO UpStatus (CanUpdate) VALUES (0);"));
    conn.execScript(QStringLiteral("PRAGMA user_version=%1").arg(kTaxdbSchemaRevision));
    tx.commit();
}

}  // namespace qx::common
