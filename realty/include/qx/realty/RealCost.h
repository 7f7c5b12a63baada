#pragma once
// The development cost declaration of a real-estate project, declared to the bureau on line
// (message A107) instead of being saved as a local declaration file.
//   Tfm_NetReportParent   the base of the workbook forms declared by message: made with the invoice
//                         context and the operator, not with the taxpayer context; opens its
//                         template cll/<FileName> without a password.
//   Tfm_RealtyCostReport  "房地产开发企业成本费用申报表" on cll/d_realty_cost.cll with its named
//                         positions cellpos/d_realty_cost.xml: the opener hands it the project's
//                         cost record (project, period, repeat flag, earlier declarations) and
//                         calls PsetFormInit; "保存" declares the period once.
//
// The template: one row per item, column C the period's amount (the item's named cell), D the
// amount of the earlier periods ("t" + the item's name, written by the form), E their sum. The
// nine computed cells follow the item numbering: 3 = 1+2, 10 = 4..9, 19 = 11..18, 24 = 20..23,
// 36 = 25..35, 51 = 37..50, 61 = 52..60, 62 = 3+10+19+24+36+51, 63 = 62+61.
#include "qx/business/SingleParent.h"
#include "qx/common/InvoiceRecords.h"

#include <array>
#include <memory>

namespace qx::common {
class TCellPos;
class TInvoiceTrans;
class TUserRight;
}

namespace qx::realty {

// One item of the declaration: its number on the form, its named cell, and whether the template
// computes it.
struct CostItem {
    int number;
    const char *name;
    bool computed;
};
// The 63 items in record order: the 54 items by number, then the 9 computed cells.
const std::array<CostItem, common::REALTY_COST::ItemCount> &costItems();
// The further named cells the form writes.
inline constexpr const char *kCostCaptionCells[] = {"sbsqcaption", "rtpidentifyid", "rtpname", "rririd", "rrirname"};

class Tfm_NetReportParent : public business::TFrm_SingleParent {
    Q_OBJECT
public:
    Tfm_NetReportParent(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *rights);
    ~Tfm_NetReportParent() override;

    void PsetFormInit() override { business::TFrm_SingleParent::PsetFormInit(); }
    virtual void SetCellLimitForText() {}
    virtual void DropCellChange(int col, int row) { (void)col, (void)row; }
    [[nodiscard]] virtual bool CheckCell() { return false; }
    [[nodiscard]] virtual bool SaveData() { return false; }
    virtual void PsetListValue() {}

    // Ends the edit, recalculates and moves the cursor one row down.
    void beforeSave();
    // Opens cll/<FileName> without a password when nothing is open ("加载数据模板错误【n】"
    // otherwise, and the initialisation ends: false), sets the display and loads the help.
    [[nodiscard]] bool PcellInit();
    // Nothing calls it; it refuses every form.
    [[nodiscard]] static bool prevCheck(const QString &formClass, common::TInvoiceTrans *invoiceTrans, QString &message);

    common::TInvoiceTrans *InvoiceTrans() const { return invoiceTrans_; }
    common::TUserRight *UserRight() const { return rights_; }

protected:
    common::TInvoiceTrans *invoiceTrans_;
    common::TUserRight *rights_;
};

class Tfm_RealtyCostReport : public Tfm_NetReportParent {
    Q_OBJECT
public:
    Tfm_RealtyCostReport(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *rights);
    ~Tfm_RealtyCostReport() override;

    // The project's cost record (shared with the opener, which may let go of it).
    // Whether PsetFormInit found what the form needs to open: its position map. A form that
    // did not open is not shown; the failure was said.
    [[nodiscard]] bool opened() const { return CellPos != nullptr; }
    void SetCostRecord(std::shared_ptr<common::REALTY_COST> record) { costRecord_ = std::move(record); }
    common::REALTY_COST *CostRecord() const { return costRecord_.get(); }

    void PsetFormInit() override;
    [[nodiscard]] bool SaveData() override;
    void PsetListValue() override;
    [[nodiscard]] bool PcellInit();
    void PcellInitHistoryData();
    // A new record of the period: the project and period of the handed record, the operator, the
    // 63 values of the named cells ("0.00"), the earlier periods' amounts, the list of earlier
    // declarations.
    std::unique_ptr<common::REALTY_COST> CreatePrec() const;
    void getDataFromCell() {}
    void btnSaveClick() override;

    // "报表所属期间：YYYY年MM月至YYYY年MM月" of the period's dates "YYYY-MM-DD".
    static QString periodCaption(const QString &begin, const QString &end);

    std::unique_ptr<common::TCellPos> CellPos;

private:
    std::shared_ptr<common::REALTY_COST> costRecord_;
};

}  // namespace qx::realty
