// Files, printing to PDF, the print preview and the Excel export.
#include "SampleSheet.h"
#include "qx/Zip.h"
#include "qx/cellview/PrintFit.h"
#include "qx/cellview/TCell.h"
#include "qx/cellview/XlsxExport.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qx;
using cellview::TCell;

namespace {

using qx::testing::pdfPages;
using qx::testing::pdfText;
using qx::testing::ScopedEnv;
using qx::testing::wordPosition;

// Returns the bytes of the zip entry called `name` in `file`. It gives an empty array when the
// file cannot be opened, when qx::zip::read fails under default Limits, or when no entry has that
// name. Callers therefore see a missing member as an empty result.
QByteArray zipMember(const QString &file, const char *name) {
    QFile f(file);
    std::vector<qx::zip::Entry> entries;
    if (!f.open(QIODevice::ReadOnly) || !qx::zip::read(f.readAll(), entries, qx::zip::Limits{})) return {};
    for (const qx::zip::Entry &e : entries)
        if (e.name == QLatin1String(name)) return e.data;
    return {};
}

// Each test gets a fresh temporary directory for its output and a TCell whose workbook holds the
// sample invoice form. The row, column and value expectations below all refer to that form.
class TCellOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // If the temporary directory could not be created, the test stops here rather than writing
        // output to an invalid path.
        ASSERT_TRUE(dir.isValid());
        cellview::sample::fillSampleForm(cell.workbook());
    }
    QTemporaryDir dir;
    TCell cell;
};

TEST_F(TCellOutput, PrintedPageCarriesTheCellTexts) {
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    // While `env` lives, QX_PRINT_PDF names a file, so PrintSheet writes its output to that PDF
    // and pdfText can read it back.
    ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(pdf));
    cell.PrintSetDefaultPrinter();
    EXPECT_EQ(cell.PrintSheet(0, 0), 1);
    const QString text = pdfText(pdf);
    for (const char *expected : {"增值税普通发票（样张）", "技术服务费", "12000.00", "22383.75", "2024-03-05", "收款人：张三"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
}

TEST_F(TCellOutput, MarginsAreTenthsOfAMillimetreFromThePaperEdge) {
    const QString a = dir.filePath(QStringLiteral("a.pdf")), b = dir.filePath(QStringLiteral("b.pdf"));
    // The arguments are in tenths of a millimetre, so 100 is 10 mm. The getter's indices are not
    // in the setter's order: see the second set below.
    cell.PrintSetMargin(100, 100, 0, 0);   // top, left, right, bottom
    EXPECT_EQ(cell.PrintGetMargin(0), 100);
    EXPECT_EQ(cell.PrintGetMargin(1), 100);
    {
        ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(a));
        cell.PrintSheet(0, 0);
    }
    // Here top is 250 and left is 400. The getter returns left at index 0 (400), top at index 1
    // (250), then right (9) and bottom (19).
    cell.PrintSetMargin(250, 400, 9, 19);
    EXPECT_EQ(cell.PrintGetMargin(0), 400);
    EXPECT_EQ(cell.PrintGetMargin(1), 250);
    EXPECT_EQ(cell.PrintGetMargin(2), 9);
    EXPECT_EQ(cell.PrintGetMargin(3), 19);
    {
        ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(b));
        cell.PrintSheet(0, 0);
    }
    const QPointF pa = wordPosition(a, QStringLiteral("办公用品")), pb = wordPosition(b, QStringLiteral("办公用品"));
    // A word that is not found yields a negative x, so both searches must succeed before the
    // offsets are compared.
    ASSERT_GE(pa.x(), 0);
    ASSERT_GE(pb.x(), 0);
    const double mmToPt = 72.0 / 25.4;
    // The left margin goes from 100 to 400 tenths, which is 30 mm. At 72/25.4 points per
    // millimetre that is about 85.04 pt. The top margin goes from 100 to 250, which is 15 mm or
    // about 42.52 pt.
    EXPECT_NEAR(pb.x() - pa.x(), 30 * mmToPt, 1.0);   // left 10 mm -> 40 mm
    EXPECT_NEAR(pb.y() - pa.y(), 15 * mmToPt, 1.0);   // top 10 mm -> 25 mm
    EXPECT_EQ(cell.PrintGetPaper(), 9);
    EXPECT_EQ(TCell::paperName(cell.PrintGetPaper()), QStringLiteral("A4"));
}

TEST_F(TCellOutput, PrintRangeRoundTripsAndALongRangeMakesSeveralPages) {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // The range comes back as (first column, first row, last column, last row) for sheet 0. The
    // sample form spans columns 1–6 and rows 1–12.
    cell.GetPrintRangeEx(0, c1, r1, c2, r2);
    EXPECT_EQ(std::make_tuple(c1, r1, c2, r2), std::make_tuple(1, 1, 6, 12));
    cell.PrintRange(1, 4, 6, 10);
    cell.GetPrintRangeEx(0, c1, r1, c2, r2);
    EXPECT_EQ(std::make_tuple(c1, r1, c2, r2), std::make_tuple(1, 4, 6, 10));

    // Row 10 is inside the range set just above (rows 4–10), so the range's last row grows by the
    // 200 inserted rows: 10 + 200 = 210.
    cell.InsertRow(10, 200, 0);   // 200 more item rows: about five A4 pages
    cell.GetPrintRangeEx(0, c1, r1, c2, r2);
    EXPECT_EQ(r2, 210);
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    // printTo takes a printer the caller configures, so QX_PRINT_PDF plays no part. Its return
    // value is the page count, which is checked against the PDF.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const int pages = cell.printTo(printer, 0);
    EXPECT_GT(pages, 3);
    EXPECT_EQ(pdfPages(pdf), pages);
}

// A number wider than its column prints as a row of "#": never with its first digits cut off
// (which would read as another number); the cells beside it print as before.
TEST_F(TCellOutput, ANumberWiderThanItsColumnShowsAsAMarkerNotAsAnotherNumber) {
    // This sets sheet 0, column 5 to 30 pixels, narrower than the text of the value it holds.
    cell.workbook().setColWidth(0, 5, 30);   // 单价: 1500.25 needs about 45 pixels
    const QString pdf = dir.filePath(QStringLiteral("narrow.pdf"));
    ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(pdf));
    ASSERT_EQ(cell.PrintSheet(0, 0), 1);
    const QString text = pdfText(pdf);
    // Each of these is a tail of 1500.25 that could have survived clipping from the left. None of
    // them may appear.
    for (const char *cut : {"1500.25", "500.25", "00.25"}) EXPECT_FALSE(text.contains(QString::fromLatin1(cut))) << cut;
    EXPECT_TRUE(text.contains(QStringLiteral("###"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("4500.75"))) << text.toStdString();   // 金额 still fits
}

// A print range wider than the paper: cut into pages of a few columns each, unless the control
// fits the width to the page, where every column prints on the one page, at the same margins.
TEST_F(TCellOutput, FittingTheWidthKeepsTheColumnsOnOnePage) {
    // Six columns of 260 pixels give 1560 pixels, which does not fit one A4 width.
    for (int c = 1; c <= 6; ++c) cell.workbook().setColWidth(0, c, 260);   // 1560 pixels: two A4 widths
    // Each print goes to its own PDF through printTo. The lambda checks that the returned page
    // count matches the file before handing both back.
    auto print = [&](const QString &name) {
        const QString pdf = dir.filePath(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const int pages = cell.printTo(printer, 0);
        EXPECT_EQ(pdfPages(pdf), pages);
        return std::make_pair(pages, pdf);
    };
    const auto [cutPages, cutPdf] = print(QStringLiteral("cut.pdf"));
    EXPECT_GE(cutPages, 2);
    // Fit-to-width is a setting held by the control, so it affects every later print until it is
    // turned off.
    cellview::setPrintFitWidth(cell, true);
    const auto [fitPages, fitPdf] = print(QStringLiteral("fit.pdf"));
    EXPECT_EQ(fitPages, 1);
    const QString text = pdfText(fitPdf);
    for (const char *expected : {"增值税普通发票（样张）", "办公用品", "12000.00", "22383.75"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The left margin is kept: the first column's text starts where it did.
    const QPointF cut = wordPosition(cutPdf, QStringLiteral("办公用品")), fit = wordPosition(fitPdf, QStringLiteral("办公用品"));
    ASSERT_GE(cut.x(), 0);
    ASSERT_GE(fit.x(), 0);
    // Fitting may scale the columns, but the first column's text must not start more than 1 pt to
    // the right of where the cut print put it.
    EXPECT_LT(fit.x(), cut.x() + 1);
    // A range that fits is not enlarged.
    cell.workbook().setColWidth(0, 2, 170);
    // Column 2 at 170 and the other five at 60 give 470 pixels, which fits one page. The fit print
    // is then compared with a plain print below: equal positions, to within 0.5 pt, show nothing
    // was scaled up.
    for (int c : {1, 3, 4, 5, 6}) cell.workbook().setColWidth(0, c, 60);
    const auto [smallPages, smallPdf] = print(QStringLiteral("small.pdf"));
    EXPECT_EQ(smallPages, 1);
    cellview::setPrintFitWidth(cell, false);
    const auto [plainPages, plainPdf] = print(QStringLiteral("plain.pdf"));
    EXPECT_NEAR(wordPosition(smallPdf, QStringLiteral("差旅费")).x(), wordPosition(plainPdf, QStringLiteral("差旅费")).x(), 0.5);
    EXPECT_NEAR(wordPosition(smallPdf, QStringLiteral("差旅费")).y(), wordPosition(plainPdf, QStringLiteral("差旅费")).y(), 0.5);
}

TEST_F(TCellOutput, PrintSheetRaisesWhenNothingCanBePrinted) {
    // Sheet index 5 does not exist in the sample workbook, so this throws regardless of printer
    // setup.
    EXPECT_THROW(cell.PrintSheet(0, 5), cellview::PrintError);   // no such sheet
    ScopedEnv env("QX_PRINT_PDF", QByteArray());
    // With QX_PRINT_PDF empty, the print goes to the system default printer. Throwing is expected
    // only where there is none, so the check is skipped otherwise.
    if (!QPrinterInfo::defaultPrinter().isNull()) {
        GTEST_SKIP() << "this machine has a default printer";
    }
    EXPECT_THROW(cell.PrintSheet(0, 0), cellview::PrintError);
}

TEST_F(TCellOutput, PdfFolderTakesOneFilePerJob) {
    // When QX_PRINT_PDF names an existing directory, each print job gets its own numbered file,
    // starting at 0001.
    ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(dir.path()));
    cell.PrintSheet(0, 0);
    cell.PrintSheet(0, 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("print-0001.pdf"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("print-0002.pdf"))));
}

TEST_F(TCellOutput, PreviewShowsThePagesOfTheSheetAndOffersPageSetupOnlyForASystemPrinter) {
    // Printing to a PDF file, and on a machine without printers, the page set-up dialog cannot work.
    const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
    // The loop runs twice: once printing to a PDF file and once with an empty target. The
    // empty-target pass is skipped on machines that have a default printer.
    for (const QByteArray &target : {QFile::encodeName(pdf), QByteArray()}) {
        SCOPED_TRACE(target.toStdString());
        ScopedEnv env("QX_PRINT_PDF", target);
        if (target.isEmpty() && !QPrinterInfo::defaultPrinter().isNull()) continue;
        int pages = -1;
        QString title;
        int pageSetupActions = 0, enabledPageSetup = 0;
        // The zero-delay timer fires only once PrintPreview's modal dialog is running its own
        // event loop. It reads the dialog's state, then rejects it so PrintPreview can return.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!dlg) return;
            title = dlg->windowTitle();
            if (auto *w = dlg->findChild<QPrintPreviewWidget *>()) pages = w->pageCount();
            for (QAction *action : dlg->findChildren<QAction *>()) {
                // The action is found by its text as translated for QPrintPreviewDialog, so the
                // match follows whatever translation is installed.
                if (action->text() != QCoreApplication::translate("QPrintPreviewDialog", "Page setup")) continue;
                ++pageSetupActions;
                if (action->isEnabled()) ++enabledPageSetup;
            }
            dlg->reject();
        });
        // PrintPreview returns 1 here even though the dialog was rejected.
        EXPECT_EQ(cell.PrintPreview(0, 0), 1);
        EXPECT_EQ(pages, 1);
        EXPECT_EQ(title, QStringLiteral("打印预览"));
        EXPECT_EQ(pageSetupActions, 1);
        EXPECT_EQ(enabledPageSetup, 0);
    }
}

TEST_F(TCellOutput, ExportExcelWritesAReadableWorkbook) {
    ui::ScriptedDialogs dialogs;
    const QString base = dir.filePath(QStringLiteral("发票导出"));
    // ScriptedDialogs answers the file dialog that ExportExcelDlg opens, supplying this path in
    // place of a user's choice.
    dialogs.queueFile(base);   // the suffix is added
    ASSERT_EQ(cell.ExportExcelDlg(), 1);
    const QString file = base + QStringLiteral(".xlsx");
    ASSERT_TRUE(QFile::exists(file));
    const QString workbookXml = QString::fromUtf8(zipMember(file, "xl/workbook.xml"));
    const QString sheetXml = QString::fromUtf8(zipMember(file, "xl/worksheets/sheet1.xml"));
    const QString strings = QString::fromUtf8(zipMember(file, "xl/sharedStrings.xml"));
    EXPECT_TRUE(workbookXml.contains(QStringLiteral("name=\"发票\""))) << workbookXml.toStdString();
    // The merged title spanning columns 1–6 of row 1 becomes A1:F1 in the exported sheet.
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("<mergeCell ref=\"A1:F1\"/>")));
    // Column 6, row 10 is F10. It must carry a style attribute, and the sheet must contain the
    // total 22383.75.
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("<c r=\"F10\" s=\"")) && sheetXml.contains(QStringLiteral("<v>22383.75</v>")));
    EXPECT_TRUE(strings.contains(QStringLiteral("增值税普通发票（样张）")));
    EXPECT_TRUE(strings.contains(QStringLiteral("技术服务费")));
    EXPECT_FALSE(zipMember(file, "xl/media/image1.png").isEmpty());   // the stamp

    dialogs.queueFile(QString());   // cancelled
    EXPECT_EQ(cell.ExportExcelDlg(), 0);
    // The parent folders do not exist, so the export fails. It returns 0 and reports the failure
    // through the scripted dialogs' messages.
    dialogs.queueFile(dir.filePath(QStringLiteral("no/such/folder/x.xlsx")));
    EXPECT_EQ(cell.ExportExcelDlg(), 0);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("导出Excel文件失败：")));
}

// The workbook the export wrote to its temporary file is read back whole, up to 512 MiB: one that
// grew one byte past that is refused as too large, said with the cause, and nothing is put in place.
// (One of 512 MiB is left out: it would be copied whole.)
// bound held: platform/cellview/src/XlsxExport.cpp:exportXlsx
TEST_F(TCellOutput, AnExportReadBackPastItsBoundFails) {
    ui::ScriptedDialogs dialogs;
    const QString file = dir.filePath(QStringLiteral("big.xlsx"));
    dialogs.queueFile(file);
    {
        // The size is 512 MiB plus one byte. The hook applies only while `grown` is in scope, and
        // hits() counts how many reads it altered.
        const qx::testing::GrownAtRead grown(QStringLiteral("/export-"), 512LL * 1024 * 1024 + 1);
        EXPECT_EQ(cell.ExportExcelDlg(), 0);
        EXPECT_EQ(grown.hits(), 1);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("导出Excel文件失败：文件过大"));
    // After the refusal, no file exists at the chosen path.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(TCellOutput, FilesOpenAndSaveThroughTheModel) {
    const QString path = dir.filePath(QStringLiteral("form.cll"));
    EXPECT_TRUE(cell.GetFileName().isEmpty());
    cell.SetFilePassword(QStringLiteral("pw"));
    // SaveFile(path, 0) must report success (a value of at least 1), with the file protected by
    // the password set just before.
    EXPECT_GE(cell.SaveFile(path, 0), 1);
    // closefile clears the current file name, so the empty-name check below confirms the close
    // took effect.
    cell.closefile();
    EXPECT_TRUE(cell.GetFileName().isEmpty());
    // A wrong password and a missing file give distinct OpenCode values. A successful open returns
    // 1 and sets the file name.
    EXPECT_EQ(cell.OpenFile(path, QStringLiteral("wrong")), cell::OpenCode::WrongPassword);
    EXPECT_EQ(cell.OpenFile(dir.filePath(QStringLiteral("missing.cll")), QString()), cell::OpenCode::FileMissing);
    ASSERT_EQ(cell.OpenFile(path, QStringLiteral("pw")), 1);
    EXPECT_EQ(cell.GetFileName(), path);
    // Cell arguments are (column, row, sheet), the same order as the F10 total in the export test.
    EXPECT_EQ(cell.GetCellString(2, 6, 0), QStringLiteral("技术服务费"));
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(6, 10, 0), 22383.75);
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // C1 (column 3, row 1) lies inside the title merge, so the call returns 1 and the whole range
    // 1,1 to 6,1. An unmerged cell returns 0.
    EXPECT_EQ(cell.GetMergeRange(3, 1, c1, r1, c2, r2), 1);
    EXPECT_EQ(std::make_tuple(c1, r1, c2, r2), std::make_tuple(1, 1, 6, 1));
    EXPECT_EQ(cell.GetMergeRange(2, 6, c1, r1, c2, r2), 0);
}

}  // namespace
