#pragma once
// Invoice codes read from a scanner. The two-dimensional code itself (build, encipher, draw,
// read back) is a set of class methods of TInvoiceCommonClass (InvoiceCommon.h).
#include <QString>

namespace qx::common {

// A scanned one-dimensional invoice code: exactly 24 characters, 1-12 the invoice code, 13-20
// the number; the last four are not read. False (nothing filled) for another length; the list
// screens show their own message then.
[[nodiscard]] bool readOneDimensionalCode(const QString &text, QString &code, QString &number);

}  // namespace qx::common
