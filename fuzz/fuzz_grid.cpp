// The grid returns' files: the layout (XML, GBK or UTF-8) read as a return's form reads it, and
// the value file of lines read as the form loads it: the period lines as dates, the rest as the
// cells' amounts.
#include "qx/FileUtil.h"
#include "qx/business/GridSupport.h"
#include "qx/common/ConvertError.h"

#include "FuzzDialogs.h"
#include "FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A file the form refuses is said through the dialogs service, which records it here.
    recordDialogs();
    const QString path = fuzzInputFile(QStringLiteral("transfuzz.xml"), data, size);
    if (path.isEmpty()) return 0;
    try {
        const qx::business::GridLayout layout = qx::business::readGridLayout(path);
        for (const QString &code : layout.lineCodes) code.trimmed().toInt();  // the export's line codes
    } catch (const qx::ReadError &) {
        // caught: a layout that is no layout stops the form's opening with its cause, as it should
    }
    if (const auto lines = qx::business::readLineFile(path)) {
        for (int i = 0; i < lines->size(); ++i) {
            const QString &line = (*lines)[i];
            if (i < 2) qx::business::dateOfLine(line);
            qx::business::isGridNumber(line);
            try {
                qx::business::gridAmountText(qx::business::gridAmount(line));
            } catch (const qx::common::ConvertError &) {
                // the form shows the value and refuses the sum, as for any text typed
            }
        }
    }
    return 0;
}
