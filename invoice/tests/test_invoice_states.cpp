// Invoice types, reporting batches and the rows each issued-invoice list admits.
#include "InvoiceTestFixture.h"

#include "qx/common/InvoiceSchema.h"
#include "qx/invoice/InvoiceStates.h"

#include <QSet>

using namespace qx;
using namespace qx::invoice;

namespace {

class InvoiceStates : public InvoiceTest {
protected:
    // One invoice row: key, type, stamp (null when `stamp` is null), stub flag, template, source.
    void row(const QString &key, const QString &type, const QVariant &stamp, const QString &patch = QStringLiteral("0"),
             const QString &model = QStringLiteral("001"), const QString &number = QString(),
             const QString &sourceNumber = QString()) {
        exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICETYPE, "
                            "CUL_CURRENTUNLOCKDATE, CUL_IFPATCHINVOICE, CUL_MODELTYPE, CUL_SOURINVOICECODE, "
                            "CUL_SOURSTARTNUM) values (:K, '237020900001', :N, :T, :S, :P, :M, :SC, :SN)"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("N"), number.isEmpty() ? key.right(8) : number},
              {QStringLiteral("T"), type},
              {QStringLiteral("S"), stamp},
              {QStringLiteral("P"), patch},
              {QStringLiteral("M"), model},
              {QStringLiteral("SC"), sourceNumber.isEmpty() ? QVariant() : QVariant(QStringLiteral("237020900001"))},
              {QStringLiteral("SN"), sourceNumber.isEmpty() ? QVariant() : QVariant(sourceNumber)}});
    }

    QSet<QString> listed(int lockType, const QString &current, bool withHandWritten = false) {
        const ListCondition c = lockTypeCondition(lockType, current, withHandWritten);
        db::Query q(inv(), QStringLiteral("select t.CUL_FILECODE from CN_UPINVOICEINFO t where 1=1") + c.sql);
        common::bindAll(q, c.params);
        QSet<QString> keys;
        for (q.open(); !q.eof(); q.next()) keys.insert(q.text(0));
        return keys;
    }
};

const QString kCurrent = QStringLiteral("2012-05-01 00:00:00");
const QString kOlder = QStringLiteral("2012-04-01 00:00:00");

}  // namespace

TEST_F(InvoiceStates, EachListAdmitsItsRows) {
    row(QStringLiteral("000000000000001"), QStringLiteral("0"), kCurrent);                 // current batch
    row(QStringLiteral("000000000000002"), QStringLiteral("0"), kOlder);                   // uploaded
    row(QStringLiteral("000000000000003"), QStringLiteral("0"), QString());                // empty stamp
    row(QStringLiteral("000000000000004"), QStringLiteral("0"), QVariant());               // no stamp
    row(QStringLiteral("000000000000005"), QStringLiteral("0"), kOlder);                   // reversed by 006
    row(QStringLiteral("000000000000006"), QStringLiteral("1"), kCurrent, QStringLiteral("0"), QStringLiteral("001"),
        QString(), QStringLiteral("00000005"));
    row(QStringLiteral("000000000000007"), QStringLiteral("2"), kCurrent);                 // voided
    row(QStringLiteral("000000000000008"), QStringLiteral("0"), kCurrent, QStringLiteral("1"));  // stub record
    row(QStringLiteral("000000000000009"), QStringLiteral("0"), kCurrent, QStringLiteral("0"), QStringLiteral("018"));
    row(QStringLiteral("000000000000010"), QStringLiteral("0"), QStringLiteral("2012-05-01"));  // same batch, no time
    // A stamp without a time of day, as an earlier program wrote it, is in its batch once the
    // database is brought up to the current revision.
    exec(QStringLiteral("PRAGMA user_version=0"));
    common::upgradeInvoiceDatabase(inv());

    EXPECT_EQ(listed(LockReversal, kCurrent),
              (QSet<QString>{QStringLiteral("000000000000002"), QStringLiteral("000000000000003"),
                             QStringLiteral("000000000000004")}));
    EXPECT_EQ(listed(LockVoid, kCurrent),
              (QSet<QString>{QStringLiteral("000000000000001"), QStringLiteral("000000000000006"),
                             QStringLiteral("000000000000008"), QStringLiteral("000000000000010")}));
    EXPECT_EQ(listed(LockReprint, kCurrent),
              (QSet<QString>{QStringLiteral("000000000000001"), QStringLiteral("000000000000006"),
                             QStringLiteral("000000000000010")}));
    // The reprint list's scan mode takes hand-written invoices too.
    EXPECT_TRUE(listed(LockReprint, kCurrent, true).contains(QStringLiteral("000000000000009")));
    // Any other lock type adds no condition.
    EXPECT_EQ(listed(LockNone, kCurrent).size(), 10);

    // The next bureau package: the current batch becomes uploaded.
    EXPECT_TRUE(listed(LockReversal, QStringLiteral("2012-06-01 00:00:00")).contains(QStringLiteral("000000000000001")));
    EXPECT_FALSE(listed(LockVoid, QStringLiteral("2012-06-01 00:00:00")).contains(QStringLiteral("000000000000001")));

    // Voiding the reversal invoice makes the reversed invoice reversible again.
    EXPECT_TRUE(isReversed(inv(), QStringLiteral("237020900001"), QStringLiteral("00000005")));
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICESTATE=CUL_INVOICETYPE, CUL_INVOICETYPE='2' "
                        "where CUL_FILECODE='000000000000006'"));
    EXPECT_FALSE(isReversed(inv(), QStringLiteral("237020900001"), QStringLiteral("00000005")));
    EXPECT_TRUE(listed(LockReversal, kCurrent).contains(QStringLiteral("000000000000005")));
}

// A reversal invoice reverses the invoice of its source code and number, compared as the columns
// compare (case aside); a missing code or number matches nothing. The list's pass reads its
// covering index, which the upgrade adds to a database of the revision before.
TEST_F(InvoiceStates, TheReversalListMatchesSourcesByCodeAndNumberFromItsIndex) {
    const auto invoice = [this](const char *key, const char *type, const QVariant &code, const QVariant &number,
                                const QVariant &sourceCode = {}, const QVariant &sourceNumber = {}) {
        exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICETYPE, "
                            "CUL_CURRENTUNLOCKDATE, CUL_IFPATCHINVOICE, CUL_MODELTYPE, CUL_SOURINVOICECODE, "
                            "CUL_SOURSTARTNUM) values (:K, :C, :N, :T, :S, '0', '001', :SC, :SN)"),
             {{QStringLiteral("K"), QString::fromLatin1(key)}, {QStringLiteral("C"), code}, {QStringLiteral("N"), number},
              {QStringLiteral("T"), QString::fromLatin1(type)}, {QStringLiteral("S"), type[0] == '1' ? kCurrent : kOlder},
              {QStringLiteral("SC"), sourceCode}, {QStringLiteral("SN"), sourceNumber}});
    };
    const QString x = QStringLiteral("137020000001"), y = QStringLiteral("137020000002");
    invoice("a", "0", x, QStringLiteral("00000001"));   // reversed by r1
    invoice("b", "0", y, QStringLiteral("00000001"));   // same number, other code
    invoice("c", "0", x, QVariant());                   // no number
    invoice("d", "0", QVariant(), QStringLiteral("00000002"));  // no code; r2 names no code either
    invoice("e", "0", x, QStringLiteral("0000000a"));   // reversed by r3, spelt in capitals
    invoice("f", "0", x, QStringLiteral("00000003"));   // its reversal was voided
    invoice("r1", "1", x, QStringLiteral("00000011"), x, QStringLiteral("00000001"));
    invoice("r2", "1", x, QStringLiteral("00000012"), QVariant(), QStringLiteral("00000002"));
    invoice("r3", "1", x, QStringLiteral("00000013"), x.toUpper(), QStringLiteral("0000000A"));
    invoice("v", "2", x, QStringLiteral("00000014"), x, QStringLiteral("00000003"));

    exec(QStringLiteral("drop index IX_CN_UPINVOICEINFO_REVERSAL"));
    exec(QStringLiteral("PRAGMA user_version=1"));
    common::upgradeInvoiceDatabase(inv());

    const QSet<QString> expected{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("f")};
    EXPECT_EQ(listed(LockReversal, kCurrent), expected);
    EXPECT_EQ(listed(LockReversal, QString()), expected);

    const ListCondition c = lockTypeCondition(LockReversal, kCurrent, false);
    db::Query plan(inv(), QStringLiteral("explain query plan select t.CUL_FILECODE from CN_UPINVOICEINFO t where 1=1") +
                              c.sql + QStringLiteral(" order by t.CUL_FILECODE"));
    common::bindAll(plan, c.params);
    QString details;
    for (plan.open(); !plan.eof(); plan.next()) details += plan.text(QStringLiteral("detail")) + QLatin1Char('|');
    EXPECT_TRUE(details.contains(QStringLiteral("COVERING INDEX IX_CN_UPINVOICEINFO_REVERSAL"))) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("TEMP B-TREE"))) << details.toStdString();
}

TEST_F(InvoiceStates, WithoutACurrentUnlockDateNoBatchRuleApplies) {
    row(QStringLiteral("000000000000001"), QStringLiteral("0"), kCurrent);
    row(QStringLiteral("000000000000002"), QStringLiteral("0"), kOlder);
    EXPECT_EQ(listed(LockReversal, QString()).size(), 2);
    EXPECT_EQ(listed(LockVoid, QString()).size(), 2);
}

TEST(InvoiceStatesRule, UploadedMeansAnEmptyOrOtherStamp) {
    struct Case {
        const char *stamp, *current;
        bool uploaded;
    } cases[] = {
        {"", "2012-05-01 00:00:00", true},
        {"2012-04-01 00:00:00", "2012-05-01 00:00:00", true},
        {"2012-05-01 00:00:00", "2012-05-01 00:00:00", false},
        {"2012-05-01", "2012-05-01 00:00:00", false},
        {"2012-5-1 0:00", "2012-05-01 00:00:00", false},
        {"2012-05-01 08:30:00", "2012-05-01 00:00:00", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isUploaded(QString::fromLatin1(c.stamp), QString::fromLatin1(c.current)), c.uploaded) << c.stamp;
}
