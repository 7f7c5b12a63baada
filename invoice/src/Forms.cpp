#include "qx/invoice/Forms.h"

#include "qx/common/FormCatalogue.h"
#include "qx/invoice/Deduction.h"
#include "qx/invoice/ExtData.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/InvoiceReprint.h"
#include "qx/invoice/InvoiceReverse.h"
#include "qx/invoice/InvoiceVoid.h"

#include <QPushButton>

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

    // External invoice data, deduction invoices and the invoice queries.
    catalogue.add(QStringLiteral("Tfm_CSH_KPSJ"), [](const common::OpenState &s) -> QWidget * {
        if (!s.invoice) return nullptr;
        auto *form = new Tfm_CSH_KPSJ(nullptr, s.invoice, s.rights);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->setWindowModality(Qt::ApplicationModal);
        return form;
    });
    catalogue.add(QStringLiteral("Tfm_CSH_KPSJ_MGR"), [](const common::OpenState &s) -> QWidget * {
        if (!s.invoice) return nullptr;
        auto *form = new Tfm_CSH_KPSJ_MGR(nullptr, s.invoice, s.rights);
        form->btn_edit->setEnabled(!s.args.value(QStringLiteral("issueLocked")).toBool());
        form->FormCreate();
        return form;
    });
    catalogue.add(QStringLiteral("Tfm_CSH_KPSJ_ListKJ"), [](const common::OpenState &s) -> QWidget * {
        if (!s.invoice) return nullptr;
        auto *form = new Tfm_CSH_KPSJ_ListKJ(nullptr, s.invoice, s.rights);
        form->FormCreate();
        return form;
    });
    catalogue.add(QStringLiteral("Tfm_FPDK_qry"), listOpener<Tfm_FPDK_qry>());
    catalogue.add(QStringLiteral("TFrm_IssuedInvoice_Query"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new TFrm_IssuedInvoice_Query(nullptr);
        form->InvoiceTrans = s.invoice;
        form->InvoiceDotName = s.invoice ? s.invoice->INVOICE_DOTNAME : QString();
        return form;
    });
    catalogue.add(QStringLiteral("TFrm_DeductionInvoice_Query"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new TFrm_DeductionInvoice_Query(nullptr);
        form->InvoiceTrans = s.invoice;
        return form;
    });
    catalogue.add(QStringLiteral("TFrm_UsedInvoice_Query"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new TFrm_UsedInvoice_Query(nullptr);
        form->InvoiceTrans = s.invoice;
        return form;
    });
}

}  // namespace qx::invoice
