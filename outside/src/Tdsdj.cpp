/*
 * Registers TFrm_GroundReg: each catalogue opening builds a parentless form on the state's
 * transaction, with its class's profile, and opens it through openOutsideReturn.
 */
#include "qx/outside/Tdsdj.h"

#include "qx/common/FormCatalogue.h"

namespace qx::tdsdj {

TFrm_GroundReg::TFrm_GroundReg(QWidget *owner, common::TTrans *trans)
    : TOutsideReturn(owner, trans, outside::outsideReturnProfile("TFrm_GroundReg")) {}

void registerForms(common::FormCatalogue &catalogue) {
    catalogue.add(QStringLiteral("TFrm_GroundReg"), [](const common::OpenState &s) {
        return outside::openOutsideReturn(new TFrm_GroundReg(nullptr, s.trans), s);
    });
}

}  // namespace qx::tdsdj
