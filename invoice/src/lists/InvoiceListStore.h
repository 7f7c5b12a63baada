#pragma once
// What the issued-invoice lists and their dialogs read of the invoice database apart from the
// list pages. Every call raises db::Error when the database fails; the form decides what the
// operator then sees.
#include "qx/db/Db.h"

#include <QString>
#include <utility>
#include <vector>

namespace qx::invoice {

class InvoiceListStore {
public:
    explicit InvoiceListStore(db::Connection &conn) : conn_(conn) {}

    // (name, id) of every currency by id, and of every payment type by id.
    std::vector<std::pair<QString, QString>> currencies();
    std::vector<std::pair<QString, QString>> payTypes();
    // The settlement items of the one issued invoice of that code and number; 0 when none or
    // several invoices carry them.
    int settlementItemCount(const QString &code, const QString &number);

private:
    db::Connection &conn_;
};

}  // namespace qx::invoice
