// The grid returns' files: the layout (XML, GBK or UTF-8) and the value files of lines.
#include "qx/business/GridSupport.h"

#include "FuzzInput.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzzInputFile(QStringLiteral("transfuzz.xml"), data, size);
    if (path.isEmpty()) return 0;
    bool complete = false;
    qx::business::readGridLayout(path, &complete);
    if (const auto lines = qx::business::readLineFile(path))
        for (const QString &line : *lines) {
            qx::business::dateOfLine(line);
            qx::business::isGridNumber(line);
        }
    return 0;
}
