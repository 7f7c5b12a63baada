#pragma once
// What the stub-record forms read and delete of the issued invoices. Every call raises db::Error
// when the database fails; the form decides what the operator then sees.
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"

#include <QString>

namespace qx::invoice {

class StubRecordStore {
public:
    explicit StubRecordStore(db::Connection &conn) : conn_(conn) {}

    // The narrowing (over the alias t) to the invoices no reversal invoice names as its source.
    static const QString &notReversed();
    // The narrowing (over the alias t) to the invoices of the type given as :USEDTYPE.
    static const QString &ofUsedType();

    // The invoices of the search statement `s` narrowed by `where` (over the alias t, its
    // parameters in `s`), of the templates stub records are kept for, by code and number.
    db::Query listed(common::Statement s, const QString &where);
    // How many invoices of the search statement `s` no reversal names as its source.
    int notReversedCount(const common::Statement &s);

    // The file code of the stored invoice of that code and number, "" when there is none.
    QString fileCodeOf(const QString &code, const QString &number);
    // Deletes the invoice of that file code with its items (in the caller's transaction).
    void removeInvoice(const QString &fileCode);

private:
    db::Connection &conn_;
};

}  // namespace qx::invoice
