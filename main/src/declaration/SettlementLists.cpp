// The annual settlement record lists: their store query, and the one form over the two profiles.
#include "qx/main/SettlementLists.h"

#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/db/RowMap.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/main/DeclNav.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/NavPanel.h"
#include "qx/main/TaxSearch.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::main {

// Shows one taxpayer's annual settlement records for the declaration year in a grid, in two
// variants given by profiles A and B, which differ in store table and columns, button layout and
// tool tips, the hidden column and the form opened for editing. Both variants are TSettlementList,
// which reads its rows through settlementRows into rows_ on construction and through the
// activation callback. Edit and delete first pass changeable(), which needs a selected row whose
// XZ equals the transaction's setting. New opens the wizard only after a batch check. Delete goes
// through deleteDeclarationAsked and then reloads.
TFrm_QYSDSHJMain *Frm_QYSDSHJMain = nullptr;
Tfrm_QYSDSHJBMAIN *frm_QYSDSHJBMAIN = nullptr;

// Function-local static, built on the first call and kept for the program's life, so the returned
// reference stays valid wherever a list keeps it.
const SettlementListProfile &settlementListA() {
    static const SettlementListProfile p{"TFrm_QYSDSHJMain", "企业所得税汇缴", "D_ENTERPRISEA", "DEA_XZ", "DEA_YEAR",
                                         "QYSDSHJA.cll", "13", "TFrmQYSDSHJ", true};
    return p;
}
const SettlementListProfile &settlementListB() {
    static const SettlementListProfile p{"Tfrm_QYSDSHJBMAIN", "企业所得税汇缴(B类)", "D_ENTERPRISEHD", "DEB_XZ", "DEB_YEAR",
                                         "QYSDSHJB.cll", "14", "Tfrm_QYSDSHJB", false};
    return p;
}

// Joins D_TAXKIND with the profile's table on DT_ID and keeps one taxpayer's rows for one year;
// the profile's type column comes back as XZ, so both profiles fill the same row type. For profile
// A the text reads from D_TAXKIND A, D_ENTERPRISEA B where A.DT_ID=B.DT_ID and B.DEA_YEAR=:YEAR.
// Only the profile's fixed names are spliced in; the caller's strings are bound. A db::Error
// passes to the caller.
std::vector<TSettlementListRow> settlementRows(db::Connection &conn, const SettlementListProfile &p,
                                               const QString &taxpayerId, const QString &year) {
    static const db::RowMap<TSettlementListRow> map{
        {"DT_ID", &TSettlementListRow::DT_ID},           {"ZBTAX_DATE", &TSettlementListRow::ZBTAX_DATE},
        {"XZ", &TSettlementListRow::XZ},                 {"OPT_DATE", &TSettlementListRow::OPT_DATE},
        {"DH_BEGINDATE", &TSettlementListRow::DH_BEGINDATE}, {"DH_ENDDATE", &TSettlementListRow::DH_ENDDATE},
        {"DH_TOTAL", &TSettlementListRow::DH_TOTAL},     {"UPLOADFILE", &TSettlementListRow::UPLOADFILE},
        {"DT_BANCHID", &TSettlementListRow::DT_BANCHID}, {"DH_SENDSIGN", &TSettlementListRow::DH_SENDSIGN},
        {"DH_SBFS", &TSettlementListRow::DH_SBFS}};
    // The table and its columns are the profile's own names; the year and the taxpayer are bound.
    db::Query q(conn, QStringLiteral("select A.DT_ID,A.ZBTAX_DATE,B.%2 as XZ,A.OPT_DATE,A.DH_BEGINDATE,A.DH_ENDDATE,"
                                     "A.DH_TOTAL,A.UPLOADFILE,A.DT_BANCHID,A.DH_SENDSIGN,A.DH_SBFS from D_TAXKIND A, %1 B "
                                     "where A.DT_ID=B.DT_ID and B.%3=:YEAR and B.RTP_ID=:RTP_ID")
                          .arg(QLatin1String(p.table), QLatin1String(p.typeColumn), QLatin1String(p.yearColumn)));
    q.bind(QStringLiteral("YEAR"), year).bind(QStringLiteral("RTP_ID"), taxpayerId).open();
    return map.readAll(q);
}

namespace {
// Grid column order: the headings in the constructor and the texts array in FormActivate follow
// it, and ColCount sizes both, so a new column goes in all three places.
enum Column { ColId, ColCreated, ColModified, ColBegin, ColEnd, ColTotal, ColFile, ColType, ColBatch, ColSend, ColWay, ColCount };
const QString kSelect = QStringLiteral("请选择要修改的记录!");
const QString kOtherType = QStringLiteral("待修改数据的企业汇缴方式和系统设定的汇缴方式不符,不允许修改!");
}  // namespace

TSettlementList::TSettlementList(const SettlementListProfile &profile, QWidget *owner, common::TTrans *trans,
                                 QMdiArea *area)
    : QWidget(owner), Profile(profile), trans_(trans), area_(area) {
    ui::keepsNoInput(this, "a list of records: what is typed picks what it shows");
    // The object name is the form class without its first letter: "TFrm_QYSDSHJMain" becomes
    // "Frm_QYSDSHJMain".
    setObjectName(QString::fromLatin1(profile.formClass).mid(1));
    setWindowTitle(QString::fromUtf8(profile.caption));
    setAttribute(Qt::WA_DeleteOnClose);

    tsgHJ = new QTableWidget(0, ColCount, this);
    tsgHJ->setObjectName(QStringLiteral("tsgHJ"));
    tsgHJ->setHorizontalHeaderLabels({QStringLiteral("流水号"), QStringLiteral("创建时间"), QStringLiteral("修改时间"),
                                      QStringLiteral("所属时期起"), QStringLiteral("所属时间止"), QStringLiteral("应补退金额"),
                                      QStringLiteral("上传文件"), QStringLiteral("汇缴类型"), QStringLiteral("批次号"),
                                      QStringLiteral("上传标志"), QStringLiteral("申报方式")});
    tsgHJ->setSelectionBehavior(QAbstractItemView::SelectRows);
    tsgHJ->setSelectionMode(QAbstractItemView::SingleSelection);
    tsgHJ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Type, batch, send flag and way are kept in the grid only as data; profile A also hides the
    // upload file and profile B the record number.
    for (int c : {ColType, ColBatch, ColSend, ColWay}) tsgHJ->setColumnHidden(c, true);
    tsgHJ->setColumnHidden(profile.typeA ? ColFile : ColId, true);

    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(buttons);
    // Makes one button on the bar and wires its click to a member handler; only profile B shows
    // the hint as a tool tip.
    auto button = [&](const QString &name, const QString &caption, const QString &hint, void (TSettlementList::*h)()) {
        auto *b = new QPushButton(caption, buttons);
        b->setObjectName(name);
        if (!profile.typeA) b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, h);
        bar->addWidget(b);
        return b;
    };
    tbHelp = button(QStringLiteral("tbHelp"), QStringLiteral("新建"), QStringLiteral("新增一条企业所得税汇缴缴记录"),
                    &TSettlementList::tbHelpClick);
    btnedit = button(QStringLiteral("btnedit"), profile.typeA ? QStringLiteral("编辑") : QStringLiteral("修改"),
                     QStringLiteral("修改存在的企业所得税汇缴记录"), &TSettlementList::btneditClick);
    tbDel = button(QStringLiteral("tbDel"), QStringLiteral("删除"), QStringLiteral("删除一条企业所得税汇缴记录"),
                   &TSettlementList::tbDelClick);
    btnClose = button(QStringLiteral("btnClose"), QStringLiteral("退出"), QStringLiteral("退出"),
                      &TSettlementList::btnCloseClick);
    bar->addStretch();

    // Type A: the buttons below the grid; type B: a tool bar above it and a status bar below.
    auto *layout = new QVBoxLayout(this);
    if (profile.typeA) {
        layout->addWidget(tsgHJ, 1);
        layout->addWidget(buttons);
    } else {
        layout->addWidget(buttons);
        layout->addWidget(tsgHJ, 1);
        layout->addWidget(new QStatusBar(this));
    }
    // Filled here so the grid has rows before the first show; later reloads come through the
    // activation callback set up in showEvent.
    FormActivate();
}

TSettlementList::~TSettlementList() = default;

void TSettlementList::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // The activation helper is made on the first show only and then told of every show; its
    // callback reloads the list.
    if (!activation_) activation_ = std::make_unique<ui::FormActivation>([this] { FormActivate(); });
    activation_->shown(this);
}

void TSettlementList::FormActivate() {
    // Cleared first, so without a transaction or data module the loop below empties the grid
    // instead of keeping the old rows.
    rows_.clear();
    if (trans_ && common::DM_DB) {
        try {
            // The year is the first four characters of GsSBRQ; the taxpayer is the transaction's
            // QYBH.
            rows_ = settlementRows(common::DM_DB->AC_CON(), Profile, trans_->GetQYBH(), common::GsSBRQ.left(4));
            unreadSaid_ = false;
        } catch (const db::Error &e) {
            // Also after a delete that landed: the list is emptied, never shown as it was.
            tsgHJ->setRowCount(0);
            // A failing store is reported once: later activations stay quiet until a read succeeds
            // and resets unreadSaid_.
            if (!unreadSaid_) invoice::sayListUnread(db::causeOf(e));
            unreadSaid_ = true;
            return;
        }
    }
    tsgHJ->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const TSettlementListRow &d = rows_[static_cast<size_t>(r)];
        // The total's slot is left empty here and set below through DisplayRole, so the cell holds
        // DH_TOTAL as its own value, not as preformatted text.
        const QString texts[ColCount] = {d.DT_ID, d.ZBTAX_DATE, d.OPT_DATE, d.DH_BEGINDATE, d.DH_ENDDATE, QString(),
                                         d.UPLOADFILE, d.XZ, d.DT_BANCHID, d.DH_SENDSIGN, d.DH_SBFS};
        for (int c = 0; c < ColCount; ++c) tsgHJ->setItem(r, c, new QTableWidgetItem(texts[c]));
        tsgHJ->item(r, ColTotal)->setData(Qt::DisplayRole, d.DH_TOTAL);
    }
}

// Grid row r is rows_[r] because the grid is filled in rows_ order and offers no sorting; no
// current row, or one outside rows_, gives nullopt.
std::optional<TSettlementListRow> TSettlementList::current() const {
    const int r = tsgHJ->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size())) return std::nullopt;
    return rows_[static_cast<size_t>(r)];
}

// No selection warns kSelect. A missing transaction, or an XZ that differs from Getqysdshjlx
// written in decimal (setting 2 needs XZ "2"), warns kOtherType. After either warning focus
// returns to the grid.
std::optional<TSettlementListRow> TSettlementList::changeable() {
    const auto row = current();
    QString refusal;
    if (!row) refusal = kSelect;
    else if (!trans_ || row->XZ != QString::number(trans_->Getqysdshjlx())) refusal = kOtherType;
    if (refusal.isEmpty()) return row;
    ui::dialogs().warn(refusal);
    tsgHJ->setFocus();
    return std::nullopt;
}

// New is refused when the batch check cannot be read, when fGetIfExp reports true, or when it
// reports false and the list already has records; only false with an empty list reaches the
// wizard, which gets bbType "0" for A and "1" for B.
void TSettlementList::tbHelpClick() {
    if (!trans_) return;
    bool noBatch = false;
    try {
        noBatch = common::TCommonClass::fGetIfExp(trans_->GetQYBH());
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("申报数据查询错误"), e));
        tsgHJ->setFocus();
        return;
    }
    if (!noBatch && !rows_.empty()) {
        ui::dialogs().warn(QStringLiteral("有数据尚未导出,请将该批次数据导出然后再新增记录!"));
        tsgHJ->setFocus();
        return;
    }
    if (noBatch) {
        ui::dialogs().warn(QStringLiteral("没有批次数据请按照申报导航数据录入申报信息!"));
        tsgHJ->setFocus();
        return;
    }
    // The wizard shows itself; while one is open the catalogue opens no second.
    if (const common::FormOpener *opener = formCatalogue().find(QStringLiteral("TFrm_Wizard_First"))) {
        common::OpenState s;
        s.caption = windowTitle();
        s.area = area_;
        s.trans = trans_;
        s.args = {{QStringLiteral("bbType"), Profile.typeA ? QStringLiteral("0") : QStringLiteral("1")},
                  {QStringLiteral("sbfs"), QStringLiteral("0")}};
        (*opener)(s);
    }
}

// Opens the profile's return class in mode 1 with the selected record's keys, file and flags;
// profile A also passes Getqysdssblx, and changeable() has already ensured a transaction. A
// missing opener or null form stops quietly.
void TSettlementList::btneditClick() {
    const auto row = changeable();
    if (!row) return;
    const common::FormOpener *opener = formCatalogue().find(QLatin1String(Profile.returnClass));
    if (!opener) return;
    common::OpenState s;
    s.caption = windowTitle();
    s.area = area_;
    s.trans = trans_;
    s.args = {{QStringLiteral("mode"), 1},
              {QStringLiteral("sbfs"), row->DH_SBFS},
              {QStringLiteral("fileName"), row->UPLOADFILE},
              {QStringLiteral("dtid"), row->DT_ID},
              {QStringLiteral("taxKind"), QStringLiteral("51")},
              {QStringLiteral("batchId"), row->DT_BANCHID},
              {QStringLiteral("sendSign"), row->DH_SENDSIGN},
              {QStringLiteral("fillDate"), row->ZBTAX_DATE}};
    if (Profile.typeA) s.args.insert(QStringLiteral("qysdssbfs"), QString::number(trans_->Getqysdssblx()));
    QWidget *form = (*opener)(s);
    if (!form) return;
    showSettlementNavigation(form);
    showOpenedForm(form, area_);
}

void TSettlementList::tbDelClick() {
    const auto row = changeable();
    if (!row) return;
    // BTK_ID "51" is never the statement kind, so deleteDeclaration takes the D_TAXKIND path. True
    // comes back both when all is removed and when only the saved copy stays, and either way the
    // list reloads.
    TDeclListRow d;
    d.DT_ID = row->DT_ID;
    d.BTK_ID = QStringLiteral("51");
    d.DT_LEVYTYPE = QLatin1String(Profile.levyType);
    d.ZBTAX_DATE = row->ZBTAX_DATE;
    d.UPLOADFILE = row->UPLOADFILE;
    if (deleteDeclarationAsked(trans_->GetQYBH(), row->DT_BANCHID, d)) FormActivate();
}

// Closes the window holding the form, which is the sub-window when the list sits in an MDI area.
void TSettlementList::btnCloseClick() { windowOfForm(this)->close(); }

void TSettlementList::closeEvent(QCloseEvent *e) {
    // Leaving the type A list brings the declaration navigation back when it is gone.
    if (Profile.typeA && !Frm_Nav && area_) openDeclarationPanel(area_, trans_);
    QWidget::closeEvent(e);
}

TFrm_QYSDSHJMain::TFrm_QYSDSHJMain(QWidget *owner, common::TTrans *trans, QMdiArea *area)
    : TSettlementList(settlementListA(), owner, trans, area) {}
// Clears the global only when it names this instance, so a newer form's pointer survives an older
// one's destruction.
TFrm_QYSDSHJMain::~TFrm_QYSDSHJMain() {
    if (Frm_QYSDSHJMain == this) Frm_QYSDSHJMain = nullptr;
}
Tfrm_QYSDSHJBMAIN::Tfrm_QYSDSHJBMAIN(QWidget *owner, common::TTrans *trans, QMdiArea *area)
    : TSettlementList(settlementListB(), owner, trans, area) {}
Tfrm_QYSDSHJBMAIN::~Tfrm_QYSDSHJBMAIN() {
    if (frm_QYSDSHJBMAIN == this) frm_QYSDSHJBMAIN = nullptr;
}

}  // namespace qx::main
