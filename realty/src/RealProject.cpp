// The project lists: the bureau's list and its download, the local list of the buyer-data
// maintenance and the project picker.
#include "qx/realty/RealProject.h"
#include "RealStore.h"

#include "qx/common/DataModules.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/RealtyStore.h"
#include "qx/realty/RealHouse.h"
#include "qx/ui/Dialogs.h"

#include <QHBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace qx::realty {

using common::Rec_R_REALREG;
using common::Rec_R_REALREG_HOUSES;

namespace {

// Fallback text given to db::failureText when an exchange or request creation throws.
const QString kSendException = QStringLiteral("发送报文异常");

// A request of the message factory as its class.
template <class T>
std::unique_ptr<T> makeRequest(const char *code, common::TInvoiceTrans *trans) {
    // On a type mismatch the factory's object is freed by report, and the runtime_error is caught
    // as std::exception by QryList, btn_UnSelAllClick and SendReport137, which show it. On a
    // match, release() hands the object to the typed pointer, so it is owned once.
    std::unique_ptr<common::BaseReport> report = common::T_ReportFactory::GetReport(QString::fromLatin1(code), trans);
    if (auto *typed = dynamic_cast<T *>(report.get())) {
        report.release();
        return std::unique_ptr<T>(typed);
    }
    throw std::runtime_error("the message factory has no such request");
}

// The local grid: R_REALREG columns of grid columns 2 to 10.
const char *const kLocalColumns[] = {"RRIR_ID",     "RRIR_NAME",      "RTP_ID",     "RTP_NAME",    "RRIR_STATUSNAME",
                                     "RRIR_SUBNAME", "RTP_IDENTIFYID", "RRIR_SUBID", "RRIR_INDEXID"};

// Grid column 1 is the tick, so columns - 1 names are read. With 9 columns that is RRIR_ID through
// RRIR_SUBID. With 10 columns RRIR_INDEXID is added as grid column 10, which copyChosen reads.
QStringList localRow(const db::Query &q, int columns) {
    QStringList texts;
    for (int c = 0; c < columns - 1; ++c) texts << q.text(QString::fromLatin1(kLocalColumns[c]));
    return texts;
}

}  // namespace

// ---------------------------------------------------------------- Tfm_RealRegMgr

Tfm_RealRegMgr::Tfm_RealRegMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : TRealListBase(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("不动产项目信息查询"));
    edt_XMDJDH = new QLineEdit(RzPanel1);
    edt_XMMC = new QLineEdit(RzPanel1);
    FilterBar->addWidget(new QLabel(QStringLiteral("不动产项目登记单号："), RzPanel1));
    FilterBar->addWidget(edt_XMDJDH, 1);
    FilterBar->addWidget(new QLabel(QStringLiteral("不动产项目名称："), RzPanel1));
    FilterBar->addWidget(edt_XMMC, 1);
    FilterBar->addWidget(btn_Qry);

    btn_SelAll = new QPushButton(RzPanel3);
    btn_UnSelAll = new QPushButton(RzPanel3);
    btn_DOIT = new QPushButton(QStringLiteral("退出"), RzPanel3);
    ButtonBar->addWidget(btn_SelAll);
    ButtonBar->addWidget(btn_UnSelAll);
    ButtonBar->addWidget(btn_DOIT);
    // Hidden in the base; Mgr1, Mgr2 and Mgr3 relabel them and show the ones they use.
    btn_SelAll->hide();
    btn_UnSelAll->hide();

    // The remote list fills 14 values after the tick, one for each heading after 选择, in the order
    // refreshList passes them.
    setColumns({QStringLiteral("选择"), QStringLiteral("不动产项目登记单号"), QStringLiteral("不动产项目名称"),
                QStringLiteral("开发单位企业编号"), QStringLiteral("开发单位名称"), QStringLiteral("项目状态"),
                QStringLiteral("项目主管税务局"), QStringLiteral("不动产项目登记流水号"),
                QStringLiteral("开发单位纳税人识别号"), QStringLiteral("项目详细地址"), QStringLiteral("项目坐落区域"),
                QStringLiteral("项目坐落区域名称"), QStringLiteral("项目状态"), QStringLiteral("项目主管税务局"),
                QStringLiteral("是否曾使用单机版开票软件")},
               {8, 9, 10, 11, 12, 13, 14, 15});
    Table = QStringLiteral("R_REALREG");
    Key = QStringLiteral("RRIR_INDEXID");

    connect(btn_Qry, &QPushButton::clicked, this, [this] { btn_QryClick(); });
    connect(btn_DOIT, &QPushButton::clicked, this, &QWidget::close);
}

// Enabled only while the listed page has records.
void Tfm_RealRegMgr::SetNullState() { btn_SelAll->setEnabled(false); }
void Tfm_RealRegMgr::SetUnNullState() { btn_SelAll->setEnabled(true); }

// The filters are taken untrimmed and the page is reset to 1 before QryList reads it from the
// edit.
void Tfm_RealRegMgr::btn_QryClick() {
    btn_Qry->setEnabled(false);
    SetAllUnable();
    FilterId = edt_XMDJDH->text();
    FilterName = edt_XMMC->text();
    setCurrentPage(1);
    QryList();
    btn_Qry->setEnabled(true);
}

// Projects is replaced only after a successful A130 exchange. When Exchange fails, the earlier
// list and grid stay. The page sent is the text of edt_CurNum.
void Tfm_RealRegMgr::QryList() {
    try {
        auto request = makeRequest<common::TReport_A130>("A130", InvoiceTrans);
        request->ProjectId = FilterId;
        request->ProjectName = FilterName;
        request->QueryType = QStringLiteral("1234");
        common::THeadNode &head = request->Head();
        head.CurrentPage = edt_CurNum->text().trimmed();
        head.PageCount = QStringLiteral("0");
        head.PageRows = request->DefaultPageSize();
        head.RowCount = QStringLiteral("0");
        if (!common::TRealtyStore::Exchange(*request)) return;
        Projects.clear();
        for (const Rec_R_REALREG *p : request->Answer()->ResultList().As<Rec_R_REALREG>()) Projects.push_back(*p);
        refreshList(request->Answer()->Head(), Projects);
    } catch (const std::exception &e) {
        ui::dialogs().showMessage(db::failureText(e, kSendException));
    }
}

void Tfm_RealRegMgr::refreshList(const common::THeadNode &head, const std::vector<Rec_R_REALREG> &records) {
    filling_ = true;
    tgBB->setRowCount(0);
    filling_ = false;
    SetNullState();
    for (const Rec_R_REALREG &p : records)
        addRow({p.RRIR_ID, p.RRIR_NAME, p.RTP_ID, p.RTP_NAME, p.RRIR_STATUSNAME, p.RRIR_SUBNAME, p.RRIR_INDEXID,
                p.RTP_IDENTIFYID, p.RRIR_ADDRESS, p.BC_ID, p.BC_NAME, p.RRIR_STATUS, p.RRIR_SUBID, p.RRIR_USEOLDFLAG});
    if (!records.empty()) SetUnNullState();
    const int rows = head.RowCount.trimmed().toInt();
    const int pageRows = head.PageRows.trimmed().toInt();
    // Ceiling division: for example, 45 rows at 20 per page give 2 + 1 = 3. A page size of 0, or
    // one that is not a number, gives 0 pages.
    const int pages = pageRows > 0 ? rows / pageRows + (rows % pageRows ? 1 : 0) : 0;
    lbTotal->setText(QString::number(pages));
    SetPage();
}

// Looks only at the local store. A db::Error is left to the caller, and btn_SelAllClick of the
// maintenance list reports it.
bool Tfm_RealRegMgr::IsRealDown(const QString &projectId) {
    return RealStore(InvoiceTrans->Connection()).projectStored(projectId);
}

// ---------------------------------------------------------------- Tfm_RealRegMgr2

Tfm_RealRegMgr2::Tfm_RealRegMgr2(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_RealRegMgr(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("不动产项目信息下载"));
    // Among these forms only the download sets AllowSeveral; btn_UnSelAllClick reads every ticked
    // row through tickedRows.
    AllowSeveral = true;
    btn_UnSelAll->setText(QStringLiteral("下载"));
    btn_UnSelAll->show();
    connect(btn_UnSelAll, &QPushButton::clicked, this, [this] {
        // dropped: the download says its outcome, and a project not downloaded is offered again
        (void)btn_UnSelAllClick();
    });
}

// Lists nothing at first; the bureau's list appears after a query.
void Tfm_RealRegMgr2::FormInit() { SetAllUnable(); }

// Before anything is sent, three checks run. At least one row must be ticked. The key from
// BaseReport::ReadKey must be non-blank and not "NG". The key must equal the developer id in
// InvoiceTrans->RTP_ID. Each failed check is shown, and the method returns false with the button
// untouched.
bool Tfm_RealRegMgr2::btn_UnSelAllClick() {
    auto &dlg = ui::dialogs();
    const QList<int> rows = tickedRows();
    if (rows.isEmpty()) {
        dlg.warn(QStringLiteral("请选择您要维护的购房人信息！"), ui::titleSystemInfo());
        return false;
    }
    const QString key = common::BaseReport::ReadKey().trimmed();
    if (key.isEmpty() || key == QLatin1String("NG")) {
        dlg.showMessage(common::ExchangeNoKey);
        return false;
    }
    if (key != InvoiceTrans->RTP_ID.trimmed()) {
        dlg.showMessage(common::ExchangeWrongKey);
        return false;
    }
    btn_UnSelAll->setEnabled(false);
    // Each chosen project is kept with its houses in a transaction of its own, then its cost
    // history is asked for and kept in another: a history the bureau refuses or that cannot be
    // kept leaves the project and its houses as downloaded (they can be invoiced; the history
    // comes with the next download) and is said with its cause. A project whose houses were not
    // kept keeps its earlier copy, whole. Either failure withholds "下载成功！"; the download goes
    // on with the next project. Only a failed A131 ends the loop.
    bool all = true;
    for (int row : rows) {
        // Grid column 2 holds RRIR_ID, which is both the request's project id and the key used to
        // find the record in Projects.
        const QString id = cellText(row, 2).trimmed();
        try {
            auto request = makeRequest<common::TReport_A131>("A131", InvoiceTrans);
            request->ProjectId = id;
            if (!common::TRealtyStore::ExchangeUnchecked(*request)) {
                all = false;
                break;
            }
            // The project record comes from Projects, the last page fetched with A130. A ticked id
            // missing there leaves its houses unsaved and withholds the success message.
            const auto found = std::find_if(Projects.begin(), Projects.end(),
                                            [&](const Rec_R_REALREG &p) { return p.RRIR_ID.trimmed() == id; });
            if (found == Projects.end() ||
                !SaveItem(*found, request->Answer()->ResultList().As<Rec_R_REALREG_HOUSES>()))
                all = false;
        } catch (const std::exception &e) {
            dlg.showMessage(db::failureText(e, kSendException));
            all = false;
            break;
        }
        // Runs even when SaveItem failed, but not after a failed A131 or a thrown exception, since
        // those break out first.
        if (!SendReport137(id)) all = false;
    }
    if (all) dlg.info(QStringLiteral("下载成功！"), ui::titleSystemInfo());
    // Enabled again on every path past the disable, including the breaks.
    btn_UnSelAll->setEnabled(true);
    return all;
}

// The house pointers point into the A131 answer, so they are used here while that request is still
// alive inside the loop.
bool Tfm_RealRegMgr2::SaveItem(const Rec_R_REALREG &project, const std::vector<const Rec_R_REALREG_HOUSES *> &houses) {
    return common::TRealtyStore::SaveItem(InvoiceTrans->Connection(), project, houses);
}

// Any exception, including a factory object of the wrong type, is shown and counts as a failed
// history.
bool Tfm_RealRegMgr2::SendReport137(const QString &projectId) {
    try {
        auto request = makeRequest<common::TReport_A137>("A137", InvoiceTrans);
        return common::TRealtyStore::SendReport137(*request, projectId);
    } catch (const std::exception &e) {
        ui::dialogs().showMessage(db::failureText(e, kSendException));
        return false;
    }
}

// ---------------------------------------------------------------- Tfm_RealRegMgr1

Tfm_RealRegMgr1::HouseListMaker Tfm_RealRegMgr1::MakeHouseList = [](common::TInvoiceTrans *trans,
                                                                     common::TUserRight *user) {
    // MakeHouseList is a static hook that btn_SelAllClick calls, so replacing it changes which
    // house list the maintenance button opens.
    return invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealReg_HousesMgr>(nullptr, trans, user);
};

Tfm_RealRegMgr1::Tfm_RealRegMgr1(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_RealRegMgr(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("购房人信息维护"));
    btn_SelAll->setText(QStringLiteral("维护"));
    btn_UnSelAll->setText(QStringLiteral("下载不动产项目信息"));
    btn_SelAll->show();
    btn_UnSelAll->show();
    // setColumnCount(9) then drops every column past the ninth, leaving the tick plus the eight
    // values localRow(q, 9) gives.
    for (int c = 10; c <= 15; ++c) tgBB->setColumnHidden(c - 1, true);
    tgBB->setColumnCount(9);
    connect(btn_SelAll, &QPushButton::clicked, this, [this] { btn_SelAllClick(); });
    connect(btn_UnSelAll, &QPushButton::clicked, this, [this] { btn_UnSelAllClick(); });
    // Header indexes are 0-based here: 7 and 8 are grid columns 8 and 9, holding RTP_IDENTIFYID
    // and RRIR_SUBID.
    tgBB->setHorizontalHeaderItem(7, new QTableWidgetItem(QStringLiteral("纳税人识别号")));
    tgBB->setHorizontalHeaderItem(8, new QTableWidgetItem(QStringLiteral("主管税务机关代码")));
}

// Lists the local copy through RefreshList rather than asking the bureau.
void Tfm_RealRegMgr1::FormInit() { RefreshList(); }

void Tfm_RealRegMgr1::CreateCaseStr() {
    // The condition starts as "1=1" so each filter can be appended. Only a non-blank filter is
    // added, with F_ID or F_NAME as its parameter name, before SetAddCase.
    Condition = {QStringLiteral("1=1  "), {}};
    if (!FilterId.trimmed().isEmpty()) addLike(QStringLiteral("RRIR_ID"), QStringLiteral("F_ID"), FilterId);
    if (!FilterName.trimmed().isEmpty()) addLike(QStringLiteral("RRIR_NAME"), QStringLiteral("F_NAME"), FilterName);
    SetAddCase();
}

void Tfm_RealRegMgr1::fillRow(const db::Query &q) { addRow(localRow(q, 9)); }

// Filters the local list; unlike the bureau's list it does not reset the page.
void Tfm_RealRegMgr1::btn_QryClick() {
    btn_Qry->setEnabled(false);
    FilterId = edt_XMDJDH->text();
    FilterName = edt_XMMC->text();
    RefreshList();
    btn_Qry->setEnabled(true);
}

// Opens the house list of the one chosen project only if that project was downloaded before. A
// lookup error or a missing download is warned about and returns nullptr. ProjectId and
// ProjectName, from grid columns 2 and 3, are set before FormInit, which needs them.
Tfm_RealReg_HousesMgr *Tfm_RealRegMgr1::btn_SelAllClick() {
    const int row = chooseOne(QStringLiteral("请选择您要维护的购房人信息！"));
    if (row < 0) return nullptr;
    const QString id = cellText(row, 2);
    bool downloaded = false;
    try {
        downloaded = IsRealDown(id);
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("不动产项目信息查询失败！"), e), ui::titleSystemInfo());
        return nullptr;
    }
    if (!downloaded) {
        ui::dialogs().warn(QStringLiteral("该不动产项目信息还没有下载,请先下载不动产项目信息！"), ui::titleSystemInfo());
        return nullptr;
    }
    Tfm_RealReg_HousesMgr *list = MakeHouseList(InvoiceTrans, UserRight);
    list->ProjectId = id;
    list->ProjectName = cellText(row, 3);
    list->FormInit();
    list->show();
    return list;
}

// Opens the download form with no parent; its FormInit only disables controls until a query.
Tfm_RealRegMgr2 *Tfm_RealRegMgr1::btn_UnSelAllClick() {
    auto *form = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealRegMgr2>(nullptr, InvoiceTrans, UserRight);
    form->FormInit();
    form->show();
    return form;
}

// ---------------------------------------------------------------- Tfm_RealRegMgr3

Tfm_RealRegMgr3::Tfm_RealRegMgr3(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_RealRegMgr(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("不动产项目信息选择"));
    // Shown as a normal window at 900x560 rather than in the state the base gives it.
    setWindowState(Qt::WindowNoState);
    resize(900, 560);
    btn_SelAll->setText(QStringLiteral("下一步"));
    btn_Ok = new QPushButton(QStringLiteral("确定"), RzPanel3);
    btnNext2 = new QPushButton(QStringLiteral("下一步"), RzPanel3);
    btn_OK2 = new QPushButton(QStringLiteral("确定"), RzPanel3);
    // Each extra button goes just before the exit button and starts hidden; setMode shows the one
    // its mode uses.
    for (QPushButton *b : {btn_Ok, btnNext2, btn_OK2}) {
        ButtonBar->insertWidget(ButtonBar->indexOf(btn_DOIT), b);
        b->hide();
    }
    // Ten columns: the tick plus the nine values of localRow(q, 10). Headers 7, 8 and 9 are
    // RTP_IDENTIFYID, RRIR_SUBID and RRIR_INDEXID.
    tgBB->setColumnCount(10);
    tgBB->setHorizontalHeaderItem(7, new QTableWidgetItem(QStringLiteral("纳税人识别号")));
    tgBB->setHorizontalHeaderItem(8, new QTableWidgetItem(QStringLiteral("主管税务机关代码")));
    tgBB->setHorizontalHeaderItem(9, new QTableWidgetItem(QStringLiteral("项目流水号")));
    // Drops the base's close-on-exit connection, so btn_DOITClick can hide the form in the modal
    // modes instead.
    disconnect(btn_DOIT, nullptr, this, nullptr);
    connect(btn_DOIT, &QPushButton::clicked, this, &Tfm_RealRegMgr3::btn_DOITClick);
    connect(btn_SelAll, &QPushButton::clicked, this, &Tfm_RealRegMgr3::btn_SelAllClick);
    connect(btn_Ok, &QPushButton::clicked, this, &Tfm_RealRegMgr3::btn_OkClick);
    connect(btnNext2, &QPushButton::clicked, this, &Tfm_RealRegMgr3::btnNext2Click);
    connect(btn_OK2, &QPushButton::clicked, this, &Tfm_RealRegMgr3::btn_OK2Click);
    setMode(ProjectPickMode::SaleInvoice);
}

// Each of these four modes shows one of the four buttons: SaleInvoice shows btn_SelAll,
// LiquidatedDamages btn_Ok, StubReentry btnNext2 and CostDeclaration btn_OK2.
void Tfm_RealRegMgr3::setMode(ProjectPickMode mode) {
    Mode = mode;
    btn_SelAll->setVisible(mode == ProjectPickMode::SaleInvoice);
    btn_Ok->setVisible(mode == ProjectPickMode::LiquidatedDamages);
    btnNext2->setVisible(mode == ProjectPickMode::StubReentry);
    btn_OK2->setVisible(mode == ProjectPickMode::CostDeclaration);
}

void Tfm_RealRegMgr3::FormInit() { RefreshList(); }

void Tfm_RealRegMgr3::CreateCaseStr() {
    // Lists only projects whose RRIR_STATUS is '1', '2', '3' or '4'.
    Condition = {QStringLiteral(" t.RRIR_STATUS in ('1','2','3','4')  "), {}};
    if (!FilterId.trimmed().isEmpty()) addLike(QStringLiteral("RRIR_ID"), QStringLiteral("F_ID"), FilterId);
    if (!FilterName.trimmed().isEmpty()) addLike(QStringLiteral("RRIR_NAME"), QStringLiteral("F_NAME"), FilterName);
    SetAddCase();
}

void Tfm_RealRegMgr3::fillRow(const db::Query &q) { addRow(localRow(q, 10)); }

void Tfm_RealRegMgr3::btn_QryClick() {
    FilterId = edt_XMDJDH->text();
    FilterName = edt_XMMC->text();
    RefreshList();
}

// Copies the chosen row into Pick.project by grid column: 10 is RRIR_INDEXID, 2 RRIR_ID, 3
// RRIR_NAME, 4 RTP_ID, 5 RTP_NAME, 8 RTP_IDENTIFYID, 9 RRIR_SUBID and 7 RRIR_SUBNAME. Fields not
// in the grid keep their earlier values. Returns false when no row was chosen.
bool Tfm_RealRegMgr3::copyChosen() {
    const int row = chooseOne(Mode == ProjectPickMode::CostDeclaration ? QStringLiteral("请选择您要申报的项目信息！")
                                                                       : QStringLiteral("请选择您要开具的项目信息！"));
    if (row < 0) return false;
    Rec_R_REALREG &p = Pick.project;
    p.RRIR_INDEXID = cellText(row, 10);
    p.RRIR_ID = cellText(row, 2);
    p.RRIR_NAME = cellText(row, 3);
    p.RTP_ID = cellText(row, 4);
    p.RTP_NAME = cellText(row, 5);
    p.RTP_IDENTIFYID = cellText(row, 8);
    p.RRIR_SUBID = cellText(row, 9);
    p.RRIR_SUBNAME = cellText(row, 7);
    return true;
}

namespace {
// The house picker of a project chosen in the picker.
Tfm_RealReg_HousesMgr2 *housePickerFor(QWidget *owner, Tfm_RealRegMgr3 &picker) {
    // The project is set before FormInit, so the house list is built for it.
    auto *houses = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealReg_HousesMgr2>(owner, picker.InvoiceTrans,
                                                                                picker.UserRight);
    houses->ProjectId = picker.Pick.project.RRIR_ID;
    houses->ProjectName = picker.Pick.project.RRIR_NAME;
    houses->Pick.project = picker.Pick.project;
    houses->FormInit();
    return houses;
}
}  // namespace

// The house picker takes this picker's parent and Receiver, and this picker is hidden rather than
// closed.
void Tfm_RealRegMgr3::btn_SelAllClick() {
    if (!copyChosen()) return;
    Tfm_RealReg_HousesMgr2 *houses = housePickerFor(parentWidget(), *this);
    houses->Receiver = Receiver;
    houses->show();
    hide();
}

// Hands the project-only pick to Receiver, if one is set, then closes.
void Tfm_RealRegMgr3::btn_OkClick() {
    if (!copyChosen()) return;
    if (Receiver) Receiver(Pick);
    close();
}

// Opens the house picker modally as this picker's child. Its Receiver copies only the house into
// Pick. Its modal result becomes this picker's ModalResult, and only mrOk hides this picker.
void Tfm_RealRegMgr3::btnNext2Click() {
    if (!copyChosen()) return;
    Tfm_RealReg_HousesMgr2 *houses = housePickerFor(this, *this);
    houses->btn_HousesMgr->hide();
    houses->btn_houseok->show();
    houses->Receiver = [this](const RealPick &pick) { Pick.house = pick.house; };
    ModalResult = invoice::ExecModalForm(houses, &houses->ModalResult);
    if (ModalResult == invoice::mrOk) hide();
}

// Hides with mrOk, so the modal caller takes the project with no house.
void Tfm_RealRegMgr3::btn_OK2Click() {
    if (!copyChosen()) return;
    ModalResult = invoice::mrOk;
    hide();
}

// In the two modal modes the exit button hides the form with mrCancel so the modal caller sees a
// cancel; in the other modes it closes the form.
void Tfm_RealRegMgr3::btn_DOITClick() {
    if (btnNext2->isVisible() || btn_OK2->isVisible()) {
        ModalResult = invoice::mrCancel;
        hide();
    } else {
        close();
    }
}

// ---------------------------------------------------------------- openers

Tfm_RealRegMgr3 *openProjectPicker(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
                                   ProjectPickMode mode, PickReceiver receiver) {
    // Non-modal: the mode and Receiver are in place before FormInit and show.
    auto *picker = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealRegMgr3>(owner, invoiceTrans, userRight);
    picker->setMode(mode);
    picker->Receiver = std::move(receiver);
    picker->FormInit();
    picker->show();
    return picker;
}

// The given pick is copied in first, and ModalResult starts as mrCancel so a form left without
// choosing reports cancel. pick is overwritten only on mrOk, and any other result is returned as
// mrCancel.
int pickModal(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
              ProjectPickMode mode, RealPick &pick) {
    auto *picker = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealRegMgr3>(owner, invoiceTrans, userRight);
    picker->setMode(mode);
    picker->Pick = pick;
    picker->ModalResult = invoice::mrCancel;
    picker->FormInit();
    const int result = invoice::ExecModalForm(picker, &picker->ModalResult);
    if (result == invoice::mrOk) pick = picker->Pick;
    return result == invoice::mrOk ? invoice::mrOk : invoice::mrCancel;
}

void registerProjectForms(common::FormCatalogue &catalogue) {
    // "购房人信息维护": the local project list, an MDI child.
    catalogue.add(QStringLiteral("Tfm_RealRegMgr1"), [](const common::OpenState &s) -> QWidget * {
        auto *form = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealRegMgr1>(nullptr, s.invoice, s.rights);
        form->FormInit();
        return form;
    });
    // "Tfm_RealRegMgr2": the download form. Like the form above, it is created with no parent and
    // has FormInit run before it is returned.
    catalogue.add(QStringLiteral("Tfm_RealRegMgr2"), [](const common::OpenState &s) -> QWidget * {
        auto *form = invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealRegMgr2>(nullptr, s.invoice, s.rights);
        form->FormInit();
        return form;
    });
}

}  // namespace qx::realty
