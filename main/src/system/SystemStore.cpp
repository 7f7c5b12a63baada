/*
 * Wraps one borrowed connection and runs every read or write as a fresh db::Query, opening selects
 * and executing changes, so no state outlives a call but the connection reference. Reads that find
 * no row answer nullopt instead of failing, and writes that may meet an empty table fall back to
 * an insert.
 */
#include "system/SystemStore.h"

#include <QDir>

namespace qx::main {

db::Query SystemStore::taxpayer(const QString &id) {
    db::Query q(conn_, QStringLiteral("select * from R_TAXPAYER where RTP_ID=:rtp_id"));
    q.bind(QStringLiteral("rtp_id"), id).open();
    return q;
}

bool SystemStore::taxpayerStored(const QString &id) {
    db::Query q(conn_, QStringLiteral("select RTP_ID from R_TAXPAYER where RTP_ID=:rtp_id"));
    q.bind(QStringLiteral("rtp_id"), id).open();
    return !q.eof();
}

std::optional<QString> SystemStore::backupFolder(const QString &column) {
    db::Query q(conn_, QStringLiteral("select BackupPath, DataBackupPath from BkupInfo"));
    q.open();
    if (q.eof()) return std::nullopt;
    // The column is picked by name from the two-column select, then trimmed and turned to forward
    // slashes, e.g. "C:\bk " gives "C:/bk".
    return QDir::fromNativeSeparators(q.text(column).trimmed());
}

void SystemStore::setBackupFolder(const QString &column, const QString &folder, bool rowExists) {
    // The column is one of the two the settings name.
    const QString col = column == QLatin1String("DataBackupPath") ? QStringLiteral("DataBackupPath")
                                                                  : QStringLiteral("BackupPath");
    // The update has no where clause and so sets the column on every row of BkupInfo.
    db::Query q(conn_, rowExists ? QStringLiteral("Update BkupInfo set %1=:FOLDER").arg(col)
                                 : QStringLiteral("Insert Into BkupInfo (%1) values (:FOLDER)").arg(col));
    q.bind(QStringLiteral("FOLDER"), folder).exec();
}

std::optional<QString> SystemStore::currentVersion() {
    db::Query q(conn_, QStringLiteral("select CurrVersion from VerInf"));
    q.open();
    if (q.eof()) return std::nullopt;
    return q.text(0).trimmed();
}

void SystemStore::setCurrentVersion(const QString &version) {
    db::Query upd(conn_, QStringLiteral("Update VerInf set CurrVersion=:VER"));
    upd.bind(QStringLiteral("VER"), version);
    // An update that touched zero rows means the table had no row yet, so the version is inserted
    // instead.
    if (upd.exec() == 0)
        db::Query(conn_, QStringLiteral("insert into VerInf (CurrVersion) values (:VER)")).bind(QStringLiteral("VER"), version).exec();
}

void SystemStore::runPackageStatement(const QString &statement) { db::Query(conn_, statement).exec(); }

}  // namespace qx::main
