// The declarations' line files: the file read line by line as the client reads an outside text
// file (its bounds, its line ends, GBK), each line read by the record readers of the stamp-tax and
// head-office line files.
#include "qx/Gbk.h"
#include "qx/common/LineFiles.h"

#include "FuzzInput.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzzInputFile(QStringLiteral("YHSHDXX200801.dat"), data, size);
    if (path.isEmpty()) return 0;
    qx::gbk::forEachLine(path, qx::common::kMaxLineFileLines, qx::gbk::FileUse::Read, [](QString &&line, int) {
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
        return true;
    });
    return 0;
}
