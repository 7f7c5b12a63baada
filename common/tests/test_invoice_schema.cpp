// The schema upgrade of a taxpayer's invoice database made by an earlier program: batch stamps
// written in other forms are stored in the one form the lists compare by equality, the batch
// indexes are added, and the revision is recorded so the next opening leaves the file alone.
#include "test_invoice_fixture.h"

#include "qx/common/InvoiceSchema.h"

using namespace qx::common;

namespace {

class InvoiceSchema : public InvoiceFixture {
protected:
    void SetUp() override {
        InvoiceFixture::SetUp();
        // An earlier program's file: no batch indexes, no revision.
        exec(QStringLiteral("drop index IX_CN_UPINVOICEINFO_BATCH"));
        exec(QStringLiteral("drop index IX_CN_UPINVOICEINFODK_BATCH"));
        exec(QStringLiteral("PRAGMA user_version=0"));
    }
    void issued(const QString &key, const QVariant &stamp) {
        exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, CUL_CURRENTUNLOCKDATE) values (:K, :S)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("S"), stamp}});
    }
    QString stampOf(const QString &key) {
        return scalar(QStringLiteral("select ifnull(CUL_CURRENTUNLOCKDATE, '<null>') from CN_UPINVOICEINFO "
                                     "where CUL_FILECODE=:K"),
                      {{QStringLiteral("K"), key}})
            .toString();
    }
    qint64 indexes() {
        return scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name like '%_BATCH'"))
            .toLongLong();
    }
};

}  // namespace

TEST_F(InvoiceSchema, StampsOfEveryFormAreStoredInOneAndTheBatchIndexesAdded) {
    const std::pair<const char *, QVariant> rows[] = {
        {"1", QStringLiteral("2012-05-01")},
        {"2", QStringLiteral("2012-05-01 00:00:00")},
        {"3", QStringLiteral(" 2012-05-01 08:30:00 ")},
        {"4", QStringLiteral("2012-05-01T08:30:00")},
        {"5", QVariant()},
        {"6", QStringLiteral("")},
        {"7", QStringLiteral("not a date")},
    };
    for (const auto &[key, stamp] : rows) issued(QString::fromLatin1(key), stamp);
    exec(QStringLiteral("insert into CN_UPINVOICEINFODK (CULD_FILECODE, CUL_CURRENTUNLOCKDATE) values ('d', '2012-05-01')"));

    upgradeInvoiceDatabase(inv());

    const std::pair<const char *, const char *> expected[] = {
        {"1", "2012-05-01 00:00:00"}, {"2", "2012-05-01 00:00:00"}, {"3", "2012-05-01 08:30:00"},
        {"4", "2012-05-01 08:30:00"}, {"5", "<null>"}, {"6", ""}, {"7", "not a date"},
    };
    for (const auto &[key, stamp] : expected) EXPECT_EQ(stampOf(QString::fromLatin1(key)), QString::fromUtf8(stamp)) << key;
    EXPECT_EQ(scalar(QStringLiteral("select CUL_CURRENTUNLOCKDATE from CN_UPINVOICEINFODK")).toString(),
              QStringLiteral("2012-05-01 00:00:00"));
    EXPECT_EQ(indexes(), 2);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), kInvoiceSchemaRevision);

    // The batch is found by equality through its index, already in key order.
    qx::db::Query plan(inv(), QStringLiteral("explain query plan select * from CN_UPINVOICEINFO "
                                             "where CUL_CURRENTUNLOCKDATE='2012-05-01 00:00:00' order by CUL_FILECODE"));
    QString details;
    for (plan.open(); !plan.eof(); plan.next()) details += plan.text(QStringLiteral("detail")) + QLatin1Char('|');
    EXPECT_TRUE(details.contains(QStringLiteral("IX_CN_UPINVOICEINFO_BATCH"))) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("TEMP B-TREE"))) << details.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_UPINVOICEINFO "
                                    "where CUL_CURRENTUNLOCKDATE='2012-05-01 00:00:00'"))
                  .toLongLong(),
              2);

    // At the revision the file is left alone.
    issued(QStringLiteral("8"), QStringLiteral("2012-06-01"));
    upgradeInvoiceDatabase(inv());
    EXPECT_EQ(stampOf(QStringLiteral("8")), QStringLiteral("2012-06-01"));
}

TEST_F(InvoiceSchema, ADatabaseWithoutDeductionTablesIsUpgraded) {
    exec(QStringLiteral("drop table CN_UPINVOICEINFODK"));
    exec(QStringLiteral("drop table ZN_DEDUCTIONLIMITEDINFO"));
    issued(QStringLiteral("1"), QStringLiteral("2012-05-01"));
    upgradeInvoiceDatabase(inv());
    EXPECT_EQ(stampOf(QStringLiteral("1")), QStringLiteral("2012-05-01 00:00:00"));
    EXPECT_EQ(indexes(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZN_DEDUCTIONLIMITEDINFO")).toLongLong(), 4);
}

TEST_F(InvoiceSchema, TheDeclarationRightBecomesAMenuItemOnce) {
    // A file of the revision before: its menu items have no declaration right.
    exec(QStringLiteral("delete from U_MENU where U_MENUID='020'"));
    exec(QStringLiteral("PRAGMA user_version=2"));
    upgradeInvoiceDatabase(inv());
    EXPECT_EQ(scalar(QStringLiteral("select U_MENUNAME from U_MENU where U_MENUID='020'")).toString(), QStringLiteral("申报"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), kInvoiceSchemaRevision);
    // A file that already lists it keeps one row.
    exec(QStringLiteral("PRAGMA user_version=2"));
    upgradeInvoiceDatabase(inv());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from U_MENU where U_MENUID='020'")).toLongLong(), 1);
}

// A file of the revision before gets the index of the issued-invoice query: a period's invoices
// counted under the query's default conditions (the stub records left out, a range of numbers)
// with their keys are read from the index alone, not from the invoices' rows.
TEST_F(InvoiceSchema, APeriodsCountUnderTheQuerysConditionsReadsTheIndexAlone) {
    exec(QStringLiteral("drop index if exists IX_CN_UPINVOICEINFO_QUERY"));
    exec(QStringLiteral("PRAGMA user_version=3"));
    upgradeInvoiceDatabase(inv());
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), kInvoiceSchemaRevision);
    const QString period = QStringLiteral(
        "from CN_UPINVOICEINFO t indexed by IX_CN_UPINVOICEINFO_QUERY where t.CUL_INVOICEDATE >= '2012-05-01' "
        "and t.CUL_INVOICEDATE < '2012-06-01' and t.CUL_IFPATCHINVOICE = '0' and t.CUL_INVOICETYPE = '0' "
        "and cast(t.CUL_STARTNUM as integer) >= 3");
    for (const QString &select : {QStringLiteral("select count(0), count(t.CUL_FILECODE) "),
                                  QStringLiteral("select t.ZIC_INVOICECODE, t.CUL_STARTNUM ")}) {
        qx::db::Query plan(inv(), QStringLiteral("explain query plan ") + select + period);
        QString details;
        for (plan.open(); !plan.eof(); plan.next()) details += plan.text(QStringLiteral("detail")) + QLatin1Char('|');
        EXPECT_TRUE(details.contains(QStringLiteral("COVERING INDEX IX_CN_UPINVOICEINFO_QUERY"))) << details.toStdString();
    }
}
