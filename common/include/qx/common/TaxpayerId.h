#pragma once
#include <QString>

namespace qx::common {

// A taxpayer id names the taxpayer's database files and folders: non-empty, [0-9A-Za-z] only, at
// most 40 characters.
bool isValidTaxpayerId(const QString &id);

}  // namespace qx::common
