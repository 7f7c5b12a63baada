#pragma once
// Stub re-entry of real-estate invoices that were not issued through this client: the operator
// keys the invoice twice, on two copies of the template "020" sheet one above the other; when both
// entries agree the invoice goes to the bureau as an A101 message marked as a stub record
// (culIfpatchinvoice "6", old-invoice flag "2") and is recorded against its house. No number is
// taken from the stock book.
#include "qx/realty/RealInvoice.h"

#include <QString>
#include <memory>

class QSplitter;

namespace qx::realty {

class Tfm_InvoiceStubRealBase : public Tfm_InvoiceMakeOut_Real {
    Q_OBJECT
public:
    Tfm_InvoiceStubRealBase(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    ~Tfm_InvoiceStubRealBase() override;

    cellview::TCell *Cell_BBAgain = nullptr;  // the second entry, below the first
    QSplitter *Splitter = nullptr;
    std::unique_ptr<common::TCellPos> PosMapAgain;
    // The picked house and project, written by the opener before PsetFormInit.
    QString HouseId, ProjectIndexId, SubId, SubName;

    // The cells keyed on both sheets and compared, and those keyed once and copied.
    static const QStringList &keyedTwice();
    static const QStringList &copiedToSecond();
    // The cells whose texts must agree, in the order they are compared.
    static const QStringList &compared();

    void createPosMaps(const QString &mapFile) override;
    [[nodiscard]] bool PcellInit_GLOB() override;
    void PcellInit() override;
    void clearCell() override;
    void SetCellLimitForText() override;
    void DropCellChange(int col, int row) override;
    [[nodiscard]] bool CheckCell() override;
    common::TCN_UPINVOICEINFO CreatePrec() override;
    [[nodiscard]] bool SaveInvoice() override;
    void Cell_BBAllowMove(QObject *sender, int oldCol, int oldRow, int newCol, int newRow, int &approve) override;
    void btnSaveClick() override;
    // A stub booked later (本地入账 or a settled request) ends as a saved stub: the sheet stays
    // as keyed, ready for the next stub of the house.
    void bookingCompleted() override;

    // Copies the cells keyed once from the first sheet to the second.
    void SynchronizationCell_BB();

    // The project's former taxpayers' names, each followed by a line feed (names left empty by the
    // bureau are skipped); raises db::Error when they cannot be read.
    QString getOldrtpnameStr(const QString &projectIndexId) const;
    // The identification number of a former taxpayer by name; "" when none; raises db::Error when
    // it cannot be read.
    QString getOldidentifyidbyname(const QString &name) const;
};

class Tfm_InvoiceStubRealNormal : public Tfm_InvoiceStubRealBase {
    Q_OBJECT
public:
    Tfm_InvoiceStubRealNormal(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
};

}  // namespace qx::realty
