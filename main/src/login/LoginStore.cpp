/*
 * Runs one query per call on the referenced connection: the distinct taxpayer ids, one taxpayer's
 * name, and the update flag set on every UpStatus row.
 */
#include "login/LoginStore.h"

namespace qx::main {

QStringList LoginStore::taxpayerIds() {
    QStringList ids;
    db::Query q(conn_, QStringLiteral("Select distinct RTP_ID from R_TAXPAYER"));
    for (q.open(); !q.eof(); q.next()) ids << q.text(0);
    return ids;
}

std::optional<QString> LoginStore::taxpayerName(const QString &id) {
    db::Query q(conn_, QStringLiteral("Select RTP_NAME from R_TAXPAYER where RTP_ID=:RTP_ID"));
    q.bind(QStringLiteral("RTP_ID"), id).open();
    // No row gives none, not an empty name.
    if (q.eof()) return std::nullopt;
    return q.text(QStringLiteral("RTP_NAME"));
}

void LoginStore::allowUpdate() { db::Query(conn_, QStringLiteral("update UpStatus set CanUpdate=1")).exec(); }

}  // namespace qx::main
