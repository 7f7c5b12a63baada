#include "qx/business/Forms.h"

#include "qx/common/FormCatalogue.h"

namespace qx::business {

void registerForms(common::FormCatalogue &) {}

}  // namespace qx::business
