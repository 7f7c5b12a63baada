#pragma once
// The three lists of issued real-estate invoices an operator acts on: reversal ("销售不动产冲销",
// query kind "1", several invoices of one house at once), void ("销售不动产作废", kind "2") and
// reprint ("销售不动产补打", kind "3"). Each is the on-line list with its own operation button,
// which checks the choice and opens the invoice form of the operation with the chosen records.
#include "qx/realty/RealOnlineList.h"

#include <vector>

namespace qx::realty {

// The operation of a list.
enum class RealListKind { ChargeOff, Disable, Reprint };

// The rows a choice of a list stands for, or why it is refused.
struct RealListChoice {
    std::vector<int> rows;  // grid rows, in grid order
    QString templateNo;     // the template number of the chosen invoices (trimmed)
    QString refusal;        // the message when the choice is refused
};

class Tfm_RealQryListBase : public Tfm_InvoiceBaseQueryList {
    Q_OBJECT
public:
    Tfm_RealQryListBase(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
                        RealListKind kind);
    const RealListKind Kind;

    void FormInit() override;
    void btn_DOITClick() override;

    // The choice of the grid as the operation button checks it (nothing of the stock or the
    // templates yet): the reversal takes every selected row of one house, void and reprint the
    // last selected row.
    RealListChoice choice() const;
    // The settlement test of the chosen invoices: the refusal, or "" when they may go.
    QString settlementRefusal(const RealListChoice &choice) const;

protected:
    // The issue pre-check of the reversal (the number section in use, the real-estate
    // pre-check); false with the message shown.
    [[nodiscard]] virtual bool reversalPreCheck();
    // Opens the invoice form of the list's operation with the chosen records (copies) and the
    // template number; answers its modal result.
    virtual int openInvoiceForm(const std::vector<common::TCN_UPINVOICEINFO> &chosen, const QString &templateNo);
};

class Tfm_RealQryListChargeOff : public Tfm_RealQryListBase {
    Q_OBJECT
public:
    Tfm_RealQryListChargeOff(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
        : Tfm_RealQryListBase(owner, invoiceTrans, userRight, RealListKind::ChargeOff) {}
    // Several rows may be selected here.
    void tgBBCellEdit(int, int) override {}
};

class Tfm_RealQryListDisable : public Tfm_RealQryListBase {
    Q_OBJECT
public:
    Tfm_RealQryListDisable(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
        : Tfm_RealQryListBase(owner, invoiceTrans, userRight, RealListKind::Disable) {}
};

class Tfm_RealQryListReprint : public Tfm_RealQryListBase {
    Q_OBJECT
public:
    Tfm_RealQryListReprint(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
        : Tfm_RealQryListBase(owner, invoiceTrans, userRight, RealListKind::Reprint) {}
};

}  // namespace qx::realty
