// The full build's entries: the real-estate forms and the financial-industry statements in the
// catalogue, the business tax on the difference and the five statement types on the declaration
// panel, and the full build's answers to the shared routines.
#include "shell/EditionSeam.h"

#include "qx/common/CommonClass.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/main/DeclNav.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/WizardJrcwbb.h"
#include "qx/main/WizardRealtyCost.h"
#include "qx/outside/Yyssb.h"
#include "qx/realty/Forms.h"
#include "qx/ui/Dialogs.h"

#include <QPushButton>

namespace qx::main {

using common::TCommonClass;

namespace edition {

void registerForms(common::FormCatalogue &catalogue) {
    realty::registerForms(catalogue);
    yyssb::registerForms(catalogue);  // the stand-in of the outside business-tax deduction library
    // The real-estate cost wizard: the project picker first, then the wizard for the project.
    catalogue.add(QStringLiteral("TFrm_Wizard_First_REALTYCOST"), openRealtyCostWizard);
    catalogue.add(QStringLiteral("TFrm_Wizard_First_JRCWBB"), [](const common::OpenState &s) -> QWidget * {
        auto *wizard = new TFrm_Wizard_First_JRCWBB(nullptr);
        Frm_Wizard_First_JRCWBB = wizard;
        wizard->SetSBFS(s.args.value(QStringLiteral("sbfs"), QStringLiteral("0")).toString());
        wizard->SetLevyType(s.args.value(QStringLiteral("levyType"), QStringLiteral("70")).toString());
        wizard->Trans = s.trans;
        wizard->Area = s.area;
        // Modal for the application while it is open, as its opener shows it; the window
        // closes itself at its end.
        wizard->setWindowModality(Qt::ApplicationModal);
        wizard->show();
        return wizard;
    });
}

bool packageVersionMatches(const QString &fileVersion, const QString &programVersion) {
    return fileVersion.left(3) == programVersion.left(3);
}

bool declarationsNeedInitialisation() { return true; }
bool olderReturnsVisible() { return false; }

QStringList statementTypeNames() {
    return {QStringLiteral("2009版财务报表"), QStringLiteral("一般财务报表"), QStringLiteral("园区财务报表"),
            QStringLiteral("涉外财务报表"), QStringLiteral("金融行业财务报表")};
}

bool settingsSuccessWithoutTaxpayer() { return true; }

bool mayReopenDeclaration(common::TTrans *, const QString &, const QString &) { return true; }

}  // namespace edition

// ---------------------------------------------------------------- declaration panel

void TFrm_Nav::addEditionDeclarationItems(int group) {
    // A panel made to show the second build's entries (tests) leaves it out.
    if (!shows(InEdition::FullOnly)) return;
    groupBar->addItem(group, QStringLiteral("营业税差额征税扣除项目明细申报"), [this] { cezsClick(); });
}

void TFrm_Nav::cezsClick() {
    if (TCommonClass::Get_CEZS_YSXMMC(taxpayerId()).isEmpty()) {
        ui::dialogs().warn(QStringLiteral("您没有营业税差额征税核定信息，不能进行申报！ "));
        return;
    }
    // dropped: a return not opened was said by its look-up or its check
    (void)openWorkbook(QStringLiteral("营业税差额征税扣除项目明细申报"), QStringLiteral("TFrm_ESale_BalanceLevy"),
                 QStringLiteral("02"), QStringLiteral("66"), QStringLiteral("D_ESALE_BALANCELEVY.cll"), true);
}

// ---------------------------------------------------------------- financial statements

void TFrm_Nav::cwbbClick() {
    if (!Trans) return;
    const QString function = QStringLiteral("财务报表");
    const QString kindC = QStringLiteral("C");
    QString type = Trans->CWBBLX_NEW;
    if (type.isEmpty() || type == QLatin1String("0")) type = Trans->GetCWBBLX();

    auto saved = [this, &kindC](const QString &levy) { return findWorkbookReturn(taxpayerId(), kindC, levy, QString()); };
    auto wizard = [&](const QString &wizardClass, const QString &levy, const QVariantMap &extra) {
        QVariantMap state{{QStringLiteral("levyType"), levy}, {QStringLiteral("sbfs"), QStringLiteral("0")}};
        for (auto it = extra.begin(); it != extra.end(); ++it) state.insert(it.key(), it.value());
        openForm(function, wizardClass, state, false);
    };

    if (type == QLatin1String("5")) {  // financial institutions
        auto o = saved(QStringLiteral("70"));
        if (o && !o->saved) o = saved(QStringLiteral("71"));
        if (!o) return;
        if (o->saved)
            openForm(function, QStringLiteral("TFrm_JRCWBB"), o->state(), false);
        else
            wizard(QStringLiteral("TFrm_Wizard_First_JRCWBB"), o->levyType, {});
        return;
    }
    if (type == QLatin1String("3") || type == QLatin1String("4")) {
        const QString levy = type == QLatin1String("3") ? QStringLiteral("46") : QStringLiteral("47");
        const auto o = saved(levy);
        if (!o) return;
        if (o->saved)
            openForm(function, type == QLatin1String("3") ? QStringLiteral("TFrm_YQCWBB") : QStringLiteral("TFrm_SWCWBB"),
                     o->state(), false);
        else
            wizard(QStringLiteral("TFrm_Wizard_First_CWBB"), levy, {{QStringLiteral("isCWBB2009"), false}});
        return;
    }
    auto o = saved(QStringLiteral("44"));
    if (o && !o->saved) o = saved(QStringLiteral("50"));
    if (!o) return;
    if (o->saved)
        openForm(function, QStringLiteral("TFrm_CWBB1"), o->state(), false);
    else
        wizard(QStringLiteral("TFrm_Wizard_First_CWBB"), QStringLiteral("50"), {{QStringLiteral("isCWBB2009"), true}});
}

}  // namespace qx::main
