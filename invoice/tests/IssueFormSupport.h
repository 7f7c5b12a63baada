#pragma once
// Shared pieces of the issue-form tests: the ordinary print templates offered for the lot in use,
// a script for the modal windows a handler opens, a recorder of raw print jobs, and PDF text.
#include "InvoiceTestFixture.h"

#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/PrintHint.h"
#include "qx/invoice/RawPrint.h"
#include "qx/testing/Pdf417Scan.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <deque>

using qx::testing::pdfText;
using qx::testing::ScopedEnv;
using qx::testing::wordLeft;

// Answers the modal windows that come up while a handler runs, in order: each step gets the
// window and acts on it (presses a button, or closes it). Windows beyond the script are closed
// and counted as unexpected.
class ModalScript {
public:
    using Step = std::function<void(QWidget *)>;
    ModalScript() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    void then(Step step) { steps_.push_back(std::move(step)); }
    // Presses OK in the paper prompt after checking the number it shows.
    void paper(bool print, const QString &expectNumber = {}) {
        then([print, expectNumber](QWidget *w) {
            auto *hint = qobject_cast<qx::invoice::Tfm_PrintHint *>(w);
            ASSERT_NE(hint, nullptr) << "expected the paper prompt, got " << w->metaObject()->className();
            if (!expectNumber.isEmpty()) {
                EXPECT_EQ(hint->edt_CurStartCode->text(), expectNumber);
            }
            (print ? hint->btn_DOIT : hint->btn_close)->click();
        });
    }
    int seen() const { return seen_; }
    int unexpected() const { return unexpected_; }
    bool done() const { return steps_.empty(); }

private:
    void poll() {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == last_) return;
        last_ = w;
        ++seen_;
        if (steps_.empty()) {
            ++unexpected_;
            w->close();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(w);
    }
    QTimer timer_;
    std::deque<Step> steps_;
    QPointer<QWidget> last_;
    int seen_ = 0, unexpected_ = 0;
};

// Records the raw jobs instead of sending them; `failWith` makes the opening fail.
class RecordingRawPrinter : public qx::invoice::TRawPrinter {
public:
    RecordingRawPrinter() { install(this); }
    ~RecordingRawPrinter() override { install(nullptr); }
    int PrintRaw(const QString &docName, const QList<QByteArray> &writes) override {
        if (failWith) return failWith;
        docs << docName;
        jobs << writes;
        return 0;
    }
    QStringList docs;
    QList<QList<QByteArray>> jobs;
    int failWith = 0;
};

// Issuing fixture: every ordinary template offered for the lot's kind, the kind's name, two
// currencies, and print output sent to PDF files in a private folder.
class IssueFixture : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        seedIssuing();
        ASSERT_TRUE(pdfDir.isValid());
        // The position maps of the named-position templates.
        ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QStringLiteral("/cellpos"),
                                          folder->file(QStringLiteral("cellpos"))));
        insert(QStringLiteral("CN_HISTORYINVOICENAME"), {"DH_INVOICENO", "DH_INVOICENAME"},
               {{"P7112", QStringLiteral("Zelbar市服务业统一发票")}});
        insert(QStringLiteral("ZN_CURRENCYTYPE"), {"MCT_ID", "MCT_NAME"},
               {{"156", QStringLiteral("人民币元")}, {"840", QStringLiteral("美元")}, {"978", QStringLiteral("欧元")}});
        insert(QStringLiteral("CN_INVOICEWRITE"), {"CBI_INVOICECODE", "TT_CODE", "IT_CODE", "MODEL_TYPE", "IFdefault"},
               {{"P7112", "11", "013", "1", "1"}});
        exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=0, ZPT_TOP=0 where ZPT_ID='001'"));
    }
    void TearDown() override {
        delete form.data();
        InvoiceTest::TearDown();
    }
    // Offers the templates (by number) for the kind: print template rows with offsets 0.
    void offerTemplates(const QStringList &numbers) {
        for (const QString &n : numbers) {
            if (n == QLatin1String("001")) continue;
            const int no = n.toInt();
            const bool foreign = no == 2 || no == 4 || no == 6 || no == 8 || no == 10 || no == 12;
            const bool freight = no == 3 || no == 4 || no == 7 || no == 8 || no == 11 || no == 12;
            exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_LEFT, ZPT_TOP, ZPT_IFWB, ZPT_IFHD, "
                                "ZPT_CELLNAME) values (:ID, :NAME, 0, 0, :WB, :HD, :FILE)"),
                 {{QStringLiteral("ID"), n},
                  {QStringLiteral("NAME"), QStringLiteral("模板") + n},
                  {QStringLiteral("WB"), foreign ? 1 : 0},
                  {QStringLiteral("HD"), freight ? 1 : 0},
                  {QStringLiteral("FILE"), QStringLiteral("fp%1.cll").arg(n)}});
            exec(QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE, ZPT_ID) values ('P7112', :ID)"),
                 {{QStringLiteral("ID"), n}});
        }
    }
    qx::invoice::Tfm_InvoiceMakeOut &openForm(const QString &model) {
        form = new qx::invoice::Tfm_InvoiceMakeOut(nullptr, trans.get(), &user);
        form->ModelType = model;
        form->PsetFormInit();
        return *form;
    }
    qx::cellview::TCell &sheet() { return *form->Cell_BB; }
    QString text(int col, int row) { return sheet().GetCellString(col, row, 0); }
    void put(int col, int row, const QString &v) { sheet().SetCellString(col, row, 0, v); }
    void put(int col, int row, double v) { sheet().SetCellDouble(col, row, 0, v); }
    // Chooses a value in a drop-list cell as the operator does.
    void choose(int col, int row, const QString &v) {
        put(col, row, v);
        form->Cell_BBDropCellSelected(form->Cell_BB, col, row);
    }
    // The PDF files printed so far, in order.
    QStringList pdfs() const {
        QStringList files;
        for (const QString &f : QDir(pdfDir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            files << pdfDir.filePath(f);
        return files;
    }

    // The last printed page, rendered as a scanner sees it at 200 and at 300 dpi, holds exactly the
    // stored two-dimensional code.
    void expectScannedCode(const QString &stored) {
        if (!qx::testing::canRenderPdf()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
        ASSERT_FALSE(stored.isEmpty());
        const QStringList printed = pdfs();
        ASSERT_FALSE(printed.isEmpty());
        for (int dpi : {200, 300}) {
            const auto scanned = qx::testing::scanPrintedPage(printed.last(), dpi);
            ASSERT_TRUE(scanned.has_value()) << "the printed code does not scan at " << dpi << " dpi";
            EXPECT_EQ(*scanned, stored.toLatin1()) << dpi << " dpi";
        }
    }

    QTemporaryDir pdfDir;
    ScopedEnv printTo{"QX_PRINT_PDF", pdfDir.path().toLocal8Bit()};
    QPointer<qx::invoice::Tfm_InvoiceMakeOut> form;
    RecordingRawPrinter raw;
};
