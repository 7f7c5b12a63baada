// Workbook templates and saved workbooks (.cll): decoded without a password, then used as the
// forms use them (recalculated, cells read).
#include "qx/cell/Workbook.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qx::cell::Workbook wb;
    if (wb.decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QString()) != 1) return 0;
    wb.calculateAll();
    return 0;
}
