/*
 * Runs the reads the export forms make apart from the export itself, each as a single statement on
 * the connection given at construction.
 */
#include "export/ExportStore.h"
#include "qx/main/InvoiceExport.h"

namespace qx::main {

// Lists the batches in the order the database returns them, each row as three texts.
std::vector<ListedBatch> ExportStore::batches(const QString &begin, const QString &end, const QString &rtpId) {
    std::vector<ListedBatch> out;
    db::Query q(conn_, QStringLiteral("select DH_BATCHID,SBFS,IFEXP from D_RTPBATCH where ZBTAX_DATE>=:BEGIN and "
                                      "ZBTAX_DATE<=:END and RTP_ID=:RTP_ID"));
    q.bind(QStringLiteral("BEGIN"), begin).bind(QStringLiteral("END"), end).bind(QStringLiteral("RTP_ID"), rtpId).open();
    for (; !q.eof(); q.next()) out.push_back({q.text(0), q.text(1), q.text(2)});
    return out;
}

// Only the first matching row is read; no row gives nullopt.
std::optional<QString> ExportStore::exportMonth(const QString &rtpId, const QString &batchId) {
    db::Query q(conn_, QStringLiteral("select EXP_MONTH from D_RTPBATCH where RTP_ID=:RTP_ID and DH_BATCHID=:DH_BATCHID"));
    q.bind(QStringLiteral("RTP_ID"), rtpId).bind(QStringLiteral("DH_BATCHID"), batchId).open();
    if (q.eof()) return std::nullopt;
    return q.text(0);
}

// Table and key names are put into the statement text and the stamp is bound as LOCKDATE. count()
// skips rows whose key is null.
qint64 ExportStore::batchInvoiceCount(bool deduction, const QString &lockStamp) {
    const QString table = deduction ? QStringLiteral("CN_UPINVOICEINFODK") : QStringLiteral("CN_UPINVOICEINFO");
    const QString key = deduction ? QStringLiteral("CULD_FILECODE") : QStringLiteral("CUL_FILECODE");
    db::Query q(conn_, QStringLiteral("select count(%1) as PCount from %2 where %3").arg(key, table, unlockDateCondition()));
    q.bind(QStringLiteral("LOCKDATE"), lockStamp);
    return q.scalar().toLongLong();
}

}  // namespace qx::main
