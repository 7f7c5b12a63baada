#include "qx/business/Forms.h"

#include "qx/business/Allocation.h"
#include "qx/business/Cwbb.h"
#include "qx/business/SimpleReturns.h"
#include "qx/business/StampTax.h"
#include "qx/common/FormCatalogue.h"

namespace qx::business {

namespace {
template <class Form>
common::FormOpener gridReturn() {
    return [](const common::OpenState &s) -> QWidget * { return new Form(nullptr, s.trans); };
}
}  // namespace

void registerForms(common::FormCatalogue &catalogue) {
    // The grid returns open with the taxpayer context; each reads its layout and saved data when
    // it is first shown.
    catalogue.add(QStringLiteral("TFrm_YYSSB"), gridReturn<TFrm_YYSSB>());
    catalogue.add(QStringLiteral("TFrm_GRSDSSB"), gridReturn<TFrm_GRSDSSB>());
    catalogue.add(QStringLiteral("TFrm_FCSSB"), gridReturn<TFrm_FCSSB>());
    catalogue.add(QStringLiteral("TFrm_CCSSB"), gridReturn<TFrm_CCSSB>());
    catalogue.add(QStringLiteral("TFrm_TDSSB"), gridReturn<TFrm_TDSSB>());
    catalogue.add(QStringLiteral("TFrm_YGSXMSB"), gridReturn<TFrm_YGSXMSB>());
    catalogue.add(QStringLiteral("TFrmYHSSB"), gridReturn<TFrmYHSSB>());
    catalogue.add(QStringLiteral("TFrm_HZNSFZJG"), gridReturn<TFrm_HZNSFZJG>());
    catalogue.add(QStringLiteral("TFrm_CWBB"), gridReturn<TFrm_CWBB>());
}

}  // namespace qx::business
