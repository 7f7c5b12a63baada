/*
 * Registers TFrm_QSQYSDS: each catalogue opening builds a parentless form on the state's
 * transaction, with its class's profile, and opens it through openOutsideReturn.
 */
#include "qx/outside/Qysdsqs.h"

#include "qx/common/FormCatalogue.h"

namespace qx::qysdsqs {

TFrm_QSQYSDS::TFrm_QSQYSDS(QWidget *owner, common::TTrans *trans)
    : TOutsideReturn(owner, trans, outside::outsideReturnProfile("TFrm_QSQYSDS")) {}

void registerForms(common::FormCatalogue &catalogue) {
    catalogue.add(QStringLiteral("TFrm_QSQYSDS"), [](const common::OpenState &s) {
        return outside::openOutsideReturn(new TFrm_QSQYSDS(nullptr, s.trans), s);
    });
}

}  // namespace qx::qysdsqs
