// The second build's answers to the shared routines: no real-estate or financial-industry forms,
// the whole program version for invoice purchase files, the declaration panel without the
// initialisation test and with the older returns shown, four financial statement types, and the
// statement-type check before a saved statement reopens.
#include "shell/EditionSeam.h"

#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/invoice/PrintSettings.h"
#include "qx/main/DeclNav.h"
#include "qx/ui/Dialogs.h"

#include <map>

namespace qx::main {

namespace {

// The report type of each statement type the second build offers ("1" to "4").
QString reportTypeOfStatementType(const QString &type) {
    static const std::map<QString, QString> types{{QStringLiteral("1"), QStringLiteral("44")},
                                                  {QStringLiteral("2"), QStringLiteral("45")},
                                                  {QStringLiteral("3"), QStringLiteral("46")},
                                                  {QStringLiteral("4"), QStringLiteral("47")}};
    const auto it = types.find(type.trimmed());
    return it == types.end() ? QString() : it->second;
}

// A statement type that was never set ("0", or nothing stored).
bool unset(const QString &type) { return type.trimmed().isEmpty() || type.trimmed() == QLatin1String("0"); }

}  // namespace

namespace edition {

void registerForms(common::FormCatalogue &catalogue) {
    // The form printer's offsets, the only print set-up of this build.
    catalogue.add(QStringLiteral("Tfm_Invoice_PrintSet_Bun"), [](const common::OpenState &s) -> QWidget * {
        return new invoice::Tfm_Invoice_PrintSet_Bun(nullptr, s.invoice, s.rights);
    });
}

bool packageVersionMatches(const QString &fileVersion, const QString &programVersion) {
    return fileVersion == programVersion;
}

bool declarationsNeedInitialisation() { return false; }
bool olderReturnsVisible() { return true; }

QStringList statementTypeNames() {
    return {QStringLiteral("2009版财务报表"), QStringLiteral("一般财务报表"), QStringLiteral("园区财务报表"),
            QStringLiteral("涉外财务报表")};
}

bool settingsSuccessWithoutTaxpayer() { return false; }

bool mayReopenDeclaration(common::TTrans *trans, const QString &taxKind, const QString &levyType) {
    // The business-tax return on the difference is not part of this build.
    if (taxKind == QLatin1String("02") && levyType == QLatin1String("66")) return false;
    if (taxKind != QLatin1String("C")) return true;
    const QString type = trans ? trans->GetCWBBLX().trimmed() : QString();
    if (unset(type)) {
        ui::dialogs().warn(QStringLiteral("请在【系统设置】设定企业财务报表类型"));
        return false;
    }
    const QString reportType = reportTypeOfStatementType(type);
    if (!reportType.isEmpty()) {
        // The 2009 statements are monthly "44" or annual "50".
        const bool fits = levyType == reportType || (reportType == QLatin1String("44") && levyType == QLatin1String("50"));
        if (!fits) {
            ui::dialogs().warn(
                QStringLiteral("您设定的企业财务报表类型和您录入的企业财务报表类型不同请您重新设定您的财务报表类型"));
            return false;
        }
    }
    // The financial-industry statements are not part of this build.
    return levyType != QLatin1String("70") && levyType != QLatin1String("71");
}

}  // namespace edition

// ---------------------------------------------------------------- declaration panel

void TFrm_Nav::addEditionDeclarationItems(int) {}

void TFrm_Nav::cwbbClick() {
    if (!Trans) return;
    const QString function = QStringLiteral("财务报表");
    QString levy;
    if (!unset(Trans->CWBBLX_NEW)) {
        // The type the bureau prescribed; one this build does not offer opens nothing.
        levy = reportTypeOfStatementType(Trans->CWBBLX_NEW);
        if (levy.isEmpty()) {
            ui::dialogs().warn(QStringLiteral("税务机关核定的财务报表类型本版本不提供！"), QStringLiteral("系统消息"));
            return;
        }
    } else {
        levy = reportTypeOfStatementType(Trans->GetCWBBLX());
        if (levy.isEmpty()) {
            ui::dialogs().warn(QStringLiteral("您尚未设定财务报表类型，请在系统设置里设定！"), QStringLiteral("系统消息"));
            return;
        }
    }
    const QString kindC = QStringLiteral("C");
    // The 2009 statements: the monthly one while one is saved in the open batch, else the annual.
    if (levy == QLatin1String("44")) {
        const auto monthly = findWorkbookReturn(taxpayerId(), kindC, levy, QString());
        if (!monthly) return;
        if (!monthly->saved) levy = QStringLiteral("50");
    }
    const auto o = findWorkbookReturn(taxpayerId(), kindC, levy, QString());
    if (!o) return;
    if (o->saved) {
        static const std::map<QString, QString> forms{{QStringLiteral("44"), QStringLiteral("TFrm_CWBB1")},
                                                      {QStringLiteral("50"), QStringLiteral("TFrm_CWBB1")},
                                                      {QStringLiteral("45"), QStringLiteral("TFrm_YBCWBB")},
                                                      {QStringLiteral("46"), QStringLiteral("TFrm_YQCWBB")},
                                                      {QStringLiteral("47"), QStringLiteral("TFrm_SWCWBB")}};
        openForm(function, forms.at(levy), o->state(), false);
        return;
    }
    openForm(function, QStringLiteral("TFrm_Wizard_First_CWBB"),
             {{QStringLiteral("levyType"), levy},
              {QStringLiteral("sbfs"), QStringLiteral("0")},
              {QStringLiteral("isCWBB2009"), levy == QLatin1String("50")}},
             false);
}

}  // namespace qx::main
