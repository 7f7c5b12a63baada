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
    // 11 issued invoices of the batch among 6 of an earlier one, 3 deduction invoices of the batch
    // and one earlier, 4 invoices a file page.
    void addFixedBatch() {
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
    }
};

}  // namespace

TEST_F(InvoiceExportBytes, AFixedBatchIsWrittenAsBefore) {
    addFixedBatch();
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

// The whole export of the fixed batch: the container deciphered and unzipped holds the members,
// names and bytes, that the export wrote before it wrote each document as it made it.
TEST_F(InvoiceExportBytes, TheContainerOfAFixedBatchHoldsWhatItHeldBefore) {
    addFixedBatch();
    TInvoiceDataExporter exporter(*invoice, trans);
    exporter.rowPauseMs = 0;
    ASSERT_TRUE(exporter.exportInvoiceData(target.path()));
    const QByteArray envelope = read(target.path() + QStringLiteral("/U_3301000001_KP01_InvoiceInfo.zip"));
    const auto members = unzip(qx::certgen::Bureau(qx::certgen::devIdentity()).openEnvelope(envelope));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList names;
    for (const auto &[name, bytes] : members) {
        names << name;
        hash.addData(name.toUtf8());
        hash.addData(QByteArrayLiteral("\n--member--\n"));
        hash.addData(bytes);
    }
    EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(),
              "3301000001_FileList.xml 3301000001_InvoiceInfoDK.xml 3301000001_InvoiceInfo_1.xml "
              "3301000001_InvoiceInfo_2.xml 3301000001_InvoiceInfo_3.xml");
    EXPECT_EQ(hash.result().toHex().toStdString(), "84b4f3f442c04fc335e8da35c617bf2e6655f66005916220662f3fd888fd5aaf");
}
