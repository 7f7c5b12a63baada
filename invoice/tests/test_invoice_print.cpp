// Invoice printing: the paper prompt, the form print with the template's offsets, reprints, the
// roll print through the roll layout with the raw ESC/POS jobs around it, and the CUPS sender's
// failure report.
#include "IssueFormSupport.h"

#include "qx/invoice/RawPrint.h"

#include <QAction>
#include <QFile>
#include <QStandardPaths>

using namespace qx;
using namespace qx::invoice;

namespace {

class PrintTest : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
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
    EXPECT_EQ(dialogs.records()[0].icon, ui::Icon::Warning);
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

TEST_F(PrintTest, APrinterFailureIsReported) {
    ScopedEnv nowhere("QX_PRINT_PDF", QByteArray("/nonexistent-folder/out.pdf"));
    ModalScript script;
    script.paper(true);
    EXPECT_FALSE(form->PrintInvoice_Common());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("打印机未安装或打印错误！"));
    dialogs.clear();
    EXPECT_FALSE(form->PrintInvoice_Hint_Common());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("打印机未安装或打印错误！")});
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
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("error 1030"), QStringLiteral("error 1030"),
                                               QStringLiteral("打印成功！")}));
    EXPECT_EQ(dialogs.records()[0].icon, ui::Icon::None);  // a plain message
    EXPECT_EQ(pdfs().size(), 1);
}

TEST_F(PrintTest, CupsSenderReportsAServerItCannotReach) {
    ScopedEnv server("CUPS_SERVER", QByteArray("127.0.0.1:9"));
    ScopedEnv noUserConfig("CUPS_USERCONFIG", QByteArray("/nonexistent"));
    TCupsRawPrinter cups;
    EXPECT_NE(cups.PrintRaw(kRawDocName, kCut), 0);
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
}
