#pragma once
// The schema revision of the main database (taxdb), kept in its `PRAGMA user_version` as the
// invoice database keeps its own.
#include "qx/db/Db.h"

namespace qx::common {

// The revision this program writes into a fresh main database.
constexpr int kTaxdbSchemaRevision = 1;

// Brings a main database made by an earlier program up to the current revision, in one
// transaction: revision 1 adds the table UpStatus (whether a package fetched over FTP waits for
// the updater) with its one row. A database already at the revision is left untouched. Raises
// db::Error.
void upgradeTaxDatabase(db::Connection &conn);

}  // namespace qx::common
