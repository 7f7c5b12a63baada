// Stub-record entry on a taxpayer that came from the bureau's package: the package imported
// through the import window, the stub form opened from the invoice library's catalogue entry,
// keyed twice, saved, and the number taken out of the imported stock.
#include "qx/Settings.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/Forms.h"
#include "qx/invoice/stubrecord/StubRecordForms.h"
#include "qx/main/Retrieve.h"
#include "qx/testing/ClientFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using qx::common::TInvoiceCommonClass;
using namespace qx::invoice;

namespace {

// The client starts with certificates, templates and version "3309", the same version the bureau
// package below is described with.
class StubOnImportedTaxpayer : public qx::testing::ClientFixture {
protected:
    StubOnImportedTaxpayer()
        : ClientFixture(qx::testing::ClientSetup().withCertificates().withTemplates().withVersion(QStringLiteral("3309"))) {}
};

TEST_F(StubOnImportedTaxpayer, IssuedStubOf001IsSavedAndTakenOutOfTheImportedStock) {
    const QString taxpayer = QStringLiteral("C1000002");
    // Both import pause settings are overridden to zero before the window is built and the import
    // runs.
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
    QTemporaryDir packages;
    qx::main::TFrmRetrieve window;
    // A no-op result callback, so the import ends without showing its result form.
    window.showResult = [](qx::main::Tfm_ImpResult &) {};
    const QDateTime batch(QDate(2012, 5, 1), QTime(8, 0, 0));
    // The package is written into the temporary folder, and its path is queued as the file the
    // import's file dialog will return.
    dialogs.queueFile(qx::bureau::writePackage(qx::bureau::sampleDescription(taxpayer, QStringLiteral("3309"), batch),
                                               bureau(), packages.path()));
    window.btnImportClick();
    // Any import errors are joined into the failure message.
    ASSERT_TRUE(window.lastErrors().isEmpty()) << window.lastErrors().join(QStringLiteral("; ")).toStdString();
    // Must succeed before the taxpayer's invoice database is queried through inv().
    ASSERT_TRUE(TInvoiceCommonClass::PointInvoiceDb(taxpayer));
    // The clock is set to 2012-05-03, after the batch of 05-01 and the invoice date of 05-02 keyed
    // below.
    setNow(QDateTime(QDate(2012, 5, 3), QTime(10, 0, 0)));
    exec(inv(), QStringLiteral("insert into U_USER (U_USERID, U_USERNAME, U_PASSWD, U_USERTYPE, U_USERSTATUS) "
                               "values ('001', '张会计', '', '1', '0')"));
    // The operator puts the received range in use, as the number-lot form does.
    exec(inv(), QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='2', CNSL_CURRENTINVOICECODE=CNSL_INVOICENOSTART"));
    // LoadFromDB must return 1 and leave at least one lot in use; the first lot supplies the codes
    // used for keying and checking.
    qx::common::TInvoiceTrans trans(*dm);
    ASSERT_EQ(trans.LoadFromDB(), 1);
    ASSERT_FALSE(trans.CurInUseSellList.empty());
    const qx::common::TTInvoiceRec lot = trans.CurInUseSellList.front();

    qx::common::FormCatalogue catalogue;
    qx::invoice::registerForms(catalogue);
    const qx::common::FormOpener *opener = catalogue.find(QStringLiteral("TFrm_IssuedInvoiceStubRecord"));
    // A null opener means the stub form is not registered in the catalogue.
    ASSERT_NE(opener, nullptr);
    qx::common::OpenState state;
    state.invoice = &trans;
    state.args = {{QStringLiteral("template"), QStringLiteral("001")},
                  {QStringLiteral("mode"), 0},
                  {QStringLiteral("invoiceType"), QStringLiteral("0")}};
    std::unique_ptr<QWidget> widget((*opener)(state));
    auto *f = qobject_cast<TFrm_IssuedInvoiceStubRecord *>(widget.get());
    // If the opener returned no stub form, the messages the dialogs recorded explain why.
    ASSERT_NE(f, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    TInvoiceCell &e1 = *f->Entry1;

    // Writes the value into the cell, then calls the drop-down selection handler for that cell, as
    // picking from the list would.
    auto choose = [&](const TCellInfo &p, const QString &v) {
        f->Cell_BB_1->SetCellString(p.Col, p.Row, 0, v);
        f->Cell_BB_1DropCellSelected(p.Col, p.Row);
    };
    f->Cell_BB_1->SetCellDateTime(3, 6, 0, QStringLiteral("2012-05-02"));
    choose(e1.GetPos_TtName(), QStringLiteral("服务业"));
    choose(e1.GetPos_InvoiceUserName(), QStringLiteral("张会计"));
    choose(e1.GetPos_ItName(1), QStringLiteral("代理业"));
    f->Cell_BB_1->SetCellString(4, 11, 0, QStringLiteral("代理费"));
    f->CellValueChange();
    // The same code, number "00000010", payer, price 88 and quantity 1 go into both entries: the
    // invoice is keyed twice.
    for (TInvoiceCell *e : {&e1, f->Entry2.get()}) {
        e->SetCurCode(lot.ZIC_INVOICECODE);
        e->SetCurNum(QStringLiteral("00000010"));
        e->SetPayName(QStringLiteral("付款单位"));
        e->SetPrice(1, 88);
        e->SetNum(1, 1);
    }
    // Both sheets are recalculated before CheckSaveData, so their totals reflect 88 × 1.
    f->Cell_BB_1->CalculateAll();
    f->Cell_BB_2->CalculateAll();
    f->CheckSaveData();
    ASSERT_TRUE(f->Messages.isEmpty()) << f->Messages.join(QLatin1Char('\n')).toStdString();
    // The OK answers the question that Save asks.
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f->Save());

    qx::db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFO"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text(QStringLiteral("ZBI_INVOICECODE")), lot.ZBI_INVOICECODE);
    // "1" marks the saved row as a stub record; the total is 88, from price 88 times quantity 1.
    EXPECT_EQ(q.text(QStringLiteral("CUL_IFPATCHINVOICE")), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(q.number(QStringLiteral("CUL_SUMRMB")), 88);
    EXPECT_EQ(q.text(QStringLiteral("CUL_RECVCODE")), trans.RTP_IDENTIFYID);
    // Number 00000010 now reports 0, while the next number, 00000011, still reports 1, so only the
    // saved number left the imported stock.
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(lot.ZBI_INVOICECODE, lot.ZIC_INVOICECODE,
                                                       QStringLiteral("00000010"), inv()),
              0);
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(lot.ZBI_INVOICECODE, lot.ZIC_INVOICECODE,
                                                       QStringLiteral("00000011"), inv()),
              1);
}

}  // namespace
