// The operator's buyer workbook: the first sheet read within the default limits.
#include "qx/realty/XlsxReader.h"

#include "FuzzInput.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzzInputFile(QStringLiteral("book.xlsx"), data, size);
    if (path.isEmpty()) return 0;
    qx::realty::XlsxSheet sheet;
    qx::realty::readFirstSheet(path, sheet);
    for (int r = 1; r <= sheet.rows && r <= 50; ++r)
        for (int c = 1; c <= sheet.columns; ++c) qx::realty::xlsxNumberText(sheet.text(r, c));
    return 0;
}
