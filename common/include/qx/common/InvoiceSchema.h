#pragma once
// The schema revision of a taxpayer's invoice database, and the form batch stamps are kept in.
//
// Every issued and deduction invoice carries the unlock date of the batch it was written in
// (CUL_CURRENTUNLOCKDATE). The stamps are stored in one text form, "YYYY-MM-DD HH:MM:SS", so the
// lists and exports of a batch compare them by plain equality and find them through an index.
#include "qx/db/Db.h"

#include <QString>

namespace qx::common {

// A date or date-time text in the form batch stamps are stored and compared in
// ("YYYY-MM-DD HH:MM:SS"); the text itself, trimmed, when it is no date.
QString batchStamp(const QString &dateText);

// The schema revision this program writes.
constexpr int kInvoiceSchemaRevision = 4;

// Brings an invoice database made by an earlier program up to the current revision, in one
// transaction: revision 1 stores every batch stamp in its canonical form, adds the indexes of the
// batch lists and of the issued-invoice query, and the deduction limits table with its rows;
// revision 2 adds the covering index of the reversal list; revision 3 adds the declaration right
// ("020") to the menu items the rights form can grant. A database already at the revision is left
// untouched. Raises db::Error.
void upgradeInvoiceDatabase(db::Connection &conn);

}  // namespace qx::common
