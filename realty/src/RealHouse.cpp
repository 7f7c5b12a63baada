// The house list of a project and the house picker.
#include "qx/realty/RealHouse.h"

#include "qx/Money.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/realty/RealBuyer.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace qx::realty {

using common::TInvoiceCommonClass;

namespace {

// Dictionary type of the sale states. It fills the state combo and maps state names to codes and
// codes back to names.
const QString kHouseSaleStatus = QStringLiteral("dict_salestatus");
// Extra combo entry that applies no state filter: btn_QryClick turns it into an empty FilterState.
const QString kAll = QStringLiteral("全部");

// Reads the column through Money and renders it with two decimals. amountOf later parses this grid
// text back into a number.
QString priceText(const db::Query &q, const char *column) {
    return Money::fromVariant(q.value(QString::fromLatin1(column))).toString(2);
}

// A grid amount as a number (0 when it is none).
double amountOf(const QString &text) { return text.trimmed().toDouble(); }

}  // namespace

// ---------------------------------------------------------------- Tfm_RealReg_HousesMgr

Tfm_RealReg_HousesMgr::Tfm_RealReg_HousesMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                             common::TUserRight *userRight)
    : TRealListBase(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("不动产项目销售明细信息查询"));
    edt_XMDJDH = new QLineEdit(RzPanel1);
    edt_XMMC = new QLineEdit(RzPanel1);
    // The project fields are read-only because FormInit fills them from ProjectId and ProjectName.
    edt_XMDJDH->setReadOnly(true);
    edt_XMMC->setReadOnly(true);
    edt_LMHH = new QLineEdit(RzPanel1);
    edt_contractno = new QLineEdit(RzPanel1);
    edt_buyername = new QLineEdit(RzPanel1);
    cmb_salestatu = new QComboBox(RzPanel1);
    // Each filter gets a caption and a stretch of 1, so the filters share the bar's width. The
    // query button is added after all of them.
    const std::pair<const char *, QWidget *> filters[] = {
        {"不动产项目登记单号：", edt_XMDJDH}, {"不动产项目名称：", edt_XMMC}, {"楼门户号：", edt_LMHH},
        {"合同号：", edt_contractno},        {"购房人名称：", edt_buyername},  {"销售状态：", cmb_salestatu}};
    for (const auto &[label, w] : filters) {
        FilterBar->addWidget(new QLabel(QString::fromUtf8(label), RzPanel1));
        FilterBar->addWidget(w, 1);
    }
    FilterBar->addWidget(btn_Qry);

    btn_HousesMgr = new QPushButton(QStringLiteral("维护购房人信息"), RzPanel3);
    btn_oldInvoice = new QPushButton(QStringLiteral("维护老系统开具发票信息"), RzPanel3);
    btn_Imp = new QPushButton(QStringLiteral("外部数据导入"), RzPanel3);
    btn_DownImp = new QPushButton(QStringLiteral("下载外部数据导入"), RzPanel3);
    btn_Close = new QPushButton(QStringLiteral("返回"), RzPanel3);
    for (QPushButton *b : {btn_HousesMgr, btn_oldInvoice, btn_Imp, btn_DownImp, btn_Close}) ButtonBar->addWidget(b);

    // The second list holds the column indexes passed to setColumns separately. oldInvoiceAllowed
    // reads the old-invoice flag and state-code cells, and copyChosen reads the project, area,
    // certificate and licence cells.
    setColumns({QStringLiteral("选择"), QStringLiteral("房屋唯一标识"), QStringLiteral("楼门户号"),
                QStringLiteral("建筑面积（平米）"), QStringLiteral("合同号"), QStringLiteral("购房人类型"),
                QStringLiteral("购房人名称"), QStringLiteral("总房款（元）"), QStringLiteral("未开票房款（元）"),
                QStringLiteral("销售状态"), QStringLiteral("是否老系统已开票"), QStringLiteral("销售状态代码"),
                QStringLiteral("开票点"), QStringLiteral("项目登记单号"), QStringLiteral("项目名称"),
                QStringLiteral("使用面积"), QStringLiteral("购房人证件类型"), QStringLiteral("购房人证件号码"),
                QStringLiteral("销许项目名称")},
               {colOldInvoiceFlag, colSaleStatus, colProjectId, colProjectName, colUsedArea, colCertType, colCertNo,
                colLicenseName});
    Table = QStringLiteral("R_REALREG_HOUSES");
    Key = QStringLiteral("RRIRH_HOUSEID");

    // The detail is created without an owner, run modally, and deleted once exec returns. Mode is
    // "0" from btn_HousesMgrClick and "1" from btn_oldInvoiceClick.
    OpenDetail = [this](const QString &houseId, const QString &mode) {
        auto *detail = new Tfm_RealReg_HousesDetail(nullptr, InvoiceTrans, UserRight);
        detail->HouseId = houseId;
        detail->Mode = mode;
        detail->InitForm();
        detail->exec();
        delete detail;
    };

    connect(btn_Qry, &QPushButton::clicked, this, &Tfm_RealReg_HousesMgr::btn_QryClick);
    connect(btn_HousesMgr, &QPushButton::clicked, this, &Tfm_RealReg_HousesMgr::btn_HousesMgrClick);
    connect(btn_oldInvoice, &QPushButton::clicked, this, &Tfm_RealReg_HousesMgr::btn_oldInvoiceClick);
    // Tfm_RealReg_HousesMgr2 removes btn_HousesMgr's connections to this object and reconnects the
    // button to its own pick slot.
    connect(btn_Close, &QPushButton::clicked, this, &QWidget::close);
}

// Disables the two maintenance buttons, which act on a chosen row. SetUnNullState enables them
// again.
void Tfm_RealReg_HousesMgr::SetNullState() {
    btn_HousesMgr->setEnabled(false);
    btn_oldInvoice->setEnabled(false);
}

void Tfm_RealReg_HousesMgr::SetUnNullState() {
    btn_HousesMgr->setEnabled(true);
    btn_oldInvoice->setEnabled(true);
}

void Tfm_RealReg_HousesMgr::FormInit() {
    edt_XMDJDH->setText(ProjectId);
    edt_XMMC->setText(ProjectName);
    cmb_salestatu->clear();
    // The states that cannot be read are offered as none, and the operator reads why.
    QStringList states;
    common::sayingFailure(QStringLiteral("读取销售状态失败！"),
                          [&] { states = TInvoiceCommonClass::GetAllDictNameByType(kHouseSaleStatus); });
    cmb_salestatu->addItems(states);
    cmb_salestatu->addItem(kAll);
    // Index -1 leaves the combo blank after the states and the all entry are added. btn_QryClick
    // reads a blank combo as no state filter, so the first refresh shows every state.
    cmb_salestatu->setCurrentIndex(-1);
    RefreshList();
}

// Condition starts from "1=1" so that every filter can be appended as " and ...". Each value is
// bound as a named parameter, not written into the SQL. For example, ProjectId "P1" adds " and
// t.RRIR_ID=:F_PROJECT" with F_PROJECT bound to "P1". The other filters go through addLike.
// SetAddCase runs last, which lets Tfm_RealReg_HousesMgr2 append its invoicing-point clause.
void Tfm_RealReg_HousesMgr::CreateCaseStr() {
    // The project's own houses: its registration number is matched whole, so a project whose
    // number contains another's does not lend it its houses.
    Condition = {QStringLiteral("1=1  "), {}};
    if (!ProjectId.isEmpty()) {
        Condition.sql += QStringLiteral(" and t.RRIR_ID=:F_PROJECT");
        Condition.params.insert(QStringLiteral("F_PROJECT"), ProjectId);
    }
    if (!FilterDoor.isEmpty()) addLike(QStringLiteral("RRIRH_DOORID"), QStringLiteral("F_DOOR"), FilterDoor);
    if (!FilterContract.isEmpty())
        addLike(QStringLiteral("RRIRH_CONTRACTNO"), QStringLiteral("F_CONTRACT"), FilterContract);
    if (!FilterBuyer.isEmpty()) addLike(QStringLiteral("RRIRH_BUYERNAME"), QStringLiteral("F_BUYER"), FilterBuyer);
    if (!FilterState.isEmpty()) addLike(QStringLiteral("RRIRH_SALESTATUS"), QStringLiteral("F_STATE"), FilterState);
    SetAddCase();
}

void Tfm_RealReg_HousesMgr::fillRow(const db::Query &q) {
    // The values follow the header order after the choose column. Buyer type and sale state are
    // shown by dictionary name. The raw state code also fills its own column, which
    // oldInvoiceAllowed checks. The project number and name cells are filled with empty text.
    addRow({q.text(QStringLiteral("RRIRH_HOUSEID")), q.text(QStringLiteral("RRIRH_DOORID")),
            q.text(QStringLiteral("RRIRH_BUILDAREA")), q.text(QStringLiteral("RRIRH_CONTRACTNO")),
            TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_buyertype"), q.text(QStringLiteral("RRIRH_BUYERTYPE"))),
            q.text(QStringLiteral("RRIRH_BUYERNAME")), priceText(q, "RRIRH_TOTALPRICE"),
            priceText(q, "RRIRH_UNINVOICEPRICE"),
            TInvoiceCommonClass::GetDictByTypeAndId(kHouseSaleStatus, q.text(QStringLiteral("RRIRH_SALESTATUS"))),
            q.text(QStringLiteral("RRIRH_OLDINVOICEFLAG")), q.text(QStringLiteral("RRIRH_SALESTATUS")),
            q.text(QStringLiteral("RRIRH_CIDCODE")), QString(), QString(), q.text(QStringLiteral("RRIRH_USEDAREA")),
            q.text(QStringLiteral("RRIRH_BUYERCERTTYPE")), q.text(QStringLiteral("RRIRH_BUYERCERTNO")),
            q.text(QStringLiteral("RRIRH_LICENSENAME"))});
}

void Tfm_RealReg_HousesMgr::btn_QryClick() {
    // The button stays disabled while the query runs, so a second click cannot start another. It
    // is enabled again whether or not the state code was read.
    btn_Qry->setEnabled(false);
    FilterDoor = edt_LMHH->text().trimmed();
    FilterContract = edt_contractno->text().trimmed();
    FilterBuyer = edt_buyername->text().trimmed();
    // Index -1 means nothing is chosen, and it gives the same empty filter as the all entry.
    const QString state = cmb_salestatu->currentIndex() < 0 ? QString() : cmb_salestatu->currentText();
    // A state whose code cannot be read filters nothing: the query stops and says why.
    const bool read = common::sayingFailure(QStringLiteral("数据查询失败！"), [&] {
        // A named state is stored as its dictionary code, which CreateCaseStr matches against
        // RRIRH_SALESTATUS. A blank combo or the all entry leaves FilterState empty.
        FilterState = state.isEmpty() || state == kAll ? QString()
                                                       : TInvoiceCommonClass::GetDictByTypeAndName(kHouseSaleStatus, state);
    });
    // When the code lookup fails, sayingFailure's result is false and the list is not refreshed.
    if (read) RefreshList();
    btn_Qry->setEnabled(true);
}

void Tfm_RealReg_HousesMgr::btn_HousesMgrClick() {
    const int row = chooseOne(QStringLiteral("请选择您要维护的购房人信息！"));
    // A negative row from chooseOne ends the click without opening anything.
    if (row < 0) return;
    OpenDetail(cellText(row, colHouseId), QStringLiteral("0"));
    // refreshInvoicePage runs only after the modal detail has closed, so it sees what the detail
    // saved.
    refreshInvoicePage();
}

// Runs three checks in order and stops at the first failure, with a warning. The old-invoice flag
// cell must be exactly "1", the state code must be "0", "1" or "2", and the total price must be
// above zero. For example, a total of "0.00" or an empty cell parses to 0 and is refused.
bool Tfm_RealReg_HousesMgr::oldInvoiceAllowed(int row) const {
    auto &dlg = ui::dialogs();
    if (cellText(row, colOldInvoiceFlag) != QLatin1String("1")) {
        dlg.warn(QStringLiteral("当前房屋的登记信息中的【是否有老系统已开具发票】为“是”时才能维护！"));
        return false;
    }
    if (!QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}.contains(cellText(row, colSaleStatus))) {
        dlg.warn(QStringLiteral("当前房屋状态只能是（未售、在售、售完）状态才能维护！"));
        return false;
    }
    if (!(amountOf(cellText(row, colTotalPrice)) > 0)) {
        dlg.warn(QStringLiteral("当前房屋总房款大于0 才能维护！"));
        return false;
    }
    return true;
}

void Tfm_RealReg_HousesMgr::btn_oldInvoiceClick() {
    const int row = chooseOne(QStringLiteral("请选择您要维护的购房人信息！"));
    // The row is checked first, so oldInvoiceAllowed is never given a negative row.
    if (row < 0 || !oldInvoiceAllowed(row)) return;
    OpenDetail(cellText(row, colHouseId), QStringLiteral("1"));
    refreshInvoicePage();
}

// ---------------------------------------------------------------- Tfm_RealReg_HousesMgr2

Tfm_RealReg_HousesMgr2::Tfm_RealReg_HousesMgr2(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                               common::TUserRight *userRight)
    : Tfm_RealReg_HousesMgr(owner, invoiceTrans, userRight) {
    // Reuses the house list as a picker. The import, download, old-invoice and close buttons are
    // hidden, and btn_HousesMgr is relabelled to take the chosen row.
    setWindowState(Qt::WindowNoState);
    resize(1000, 600);
    btn_Imp->hide();
    btn_DownImp->hide();
    btn_oldInvoice->hide();
    btn_Close->hide();
    btn_HousesMgr->setText(QStringLiteral("确定"));
    btn_houseok = new QPushButton(QStringLiteral("确定"), RzPanel3);
    btn_Exit = new QPushButton(QStringLiteral("退出"), RzPanel3);
    ButtonBar->addWidget(btn_houseok);
    ButtonBar->addWidget(btn_Exit);
    // btn_houseok starts hidden. btn_ExitClick checks whether it is visible to choose between
    // hiding with mrCancel and closing.
    btn_houseok->hide();
    // Without this disconnect, the base constructor's connection would still open the house detail
    // alongside the pick.
    disconnect(btn_HousesMgr, nullptr, this, nullptr);
    connect(btn_HousesMgr, &QPushButton::clicked, this, &Tfm_RealReg_HousesMgr2::btn_PickClick);
    connect(btn_houseok, &QPushButton::clicked, this, &Tfm_RealReg_HousesMgr2::btn_houseokClick);
    connect(btn_Exit, &QPushButton::clicked, this, &Tfm_RealReg_HousesMgr2::btn_ExitClick);
}

// Limits the picker to houses of the current invoicing point, bound from
// InvoiceTrans->INVOICE_DOT. It is called at the end of CreateCaseStr.
void Tfm_RealReg_HousesMgr2::SetAddCase() {
    Condition.sql += QStringLiteral(" and t.RRIRH_CIDCODE=:F_CIDCODE");
    Condition.params.insert(QStringLiteral("F_CIDCODE"), InvoiceTrans->INVOICE_DOT);
}

// Fills Pick.house only when the row can still be invoiced. A zero total means the buyer details
// are incomplete, and a zero uninvoiced amount means nothing is left to invoice. For example, a
// total of 500000.00 with 0.00 uninvoiced is refused. On any refusal Pick.house is left unchanged.
bool Tfm_RealReg_HousesMgr2::copyChosen() {
    const int row = chooseOne(QStringLiteral("请选择您要维护的购房人信息！"));
    if (row < 0) return false;
    auto &dlg = ui::dialogs();
    if (amountOf(cellText(row, colTotalPrice)) == 0) {
        dlg.warn(QStringLiteral("该房屋销售明细登记不全，请先进行购房人信息维护，然后再开具发票。"));
        return false;
    }
    if (amountOf(cellText(row, colUninvoiced)) == 0) {
        dlg.warn(QStringLiteral("该房屋已开票完毕不能开票！"));
        return false;
    }
    common::Rec_R_REALREG_HOUSES &h = Pick.house;
    h.RRIRH_HOUSEID = cellText(row, colHouseId);
    h.RRIR_ID = cellText(row, colProjectId);
    h.RRIR_NAME = cellText(row, colProjectName);
    h.RRIRH_LICENSENAME = cellText(row, colLicenseName);
    h.RRIRH_DOORID = cellText(row, colDoor);
    h.RRIRH_BUILDAREA = cellText(row, colBuildArea);
    h.RRIRH_USEDAREA = cellText(row, colUsedArea);
    h.RRIRH_CONTRACTNO = cellText(row, colContract);
    h.RRIRH_BUYERTYPE = cellText(row, colBuyerType);
    h.RRIRH_BUYERCERTTYPE = cellText(row, colCertType);
    h.RRIRH_BUYERCERTNO = cellText(row, colCertNo);
    h.RRIRH_BUYERNAME = cellText(row, colBuyerName);
    h.RRIRH_TOTALPRICE = cellText(row, colTotalPrice);
    h.RRIRH_UNINVOICEPRICE = cellText(row, colUninvoiced);
    h.RRIRH_CIDCODE = cellText(row, colCidCode);
    return true;
}

void Tfm_RealReg_HousesMgr2::btn_PickClick() {
    if (!copyChosen()) return;
    // Receiver may be empty. Pick is still filled, and the list closes either way.
    if (Receiver) Receiver(Pick);
    close();
}

void Tfm_RealReg_HousesMgr2::btn_houseokClick() {
    if (!copyChosen()) return;
    if (Receiver) Receiver(Pick);
    // Unlike btn_PickClick, this path hides the list with ModalResult set to mrOk instead of
    // closing it. btn_ExitClick's hidden path sets mrCancel.
    ModalResult = invoice::mrOk;
    hide();
}

void Tfm_RealReg_HousesMgr2::btn_ExitClick() {
    if (btn_houseok->isVisible()) {
        ModalResult = invoice::mrCancel;
        hide();
    } else {
        close();
    }
}

// ---------------------------------------------------------------- Tfm_RealOldInvQry

Tfm_RealOldInvQry::Tfm_RealOldInvQry(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : TRealListBase(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("老不动产发票查询"));
    edt_ZIC_INVOICECODE = new QLineEdit(RzPanel1);
    // The invoice code filter accepts at most 12 characters and the invoice number filter at most
    // 8.
    edt_ZIC_INVOICECODE->setMaxLength(12);
    edt_CCI_INVOICENO = new QLineEdit(RzPanel1);
    edt_CCI_INVOICENO->setMaxLength(8);
    cmbIsWH = new QComboBox(RzPanel1);
    FilterBar->addWidget(new QLabel(QStringLiteral("发票代码："), RzPanel1));
    FilterBar->addWidget(edt_ZIC_INVOICECODE, 1);
    FilterBar->addWidget(new QLabel(QStringLiteral("发票号码："), RzPanel1));
    FilterBar->addWidget(edt_CCI_INVOICENO, 1);
    FilterBar->addWidget(new QLabel(QStringLiteral("是否已维护到房屋："), RzPanel1));
    FilterBar->addWidget(cmbIsWH, 1);
    FilterBar->addWidget(btn_Qry);
    setColumns({QStringLiteral("选择"), QStringLiteral("主键"), QStringLiteral("开票日期"), QStringLiteral("发票代码"),
                QStringLiteral("发票号码"), QStringLiteral("付款方名称"), QStringLiteral("付款方纳税人识别号"),
                QStringLiteral("合计金额(人民币)"), QStringLiteral("合同号"), QStringLiteral("楼牌号")});
}

}  // namespace qx::realty
