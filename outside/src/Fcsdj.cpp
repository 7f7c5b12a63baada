/*
 * Registers TFrm_FCXXYDJ in the catalogue: each opening builds a parentless form on the opening
 * state's transaction, with its own class's profile, and opens it through openOutsideReturn.
 */
#include "qx/outside/Fcsdj.h"

#include "qx/common/FormCatalogue.h"

namespace qx::fcsdj {

TFrm_FCXXYDJ::TFrm_FCXXYDJ(QWidget *owner, common::TTrans *trans)
    : TOutsideReturn(owner, trans, outside::outsideReturnProfile("TFrm_FCXXYDJ")) {}

void registerForms(common::FormCatalogue &catalogue) {
    catalogue.add(QStringLiteral("TFrm_FCXXYDJ"), [](const common::OpenState &s) {
        return outside::openOutsideReturn(new TFrm_FCXXYDJ(nullptr, s.trans), s);
    });
}

}  // namespace qx::fcsdj
