/*
 * Drives the query lists from which issued real-estate invoices are chosen for reversal, void or
 * reprint. One class serves all three; its RealListKind selects the texts, the query type and the
 * form that is opened. On the action button, choice picks the rows and template, and reversal also
 * needs a usable number section. The template file must be present, and settlementRefusal consults
 * the house's settlement state. The chosen invoices then go to a modal form, and after an OK
 * reversal or void the list re-queries.
 */
#include "qx/realty/RealReverseList.h"

#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/realty/RealReverse.h"
#include "qx/ui/Dialogs.h"

#include <QPushButton>

namespace qx::realty {

using common::TInvoiceCommonClass;

namespace {
struct KindText {
    const char *caption, *button, *queryType, *noChoice;
};
const KindText &textOf(RealListKind kind) {
    // The entries are read by the kind's integer value, so their order must follow RealListKind's.
    static const KindText texts[] = {
        {"销售不动产冲销", "冲销", "1", "请选择您要冲销的发票！"},
        {"销售不动产作废", "作废", "2", "请选择您要作废的发票！"},
        {"销售不动产补打", "补打", "3", "请选择您要补打的发票！"},
    };
    return texts[int(kind)];
}
const QString kSettledFirst = QStringLiteral("请先作废或冲销已款项结清的不动产发票!");
}  // namespace

Tfm_RealQryListBase::Tfm_RealQryListBase(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                         common::TUserRight *userRight, RealListKind kind)
    : Tfm_InvoiceBaseQueryList(owner, invoiceTrans, userRight), Kind(kind) {
    setTitle(QString::fromUtf8(textOf(kind).caption));
    btn_DOIT->setText(QString::fromUtf8(textOf(kind).button));
}

void Tfm_RealQryListBase::FormInit() {
    Tfm_InvoiceBaseQueryList::FormInit();
    // Set after the base FormInit so that the kind's query type, "1" to "3", is the one that
    // holds.
    QueryType = QString::fromLatin1(textOf(Kind).queryType);
}

RealListChoice Tfm_RealQryListBase::choice() const {
    RealListChoice c;
    // Gives an empty house id for a row beyond Invoices or for an invoice without items, so two
    // such rows count as the same house.
    auto houseOf = [this](int row) {
        return size_t(row) < Invoices.size() && !Invoices[size_t(row)].Items.empty()
                   ? Invoices[size_t(row)].Items.front().RRIRH_HOUSEID.trimmed()
                   : QString();
    };
    if (Kind == RealListKind::ChargeOff) {
        bool otherHouse = false;
        // Selected rows are taken from top to bottom, and collection stops at the first one on a
        // different house than the first chosen row.
        for (int row = 0; row < rowCount(); ++row) {
            if (!isSelected(row)) continue;
            if (!c.rows.empty() && houseOf(row) != houseOf(c.rows.front())) {
                otherHouse = true;
                break;
            }
            c.rows.push_back(row);
        }
        if (c.rows.empty()) {
            c.refusal = QString::fromUtf8(textOf(Kind).noChoice);
            return c;
        }
        // The template comes from the last collected row. A missing template is reported before a
        // house mismatch.
        c.templateNo = cellText(c.rows.back(), colModelType).trimmed();
        if (c.templateNo.isEmpty())
            c.refusal = QStringLiteral("找不到该发票的模板类型！");
        else if (otherHouse)
            c.refusal = QStringLiteral("所选择发票不是同一房屋的发票,不能同时冲销！");
        return c;
    }
    // Other kinds take a single invoice: the lowest selected row.
    for (int row = rowCount() - 1; row >= 0; --row)
        if (isSelected(row)) {
            c.rows.push_back(row);
            break;
        }
    if (c.rows.empty()) {
        c.refusal = QString::fromUtf8(textOf(Kind).noChoice);
        return c;
    }
    c.templateNo = cellText(c.rows.front(), colModelType).trimmed();
    if (c.templateNo.isEmpty()) c.refusal = QStringLiteral("找不到该发票的模板类型！");
    return c;
}

QString Tfm_RealQryListBase::settlementRefusal(const RealListChoice &choice) const {
    if (Kind == RealListKind::Reprint) return {};
    bool unsettledBesideSettled = false, settled = false;
    for (int row : choice.rows) {
        const common::TCN_UPINVOICEINFO &inv = Invoices[size_t(row)];
        const QString house = inv.Items.empty() ? QString() : inv.Items.front().RRIRH_HOUSEID;
        int answer = 0;
        try {
            // An answer of 2 ends the scan at once, while 1 is only noted. For example, answers 1
            // then 2 give no refusal, and answers 1 then 0 refuse.
            answer = TInvoiceCommonClass::getIfcanDisable(house, inv.ZIC_INVOICECODE, inv.CUL_STARTNUM);
        } catch (const db::Error &e) {
            // Whether the house holds a settled invoice cannot be told: nothing is voided or reversed.
            return db::withCause(QStringLiteral("读取发票结算信息失败！"), e);
        }
        if (answer == 1) unsettledBesideSettled = true;
        if (answer == 2) {
            settled = true;
            break;
        }
    }
    // Reversing the settled invoice together with the others is allowed; voiding an unsettled one
    // while the house has a settled one is not.
    return unsettledBesideSettled && !settled ? kSettledFirst : QString();
}

bool Tfm_RealQryListBase::reversalPreCheck() {
    // A reversal issues a new invoice, so it needs a section in use to draw its number from.
    if (!InvoiceTrans || InvoiceTrans->CurInUseSellList.empty()) {
        ui::dialogs().warn(QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！"));
        return false;
    }
    QString message;
    if (!Tfm_InvoiceMakeOut_Real::prevCheck(InvoiceTrans, message)) {
        // The context is refreshed before the warning so that the list's state matches what
        // prevCheck found.
        InvoiceTrans->PRefresh();
        ui::dialogs().warn(message);
        return false;
    }
    return true;
}

namespace {
// Hands the chosen invoices to a new form of the operation and shows it modally.
template <class Form>
int runInvoiceForm(Form *form, const std::vector<common::TCN_UPINVOICEINFO> &chosen, const QString &templateNo) {
    form->SourceInvoices = chosen;
    form->ModelType = templateNo;
    // A form that fails preparation is never shown, and the list treats it as cancelled.
    if (!invoice::Tfm_InvoiceMakeOutParent::prepared(form)) return invoice::mrCancel;
    return invoice::ExecModalForm(form, &form->ModalResult);
}
}  // namespace

int Tfm_RealQryListBase::openInvoiceForm(const std::vector<common::TCN_UPINVOICEINFO> &chosen,
                                         const QString &templateNo) {
    switch (Kind) {
    case RealListKind::ChargeOff:
        // The reversal form is created without an owner, while the void and reprint forms are
        // owned by the list.
        return runInvoiceForm(new Tfm_InvoiceRealChargeOff(nullptr, InvoiceTrans, UserRight), chosen, templateNo);
    case RealListKind::Disable:
        return runInvoiceForm(new Tfm_InvoiceRealDisable(this, InvoiceTrans, UserRight), chosen, templateNo);
    case RealListKind::Reprint:
        return runInvoiceForm(new Tfm_InvoiceRealReprint(this, InvoiceTrans, UserRight), chosen, templateNo);
    }
    return invoice::mrNone;
}

void Tfm_RealQryListBase::btn_DOITClick() {
    // With no rows there is nothing to choose, and the button is left as it is.
    if (rowCount() == 0) return;
    btn_DOIT->setEnabled(false);
    const RealListChoice c = choice();
    // Re-enables the action button only while the list still has rows.
    auto done = [this] { btn_DOIT->setEnabled(rowCount() > 0); };
    if (!c.refusal.isEmpty()) {
        ui::dialogs().warn(c.refusal);
        return done();
    }
    // Checks run in order: the choice, then for reversal the number section, then the template
    // file, then settlement. Each failing check stops the action before any form opens.
    if (Kind == RealListKind::ChargeOff && !reversalPreCheck()) return done();
    if (!invoice::Tfm_InvoiceListParent::templateFilePresent(c.templateNo)) return done();
    const QString refusal = settlementRefusal(c);
    if (!refusal.isEmpty()) {
        ui::dialogs().warn(refusal);
        return done();
    }
    std::vector<common::TCN_UPINVOICEINFO> chosen;
    // Copies of the chosen invoices are passed on in row order.
    for (int row : c.rows) chosen.push_back(Invoices[size_t(row)]);
    const int result = openInvoiceForm(chosen, c.templateNo);
    done();
    // After a reversal or a void the list shows what the bureau now holds.
    if (result == invoice::mrOk && Kind != RealListKind::Reprint) btn_QryClick();
}

}  // namespace qx::realty
