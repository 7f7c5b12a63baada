// Installs the enterprise-income-tax rules of 51/13, 51/14, 51/34 and 51/35 into the older check
// path of TCellControl (fCheckCell) when the library loads, so both paths run the same rules.
#include "EitRules.h"
#include "qx/common/CheckDialogs.h"

namespace qx::business {

namespace {

struct EitCheckPathInstaller {
    EitCheckPathInstaller() {
        common::EitCheckRoutines r;
        r.checkSheet_51_13 = eit::check51_13;
        r.checkSheet_51_14 = eit::check51_14;
        r.checkSheet_51_34 = eit::check51_34;
        r.checkSheet_51_35 = eit::check51_35;
        r.setTitle_51_13 = eit::titles51_13;
        r.setTitle_51_14 = eit::titles51_14;
        r.setTitle_51_35 = eit::titles51_35;
        common::SetEitCheckRoutines(std::move(r));
    }
};

const EitCheckPathInstaller installer;

}  // namespace

}  // namespace qx::business
