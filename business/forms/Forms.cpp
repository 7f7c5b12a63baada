#include "qx/business/Forms.h"

#include "qx/business/FormOpening.h"

#include "qx/business/Allocation.h"
#include "qx/business/Cwbb.h"
#include "qx/business/Kjqysdsbgb.h"
#include "qx/business/Qysdsgl.h"
#include "qx/business/SimpleReturns.h"
#include "qx/business/StampTax.h"
#include "qx/business/WiszardGL.h"
#include "qx/common/FormCatalogue.h"
#include "qx/ui/AreaWindow.h"

#include <QMdiArea>
#include <QPushButton>

namespace qx::business {

// The opening state of a workbook return from the opener's values (see Forms.h).
void applyOpeningState(TFrm_SingleParent &form, const common::OpenState &s) {
    const QVariantMap &a = s.args;
    const bool saved = a.value(QStringLiteral("mode")).toInt() == 1;
    form.SetSBFS(a.value(QStringLiteral("sbfs"), QStringLiteral("0")).toString());
    form.FileName = a.value(QStringLiteral("fileName")).toString();
    form.FillDate = a.value(QStringLiteral("fillDate")).toString();
    form.PSetMode(saved ? 1 : 0);
    if (saved) {
        form.PSetdtid(a.value(QStringLiteral("dtid")).toString());
        form.TaxKind = a.value(QStringLiteral("taxKind")).toString();
        form.PSetbatchid(a.value(QStringLiteral("batchId")).toString());
        form.SetSendsign(a.value(QStringLiteral("sendSign")).toString());
    }
    form.Trans = s.trans;
}

// A return form becomes a maximised child window of the area (or a window of its own).
QWidget *showReturnForm(TFrm_SingleParent *form, const common::OpenState &s) {
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (s.area) {
        ui::showInArea(*s.area, form, true);
    } else {
        form->show();
    }
    return form;
}

// For printing only: saving and editing off, printing and closing on.
void applyPrintOnly(TFrm_SingleParent &form, const common::OpenState &s) { finishOpenState(form, s); }


namespace {

template <class Form>
common::FormOpener gridReturn() {
    return [](const common::OpenState &s) -> QWidget * { return new Form(nullptr, s.trans); };
}
}  // namespace

void registerForms(common::FormCatalogue &catalogue) {
    // The withholding report: its help and policy folder is its own whoever opens it.
    catalogue.add(QStringLiteral("TFrm_KJQYSDSBGB"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new TFrm_KJQYSDSBGB(nullptr, s.trans);
        form->SetPolicyDir(TFrm_KJQYSDSBGB::kPolicyDir);
        applyOpeningState(*form, s);
        if (form->FileName.isEmpty()) form->FileName = TFrm_KJQYSDSBGB::kTemplate;
        form->PsetFormInit();
        applyPrintOnly(*form, s);
        return showReturnForm(form, s);
    });
    // The related-party report, saved before (a new one starts in its wizard); the declaration
    // search opens it with its own help folder too.
    catalogue.add(QStringLiteral("TFrm_QYSDSGL"), [](const common::OpenState &s) -> QWidget * {
        auto *form = new TFrm_QYSDSGL(nullptr, s.trans);
        form->SetPolicyDir(TFrm_QYSDSGL::kPolicyDir);
        applyOpeningState(*form, s);
        if (form->FileName.isEmpty()) form->FileName = TFrm_QYSDSGL::kTemplate;
        if (form->TaxKind.isEmpty()) form->TaxKind = QStringLiteral("51");
        form->PsetFormInit();
        applyPrintOnly(*form, s);
        return showReturnForm(form, s);
    });
    // The related-party wizard is a window of its own that shows itself.
    catalogue.add(QStringLiteral("TFrm_WiszardGL"), [](const common::OpenState &s) -> QWidget * {
        auto *wizard = new TFrm_WiszardGL(nullptr);
        wizard->Trans = s.trans;
        wizard->Area = s.area;
        wizard->show();
        return wizard;
    });
    // The grid returns open with the taxpayer context; each reads its layout and saved data when
    // it is first shown.
    catalogue.add(QStringLiteral("TFrm_YYSSB"), gridReturn<TFrm_YYSSB>());
    catalogue.add(QStringLiteral("TFrm_GRSDSSB"), gridReturn<TFrm_GRSDSSB>());
    catalogue.add(QStringLiteral("TFrm_FCSSB"), gridReturn<TFrm_FCSSB>());
    catalogue.add(QStringLiteral("TFrm_CCSSB"), gridReturn<TFrm_CCSSB>());
    catalogue.add(QStringLiteral("TFrm_TDSSB"), gridReturn<TFrm_TDSSB>());
    catalogue.add(QStringLiteral("TFrm_YGSXMSB"), gridReturn<TFrm_YGSXMSB>());
    catalogue.add(QStringLiteral("TFrmYHSSB"), gridReturn<TFrmYHSSB>());
    catalogue.add(QStringLiteral("TFrm_HZNSFZJG"), gridReturn<TFrm_HZNSFZJG>());
    catalogue.add(QStringLiteral("TFrm_CWBB"), gridReturn<TFrm_CWBB>());
}

}  // namespace qx::business
