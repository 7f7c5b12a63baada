// Printing, print preview and the Excel export of TCell.
#include "TCellPrivate.h"
#include "qx/WriteFailure.h"
#include "qx/cellview/PrintFit.h"
#include "qx/cellview/XlsxExport.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace qx::cellview {

namespace {
// Where the control keeps the fit-to-width switch: a property of the control's object.
constexpr char kFitWidth[] = "qx_printFitWidth";
}  // namespace

void setPrintFitWidth(TCell &cell, bool fit) { cell.setProperty(kFitWidth, fit); }
bool printFitWidth(const TCell &cell) { return cell.property(kFitWidth).toBool(); }

QString TCellPrivate::tr(const char *zh, const char *en) const {
    return lang == Lang::English ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

static QPageSize pageSizeFor(const cell::PrintSetup &ps) {
    switch (ps.paper) {
    case 1: return QPageSize(QPageSize::Letter);
    case 5: return QPageSize(QPageSize::Legal);
    case 8: return QPageSize(QPageSize::A3);
    case 11: return QPageSize(QPageSize::A5);
    case 13: return QPageSize(QPageSize::B5);
    case 256:
        if (ps.paperWidth > 0 && ps.paperHeight > 0)
            return QPageSize(QSizeF(ps.paperWidth / 10.0, ps.paperHeight / 10.0), QPageSize::Millimeter,
                             QStringLiteral("Custom"), QPageSize::ExactMatch);
        return QPageSize(QPageSize::A4);
    default: return QPageSize(QPageSize::A4);
    }
}

void TCellPrivate::setupPage(QPrinter &printer, int sheet) {
    const cell::PrintSetup &ps = wb.printSetup(sheet);
    printer.setFullPage(true);
    QPageLayout layout(pageSizeFor(ps), ps.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    printer.setPageLayout(layout);
}

int TCellPrivate::renderPages(QPrinter &printer, int sheet) {
    if (!wb.validSheet(sheet)) return -1;
    SheetGeometry g;
    g.build(wb.sheet(sheet));
    const cell::PrintSetup &ps = wb.printSetup(sheet);
    const QSizeF mm = paperSizeMm(ps);
    const int left = tenthsMmToPixels(ps.marginLeft), top = tenthsMmToPixels(ps.marginTop);
    const int pageW = int(mm.width() * kPixelsPerMm) - left - tenthsMmToPixels(ps.marginRight);
    const int pageH = int(mm.height() * kPixelsPerMm) - top - tenthsMmToPixels(ps.marginBottom);
    const cell::Range range = wb.printRange(sheet);
    // Fitted to the width: the sheet is drawn smaller, so a page holds more sheet pixels.
    double fit = 1.0;
    const int rangeW = g.x(range.c2 + 1) - g.x(range.c1);
    if (printFitWidth(*q) && rangeW > pageW && pageW > 0) fit = double(pageW) / double(rangeW);
    const auto pages = paginate(g, range, fit < 1.0 ? rangeW : pageW, int(pageH / fit));
    QPainter p;
    if (!p.begin(&printer)) return -1;
    const double scale = printer.resolution() / 96.0;
    RenderOptions opt;
    opt.printing = true;
    ImageCache printImages;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            p.end();
            return -1;
        }
        const cell::Range &r = pages[i].cells;
        p.resetTransform();
        p.scale(scale, scale);
        // The margins stay as set; the cells inside them are drawn at the fitted size.
        p.translate(left, top);
        p.scale(fit, fit);
        // Room for the border lines that sit just left of and above the first cell.
        const QRect clip(-2, -2, g.x(r.c2 + 1) - g.x(r.c1) + 4, g.y(r.r2 + 1) - g.y(r.r1) + 4);
        p.setClipRect(clip);
        paintCells(p, wb, sheet, g, r, QPoint(0, 0), opt, printImages);
        p.setClipping(false);
    }
    p.end();
    return int(pages.size());
}

bool TCellPrivate::selectTarget(QPrinter &printer, QString *why) {
    const QString pdf = qEnvironmentVariable("QX_PRINT_PDF");
    if (!pdf.isEmpty()) {
        QString file = pdf;
        if (QFileInfo(pdf).isDir()) {
            // One file per print job in that folder.
            const QDir dir(pdf);
            do {
                file = dir.filePath(QStringLiteral("print-%1.pdf").arg(++pdfJob, 4, 10, QLatin1Char('0')));
            } while (QFileInfo::exists(file));
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        if (why) *why = tr("没有安装打印机", "No printer is installed");
        return false;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    if (!printer.isValid()) {
        if (why) *why = tr("打印机不可用：", "The printer cannot be used: ") + info.printerName();
        return false;
    }
    return true;
}

void TCell::PrintSetDefaultPrinter() {
    // Every print goes to the default printer (or the PDF named by QX_PRINT_PDF); there is no
    // other printer choice to reset.
}

int TCell::printTo(QPrinter &printer, int sheet) {
    SaveEdit();
    if (!d->wb.validSheet(sheet)) return -1;
    d->setupPage(printer, sheet);
    return d->renderPages(printer, sheet);
}

int TCell::PrintSheet(int /*showDialog*/, int sheet) {
    SaveEdit();
    if (!d->wb.validSheet(sheet)) throw PrintError(d->tr("没有要打印的表页", "There is no such sheet to print").toStdString());
    QPrinter printer(QPrinter::HighResolution);
    QString why;
    if (!d->selectTarget(printer, &why)) throw PrintError(why.toStdString());
    printer.setDocName(d->wb.sheetLabel(sheet));
    const int pages = printTo(printer, sheet);
    if (pages < 0) {
        // A PDF that cannot be written names why: its folder is gone or may not be written.
        QString reason = d->tr("打印机没有接受打印内容", "The printer did not accept the pages");
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            const QFileInfo folder(QFileInfo(printer.outputFileName()).absolutePath());
            if (!folder.isDir()) reason = qx::causeText(qx::WriteCause::NoFolder);
            else if (!folder.isWritable()) reason = qx::causeText(qx::WriteCause::NoPermission);
        }
        throw PrintError(reason.toStdString());
    }
    if (pages == 0) throw PrintError(d->tr("打印区域是空的", "The print range is empty").toStdString());
    return 1;
}

int TCell::PrintPreview(int /*mode*/, int sheet) {
    SaveEdit();
    if (!d->wb.validSheet(sheet)) return 0;
    QPrinter printer(QPrinter::HighResolution);
    // dropped: the preview draws on the screen whatever the target; without a printer its print
    // button only has the page set-up to offer
    (void)d->selectTarget(printer, nullptr);
    d->setupPage(printer, sheet);
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setWindowTitle(d->tr("打印预览", "Print Preview"));
    // The page set-up dialog works on system printers only; when the output goes to a PDF file (or no
    // printer is installed) it would refuse with a warning, so its button is offered only for a system printer.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        const QString pageSetup = QCoreApplication::translate("QPrintPreviewDialog", "Page setup");
        for (QAction *action : dlg.findChildren<QAction *>())
            if (action->text() == pageSetup) action->setEnabled(false);
    }
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this, sheet](QPrinter *pr) { d->renderPages(*pr, sheet); });
    dlg.exec();
    return 1;
}

int TCell::ExportExcelDlg() {
    SaveEdit();
    QString path = ui::dialogs().saveFileName(d->tr("导出Excel", "Export to Excel"), QString(),
                                              d->tr("Excel 文件 (*.xlsx)", "Excel files (*.xlsx)"));
    if (path.isEmpty()) return 0;
    if (QFileInfo(path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) != 0) path += QStringLiteral(".xlsx");
    QString error;
    if (!exportXlsx(d->wb, path, &error)) {
        ui::dialogs().warn(d->tr("导出Excel文件失败：", "The Excel file could not be written: ") + error,
                           d->tr("系统信息", "Information"));
        return 0;
    }
    return 1;
}

}  // namespace qx::cellview
