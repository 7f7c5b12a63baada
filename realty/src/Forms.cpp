#include "qx/realty/Forms.h"

#include "qx/common/FormCatalogue.h"
#include "qx/realty/RealExcelHouses.h"
#include "qx/realty/RealProject.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/realty/RealInvoice.h"
#include "qx/realty/RealMakeOut.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/realty/RealProject.h"
#include "qx/realty/RealProjectPick.h"
#include "qx/realty/RealQuery.h"
#include "qx/realty/RealReverseList.h"
#include "qx/realty/RealStub.h"
#include "qx/ui/Dialogs.h"

namespace qx::realty {

void registerForms(common::FormCatalogue &catalogue) {
    // Projects, houses and buyers.
    registerProjectForms(catalogue);
    // The buyer workbook: the house list of the buyer-data maintenance with its two buttons.
    useBuyerWorkbookHouseList();
    // ---- on-line issue of real-estate invoices
    catalogue.add(QStringLiteral("Tfm_InvoiceMakeOut_RealNomal"), [](const common::OpenState &s) -> QWidget * {
        return OpenRealMakeOut(RealMakeOutKind::Sale, s.owner, s.invoice, s.rights);
    });
    catalogue.add(QStringLiteral("Tfm_InvoiceRealMakeOut_WYJ"), [](const common::OpenState &s) -> QWidget * {
        return OpenRealMakeOut(RealMakeOutKind::LiquidatedDamages, s.owner, s.invoice, s.rights);
    });
    // The on-line queries: created without owner, initialised and shown maximised by the panel.
    catalogue.add(QStringLiteral("Tfm_InvoiceUseQry_real"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new Tfm_InvoiceUseQry_real(nullptr, s.invoice, s.rights);
        form->FormInit();
        form->setWindowState(Qt::WindowMaximized);
        return form;
    });
    catalogue.add(QStringLiteral("Tfm_ItemQryReal"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new Tfm_ItemQryReal(nullptr, s.invoice, s.rights);
        form->FormInit();
        form->setWindowState(Qt::WindowMaximized);
        return form;
    });
    // The reversal list opens after the issue pre-check; a refusal reloads the invoice context
    // and says why.
    catalogue.add(QStringLiteral("Tfm_RealQryListChargeOff"), [](const common::OpenState &s) -> QWidget * {
        if (!s.invoice) return nullptr;
        QString message;
        if (!Tfm_InvoiceMakeOut_Real::prevCheck(s.invoice, message)) {
            s.invoice->PRefresh();
            ui::dialogs().warn(message);
            return nullptr;
        }
        auto *list = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealQryListChargeOff>(nullptr, s.invoice, s.rights);
        list->FormInit();
        return list;
    });
    // The stub re-entry: a project and a house picked first, then one form for that house.
    catalogue.add(QStringLiteral("Tfm_InvoiceStubRealNormal"), [](const common::OpenState &s) -> QWidget * {
        RealPick pick;
        if (pickModal(s.owner, s.invoice, s.rights, ProjectPickMode::StubReentry, pick) != invoice::mrOk) return nullptr;
        if (!invoice::Tfm_InvoiceListParent::templateFilePresent(QStringLiteral("020"))) return nullptr;
        auto *form = new Tfm_InvoiceStubRealNormal(s.owner, s.invoice, s.rights);
        form->ModelType = QStringLiteral("020");
        form->HouseId = pick.house.RRIRH_HOUSEID;
        form->ProjectIndexId = pick.project.RRIR_INDEXID;
        form->SubId = pick.project.RRIR_SUBID;
        form->SubName = pick.project.RRIR_SUBNAME;
        return invoice::Tfm_InvoiceMakeOutParent::prepared(form) ? form : nullptr;
    });
    // The void and reprint lists open without a check; the panel shows them.
    catalogue.add(QStringLiteral("Tfm_RealQryListDisable"), [](const common::OpenState &s) -> QWidget * {
        auto *list = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealQryListDisable>(nullptr, s.invoice, s.rights);
        list->FormInit();
        return list;
    });
    catalogue.add(QStringLiteral("Tfm_RealQryListReprint"), [](const common::OpenState &s) -> QWidget * {
        auto *list = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealQryListReprint>(nullptr, s.invoice, s.rights);
        list->FormInit();
        return list;
    });
}

}  // namespace qx::realty
