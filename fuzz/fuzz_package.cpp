// The packages from outside (the bureau's data packages, the update packages): a zip archive read
// within the exchange's unpack limits, every member that is XML read as a document.
#include "qx/Zip.h"
#include "qx/common/ExchangeXml.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<qx::zip::Entry> entries;
    qx::zip::Limits limits;
    limits.maxEntries = 200;
    limits.maxTotalBytes = 16 * 1024 * 1024;
    if (!qx::zip::read(bytes, entries, limits)) return 0;
    for (const qx::zip::Entry &e : entries) {
        qx::common::TZbTaxXml xml;
        if (xml.ReadFromBytes(e.data)) (void)xml.FindNodeByPath(xml.getRootNode(), QStringLiteral("body/row"));
    }
    return 0;
}
