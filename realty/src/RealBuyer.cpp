// The buyer data of a house and the old-system invoices registered for it.
#include "qx/realty/RealBuyer.h"
#include "qx/ui/AreaWindow.h"

#include "qx/common/DataModules.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/RealtyStore.h"
#include "qx/db/RowMap.h"
#include "qx/realty/RealOldInvoice.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::realty {

using common::TInvoiceCommonClass;
using H = common::Rec_R_REALREG_HOUSES;

namespace {

// Dictionary type ids in SYS_DICT_ENTRY. They turn the house's stored codes into the names the
// form shows, and the chosen names back into codes. The buyer-type and old-invoice-flag boxes are
// filled from their dictionaries. The certificate-type box instead gets a fixed list that depends
// on the buyer type.
const QString kBuyerType = QStringLiteral("dict_buyertype");
const QString kCertType = QStringLiteral("dict_buyercerttype");
const QString kOldFlag = QStringLiteral("dict_oldinvoiceflag");
const QString kSaleStatus = QStringLiteral("dict_salestatus");
const QString kHouseUse = QStringLiteral("dict_rrirh_house_use");
// Certificate names compared by text in the save checks. The two enterprise kinds decide which
// buyer type may carry them, and only the identity card gets the length and number check.
const QString kIdCard = QStringLiteral("身份证");
const QString kOrgCode = QStringLiteral("组织机构代码证");
const QString kTaxId = QStringLiteral("纳税人识别号");

// Maps each column of R_REALREG_HOUSES to its field of the house record, so house() can fill a
// record from a row by column name. The map is built once, on first use.
const db::RowMap<H> &houseColumns() {
    static const db::RowMap<H> map{
        {"RRIRH_HOUSEID", &H::RRIRH_HOUSEID},         {"RRIR_ID", &H::RRIR_ID},
        {"RRIR_PROID", &H::RRIR_PROID},               {"RRIR_NAME", &H::RRIR_NAME},
        {"RRIRH_LICENSENO", &H::RRIRH_LICENSENO},     {"RRIRH_LICENSENAME", &H::RRIRH_LICENSENAME},
        {"RRIRH_DOORID", &H::RRIRH_DOORID},           {"RRIRH_HOUSEUSE", &H::RRIRH_HOUSEUSE},
        {"RRIRH_BUILDAREA", &H::RRIRH_BUILDAREA},     {"RRIRH_USEDAREA", &H::RRIRH_USEDAREA},
        {"RRIRH_CONTRACTNO", &H::RRIRH_CONTRACTNO},   {"RRIRH_BUYERTYPE", &H::RRIRH_BUYERTYPE},
        {"RRIRH_BUYERCERTTYPE", &H::RRIRH_BUYERCERTTYPE}, {"RRIRH_BUYERCERTNO", &H::RRIRH_BUYERCERTNO},
        {"RRIRH_BUYERNAME", &H::RRIRH_BUYERNAME},     {"RRIRH_TOTALPRICE", &H::RRIRH_TOTALPRICE},
        {"RRIRH_OLDINVOICEPRICE", &H::RRIRH_OLDINVOICEPRICE}, {"RRIRH_UNINVOICEPRICE", &H::RRIRH_UNINVOICEPRICE},
        {"RRIRH_SALESTATUS", &H::RRIRH_SALESTATUS},   {"RRIRH_OLDINVOICEFLAG", &H::RRIRH_OLDINVOICEFLAG},
        {"RRIRH_CIDCODE", &H::RRIRH_CIDCODE}};
    return map;
}

// Marks a line edit locked or editable and colours it to match. SetIsSell and InitForm use it so
// the look always follows the read-only state.
void setReadOnlyLook(QLineEdit *e, bool readOnly) {
    e->setReadOnly(readOnly);
    // clMoneyGreen for what cannot be changed, white for what can.
    e->setStyleSheet(readOnly ? QStringLiteral("background-color: #C0DCC0;") : QStringLiteral("background-color: white;"));
}

// The item of a box that reads `text`; -1 when none.
void chooseText(QComboBox *box, const QString &text) { box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text)); }

}  // namespace

// ---------------------------------------------------------------- TRealHouseStore

std::optional<H> TRealHouseStore::house(const QString &houseId) {
    // One house by its id. No row answers std::nullopt, so callers can tell a missing house from
    // one whose fields are empty.
    db::Query q(conn_, QStringLiteral("select * from R_REALREG_HOUSES t where t.RRIRH_HOUSEID=:ID"));
    q.bind(QStringLiteral("ID"), houseId).open();
    if (q.eof()) return std::nullopt;
    return houseColumns().read(q);
}

// Writes the buyer fields of one house, each trimmed, matched by the trimmed house id; no matching
// row changes nothing. The CIDCODE written is the record's, which buyerOfForm sets to this
// invoicing point.
void TRealHouseStore::saveBuyer(const common::Rec_UPDATE_HOUSES &b) {
    db::Query q(conn_, QStringLiteral("update R_REALREG_HOUSES set RRIRH_CONTRACTNO=:CONTRACT, RRIRH_BUYERNAME=:NAME, "
                                      "RRIRH_BUYERTYPE=:TYPE, RRIRH_BUYERCERTTYPE=:CERTTYPE, RRIRH_BUYERCERTNO=:CERTNO, "
                                      "RRIRH_TOTALPRICE=:PRICE, RRIRH_OLDINVOICEFLAG=:FLAG, RRIRH_CIDCODE=:CID "
                                      "where RRIRH_HOUSEID=:ID"));
    q.bind(QStringLiteral("CONTRACT"), b.RRIRH_CONTRACTNO.trimmed())
        .bind(QStringLiteral("NAME"), b.RRIRH_BUYERNAME.trimmed())
        .bind(QStringLiteral("TYPE"), b.RRIRH_BUYERTYPE.trimmed())
        .bind(QStringLiteral("CERTTYPE"), b.RRIRH_BUYERCERTTYPE.trimmed())
        .bind(QStringLiteral("CERTNO"), b.RRIRH_BUYERCERTNO.trimmed())
        .bind(QStringLiteral("PRICE"), b.RRIRH_TOTALPRICE.trimmed())
        .bind(QStringLiteral("FLAG"), b.RRIRH_OLDINVOICEFLAG.trimmed())
        .bind(QStringLiteral("CID"), b.RRIRH_CIDCODE.trimmed())
        .bind(QStringLiteral("ID"), b.RRIRH_HOUSEID.trimmed())
        .exec();
}

// Lists only rows with source '1', the kind addOldInvoice writes, as (code, start number) pairs in
// rowid order.
std::vector<std::pair<QString, QString>> TRealHouseStore::oldInvoices(const QString &houseId) {
    std::vector<std::pair<QString, QString>> out;
    db::Query q(conn_, QStringLiteral("select * from R_REALREG_HOUSESSUB t where t.CUL_INVOICESOURCE='1' and "
                                      "t.RRIRH_HOUSEID=:ID order by rowid"));
    q.bind(QStringLiteral("ID"), houseId);
    for (q.open(); !q.eof(); q.next())
        out.emplace_back(q.text(QStringLiteral("ZIC_INVOICECODE")), q.text(QStringLiteral("CUL_STARTNUM")));
    return out;
}

// True when at least one row of the house has this code and start number.
bool TRealHouseStore::invoiceExists(const QString &houseId, const QString &code, const QString &number) {
    db::Query q(conn_, QStringLiteral("select count(0) as num from R_REALREG_HOUSESSUB where RRIRH_HOUSEID=:ID and "
                                      "ZIC_INVOICECODE=:CODE and CUL_STARTNUM=:NUM"));
    q.bind(QStringLiteral("ID"), houseId).bind(QStringLiteral("CODE"), code).bind(QStringLiteral("NUM"), number);
    return q.scalar().toLongLong() > 0;
}

// Records an old-system invoice with invoice type '0' and source '1', so oldInvoices lists it.
// ZBTAX_DATE gets `today`, CUL_INVOICEDATE gets `date`, and the amount is trimmed.
void TRealHouseStore::addOldInvoice(const QString &houseId, const common::TOLDINVResult &a, const QString &date,
                                    const QString &today) {
    db::Query q(conn_, QStringLiteral("insert into R_REALREG_HOUSESSUB (RRIRH_HOUSEID, ZIC_INVOICECODE, CUL_STARTNUM, "
                                      "CUL_INVOICETYPE, CUL_SUMRMB, CUL_INVOICESOURCE, ZBTAX_DATE, CUL_INVOICEDATE, "
                                      "SETTLEFLAG) values (:ID, :CODE, :NUM, '0', :SUM, '1', :TODAY, :DATE, :SETTLE)"));
    q.bind(QStringLiteral("ID"), houseId)
        .bind(QStringLiteral("CODE"), a.zicInvoicecode)
        .bind(QStringLiteral("NUM"), a.culStartnum)
        .bind(QStringLiteral("SUM"), a.culSumrmb.trimmed())
        .bind(QStringLiteral("TODAY"), today)
        .bind(QStringLiteral("DATE"), date)
        .bind(QStringLiteral("SETTLE"), a.settleflag)
        .exec();
}

// Deletes every row of the house with that code and number, whatever its source.
void TRealHouseStore::removeInvoice(const QString &houseId, const QString &code, const QString &number) {
    db::Query q(conn_, QStringLiteral("delete from R_REALREG_HOUSESSUB where RRIRH_HOUSEID=:ID and ZIC_INVOICECODE=:CODE "
                                      "and CUL_STARTNUM=:NUM"));
    q.bind(QStringLiteral("ID"), houseId).bind(QStringLiteral("CODE"), code).bind(QStringLiteral("NUM"), number).exec();
}

// Reads column `wanted` of the entry whose column `by` equals `key`. It answers only when exactly
// one entry matches; none or several answer "". For example, two entries with the same name make
// dictId answer "" for that name.
QString TRealHouseStore::dictEntry(const QString &wanted, const QString &by, const QString &dictType,
                                   const QString &key) {
    db::Query q(conn_, QStringLiteral("select %1 from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and %2=:KEY").arg(wanted, by));
    q.bind(QStringLiteral("TYPE"), dictType).bind(QStringLiteral("KEY"), key).open();
    if (q.eof()) return {};
    const QString value = q.text(0);
    q.next();
    return q.eof() ? value : QString();
}

QString TRealHouseStore::dictId(const QString &dictType, const QString &name) {
    return dictEntry(QStringLiteral("DICTID"), QStringLiteral("DICTNAME"), dictType, name);
}

QString TRealHouseStore::dictName(const QString &dictType, const QString &id) {
    return dictEntry(QStringLiteral("DICTNAME"), QStringLiteral("DICTID"), dictType, id);
}

// One column of all entries of a type, ordered by SORTNO, then rowid. The box indexes follow this
// order, and the buyer-type checks rely on it: index 0 is taken as personal and index 1 as
// enterprise.
QStringList TRealHouseStore::dictList(const QString &dictType, const QString &column) {
    QStringList out;
    db::Query q(conn_, QStringLiteral("select %1 from SYS_DICT_ENTRY where DICTTYPEID=:TYPE order by SORTNO, rowid").arg(column));
    q.bind(QStringLiteral("TYPE"), dictType);
    for (q.open(); !q.eof(); q.next()) out << q.text(0);
    return out;
}

// ---------------------------------------------------------------- Tfm_RealReg_HousesDetail

Tfm_RealReg_HousesDetail::Tfm_RealReg_HousesDetail(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                   common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    // Builds the form: house fields from the record are read-only, the buyer fields are editable,
    // and an old-invoice panel is shown or hidden by InitForm according to Mode.
    setWindowTitle(QStringLiteral("购房人信息维护"));
    resize(640, 520);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    outer->addLayout(top);
    auto edit = [this](bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setReadOnly(readOnly);
        return e;
    };
    edt_RRIRID = edit(true);
    edt_RRIRNAME = edit(true);
    edt_RRIRHLICENSENO = edit(true);
    edt_RRIRHLICENSENAME = edit(true);
    edt_RRIRHHOUSEID = edit(true);
    edt_RRIRHDOORID = edit(true);
    edt_RRIRHHOUSEUSENAME = edit(true);
    edt_RRIRHBUILDAREA = edit(true);
    edt_RRIRHUSEDAREA = edit(true);
    edt_RRIRHCONTRACTNO = edit(false);
    edt_RRIRHBUYERNAME = edit(false);
    edt_RRIRHBUYERCERTNO = edit(false);
    edt_RRIRHTOTALPRICE = edit(false);
    edt_RRIRHSALESTATUS = edit(true);
    // Holds the raw sale-status code, not its name. buyerOfForm reads it to choose UPDATETYPE, so
    // it stays hidden but must be filled.
    edt_SALESTATUSID = edit(true);
    edt_SALESTATUSID->hide();
    cmb_RRIRHBUYERTYPE = new QComboBox(this);
    cmb_RRIRHBUYERCERTTYPE = new QComboBox(this);
    cmb_RRIRHOLDINVOICEFLAG = new QComboBox(this);
    // Label and control pairs placed two to a grid row. Item i goes to row i/2, with its label in
    // column (i%2)*2 and the control one column right. For example, i=5 lands in row 2, columns 2
    // and 3.
    const std::pair<const char *, QWidget *> fields[] = {
        {"不动产项目登记单号：", edt_RRIRID},          {"不动产项目名称：", edt_RRIRNAME},
        {"许可证号：", edt_RRIRHLICENSENO},            {"销许项目名称：", edt_RRIRHLICENSENAME},
        {"房屋唯一标识：", edt_RRIRHHOUSEID},          {"楼门户号：", edt_RRIRHDOORID},
        {"房屋用途：", edt_RRIRHHOUSEUSENAME},         {"建筑面积(平米)：", edt_RRIRHBUILDAREA},
        {"套内面积(平米)：", edt_RRIRHUSEDAREA},       {"合同号：", edt_RRIRHCONTRACTNO},
        {"购房人名称：", edt_RRIRHBUYERNAME},          {"购房人类型：", cmb_RRIRHBUYERTYPE},
        {"购房人证照类型：", cmb_RRIRHBUYERCERTTYPE},  {"购房人证照号码：", edt_RRIRHBUYERCERTNO},
        {"总房款（元）：", edt_RRIRHTOTALPRICE},       {"是否有老系统已开具发票：", cmb_RRIRHOLDINVOICEFLAG},
        {"销售状态：", edt_RRIRHSALESTATUS}};
    int i = 0;
    for (const auto &[label, w] : fields) {
        top->addWidget(new QLabel(QString::fromUtf8(label), this), i / 2, (i % 2) * 2);
        top->addWidget(w, i / 2, (i % 2) * 2 + 1);
        ++i;
    }

    pnl_OldInvoice = new QWidget(this);
    auto *oldLayout = new QVBoxLayout(pnl_OldInvoice);
    // Old-system invoices: a tick column, then code and number. Texts cannot be edited; the tick
    // is the only input.
    tgOldInvoice = new QTableWidget(0, 3, pnl_OldInvoice);
    tgOldInvoice->setHorizontalHeaderLabels(
        {QStringLiteral("选择"), QStringLiteral("老系统已开具发票代码"), QStringLiteral("老系统已开具发票号码")});
    tgOldInvoice->verticalHeader()->hide();
    tgOldInvoice->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tgOldInvoice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    oldLayout->addWidget(tgOldInvoice);
    auto *oldButtons = new QHBoxLayout;
    RzBitBtn1 = new QPushButton(QStringLiteral("新增"), pnl_OldInvoice);
    RzBitBtn2 = new QPushButton(QStringLiteral("删除"), pnl_OldInvoice);
    oldButtons->addStretch(1);
    oldButtons->addWidget(RzBitBtn1);
    oldButtons->addWidget(RzBitBtn2);
    oldLayout->addLayout(oldButtons);
    outer->addWidget(pnl_OldInvoice, 1);

    auto *buttons = new QHBoxLayout;
    btn_SelAll = new QPushButton(QStringLiteral("保存"), this);
    btn_Close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addStretch(1);
    buttons->addWidget(btn_SelAll);
    buttons->addWidget(btn_Close);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // Opens the old-invoice entry dialog modally for this house and the shown project id.
    // RzBitBtn1Click calls it and rereads the list after it closes.
    OpenEntry = [this] {
        Tfm_TmpValue entry(nullptr, InvoiceTrans, UserRight);
        entry.HouseId = HouseId;
        entry.ProjectId = edt_RRIRID->text();
        entry.SetformInit();
        entry.exec();
    };

    connect(cmb_RRIRHBUYERTYPE, &QComboBox::currentIndexChanged, this, [this] { cmb_RRIRHBUYERTYPEChange(); });
    // Only a save that went through marks the form's input as saved; a refused or failed one
    // leaves it counted as unsaved.
    connect(btn_SelAll, &QPushButton::clicked, this, [this] {
        if (btn_SelAllClick()) ui::unsavedInputOf(this).saved();
    });
    ui::offerSave(this, btn_SelAll, std::function<bool()>([this] { return btn_SelAllClick(); }));
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn1, &QPushButton::clicked, this, &Tfm_RealReg_HousesDetail::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] {
        // dropped: a removal refused or failed said why, and the list stays as stored
        (void)RzBitBtn2Click();
    });
    connect(tgOldInvoice, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // One invoice chosen at a time.
        if (item->column() != 0 || item->checkState() != Qt::Checked) return;
        // Blocking the grid's signals keeps the unticking of the other rows from calling this
        // handler once per row.
        const QSignalBlocker block(tgOldInvoice);
        for (int r = 0; r < tgOldInvoice->rowCount(); ++r)
            if (r != item->row()) tgOldInvoice->item(r, 0)->setCheckState(Qt::Unchecked);
    });
}

// Fills the two dictionary boxes, reads the house, then shapes the form by Mode. With "1", the
// old-invoice panel is shown and the buyer data is locked. With any other mode, the panel is
// hidden and saving is offered. Both boxes start with no choice, so a house without a stored code
// shows none.
void Tfm_RealReg_HousesDetail::InitForm() {
    cmb_RRIRHBUYERTYPE->clear();
    cmb_RRIRHOLDINVOICEFLAG->clear();
    bool read = true;
    try {
        TRealHouseStore store(InvoiceTrans->Connection());
        cmb_RRIRHBUYERTYPE->addItems(store.dictList(kBuyerType, QStringLiteral("DICTNAME")));
        cmb_RRIRHOLDINVOICEFLAG->addItems(store.dictList(kOldFlag, QStringLiteral("DICTNAME")));
    } catch (const db::Error &e) {
        houseUnreadable(e);
        read = false;
    }
    cmb_RRIRHBUYERTYPE->setCurrentIndex(-1);
    cmb_RRIRHOLDINVOICEFLAG->setCurrentIndex(-1);
    // After a failed dictionary read the house is not read; houseUnreadable has already disabled
    // the buttons.
    if (read) GetMainInfo();
    if (Mode != QLatin1String("1")) {
        pnl_OldInvoice->hide();
        btn_SelAll->show();
        return;
    }
    pnl_OldInvoice->show();
    btn_SelAll->hide();
    // In mode "1" the buyer fields are locked whatever SetIsSell decided, since only old invoices
    // are maintained there.
    for (QLineEdit *e : {edt_RRIRHCONTRACTNO, edt_RRIRHBUYERNAME, edt_RRIRHBUYERCERTNO, edt_RRIRHTOTALPRICE})
        setReadOnlyLook(e, true);
    for (QComboBox *b : {cmb_RRIRHBUYERTYPE, cmb_RRIRHBUYERCERTTYPE, cmb_RRIRHOLDINVOICEFLAG}) b->setEnabled(false);
    GetSubInfo();
}

void Tfm_RealReg_HousesDetail::houseUnreadable(const db::Error &e) {
    // A house that cannot be read is not shown as an empty one: nothing of it can be kept or
    // registered from this form (its invoicing point, project and codes are unknown).
    ui::dialogs().showMessage(db::withCause(QStringLiteral("读取房屋信息失败！"), e));
    // Disables saving and both old-invoice buttons.
    for (QPushButton *b : {btn_SelAll, RzBitBtn1, RzBitBtn2}) b->setEnabled(false);
}

// The house and the names of its five codes are read in one try block. A failure therefore leaves
// every field as it was, and an unknown house id leaves the form empty without a message.
void Tfm_RealReg_HousesDetail::GetMainInfo() {
    std::optional<H> h;
    // The names of the house's codes, read with it.
    QString useName, buyerTypeName, certTypeName, oldFlagName, saleStatusName;
    try {
        TRealHouseStore store(InvoiceTrans->Connection());
        h = store.house(HouseId);
        if (h) {
            useName = store.dictName(kHouseUse, h->RRIRH_HOUSEUSE);
            buyerTypeName = store.dictName(kBuyerType, h->RRIRH_BUYERTYPE);
            certTypeName = store.dictName(kCertType, h->RRIRH_BUYERCERTTYPE);
            oldFlagName = store.dictName(kOldFlag, h->RRIRH_OLDINVOICEFLAG);
            saleStatusName = store.dictName(kSaleStatus, h->RRIRH_SALESTATUS);
        }
    } catch (const db::Error &e) {
        houseUnreadable(e);
        return;
    }
    if (!h) return;
    edt_RRIRID->setText(h->RRIR_ID);
    edt_RRIRNAME->setText(h->RRIR_NAME);
    edt_RRIRHLICENSENO->setText(h->RRIRH_LICENSENO);
    edt_RRIRHLICENSENAME->setText(h->RRIRH_LICENSENAME);
    edt_RRIRHHOUSEID->setText(h->RRIRH_HOUSEID);
    edt_RRIRHDOORID->setText(h->RRIRH_DOORID);
    edt_RRIRHHOUSEUSENAME->setText(useName);
    edt_RRIRHBUILDAREA->setText(h->RRIRH_BUILDAREA);
    edt_RRIRHUSEDAREA->setText(h->RRIRH_USEDAREA);
    edt_RRIRHCONTRACTNO->setText(h->RRIRH_CONTRACTNO);
    edt_RRIRHBUYERNAME->setText(h->RRIRH_BUYERNAME);
    // The buyer type is chosen first because changing it clears and refills the certificate list.
    // The explicit call covers the case where the index does not change, since then no signal
    // fires. The certificate type is chosen only afterwards, once its list holds the names.
    chooseText(cmb_RRIRHBUYERTYPE, buyerTypeName);
    cmb_RRIRHBUYERTYPEChange();
    chooseText(cmb_RRIRHBUYERCERTTYPE, certTypeName);
    edt_RRIRHBUYERCERTNO->setText(h->RRIRH_BUYERCERTNO);
    edt_RRIRHTOTALPRICE->setText(h->RRIRH_TOTALPRICE);
    chooseText(cmb_RRIRHOLDINVOICEFLAG, oldFlagName);
    edt_RRIRHSALESTATUS->setText(saleStatusName);
    edt_SALESTATUSID->setText(h->RRIRH_SALESTATUS);
    // The invoicing point that last kept this house's buyer data; btn_SelAllClick refuses to save
    // when it is another one.
    CidCode = h->RRIRH_CIDCODE;
    // A status that does not read as a number gives 0 here, which leaves everything editable.
    SetIsSell(h->RRIRH_SALESTATUS.trimmed().toInt());
}

// State 1 or 2 counts as sold: buyer name, certificate number, price and both type boxes are
// locked. The contract number is locked only at state 2. The old-invoice flag is locked only when
// sold and already "是". For example, state 1 with flag "否" leaves the contract and flag editable.
void Tfm_RealReg_HousesDetail::SetIsSell(int state) {
    const bool sold = state == 1 || state == 2;
    setReadOnlyLook(edt_RRIRHCONTRACTNO, state == 2);
    for (QLineEdit *e : {edt_RRIRHBUYERNAME, edt_RRIRHBUYERCERTNO, edt_RRIRHTOTALPRICE}) setReadOnlyLook(e, sold);
    cmb_RRIRHBUYERTYPE->setEnabled(!sold);
    cmb_RRIRHBUYERCERTTYPE->setEnabled(!sold);
    cmb_RRIRHOLDINVOICEFLAG->setEnabled(!(sold && cmb_RRIRHOLDINVOICEFLAG->currentText() == QStringLiteral("是")));
}

// Index 1 gets the two enterprise certificate kinds and index 0 the five personal ones; no choice
// leaves the list empty. In each case no certificate type stays chosen.
void Tfm_RealReg_HousesDetail::cmb_RRIRHBUYERTYPEChange() {
    cmb_RRIRHBUYERCERTTYPE->clear();
    if (cmb_RRIRHBUYERTYPE->currentIndex() == 1)
        cmb_RRIRHBUYERCERTTYPE->addItems({kOrgCode, kTaxId});
    else if (cmb_RRIRHBUYERTYPE->currentIndex() == 0)
        cmb_RRIRHBUYERCERTTYPE->addItems(
            {kIdCard, QStringLiteral("军官证"), QStringLiteral("归侨证"), QStringLiteral("护照"), QStringLiteral("往来内地通行证")});
    cmb_RRIRHBUYERCERTTYPE->setCurrentIndex(-1);
}

// Searches the trimmed text for the pattern, so only anchors in the pattern force a whole-text
// match, as the contract check's pattern has.
bool Tfm_RealReg_HousesDetail::CheckByExpression(const QString &pattern, const QString &text) {
    return QRegularExpression(pattern).match(text.trimmed()).hasMatch();
}

// UPDATETYPE is "1" when the stored sale status is "0", else "2". Codes come from dictId, so a
// name with no single entry gives "". CIDCODE is this invoicing point. A failed read raises
// db::Error, which btn_SelAllClick catches.
common::Rec_UPDATE_HOUSES Tfm_RealReg_HousesDetail::buyerOfForm() const {
    common::Rec_UPDATE_HOUSES b;
    b.UPDATETYPE = edt_SALESTATUSID->text().trimmed() == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("2");
    b.RRIR_ID = edt_RRIRID->text();
    b.RRIRH_HOUSEID = HouseId;
    b.RRIRH_CONTRACTNO = edt_RRIRHCONTRACTNO->text();
    TRealHouseStore store(InvoiceTrans->Connection());
    b.RRIRH_BUYERTYPE = store.dictId(kBuyerType, cmb_RRIRHBUYERTYPE->currentText());
    b.RRIRH_BUYERCERTTYPE = store.dictId(kCertType, cmb_RRIRHBUYERCERTTYPE->currentText());
    b.RRIRH_BUYERCERTNO = edt_RRIRHBUYERCERTNO->text();
    b.RRIRH_BUYERNAME = edt_RRIRHBUYERNAME->text();
    b.RRIRH_TOTALPRICE = edt_RRIRHTOTALPRICE->text();
    b.RRIRH_CIDCODE = InvoiceTrans->INVOICE_DOT;
    b.RRIRH_OLDINVOICEFLAG = store.dictId(kOldFlag, cmb_RRIRHOLDINVOICEFLAG->currentText());
    return b;
}

// True only when the bureau's first result is ExchangeSuccess. A failed result shows its code and
// remark. A missing report, failed exchange or empty answer answer false with no message here, and
// any std::exception is shown, then answers false.
bool Tfm_RealReg_HousesDetail::SendA104(const common::Rec_UPDATE_HOUSES &buyer) {
    auto &dlg = ui::dialogs();
    try {
        std::unique_ptr<common::BaseReport> report = common::T_ReportFactory::GetReport(QStringLiteral("A104"), InvoiceTrans);
        auto *request = dynamic_cast<common::TReport_A104 *>(report.get());
        if (!request) return false;
        request->RequestList().Add(buyer);
        if (!common::TRealtyStore::Exchange(*request)) return false;
        const common::THouseResult *first = request->Answer()->ResultList().Item<common::THouseResult>(0);
        if (!first) return false;
        if (first->result != common::ExchangeSuccess) {
            dlg.showMessage(QStringLiteral("保存失败,错误原因:[") + first->result + QStringLiteral("]") + first->remark);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        dlg.showMessage(db::failureText(e, QStringLiteral("发送报文异常")));
        return false;
    }
}

// Runs the checks in order, and the first failure shows its message. The button stays disabled
// while it runs and is enabled again on every exit. The local record is written only after the
// bureau accepted it.
bool Tfm_RealReg_HousesDetail::btn_SelAllClick() {
    auto &dlg = ui::dialogs();
    btn_SelAll->setEnabled(false);
    const auto refuse = [&](const QString &text) {
        dlg.showMessage(text);
        btn_SelAll->setEnabled(true);
        return false;
    };
    const QString contract = edt_RRIRHCONTRACTNO->text().trimmed();
    // An empty contract number is allowed; otherwise it must be four digits, a hyphen and seven
    // digits, e.g. "2015-0001234".
    if (!contract.isEmpty() && !CheckByExpression(QStringLiteral("^(\\d{4})-(\\d{7})$"), contract))
        return refuse(QStringLiteral("合同号格式必须为XXXX-XXXXXXX格式!"));
    if (edt_RRIRHBUYERNAME->text().trimmed().isEmpty()) return refuse(QStringLiteral("购房人名称不能为空!"));
    if (cmb_RRIRHBUYERTYPE->currentIndex() < 0) return refuse(QStringLiteral("购房人类型不能为空!"));
    if (cmb_RRIRHBUYERCERTTYPE->currentIndex() < 0) return refuse(QStringLiteral("购房人证照类型不能为空!"));
    const QString certType = cmb_RRIRHBUYERCERTTYPE->currentText();
    const bool enterpriseCert = certType == kOrgCode || certType == kTaxId;
    // A personal buyer (index 0) may not use the enterprise kinds, and an enterprise buyer (index
    // 1) may use only them.
    if (cmb_RRIRHBUYERTYPE->currentIndex() == 0 && enterpriseCert)
        return refuse(QStringLiteral("购房人类型为个人时不能选择组织机构代码证和纳税人识别号!"));
    if (cmb_RRIRHBUYERTYPE->currentIndex() == 1 && !enterpriseCert)
        return refuse(QStringLiteral("购房人类型为企业时只能选择组织机构代码证和纳税人识别号!"));
    if (edt_RRIRHBUYERCERTNO->text().trimmed().isEmpty()) return refuse(QStringLiteral("购房人证照号码不能为空!"));
    if (certType == kIdCard) {
        // The length is taken from the untrimmed text, the number check from the trimmed one.
        const int length = int(edt_RRIRHBUYERCERTNO->text().size());
        if (length < 15 || length > 18) return refuse(QStringLiteral("购房人证照号码长度必须为15至18位!"));
        if (!TInvoiceCommonClass::checkIdentifyId(edt_RRIRHBUYERCERTNO->text().trimmed()))
            return refuse(QStringLiteral("身份证号码格式不对！"));
    }
    const QString price = edt_RRIRHTOTALPRICE->text().trimmed();
    if (price.isEmpty()) return refuse(QStringLiteral("总房款不能为空!"));
    // Only whether the text reads as a number is checked: "905000.50" passes, "九十万" does not.
    bool numeric = false;
    price.toDouble(&numeric);
    if (!numeric) return refuse(QStringLiteral("总房款不合法!"));
    if (cmb_RRIRHOLDINVOICEFLAG->currentIndex() < 0) return refuse(QStringLiteral("是否有老系统已开具发票不能为空!"));
    // Buyer data kept by another invoicing point cannot be changed here. An empty CidCode means no
    // point has kept it yet.
    if (!CidCode.trimmed().isEmpty() && CidCode.trimmed() != InvoiceTrans->INVOICE_DOT.trimmed()) {
        dlg.warn(QStringLiteral("该房屋已经在") + CidCode.trimmed() + QStringLiteral("开票点维护过，不能进行维护！"),
                 ui::titleSystemInfo());
        btn_SelAll->setEnabled(true);
        return false;
    }
    // The codes of the chosen names are read once: the bureau and the house get the same record,
    // and a code that cannot be read sends nothing.
    common::Rec_UPDATE_HOUSES buyer;
    // The dictionary codes are read before anything is sent.
    try {
        buyer = buyerOfForm();
    } catch (const db::Error &e) {
        dlg.showMessage(db::withCause(QStringLiteral("保存购房人异常!"), e));
        btn_SelAll->setEnabled(true);
        return false;
    }
    if (!SendA104(buyer)) {
        btn_SelAll->setEnabled(true);
        return false;
    }
    bool kept = false;
    try {
        // The buyer row and the house information are written in one transaction; an error in
        // either skips the commit.
        db::Transaction t(InvoiceTrans->Connection());
        TRealHouseStore(InvoiceTrans->Connection()).saveBuyer(buyer);
        TInvoiceCommonClass::SetHouseInfo(HouseId);
        t.commit();
        // After the commit the house counts as kept here, so a later save from this form passes
        // the invoicing point check.
        CidCode = InvoiceTrans->INVOICE_DOT;
        kept = true;
        dlg.showMessage(QStringLiteral("保存成功!"));
    } catch (const db::Error &e) {
        dlg.showMessage(db::withCause(QStringLiteral("保存购房人异常!"), e));
    }
    btn_SelAll->setEnabled(true);
    return kept;
}

// Rebuilds the grid from the store with signals blocked, so the one-tick handler does not run
// while the ticks are created.
void Tfm_RealReg_HousesDetail::GetSubInfo() {
    const QSignalBlocker block(tgOldInvoice);
    tgOldInvoice->setRowCount(0);
    try {
        for (const auto &[code, number] : TRealHouseStore(InvoiceTrans->Connection()).oldInvoices(HouseId)) {
            const int r = tgOldInvoice->rowCount();
            tgOldInvoice->insertRow(r);
            auto *tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(Qt::Unchecked);
            tgOldInvoice->setItem(r, 0, tick);
            tgOldInvoice->setItem(r, 1, new QTableWidgetItem(code));
            tgOldInvoice->setItem(r, 2, new QTableWidgetItem(number));
        }
    } catch (const db::Error &e) {
        // The list stays as far as it got, and says that it is not whole.
        ui::dialogs().showMessage(db::withCause(QStringLiteral("读取老系统发票失败！"), e));
    }
}

void Tfm_RealReg_HousesDetail::RzBitBtn1Click() {
    OpenEntry();
    GetSubInfo();
}

// Sends A105 with the house, project, code, number and operation type. It answers the first result
// whatever its code, and the caller judges it. An empty answer or an exception is shown here and
// answers nullopt; a missing report or failed exchange answers nullopt silently.
std::optional<common::TOLDINVResult> sendOldInvoice(common::TInvoiceTrans *invoiceTrans, const QString &houseId,
                                                    const QString &projectId, const QString &code,
                                                    const QString &number, const QString &optType) {
    try {
        std::unique_ptr<common::BaseReport> report = common::T_ReportFactory::GetReport(QStringLiteral("A105"), invoiceTrans);
        auto *request = dynamic_cast<common::TReport_A105 *>(report.get());
        if (!request) return std::nullopt;
        request->HouseId = houseId;
        request->ProjectId = projectId;
        request->InvoiceCode = code;
        request->InvoiceNumber = number;
        request->OptType = optType;
        if (!common::TRealtyStore::Exchange(*request)) return std::nullopt;
        const common::TOLDINVResult *first = request->Answer()->ResultList().Item<common::TOLDINVResult>(0);
        if (!first) {
            ui::dialogs().showMessage(QStringLiteral("接收报文异常"));
            return std::nullopt;
        }
        return *first;
    } catch (const std::exception &e) {
        ui::dialogs().showMessage(db::failureText(e, QStringLiteral("发送报文异常")));
        return std::nullopt;
    }
}

// Operation type "2" for the removal. Code and number are taken untrimmed from the grid row.
bool Tfm_RealReg_HousesDetail::SendA105(int row) {
    const std::optional<common::TOLDINVResult> answer =
        sendOldInvoice(InvoiceTrans, HouseId, edt_RRIRID->text(), tgOldInvoice->item(row, 1)->text(),
                       tgOldInvoice->item(row, 2)->text(), QStringLiteral("2"));
    if (!answer) return false;
    if (answer->result != common::ExchangeSuccess) {
        ui::dialogs().showMessage(answer->remark);
        return false;
    }
    return true;
}

// Needs exactly one ticked row and a confirmation. Then the bureau is told, and only after it
// accepts are the local row removed and the house information refreshed in one transaction. The
// list is reread only after that commit, and the button is off while this runs.
bool Tfm_RealReg_HousesDetail::RzBitBtn2Click() {
    auto &dlg = ui::dialogs();
    QList<int> chosen;
    for (int r = 0; r < tgOldInvoice->rowCount(); ++r)
        if (tgOldInvoice->item(r, 0)->checkState() == Qt::Checked) chosen << r;
    if (chosen.isEmpty()) {
        dlg.warn(QStringLiteral("请选择您要删除的老系统发票！"), ui::titleSystemInfo());
        return false;
    }
    if (chosen.size() > 1) {
        dlg.warn(QStringLiteral("只能同时选择一条！"), ui::titleSystemInfo());
        return false;
    }
    const int row = chosen.front();
    const QString code = tgOldInvoice->item(row, 1)->text().trimmed();
    const QString number = tgOldInvoice->item(row, 2)->text().trimmed();
    if (!dlg.askYesNo(QStringLiteral("确实要删除发票代码为") + code + QStringLiteral(" 发票号码为") + number +
                          QStringLiteral("的老发票吗"),
                      QStringLiteral("删除发票")))
        return false;
    RzBitBtn2->setEnabled(false);
    bool removed = false;
    // A refused or failed A105 leaves the local list untouched.
    if (SendA105(row)) {
        try {
            db::Transaction t(InvoiceTrans->Connection());
            TRealHouseStore(InvoiceTrans->Connection()).removeInvoice(HouseId, code, number);
            TInvoiceCommonClass::SetHouseInfo(HouseId);
            t.commit();
            removed = true;
            GetSubInfo();
            dlg.showMessage(QStringLiteral("删除老发票成功!"));
        } catch (const db::Error &e) {
            dlg.showMessage(db::withCause(QStringLiteral("删除老系统发票异常!"), e));
        }
    }
    RzBitBtn2->setEnabled(true);
    return removed;
}

}  // namespace qx::realty
