// The save of the system settings walked statement by statement: the taxpayer's row and shares in
// the main database and, for a taxpayer who issues invoices, the invoice settings in his invoice
// database. Each run with one statement failed ends with all stored and success said, or with
// nothing stored and the failure said with its cause.
#include "test_settings_fixture.h"

#include "qx/testing/WriteWalk.h"

namespace settings_walk {

// The operations found in the sources that this walk goes through.
QStringList driven() {
    return {QStringLiteral("TManaSheetPage::saveTaxpayerRow"), QStringLiteral("TManaSheetPage::saveInvoiceSettings")};
}

class SettingsWriteWalk : public SettingsFormTest {
protected:
    void SetUp() override {
        SettingsFormTest::SetUp();
        makeInvoiceDb(QStringLiteral("T1"));
        invoiceCon.reset();  // the walk reads and puts back the files through the data module
        qx::common::TInvoiceCommonClass::PointInvoiceDb(QStringLiteral("T1"));
    }
    QStringList content() { return walk::contentOf(dm->AC_CON()) + walk::contentOf(dm->AC_Sys_Invoice()); }
};

TEST_F(SettingsWriteWalk, TheSettingsSaveOfATaxpayerWhoIssuesInvoices) {
    const std::function<std::function<void()>()> opened = [this]() -> std::function<void()> {
        qx::common::TInvoiceCommonClass::PointInvoiceDb(QStringLiteral("T1"));
        auto &ctx = *qx::main::GTrans_Invoice;
        ctx.SetMoneyType(1);
        ctx.SetMax_Page(50);
        ctx.SetIfLockInvoiceMakeout_WBZL(0);
        qx::main::TFrm_Mana &f = open(true);
        sheet().SetCellDouble(5, 7, 0, 6000);
        sheet().SetCellString(5, 6, 1, QStringLiteral("否"));
        sheet().SetCellString(5, 7, 1, QStringLiteral("80"));
        sheet().SetCellString(5, 8, 1, QStringLiteral("是"));
        return [&f] { f.btnSaveClick(); };
    };
    walk::walkOver("SystemSettings",
                   {QStringLiteral("保存成功!"), opened,
                    {{QStringLiteral("a part of the operation stayed: -CN_SYSTEMSETINFO"),
                      "not mended: the two databases commit one after the other, so an invoice database that "
                      "refuses its commit after the taxpayer's row committed leaves the row saved under \"保存失败!\""}}},
                   {qx::common::taxdbPath(), qx::common::invoiceDbPath(qx::common::invoiceDbFileName(QStringLiteral("T1")))},
                   [this] { dm->closeAll(); }, [] {}, [this] { return content(); }, &dm->AC_CON());
}

}  // namespace settings_walk
