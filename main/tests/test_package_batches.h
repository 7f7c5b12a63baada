#pragma once
// The sample taxpayer's packages of two months, as the bureau's package maker writes them: the
// first batch, and the next one with a second range after the client was locked again.
#include "qx/bureau/PackageMaker.h"

#include <QDateTime>

namespace package_batches {

inline const QString kTaxpayer = QStringLiteral("C1000001");
inline const QDateTime kBatch1(QDate(2012, 5, 1), QTime(8, 0, 0));
inline const QDateTime kBatch2(QDate(2012, 6, 1), QTime(8, 0, 0));

inline qx::bureau::PackageDescription first() {
    return qx::bureau::sampleDescription(kTaxpayer, QStringLiteral("3309"), kBatch1);
}

inline qx::bureau::PackageDescription next() {
    qx::bureau::PackageDescription d = first();
    d.batch = QStringLiteral("2");
    d.lock = qx::bureau::Attrs{{QStringLiteral("BCJSRQ"), qx::bureau::lockStamp(kBatch2)},
                               {QStringLiteral("SCJSRQ"), qx::bureau::lockStamp(kBatch1)},
                               {QStringLiteral("SDRQ"), QStringLiteral("2012-07-01")},
                               {QStringLiteral("JSZT"), QStringLiteral("2")}};
    (*d.sellList).rows.front()[1].second = QStringLiteral("00000101");
    (*d.sellList).rows.front()[2].second = QStringLiteral("00000200");
    return d;
}

}  // namespace package_batches
