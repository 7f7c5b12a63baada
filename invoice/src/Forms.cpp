#include "qx/invoice/Forms.h"

#include "qx/common/FormCatalogue.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/InvoiceManual.h"
#include "qx/invoice/InvoiceReprint.h"
#include "qx/invoice/InvoiceReverse.h"
#include "qx/invoice/InvoiceVoid.h"
#include "qx/invoice/PrintSettings.h"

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
    // Number lots, the operation lock (the lock question, then the unlock box; no window stays),
    // hand-written invoices and the print settings (the printer kind question, then the offsets
    // form, or the roll-printer set-up shown modally).
    catalogue.add(QStringLiteral("Tfm_InvoiceMgr"), listOpener<Tfm_InvoiceMgr>());
    catalogue.add(QStringLiteral("Tfm_SDQRY"), [](const common::OpenState &s) -> QWidget * {
        RunOperationLock(s.owner, s.invoice, s.rights);
        return nullptr;
    });
    catalogue.add(QStringLiteral("Tfm_InvoiceListMgr"), listOpener<Tfm_InvoiceListMgr>());
    catalogue.add(QStringLiteral("Tfrm_PrintSet_Sel"), [](const common::OpenState &s) -> QWidget * {
        return s.invoice ? OpenPrintSettings(s.owner, s.invoice, s.rights) : nullptr;
    });
}

}  // namespace qx::invoice
