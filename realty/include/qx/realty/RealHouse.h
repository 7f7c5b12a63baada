#pragma once
// The houses of one project (R_REALREG_HOUSES) page by page: the list Tfm_RealReg_HousesMgr, from
// which the buyer data and the old-system invoices of a house are kept (RealBuyer.h), and the
// house picker Tfm_RealReg_HousesMgr2 (RealProjectPick.h), which lists only the houses kept at
// this invoicing point. Tfm_RealOldInvQry is a list form that nothing opens.
#include "qx/common/InvoiceRecords.h"
#include "qx/realty/RealProjectListBase.h"
#include "qx/realty/RealProjectPick.h"

#include <functional>

class QComboBox;

namespace qx::realty {

class Tfm_RealReg_HousesMgr : public TRealListBase {
    Q_OBJECT
public:
    // Grid columns as the list counts them.
    enum Column {
        colHouseId = 2, colDoor = 3, colBuildArea = 4, colContract = 5, colBuyerType = 6, colBuyerName = 7,
        colTotalPrice = 8, colUninvoiced = 9, colSaleStatusName = 10, colOldInvoiceFlag = 11, colSaleStatus = 12,
        colCidCode = 13, colProjectId = 14, colProjectName = 15, colUsedArea = 16, colCertType = 17, colCertNo = 18,
        colLicenseName = 19,
    };

    Tfm_RealReg_HousesMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QLineEdit *edt_XMDJDH = nullptr;      // the registration number (read-only)
    QLineEdit *edt_XMMC = nullptr;        // the project name (read-only)
    QLineEdit *edt_LMHH = nullptr;        // "楼门户号："
    QLineEdit *edt_contractno = nullptr;  // "合同号："
    QLineEdit *edt_buyername = nullptr;   // "购房人名称："
    QComboBox *cmb_salestatu = nullptr;   // "销售状态："
    QPushButton *btn_HousesMgr = nullptr;   // "维护购房人信息"
    QPushButton *btn_oldInvoice = nullptr;  // "维护老系统开具发票信息"
    QPushButton *btn_Imp = nullptr;         // "外部数据导入" (bound by the Excel exchange's list)
    QPushButton *btn_DownImp = nullptr;     // "下载外部数据导入" (likewise)
    QPushButton *btn_Close = nullptr;       // "返回"

    QString ProjectId, ProjectName;  // set by the opener before FormInit
    QString FilterDoor, FilterContract, FilterBuyer, FilterState;

    void FormInit();
    void SetNullState() override;
    void SetUnNullState() override;
    virtual void SetAddCase() {}
    void CreateCaseStr() override;
    void fetchPage() override { refreshInvoicePage(); }
    void btn_QryClick();
    // "维护购房人信息" and "维护老系统开具发票信息": the buyer form of the chosen house, modal.
    void btn_HousesMgrClick();
    void btn_oldInvoiceClick();
    // Shows the buyer form of a house in a mode; the list reloads its page afterwards. Tests
    // replace it to look at what would open.
    std::function<void(const QString &houseId, const QString &mode)> OpenDetail;

protected:
    void fillRow(const db::Query &q) override;
    // Whether the chosen house may have its old-system invoices kept (messages on refusal).
    [[nodiscard]] bool oldInvoiceAllowed(int row) const;
};

// The house picker.
class Tfm_RealReg_HousesMgr2 : public Tfm_RealReg_HousesMgr {
    Q_OBJECT
public:
    Tfm_RealReg_HousesMgr2(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    QPushButton *btn_houseok = nullptr;  // "确定" (modal use)
    QPushButton *btn_Exit = nullptr;     // "退出"

    RealPick Pick;          // the project of the project picker, and the house picked
    PickReceiver Receiver;  // modeless use
    int ModalResult = 0;

    void SetAddCase() override;
    // The chosen house into Pick.house after the two price checks; false after a refusal.
    [[nodiscard]] bool copyChosen();
    void btn_PickClick();     // "确定" of the modeless use (btn_HousesMgr)
    void btn_houseokClick();  // "确定" of the modal use
    void btn_ExitClick();
};

class Tfm_RealOldInvQry : public TRealListBase {
    Q_OBJECT
public:
    Tfm_RealOldInvQry(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    QLineEdit *edt_ZIC_INVOICECODE = nullptr;
    QLineEdit *edt_CCI_INVOICENO = nullptr;
    QComboBox *cmbIsWH = nullptr;
    void fetchPage() override {}
};

}  // namespace qx::realty
