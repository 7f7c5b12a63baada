// Reprinting invoices of the current batch: the list's filters and scan mode, a single reprint
// through the read-only view, a continuous run of consecutive invoices, and the run's refusals.
#include "test_list_support.h"

#include "qx/cellview/TCell.h"
#include "qx/invoice/InvoiceReprint.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <random>

using namespace qx;
using namespace qx::invoice;

namespace {

// Fixture for the reprint list tests; its two helpers turn what the grid shows and what was
// printed into string lists, so tests compare both content and order at once.
class Reprint : public ListTest {
protected:
    // Reads the number column row by row, top to bottom, so a changed sort order or filter shows
    // up as a list mismatch.
    QStringList numbersShown(Tfm_InvoiceListParent &l) {
        QStringList numbers;
        for (int r = 0; r < l.rowCount(); ++r) numbers << l.cellText(r, Tfm_InvoiceListParent::colNumber);
        return numbers;
    }
    // The numbers printed, one PDF per invoice, in print order.
    QStringList printedNumbers() {
        QStringList numbers;
        // Matches an eight-digit token of seven zeros and one digit, so only the numbers 00000000
        // to 00000009 used in these tests are caught; the word boundaries keep it from matching
        // inside a longer digit run such as the twelve-digit code.
        const QRegularExpression number(QStringLiteral("\\b0000000\\d\\b"));
        for (const QString &text : printedTexts()) {
            QStringList inText;
            for (auto it = number.globalMatch(text); it.hasNext();) inText << it.next().captured();
            // A number that appears several times in one PDF counts once; a PDF holding two
            // different numbers would give "a,b" and fail the comparison.
            inText.removeDuplicates();
            numbers << inText.join(QLatin1Char(','));
        }
        return numbers;
    }
};

// Builds an entry whose number is zero-padded to eight digits, e.g. 7 gives "00000007" with "K7"
// beside it; the defaults give every entry the same kind and code, so entries differ only by
// number unless a case overrides them.
ReprintEntry entry(int number, const char *code = "237020900001", const char *kind = "P7112") {
    return {QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')), QStringLiteral("K%1").arg(number),
            QString::fromLatin1(kind), QString::fromLatin1(code), QStringLiteral("001")};
}

}  // namespace

TEST(ReprintRun, ConsecutiveNumbersOfOneKindAndCodeInAscendingOrder) {
    std::vector<ReprintEntry> run;
    // Twenty entries, 11 to 30, are accepted; shuffling with a fixed seed scrambles them
    // reproducibly.
    for (int n = 11; n <= 30; ++n) run.push_back(entry(n));
    std::shuffle(run.begin(), run.end(), std::mt19937(7));
    QString message;
    ASSERT_TRUE(planContinuousReprint(run, message)) << message.toStdString();
    // planContinuousReprint sorts the run in place: after it, position i holds number 11 + i.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(run[i].number.toInt(), 11 + i);

    // Each case is a run that must be refused, paired with the exact message it must produce.
    struct Case {
        const char *name;
        std::vector<ReprintEntry> run;
        const char *message;
    } cases[] = {
        {"none", {}, "请选择您要打印的发票信息！"},
        {"21", {}, "连续打印的发票不能超过20张！"},
        {"gap", {entry(1), entry(2), entry(4)}, "待打印的发票号码不是连续的因此不能打印！"},
        {"same number twice", {entry(1), entry(1, "237020900002")}, "待打印的发票号码不是连续的因此不能打印！"},
        {"kinds", {entry(1), entry(2, "237020900001", "P7113")}, "连续打印的发票必须发票编号相同！"},
        {"codes", {entry(1), entry(2, "237020900002")}, "连续打印的发票必须发票代码相同！"},
        {"kinds before codes", {entry(2, "237020900002", "P7113"), entry(1)}, "连续打印的发票必须发票编号相同！"},
    };
    // The "21" case is filled here with numbers 1 to 21, one more than the 20 accepted above.
    for (int n = 1; n <= 21; ++n) cases[1].run.push_back(entry(n));
    // Across the cases, a repeated number is refused as not consecutive even though its code also
    // differs. The last case differs in both kind and code and gets the kind message, so kind is
    // checked before code. It is also listed as 2 then 1, so the order given is not itself a
    // refusal.
    for (Case &c : cases) {
        EXPECT_FALSE(planContinuousReprint(c.run, message)) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
}

TEST_F(Reprint, ASingleReprintShowsTheStoredInvoiceAndPrintsIt) {
    // Skips when pdftotext is not available, since the printed PDFs are checked through their
    // text.
    QX_NEED_PDFTOTEXT();
    issue();
    auto list = openList<Tfm_InvoiceReprintList>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("发票补打查询"));
    EXPECT_TRUE(list->edt_CCI_INVOICENO->isHidden());
    // The date range defaults to the whole month of the issued invoice's date, 2012-05-10, i.e.
    // 2012-05-01 to 2012-05-31.
    EXPECT_EQ(list->dtp_begin->date(), QDate(2012, 5, 1));
    EXPECT_EQ(list->dtp_end->date(), QDate(2012, 5, 31));
    ASSERT_EQ(list->rowCount(), 1);
    list->btn_SelAllClick();

    // Modal handlers run in queue order: first the read-only view, then the print prompt, then any
    // later modal.
    modals.then([&](QWidget *w) {
        auto *view = ModalDriver::as<Tfm_Inv_BBView>(w);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->windowTitle(), QStringLiteral("发票补打"));
        EXPECT_EQ(view->OperationType, 3);
        EXPECT_EQ(view->SaveMode, 1);
        EXPECT_EQ(view->SourceStartNum, QStringLiteral("00000001"));
        EXPECT_TRUE(view->Cell_BB->WorkbookReadonly());
        EXPECT_EQ(view->Cell_BB->GetCellString(4, 9, 0), QStringLiteral("青岛海川贸易有限公司"));
        // A freshly drawn code from the texts of the sheet, the amount the text of (5,16).
        QString dm, hm, rq, je, fsh, ssh, fmc, smc;
        // Decode2DCodeX returns 1 when the code splits into its fields; only code, number, date,
        // amount and the second name are compared.
        EXPECT_EQ(common::TInvoiceCommonClass::Decode2DCodeX(view->DimCodeText, dm, hm, rq, je, fsh, ssh, fmc, smc), 1);
        EXPECT_EQ(QStringList({dm, hm, rq, je, smc}),
                  QStringList({code(), QStringLiteral("00000001"), QStringLiteral("20120510"),
                               view->Cell_BB->GetCellString(5, 16, 0), QStringLiteral("Zelbar示例商贸有限公司")}));
        // The subtotals stand where they are read: the amount is the issued items' 3000 yuan, and
        // the total shows the items with the collected 37.50.
        EXPECT_DOUBLE_EQ(je.toDouble(), 3000) << je.toStdString();
        EXPECT_DOUBLE_EQ(view->Cell_BB->GetCellDouble(10, 16, 0), 37.5);
        // The total is the item amount plus the collected part: 3000 + 37.5 = 3037.5.
        EXPECT_DOUBLE_EQ(view->Cell_BB->GetCellDouble(11, 17, 0), 3037.5);
        // A non-negative image index means an image is placed at cell (9,7).
        EXPECT_GE(view->Cell_BB->workbook().cellImage(9, 7, 0).index, 0);
        // The click is deferred so it lands once the view's modal loop is running.
        ModalDriver::clickLater(view->btnSave);
    });
    modals.then(printPrompt(true));
    // The view stays open after printing; the operator leaves it.
    modals.thenAgain([](QWidget *w) {
        if (auto *view = ModalDriver::as<Tfm_Inv_BBView>(w)) ModalDriver::clickLater(view->btnClose);
    });
    // The whole queued modal sequence runs inside this call, so everything after it checks the
    // finished outcome.
    list->btn_DOITClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(modals.unexpected, 0);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("打印成功！")});
    // A reprint adds no stored invoice record; the table still holds exactly one row.
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    const QStringList printed = printedTexts();
    ASSERT_EQ(printed.size(), 1);
    // The printed page carries the number, the buyer, the item and the total formatted to two
    // decimals.
    for (const char *expected : {"00000001", "青岛海川贸易有限公司", "代理服务费", "3037.50"})
        EXPECT_TRUE(printed.front().contains(QString::fromUtf8(expected))) << expected;
}

// At the width of a 1024-pixel screen every filter box keeps room for what is typed or scanned
// into it and the query button stays inside the window.
TEST_F(Reprint, TheFiltersFitAnOperatorsScreen) {
    auto list = openList<Tfm_InvoiceReprintList>();
    // 1020 pixels, slightly less than the 1024-pixel screen, leaving room for the window frame.
    list->resize(1020, 380);
    list->show();
    QCoreApplication::processEvents();
    const QFontMetrics fm(list->edt_StartNo->font());
    // An eight-digit number in the box's own font is the minimum width for the code and number
    // boxes.
    const int number = fm.horizontalAdvance(QStringLiteral("00000000"));
    for (QLineEdit *box : {list->edt_ZIC_INVOICECODE, list->edt_StartNo, list->edt_EndNo})
        EXPECT_GE(box->width(), number) << box->maxLength();
    // The scan box must hold 24 digits, the length of a scanned text: a twelve-digit code plus
    // twelve more digits.
    EXPECT_GE(list->edt_YWTMSMQ->width(), fm.horizontalAdvance(QString(24, QLatin1Char('0'))));
    for (QWidget *w : std::initializer_list<QWidget *>{list->btn_Qry, list->dtp_end, list->edt_YWTMSMQ, list->btn_End})
        EXPECT_TRUE(list->rect().contains(QRect(w->mapTo(list.get(), QPoint()), w->size()))) << w->metaObject()->className();
}

TEST_F(Reprint, AContinuousRunPrintsEachInvoiceInNumberOrderWithoutAPrompt) {
    QX_NEED_PDFTOTEXT();
    // Three invoices, numbered 1 to 3, each with its own payer name, so each PDF can be tied to
    // its invoice.
    for (int i = 0; i < 3; ++i) issue(QStringLiteral("付款单位%1").arg(i + 1));
    auto list = openList<Tfm_InvoiceReprintList>();
    ASSERT_EQ(list->rowCount(), 3);
    // Tick the last row first: the run is printed by number, not by grid order.
    list->setTicked(2, true);
    list->setTicked(0, true);
    list->setTicked(1, true);
    // A single confirmation naming the code and the range is answered for the whole run.
    dialogs.queueButton(ui::Ok);
    list->btn_JUST_DOITClick();
    EXPECT_EQ(modals.unexpected, 0);  // no paper prompt per invoice
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("请放入发票代码为【237020900001】，发票起始号码为【00000001】,结束号码为【00000003】的发票!"),
                           QStringLiteral("补打成功！")}));
    // Despite ticking rows 2, 0, 1, one PDF per invoice comes out in ascending number order.
    EXPECT_EQ(printedNumbers(), (QStringList{"00000001", "00000002", "00000003"}));
    const QStringList printed = printedTexts();
    // The third PDF carries the third payer, so each page holds its own invoice's data.
    EXPECT_TRUE(printed.value(2).contains(QStringLiteral("付款单位3")));

    // Cancel in the question prints nothing.
    dialogs.clear();
    dialogs.queueButton(ui::Cancel);
    list->btn_JUST_DOITClick();
    EXPECT_EQ(dialogs.messages().size(), 1);
    // After Cancel only the question was shown and the PDF count stays at the three from the
    // earlier run.
    EXPECT_EQ(printedTexts().size(), 3);
}

TEST_F(Reprint, APrintFailureStopsTheRun) {
    issue();
    issue();
    auto list = openList<Tfm_InvoiceReprintList>();
    list->btn_SelAllClick();
    // Pointing the PDF output into a folder that does not exist makes the print fail.
    qputenv("QX_PRINT_PDF", QFile::encodeName(pdfDir.filePath(QStringLiteral("missing/folder/out.pdf"))));
    dialogs.queueButton(ui::Ok);
    list->btn_JUST_DOITClick();
    // mid(1) skips the confirmation question; the print error and the run's failure follow it in
    // that order.
    EXPECT_EQ(dialogs.messages().mid(1),
              (QStringList{QStringLiteral("打印机未安装或打印错误！\n原因：文件夹不存在"), QStringLiteral("补打异常失败！")}));
    // The run's failure is a warning under the system's message title.
    ASSERT_FALSE(dialogs.records().empty());
    EXPECT_EQ(dialogs.records().back().icon, ui::Icon::Warning);
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统消息"));
}

// A continuous run stops at an invoice whose stored date is no date and names that date.
TEST_F(Reprint, AContinuousRunSaysTheStoredDateThatIsNoDate) {
    issue();
    auto list = openList<Tfm_InvoiceReprintList>();
    ASSERT_EQ(list->rowCount(), 1);
    // The stored date is read again when the invoice is printed; it is named without the blanks
    // around it.
    for (const char *stored : {"十月", "  十月 "}) {
        SCOPED_TRACE(stored);
        // The value is bound as a parameter, so the padded text is stored with its blanks; both
        // loops expect the same trimmed name in the message.
        exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICEDATE=:D"), {{QStringLiteral("D"), QString::fromUtf8(stored)}});
        dialogs.clear();
        list->btn_SelAllClick();
        dialogs.queueButton(ui::Ok);
        list->btn_JUST_DOITClick();
        EXPECT_EQ(dialogs.messages().mid(1),
                  QStringList{QStringLiteral("补打异常失败！\n原因：发票的开票日期【十月】不是有效日期")});
        ASSERT_FALSE(dialogs.records().empty());
        EXPECT_EQ(dialogs.records().back().icon, ui::Icon::Warning);
        EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统消息"));
    }
}

TEST_F(Reprint, FiltersByCodeNumberRangeAndMonthUntilAScan) {
    for (int i = 0; i < 4; ++i) issue();
    // 00000004 was issued last month; 00000003 is hand-written.
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICEDATE='2012-04-30 18:00:00' where CUL_STARTNUM='00000004'"));
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_MODELTYPE='018' where CUL_STARTNUM='00000003'"));
    auto list = openList<Tfm_InvoiceReprintList>();
    // Only invoices 1 and 2 pass the default date range and the model-type rule.
    EXPECT_EQ(numbersShown(*list), (QStringList{"00000001", "00000002"}));

    struct Case {
        QString code;
        const char *start, *end;
        const char *message;
    } refusals[] = {
        {QString(), "1", "", "请输入查询条件发票代码！"},
        {code(), "2", "1", "发票起始号码不能大于结束号码！"},
        {code(), "1a", "", "发票起始号码含有非法字符！"},
        {code(), "", "x", "发票结束号码含有非法字符！"},
    };
    // The refusals are a missing code, a start above the end, a non-digit in the start and a
    // non-digit in the end while the start is empty; each gives exactly one message.
    for (const Case &c : refusals) {
        list->edt_ZIC_INVOICECODE->setText(c.code);
        list->edt_StartNo->setText(QString::fromLatin1(c.start));
        list->edt_EndNo->setText(QString::fromLatin1(c.end));
        dialogs.clear();
        list->btn_QryClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.message;
    }
    list->edt_StartNo->clear();
    list->edt_EndNo->clear();
    // An end of 2012-04-01 falls before the begin of 2012-05-01 and is refused.
    list->dtp_end->setDate(QDate(2012, 4, 1));
    dialogs.clear();
    list->btn_QryClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("起始日期不能大于结束日期！")});

    list->dtp_begin->setDate(QDate(2012, 4, 1));
    list->dtp_end->setDate(QDate(2012, 5, 31));
    list->edt_ZIC_INVOICECODE->setText(code());
    list->edt_StartNo->setText(QStringLiteral("2"));
    list->edt_EndNo->setText(QStringLiteral("4"));
    list->btn_QryClick();
    // Widening to April brings in 00000004, while 00000003 stays hidden within the range 2 to 4
    // because of its model type.
    EXPECT_EQ(numbersShown(*list), (QStringList{"00000002", "00000004"}));
    list->edt_ZIC_INVOICECODE->setText(QStringLiteral("999"));
    dialogs.clear();
    list->btn_QryClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("没有要打印的信息！")});

    // A scan fills the range and from then on the dates and the hand-written rule are not applied.
    list->dtp_begin->setDate(QDate(2012, 5, 1));
    // The scan is the code followed by 000000031234, of which 00000003 becomes the start number;
    // Enter parses it.
    list->edt_YWTMSMQ->setText(code() + QStringLiteral("000000031234"));
    list->edt_YWTMSMQKeyDown(Qt::Key_Return);
    EXPECT_TRUE(list->ScanFlag);
    EXPECT_EQ(list->edt_StartNo->text(), QStringLiteral("00000003"));
    EXPECT_EQ(numbersShown(*list), QStringList{"00000003"});
    // With every box cleared, ScanFlag stays set, so the next query ignores the dates and the
    // model-type rule and shows all four, including the April one.
    list->edt_CCI_INVOICENO->clear();
    list->edt_ZIC_INVOICECODE->clear();
    list->edt_StartNo->clear();
    list->edt_EndNo->clear();
    list->btn_QryClick();
    EXPECT_EQ(numbersShown(*list), (QStringList{"00000001", "00000002", "00000003", "00000004"}));
}

TEST_F(Reprint, ANumberTypedBeforeACodeIsRefused) {
    auto list = openList<Tfm_InvoiceReprintList>();
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    // A digit typed into the start box while the code is empty is refused with a message and not
    // inserted.
    QApplication::sendEvent(list->edt_StartNo, &digit);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("输入发票号码范围前请先输入发票代码！")});
    EXPECT_TRUE(list->edt_StartNo->text().isEmpty());
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // Backspace is not refused: no second message appears.
    QApplication::sendEvent(list->edt_EndNo, &back);
    EXPECT_EQ(dialogs.messages().size(), 1);
    list->edt_ZIC_INVOICECODE->setText(code());
    // Once a code is present, the same digit is accepted in the end box without a message.
    QApplication::sendEvent(list->edt_EndNo, &digit);
    EXPECT_EQ(list->edt_EndNo->text(), QStringLiteral("5"));
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(Reprint, AViewOfAKeyThatIsNotThereShowsTheEmptyForm) {
    issue();
    Tfm_Inv_BBView view(nullptr, trans.get(), &user);
    // The view lives on the stack, so closing must not delete it.
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    // A key with no stored invoice yields an empty sheet and an empty 2D code, and
    // PrintInvoice_Hint still returns true.
    view.SourceFileCode = QStringLiteral("999999999999999");
    view.ModelType = QStringLiteral("001");
    view.PsetFormInit();
    EXPECT_TRUE(view.Cell_BB->GetCellString(4, 9, 0).isEmpty());
    EXPECT_TRUE(view.DimCodeText.isEmpty());
    EXPECT_TRUE(view.PrintInvoice_Hint());
    // The same view then shows a stored invoice after closing its sheet.
    view.CloseCell();
    // CloseCell clears the sheet's file name, which lets the same view load a stored invoice next.
    EXPECT_TRUE(view.Cell_BB->GetFileName().isEmpty());
    view.SourceFileCode = scalar(QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO")).toString();
    view.PsetFormInit();
    EXPECT_EQ(view.Cell_BB->GetCellString(4, 9, 0), QStringLiteral("青岛海川贸易有限公司"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
}

// A stored invoice whose date is no date is said, never shown for reprint with an empty date and
// no code; the same invoice with its date shows with its code.
TEST_F(Reprint, AStoredInvoiceWhoseDateIsNoDateIsSaidNotShown) {
    issue();
    const QString key = scalar(QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO")).toString();
    // Each call builds a fresh view on the heap; the lambda deletes it itself only when prepared
    // returns true.
    auto prepare = [&] {
        auto *view = new Tfm_Inv_BBView(nullptr, trans.get(), &user);
        view->SourceFileCode = key;
        view->ModelType = QStringLiteral("001");
        const bool opened = Tfm_InvoiceMakeOutParent::prepared(view);
        const bool coded = opened && !view->DimCodeText.isEmpty();
        if (opened) delete view;
        return std::pair{opened, coded};
    };
    // A nonexistent day, an empty value and plain text are each refused with one message quoting
    // the stored value verbatim, empty brackets included.
    for (const char *date : {"2012-02-30 10:00:00", "", "十月"}) {
        SCOPED_TRACE(date);
        dialogs.clear();
        // The date is spliced into the SQL text, so the empty string is stored as an empty value.
        exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICEDATE='%1'").arg(QString::fromUtf8(date)));
        EXPECT_EQ(prepare(), std::pair(false, false));
        ASSERT_EQ(dialogs.messages().size(), 1);
        // The date is named as the invoice stores it.
        EXPECT_EQ(dialogs.lastMessage(),
                  QStringLiteral("数据库异常错误！\n原因：发票的开票日期【%1】不是有效日期").arg(QString::fromUtf8(date)));
    }
    dialogs.clear();
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICEDATE='2012-05-10 09:00:00'"));
    // With a valid date the view opens and carries a non-empty 2D code.
    EXPECT_EQ(prepare(), std::pair(true, true));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
}

TEST_F(Reprint, TheRollInvoiceTakesItsCodeAndNumberFromItsOwnCells) {
    // Seeding layouts makes model type "009", the roll invoice, available to issue on.
    seedLayouts();
    const QString key = issueOn(QStringLiteral("009"));
    Tfm_Inv_BBView view(nullptr, trans.get(), &user);
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.SourceFileCode = key;
    view.ModelType = QStringLiteral("009");
    view.PsetFormInit();
    // For this layout the invoice number is read from cell (3,25).
    EXPECT_EQ(view.Cell_BB->GetCellString(3, 25, 0), QStringLiteral("00000001"));
    QString dm, hm, rq, je, fsh, ssh, fmc, smc;
    ASSERT_EQ(common::TInvoiceCommonClass::Decode2DCodeX(view.DimCodeText, dm, hm, rq, je, fsh, ssh, fmc, smc), 1);
    EXPECT_EQ(QStringList({dm, hm, rq, fmc, smc}),
              QStringList({code(), QStringLiteral("00000001"), QStringLiteral("20120510"), QStringLiteral("零售顾客"),
                           QStringLiteral("Zelbar示例商贸有限公司")}));
    // The code's amount is the text of cell (4,17), whose value is 88.
    EXPECT_EQ(je, view.Cell_BB->GetCellString(4, 17, 0));
    EXPECT_EQ(view.Cell_BB->GetCellDouble(4, 17, 0), 88);
}
