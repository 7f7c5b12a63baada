// The print preview: opening the saved workbook, kept margins, printing to PDF.
#include "qx/testing/Support.h"
#include "test_preview_support.h"

#include "qx/cellview/TCell.h"
#include "qx/testing/Faults.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPrintPreviewWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace qx;
using namespace qx::common;
using cellview::TCell;

namespace {

// Each case starts from a freshly saved two-sheet return workbook and a form pointed at sheet 1
// over columns 1–3 and rows 1–4. Report code 05131 is the key under which kept margins are looked
// up and stored in C_PRINTDESIGN.
class BBViewTest : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        // saveReturn writes the workbook into the fixture's temporary directory with the template
        // password, so the form can open it. The returned path is what GetFileName must report
        // after activation.
        file = saveReturn(QStringLiteral("51HJA.dat"));
        view = std::make_unique<TFrm_BBView>();
        view->SheetIndex = 1;
        view->FileName = file;
        view->StartCol = 1;
        view->StartRow = 1;
        // These bounds equal the print range saveReturn stores for sheet 1, Range(1, 1, 3, 4).
        view->EndCol = 3;
        view->EndRow = 4;
        view->ReportCode = QStringLiteral("05131");
        view->ReportName = QStringLiteral("企业所得税年度申报表");
    }
    // Counts every row of C_PRINTDESIGN whatever its report code, so a second row after saving
    // under another code shows that code went in as its own row.
    qint64 designRows() { return scalar(QStringLiteral("select count(*) from C_PRINTDESIGN")).toLongLong(); }

    QString file;
    std::unique_ptr<TFrm_BBView> view;
};

TEST_F(BBViewTest, ActivationOpensTheSheetReadOnlyWithTheControlsMargins) {
    EXPECT_EQ(view->windowTitle(), QStringLiteral("打印预览"));
    // FormActivate is called directly, without showing the window, so every check below runs after
    // activation has finished.
    view->FormActivate();
    TCell &cell = *view->CeLL_View;
    EXPECT_EQ(cell.GetFileName(), file);
    EXPECT_EQ(cell.GetCurSheet(), 1);
    EXPECT_TRUE(cell.WorkbookReadonly());
    EXPECT_FALSE(cell.AllowPaste());
    EXPECT_FALSE(cell.AllowExtend());
    EXPECT_EQ(cell.Border(), 0);
    // Both sheets of the saved workbook, 0 and 1, lose labels and grid lines, not only the sheet
    // shown.
    for (int s = 0; s < 2; ++s) {
        EXPECT_FALSE(cell.workbook().view(s).showSheetLabel);
        EXPECT_FALSE(cell.workbook().view(s).showGridLine);
    }
    // No kept row: the control's own margins (the workbook's: 19 and 25 mm); A4 paper by its name.
    EXPECT_EQ(cell.PrintGetMargin(0), 190);
    // Margins are in tenths of a millimetre, so the workbook's 19 mm reads as 190. Index 0 feeds
    // edtLeft and index 1 feeds edtTop.
    EXPECT_EQ(cell.PrintGetMargin(1), 250);
    EXPECT_EQ(view->edtLeft->value(), 190);
    EXPECT_EQ(view->edtTop->value(), 250);
    EXPECT_EQ(view->lbPaper->text(), QStringLiteral("A4 210 x 297 毫米"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(BBViewTest, AWorkbookThatDoesNotOpenIsReported) {
    // A workbook that is there but that the system will not read: its name and the cause.
    {
        // The fault fails only reads of this file name, with EACCES. A nonzero hit count proves
        // the form really tried to read the file, so the message comes from that read.
        const qx::testing::FileFault fault(qx::FileStep::Read, EACCES, QFileInfo(file).fileName());
        view->FormActivate();
        EXPECT_GT(fault.hits(), 0);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("加载数据模板错误【%1】\n原因：没有读取权限").arg(QFileInfo(file).fileName()));
    // A second cause, a file that does not exist. The message names only the file name, not the
    // directory.
    view->FileName = out.filePath(QStringLiteral("missing.dat"));
    dialogs.clear();
    {
        // Nothing more is read or said for a workbook that did not open: not its kept margins.
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked);
        view->FormActivate();
        // Zero hits on the locked database prove that no kept-margin query runs after a failed
        // open.
        EXPECT_EQ(locked.hits(), 0);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("加载数据模板错误【missing.dat】\n原因：文件不存在")});
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统信息"));
    EXPECT_EQ(dialogs.records().back().icon, ui::Icon::Warning);

    // Saved without the template password, so opening it gives the third cause, a password the
    // file does not open with.
    qx::cell::Workbook plain;   // saved with another password
    plain.setFilePassword(QStringLiteral("other"));
    ASSERT_EQ(plain.saveFile(out.filePath(QStringLiteral("other.dat"))), 1);
    view->FileName = out.filePath(QStringLiteral("other.dat"));
    view->FormActivate();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("加载数据模板错误【other.dat】\n原因：密码不能打开该文件"));
}

// Kept margins that cannot be read (the database held by another program) are no "none kept":
// the failure is said once with its cause, for the margins and the paper alike, and the next
// activation that can read them shows them.
TEST_F(BBViewTest, KeptMarginsThatCannotBeReadAreSaidOnceWithTheirCause) {
    // Values are report code, name, left margin 111 and top margin 222, in tenths of a millimetre.
    exec(QStringLiteral("insert into C_PRINTDESIGN values ('05131', 'n', 111, 222)"));
    {
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked);
        view->FormActivate();
        // Two database reads meet the lock, one for the margins and one for the paper, yet only a
        // single message follows.
        EXPECT_EQ(locked.hits(), 2);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("打印设置读取失败!\n原因：文件被其他程序占用")});
    // After the failure the control's own margin of 190 stays, and the paper label stays empty
    // instead of reading A4.
    EXPECT_EQ(view->edtLeft->value(), 190);
    EXPECT_TRUE(view->lbPaper->text().isEmpty());
    dialogs.clear();
    // Without the fault, the same row is read now, so the failure was not remembered as "nothing
    // kept".
    view->FormActivate();
    EXPECT_EQ(view->edtLeft->value(), 111);
    EXPECT_EQ(view->edtTop->value(), 222);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The first save inserts and the second updates the same row. The count stays 1, and the row holds
// left 90 from the last save with top 320 kept.
TEST_F(BBViewTest, SavingCreatesTheRowThenUpdatesIt) {
    view->FormActivate();
    view->edtLeft->setValue(150);
    view->edtTop->setValue(320);
    view->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("打印设置保存成功!"));
    view->edtLeft->setValue(90);
    view->btnSaveClick();
    EXPECT_EQ(designRows(), 1);
    qx::db::Query q(con(), QStringLiteral("select CP_BBMC, CP_BBLEFT, CP_BBTOP from C_PRINTDESIGN where CP_BBDM=:C"));
    q.bind(QStringLiteral("C"), QStringLiteral("05131")).open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.text(QStringLiteral("CP_BBMC")), QStringLiteral("企业所得税年度申报表"));
    EXPECT_EQ(q.integer(QStringLiteral("CP_BBLEFT")), 90);
    EXPECT_EQ(q.integer(QStringLiteral("CP_BBTOP")), 320);

    // A report code that looks like SQL is only a value.
    view->ReportCode = QStringLiteral("x' or '1'='1");
    // The quotes in the code are stored as text under a new row. Had they joined the statement,
    // the save would not have added a single row.
    view->btnSaveClick();
    EXPECT_EQ(designRows(), 2);
}

TEST_F(BBViewTest, ClosingThePreviewReopensTheWorkbookWithTheKeptMargins) {
    exec(QStringLiteral("insert into C_PRINTDESIGN values ('05131', 'n', 111, 222)"));
    view->show();
    // show activates the form later from the event loop, so the test polls until a workbook is
    // open.
    qx::testing::waitUntil([&] { return !view->CeLL_View->GetFileName().isEmpty(); });
    EXPECT_EQ(view->CeLL_View->GetFileName(), file);
    EXPECT_EQ(view->edtLeft->value(), 111);
    EXPECT_EQ(view->edtTop->value(), 222);

    view->edtLeft->setValue(5);
    // A margin set with setValue and an edited cell are both dropped after the preview: the
    // workbook is read again from disk and the kept 111 returns. The next case shows typed input
    // surviving instead.
    view->CeLL_View->SetCellString(1, 1, 1, QStringLiteral("改过"));
    // The zero-delay shot runs once the modal preview's own event loop is running and rejects it.
    // Without it btnPreviewClick would block the test.
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dlg->reject();
    });
    view->btnPreviewClick();
    EXPECT_EQ(view->CeLL_View->GetCellString(1, 1, 1), QStringLiteral("附表标题"));   // opened again
    EXPECT_EQ(view->edtLeft->value(), 111);
    view->close();
}

// A margin the operator typed is kept through the preview and asked about before the window
// drops it; 是 stores it as "保存设置" does.
TEST_F(BBViewTest, ATypedMarginIsKeptThroughThePreviewAndAskedAboutOnClosing) {
    view->show();
    qx::testing::waitUntil([&] { return !view->CeLL_View->GetFileName().isEmpty(); });
    view->edtLeft->setFocus();
    view->edtLeft->selectAll();
    // keyClicks over the selected text replaces the value with 300 as operator input, unlike
    // setValue above.
    QTest::keyClicks(view->edtLeft, QStringLiteral("300"));
    ASSERT_EQ(view->edtLeft->value(), 300);
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dlg->reject();
    });
    view->btnPreviewClick();
    EXPECT_EQ(view->edtLeft->value(), 300);

    // The dialog stub answers the next question with Cancel. Escape asks whether to save, Cancel
    // keeps the window open, and nothing is stored.
    dialogs.queueButton(ui::Cancel);
    QTest::keyClick(view->edtLeft, Qt::Key_Escape);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(designRows(), 0);

    dialogs.clear();
    dialogs.queueButton(ui::Yes);
    // Answering Yes saves as btnSaveClick does: the typed left 300 and the control's top 250,
    // followed by the success message, then the window closes.
    QTest::mouseClick(view->btnClose, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("是否保存录入的数据？"), QStringLiteral("打印设置保存成功!")}));
    EXPECT_FALSE(view->isVisible());
    qx::db::Query q(con(), QStringLiteral("select CP_BBLEFT, CP_BBTOP from C_PRINTDESIGN where CP_BBDM=:C"));
    q.bind(QStringLiteral("C"), QStringLiteral("05131")).open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.integer(QStringLiteral("CP_BBLEFT")), 300);
    EXPECT_EQ(q.integer(QStringLiteral("CP_BBTOP")), 250);
}

TEST_F(BBViewTest, ShowingTheWindowActivatesItAndClosingClosesTheWorkbook) {
    QString openWhileShown;
    // exec runs a modal loop. The outer shot fires once that loop starts, and the inner 50 ms lets
    // activation open the workbook before its name is read and close is clicked.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(50, [&] {
            openWhileShown = view->CeLL_View->GetFileName();
            view->btnClose->click();
        });
    });
    view->exec();
    EXPECT_EQ(openWhileShown, file);
    // Once exec returns the control holds no file name, so closing the window closed the workbook.
    EXPECT_EQ(view->CeLL_View->GetFileName(), QString());
}

TEST_F(BBViewTest, BlankMarginsAreRefusedBeforeAnythingHappens) {
    ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(out.path()));
    view->FormActivate();
    // Clearing the spin box's line edit leaves blank text rather than a number. Save and print
    // each refuse with the same message before doing anything.
    view->edtLeft->findChild<QLineEdit *>()->clear();
    view->btnSaveClick();
    view->btnPrintClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("打印左边距不能为空"), QStringLiteral("打印左边距不能为空")}));
    view->edtLeft->setValue(100);
    view->edtTop->findChild<QLineEdit *>()->clear();
    view->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("打印上边距不能为空"));
    EXPECT_EQ(designRows(), 0);
    // No row was stored, and no PDF appeared in the directory QX_PRINT_PDF names.
    EXPECT_TRUE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

TEST_F(BBViewTest, PrintsTheSheetsRangeWithTheMargins) {
    view->FormActivate();
    const QString narrow = out.filePath(QStringLiteral("narrow.pdf"));
    const QString wide = out.filePath(QStringLiteral("wide.pdf"));
    {
        // QX_PRINT_PDF sends the print to this PDF path. The variable is restored when the scope
        // ends, before the second print.
        ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(narrow));
        view->edtLeft->setValue(100);
        view->btnPrintClick();
    }
    {
        ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(wide));
        view->edtLeft->setValue(600);
        view->btnPrintClick();
    }
    const QString text = pdfText(narrow);
    EXPECT_TRUE(text.contains(QStringLiteral("附表标题"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("附表内容")));
    EXPECT_FALSE(text.contains(QStringLiteral("企业所得税年度申报表")));   // sheet 0 is not printed
    // 50 mm more on the left: about 142 points further right.
    const double a = wordLeft(narrow, QStringLiteral("附表标题"));
    const double b = wordLeft(wide, QStringLiteral("附表标题"));
    ASSERT_GT(a, 0);
    // 100 to 600 tenths of a millimetre is 10 to 60 mm, 50 mm in all. 50 / 25.4 inches × 72 points
    // per inch is about 141.7 points, allowed 3 points either way.
    EXPECT_NEAR(b - a, 50 / 25.4 * 72, 3);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(BBViewTest, PreviewShowsTheSheet) {
    view->FormActivate();
    // 300 tenths is 30 mm. The final check shows the preview copied it into the control's print
    // margin.
    view->edtLeft->setValue(300);   // the preview takes the margins of the form
    int pages = -1;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg) return;
        // The page count is read while the dialog is still open. The 3×4 range fits on one page.
        if (auto *w = dlg->findChild<QPrintPreviewWidget *>()) pages = w->pageCount();
        dlg->reject();
    });
    view->btnPreviewClick();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(view->CeLL_View->PrintGetMargin(0), 300);
}

}  // namespace
