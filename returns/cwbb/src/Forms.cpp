/*
 * Registers one opener per statement form class in the catalogue. An opener works out the report
 * type from the opening arguments, builds the form through createStatement, applies the opening
 * state, runs the type's initialiser and applies print-only. Unless the form is opened only for
 * printing, it stores the form in its class's global, then shows it.
 */
#include "qx/cwbb/Forms.h"

#include "qx/business/Forms.h"
#include "qx/cwbb/Cwbb.h"
#include "qx/common/FormCatalogue.h"


namespace qx::cwbb {

namespace {

// The report type a state opens: the template's where it names one, else "levyType", else the
// form's first.
QString reportTypeOf(const QString &formClass, const QVariantMap &a) {
    // The template's report type is used only when its profile belongs to this form class, so
    // another form's template falls through to levyType. Example: TFrm_CWBB1 with fileName
    // D_FinanceReport2009NB.cll gives 50, whatever levyType says.
    if (const StatementProfile *p = profileOfTemplate(a.value(QStringLiteral("fileName")).toString()))
        if (p->formClass == formClass) return p->reportType;
    const QString levy = a.value(QStringLiteral("levyType")).toString();
    if (const StatementProfile *p = profileOfReportType(levy))
        if (p->formClass == formClass) return levy;
    // The last resort is the class's first row in the table: 44 for TFrm_CWBB1, 70 for
    // TFrm_JRCWBB. An unknown class gives an empty type, which createStatement turns into null.
    for (const StatementProfile &p : statementProfiles())
        if (p.formClass == formClass) return p.reportType;
    return {};
}

QWidget *openStatement(const QString &formClass, const common::OpenState &s) {
    const QVariantMap &a = s.args;
    TStatementForm *form = createStatement(reportTypeOf(formClass, a), s.trans);
    if (!form) return nullptr;
    business::applyOpeningState(*form, s);
    // A form still without a file name after the opening state is given its profile's template
    // before initStatement runs.
    if (form->FileName.isEmpty()) form->FileName = form->profile().templateName;
    initStatement(*form);
    business::applyPrintOnly(*form, s);
    if (!a.value(QStringLiteral("printOnly")).toBool()) {
        // The declaration search keeps the statement it opens for editing in the form's global.
        if (auto *f = qobject_cast<TFrm_CWBB1 *>(form)) Frm_CWBB1 = f;
        if (auto *f = qobject_cast<TFrm_YBCWBB *>(form)) Frm_YBCWBB = f;
        if (auto *f = qobject_cast<TFrm_YQCWBB *>(form)) Frm_YQCWBB = f;
        if (auto *f = qobject_cast<TFrm_SWCWBB *>(form)) Frm_SWCWBB = f;
        if (auto *f = qobject_cast<TFrm_JRCWBB *>(form)) Frm_JRCWBB = f;
    }
    return business::showReturnForm(form, s);
}

}  // namespace

void registerForms(common::FormCatalogue &catalogue) {
    for (const char *name : {"TFrm_CWBB1", "TFrm_YBCWBB", "TFrm_YQCWBB", "TFrm_SWCWBB", "TFrm_JRCWBB"}) {
        const QString formClass = QString::fromLatin1(name);
        // formClass is captured by value, so each opener keeps its own class name after the loop
        // ends.
        catalogue.add(formClass, [formClass](const common::OpenState &s) { return openStatement(formClass, s); });
    }
}

}  // namespace qx::cwbb
