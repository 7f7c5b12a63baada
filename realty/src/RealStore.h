#pragma once
// What the real-estate forms read of the invoice database apart from the houses' own store: the
// invoices issued on a house, whether a project is stored, the size of a list and the former
// taxpayers of a project. Every call raises db::Error when the database fails; the form decides
// what the operator then sees.
#include "qx/common/InvoiceRecords.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceStates.h"

#include <QString>
#include <vector>

namespace qx::realty {

class RealStore {
public:
    explicit RealStore(db::Connection &conn) : conn_(conn) {}

    // The ordinary invoices (type "0") issued on the house, in stored order.
    std::vector<common::Rec_R_REALREG_HOUSESSUB> houseInvoices(const QString &houseId);
    // Whether the project of that id is stored.
    [[nodiscard]] bool projectStored(const QString &projectId);
    // How many rows of `table` (alias t) the condition finds, counted by their key column.
    qint64 count(const QString &table, const QString &key, const invoice::ListCondition &condition);
    // The names of the project's former taxpayers, each followed by a line break; blank names are
    // left out.
    QString oldTaxpayerNameLines(const QString &projectIndexId);
    // The identification number of the former taxpayer of that name, "" when none.
    QString oldTaxpayerIdentifyId(const QString &name);

private:
    db::Connection &conn_;
};

}  // namespace qx::realty
