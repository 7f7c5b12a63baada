// The program's form catalogue and the main library's own entries in it.
#include "qx/main/FormCatalogue.h"

#include "qx/business/Forms.h"
#include "qx/cwbb/Forms.h"
#include "qx/grdzhhhqy/GrsdsBase.h"
#include "qx/invoice/Forms.h"
#include "qx/main/BatchExport.h"
#include "qx/main/DeclExportForm.h"
#include "qx/main/SoapInit.h"
#include "qx/main/SysSettings.h"
#include "qx/main/GridSettlement.h"
#include "qx/main/OnlineFiling.h"
#include "qx/main/SettlementLists.h"
#include "qx/main/TaxSearch.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/qysdsyj/Prepayment.h"
#include "qx/main/WizardCwbb.h"
#include "qx/outside/Fcsdj.h"
#include "qx/outside/Qysdsqs.h"
#include "qx/outside/Tdsdj.h"
#include "shell/EditionSeam.h"

namespace qx::main {

common::FormCatalogue &formCatalogue() {
    static common::FormCatalogue catalogue = [] {
        common::FormCatalogue c;
        invoice::registerForms(c);
        business::registerForms(c);
        qysdshj::registerForms(c);
        qysdsyj::registerForms(c);
        cwbb::registerForms(c);
        grdzhhhqy::registerForms(c);
        // The stand-ins of the outside return libraries both editions link (the business-tax
        // deduction library is the full edition's).
        qysdsqs::registerForms(c);
        fcsdj::registerForms(c);
        tdsdj::registerForms(c);
        registerForms(c);
        edition::registerForms(c);
        return c;
    }();
    return catalogue;
}

void registerForms(common::FormCatalogue &catalogue) {
    // The settings: with the invoice context and the operator on the system-management side, with
    // the taxpayer context only on the declaration side. "isFPYH" says whether the operator logged
    // in for invoices.
    catalogue.add(QStringLiteral("TFrm_Mana"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new TFrm_Mana(nullptr, s.invoice, s.rights, s.trans);
        form->Trans = s.trans;
        if (s.args.contains(QStringLiteral("isFPYH"))) form->IsFPYH = s.args.value(QStringLiteral("isFPYH")).toBool();
        return form;
    });
    catalogue.add(QStringLiteral("TFrm_RTaxPayerInit"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new TFrm_RTaxPayerInit(nullptr, s.trans);
        form->Trans = s.trans;
        return form;
    });
    // The two exports show themselves in the area.
    catalogue.add(QStringLiteral("TFrm_CurrentTransDataExp"), [](const common::OpenState &s) -> QWidget * {
        return openCurrentTransDataExp(s.area, s.invoice, s.rights, s.trans,
                                       s.args.value(QStringLiteral("isFPYH")).toBool());
    });
    catalogue.add(QStringLiteral("TFrm_TRANSDATAEXPTMP"),
                  [](const common::OpenState &s) -> QWidget * { return openTransDataExpTmp(s.area, s.trans); });
    // The declaration search opens the saved declarations in the opener's area.
    catalogue.add(QStringLiteral("TFrm_TaxSearch"), [](const common::OpenState &s) -> QWidget * {
        return new TFrm_TaxSearch(nullptr, s.trans, s.area);
    });
    catalogue.add(QStringLiteral("TFrm_Online"), [](const common::OpenState &s) -> QWidget * {
        return new TFrm_Online(nullptr, s.trans, s.area);
    });
    // The annual settlement record lists (no screen offers them).
    catalogue.add(QStringLiteral("TFrm_QYSDSHJMain"), [](const common::OpenState &s) -> QWidget * {
        return new TFrm_QYSDSHJMain(nullptr, s.trans, s.area);
    });
    catalogue.add(QStringLiteral("Tfrm_QYSDSHJBMAIN"), [](const common::OpenState &s) -> QWidget * {
        return new Tfrm_QYSDSHJBMAIN(nullptr, s.trans, s.area);
    });
    // The income tax adjustment (its menu entry is hidden; the settlement opens it too).
    catalogue.add(QStringLiteral("TFrm_QYSDSTZ"),
                  [](const common::OpenState &s) -> QWidget * { return new TFrm_QYSDSTZ(nullptr, s.trans); });
    // The investors' grid returns (their navigation entries are hidden).
    catalogue.add(QStringLiteral("TFrm_GRTZQYHD"),
                  [](const common::OpenState &s) -> QWidget * { return new TFrm_GRTZQYHD(nullptr, s.trans); });
    catalogue.add(QStringLiteral("TFrm_GRTZQYHH"),
                  [](const common::OpenState &s) -> QWidget * { return new TFrm_GRTZQYHH(nullptr, s.trans); });
    // The statement wizards are windows of their own that show themselves; "levyType" is the
    // statement kind, "isCWBB2009" whether it is of the 2009 family.
    catalogue.add(QStringLiteral("TFrm_Wizard_First_CWBB"), [](const common::OpenState &s) -> QWidget * {
        auto *wizard = new TFrm_Wizard_First_CWBB(nullptr);
        Frm_Wizard_First_CWBB = wizard;
        wizard->SetSBFS(s.args.value(QStringLiteral("sbfs"), QStringLiteral("0")).toString());
        wizard->SetLevyType(s.args.value(QStringLiteral("levyType"), QStringLiteral("50")).toString());
        wizard->SetIsCWBB2009(s.args.value(QStringLiteral("isCWBB2009"), true).toBool());
        wizard->Trans = s.trans;
        wizard->Area = s.area;
        // Modal for the application while it is open, as its opener shows it; the window
        // closes itself at its end.
        wizard->setWindowModality(Qt::ApplicationModal);
        wizard->show();
        return wizard;
    });
}

}  // namespace qx::main
