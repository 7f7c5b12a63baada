#pragma once
// Shared pieces of the issue-form tests: the ordinary print templates offered for the lot in use,
// a script for the modal windows a handler opens, a recorder of raw print jobs, and PDF text.
#include "InvoiceTestFixture.h"

#include "qx/common/CellPos.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/PrintHint.h"
#include "qx/invoice/RawPrint.h"
#include "qx/testing/Pdf417Scan.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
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
        // A progress window over running work is no step of the script.
        if (!w || w == last_ || qobject_cast<QProgressDialog *>(w)) return;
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

// Where an ordinary template's layout (_RMB, _WB, HY_RMB, HY_WB) puts its own cells.
struct IssueLayout {
    bool foreign;
    int freight;  // row of the freight block, 0 without one
    int payee;    // row of the payee name
};

inline IssueLayout issueLayoutOf(int n) {
    switch (n) {
    case 2: case 6: case 10: return {true, 0, 20};
    case 3: case 7: case 11: return {false, 18, 20};
    case 4: case 8: case 12: return {true, 20, 22};
    default: return {false, 0, 18};
    }
}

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
    // The templates with cells of their own: the roll invoice 009, 013 (issued for another payee)
    // and 014 (rental), and 021 and 022, whose cells are named by a position map.
    void addOwnTemplates() {
        exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_LEFT, ZPT_TOP, ZPT_IFWB, ZPT_IFHD, "
                            "ZPT_CELLNAME) values ('009', '卷式发票', 0, 0, 0, 0, 'D_InvoiceMakeOut_RMB_JSJD.cll'), "
                            "('013', '代开发票', 0, 0, 0, 0, 'fp013.cll'), ('014', '房屋租赁发票', 0, 0, 0, 0, 'fp014.cll'), "
                            "('021', '拍卖服务发票', 0, 0, 0, 0, 'fp021.cll'), "
                            "('022', '车辆（船舶）交易服务发票', 0, 0, 0, 0, 'fp022.cll')"));
    }
    // A filled invoice on template 001: payer, trade class, one item with its class.
    void fill001() {
        put(4, 9, QStringLiteral("青岛海纳贸易有限公司"));
        put(11, 9, QStringLiteral("370211200000123"));
        choose(7, 6, QStringLiteral("服务业"));
        choose(2, 11, QStringLiteral("咨询业"));
        put(4, 11, QStringLiteral("咨询服务费"));
        put(5, 11, QStringLiteral("次"));
        put(6, 11, 120.5);
        put(7, 11, 2);
        put(9, 11, QStringLiteral("代垫邮费"));
        put(11, 11, 10);
        put(12, 11, 1);
        choose(4, 20, QStringLiteral("转帐"));
        put(4, 22, QStringLiteral("五月服务"));
    }
    // A filled roll invoice (009): payer, trade class, one item, cash.
    void fill009() {
        put(4, 7, QStringLiteral("零售顾客"));
        choose(7, 9, QStringLiteral("服务业"));
        choose(2, 11, QStringLiteral("咨询业"));
        put(3, 11, QStringLiteral("咨询服务"));
        put(5, 11, QStringLiteral("次"));
        put(6, 11, 88);
        put(7, 11, 1);
        choose(3, 20, QStringLiteral("现金"));
    }
    // A filled invoice on 013 or 014: payer, payee or lessee, two items, tax or payer type, bank.
    void fill013or014(const QString &model) {
        const bool f013 = model == QLatin1String("013");
        put(4, 9, QStringLiteral("青岛付款人有限公司"));
        put(11, 9, QStringLiteral("370211200000456"));
        put(4, 10, f013 ? QStringLiteral("实际收款人") : QStringLiteral("承租人甲"));
        put(11, 10, QStringLiteral("370211200000777"));
        put(4, 11, f013 ? QStringLiteral("代开业务") : QStringLiteral("市南区香港中路1号"));
        choose(7, 6, QStringLiteral("服务业"));
        choose(2, 13, QStringLiteral("代理业"));
        put(5, 13, QStringLiteral("房租"));
        put(8, 13, QStringLiteral("每月"));
        put(9, 13, QStringLiteral("2012年5月"));
        put(11, 13, 3000);
        choose(2, 14, QStringLiteral("咨询业"));
        put(5, 14, QStringLiteral("物业费"));
        put(8, 14, QStringLiteral("每月"));
        put(9, 14, QStringLiteral("2012年5月"));
        put(11, 14, 200);
        if (f013) {
            put(11, 19, 176);
            put(4, 20, QStringLiteral("WS20120501"));
            put(11, 20, 5.5);
        } else {
            put(4, 23, QStringLiteral("企业"));
        }
        const int bank = f013 ? 22 : 20;
        put(4, bank, QStringLiteral("农业银行"));
        choose(4, bank + 1, QStringLiteral("现金"));
        put(4, f013 ? 25 : 24, QStringLiteral("备注") + model);
        sheet().CalculateAll();
    }
    // The cells of 021 and 022, by the names of their position map.
    qx::common::TCellPos &pos() { return *form->CellPos; }
    QString at(const char *name) { return pos().GetCellString(QString::fromLatin1(name)); }
    void set(const char *name, const QString &v) { pos().SetCellString(QString::fromLatin1(name), v); }
    void set(const char *name, double v) { pos().SetCellDouble(QString::fromLatin1(name), v); }
    void chooseAt(const char *name, const QString &v) {
        int col = 0, row = 0, sheetNo = 0;
        ASSERT_TRUE(pos().GetPos(QString::fromLatin1(name), col, row, sheetNo)) << name;
        choose(col, row, v);
    }
    void fillParties() {
        set("BUYERNAME", QStringLiteral("买受人张三"));
        set("BUYERIDENTIFYID", QStringLiteral("370211200000111"));
        set("SELLERNAME", QStringLiteral("委托人李四"));
        set("SELLERIDENTIFYID", QStringLiteral("370211200000222"));
        set("BANKNAME", QStringLiteral("建设银行"));
        chooseAt("PAYTYPENAME", QStringLiteral("转帐"));
        set("REMARK", QStringLiteral("拍卖备注"));
    }
    // A filled auction invoice (021): the goods, the parties and the fees of two payers.
    void fill021() {
        set("GOODINFO", QStringLiteral("明代青花瓷瓶一件"));
        fillParties();
        set("YJ1", 500);
        set("SXF1", 20);
        set("ZF1", 5);
        set("YJ2", 300);
        set("SXF2", 10);
        set("ZF2", 0);
        sheet().CalculateAll();
    }

    // An ordinary template filled: what every layout needs, and its own block.
    void fillOrdinary(const QString &model) {
        const IssueLayout l = issueLayoutOf(model.toInt());
        put(4, 9, QStringLiteral("青岛远洋物流有限公司"));
        put(11, 9, QStringLiteral("370211200000456"));
        choose(7, 6, l.freight ? QStringLiteral("交通运输业") : QStringLiteral("服务业"));
        choose(2, 11, QStringLiteral("咨询业"));
        put(4, 11, QStringLiteral("运费"));
        put(6, 11, 120.5);
        put(7, 11, 2);
        if (l.foreign) {
            choose(11, 18, QStringLiteral("美元"));
            put(4, 18, 6.8);
        }
        if (l.freight) {
            put(5, l.freight, QStringLiteral("中远之星/V.018"));
            sheet().SetCellDateTime(9, l.freight, 0, QStringLiteral("2012-05-08"));
            put(12, l.freight, QStringLiteral("COSU1234567"));
            put(3, l.freight + 1, QStringLiteral("青岛"));
            put(8, l.freight + 1, QStringLiteral("釜山"));
            put(12, l.freight + 1, QStringLiteral("首尔"));
        }
        put(4, l.payee + 1, QStringLiteral("中国银行青岛分行"));
        put(11, l.payee + 1, QStringLiteral("6216000012345678"));
        choose(4, l.payee + 2, QStringLiteral("现金"));
        put(4, l.payee + 4, QStringLiteral("备注") + model);
        sheet().CalculateAll();
    }
    // A filled vehicle invoice (022): the vehicle, the deal, the parties, the seller paying, two fees.
    void fill022() {
        set("TRAFFICINFO", QStringLiteral("鲁B12345 轿车"));
        set("DEALJEXX", 86000);
        fillParties();
        chooseAt("PAYERTYPENAME", QStringLiteral("卖方"));
        set("DW1", QStringLiteral("辆"));
        set("DJ1", 800);
        pos().SetCellInteger(QStringLiteral("SL1"), 1);
        set("DW2", QStringLiteral("次"));
        set("DJ2", 50);
        pos().SetCellInteger(QStringLiteral("SL2"), 2);
        sheet().CalculateAll();
    }
    // Any template filled so that it issues, by its number.
    void fillTemplate(const QString &model) {
        const int n = model.toInt();
        if (n == 9) fill009();
        else if (n == 13 || n == 14) fill013or014(model);
        else if (n == 21) fill021();
        else if (n == 22) fill022();
        else fillOrdinary(model);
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
        if (!qx::testing::canRenderPdf()) {
            GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
        }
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
