/*
 * Registers TFrm_ESale_BalanceLevy in the catalogue: each opening builds a parentless form on the
 * opening state's transaction, with its own class's profile, and opens it through
 * openOutsideReturn.
 */
#include "qx/outside/Yyssb.h"

#include "qx/common/FormCatalogue.h"

namespace qx::yyssb {

TFrm_ESale_BalanceLevy::TFrm_ESale_BalanceLevy(QWidget *owner, common::TTrans *trans)
    : TOutsideReturn(owner, trans, outside::outsideReturnProfile("TFrm_ESale_BalanceLevy")) {}

void registerForms(common::FormCatalogue &catalogue) {
    catalogue.add(QStringLiteral("TFrm_ESale_BalanceLevy"), [](const common::OpenState &s) {
        return outside::openOutsideReturn(new TFrm_ESale_BalanceLevy(nullptr, s.trans), s);
    });
}

}  // namespace qx::yyssb
