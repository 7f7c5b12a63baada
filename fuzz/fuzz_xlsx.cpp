// The operator's buyer workbook: the first sheet read within the default limits, then its cells
// as the buyer import reads them. The input is the workbook or the list of its parts (FuzzArchive.h).
#include "qx/realty/XlsxReader.h"

#include "FuzzArchive.h"
#include "FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray book = fuzzArchive(data, size);
    if (book.isEmpty()) return 0;
    const QString path = fuzzInputFile(QStringLiteral("book.xlsx"), reinterpret_cast<const uint8_t *>(book.constData()),
                                       size_t(book.size()));
    if (path.isEmpty()) return 0;
    qx::realty::XlsxSheet sheet;
    qx::realty::readFirstSheet(path, sheet);
    for (int r = 1; r <= sheet.rows && r <= 50; ++r)
        for (int c = 1; c <= sheet.columns; ++c) qx::realty::xlsxNumberText(sheet.text(r, c));
    return 0;
}
