#pragma once
// The house list of one project as the buyer-data maintenance opens it: the house list with the
// two buttons of the buyer workbook, "外部数据导入模板下载" (the project's unsold houses written
// into a workbook the operator saves) and "外部数据导入" (a filled workbook read back).
#include "qx/realty/RealHouse.h"

namespace qx::realty {

class Tfm_RealReg_HousesMgr1 : public Tfm_RealReg_HousesMgr {
    Q_OBJECT
public:
    Tfm_RealReg_HousesMgr1(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    void btn_DownImpClick();
    // Opens the import dialog for the project and reloads the current page after it.
    void btn_ImpClick();
};

// The buyer-data maintenance's "维护" opens this list from now on.
void useBuyerWorkbookHouseList();

}  // namespace qx::realty
