// The two-dimensional code written to a bitmap file, and the scanned one-dimensional code.
#include "qx/common/TwoDCode.h"

#include "qx/TempDir.h"
#include "qx/common/InvoiceCommon.h"

#include <QDir>
#include <QImage>

namespace qx::common {

bool TInvoiceCommonClass::create2DCodeForJSJD(const QString &text, QString &path) {
    path.clear();
    QImage image;
    if (!image.loadFromData(make2DCodePicture(text))) return false;
    // A folder of its own under the process's private temporary folder: two calls never share
    // a file, and nothing lands in the program folder.
    const QString folder = makeTempSubdir(QStringLiteral("2dcode"));
    if (folder.isEmpty()) return false;
    const QString file = QDir(folder).filePath(QStringLiteral("JStmp.bmp"));
    if (!image.convertToFormat(QImage::Format_Mono).save(file, "BMP")) return false;
    path = file;
    return true;
}

bool readOneDimensionalCode(const QString &text, QString &code, QString &number) {
    if (text.size() != 24) return false;
    code = text.left(12);
    number = text.mid(12, 8);
    return true;
}

}  // namespace qx::common
