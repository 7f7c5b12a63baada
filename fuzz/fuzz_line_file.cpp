// The declarations' line files: each line read by the record readers of the stamp-tax and
// head-office line files.
#include "qx/Gbk.h"
#include "qx/common/LineFiles.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = qx::gbk::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        qx::common::TYHSHDXMSCXXMain hdMain;
        qx::common::TYHSHDXMSCXX hdSub;
        qx::common::TYHSHZJNXMSCXX hzSub;
        qx::common::THZNSFZJGMain main;
        qx::common::THZNSFZJGSub sub;
        qx::common::TYHSSBB::fnbGetHDMainRec(line, hdMain);
        qx::common::TYHSSBB::fnbGetHDSubRec(line, hdSub);
        qx::common::TYHSSBB::fnbGetHZSubRec(line, hzSub);
        qx::common::THZNSFZJG::fnbGetMainRec(line, main);
        qx::common::THZNSFZJG::fnbGetSubRec(line, sub);
    }
    return 0;
}
