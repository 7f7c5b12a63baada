// Printing one A4 page of a filled form to PDF.
#include "qx/cellview/TCell.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace qx;

// A step of building the sheet that the workbook refuses is a fault of the bench itself.
static void must(bool done) {
    // qFatal ends the process, so a bench on a sheet built wrong never reports a time.
    if (!done) qFatal("the bench sheet could not be built");
}

// Builds nine columns and 41 rows, with columns 1 to 8 and rows 1 to 40 in use: a bold centred
// title merged over row 1, thin borders on rows 3 to 40, and in each of those rows a number, a
// label and six values. The print range covers rows 1 to 40.
static void fillForm(cellview::TCell &cell) {
    cell::Workbook &wb = cell.workbook();
    must(wb.setCols(0, 9));
    must(wb.setRows(0, 41));
    must(wb.mergeCells(0, cell::Range(1, 1, 8, 1)));
    wb.setCellString(1, 1, 0, QStringLiteral("企业所得税月（季）度预缴纳税申报表"));
    wb.updateStyle(0, cell::Range(1, 1, 8, 1), [](cell::CellStyle &s) {
        s.font.pointSize = 16;
        s.font.bold = true;
        s.hAlign = cell::HAlign::Center;
    });
    wb.updateStyle(0, cell::Range(1, 3, 8, 40), [](cell::CellStyle &s) {
        s.left = s.top = s.right = s.bottom = cell::BorderLine{cell::LineStyle::Thin, cell::kNoColor};
    });
    for (int r = 3; r <= 40; ++r) {
        wb.setCellString(1, r, 0, QString::number(r - 2));
        wb.setCellString(2, r, 0, QStringLiteral("营业收入项目%1").arg(r));
        // Row 3, column 3 gets 3 * 1000.5 + 3 = 3004.5.
        for (int c = 3; c <= 8; ++c) wb.setCellDouble(c, r, 0, r * 1000.5 + c);
    }
    wb.setPrintRange(0, cell::Range(1, 1, 8, 40));
}

// The form is built once before the loop, so only printing is timed.
static void BM_PrintA4PageToPdf(benchmark::State &state) {
    cellview::TCell cell;
    fillForm(cell);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    for (auto _ : state) {
        // Each iteration sets up a new printer that writes the same PDF file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const int pages = cell.printTo(printer, 0);
        if (pages != 1) state.SkipWithError("expected one page");
    }
}
BENCHMARK(BM_PrintA4PageToPdf)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Set before QApplication starts, so the bench runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
