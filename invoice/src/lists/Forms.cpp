#include "qx/invoice/Forms.h"

#include "qx/common/FormCatalogue.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/invoice/Deduction.h"
#include "qx/invoice/DefaultTemplates.h"
#include "qx/invoice/Dictionary.h"
#include "qx/invoice/ExtData.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/InvoiceManual.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/invoice/InvoiceReprint.h"
#include "qx/invoice/InvoiceReverse.h"
#include "qx/invoice/InvoiceVoid.h"
#include "qx/invoice/Operators.h"
#include "qx/invoice/PrintSettings.h"
#include "qx/invoice/stubrecord/StubRecordForms.h"

#include <QLineEdit>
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

// A settings window of the system-management panel: shown modally and freed when it closes. It
// answers no window, as nothing of it is left open.
template <class Form>
QWidget *runModal(Form *form) {
    form->exec();
    delete form;
    return nullptr;
}
}  // namespace

void registerForms(common::FormCatalogue &catalogue) {
    // The issue form comes back prepared, or null once the pre-check refused or the template
    // choice was cancelled.
    catalogue.add(QStringLiteral("Tfm_InvoiceMakeOut"), [](const common::OpenState &s) -> QWidget * {
        return s.invoice ? OpenInvoiceMakeOut(nullptr, s.invoice, s.rights,
                                              s.args.value(QStringLiteral("tradeDefaults"), true).toBool())
                         : nullptr;
    });
    catalogue.add(QStringLiteral("Tfm_InvoiceChargeOff"), listOpener<Tfm_InvoiceChargeOff>());
    catalogue.add(QStringLiteral("Tfm_InvDisable"), listOpener<Tfm_InvDisable>());
    catalogue.add(QStringLiteral("Tfm_InvoiceReprintList"), listOpener<Tfm_InvoiceReprintList>());

    // Operators, rights and the password change (system-management panel).
    catalogue.add(QStringLiteral("TFrm_InvMana_CZYWH"), [](const common::OpenState &s) -> QWidget * {
        return runModal(new TFrm_InvMana_CZYWH(s.owner, s.invoice, s.rights));
    });
    catalogue.add(QStringLiteral("TFrm_InvMana_QXGL"), [](const common::OpenState &s) -> QWidget * {
        return runModal(new TFrm_InvMana_QXGL(s.owner, s.invoice, s.rights,
                                              s.args.value(QStringLiteral("leftOutMenus")).toStringList()));
    });
    catalogue.add(QStringLiteral("Tfm_MDFPS"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new Tfm_MDFPS(s.owner, s.invoice, s.rights);
        form->Edt_unam->setText(s.args.value(QStringLiteral("userName")).toString());
        form->IsInvoiceLogin = s.args.value(QStringLiteral("invoiceLogin")).toBool();
        if (s.trans) form->DeclarationUser = s.trans->GetUserID();
        return runModal(form);
    });
    // The business dictionary and the default templates and items.
    catalogue.add(QStringLiteral("Tfm_DICTIONARY"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new Tfm_DICTIONARY(s.owner, s.invoice, s.rights);
        form->SetFormInit();
        return runModal(form);
    });
    catalogue.add(QStringLiteral("TFrm_SetUsedCell"), [](const common::OpenState &) -> QWidget * {
        auto *form = new TFrm_SetUsedCell;
        form->InitCell();
        return runModal(form);
    });
    catalogue.add(QStringLiteral("TFrm_SetUsedWrite"), [](const common::OpenState &) -> QWidget * {
        auto *form = new TFrm_SetUsedWrite;
        form->InitCell();
        return runModal(form);
    });
    // Stub-record entry: the issued and void forms of the template chosen, and the two query forms
    // the reversal and the change start from.
    auto stubForm = [](auto *form, const common::OpenState &s) -> QWidget * {
        form->Trans = s.invoice;
        if (!form->CellInit(s.args.value(QStringLiteral("template")).toString(),
                            s.args.value(QStringLiteral("mode")).toInt(),
                            s.args.value(QStringLiteral("invoiceType")).toString())) {
            delete form;
            return nullptr;
        }
        return form;
    };
    catalogue.add(QStringLiteral("TFrm_IssuedInvoiceStubRecord"), [stubForm](const common::OpenState &s) -> QWidget * {
        return s.invoice ? stubForm(new TFrm_IssuedInvoiceStubRecord, s) : nullptr;
    });
    catalogue.add(QStringLiteral("TFrm_InvalidInvoiceStubRecord"), [stubForm](const common::OpenState &s) -> QWidget * {
        return s.invoice ? stubForm(new TFrm_InvalidInvoiceStubRecord, s) : nullptr;
    });
    catalogue.add(QStringLiteral("TFrm_OffsetInvoiceStubRecord_Query"), [](const common::OpenState &s) -> QWidget * {
        if (!s.invoice) return nullptr;
        auto *form = new TFrm_OffsetInvoiceStubRecord_Query;
        form->Trans = s.invoice;
        return form;
    });
    catalogue.add(QStringLiteral("TFrm_ModifyInvoiceStubRecord_Query"), [](const common::OpenState &s) -> QWidget * {
        if (!s.invoice) return nullptr;
        auto *form = new TFrm_ModifyInvoiceStubRecord_Query;
        form->Trans = s.invoice;
        form->SetUsedInvoiceType(s.args.value(QStringLiteral("usedInvoiceType"), QStringLiteral("0")).toString());
        return form;
    });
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
        // An edition that keeps the invoicing point out of the query leaves its column empty.
        const bool withPoint = s.args.value(QStringLiteral("invoicingPointName"), true).toBool();
        form->InvoiceDotName = s.invoice && withPoint ? s.invoice->INVOICE_DOTNAME : QString();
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
