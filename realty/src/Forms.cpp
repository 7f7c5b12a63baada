#include "qx/realty/Forms.h"

#include "qx/common/FormCatalogue.h"
#include "qx/realty/RealProject.h"

namespace qx::realty {

void registerForms(common::FormCatalogue &catalogue) {
    // Projects, houses and buyers.
    registerProjectForms(catalogue);
}

}  // namespace qx::realty
