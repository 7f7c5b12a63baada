#pragma once
// What the issue forms read of the invoice database: an issued invoice with its items for showing
// it again on the sheet, and the templates in use of an invoice kind. Every call raises db::Error
// when the database fails; the form decides what the operator then sees.
#include "qx/db/Db.h"

#include <QString>

namespace qx::invoice {

class IssueStore {
public:
    explicit IssueStore(db::Connection &conn) : conn_(conn) {}

    // The issued invoice of that file code, and its settlement and collected items by item index;
    // the rows are read, the cursor stands on the first.
    db::Query invoice(const QString &fileCode);
    db::Query items(const QString &fileCode);
    db::Query repItems(const QString &fileCode);
    // The templates in use (flag "1") of an invoice kind, with the kind's name, by template id.
    db::Query templatesInUse(const QString &kindCode);

private:
    db::Connection &conn_;
};

}  // namespace qx::invoice
