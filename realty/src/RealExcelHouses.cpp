/*
 * Makes the house list's workbook buttons visible and sends them to the workbook download and
 * import helpers, passing the list's trimmed project number. After an import the list fetches its
 * page again, so imported houses show. useBuyerWorkbookHouseList replaces the house-list factory
 * on Tfm_RealRegMgr1, so lists made after it are this subclass.
 */
#include "qx/realty/RealExcelHouses.h"

#include "qx/realty/RealExcel.h"
#include "qx/realty/RealProject.h"

#include <QLineEdit>
#include <QPushButton>

namespace qx::realty {

Tfm_RealReg_HousesMgr1::Tfm_RealReg_HousesMgr1(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                               common::TUserRight *userRight)
    : Tfm_RealReg_HousesMgr(owner, invoiceTrans, userRight) {
    setObjectName(QStringLiteral("fm_RealReg_HousesMgr1"));
    btn_DownImp->setText(QString::fromUtf8("外部数据导入模板下载"));
    btn_DownImp->setVisible(true);
    btn_Imp->setVisible(true);
    connect(btn_DownImp, &QPushButton::clicked, this, [this] { btn_DownImpClick(); });
    connect(btn_Imp, &QPushButton::clicked, this, [this] { btn_ImpClick(); });
}

void Tfm_RealReg_HousesMgr1::btn_DownImpClick() { buyerWorkbookDownload(ProjectId.trimmed()); }

void Tfm_RealReg_HousesMgr1::btn_ImpClick() {
    buyerWorkbookImport(this, InvoiceTrans, UserRight, ProjectId.trimmed(), ProjectName);
    fetchPage();
}

void useBuyerWorkbookHouseList() {
    Tfm_RealRegMgr1::MakeHouseList = [](common::TInvoiceTrans *trans, common::TUserRight *user) -> Tfm_RealReg_HousesMgr * {
        return invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealReg_HousesMgr1>(nullptr, trans, user);
    };
}

}  // namespace qx::realty
