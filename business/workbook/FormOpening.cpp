/*
 * Copies a catalogue's open request onto a form that fills in one return. applyOpenState sets the
 * form's mode, file, dates and filing fields from the request's argument map. finishOpenState,
 * when printOnly is set, leaves only printing and closing enabled.
 */
#include "qx/business/FormOpening.h"

#include "qx/business/SingleParent.h"
#include "qx/common/FormCatalogue.h"

#include <QDate>
#include <QPushButton>

namespace qx::business {

void applyOpenState(TFrm_SingleParent &form, const common::OpenState &state) {
    const QVariantMap &a = state.args;
    auto text = [&a](const char *key) { return a.value(QLatin1String(key)).toString(); };
    form.Trans = state.trans;
    // Any value other than 1, including a missing key (toInt gives 0), selects mode 0.
    form.PSetMode(a.value(QStringLiteral("mode")).toInt() == 1 ? 1 : 0);
    if (a.contains(QStringLiteral("fileName"))) form.FileName = text("fileName");
    form.FillDate = text("fillDate");
    // A missing or empty fillDate falls back to today's date, formatted yyyy-MM-dd.
    if (form.FillDate.isEmpty()) form.FillDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // An absent sbfs becomes "0", but a key that is present and empty is passed on empty.
    form.SetSBFS(a.contains(QStringLiteral("sbfs")) ? text("sbfs") : QStringLiteral("0"));
    if (a.contains(QStringLiteral("taxKind"))) form.TaxKind = text("taxKind");
    if (a.contains(QStringLiteral("qysdssbfs"))) form.SetQYSDSSBFS(text("qysdssbfs"));
    // The record identifiers are read only in mode 1; a missing key gives an empty string.
    if (form.fGetMode() == 1) {
        form.PSetdtid(text("dtid"));
        form.PSetbatchid(text("batchId"));
        form.SetSendsign(text("sendSign"));
    }
}

void finishOpenState(TFrm_SingleParent &form, const common::OpenState &state) {
    if (!state.args.value(QStringLiteral("printOnly")).toBool()) return;
    // Buttons that are null are skipped.
    for (QPushButton *b : {form.tbHelp, form.tbcheck, form.btnSave, form.tbwizard})
        if (b) b->setEnabled(false);
    form.tbPrint->setEnabled(true);
    form.btnClose->setEnabled(true);
}

}  // namespace qx::business
