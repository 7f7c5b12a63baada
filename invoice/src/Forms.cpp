#include "qx/invoice/Forms.h"

#include "qx/common/FormCatalogue.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/InvoiceReprint.h"
#include "qx/invoice/InvoiceReverse.h"
#include "qx/invoice/InvoiceVoid.h"

namespace qx::invoice {

namespace {
// A stored-invoice list: created without owner, its list filled before it shows.
template <class List>
common::FormOpener listOpener() {
    return [](const common::OpenState &s) -> QWidget * {
        return Tfm_InvoiceBaseMgr::Create<List>(nullptr, s.invoice, s.rights);
    };
}
}  // namespace

void registerForms(common::FormCatalogue &catalogue) {
    // The issue form comes back prepared, or null once the pre-check refused or the template
    // choice was cancelled.
    catalogue.add(QStringLiteral("Tfm_InvoiceMakeOut"), [](const common::OpenState &s) -> QWidget * {
        return s.invoice ? OpenInvoiceMakeOut(nullptr, s.invoice, s.rights) : nullptr;
    });
    catalogue.add(QStringLiteral("Tfm_InvoiceChargeOff"), listOpener<Tfm_InvoiceChargeOff>());
    catalogue.add(QStringLiteral("Tfm_InvDisable"), listOpener<Tfm_InvDisable>());
    catalogue.add(QStringLiteral("Tfm_InvoiceReprintList"), listOpener<Tfm_InvoiceReprintList>());
}

}  // namespace qx::invoice
