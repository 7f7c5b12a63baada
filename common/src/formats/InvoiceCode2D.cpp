// The two-dimensional code of an invoice: the code text, its encipherment by the cipher library's
// DES pair, the PDF417 picture on the sheet, and reading a scanned code back.
#include "qx/Gbk.h"
#include "qx/cell/SheetOps.h"
#include "qx/cipher/QxCipher.h"
#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCommon.h"

#include <QBuffer>
#include <QImage>
#include <pugixml.hpp>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace qx::common {

namespace {

// Attribute values are written as they are, except the characters that would end or break the
// element; the screens refuse most of them before a code is made.
QString attrValue(const QString &v) {
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

QString TInvoiceCommonClass::Encode2DCode(const QString &code, const QString &number, const QString &date,
                                          const QString &amount, const QString &payerId, const QString &payeeId,
                                          const QString &payerName, const QString &payeeName) {
    const QDateTime day = StrToDateTimeX(date.trimmed());
    if (!day.isValid()) throw ConvertError::notDate(date);
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\" ?><TYFP><MAIN DM=\"") + attrValue(code) +
                         QStringLiteral("\" HM=\"") + attrValue(number) + QStringLiteral("\" RQ=\"") +
                         day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("\" JE=\"") + attrValue(amount) +
                         QStringLiteral("\" SSH=\"") + attrValue(payeeId) + QStringLiteral("\" FSH=\"") +
                         attrValue(payerId) + QStringLiteral("\" SMC=\"") + attrValue(gbk::left(payeeName, 40)) +
                         QStringLiteral("\" FMC=\"") + attrValue(gbk::left(payerName, 40)) +
                         QStringLiteral("\"/></TYFP>");
    const QByteArray bytes = gbk::encode(text);
    return QString::fromLatin1(NewEncrypt(bytes.constData()));
}

QString TInvoiceCommonClass::Decode2DCode(const QString &text) {
    const QByteArray in = text.toLatin1();
    return gbk::decode(QByteArray(NewDecrypt(in.constData())));
}

int TInvoiceCommonClass::Decode2DCodeX(const QString &text, QString &DM, QString &HM, QString &RQ, QString &JE,
                                       QString &FSH, QString &SSH, QString &FMC, QString &SMC) {
    try {
        const QString plain = Decode2DCode(text);
        if (plain.isEmpty()) return 0;
        const QByteArray utf8 = plain.toUtf8();
        pugi::xml_document doc;
        if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default | pugi::parse_declaration,
                             pugi::encoding_utf8))
            return 0;
        const pugi::xml_node main = doc.document_element().child("MAIN");
        if (!main) return 0;
        auto read = [&](const char *name) { return QString::fromUtf8(main.attribute(name).value()); };
        DM = read("DM");
        HM = read("HM");
        RQ = read("RQ");
        JE = read("JE");
        FSH = read("FSH");
        SSH = read("SSH");
        FMC = read("FMC");
        SMC = read("SMC");
        return 1;
    } catch (...) {
        // caught: 0 is the decoder's answer for a code it cannot read
        return 0;
    }
}

namespace {

using Symbol = std::unique_ptr<zint_symbol, void (*)(zint_symbol *)>;

// The PDF417 symbol of the text with `columns` data columns (0: zint's choice), error correction
// level 3, drawn at scale 1 with a quiet zone of `quiet` modules on every side; null when the
// text cannot be drawn so.
Symbol drawPdf417(const QByteArray &data, int columns, int quiet) {
    Symbol sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) return sym;
    sym->symbology = BARCODE_PDF417;
    sym->input_mode = DATA_MODE;
    sym->option_1 = 3;   // error correction level
    sym->option_2 = columns;
    sym->scale = 1.0f;
    sym->whitespace_width = quiet;
    sym->whitespace_height = quiet;
    if (ZBarcode_Encode_and_Buffer(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                   int(data.size()), 0) >= ZINT_ERROR ||
        !sym->bitmap || sym->bitmap_width <= 0 || sym->bitmap_height <= 0)
        return Symbol(nullptr, ZBarcode_Delete);
    return sym;
}

QByteArray pngOf(const zint_symbol &sym) {
    QImage img(sym.bitmap_width, sym.bitmap_height, QImage::Format_RGB888);
    for (int y = 0; y < sym.bitmap_height; ++y)
        memcpy(img.scanLine(y), sym.bitmap + size_t(y) * size_t(sym.bitmap_width) * 3, size_t(sym.bitmap_width) * 3);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "PNG")) return {};
    return png;
}

// The pixel size of a cell of the sheet, or of the merged range it begins.
QSize cellBox(cell::SheetOps &cell, int col, int row, int sheet) {
    const cell::Workbook &book = cell.workbook();
    const cell::Range r = book.mergeRange(col, row, sheet).value_or(cell::Range(col, row, col, row));
    int w = 0, h = 0;
    for (int c = r.c1; c <= r.c2; ++c) w += book.colWidth(sheet, c);
    for (int y = r.r1; y <= r.r2; ++y) h += book.rowHeight(sheet, y);
    return {w, h};
}

}  // namespace

QByteArray TInvoiceCommonClass::make2DCodePicture(const QString &text) {
    if (text.isEmpty()) return {};
    const Symbol sym = drawPdf417(text.toLatin1(), 6, 0);
    return sym ? pngOf(*sym) : QByteArray();
}

QByteArray TInvoiceCommonClass::make2DCodePicture(const QString &text, QSize box) {
    if (text.isEmpty()) return {};
    if (box.width() <= 0 || box.height() <= 0) return make2DCodePicture(text);
    // A printed invoice's code cell is wide and low: the number of data columns is chosen so
    // that the symbol, scaled into the cell whole, has the largest modules (a scanner needs
    // modules, not pixels).
    const QByteArray data = text.toLatin1();
    // Modules of white around the symbol, the quiet zone a PDF417 reader needs; the sheet draws
    // the picture clear of its cell's lines, so that none of it is printed over.
    constexpr int kQuiet = 2;
    Symbol best(nullptr, ZBarcode_Delete);
    double bestScale = 0;
    for (int columns = 1; columns <= 30; ++columns) {
        Symbol sym = drawPdf417(data, columns, kQuiet);
        if (!sym) continue;
        const double scale = std::min(double(box.width()) / sym->bitmap_width, double(box.height()) / sym->bitmap_height);
        if (scale > bestScale) {
            bestScale = scale;
            best = std::move(sym);
        }
    }
    return best ? pngOf(*best) : QByteArray();
}

bool TInvoiceCommonClass::create2DCode(const QString &text, cell::SheetOps &cell) {
    return create2DCodeForWP(text, 9, 7, 0, cell);
}

bool TInvoiceCommonClass::create2DCodeForWP(const QString &text, int col, int row, int sheet, cell::SheetOps &cell) {
    const QByteArray png = make2DCodePicture(text, cellBox(cell, col, row, sheet));
    if (png.isEmpty()) return false;
    const int index = cell.workbook().addImageData(png);
    if (index < 0) return false;
    // The whole symbol, scaled into the cell keeping its shape: a symbol cut at the cell's edge
    // cannot be scanned.
    cell.SetCellImage(col, row, sheet, index, 3, 2, 2);
    return true;
}

}  // namespace qx::common
