// Makes pictures of the sample sheet for a visual check: the widget as shown (sheet.png), one
// printed page (page.pdf, and page-1.png when pdftoppm is installed).
// Usage: cellview_shots <output folder>   (runs on the offscreen platform unless told otherwise)
#include "../tests/SampleSheet.h"
#include "qx/cellview/TCell.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: cellview_shots <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cellview_shots: cannot make %s\n", argv[1]);
        return 1;
    }

    qx::cellview::TCell cell;
    qx::cellview::sample::fillSampleForm(cell.workbook());
    cell.ShowTopLabel(1, 0);
    cell.ShowSideLabel(1, 0);
    cell.resize(640, 420);
    cell.show();
    cell.setFocus();
    cell.MoveToCell(3, 11);   // the drop-list cell shows its arrow
    QApplication::processEvents();
    if (!cell.grab().save(out.filePath(QStringLiteral("sheet.png")))) return 1;

    // As the return forms show a sheet: no labels, no grid, screen scale 0.9, an edit open.
    cell.ShowTopLabel(0, 0);
    cell.ShowSideLabel(0, 0);
    cell.ShowPageBreak(0);
    cell.SetBorder(0);
    cell.SetScreenScale(0, 0.9);
    cell.MoveToCell(2, 7);
    QTest::keyClicks(&cell, QStringLiteral("Typed text"));
    QApplication::processEvents();
    if (!cell.grab().save(out.filePath(QStringLiteral("sheet-form.png")))) return 1;
    cell.SaveEdit();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("page.pdf")));
    if (cell.printTo(printer, 0) != 1) return 1;

    if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                                                       out.filePath(QStringLiteral("page.pdf")),
                                                       out.filePath(QStringLiteral("page"))});
    }
    std::printf("%s\n", qPrintable(out.path()));
    return 0;
}
