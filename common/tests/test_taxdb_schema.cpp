// The main database made by an earlier program is brought up to the current revision when it is
// opened: the FTP update path finds its UpStatus row.
#include "CommonFixture.h"

#include "qx/common/DataModules.h"
#include "qx/common/TaxdbSchema.h"

using namespace qx::common;

namespace {

using TaxdbSchema = CommonFixture;

TEST_F(TaxdbSchema, AnOlderMainDatabaseGetsUpStatusWhenOpened) {
    // A fresh database is at the revision already.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), kTaxdbSchemaRevision);
    // An earlier program's file: no UpStatus, no revision.
    exec(QStringLiteral("drop table UpStatus"));
    exec(QStringLiteral("PRAGMA user_version=0"));
    dm->reconnectAC_CON();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UpStatus where CanUpdate=0")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), kTaxdbSchemaRevision);
    // The update path's statement now marks the row.
    exec(QStringLiteral("update UpStatus set CanUpdate=1"));
    EXPECT_EQ(scalar(QStringLiteral("select CanUpdate from UpStatus")).toInt(), 1);

    // A table left without its row gets it; a database at the revision is left alone.
    exec(QStringLiteral("delete from UpStatus"));
    dm->reconnectAC_CON();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UpStatus")).toInt(), 0);
    exec(QStringLiteral("PRAGMA user_version=0"));
    upgradeTaxDatabase(con());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UpStatus")).toInt(), 1);
}

}  // namespace
