#include "qx/realty/Forms.h"

#include "qx/common/FormCatalogue.h"

namespace qx::realty {

void registerForms(common::FormCatalogue &catalogue) {
    (void)catalogue;
}

}  // namespace qx::realty
