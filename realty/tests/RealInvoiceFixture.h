/*
 * Test fixtures for on-line real-estate invoicing. RealInvoiceFixture builds the client folder and
 * copies in the cell position maps. It then seeds the invoice database, starts the exchange
 * simulator and points the client's server address at it. Only after that does it load the invoice
 * context and name the operator, so the context is read from the seeded rows. RealIssueFixture
 * adds print-to-PDF, opens issue forms through the navigation entry point, and drives their cells
 * the way the operator's keystrokes would. PaperPrompt runs beside a test and answers the modal
 * windows that the issue raises.
 */
#pragma once
// A developer's program folder ready to issue real-estate invoices on line: the invoice database
// of taxpayer 33010001 as a network-invoicing synchronisation leaves it (approval, the real-estate
// lot 233010000001 00000001-00000100 in use and in stock, template "020", project XM0001 with
// houses FW0001 and FW0002), the invoice context and operator B0001, and the bureau's exchange
// service with its real-estate register running on 127.0.0.1.
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeReport.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/invoice/PrintHint.h"
#include "qx/realty/RealMakeOut.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/Pdf417Scan.h"
#include "qx/testing/Support.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace realtest {

inline const QString kTaxpayer = QStringLiteral("33010001");
inline const QString kCode = QStringLiteral("233010000001");

// Answers the print prompt (打印) whenever it shows and counts the prompts; closes any other
// modal window (the check findings) and names it in `others`.
class PaperPrompt {
public:
    // A 5 ms timer handles modal windows because it keeps firing inside the nested event loop of a
    // modal window's exec(), while the test's own code is blocked there.
    explicit PaperPrompt(bool print = true) : print_(print) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            // A window stays active until its close is processed, so without the `last_` check one
            // prompt would be counted several times. `last_` is a QPointer and turns null once its
            // window is deleted, so a later window at the same address is still handled.
            if (!w || w == last_) return;
            last_ = w;
            // qobject_cast gives null for any window that is not a print hint, and such windows
            // take the branch below.
            auto *hint = qobject_cast<qx::invoice::Tfm_PrintHint *>(w);
            if (!hint) {
                others << QString::fromLatin1(w->metaObject()->className());
                w->close();
                return;
            }
            ++shown;
            // The number is read before the click, while the prompt is still showing it.
            numbers << hint->edt_CurStartCode->text();
            (print_ ? hint->btn_DOIT : hint->btn_close)->click();
        });
        timer_.start();
    }
    int shown = 0;
    QStringList numbers;  // the number each prompt showed
    QStringList others;   // class names of the other modal windows closed

private:
    bool print_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

class RealInvoiceFixture : public qx::testing::ClientFixture {
protected:
    // Sets up a program folder with templates, certificates and taxpayer 33010001's invoice
    // database, at 2012-05-10 10:00.
    RealInvoiceFixture()
        : ClientFixture(qx::testing::ClientSetup()
                            .withTemplates()
                            .withCertificates()
                            .withInvoiceDb(kTaxpayer)
                            .at(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0)))
                            .statementsOn(qx::testing::Database::Invoice)) {}

    void SetUp() override {
        ClientFixture::SetUp();
        // The position maps lie beside the templates.
        QDir().mkpath(folder->file(QStringLiteral("cellpos")));
        // A failed copy is not checked here; a missing map would only show once a form looks up
        // its cells.
        for (const QString &f : QDir(qx::testing::distDir() + QStringLiteral("/cellpos")).entryList(QDir::Files))
            QFile::copy(qx::testing::distDir() + QStringLiteral("/cellpos/") + f, folder->file(QStringLiteral("cellpos/") + f));
        // Seeding comes before the invoice context is built and loaded below, so that load sees
        // these rows.
        seedInvoiceDb();
        sim = std::make_unique<qx::bureau::ExchangeSimulator>(bureau());
        sim->start();
        // The client reaches the bureau at the address stored in C_SYSPARA, so this row is
        // rewritten to the simulator's URL.
        exec(con(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='serveraddress'"),
             {{QStringLiteral("V"), sim->url()}});
        realty = std::make_unique<qx::bureau::RealtyExchange>(*sim);
        qx::bureau::addRealtySampleData(*realty);
        // The lambda captures `this` and reads `key` at every call, so a test may change `key`
        // mid-test. TearDown clears the reader before the fixture goes away.
        qx::common::BaseReport::SetKeyReader([this] { return key; });
        trans = std::make_unique<qx::common::TInvoiceTrans>(*dm);
        trans->LoadFromDB();
        user.SetUSERID(QStringLiteral("B0001"));
        user.SetUSERNAME(QStringLiteral("网络开票员"));
    }
    // Teardown runs in reverse order: the key reader holding `this` goes first, and the register
    // goes before the simulator it was built on.
    void TearDown() override {
        qx::common::BaseReport::SetKeyReader(nullptr);
        trans.reset();
        realty.reset();
        sim.reset();
        ClientFixture::TearDown();
    }

    // Seeds one lot, voucher 000000000000001, code 233010000001, numbers 00000001 to 00000100. The
    // sell list marks 00000001 as current and the store book holds the same range. The lot is tied
    // to invoice kind P7111 and template 020.
    void seedInvoiceDb() {
        insert(QStringLiteral("CN_CONFIRMLIST"),
               {"RTP_ID", "RTP_NAME", "RTP_IDENTIFYID", "INVOICE_DOT", "BTO_ID", "BTO_NAME", "INVOICE_LIMMIT",
                "CCLS_SUMTOTAL", "INVOICE_DOTNAME"},
               {{kTaxpayer, QStringLiteral("示范房地产开发有限公司"), QStringLiteral("330100000000001"), QStringLiteral("01"),
                 QStringLiteral("3301"), QStringLiteral("第一税务所"), QStringLiteral("2012-12-31"), 10000000000LL,
                 QStringLiteral("总部")}});
        insert(QStringLiteral("CN_CONFIRMLISTSUB"), {"CBI_INVOICECODE", "INVOICE_TYPE", "CCLS_MONTHNUM", "INVOICE_NAME"},
               {{QStringLiteral("P7111"), QStringLiteral("1"), 100, QStringLiteral("不动产销售统一发票")}});
        insert(QStringLiteral("CN_HISTORYINVOICENAME"), {"DH_INVOICENO", "DH_INVOICENAME"},
               {{QStringLiteral("P7111"), QStringLiteral("不动产销售统一发票")}});
        insert(QStringLiteral("CN_LOCKINVOICE"), {"CUL_CURRENTUNLOCKDATE", "CNLI_UNLOCKSTATUS"},
               {{QStringLiteral("2012-05-01 00:00:00"), QStringLiteral("0")}});
        insert(QStringLiteral("CN_SELLLIST"),
               {"CNSL_VOUCHERNUM", "CNSL_GAININVOICEDATE", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CNSL_NUM",
                "CNSL_INVOICENOSTART", "CNSL_INVOICENOEND", "CNSL_OPERATESTYLE", "CNSL_CURRENTINVOICECODE",
                "CNSL_USESIGN", "CSEL_SELLTYPE"},
               {{QStringLiteral("000000000000001"), QStringLiteral("2012-05-01"), QStringLiteral("P7111"), kCode, 100,
                 QStringLiteral("00000001"), QStringLiteral("00000100"), QStringLiteral("0"), QStringLiteral("00000001"),
                 QStringLiteral("2"), QStringLiteral("7")}});
        insert(QStringLiteral("CN_STOREBOOK"),
               {"CNS_VOUCHERNUM", "INVOICSERIAL", "INVOICE_CODE", "INVOICE_STARTCODE", "INVOICE_ENDCODE", "INVOICE_NUM",
                "USEFLAG"},
               {{QStringLiteral("000000000000001"), QStringLiteral("P7111"), kCode, QStringLiteral("00000001"),
                 QStringLiteral("00000100"), 100, 1}});
        insert(QStringLiteral("CN_SYSTEMSETINFO"), {"DS_NAME", "DS_VALUE"},
               {{QStringLiteral("peccStatus"), QStringLiteral("0")}});
        insert(QStringLiteral("ZN_PRINTTEMPLATE"), {"ZPT_ID", "ZPT_NAME", "ZPT_IFWB", "ZPT_IFHD", "ZPT_CELLNAME"},
               {{QStringLiteral("020"), QStringLiteral("销售不动产发票"), 0, 0, QStringLiteral("fp020.cll")}});
        insert(QStringLiteral("CN_INVOICECODETOCELL"), {"ZBI_INVOICECODE", "ZPT_ID"},
               {{QStringLiteral("P7111"), QStringLiteral("020")}});
        insert(QStringLiteral("R_REALREG"),
               {"RRIR_INDEXID", "RRIR_ID", "RRIR_NAME", "RTP_ID", "RTP_NAME", "RTP_IDENTIFYID", "RRIR_SUBID",
                "RRIR_SUBNAME", "RRIR_USEOLDFLAG"},
               {{QStringLiteral("100001"), QStringLiteral("XM0001"), QStringLiteral("滨江花园"), kTaxpayer,
                 QStringLiteral("示范房地产开发有限公司"), QStringLiteral("330100000000001"), QStringLiteral("330101"),
                 QStringLiteral("第一税务分局"), QStringLiteral("0")}});
        // Example: i=2 gives house FW0002, door 1-102, with its whole 905000 still uninvoiced and
        // sale status "0".
        for (int i = 1; i <= 2; ++i)
            insert(QStringLiteral("R_REALREG_HOUSES"),
                   {"RRIRH_HOUSEID", "RRIR_ID", "RRIR_NAME", "RRIRH_LICENSENO", "RRIRH_LICENSENAME", "RRIRH_DOORID",
                    "RRIRH_BUILDAREA", "RRIRH_USEDAREA", "RRIRH_BUYERNAME", "RRIRH_BUYERCERTNO", "RRIRH_TOTALPRICE",
                    "RRIRH_UNINVOICEPRICE", "RRIRH_SALESTATUS", "RRIRH_CIDCODE"},
                   {{QStringLiteral("FW000%1").arg(i), QStringLiteral("XM0001"), QStringLiteral("滨江花园"),
                     QStringLiteral("XS2011-01"), QStringLiteral("预售许可证"), QStringLiteral("1-10%1").arg(i), 90.5, 75.0,
                     QStringLiteral("李四"), QStringLiteral("330102198001010011"), 905000, 905000, QStringLiteral("0"),
                     QStringLiteral("01")}});
    }

    // The house and project as the pickers hand them over.
    static qx::common::Rec_R_REALREG_HOUSES house(const QString &id) {
        return *qx::common::TInvoiceCommonClass::GetHouseInfo(id);
    }
    static qx::common::Rec_R_REALREG project() {
        return *qx::common::TInvoiceCommonClass::GetRRIR(QStringLiteral("XM0001"));
    }

    // Sends one invoice record to the bureau directly with A101 (issue) or A102 (void), as another
    // session of the client would; answers the row's result code ("" when nothing was answered).
    QString sendDirectly(const char *messageCode, const qx::common::TCN_UPINVOICEINFO &record) {
        // The factory picks the report class by message code. Anything that is not a send report
        // gives "".
        auto made = qx::common::T_ReportFactory::GetReport(QString::fromLatin1(messageCode), trans.get());
        auto *request = dynamic_cast<qx::common::TSendReport *>(made.get());
        if (!request) return {};
        if (auto *a101 = dynamic_cast<qx::common::TReport_A101 *>(request)) a101->RequestList().Add(record);
        if (auto *a102 = dynamic_cast<qx::common::TReport_A102 *>(request)) a102->RequestList().Add(record);
        // initData runs after the record is added, so the request is built from that list.
        request->initData();
        QString code, message, error;
        // A failed send answers "", the same as an answer with no rows.
        if (!request->Send(code, message, error)) return {};
        if (auto *a101 = dynamic_cast<qx::common::TReport_A101 *>(request)) {
            // Only the first result row is read, which matches the one record sent.
            const auto rows = a101->Answer()->ResultList().As<qx::common::KPResult>();
            return rows.empty() ? QString() : rows.front()->result;
        }
        // Reads the void answer's first row in the same way.
        const auto rows = dynamic_cast<qx::common::TReport_A102 *>(request)->Answer()->ResultList().As<qx::common::ZFResult>();
        return rows.empty() ? QString() : rows.front()->result;
    }

    // Every row of the tables an issue writes, for before/after comparisons.
    QStringList localState() {
        // Rows are ordered by rowid, so two calls compare row by row.
        return rowsOf(inv(), {"CN_SELLLIST", "CN_STOREBOOK", "R_REALREG_HOUSES", "R_REALREG_HOUSESSUB", "CN_UPINVOICEINFO"},
                      QStringLiteral("rowid"));
    }

    // The certificate key the reports read through the key reader. It defaults to the seeded
    // taxpayer.
    QString key = kTaxpayer;
    std::unique_ptr<qx::bureau::ExchangeSimulator> sim;
    std::unique_ptr<qx::bureau::RealtyExchange> realty;
    std::unique_ptr<qx::common::TInvoiceTrans> trans;
    qx::common::TUserRight user;
};

using qx::testing::scanPdf417;


// The on-line issue forms with the prints going to a PDF: a form opened as the navigation opens
// it, cells typed and chosen as the operator does, and the printed page as a picture.
class RealIssueFixture : public RealInvoiceFixture {
protected:
    // Without pdftoppm the test is skipped. printPdf then stays empty, and TearDown's reset of it
    // does nothing.
    void SetUp() override {
        RealInvoiceFixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
            GTEST_SKIP() << "pdftoppm missing";
        }
        ASSERT_TRUE(pdfDir.isValid());
        // Prints go to invoice.pdf in the temporary directory while this variable is held.
        // TearDown drops it before the base teardown.
        printPdf.emplace("QX_PRINT_PDF", QFile::encodeName(pdfDir.filePath(QStringLiteral("invoice.pdf"))));
    }
    void TearDown() override {
        printPdf.reset();
        RealInvoiceFixture::TearDown();
    }

    template <class Form>
    Form *open(qx::realty::RealMakeOutKind kind) {
        // The pre-makeout dialog is answered by clicking OK, and its result is handed back to the
        // opener.
        QWidget *w = qx::realty::OpenRealMakeOut(kind, nullptr, trans.get(), &user, [](qx::realty::Tfm_PreMakeout &d) {
            d.btnOk->click();
            return d.result();
        });
        // The fixture owns the form. A form of another class leaves `form` null, which the
        // expectation reports together with any dialog messages shown.
        form.reset(dynamic_cast<Form *>(w));
        EXPECT_NE(form.get(), nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        // Closing must not delete a widget that `form` still owns.
        if (form) form->setAttribute(Qt::WA_DeleteOnClose, false);
        return dynamic_cast<Form *>(form.get());
    }
    qx::common::TCellPos &cells() { return *form->PosMap; }
    // Types into a named cell and leaves it, as the operator does.
    void type(const char *name, double value) {
        // GetPos gives column, row and sheet. A name the map does not know fails the assertion,
        // and that returns from this helper only.
        int c = 0, r = 0, s = 0;
        ASSERT_TRUE(cells().GetPos(QString::fromLatin1(name), c, r, s));
        cells().SetCellDouble(QString::fromLatin1(name), value);
        int approve = 1;
        // Moving from (c, r) to (c, r+1) stands for leaving the cell downward. The form's handler
        // sets `approve` to something other than 1 to refuse the move, for example when a check
        // fails.
        form->Cell_BBAllowMove(form->Cell_BB, c, r, c, r + 1, approve);
        ASSERT_EQ(approve, 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    }
    void choose(const char *name, const QString &value) {
        int c = 0, r = 0, s = 0;
        ASSERT_TRUE(cells().GetPos(QString::fromLatin1(name), c, r, s));
        cells().SetCellString(QString::fromLatin1(name), value);
        // Raises the drop-down change handler for the cell, as the operator's selection would.
        form->DropCellChange(c, r);
    }
    // Picks the house as the house picker hands it over, then fills a sale for `amount` yuan.
    void fillSale(const QString &houseId, double amount) {
        // The project and house go in before SetReturnData copies them into the cells. The payment
        // choices and contract come next, and the amount is typed last.
        form->setPickedProject(project());
        form->setPickedHouse(house(houseId));
        form->SetReturnData();
        choose("PAYTYPENAME", QStringLiteral("银行按揭"));
        choose("RRIRHPRICETYPENAME", QStringLiteral("1.首付款"));
        cells().SetCellString(QStringLiteral("RRIRHCONTRACTNO"), QStringLiteral("HT-2012-001"));
        type("CULSFOOTSUMRMB", amount);
    }
    // The sale form shown, with a sale of house FW0001 for `amount` yuan filled in.
    qx::realty::Tfm_InvoiceMakeOut_RealNomal *shownSale(double amount = 300000) {
        // Null comes back when the form does not open as a sale form or is never exposed. fillSale
        // is skipped in both cases.
        auto *sale = open<qx::realty::Tfm_InvoiceMakeOut_RealNomal>(qx::realty::RealMakeOutKind::Sale);
        if (!sale) return nullptr;
        sale->show();
        if (!qx::testing::waitUntilExposed(sale)) return nullptr;
        fillSale(QStringLiteral("FW0001"), amount);
        return sale;
    }
    QString houseRows() {
        // Joins every row as start/type/sum/source/settle, separated by ';'. An empty table makes
        // group_concat give NULL, which comes back as "".
        return scalar(QStringLiteral("select group_concat(CUL_STARTNUM||'/'||CUL_INVOICETYPE||'/'||cast(CUL_SUMRMB as text)||'/'||"
                                     "CUL_INVOICESOURCE||'/'||SETTLEFLAG, ';') from R_REALREG_HOUSESSUB"))
            .toString();
    }
    QString pdfPage() {
        const QString pdf = pdfDir.filePath(QStringLiteral("invoice.pdf"));
        const QString png = pdfDir.filePath(QStringLiteral("page"));
        // pdftoppm renders the PDF's first page at 200 dpi into page.png. With -singlefile the
        // output name gets only ".png" added.
        EXPECT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                                    {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, png}),
                  0);
        // QFile::copy does not overwrite, so a screenshot already at that path is kept.
        QDir().mkpath(qx::testing::distDir() + QStringLiteral("/../screenshots"));
        QFile::copy(png + QStringLiteral(".png"), qx::testing::distDir() + QStringLiteral("/../screenshots/real_invoice_020.png"));
        return png + QStringLiteral(".png");
    }

    // Removed with its files when the fixture is destroyed.
    QTemporaryDir pdfDir;
    std::optional<qx::testing::ScopedEnv> printPdf;  // the prints go to a PDF in pdfDir
    // The form open() opened; null until then or when the cast failed.
    std::unique_ptr<qx::realty::Tfm_InvoiceMakeOut_Real> form;
};


}  // namespace realtest
