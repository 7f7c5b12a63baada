// External invoice data records: the store, the lists, the edit window and the issue from a record.
#include "qx/invoice/ExtData.h"
#include "qx/ui/AreaWindow.h"

#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/TickGrid.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// How a column of the record is shown.
enum class Kind { Text, Money, Real, Date, Stamp, Currency, PayType };

Kind kindOf(const QString &column) {
    static const QStringList money = {"CIMI_TOTAL", "CIMI_REPLACETOTAL", "CIMI_SUMFORGMONEY", "CIMI_SUMRMB",
                                      "CIMI_TAXTOTAL"};
    if (money.contains(column)) return Kind::Money;
    if (column == QLatin1String("CIMI_EXCHANGERATE") || column == QLatin1String("CIMI_TAXBIT")) return Kind::Real;
    if (column == QLatin1String("CIMI_ARRIVELEAVEDATE")) return Kind::Date;
    if (column == QLatin1String("ZBTAX_DATE")) return Kind::Stamp;
    if (column == QLatin1String("CIMI_MONEYTYPE")) return Kind::Currency;
    if (column == QLatin1String("CIMI_PAYTYPE")) return Kind::PayType;
    return Kind::Text;
}

// Empty or blank values stay empty rather than showing 0; any other value is printed with up to 15
// significant digits, so an exchange rate of 6.5 shows as "6.5" and not with trailing zeros.
QString realText(const QVariant &v) {
    if (v.isNull() || v.toString().trimmed().isEmpty()) return {};
    return QString::number(v.toDouble(), 'g', 15);
}

// Blank input gives an empty string; otherwise the value goes through Money with two decimals by
// default, while item prices ask for four.
QString moneyText(const QVariant &v, int decimals = 2) {
    if (v.isNull() || v.toString().trimmed().isEmpty()) return {};
    return Money::fromVariant(v).toString(decimals);
}

// A column's value as the lists show it.
QString shown(db::Connection &conn, const db::Query &q, const QString &column) {
    // Each column is turned into display text by the kind kindOf gives it. The currency column
    // holds an id that is shown by its name, and the pay type is shown by name too; saveAndClose
    // maps both names back to ids before writing.
    const QVariant v = q.value(column);
    switch (kindOf(column)) {
    case Kind::Money: return moneyText(v);
    case Kind::Real: return realText(v);
    // Only the first ten characters are kept, so a stored value carrying a time of day shows as
    // its date part alone.
    case Kind::Date: return v.toString().trimmed().left(10);
    case Kind::Stamp: return v.toString();
    case Kind::Currency: return TInvoiceCommonClass::GetMCT_NAME(v.toString(), conn);
    case Kind::PayType: return TInvoiceCommonClass::GetPayTypeName(v.toString());
    case Kind::Text: break;
    }
    return v.toString();
}

QTableWidget *recordGrid(QWidget *parent, const QStringList &headings) {
    // Starts with no rows and one column per heading. The item and record lists all use these
    // 22-pixel rows and headings fitted to their text.
    auto *g = new QTableWidget(0, headings.size(), parent);
    g->setHorizontalHeaderLabels(headings);
    g->verticalHeader()->setDefaultSectionSize(22);
    ui::fitHeadings(*g);
    return g;
}

const QStringList &itemHeadings() {
    // Nine headings to match the nine values fillItems writes for a settlement row; column 0 is
    // the record key and column 5 the write time, both hidden by the windows.
    static const QStringList h = {"主键", "结算项目", "单位", "单价", "数量", "操作时间", "收费标准", "收费时间", "金额"};
    return h;
}
const QStringList &repHeadings() {
    // Six headings to match the six values fillItems writes for a collected-on-behalf row, with
    // the same hidden key and time columns.
    static const QStringList h = {"主键", "代收代付项目", "单位", "单价", "数量", "操作时间"};
    return h;
}

// The item rows of a record into a grid (columns from 0), money and quantities as the edit takes them.
void fillItems(QTableWidget *grid, db::Query &q, bool settlement, bool editable) {
    // Appends to whatever rows the grid already has, so callers clear the grid first. The query is
    // consumed to its end.
    for (; !q.eof(); q.next()) {
        const int r = grid->rowCount();
        grid->insertRow(r);
        QStringList values;
        // The settlement and collected tables use different column names, so each kind builds its
        // own list in heading order.
        if (settlement)
            values = {q.text("CIMI_FILECODE"), q.text("CIMII_FOOTITEM"), q.text("CIMII_UNIT"),
                      moneyText(q.value("CIMII_PRICE"), 4), realText(q.value("CIMII_NUM")), q.text("ZBTAX_DATE"),
                      q.text("CIMII_PAYLIMIT"), q.text("CIMII_RECVTIME"), moneyText(q.value("CIMII_FOOTSUMRMB"))};
        else
            values = {q.text("CIMI_FILECODE"), q.text("CIMIR_REPITEM"), q.text("CIMIR_UNIT"),
                      moneyText(q.value("CIMIR_PRICE"), 4), realText(q.value("CIMIR_NUM")), q.text("ZBTAX_DATE")};
        // Read-only items are used in the lists; the edit window passes editable so its cells can
        // be typed into.
        for (int c = 0; c < values.size(); ++c)
            grid->setItem(r, c, editable ? new QTableWidgetItem(values[c]) : ui::readOnlyItem(values[c]));
    }
}

}  // namespace

// ---------------------------------------------------------------- ExtDataStore

const QStringList &ExtDataStore::mainColumns() {
    // The order here fixes the layout everywhere. Record grid column i+2 shows entry i,
    // edit-window cell column i+3 holds it, and replace binds main[i] to it. For example
    // CIMI_MONEYTYPE is entry 17, shown in cell column 20 and written from main[17].
    static const QStringList c = {
        "CIMI_PAYNAME",    "CIMI_PAYCODE",     "CIMI_TOTAL",        "CIMI_REPLACETOTAL",  "CIMI_FREIGHTBATCH",
        "CIMI_ARRIVELEAVEDATE", "CIMI_BILLNO", "CIMI_STARTADDRESS", "CIMI_UNLOADADDRESS", "CIMI_TARGETADDRESS",
        "CIMI_SUMFORGMONEY", "CIMI_EXCHANGERATE", "CIMI_SUMRMB",     "CIMI_MEMO",          "ZBTAX_DATE",
        "CIMI_PAYACCOUNT", "CIMI_PAYBANK",     "CIMI_MONEYTYPE",    "CIMI_PAYTYPE",       "CIMI_HOUSEADDR",
        "CIMI_TAXTOTAL",   "CIMI_TAXBIT",      "CIMI_REPRTPNAME",   "CIMI_REPRTPCODE",    "CIMI_REPRTPTYPE",
        "CIMI_TAXID",      "CIMI_RECVNAME",    "CIMI_RECVCODE"};
    return c;
}

const QStringList &ExtDataStore::mainHeadings() {
    // One heading per entry of mainColumns, in the same order, so the record grid's column count
    // matches.
    static const QStringList h = {
        "付款方名称", "付款方纳税人识别号", "结算项目金额小计", "代收代付项目金额小计", "船名/航次/航班/车次",
        "到离港日期", "提单号", "起运地", "卸货港", "到达地", "合计金额(外币)", "汇率", "合计金额(人民币)", "备注",
        "操作时间", "开户银行帐号", "开户银行名称", "币种", "付款方式", "业务信息", "税款合计", "税率", "承租方名称",
        "承租方纳税人识别号", "承租单位性质", "完税凭证号", "收款方名称", "收款方纳税人识别号"};
    return h;
}

const QStringList &ExtDataStore::orderEntries() {
    // Fills the sort combo. Entry 0 is blank and means no ordering; each later entry lines up with
    // the field orderField returns for the same index.
    static const QStringList e = {
        "", "付款方名称", "付款方纳税人识别号", "结算项目金额小计", "代垫项目金额小计", "船名/航次/航班/车次",
        "到离港日期", "提单号", "起运地", "卸货港", "到达地", "合计金额(外币)", "汇率", "合计金额(人民币)", "备注",
        "付款方开户银行名称", "付款方开户银行帐号", "币种", "付款方式", "业务信息/房屋地址", "税款合计", "税率",
        "承租方名称", "承租方纳税人识别号", "承租方性质", "完税凭证号", "收款方名称", "收款方纳税人识别号"};
    return e;
}

QString ExtDataStore::orderField(int index) {
    static const QStringList f = {
        "", "CIMI_PAYNAME", "CIMI_PAYCODE", "CIMI_TOTAL", "CIMI_REPLACETOTAL", "CIMI_FREIGHTBATCH",
        "CIMI_ARRIVELEAVEDATE", "CIMI_BILLNO", "CIMI_STARTADDRESS", "CIMI_UNLOADADDRESS", "CIMI_TARGETADDRESS",
        "CIMI_SUMFORGMONEY", "CIMI_EXCHANGERATE", "CIMI_SUMRMB", "CIMI_MEMO", "CIMI_PAYBANK", "CIMI_PAYACCOUNT",
        "CIMI_MONEYTYPE", "CIMI_PAYTYPE", "CIMI_HOUSEADDR", "CIMI_TAXTOTAL", "CIMI_TAXBIT", "CIMI_REPRTPNAME",
        "CIMI_REPRTPCODE", "CIMI_REPRTPTYPE", "CIMI_TAXID", "CIMI_RECVNAME", "CIMI_RECVCODE"};
    // Index 0 and any index out of range give an empty field, which openRecords takes as "no order
    // by".
    return index > 0 && index < f.size() ? f[index] : QString();
}

QString ExtDataStore::orderDirection(int index) {
    // Index 0 is the first entry of the direction combo (descending) and 1 the second (ascending);
    // any other index adds no direction, so the database's default applies.
    if (index == 0) return QStringLiteral(" desc ");
    if (index == 1) return QStringLiteral(" asc ");
    return {};
}

std::unique_ptr<db::Query> ExtDataStore::openRecords(const QString &payName, const QString &payCode, int orderIndex,
                                                     int directionIndex) {
    // Only records with IFUSED '0' are listed; markUsed sets it to '1' when an invoice is issued,
    // so issued records drop out of every list.
    QString sql = QStringLiteral("select t.* from CN_INVOICEINFOMODEINFO t where IFUSED='0' ");
    QVariantMap params;
    // A blank or all-space term adds no filter. A given term matches anywhere in the column: "abc"
    // is bound as "%abc%".
    if (!payName.trimmed().isEmpty()) {
        sql += QStringLiteral(" and t.CIMI_PAYNAME like :PAYNAME");
        params[QStringLiteral("PAYNAME")] = QStringLiteral("%") + payName + QStringLiteral("%");
    }
    if (!payCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" and t.CIMI_PAYCODE like :PAYCODE");
        params[QStringLiteral("PAYCODE")] = QStringLiteral("%") + payCode + QStringLiteral("%");
    }
    // The ordering column and direction come only from the fixed tables.
    const QString field = orderField(orderIndex);
    if (!field.isEmpty()) sql += QStringLiteral(" order by t.") + field + QStringLiteral("  ") + orderDirection(directionIndex);
    // The search terms go in as bound parameters, while the ordering text is spliced into the SQL,
    // which is why it is taken only from orderField and orderDirection.
    auto q = std::make_unique<db::Query>(conn_, sql);
    common::bindAll(*q, params);
    q->open();
    return q;
}

std::unique_ptr<db::Query> ExtDataStore::items(const QString &key) {
    // Settlement items come back in rowid order so they list in the order they were inserted by
    // replace.
    auto q = std::make_unique<db::Query>(
        conn_, QStringLiteral("select t.* from CN_INVOICEINFOMODEINFO_ITEM t where t.CIMI_FILECODE=:KEY order by rowid"));
    q->bind(QStringLiteral("KEY"), key).open();
    return q;
}

std::unique_ptr<db::Query> ExtDataStore::repItems(const QString &key) {
    // Same as items but for the collected-on-behalf table, whose name is spelled differently from
    // the settlement one.
    auto q = std::make_unique<db::Query>(
        conn_, QStringLiteral("select t.* from CN_INVOICEINFOMODEINF_REPITEM t where t.CIMI_FILECODE=:KEY order by rowid"));
    q->bind(QStringLiteral("KEY"), key).open();
    return q;
}

std::unique_ptr<db::Query> ExtDataStore::record(const QString &key) {
    // Fetches the main record by key; callers check the row count themselves, since a missing key
    // simply gives no rows.
    auto q = std::make_unique<db::Query>(conn_,
                                         QStringLiteral("select t.* from CN_INVOICEINFOMODEINFO t where t.CIMI_FILECODE=:KEY"));
    q->bind(QStringLiteral("KEY"), key).open();
    return q;
}

namespace {

// The first column of every row of the statement.
QStringList firstColumn(db::Connection &conn, const QString &statement) {
    // Opens the statement and collects column 0 of each row as text, in the order the database
    // returns them; an empty result gives an empty list.
    QStringList out;
    db::Query q(conn, statement);
    for (q.open(); !q.eof(); q.next()) out << q.text(0);
    return out;
}

}  // namespace

QStringList ExtDataStore::foreignCurrencyNames() {
    // Currency names, leaving out the one whose MCT_ID is '156'.
    return firstColumn(conn_, QStringLiteral("select t.MCT_NAME FROM ZN_CURRENCYTYPE t where t.MCT_ID<>'156'"));
}

QStringList ExtDataStore::payTypeNames() { return firstColumn(conn_, QStringLiteral("select t.PAYTYPENAME FROM ZN_PAYTYPE t")); }

void ExtDataStore::deleteRecords(const QStringList &keys) {
    // All rows of every key, main and both item tables, go in one transaction; commit is reached
    // only after every delete has run.
    db::Transaction t(conn_);
    for (const QString &key : keys)
        for (const char *table : {"CN_INVOICEINFOMODEINFO", "CN_INVOICEINFOMODEINFO_ITEM", "CN_INVOICEINFOMODEINF_REPITEM"}) {
            db::Query q(conn_, QStringLiteral("delete from %1 where CIMI_FILECODE=:KEY").arg(QLatin1String(table)));
            q.bind(QStringLiteral("KEY"), key).exec();
        }
    t.commit();
}

QString ExtDataStore::replace(const QString &oldKey, const QStringList &main, const std::vector<ExtItem> &settle,
                              const std::vector<ExtItem> &collected, const QDateTime &now) {
    // The old record and its items are removed and a new record is written under a fresh key, all
    // inside one transaction. The caller gets back the new key, not oldKey.
    db::Transaction t(conn_);
    for (const char *table : {"CN_INVOICEINFOMODEINFO", "CN_INVOICEINFOMODEINFO_ITEM", "CN_INVOICEINFOMODEINF_REPITEM"}) {
        db::Query q(conn_, QStringLiteral("delete from %1 where CIMI_FILECODE=:KEY").arg(QLatin1String(table)));
        q.bind(QStringLiteral("KEY"), oldKey).exec();
    }
    // A new key is taken for every save, so an edited record's key changes each time it is saved.
    const QString key = TInvoiceCommonClass::fGetKey_ID(conn_, QStringLiteral("CIMI_FILECODE"));
    // Every write-time column, in the main row and in each item row, gets this same text.
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QStringList &cols = mainColumns();
    QStringList params;
    // Builds one named placeholder per column, so the insert is "(CIMI_FILECODE, c1, c2, ...)
    // values (:CIMI_FILECODE, :c1, :c2, ...)" and each value is bound by its column name.
    for (const QString &c : cols) params << QLatin1Char(':') + c;
    db::Query q(conn_, QStringLiteral("insert into CN_INVOICEINFOMODEINFO(CIMI_FILECODE,") + cols.join(QLatin1Char(',')) +
                           QStringLiteral(") values (:CIMI_FILECODE,") + params.join(QLatin1Char(',')) + QLatin1Char(')'));
    q.bind(QStringLiteral("CIMI_FILECODE"), key);
    for (int i = 0; i < cols.size(); ++i) {
        // main.value(i) gives an empty string when main holds fewer entries than there are
        // columns, so missing values are bound as blanks rather than failing.
        const QString v = main.value(i);
        switch (kindOf(cols[i])) {
        case Kind::Money:
        // Money and real columns pass through blankRule so blank input is bound in the form that
        // rule chooses rather than as an empty string.
        case Kind::Real: q.bind(cols[i], TCSH_KPSJ::blankRule(v)); break;
        case Kind::Date:
            // An empty date or the bare "0:00:00" text is stored as NULL; any other value is
            // stored trimmed.
            if (v.trimmed().isEmpty() || v.trimmed() == QLatin1String("0:00:00")) q.bindNull(cols[i]);
            else q.bind(cols[i], v.trimmed());
            break;
        // The write-time column ignores what the caller passed and takes the save's own stamp.
        case Kind::Stamp: q.bind(cols[i], stamp); break;
        default: q.bind(cols[i], v);
        }
    }
    q.exec();
    // Settlement items keep their order from the grid, which is the rowid order items() reads
    // back.
    for (const ExtItem &it : settle) {
        db::Query i(conn_, QStringLiteral("insert into CN_INVOICEINFOMODEINFO_ITEM(CIMI_FILECODE,CIMII_FOOTITEM,CIMII_UNIT,"
                                          "CIMII_PRICE,CIMII_NUM,ZBTAX_DATE,CIMII_PAYLIMIT,CIMII_RECVTIME,CIMII_FOOTSUMRMB) "
                                          "values (:K,:NAME,:UNIT,:PRICE,:NUM,:D,:LIMIT,:TIME,:AMOUNT)"));
        i.bind("K", key).bind("NAME", it.name).bind("UNIT", it.unit).bind("PRICE", TCSH_KPSJ::blankRule(it.price));
        i.bind("NUM", TCSH_KPSJ::blankRule(it.num)).bind("D", stamp).bind("LIMIT", it.payLimit).bind("TIME", it.recvTime);
        i.bind("AMOUNT", TCSH_KPSJ::blankRule(it.amount)).exec();
    }
    // Collected items carry no pay limit, receive time or amount; only name, unit, price and
    // quantity are written.
    for (const ExtItem &it : collected) {
        db::Query i(conn_, QStringLiteral("insert into CN_INVOICEINFOMODEINF_REPITEM(CIMI_FILECODE,CIMIR_REPITEM,CIMIR_UNIT,"
                                          "CIMIR_PRICE,CIMIR_NUM,ZBTAX_DATE) values (:K,:NAME,:UNIT,:PRICE,:NUM,:D)"));
        i.bind("K", key).bind("NAME", it.name).bind("UNIT", it.unit).bind("PRICE", TCSH_KPSJ::blankRule(it.price));
        i.bind("NUM", TCSH_KPSJ::blankRule(it.num)).bind("D", stamp).exec();
    }
    t.commit();
    return key;
}

void ExtDataStore::markUsed(const QString &key) {
    // Marks the record as issued so openRecords no longer lists it.
    db::Query q(conn_, QStringLiteral("update CN_INVOICEINFOMODEINFO set IFUSED='1' where CIMI_FILECODE=:KEY"));
    q.bind(QStringLiteral("KEY"), key);
    // exec's result is compared with 1: when the update touches any other number of rows, a
    // db::Error is thrown, which fails the save this runs inside.
    if (q.exec() != 1) throw db::Error(QStringLiteral("外部资料记录不存在"));
}

// ---------------------------------------------------------------- the list base

Tfm_CSH_KPSJ_ListParent::Tfm_CSH_KPSJ_ListParent(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                 common::TUserRight *userRight)
    : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    // With an owner it is given the Qt::Window flag and so opens as its own window rather than
    // embedded in the owner.
    ui::keepsNoInput(this, "a list: what is typed picks what it shows, its buttons act at once");
    // The window frees itself on close; callers keep no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("初始化开票数据管理"));
    auto *layout = new QVBoxLayout(this);
    auto *query = new QGridLayout;
    edt_FKFMC = new QLineEdit(this);
    edt_FKFNSRSBH = new QLineEdit(this);
    cbb_orderfiled = new QComboBox(this);
    // The combo's index is passed straight to ExtDataStore::orderField, so its entries must stay
    // in step with that table.
    cbb_orderfiled->addItems(ExtDataStore::orderEntries());
    cbb_order = new QComboBox(this);
    // Index 0 is descending and 1 ascending, as orderDirection reads them.
    cbb_order->addItems({QStringLiteral("降序"), QStringLiteral("升序")});
    query->addWidget(new QLabel(QStringLiteral("付款方名称："), this), 0, 0);
    query->addWidget(edt_FKFMC, 0, 1);
    query->addWidget(new QLabel(QStringLiteral("付款方纳税人识别号："), this), 0, 2);
    query->addWidget(edt_FKFNSRSBH, 0, 3);
    query->addWidget(new QLabel(QStringLiteral("排序的信息："), this), 1, 0);
    query->addWidget(cbb_orderfiled, 1, 1);
    query->addWidget(new QLabel(QStringLiteral("排序的顺序："), this), 1, 2);
    query->addWidget(cbb_order, 1, 3);
    layout->addLayout(query);
    // Kept in ButtonBar so subclasses can insert their own buttons at fixed positions.
    auto *buttons = ButtonBar = new QHBoxLayout;
    // The terms and the order pick what the list shows.
    for (QWidget *term : std::initializer_list<QWidget *>{edt_FKFMC, edt_FKFNSRSBH, cbb_orderfiled, cbb_order})
        ui::notInput(term);
    btn_Qry = new QPushButton(QStringLiteral("查询"), this);
    btn_edit = new QPushButton(QStringLiteral("修改"), this);
    btn_Del = new QPushButton(QStringLiteral("删除"), this);
    btn_Exit = new QPushButton(QStringLiteral("退出"), this);
    buttons->addWidget(btn_Qry);
    buttons->addWidget(btn_edit);
    buttons->addWidget(btn_Del);
    buttons->addStretch(1);
    buttons->addWidget(btn_Exit);
    layout->addLayout(buttons);

    auto *records = new QGroupBox(QStringLiteral("外部资料信息:"), this);
    auto *rl = new QVBoxLayout(records);
    // Column 0 holds the tick box and column 1 the record key; the record's columns start at 2.
    QStringList headings = {QStringLiteral("选择"), QStringLiteral("主键")};
    headings += ExtDataStore::mainHeadings();
    tgBB = recordGrid(records, headings);
    // Its ticks pick the records the buttons act on.
    ui::notInput(tgBB);
    // The key stays in the grid, hidden, because keyOf reads it from column 1.
    tgBB->setColumnHidden(1, true);
    tgBB->setColumnHidden(16, true);  // the write time
    rl->addWidget(tgBB);
    layout->addWidget(records, 3);
    auto *details = new QHBoxLayout;
    auto *js = new QGroupBox(QStringLiteral("结算项目明细："), this);
    tgJSXM = recordGrid(js, itemHeadings());
    (new QVBoxLayout(js))->addWidget(tgJSXM);
    auto *dd = new QGroupBox(QStringLiteral("代收代付项目明细："), this);
    tgDDXM = recordGrid(dd, repHeadings());
    (new QVBoxLayout(dd))->addWidget(tgDDXM);
    for (QTableWidget *g : {tgJSXM, tgDDXM}) {
        // Item grids hide the key and write-time columns and are view only in the lists.
        g->setColumnHidden(0, true);
        g->setColumnHidden(5, true);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    details->addWidget(js, 3);
    details->addWidget(dd, 2);
    layout->addLayout(details, 2);

    connect(btn_Qry, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_ListParent::btn_QryClick);
    connect(btn_Del, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_ListParent::btn_DelClick);
    connect(btn_Exit, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_ListParent::btn_ExitClick);
    // Only a change in the tick column refreshes the detail grids; the other cells are read-only
    // here.
    connect(tgBB, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 0) SelRowChanged();
    });
}

// A store is made on demand over the transaction object's connection each time it is needed.
ExtDataStore Tfm_CSH_KPSJ_ListParent::store() { return ExtDataStore(InvoiceTrans->Connection()); }

QString Tfm_CSH_KPSJ_ListParent::tickOf(int row) const {
    const QTableWidgetItem *i = tgBB->item(row, 0);
    // "0" means ticked and "1" means not ticked or no tick item; tickedRows and the invert button
    // compare against "0".
    return i && i->checkState() == Qt::Checked ? QStringLiteral("0") : QStringLiteral("1");
}

void Tfm_CSH_KPSJ_ListParent::setTick(int row, bool ticked) {
    // Rows without a tick item are left alone.
    if (QTableWidgetItem *i = tgBB->item(row, 0)) i->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Returns ticked rows in top-to-bottom order.
QList<int> Tfm_CSH_KPSJ_ListParent::tickedRows() const {
    QList<int> rows;
    for (int r = 0; r < tgBB->rowCount(); ++r)
        if (tickOf(r) == QLatin1String("0")) rows << r;
    return rows;
}

QString Tfm_CSH_KPSJ_ListParent::keyOf(int row) const {
    // The key from hidden column 1, or an empty string when the row has no item there.
    const QTableWidgetItem *i = tgBB->item(row, 1);
    return i ? i->text() : QString();
}

void Tfm_CSH_KPSJ_ListParent::btn_QryClick() {
    // The detail grids are refreshed afterwards because the refreshed list starts with no ticks.
    RefreshList(edt_FKFMC->text(), edt_FKFNSRSBH->text(), cbb_orderfiled->currentIndex(), cbb_order->currentIndex());
    SelRowChanged();
}

void Tfm_CSH_KPSJ_ListParent::RefreshList(const QString &payName, const QString &payCode, int orderIndex,
                                          int directionIndex) {
    // Blocks signals so that creating the unchecked tick items does not run SelRowChanged for
    // every row as the list fills.
    const QSignalBlocker block(tgBB);
    tgBB->setRowCount(0);
    try {
        db::Connection &conn = InvoiceTrans->Connection();
        auto q = store().openRecords(payName, payCode, orderIndex, directionIndex);
        const QStringList &cols = ExtDataStore::mainColumns();
        for (; !q->eof(); q->next()) {
            const int r = tgBB->rowCount();
            tgBB->insertRow(r);
            auto *tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(Qt::Unchecked);
            tgBB->setItem(r, 0, tick);
            tgBB->setItem(r, 1, ui::readOnlyItem(q->text("CIMI_FILECODE")));
            // Each record column goes through shown, so money, dates, currency and pay type are
            // formatted the same as in the edit window.
            for (int c = 0; c < cols.size(); ++c) tgBB->setItem(r, c + 2, ui::readOnlyItem(shown(conn, *q, cols[c])));
        }
    } catch (const db::Error &e) {
        // Nothing is listed rather than a part of the records.
        tgBB->setRowCount(0);
        ui::dialogs().showMessage(db::withCause(QStringLiteral("查询失败！"), e));
    }
}

// Both detail grids are cleared first; they are filled only when exactly one record is ticked, so
// none ticked or several ticked leave them blank.
void Tfm_CSH_KPSJ_ListParent::SelRowChanged() {
    tgJSXM->setRowCount(0);
    tgDDXM->setRowCount(0);
    const QList<int> ticked = tickedRows();
    if (ticked.size() == 1) {
        try {
            const QString key = keyOf(ticked.first());
            fillItems(tgJSXM, *store().items(key), true, false);
            fillItems(tgDDXM, *store().repItems(key), false, false);
        } catch (const db::Error &e) {
            // Items that could not be read are not shown as the record's: the grids stay empty
            // and the operator hears why.
            tgJSXM->setRowCount(0);
            tgDDXM->setRowCount(0);
            ui::dialogs().warn(db::withCause(QStringLiteral("读取明细失败！"), e));
        }
    }
    // Never fewer than five rows, as the detail grids always showed.
    for (QTableWidget *g : {tgJSXM, tgDDXM})
        if (g->rowCount() < Tfm_CSH_KPSJ_EditParent::MinItemRows) g->setRowCount(Tfm_CSH_KPSJ_EditParent::MinItemRows);
}

void Tfm_CSH_KPSJ_ListParent::btn_DelClick() {
    // Deletes every ticked record at once, after the operator confirms.
    const QList<int> ticked = tickedRows();
    if (ticked.isEmpty()) return ui::dialogs().warn(QStringLiteral("请选择您要删除的模板信息！"));
    if (!ui::dialogs().askYesNo(QStringLiteral("确定删除？"))) return;
    QStringList keys;
    for (int r : ticked) keys << keyOf(r);
    try {
        // All the keys go in one transaction, so either every ticked record is deleted or, on an
        // error, the commit is not reached.
        store().deleteRecords(keys);
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("删除失败！"), e));
    }
    // The list is queried again whether or not the delete succeeded, so it shows what is actually
    // stored.
    btn_QryClick();
}

// ---------------------------------------------------------------- the maintenance list

Tfm_CSH_KPSJ_MGR::Tfm_CSH_KPSJ_MGR(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_CSH_KPSJ_ListParent(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("外部资料信息维护"));
    // The base bar holds query, edit, delete, a stretch and exit; inserting at 3 and then 4 puts
    // these two after delete and before the stretch.
    btn_selectall = new QPushButton(QStringLiteral("全选"), this);
    btn_clearselect = new QPushButton(QStringLiteral("反选"), this);
    ButtonBar->insertWidget(3, btn_selectall);
    ButtonBar->insertWidget(4, btn_clearselect);
    connect(btn_edit, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_MGR::btn_editClick);
    connect(btn_selectall, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_MGR::btn_selectallClick);
    connect(btn_clearselect, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_MGR::btn_clearselectClick);
}

void Tfm_CSH_KPSJ_MGR::btn_selectallClick() {
    // Each setTick emits itemChanged, so the detail grids refresh per row and end showing items
    // only when a single row is ticked.
    for (int r = 0; r < tgBB->rowCount(); ++r) setTick(r, true);
}

void Tfm_CSH_KPSJ_MGR::btn_clearselectClick() {
    // Inverts every tick: a row whose tickOf is "0" is unticked and every other row is ticked.
    for (int r = 0; r < tgBB->rowCount(); ++r) setTick(r, tickOf(r) != QLatin1String("0"));
}

void Tfm_CSH_KPSJ_MGR::btn_editClick() {
    const QList<int> ticked = tickedRows();
    // Editing needs exactly one ticked record; none or several are refused with a message.
    if (ticked.isEmpty()) return ui::dialogs().warn(QStringLiteral("请选择您要修改的模板信息！"));
    if (ticked.size() > 1) return ui::dialogs().warn(QStringLiteral("选择条数大于一条！"));
    {
        // The edit dialog lives only inside this block, so it is gone before the list is queried
        // again.
        Tfm_CSH_KPSJ_Edit edit(this);
        edit.EditFileCode = keyOf(ticked.first());
        // When the record cannot be read the dialog is not shown and the list is left as it was.
        if (!edit.SetFormInit()) return;
        if (edit.exec() == QDialog::Accepted) ui::dialogs().warn(QStringLiteral("修改成功！"));
    }
    btn_QryClick();
}

// ---------------------------------------------------------------- the edit window

Tfm_CSH_KPSJ_EditParent::Tfm_CSH_KPSJ_EditParent(QWidget *owner) : ui::FormDialog(owner) {
    setWindowTitle(QStringLiteral("初始化开票数据修改"));
    // The edit window holds one record row and its two item grids; cells are numbered from 1, so
    // cell column n is grid column n-1.
    setWindowState(Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    auto *records = new QGroupBox(QStringLiteral("外部资料信息:"), this);
    QStringList headings = {QStringLiteral("选择"), QStringLiteral("主键")};
    headings += ExtDataStore::mainHeadings();
    tgBB = recordGrid(records, headings);
    // Its ticks pick the records the buttons act on.
    ui::notInput(tgBB);
    // No ticks here: the single row is the record being edited.
    tgBB->setColumnHidden(0, true);
    tgBB->setColumnHidden(1, true);
    // Grid column 16 holds the write time, which replace sets itself on save.
    tgBB->setColumnHidden(16, true);
    (new QVBoxLayout(records))->addWidget(tgBB);
    layout->addWidget(records, 1);
    auto *js = new QGroupBox(QStringLiteral("结算项目明细："), this);
    tgJSXM = recordGrid(js, itemHeadings());
    btn_AddJS = new QPushButton(QStringLiteral("增加结算项目行"), js);
    auto *jl = new QVBoxLayout(js);
    jl->addWidget(tgJSXM);
    jl->addWidget(btn_AddJS, 0, Qt::AlignLeft);
    auto *dd = new QGroupBox(QStringLiteral("代收代付项目明细："), this);
    tgDDXM = recordGrid(dd, repHeadings());
    btn_AddDD = new QPushButton(QStringLiteral("增加代收代付行"), dd);
    auto *dl = new QVBoxLayout(dd);
    dl->addWidget(tgDDXM);
    dl->addWidget(btn_AddDD, 0, Qt::AlignLeft);
    for (QTableWidget *g : {tgJSXM, tgDDXM}) {
        // The item grids hide their key and write-time columns; the edit does not take those from
        // the operator.
        g->setColumnHidden(0, true);
        g->setColumnHidden(5, true);
    }
    auto *details = new QHBoxLayout;
    details->addWidget(js, 3);
    details->addWidget(dd, 2);
    layout->addLayout(details, 2);
    layout->addLayout(ui::buttonBar(this, {{QStringLiteral("保存"), &btn_Save}, {QStringLiteral("退出"), &btn_Exit}}));
    connect(btn_Save, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_EditParent::btn_SaveClick);
    connect(btn_Exit, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_EditParent::btn_ExitClick);
    // A save answered from the closing question ends the window itself (or keeps it open when
    // the record does not pass its checks).
    ui::offerSave(this, nullptr, std::function<bool()>([this] { return saveAndClose(); }));
    // Rows can be added without limit; rows left without a name are skipped on save.
    connect(btn_AddJS, &QPushButton::clicked, this, [this] { tgJSXM->insertRow(tgJSXM->rowCount()); });
    connect(btn_AddDD, &QPushButton::clicked, this, [this] { tgDDXM->insertRow(tgDDXM->rowCount()); });
    // The grid's 0-based column is shifted by one because cell, setCell and cellChanged take
    // 1-based columns.
    for (QTableWidget *g : {tgBB, tgJSXM, tgDDXM})
        connect(g, &QTableWidget::itemChanged, this,
                [this, g](QTableWidgetItem *item) { cellChanged(g, item->row(), item->column() + 1); });
}

QString Tfm_CSH_KPSJ_EditParent::cell(QTableWidget *grid, int row, int col) const {
    // A combo box placed in the cell takes precedence over the item beneath it, so the currency
    // and pay-type cells read as the chosen text.
    if (auto *combo = qobject_cast<QComboBox *>(grid->cellWidget(row, col - 1))) return combo->currentText();
    const QTableWidgetItem *i = grid->item(row, col - 1);
    return i ? i->text() : QString();
}

void Tfm_CSH_KPSJ_EditParent::setCell(QTableWidget *grid, int row, int col, const QString &text) {
    if (auto *combo = qobject_cast<QComboBox *>(grid->cellWidget(row, col - 1))) {
        // Text not among the choices selects index 0, which InitDropStr always fills with an empty
        // entry.
        combo->setCurrentIndex(std::max(0, combo->findText(text)));
        return;
    }
    // Creates the item when the cell has none yet, as in rows added by the add-row buttons.
    if (QTableWidgetItem *i = grid->item(row, col - 1)) i->setText(text);
    else grid->setItem(row, col - 1, new QTableWidgetItem(text));
}

bool Tfm_CSH_KPSJ_EditParent::SetFormInit() {
    // guard_ stays set while the grids are filled, so the cell and combo handlers do not mark
    // input as typed or reject the loaded values.
    guard_ = true;
    tgBB->setRowCount(0);
    // Clearing before setting one row drops whatever an earlier load put into the row.
    tgBB->setRowCount(1);
    tgJSXM->setRowCount(0);
    tgDDXM->setRowCount(0);
    db::Connection &conn = common::DM_DB->AC_Sys_Invoice();
    ExtDataStore store(conn);
    try {
        auto q = store.record(EditFileCode);
        // A key with no stored record leaves the record row blank; the item grids are still filled
        // for that key.
        if (q->rowCount() == 1) {
            setCell(tgBB, 0, 2, q->text("CIMI_FILECODE"));
            const QStringList &cols = ExtDataStore::mainColumns();
            // Values are written in display form, through shown, into cell columns 3 onward,
            // matching the order of mainColumns.
            for (int c = 0; c < cols.size(); ++c) setCell(tgBB, 0, c + 3, shown(conn, *q, cols[c]));
        }
        fillItems(tgJSXM, *store.items(EditFileCode), true, true);
        fillItems(tgDDXM, *store.repItems(EditFileCode), false, true);
    } catch (const db::Error &e) {
        // A record read only in part is never offered for a change: its save would replace the
        // stored record with the part.
        guard_ = false;
        ui::dialogs().warn(db::withCause(QStringLiteral("读取外部资料失败！"), e));
        return false;
    }
    // Pads with empty rows up to MinItemRows so there is room to type new items.
    for (QTableWidget *g : {tgJSXM, tgDDXM})
        if (g->rowCount() < MinItemRows) g->setRowCount(MinItemRows);
    // Runs after the record is placed, because it reads the current currency and pay-type text out
    // of the row before putting combo boxes over those cells.
    InitDropStr();
    guard_ = false;
    // Marks the loaded state as the saved one, so only later typing counts as unsaved.
    ui::unsavedInputOf(this).saved();
    return true;
}

void Tfm_CSH_KPSJ_EditParent::InitDropStr() {
    // Each list starts with an empty entry, so index 0 always means no choice and setCell's
    // fallback lands there.
    CurrencyNames = QStringList{QString()};
    PayTypeNames = QStringList{QString()};
    db::Connection &conn = common::DM_DB->AC_Sys_Invoice();
    try {
        ExtDataStore store(conn);
        CurrencyNames << store.foreignCurrencyNames();
        PayTypeNames << store.payTypeNames();
    } catch (const db::Error &e) {
        // The window goes on with empty choices, never with a part of them, and says why once.
        CurrencyNames = QStringList{QString()};
        PayTypeNames = QStringList{QString()};
        ui::dialogs().warn(db::withCause(QStringLiteral("读取币种和付款方式失败！"), e));
    }
    // Cell 20 is the currency column and 21 the pay type, entries 17 and 18 of mainColumns.
    for (int col : {20, 21}) {
        const QString current = cell(tgBB, 0, col);
        auto *combo = new QComboBox(tgBB);
        combo->addItems(col == 20 ? CurrencyNames : PayTypeNames);
        // A stored value missing from the choices is added, so opening and saving the record keeps
        // it.
        if (!current.isEmpty() && combo->findText(current) < 0) combo->addItem(current);
        combo->setCurrentIndex(std::max(0, combo->findText(current)));
        tgBB->setCellWidget(0, col - 1, combo);
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            // Changes made while loading are not counted as input.
            if (!guard_) ui::unsavedInputOf(this).typed();
        });
    }
}

void Tfm_CSH_KPSJ_EditParent::cellChanged(QTableWidget *grid, int row, int col) {
    // guard_ also stops re-entry: setCell below changes the cell again, which emits itemChanged
    // once more.
    if (guard_) return;
    ui::unsavedInputOf(this).typed();
    guard_ = true;
    const QString text = cell(grid, row, col);
    // A value with invalid characters is cleared.
    if (TInvoiceCommonClass::IsHasInvalidStr(text)) {
        setCell(grid, row, col, QString());
    } else if (grid == tgDDXM && col != 2 && !text.trimmed().isEmpty() && cell(grid, row, 2).trimmed().isEmpty()) {
        ui::dialogs().warn(QStringLiteral("请先录入代收代付项目！"));
        setCell(grid, row, col, QString());
    } else if ((grid == tgDDXM || grid == tgJSXM) && (col == 4 || col == 5) && TInvoiceCommonClass::isHasSignX(text)) {
        // The settlement grid's number columns are guarded like the collected-on-behalf grid's.
        ui::dialogs().warn(QStringLiteral("只能录入数字"));
        setCell(grid, row, col, QStringLiteral("0"));
    }
    guard_ = false;
}

bool Tfm_CSH_KPSJ_EditParent::CheckData() {
    auto fail = [](const QString &text) {
        ui::dialogs().warn(text);
        return false;
    };
    // c(n) reads cell column n of the record row. Column 3 is the payer name, 4 the payer tax
    // number, 5 the settlement subtotal, 6 the collected subtotal, 8 the arrival date, 13 to 15
    // the foreign total, rate and converted total.
    auto c = [this](int col) { return cell(tgBB, 0, col); };
    auto blank = [](const QString &t) { return t.trimmed().isEmpty(); };
    using K = TCSH_KPSJ;
    // Checks run in a fixed order and the first failure is the only one reported.
    if (blank(c(3))) return fail(QStringLiteral("付款方名称不能为空！"));
    if (!blank(c(4)) && TInvoiceCommonClass::isHasSignQJZF(c(4)))
        return fail(QStringLiteral("付款方纳税人识别号不能含有全角字符！"));
    // A tax number of fewer than 15 characters after trimming is refused; a blank one passes.
    if (!blank(c(4)) && c(4).trimmed().size() < 15) return fail(QStringLiteral("付款方纳税人识别号应该为15位以上！"));
    if (blank(c(5))) return fail(QStringLiteral("结算项目金额小计不能为空！"));
    if (blank(c(13))) return fail(QStringLiteral("合计金额（原始）不能为空！"));
    if (!K::CheckFloatFMT(c(5), 2)) return fail(QStringLiteral("结算项目金额小计格式不对，应为2位小数！"));
    if (!K::CheckFloatFMT(c(13), 2)) return fail(QStringLiteral("合计金额（原始）格式不对，应为2位小数！"));
    if (!blank(c(6)) && !K::CheckFloatFMT(c(6), 2)) return fail(QStringLiteral("代收代付项目金额小计格式不对，应为2位小数！"));
    if (!blank(c(14)) && !K::CheckFloatFMT(c(14), 6)) return fail(QStringLiteral("汇率格式不对，应为6位小数！"));
    if (!blank(c(15)) && !K::CheckFloatFMT(c(15), 2)) return fail(QStringLiteral("合计金额（换算）格式不对，应为2位小数！"));
    // Dates are written year-month-day with "-", whatever the desktop's locale.
    static const QRegularExpression date(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QString arrival = c(8).trimmed();
    // "0:00:00" is let through as an empty date, the same way replace stores it as NULL.
    if (!arrival.isEmpty() && arrival != QLatin1String("0:00:00") && !date.match(arrival).hasMatch())
        return fail(QStringLiteral("到离港日期格式不对！"));
    const Money total = K::moneyOf(c(13)), settle = K::moneyOf(c(5)), collected = K::moneyOf(c(6)),
                rate = K::moneyOf(c(14)).rounded(4), yuan = K::moneyOf(c(15));
    // For example a settlement subtotal of 100.00 and a collected subtotal of 20.00 require a
    // total of exactly 120.00.
    if (total != settle + collected) return fail(QStringLiteral("合计金额（原始）不等于结算项目金额小计加上代收代付项目金额小计"));
    // With a rate of 6.5 and a total of 120.00, the converted total must be 780.00, the value
    // CellRoundProduct gives for those two.
    if (K::CellRoundProduct(rate, total) != yuan) return fail(QStringLiteral("合计金额（换算）不等于合计金额（原始）乘以汇率"));
    Money settleSum, collectedSum;
    // Only rows with a name, a price and a quantity count; each adds price times quantity through
    // CellRoundProduct. Two rows of 10.0000 × 3 and 5.0000 × 2 give 40.00.
    for (int r = 0; r < tgJSXM->rowCount(); ++r)
        if (!blank(cell(tgJSXM, r, 2)) && !blank(cell(tgJSXM, r, 4)) && !blank(cell(tgJSXM, r, 5)))
            settleSum += K::CellRoundProduct(K::moneyOf(cell(tgJSXM, r, 5)), K::moneyOf(cell(tgJSXM, r, 4)));
    for (int r = 0; r < tgDDXM->rowCount(); ++r)
        if (!blank(cell(tgDDXM, r, 2)) && !blank(cell(tgDDXM, r, 4)) && !blank(cell(tgDDXM, r, 5)))
            collectedSum += K::CellRoundProduct(K::moneyOf(cell(tgDDXM, r, 5)), K::moneyOf(cell(tgDDXM, r, 4)));
    if (settle != settleSum) return fail(QStringLiteral("结算项目金额小计不正确"));
    if (collected != collectedSum) return fail(QStringLiteral("代收代付项目金额小计不正确"));
    // Price and quantity formats are checked only after the sums have matched; messages number
    // rows from 1.
    for (int r = 0; r < tgJSXM->rowCount(); ++r) {
        const QString n = QString::number(r + 1);
        if (!blank(cell(tgJSXM, r, 4)) && !K::CheckFloatFMT(cell(tgJSXM, r, 4), 4))
            return fail(QStringLiteral("结算项目第") + n + QStringLiteral("行： 单价格式不正确,应为4位小数"));
        if (!blank(cell(tgJSXM, r, 5)) && !K::CheckFloatFMT(cell(tgJSXM, r, 5), 2))
            return fail(QStringLiteral("结算项目第") + n + QStringLiteral("行：  数量格式不正确,应为2位小数"));
    }
    for (int r = 0; r < tgDDXM->rowCount(); ++r) {
        const QString n = QString::number(r + 1);
        if (!blank(cell(tgDDXM, r, 4)) && !K::CheckFloatFMT(cell(tgDDXM, r, 4), 4))
            return fail(QStringLiteral("代收代付项目第") + n + QStringLiteral("行：  单价格式不正确,应为4位小数"));
        if (!blank(cell(tgDDXM, r, 5)) && !K::CheckFloatFMT(cell(tgDDXM, r, 5), 2))
            return fail(QStringLiteral("代收代付项目第") + n + QStringLiteral("行：  数量格式不正确,应为2位小数"));
    }
    return true;
}

bool Tfm_CSH_KPSJ_EditParent::saveAndClose() {
    // Returns false only when the checks fail, which keeps the window open; every other path
    // returns true.
    if (!CheckData()) return false;
    db::Connection &conn = common::DM_DB->AC_Sys_Invoice();
    QStringList main;
    const QStringList &cols = ExtDataStore::mainColumns();
    // main[i] is cell column i+3, in mainColumns order, which is the order replace binds.
    for (int c = 0; c < cols.size(); ++c) main << cell(tgBB, 0, c + 3);
    const QDate arrival = QDate::fromString(main[5].trimmed(), QStringLiteral("yyyy-M-d"));
    // A date typed with one-digit month or day is stored with two digits; a value that does not
    // parse is passed on unchanged.
    if (arrival.isValid()) main[5] = arrival.toString(QStringLiteral("yyyy-MM-dd"));
    std::vector<ExtItem> settle, collected;
    for (int r = 0; r < tgJSXM->rowCount(); ++r)
        if (!cell(tgJSXM, r, 2).isEmpty())
            settle.push_back({cell(tgJSXM, r, 2), cell(tgJSXM, r, 3), cell(tgJSXM, r, 4), cell(tgJSXM, r, 5),
                              cell(tgJSXM, r, 7), cell(tgJSXM, r, 8), cell(tgJSXM, r, 9)});
    for (int r = 0; r < tgDDXM->rowCount(); ++r)
        if (!cell(tgDDXM, r, 2).isEmpty())
            collected.push_back({cell(tgDDXM, r, 2), cell(tgDDXM, r, 3), cell(tgDDXM, r, 4), cell(tgDDXM, r, 5), {}, {}, {}});
    try {
        // The ids of the chosen currency and payment method are read with the save: one that
        // cannot be read fails it.
        main[17] = TInvoiceCommonClass::GetMCT_ID(main[17], conn);
        // Currency and pay type are turned back from the names shown into stored ids.
        main[18] = TInvoiceCommonClass::GetPayTypeIdByName(main[18]);
        // The old record is replaced under a new key with the time from
        // TInvoiceCommonClass::now().
        ExtDataStore(conn).replace(EditFileCode, main, settle, collected, TInvoiceCommonClass::now());
        ui::unsavedInputOf(this).saved();
        accept();
    } catch (const db::Error &e) {
        // On a database error the dialog is rejected before the message, so the window ends
        // without reporting success.
        QDialog::reject();
        ui::dialogs().message(db::withCause(QStringLiteral("保存失败，保存信息时数据库异常,请检查数据！"), e), ui::titleSystemInfo(),
                              ui::Icon::Critical, ui::Ok, ui::Ok);
    }
    return true;
}

Tfm_CSH_KPSJ_Edit::Tfm_CSH_KPSJ_Edit(QWidget *owner) : Tfm_CSH_KPSJ_EditParent(owner) {
    setWindowTitle(QStringLiteral("外部资料修改"));
}

// ---------------------------------------------------------------- issue from a record

Tfm_CSH_KPSJ_ListKJ::Tfm_CSH_KPSJ_ListKJ(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                         common::TUserRight *userRight)
    : Tfm_CSH_KPSJ_ListParent(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("外部资料发票开具"));
    // Issuing needs no edit or delete; the list here only queries, issues and exits.
    btn_edit->hide();
    btn_Del->hide();
    btn_Qry->setText(QStringLiteral("查询(&Q)"));
    btn_Exit->setText(QStringLiteral("退出(&E)"));
    btn_MKOUT = new QPushButton(QStringLiteral("开具(&K)"), this);
    // Index 1 puts the issue button right after query.
    ButtonBar->insertWidget(1, btn_MKOUT);
    connect(btn_MKOUT, &QPushButton::clicked, this, &Tfm_CSH_KPSJ_ListKJ::btn_MKOUTClick);
    auto shortcut = [this](QKeyCombination keys, QPushButton *button) {
        auto *a = new QAction(this);
        a->setShortcut(QKeySequence(keys));
        // The shortcuts act while focus is anywhere in this window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, button, &QPushButton::click);
        addAction(a);
    };
    shortcut(Qt::CTRL | Qt::Key_Q, btn_Qry);
    shortcut(Qt::CTRL | Qt::Key_K, btn_MKOUT);
    shortcut(Qt::CTRL | Qt::Key_E, btn_Exit);
}

void Tfm_CSH_KPSJ_ListKJ::btn_MKOUTClick() {
    const QList<int> ticked = tickedRows();
    // Exactly one ticked record may be issued.
    if (ticked.isEmpty()) return ui::dialogs().warn(QStringLiteral("请选择您要开具的模板信息！"));
    if (ticked.size() > 1) return ui::dialogs().warn(QStringLiteral("只能开具1条模板信息！"));
    // Issuing goes on only while a lock record exists and its CNLI_UNLOCKSTATUS is "2".
    if (!InvoiceTrans->LockInvoice || InvoiceTrans->LockInvoice->CNLI_UNLOCKSTATUS != QLatin1String("2"))
        return ui::dialogs().warn(QStringLiteral("客户端已锁定，不能开具！"), ui::titleSystemMessage());
    QString message;
    if (!Tfm_InvoiceMakeOut::prevCheck(InvoiceTrans, message)) {
        // When the pre-check fails, the transaction data is refreshed before the reason is shown.
        InvoiceTrans->PRefresh();
        return ui::dialogs().warn(message);
    }
    const QString key = keyOf(ticked.first());
    // An invoice holds five item rows of each kind: a record with more is not issued short.
    int settle = 0;
    try {
        settle = ExtDataStore::settleCount(InvoiceTrans->Connection(), key);
        const int collected = ExtDataStore::collectedCount(InvoiceTrans->Connection(), key);
        if (settle > ExtDataStore::InvoiceItemRows || collected > ExtDataStore::InvoiceItemRows)
            return ui::dialogs().warn(QStringLiteral("该外部资料有结算项目%1条、代收代付项目%2条，发票最多只能容纳各%3条，"
                                                     "请先修改外部资料后再开具！")
                                          .arg(settle)
                                          .arg(collected)
                                          .arg(ExtDataStore::InvoiceItemRows));
    } catch (const db::Error &e) {
        return ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    // The invoice kind comes from the first sell list entry and picks the template offered.
    const QString kind = InvoiceTrans->CurInUseSellList.front().ZBI_INVOICECODE;
    const QString model = ChooseIssueTemplate(kind);
    // An empty template means the choice was cancelled and nothing is issued.
    if (model.isEmpty()) return;
    auto *form = new Tfm_CSH_KPSJ_MAKEOUT(this, InvoiceTrans, UserRight);
    form->KpsjFileCode = key;
    form->ModelType = model;
    // A record that cannot be read whole opens no issue form: an invoice is never issued from a
    // part of it.
    if (!Tfm_InvoiceMakeOutParent::prepared(form)) return;
    if (!Tfm_InvoiceMakeOutParent::sheetStep([&] {
            form->SetCellReadOnly(InvoiceTrans->IfLockInvoiceMakeout_WBZL);
            form->SetDefaultTTAndITName(kind, model, settle);
        })) {
        // A failed sheet step frees the form itself, as it is never shown.
        delete form;
        return;
    }
    // The record is marked issued with the invoice, in its save: an invoice stored leaves no
    // record open to be issued a second time, and a mark that cannot be written stores no invoice.
    ExecModalForm(form, &form->ModalResult);
    // After the form ends the list is queried again, so a record marked used no longer shows.
    btn_QryClick();
}

int ExtDataStore::settleCount(db::Connection &conn, const QString &key) {
    db::Query q(conn, QStringLiteral("select count(*) from CN_INVOICEINFOMODEINFO_ITEM where CIMI_FILECODE=:KEY"));
    q.bind(QStringLiteral("KEY"), key);
    // Counts the record's settlement items; a key with none gives 0.
    return q.scalar().toInt();
}

int ExtDataStore::collectedCount(db::Connection &conn, const QString &key) {
    db::Query q(conn, QStringLiteral("select count(*) from CN_INVOICEINFOMODEINF_REPITEM where CIMI_FILECODE=:KEY"));
    q.bind(QStringLiteral("KEY"), key);
    // Counts the record's collected-on-behalf items the same way.
    return q.scalar().toInt();
}

Tfm_CSH_KPSJ_MAKEOUT::Tfm_CSH_KPSJ_MAKEOUT(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                           common::TUserRight *userRight)
    : Tfm_InvoiceMakeOut(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("外部资料发票开具"));
    // The roll template's issue button sits before the close button and stays hidden until
    // PsetFormInit knows the template.
    btn_SaveJs = new QPushButton(QStringLiteral("开票(&K)"), CoolBar1);
    auto *bar = static_cast<QHBoxLayout *>(CoolBar1->layout());
    bar->insertWidget(bar->indexOf(btnClose), btn_SaveJs);
    btn_SaveJs->hide();
    connect(btn_SaveJs, &QPushButton::clicked, this, [this] {
        try {
            btn_SaveJsClick();
        } catch (const std::exception &e) {
            ui::dialogs().warn(db::failureText(e, QStringLiteral("数据库异常错误！")));
        }
    });
}

void Tfm_CSH_KPSJ_MAKEOUT::PsetFormInit() {
    // Runs the base set-up first, then installs the mark and fills the sheet from the record.
    Tfm_InvoiceMakeOut::PsetFormInit();
    // The key is copied into the lambda, so the mark applies to the record this form was opened
    // for.
    SaveAlongside = [key = KpsjFileCode](db::Connection &conn) { ExtDataStore(conn).markUsed(key); };
    SetCellRecord_KPSJ(KpsjFileCode);
    SetCellLimitForText();
    // Totals are recalculated once after the record's values are placed on the sheet.
    Cell_BB->CalculateAll();
    // Template "009" is the roll template; only it shows btn_SaveJs, any other shows btnSave.
    const bool roll = ModelType == QLatin1String("009");
    // One issue button: the roll template's own, or the form's.
    btn_Save->hide();
    btn_Print->hide();
    btn_Next->hide();
    btn_SaveJs->setVisible(roll);
    btnSave->setVisible(!roll);
    OperationType = 0;
    SaveMode = 0;
}

void Tfm_CSH_KPSJ_MAKEOUT::btnSaveClick() {
    // After the base save handler, the form's own issue path reads the sheet at its positions;
    // only a true result counts as issued.
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    if (issueFromSheet(4, 7, 4, 8, false)) issued();
}

void Tfm_CSH_KPSJ_MAKEOUT::btn_SaveJsClick() {
    // The roll template's issue path reads the sheet at other positions and with the last flag
    // set.
    if (issueFromSheet(3, 24, 3, 25, true)) issued();
}

void Tfm_CSH_KPSJ_MAKEOUT::issued() {
    ui::dialogs().warn(QStringLiteral("开票成功！"), ui::titleSystemMessage());
    // Printing follows the success message, while the window is still open.
    PrintInvoice();
    // The invoice is stored and its record marked: a record that cannot be read again for the
    // refreshed sheet is said, and the window ends as issued all the same.
    try {
        PRefresh();
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    // mrOk tells the list's ExecModalForm the form ended with an issue.
    ModalResult = mrOk;
    close();
}

}  // namespace qx::invoice
