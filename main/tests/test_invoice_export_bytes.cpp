// The invoice data export writes a fixed batch byte for byte as it always has: several file pages
// of issued invoices interleaved with invoices of other batches, and the deduction invoices.
#include "test_decl_export_fixture.h"

#include "qx/main/InvoiceExport.h"

#include <QCryptographicHash>

using namespace qx::main;

namespace {

class InvoiceExportBytes : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        makeInvoiceDb();
    }
};

}  // namespace

TEST_F(InvoiceExportBytes, AFixedBatchIsWrittenAsBefore) {
    const QString earlier = QStringLiteral("2024-02-01 08:00:00");
    for (int n = 1; n <= 17; ++n) {
        const QString key = QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0'));
        const bool current = n % 3 != 0;
        addIssued(key, QStringLiteral("付款单位%1").arg(n), current ? unlockDate() : earlier, n % 4,
                  n % 5 == 0 ? QStringLiteral("2") : QStringLiteral("0"),
                  n % 5 == 0 ? QStringLiteral("2024-03-06 10:00:00") : QString());
    }
    for (int n = 1; n <= 4; ++n)
        addDeduction(QStringLiteral("%1").arg(100 + n, 15, 10, QLatin1Char('0')), n == 2 ? earlier : unlockDate(),
                     n == 3 ? QVariant() : QVariant(12.5 * n));
    invoice->SetMax_Page(4);

    TInvoiceDataExporter exporter(*invoice, trans);
    exporter.rowPauseMs = 0;
    TTableHeadInfo head;
    ASSERT_TRUE(exporter.searchTablehead(head));
    const auto issued = exporter.writeInvoiceDataToXML(head);
    const auto deduction = exporter.writeInvoiceDKDataToXML(head);
    ASSERT_TRUE(issued && deduction);
    EXPECT_EQ(issued->size(), 3);     // 11 invoices of the batch, 4 a page
    EXPECT_EQ(deduction->size(), 1);  // 3 of the batch
    // The digest of the pages as the export has always written this batch (taken from the export
    // that counted and rescanned the batch for each page); any change to the files changes it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &page : *issued + *deduction) {
        hash.addData(page);
        hash.addData(QByteArrayLiteral("\n--page--\n"));
    }
    EXPECT_EQ(hash.result().toHex().toStdString(), "31ed49beae254d328d0219ebb5260175c37dabf253c054682998a00bccf00386");
}
