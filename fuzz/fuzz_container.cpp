// The declaration export's file container, unpacked into a private folder within its limits.
#include "qx/common/FileContainer.h"

#include "FuzzInput.h"

#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString source = fuzzInputFile(QStringLiteral("in.drg"), data, size);
    if (source.isEmpty()) return 0;
    const QString out = QFileInfo(source).absolutePath() + QStringLiteral("/out");
    QDir(out).removeRecursively();
    qx::zip::Limits limits;
    limits.maxEntries = 100;
    limits.maxTotalBytes = 16 * 1024 * 1024;
    qx::common::container::unpack(source, out, limits);
    return 0;
}
