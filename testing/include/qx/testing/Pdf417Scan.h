#pragma once
// Reads a PDF417 symbol back with ZXing, as a scanner reads the printed invoice: the picture (a
// symbol or a whole printed page) is laid on white paper with a margin first. The test suites that
// use it link ZXing.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// The bytes of the symbol, or nothing when it does not read.
namespace qx::testing {

[[nodiscard]] inline std::optional<QByteArray> scanPdf417(const QImage &picture) {
    if (picture.isNull()) return std::nullopt;
    QImage paper(picture.width() + 40, picture.height() + 40, QImage::Format_Grayscale8);
    paper.fill(Qt::white);
    {
        QPainter p(&paper);
        p.drawImage(20, 20, picture);
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(true);
    const ZXing::ImageView view(paper.constBits(), paper.width(), paper.height(), ZXing::ImageFormat::Lum,
                                int(paper.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    if (!r.isValid()) return std::nullopt;
    const auto &bytes = r.bytes();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Whether printed pages can be rendered to pictures (pdftoppm of poppler-utils, scripts/setup).
inline bool canRenderPdf() { return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(); }

// The first page of a printed PDF rendered at `dpi` in grey, as a scanner sees the paper; a null
// picture when it cannot be rendered.
inline QImage renderPdfPage(const QString &pdf, int dpi) {
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    const QString base = dir.filePath(QStringLiteral("page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
    return QImage(base + QStringLiteral(".png"));
}

// The code read from the first page of a printed PDF at `dpi`, or nothing.
[[nodiscard]] inline std::optional<QByteArray> scanPrintedPage(const QString &pdf, int dpi) {
    return scanPdf417(renderPdfPage(pdf, dpi).convertToFormat(QImage::Format_Grayscale8));
}

}  // namespace qx::testing
