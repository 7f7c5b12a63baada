#pragma once
// The project lists: the bureau's list (Tfm_RealRegMgr, message A130 page by page), its download
// form (Tfm_RealRegMgr2: A131 then A137 for each chosen project, kept through the shared project
// storage), the local list of the buyer-data maintenance (Tfm_RealRegMgr1) and the project
// picker (Tfm_RealRegMgr3, RealProjectPick.h).
#include "qx/common/InvoiceRecords.h"
#include "qx/realty/RealProjectListBase.h"
#include "qx/realty/RealProjectPick.h"

#include <functional>
#include <vector>

namespace qx::common {
struct THeadNode;
class FormCatalogue;
}  // namespace qx::common

namespace qx::realty {

class Tfm_RealReg_HousesMgr;

class Tfm_RealRegMgr : public TRealListBase {
    Q_OBJECT
public:
    Tfm_RealRegMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QLineEdit *edt_XMDJDH = nullptr;   // "不动产项目登记单号："
    QLineEdit *edt_XMMC = nullptr;     // "不动产项目名称："
    QPushButton *btn_SelAll = nullptr;
    QPushButton *btn_UnSelAll = nullptr;
    QPushButton *btn_DOIT = nullptr;   // "退出"

    QString FilterId, FilterName;
    // The project records of the page shown (the bureau's list).
    std::vector<common::Rec_R_REALREG> Projects;

    void SetNullState() override;
    void SetUnNullState() override;

    // One A130 exchange for the current page.
    void QryList();
    void refreshList(const common::THeadNode &head, const std::vector<common::Rec_R_REALREG> &records);
    // The project is kept locally. Raises db::Error when that cannot be read.
    [[nodiscard]] bool IsRealDown(const QString &projectId);
    void fetchPage() override { QryList(); }
    virtual void btn_QryClick();
};

// The bureau's list with "下载".
class Tfm_RealRegMgr2 : public Tfm_RealRegMgr {
    Q_OBJECT
public:
    Tfm_RealRegMgr2(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    void FormInit();
    // "下载": answers whether every chosen project was downloaded and kept with its cost history.
    // A project's houses are kept before its history is asked for, and stay when the history
    // fails.
    [[nodiscard]] bool btn_UnSelAllClick();
    [[nodiscard]] bool SaveItem(const common::Rec_R_REALREG &project, const std::vector<const common::Rec_R_REALREG_HOUSES *> &houses);
    [[nodiscard]] bool SendReport137(const QString &projectId);
    void tgBBCellEdit(int) override {}
};

// The local project list of the buyer-data maintenance ("购房人信息维护").
class Tfm_RealRegMgr1 : public Tfm_RealRegMgr {
    Q_OBJECT
public:
    Tfm_RealRegMgr1(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    void FormInit();
    void CreateCaseStr() override;
    virtual void SetAddCase() {}
    void fetchPage() override { refreshInvoicePage(); }
    void btn_QryClick() override;
    // "维护": opens the house list of the chosen project; answers it (null when refused).
    Tfm_RealReg_HousesMgr *btn_SelAllClick();
    // "下载不动产项目信息": opens the download form.
    Tfm_RealRegMgr2 *btn_UnSelAllClick();

    // Makes the house list "维护" opens; the Excel exchange's list replaces it when it registers.
    using HouseListMaker = std::function<Tfm_RealReg_HousesMgr *(common::TInvoiceTrans *, common::TUserRight *)>;
    static HouseListMaker MakeHouseList;

protected:
    void fillRow(const db::Query &q) override;
};

// The project picker.
class Tfm_RealRegMgr3 : public Tfm_RealRegMgr {
    Q_OBJECT
public:
    Tfm_RealRegMgr3(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    QPushButton *btn_Ok = nullptr;    // "确定" (liquidated damages)
    QPushButton *btnNext2 = nullptr;  // "下一步" (stub re-entry)
    QPushButton *btn_OK2 = nullptr;   // "确定" (cost declaration)

    ProjectPickMode Mode = ProjectPickMode::SaleInvoice;
    void setMode(ProjectPickMode mode);
    RealPick Pick;             // the own record, and the result of a modal pick
    PickReceiver Receiver;     // modeless modes
    int ModalResult = 0;

    void FormInit();
    void CreateCaseStr() override;
    virtual void SetAddCase() {}
    void fetchPage() override { refreshInvoicePage(); }
    void btn_QryClick() override;
    // The chosen row into Pick.project; false (after its message) when not exactly one is chosen.
    [[nodiscard]] bool copyChosen();
    void btn_SelAllClick();  // sale invoice: on to the house picker
    void btn_OkClick();      // liquidated damages
    void btnNext2Click();    // stub re-entry: the house picker, modal
    void btn_OK2Click();     // cost declaration
    void btn_DOITClick();    // "退出"

protected:
    void fillRow(const db::Query &q) override;
};

// Registers the project forms in the catalogue.
void registerProjectForms(common::FormCatalogue &catalogue);

}  // namespace qx::realty
