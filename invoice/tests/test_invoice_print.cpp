// Invoice printing: the paper prompt, the form print with the template's offsets, reprints, the
// roll print through the roll layout with the raw ESC/POS jobs around it, and the CUPS sender's
// failure report.
#include "IssueFormSupport.h"

#include "qx/invoice/RawPrint.h"
#include "qx/testing/Faults.h"

#include <QAction>
#include <QFile>
#include <QStandardPaths>

#include <array>
#include <optional>

using namespace qx;
using namespace qx::invoice;

namespace {

class PrintTest : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            GTEST_SKIP() << "pdftotext missing";
        }
        openForm(QStringLiteral("001"));
        put(4, 9, QStringLiteral("青岛海纳贸易有限公司"));
        put(4, 11, QStringLiteral("咨询服务费"));
        put(6, 11, 120.5);
        put(7, 11, 2);
        sheet().CalculateAll();
    }
    void setPrinterModel(const QString &model) {
        ASSERT_TRUE(common::TInvoiceCommonClass::SetSystemSetInfo(inv(), QStringLiteral("PrintType"), model));
    }
    // Turns the form into the roll template's form (its sheet keeps the general template).
    void useRollTemplate() { form->CellFileName = Tfm_InvoiceMakeOutParent::RollTemplateFile(); }
};

// The white, in modules, between the printed code and the first dark line around it on each side
// (left, top, right, bottom) of a page rendered in grey; empty when the code does not read or no
// line closes a side. The module is the width of the start pattern's first bar (eight modules).
std::optional<std::array<double, 4>> quietZones(const QImage &page) {
    const QImage img = page.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(true);
    const ZXing::Result r = ZXing::ReadBarcode(
        ZXing::ImageView(img.constBits(), img.width(), img.height(), ZXing::ImageFormat::Lum, int(img.bytesPerLine())),
        hints);
    if (!r.isValid()) return std::nullopt;
    const auto &q = r.position();
    const auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() && img.constScanLine(y)[x] < 128;
    };
    const int left = std::min(q.topLeft().x, q.bottomLeft().x), right = std::max(q.topRight().x, q.bottomRight().x);
    const int top = std::min(q.topLeft().y, q.topRight().y), bottom = std::max(q.bottomLeft().y, q.bottomRight().y);
    const int y = (top + bottom) / 2, span = right - left;
    // The widest dark run of row y between x0 and x1: [first, last].
    const auto widestRun = [&](int x0, int x1) {
        std::pair<int, int> best{0, -1};
        for (int x = x0; x <= x1; ++x) {
            if (!dark(x, y)) continue;
            int e = x;
            while (e + 1 <= x1 && dark(e + 1, y)) ++e;
            if (e - x > best.second - best.first) best = {x, e};
            x = e;
        }
        return best;
    };
    // White pixels from (x, y) on in the step's direction up to the next dark one; -1 when none
    // comes within `limit`.
    const auto whiteRun = [&](int x, int yy, int dx, int dy, int limit) {
        for (int n = 0; n < limit; ++n, x += dx, yy += dy)
            if (dark(x, yy)) return n;
        return -1;
    };
    // The reader's corners lie on the symbol's edges, give or take a pixel; a line of a
    // neighbouring cell may end just outside them.
    const auto start = widestRun(left - 2, left + span / 8);   // 8 modules
    const auto stop = widestRun(right - span / 8, right + 2);  // 7 modules
    const double module = (start.second - start.first + 1) / 8.0;
    if (module < 1) return std::nullopt;
    // The stop pattern ends 18 modules after its first bar begins, on a bar of one module.
    int end = stop.first + int(18 * module + module / 2);
    while (end > stop.second && !dark(end, y)) --end;
    // The start bar runs through every row of the symbol.
    const int column = (start.first + start.second) / 2;
    int symbolTop = y, symbolBottom = y;
    while (dark(column, symbolTop - 1)) --symbolTop;
    while (dark(column, symbolBottom + 1)) ++symbolBottom;
    const int limit = int(30 * module);
    const int w[4] = {whiteRun(start.first - 1, y, -1, 0, limit), whiteRun(column, symbolTop - 1, 0, -1, limit),
                      whiteRun(end + 1, y, 1, 0, limit), whiteRun(column, symbolBottom + 1, 0, 1, limit)};
    std::array<double, 4> zones{};
    for (int i = 0; i < 4; ++i) {
        if (w[i] < 0) return std::nullopt;
        zones[size_t(i)] = w[i] / module;
    }
    return zones;
}

const QList<QByteArray> kPreFeed{QByteArray::fromHex("1B3310"), QByteArray::fromHex("1B6403")};
const QList<QByteArray> kCut{QByteArray::fromHex("1C284C02004230"), QByteArray::fromHex("1D5631")};

}  // namespace

TEST_F(PrintTest, FormPrintAsksForThePaperThenPrintsTheSheet) {
    ModalScript script;
    script.paper(true, QStringLiteral("00000001"));
    EXPECT_TRUE(form->PrintInvoice_Common());
    EXPECT_TRUE(script.done());
    ASSERT_EQ(pdfs().size(), 1);
    const QString printed = pdfText(pdfs().front());
    for (const char *t : {"00000001", "237020900001", "青岛海纳贸易有限公司", "咨询服务费", "241.00"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << "\n" << printed.toStdString();
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("打印成功！"));
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统消息"));
    EXPECT_EQ(dialogs.records()[0].icon, ui::Icon::Information);  // a success, not a warning
    EXPECT_TRUE(raw.jobs.isEmpty());  // a form printer gets no raw commands

    // Cancel prints nothing and reports nothing.
    dialogs.clear();
    script.paper(false);
    EXPECT_FALSE(form->PrintInvoice_Common());
    EXPECT_EQ(pdfs().size(), 1);
    EXPECT_TRUE(dialogs.records().empty());

    // Ctrl+P in the prompt prints like its button.
    script.then([](QWidget *w) {
        for (QAction *a : w->actions())
            if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_P)) a->trigger();
    });
    form->PrintInvoice();
    EXPECT_EQ(pdfs().size(), 2);
    EXPECT_EQ(script.unexpected(), 0);
}

TEST_F(PrintTest, TheTemplatesOffsetsMoveTheNextPrint) {
    EXPECT_TRUE(form->PrintInvoice_Hint());  // a reprint: no prompt, no success message
    EXPECT_TRUE(dialogs.records().empty());
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=100, ZPT_TOP=0 where ZPT_ID='001'"));
    EXPECT_TRUE(form->PrintInvoice_Hint_Common());
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 2);
    const double before = wordLeft(files[0], QStringLiteral("00000001"));
    const double after = wordLeft(files[1], QStringLiteral("00000001"));
    ASSERT_GT(before, 0);
    // 100 tenths of a millimetre further right: 10 mm, 28.35 points.
    EXPECT_NEAR(after - before, 28.35, 1.0);
}

// The printed code keeps its whole quiet zone inside the lines of its cell: at least the two
// modules of white a PDF417 symbol needs on every side, on every form template (one a test).
class QuietZone : public PrintTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(QuietZone, ThePrintedCodeKeepsItsQuietZoneInsideTheCellsLines) {
    if (!qx::testing::canRenderPdf()) {
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    }
    offerTemplates({QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("004")});
    addOwnTemplates();
    const QString code = common::TInvoiceCommonClass::Encode2DCode(
        QStringLiteral("237020900001"), QStringLiteral("00000001"), QStringLiteral("2012-05-08"), QStringLiteral("241.00"),
        QStringLiteral("370211200000123"), QStringLiteral("370200100000001"), QStringLiteral("青岛海纳贸易有限公司"),
        QStringLiteral("Zelbar示例商贸有限公司"));
    ASSERT_FALSE(code.isEmpty());
    delete form.data();
    openForm(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(common::TInvoiceCommonClass::create2DCode(code, sheet()));
    ASSERT_TRUE(form->PrintInvoice_Hint_Common());
    for (int dpi : {200, 300}) {
        SCOPED_TRACE(dpi);
        const auto zones = quietZones(qx::testing::renderPdfPage(pdfs().last(), dpi));
        ASSERT_TRUE(zones) << "the code does not read, or a side has no line";
        const char *sides[] = {"left", "top", "right", "bottom"};
        for (size_t i = 0; i < 4; ++i) EXPECT_GE((*zones)[i], 2.0) << sides[i];
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, QuietZone,
                         ::testing::Values("001", "002", "003", "004", "013", "014", "021", "022"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string("T") + info.param; });

TEST_F(PrintTest, APrinterFailureIsReported) {
    ScopedEnv nowhere("QX_PRINT_PDF", QByteArray("/nonexistent-folder/out.pdf"));
    ModalScript script;
    script.paper(true);
    EXPECT_FALSE(form->PrintInvoice_Common());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("打印机未安装或打印错误！\n原因：文件夹不存在"));
    dialogs.clear();
    EXPECT_FALSE(form->PrintInvoice_Hint_Common());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("打印机未安装或打印错误！\n原因：文件夹不存在")});
}

TEST_F(PrintTest, RollPrintSendsTheRawJobsAroundTheRollLayout) {
    useRollTemplate();
    // Values where the roll sheet keeps them; four item rows, of which the roll takes three.
    put(4, 7, QStringLiteral("付款人甲"));
    put(5, 8, QStringLiteral("370200100000999"));
    for (int i = 1; i <= 4; ++i) {
        put(2, 10 + i, QStringLiteral("类%1").arg(i));
        put(3, 10 + i, QStringLiteral("项目%1").arg(i));
    }
    put(3, 23, QStringLiteral("张会计"));

    struct Case {
        const char *model;
        QList<QList<QByteArray>> jobs;
    };
    const Case cases[] = {{"TM-U220D", {kPreFeed, kCut}}, {"TM-U220B", {kCut}}, {"", {kCut}}};
    for (const Case &c : cases) {
        setPrinterModel(QString::fromUtf8(c.model));
        raw.jobs.clear();
        dialogs.clear();
        ModalScript script;
        script.paper(true, QStringLiteral("00000001"));
        EXPECT_TRUE(form->PrintInvoice_Hint()) << c.model;  // a roll reprint still asks for the paper
        EXPECT_TRUE(script.done()) << c.model;
        EXPECT_EQ(raw.jobs, c.jobs) << c.model;
        for (const QString &doc : raw.docs) EXPECT_EQ(doc, QStringLiteral("test doc"));
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("打印成功！")}) << c.model;
        raw.docs.clear();
    }
    cellview::TCell &roll = *form->Celltmp;
    EXPECT_EQ(roll.GetCellString(4, 10, 0), QStringLiteral("付款人甲"));
    EXPECT_EQ(roll.GetCellString(5, 11, 0), QStringLiteral("370200100000999"));
    EXPECT_EQ(roll.GetCellString(3, 14, 0), QStringLiteral("类1"));
    EXPECT_EQ(roll.GetCellString(3, 15, 0), QStringLiteral("项目1"));
    EXPECT_EQ(roll.GetCellString(7, 15, 0), QStringLiteral("项目3"));
    EXPECT_EQ(roll.GetCellString(3, 27, 0), QStringLiteral("张会计"));
    // The fourth item row has no place on the roll.
    const QString printed = pdfText(pdfs().back());
    EXPECT_TRUE(printed.contains(QStringLiteral("项目3")));
    EXPECT_FALSE(printed.contains(QStringLiteral("项目4")));
    EXPECT_FALSE(printed.contains(QStringLiteral("咨询服务费")));  // the form sheet itself is not printed

    // Cancelling the prompt sends nothing.
    raw.jobs.clear();
    ModalScript cancel;
    cancel.paper(false);
    EXPECT_FALSE(form->PrintInvoice_JSJD());
    EXPECT_TRUE(raw.jobs.isEmpty());
}

TEST_F(PrintTest, ARawJobThatCannotBeOpenedIsReportedAndPrintingGoesOn) {
    useRollTemplate();
    setPrinterModel(QStringLiteral("TM-U220D"));
    raw.failWith = 1030;
    ModalScript script;
    script.paper(true);
    EXPECT_TRUE(form->PrintInvoice_JSJD2());
    ASSERT_EQ(dialogs.messages(), (QStringList{QStringLiteral("打开默认打印机失败（错误号 1030）！\n原因：没有找到默认打印机"),
                                               QStringLiteral("打开默认打印机失败（错误号 1030）！\n原因：没有找到默认打印机"),
                                               QStringLiteral("打印成功！")}));
    EXPECT_EQ(dialogs.records()[0].icon, ui::Icon::None);  // a plain message
    EXPECT_EQ(pdfs().size(), 1);
}

TEST_F(PrintTest, CupsSenderReportsAServerItCannotReach) {
    ScopedEnv server("CUPS_SERVER", QByteArray("127.0.0.1:9"));
    ScopedEnv noUserConfig("CUPS_USERCONFIG", QByteArray("/nonexistent"));
    TCupsRawPrinter cups;
    const int error = cups.PrintRaw(kRawDocName, kCut);
    EXPECT_NE(error, 0);
    // Whatever the number, the operator reads what it means in his own words.
    EXPECT_FALSE(rawPrintFailureText(error).isEmpty());
    EXPECT_EQ(qx::testing::foreignTextIn(rawPrintFailureText(error)), QString());
    // The printing system's numbers (its status codes) as the operator reads them.
    const std::pair<int, const char *> meanings[] = {
        {0x0406, "没有找到默认打印机"}, {0x0403, "没有使用打印机的权限"}, {0x0502, "打印服务不可用"}, {0x0400, "打印机不能打开"}};
    for (const auto &[code, text] : meanings) EXPECT_EQ(rawPrintFailureText(code), QString::fromUtf8(text)) << code;
}

TEST_F(PrintTest, BytesOfAFileAsHexText) {
    const QString path = pdfDir.filePath(QStringLiteral("bytes.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("001BFF0a"));
    f.close();
    QString text;
    EXPECT_TRUE(Tfm_InvoiceMakeOutParent::GetDecStrFromImange(path, text));
    EXPECT_EQ(text, QStringLiteral(" 00 1B FF 0A"));
    EXPECT_FALSE(Tfm_InvoiceMakeOutParent::GetDecStrFromImange(pdfDir.filePath(QStringLiteral("none")), text));
    // A picture is read whole up to 16 MiB: one byte more is refused as too large before it is
    // read, the text left as it was. (One of 16 MiB is left out: its text would take 48 million
    // characters.)
    // bound held: invoice/src/print/InvoicePrint.cpp:GetDecStrFromImange
    ASSERT_TRUE(qx::testing::sparseFile(path, 16 * 1024 * 1024 + 1, QByteArray::fromHex("001BFF0a")));
    text = QStringLiteral("before");
    EXPECT_FALSE(Tfm_InvoiceMakeOutParent::GetDecStrFromImange(path, text));
    EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::TooLarge);
    EXPECT_EQ(text, QStringLiteral("before"));
}
