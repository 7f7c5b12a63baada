/*
 * Accepts a taxpayer id exactly when isAsciiAlphanumeric accepts it with the argument 40.
 */
#include "qx/common/TaxpayerId.h"

#include "qx/SafePath.h"

namespace qx::common {

bool isValidTaxpayerId(const QString &id) { return isAsciiAlphanumeric(id, 40); }

}  // namespace qx::common
