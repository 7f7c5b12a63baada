#include "qx/cwbb/Forms.h"

#include "qx/cwbb/Cwbb.h"
#include "qx/common/FormCatalogue.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace qx::cwbb {

namespace {

// The report type a state opens: the template's where it names one, else "levyType", else the
// form's first.
QString reportTypeOf(const QString &formClass, const QVariantMap &a) {
    if (const StatementProfile *p = profileOfTemplate(a.value(QStringLiteral("fileName")).toString()))
        if (p->formClass == formClass) return p->reportType;
    const QString levy = a.value(QStringLiteral("levyType")).toString();
    if (const StatementProfile *p = profileOfReportType(levy))
        if (p->formClass == formClass) return levy;
    for (const StatementProfile &p : statementProfiles())
        if (p.formClass == formClass) return p.reportType;
    return {};
}

QWidget *openStatement(const QString &formClass, const common::OpenState &s) {
    const QVariantMap &a = s.args;
    TStatementForm *form = createStatement(reportTypeOf(formClass, a), s.trans);
    if (!form) return nullptr;
    const bool saved = a.value(QStringLiteral("mode")).toInt() == 1;
    form->SetSBFS(a.value(QStringLiteral("sbfs"), QStringLiteral("0")).toString());
    form->FileName = a.value(QStringLiteral("fileName")).toString();
    if (form->FileName.isEmpty()) form->FileName = form->profile().templateName;
    form->FillDate = a.value(QStringLiteral("fillDate")).toString();
    form->PSetMode(saved ? 1 : 0);
    if (saved) {
        form->PSetdtid(a.value(QStringLiteral("dtid")).toString());
        form->TaxKind = a.value(QStringLiteral("taxKind")).toString();
        form->PSetbatchid(a.value(QStringLiteral("batchId")).toString());
        form->SetSendsign(a.value(QStringLiteral("sendSign")).toString());
    }
    form->Trans = s.trans;
    initStatement(*form);
    if (a.value(QStringLiteral("printOnly")).toBool()) {
        for (QPushButton *b : {form->tbwizard, form->tbHelp, form->tbcheck, form->btnSave}) b->setEnabled(false);
        form->tbPrint->setEnabled(true);
    } else {
        // The declaration search keeps the statement it opens for editing in the form's global.
        if (auto *f = qobject_cast<TFrm_CWBB1 *>(form)) Frm_CWBB1 = f;
        if (auto *f = qobject_cast<TFrm_YBCWBB *>(form)) Frm_YBCWBB = f;
        if (auto *f = qobject_cast<TFrm_YQCWBB *>(form)) Frm_YQCWBB = f;
        if (auto *f = qobject_cast<TFrm_SWCWBB *>(form)) Frm_SWCWBB = f;
        if (auto *f = qobject_cast<TFrm_JRCWBB *>(form)) Frm_JRCWBB = f;
    }
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (s.area) {
        QMdiSubWindow *sub = s.area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->showMaximized();
        s.area->setActiveSubWindow(sub);
    } else {
        form->show();
    }
    return form;
}

}  // namespace

void registerForms(common::FormCatalogue &catalogue) {
    for (const char *name : {"TFrm_CWBB1", "TFrm_YBCWBB", "TFrm_YQCWBB", "TFrm_SWCWBB", "TFrm_JRCWBB"}) {
        const QString formClass = QString::fromLatin1(name);
        catalogue.add(formClass, [formClass](const common::OpenState &s) { return openStatement(formClass, s); });
    }
}

}  // namespace qx::cwbb
