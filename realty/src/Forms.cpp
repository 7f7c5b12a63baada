#include "qx/realty/Forms.h"

#include "qx/common/FormCatalogue.h"
#include "qx/realty/RealMakeOut.h"

namespace qx::realty {

void registerForms(common::FormCatalogue &catalogue) {
    // ---- on-line issue of real-estate invoices
    catalogue.add(QStringLiteral("Tfm_InvoiceMakeOut_RealNomal"), [](const common::OpenState &s) -> QWidget * {
        return OpenRealMakeOut(RealMakeOutKind::Sale, s.owner, s.invoice, s.rights);
    });
    catalogue.add(QStringLiteral("Tfm_InvoiceRealMakeOut_WYJ"), [](const common::OpenState &s) -> QWidget * {
        return OpenRealMakeOut(RealMakeOutKind::LiquidatedDamages, s.owner, s.invoice, s.rights);
    });
}

}  // namespace qx::realty
