#pragma once
// What the export forms read apart from the export itself: the declaration batches of a taxpayer
// (tax database) and how many invoices of the current batch are stored (invoice database). Every
// call raises db::Error when the database fails; the form decides what the operator then sees.
#include "qx/db/Db.h"

#include <QString>
#include <optional>
#include <vector>

namespace qx::main {

// One batch as the batch export lists it: its id, how it was declared (SBFS) and whether it was
// exported (IFEXP).
struct ListedBatch {
    QString batchId, declareKind, exported;
};

class ExportStore {
public:
    explicit ExportStore(db::Connection &conn) : conn_(conn) {}

    // The batches of the taxpayer made between the two days (yyyy-MM-dd, both included).
    std::vector<ListedBatch> batches(const QString &begin, const QString &end, const QString &rtpId);
    // The export month of the taxpayer's batch, none when the batch is not stored.
    [[nodiscard]] std::optional<QString> exportMonth(const QString &rtpId, const QString &batchId);
    // How many invoices (deduction invoices when `deduction`) the batch of that stamp holds.
    qint64 batchInvoiceCount(bool deduction, const QString &lockStamp);

private:
    db::Connection &conn_;
};

}  // namespace qx::main
