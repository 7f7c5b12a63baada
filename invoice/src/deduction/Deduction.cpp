// Deduction invoices: the store, the paged list and the entry form.
#include "qx/invoice/Deduction.h"
#include "qx/ui/AreaWindow.h"

#include "qx/common/InvoiceSchema.h"

#include "qx/Gbk.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/TwoDCode.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/TickGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// Column names in the order of the record's text fields: save binds kDkColumns[i] to rec.text(i),
// and the list shows kDkColumns[c] in grid column c + 1. Reordering this array therefore moves
// values between database columns and list columns.
const char *const kDkColumns[] = {
    "CULD_FILECODE", "CUL_INVOICEDATE", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_BANKCODE",
    "CUL_PAYNAME", "CUL_MONEYTYPE", "CUL_EXCHANGERATE", "CUL_PAYCODE", "CUL_RECVNAME", "CUL_RECVCODE",
    "CUL_INVOICETYPE", "CUL_TID", "CUL_MEMO", "CUL_INVOICEUSER", "CUL_TOTALRMB", "CUL_REPLACETOTALRMB",
    "CUL_TOTALFORGMONEY", "CUL_REPLACETOTALFORGMONEY", "CUL_IFRECVSOURINVOICE", "CUL_SOURINVOICECODE",
    "CUL_SOURSTARTNUM", "CUL_FREIGHTBATCH", "CUL_ARRIVELEAVEDATE", "CUL_BILLNO", "CUL_STARTADDRESS",
    "CUL_UNLOADADDRESS", "CUL_TARGETADDRESS", "CUL_PAYBANK", "CUL_PAYACCOUNT", "CUL_MANAID", "CUL_OTPID",
    "CUL_OPTDATE", "CUL_TICKETTYPE", "CUL_SUMRMB", "CUL_SUMFORGMONEY", "CUL_CURRENTUNLOCKDATE", "CUL_OTPNAME",
    "ZBTAX_DATE", "CUL_MANANAME"};
// Fails to build if the number of names differs from the record's text count, so the insert loop
// cannot read past either list.
static_assert(sizeof(kDkColumns) / sizeof(kDkColumns[0]) == common::TCN_UPINVOICEINFODK::TextCount);

// Headings for the list grid: index 0 is the tick column, index 1 the hidden key (CULD_FILECODE),
// and the rest follow kDkColumns from its second entry.
const char *const kListHeadings[] = {
    "选择", "主键", "开票日期", "发票编号", "发票代码", "发票号码", "税控码", "付款方名称", "币种", "汇率",
    "付款方纳税人识别号", "收款方名称", "收款方纳税人识别号", "发票类别", "行业分类", "备注", "开票人",
    "结算项目金额小计(人民币)", "代垫项目金额小计(人民币)", "结算项目金额小计(外币)", "代垫项目金额小计(外币)",
    "是否收回原票", "原发票代码", "原发票号码", "船名/航次/航班/车次", "到离港日期", "提单号", "起运地", "卸货港",
    "到达地", "付款方开户银行", "付款方开户银行帐号", "主管税务机关及代码", "操作员ID", "操作日期", "票据种类",
    "合计金额(人民币)", "合计金额(外币)", "本次解锁批次", "操作员名称", "操作日期", "是否异常税控写盘"};

// Formats a time to the second as "yyyy-MM-dd HH:mm:ss"; used for ZBTAX_DATE, which is written to
// the invoice and to each of its item rows.
QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}  // namespace

// ---------------------------------------------------------------- DeductionStore

// A count that cannot be read raises: an unread count is no answer that the code and number are free.
bool DeductionStore::exists(const QString &code, const QString &number) {
    // Code and number must both match exactly; the list's LIKE search is looser than this
    // duplicate test.
    db::Query q(conn_, QStringLiteral("select count(*) from CN_UPINVOICEINFODK where ZIC_INVOICECODE=:C and CUL_STARTNUM=:N"));
    q.bind(QStringLiteral("C"), code).bind(QStringLiteral("N"), number);
    // Any matching row, even more than one, reads as "already stored".
    return q.scalar().toInt() > 0;
}

// Writes one invoice and its two item lists inside one transaction. Only when every insert has run
// does commit follow, so a throwing statement leaves none of the new rows committed. A non-empty
// modifyKey first deletes the rows stored under that key, so a modification is a delete followed
// by a fresh insert under the same key.
void DeductionStore::save(const common::TCN_UPINVOICEINFODK &rec, const std::vector<DeductionItem> &settle,
                          const std::vector<DeductionItem> &collected, const QString &modifyKey) {
    db::Transaction t(conn_);
    // In modify mode PSetValue sets CULD_FILECODE to the key being removed, so the new rows take
    // the old key.
    if (!modifyKey.isEmpty()) remove(modifyKey);
    // The column list and the placeholder list are built from the same array, so ":CUL_PAYNAME"
    // lines up with CUL_PAYNAME, and so on for each name.
    QStringList cols, params;
    for (const char *c : kDkColumns) {
        cols << QLatin1String(c);
        params << QLatin1Char(':') + QLatin1String(c);
    }
    db::Query q(conn_, QStringLiteral("insert into CN_UPINVOICEINFODK(") + cols.join(',') +
                           QStringLiteral(",CUL_IFEXCEPTION) values (") + params.join(',') + QStringLiteral(",'0')"));
    auto &r = const_cast<common::TCN_UPINVOICEINFODK &>(rec);
    for (int i = 0; i < cols.size(); ++i) {
        // The arrival/departure date is always stored as NULL, whatever the record holds.
        if (cols[i] == QLatin1String("CUL_ARRIVELEAVEDATE")) q.bindNull(cols[i]);
        else q.bind(cols[i], r.text(i));
    }
    q.exec();
    // Settlement rows go to the _ITEM table with their item-type code. Unit, price, quantity and
    // the foreign-currency sum are fixed at empty or 0, and only the RMB amount is taken from the
    // row.
    for (const DeductionItem &it : settle) {
        db::Query i(conn_, QStringLiteral("insert into CN_UPINVOICEINFODK_ITEM(CULD_FILECODE,IT_CODE,CULS_FOOTITEM,CULS_UNIT,"
                                          "CULS_PRICE,CULS_NUM,CULS_FOOTSUMRMB,CULS_FOOTSUMFORG,ZBTAX_DATE,CULS_ITEMINDEX) "
                                          "values (:K,:CODE,:TEXT,'',0,0,:AMOUNT,0,:D,:IDX)"));
        i.bind("K", rec.CULD_FILECODE).bind("CODE", it.code).bind("TEXT", it.text).bind("AMOUNT", it.amount);
        // CULS_ITEMINDEX comes from rowsOf, which gives the 1-based grid row, so the saved order
        // follows the grid.
        i.bind("D", rec.ZBTAX_DATE).bind("IDX", it.index).exec();
    }
    // Collected rows go to the _REPITEM table, which has no item-type code column, so
    // DeductionItem::code is not written.
    for (const DeductionItem &it : collected) {
        db::Query i(conn_, QStringLiteral("insert into CN_UPINVOICEINFODK_REPITEM(CULD_FILECODE,CULS_REPITEM,CULS_UNIT,"
                                          "CULS_PRICE,CULS_NUM,CULS_FOOTSUMRMB,CULS_FOOTSUMFORG,ZBTAX_DATE,CULS_ITEMINDEX) "
                                          "values (:K,:TEXT,'',0,0,:AMOUNT,0,:D,:IDX)"));
        i.bind("K", rec.CULD_FILECODE).bind("TEXT", it.text).bind("AMOUNT", it.amount);
        i.bind("D", rec.ZBTAX_DATE).bind("IDX", it.index).exec();
    }
    t.commit();
}

// Deletes the invoice and both item tables by key in one transaction. A key with no rows deletes
// nothing and still commits.
void DeductionStore::remove(const QString &key) {
    db::Transaction t(conn_);
    for (const char *table : {"CN_UPINVOICEINFODK", "CN_UPINVOICEINFODK_ITEM", "CN_UPINVOICEINFODK_REPITEM"}) {
        db::Query q(conn_, QStringLiteral("delete from %1 where CULD_FILECODE=:K").arg(QLatin1String(table)));
        q.bind(QStringLiteral("K"), key).exec();
    }
    t.commit();
}

// condition.sql always starts with " 1=1 ", so the text after "where" is never empty. Its values
// come in as bound parameters through bindAll.
qint64 DeductionStore::count(const ListCondition &condition) {
    db::Query q(conn_, QStringLiteral("select count(t.CULD_FILECODE) as PCount from "
                                      "CN_UPINVOICEINFODK t where ") + condition.sql);
    common::bindAll(q, condition.params);
    return q.scalar().toLongLong();
}

// Returns an opened query. An unknown key gives a query that is already at eof, which
// SetCellRecord treats as "nothing to load".
db::Query DeductionStore::invoice(const QString &key) {
    db::Query q(conn_, QStringLiteral("select * from CN_UPINVOICEINFODK where CULD_FILECODE=:K"));
    q.bind(QStringLiteral("K"), key).open();
    return q;
}

// Ordered by CULS_ITEMINDEX so rows reload in their saved grid order. Gaps between indexes are not
// kept: SetCellRecord fills grid rows one after another.
db::Query DeductionStore::items(const QString &key) {
    db::Query q(conn_, QStringLiteral("select * from CN_UPINVOICEINFODK_ITEM where CULD_FILECODE=:K order by CULS_ITEMINDEX"));
    q.bind(QStringLiteral("K"), key).open();
    return q;
}

db::Query DeductionStore::repItems(const QString &key) {
    db::Query q(conn_, QStringLiteral("select * from CN_UPINVOICEINFODK_REPITEM where CULD_FILECODE=:K order by CULS_ITEMINDEX"));
    q.bind(QStringLiteral("K"), key).open();
    return q;
}

QStringList DeductionStore::tradeCodes() {
    QStringList codes;
    // Distinct trade codes, sorted. Get_HYFL keeps this order in edt_HYFLDM so that a combo index
    // maps to a code.
    db::Query q(conn_, QStringLiteral("select distinct TT_CODE FROM ZN_DEDUCTIONLIMITEDINFO order by TT_CODE"));
    for (q.open(); !q.eof(); q.next()) codes << q.text(0);
    return codes;
}

// Appends to the caller's lists; it does not clear them. If the trade has no items, both lists are
// left unchanged and get no "未选择" entry.
void DeductionStore::itemsOfTrade(const QString &tradeCode, QStringList &names, QStringList &codes) {
    db::Query q(conn_, QStringLiteral("select distinct a.IT_NAME, a.IT_CODE FROM ZN_ITEMTYPE a, ZN_DEDUCTIONLIMITEDINFO b "
                                      "where a.IT_CODE=b.IT_CODE and b.TT_CODE=:TT order by a.IT_CODE"));
    q.bind(QStringLiteral("TT"), tradeCode).open();
    if (q.eof()) return;
    // When items exist, the first entry is "未选择" with an empty code, so names[i] and codes[i]
    // always pair up. chooseItem relies on that when it looks up a code by name.
    names << QStringLiteral("未选择");
    codes << QString();
    for (; !q.eof(); q.next()) {
        names << q.text(0);
        codes << q.text(1);
    }
}

// ---------------------------------------------------------------- amounts in capitals

QString fsMoneyToCapital(Money amount) { return amount.toCapital(); }

// ---------------------------------------------------------------- the list base

Tfm_FPDK_ListBase::Tfm_FPDK_ListBase(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_InvoiceBaseMgr(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("发票抵扣查询"));
    auto *filters = new QHBoxLayout(RzPanel1);
    // Scan field for 24-character bar codes; pressing Enter in it runs YWTM_CLICK, which is why
    // its button can stay hidden.
    edt_YWTMSMQ = new QLineEdit(RzPanel1);
    edt_YWTMSMQ->setMaxLength(24);
    edt_ZIC_INVOICECODE = new QLineEdit(RzPanel1);
    edt_ZIC_INVOICECODE->setMaxLength(12);
    edt_CCI_INVOICENO = new QLineEdit(RzPanel1);
    edt_CCI_INVOICENO->setMaxLength(8);
    btn_Qry = new QPushButton(QStringLiteral("查询"), RzPanel1);
    btn_YWTMSMCX = new QPushButton(QStringLiteral("24位一维条码查询"), RzPanel1);
    btn_YWTMSMCX->hide();
    filters->addWidget(new QLabel(QStringLiteral("24位一维条码扫描区："), RzPanel1));
    filters->addWidget(edt_YWTMSMQ, 2);
    filters->addWidget(new QLabel(QStringLiteral("发票代码："), RzPanel1));
    filters->addWidget(edt_ZIC_INVOICECODE, 1);
    filters->addWidget(new QLabel(QStringLiteral("发票号码："), RzPanel1));
    filters->addWidget(edt_CCI_INVOICENO, 1);
    filters->addWidget(btn_Qry);
    filters->addWidget(btn_YWTMSMCX);

    tgBB->setColumnCount(ColumnCount);
    QStringList headings;
    for (const char *h : kListHeadings) headings << QString::fromUtf8(h);
    tgBB->setHorizontalHeaderLabels(headings);
    // Column 1 holds the invoice key; it stays hidden but keyOf reads it to find the record to
    // edit or delete.
    tgBB->setColumnHidden(1, true);

    ButtonBar = new QHBoxLayout(RzPanel3);
    btn_first = new QPushButton(QStringLiteral("首页"), RzPanel3);
    btn_Last = new QPushButton(QStringLiteral("上一页"), RzPanel3);
    edt_CurNum = new QLineEdit(RzPanel3);
    // Only digits from 0 to 999999 can be typed. An empty field reads as page 0, and
    // refreshInvoicePage clamps that to 1 when pages exist.
    edt_CurNum->setValidator(new QIntValidator(0, 999999, edt_CurNum));
    edt_CurNum->setMaximumWidth(60);
    lbTotal = new QLabel(QStringLiteral("0"), RzPanel3);
    btn_Next = new QPushButton(QStringLiteral("下一页"), RzPanel3);
    btn_End = new QPushButton(QStringLiteral("末页"), RzPanel3);
    btn_DOIT = new QPushButton(QStringLiteral("修改"), RzPanel3);
    btn_Del = new QPushButton(QStringLiteral("删除"), RzPanel3);
    btn_close = new QPushButton(QStringLiteral("退出"), RzPanel3);
    for (QWidget *w : std::initializer_list<QWidget *>{btn_first, btn_Last, edt_CurNum})
        ButtonBar->addWidget(w);
    ButtonBar->addWidget(new QLabel(QStringLiteral("/"), RzPanel3));
    ButtonBar->addWidget(lbTotal);
    ButtonBar->addWidget(new QLabel(QStringLiteral("页"), RzPanel3));
    ButtonBar->addWidget(btn_Next);
    ButtonBar->addWidget(btn_End);
    ButtonBar->addStretch(1);
    ButtonBar->addWidget(btn_DOIT);
    ButtonBar->addWidget(btn_Del);
    ButtonBar->addWidget(btn_close);

    connect(btn_Qry, &QPushButton::clicked, this, &Tfm_FPDK_ListBase::btn_QryClick);
    connect(btn_YWTMSMCX, &QPushButton::clicked, this, [this] { YWTM_CLICK(); });
    connect(edt_YWTMSMQ, &QLineEdit::returnPressed, this, [this] { YWTM_CLICK(); });
    connect(btn_DOIT, &QPushButton::clicked, this, [this] { DOIT_CLICK(); });
    connect(btn_Del, &QPushButton::clicked, this, [this] { DELIT_CLICK(); });
    connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(btn_first, &QPushButton::clicked, this, &Tfm_FPDK_ListBase::btn_firstClick);
    connect(btn_Last, &QPushButton::clicked, this, &Tfm_FPDK_ListBase::btn_LastClick);
    connect(btn_Next, &QPushButton::clicked, this, &Tfm_FPDK_ListBase::btn_NextClick);
    connect(btn_End, &QPushButton::clicked, this, &Tfm_FPDK_ListBase::btn_EndClick);
    // Typing a page number and leaving the field loads that page, clamped into range.
    connect(edt_CurNum, &QLineEdit::editingFinished, this, &Tfm_FPDK_ListBase::refreshInvoicePage);
    // Only a tick changed by the user on column 0 runs single-selection. filling_ is set while
    // rows are built or unticked, so those changes do not re-enter it.
    connect(tgBB, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!filling_ && item->column() == 0) tgBBCellEdit(item->row());
    });
}

// Builds the WHERE text from the last filters RefreshList_DK stored, not from the edits, so paging
// keeps the filter of the last query even after the edits change.
ListCondition Tfm_FPDK_ListBase::condition() const {
    ListCondition c{QStringLiteral(" 1=1 "), {}};
    if (!tmp_Code.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" and t.ZIC_INVOICECODE like :DK_CODE");
        // Wrapped in % on both sides, so a partial code matches: "1234" finds any code containing
        // 1234.
        c.params[QStringLiteral("DK_CODE")] = QStringLiteral("%") + tmp_Code + QStringLiteral("%");
    }
    if (!tmp_Number.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" and t.CUL_STARTNUM like :DK_NUM");
        c.params[QStringLiteral("DK_NUM")] = QStringLiteral("%") + tmp_Number + QStringLiteral("%");
    }
    if (!tmp_UnlockDate.trimmed().isEmpty()) {
        // Stamps are stored in one form: the batch is found by equality through its index.
        c.sql += QStringLiteral(" and t.CUL_CURRENTUNLOCKDATE = :DK_LOCK");
        c.params[QStringLiteral("DK_LOCK")] = common::batchStamp(tmp_UnlockDate);
    }
    return c;
}

// Ceiling division. With a PageSize of 20, 45 rows give (45 + 19) / 20 = 3 pages and 0 rows give 0
// pages. A database error is reported and returns -1.
int Tfm_FPDK_ListBase::GetInvoicePageCount() {
    try {
        const ListCondition c = condition();
        const qint64 n = DeductionStore(InvoiceTrans->Connection()).count(c);
        return int((n + PageSize - 1) / PageSize);
    } catch (const db::Error &e) {
        sayListUnread(e.cause());
        return -1;
    }
}

// Stores the filters for condition(), then counts pages and shows page 1, or page 0 when nothing
// matches.
void Tfm_FPDK_ListBase::RefreshList_DK(const QString &code, const QString &number, const QString &unlockDateText) {
    tmp_Code = code;
    tmp_Number = number;
    tmp_UnlockDate = unlockDateText;
    const int pages = GetInvoicePageCount();
    // A list that cannot be counted shows no page (its failure is said).
    lbTotal->setText(QString::number(std::max(pages, 0)));
    edt_CurNum->setText(pages > 0 ? QStringLiteral("1") : QStringLiteral("0"));
    // On a failed count the grid is emptied and every edit, delete and paging button is disabled,
    // so nothing stale can be acted on.
    if (pages < 0) {
        filling_ = true;
        tgBB->setRowCount(0);
        filling_ = false;
        for (QPushButton *b : {btn_DOIT, btn_Del, btn_first, btn_Last, btn_Next, btn_End}) b->setEnabled(false);
        return;
    }
    refreshInvoicePage();
}

// Returns 0 when the field is empty or not a number.
int Tfm_FPDK_ListBase::currentPage() const { return edt_CurNum->text().toInt(); }

// Clamps the requested page into 1..total, or forces 0 when there are no pages, writes the result
// back into the field, loads that page and enables the paging buttons. With 3 pages, asking for 7
// loads page 3 and disables Next and End.
void Tfm_FPDK_ListBase::refreshInvoicePage() {
    const int total = lbTotal->text().toInt();
    int page = currentPage();
    if (total <= 0) {
        lbTotal->setText(QStringLiteral("0"));
        page = 0;
    } else {
        page = std::clamp(page, 1, total);
    }
    edt_CurNum->setText(QString::number(page));
    GetPartRecordInvoice(PageSize, page);
    btn_first->setEnabled(page > 1);
    btn_Last->setEnabled(page > 1);
    btn_Next->setEnabled(page < total);
    btn_End->setEnabled(page < total);
}

// Clears and refills the grid for one page. Edit and delete are disabled first and enabled again
// only if rows were loaded.
void Tfm_FPDK_ListBase::GetPartRecordInvoice(int pageSize, int pageNo) {
    filling_ = true;
    tgBB->setRowCount(0);
    btn_DOIT->setEnabled(false);
    btn_Del->setEnabled(false);
    std::unique_ptr<db::Query> q;
    // The cause is reset before the read, so a cause reported after a failed read comes from this
    // read.
    qx::setLastWriteCause(qx::WriteCause::None);
    // GetPartRecord returns a negative value on failure, 0 for an empty page and a positive value
    // when q holds rows.
    const int n = Tfm_InvoiceListParent::GetPartRecord(InvoiceTrans->Connection(), q, QStringLiteral("CN_UPINVOICEINFODK"),
                                                       QStringLiteral("CULD_FILECODE"), condition(), pageSize, pageNo);
    if (n < 0) sayListUnread(qx::lastWriteCause());
    if (n > 0) {
        for (; !q->eof(); q->next()) {
            const int r = tgBB->rowCount();
            tgBB->insertRow(r);
            auto *tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(Qt::Unchecked);
            tgBB->setItem(r, 0, tick);
            // Fills columns 1..40 from the first 40 names in kDkColumns; the last name,
            // CUL_MANANAME, is not shown, and column 41 is left blank.
            for (int c = 0; c < common::TCN_UPINVOICEINFODK::TextCount - 1; ++c) {
                const QString column = QLatin1String(kDkColumns[c]);
                QString v = q->text(column);
                // Indexes 16..19 are the four settlement and advance subtotals (RMB and foreign);
                // they are shown with two decimals.
                if (c >= 16 && c <= 19) v = Money::fromVariant(q->value(column)).toString(2);
                tgBB->setItem(r, c + 1, ui::readOnlyItem(v));
            }
            tgBB->setItem(r, 41, ui::readOnlyItem(QString()));
        }
        btn_DOIT->setEnabled(true);
        btn_Del->setEnabled(true);
    }
    filling_ = false;
}

// Splits a scanned 24-character code into invoice code and number, fills both edits and queries.
// This path skips the character check that btn_QryClick makes.
void Tfm_FPDK_ListBase::YWTM_CLICK() {
    QString code, number;
    if (!common::readOneDimensionalCode(edt_YWTMSMQ->text().trimmed(), code, number))
        return ui::dialogs().warn(QStringLiteral("不是24位一维条码！"), ui::titleSystemMessage());
    edt_ZIC_INVOICECODE->setText(code);
    edt_CCI_INVOICENO->setText(number);
    QRY_CLICK();
}

// Refuses a code or number containing characters that isHasSign reports, before any query is
// built.
void Tfm_FPDK_ListBase::btn_QryClick() {
    if (TInvoiceCommonClass::isHasSign(edt_ZIC_INVOICECODE->text()))
        return ui::dialogs().warn(QStringLiteral("发票代码含有非法字符！"), ui::titleSystemMessage());
    if (TInvoiceCommonClass::isHasSign(edt_CCI_INVOICENO->text()))
        return ui::dialogs().warn(QStringLiteral("发票号码含有非法字符！"), ui::titleSystemMessage());
    QRY_CLICK();
}

void Tfm_FPDK_ListBase::btn_firstClick() {
    edt_CurNum->setText(QStringLiteral("1"));
    refreshInvoicePage();
}
// Despite its name this goes back one page; refreshInvoicePage keeps the result at page 1 or
// above.
void Tfm_FPDK_ListBase::btn_LastClick() {
    edt_CurNum->setText(QString::number(currentPage() - 1));
    refreshInvoicePage();
}
void Tfm_FPDK_ListBase::btn_NextClick() {
    edt_CurNum->setText(QString::number(currentPage() + 1));
    refreshInvoicePage();
}
void Tfm_FPDK_ListBase::btn_EndClick() {
    edt_CurNum->setText(lbTotal->text());
    refreshInvoicePage();
}

// These wrappers read and set the check state of the tick cell in column 0.
bool Tfm_FPDK_ListBase::isTicked(int row) const { return ui::isTicked(*tgBB, row); }
void Tfm_FPDK_ListBase::setTicked(int row, bool ticked) { ui::setTicked(*tgBB, row, ticked); }
QList<int> Tfm_FPDK_ListBase::tickedRows() const { return ui::tickedRows(*tgBB); }

// Returns an empty key if the row has no key item.
QString Tfm_FPDK_ListBase::keyOf(int row) const {
    const QTableWidgetItem *i = tgBB->item(row, 1);
    return i ? i->text() : QString();
}

// Enforces a single tick: when the user ticks a row, every other row is unticked. filling_ stops
// those unticks from running this again.
void Tfm_FPDK_ListBase::tgBBCellEdit(int row) {
    filling_ = true;
    for (int r = 0; r < tgBB->rowCount(); ++r)
        if (r != row) setTicked(r, false);
    filling_ = false;
}

// ---------------------------------------------------------------- Tfm_FPDK_qry

Tfm_FPDK_qry::Tfm_FPDK_qry(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_FPDK_ListBase(owner, invoiceTrans, userRight) {
    btn_Add = new QPushButton(QStringLiteral("新增"), RzPanel3);
    ButtonBar->insertWidget(ButtonBar->indexOf(btn_DOIT), btn_Add);
    connect(btn_Add, &QPushButton::clicked, this, &Tfm_FPDK_qry::btn_AddClick);
    // Grid columns are 0-based while the list here is 1-based, so the visible columns are 0, 2, 4,
    // 5, 7, 11 and 36: the tick, invoice date, code, number, payer name, receiver name and RMB
    // total.
    for (int c = 1; c <= ColumnCount; ++c) tgBB->setColumnHidden(c - 1, !QList<int>{1, 3, 5, 6, 8, 12, 37}.contains(c));
    tgBB->setHorizontalHeaderItem(36, new QTableWidgetItem(QStringLiteral("合计金额")));
}

// Counts as unlocked only when lock data exists and its status is "2"; without lock data, adding,
// editing and deleting are refused.
bool Tfm_FPDK_qry::unlocked() const {
    return InvoiceTrans->LockInvoice && InvoiceTrans->LockInvoice->CNLI_UNLOCKSTATUS == QLatin1String("2");
}

void Tfm_FPDK_qry::QRY_CLICK() {
    QString unlock;
    // Filters by the current unlock batch. With no lock data the stamp is empty, and condition()
    // then adds no batch filter.
    if (InvoiceTrans->LockInvoice) unlock = common::batchStamp(InvoiceTrans->LockInvoice->CUL_CURRENTUNLOCKDATE);
    RefreshList_DK(edt_ZIC_INVOICECODE->text(), edt_CCI_INVOICENO->text(), unlock);
}

void Tfm_FPDK_qry::btn_AddClick() {
    if (!unlocked()) return ui::dialogs().warn(QStringLiteral("客户端已锁定，不能开票！"), ui::titleSystemMessage());
    {
        Tfm_FPDK_EDIT edit(this, InvoiceTrans, UserRight);
        edit.Mode = 0;
        edit.PsetFormInit();
        edit.exec();
    }
    // Re-runs the query through the character check, which then reads the edits as they stand now.
    btn_QryClick();
}

// Needs exactly one ticked row and an unlocked client, checked in that order, before opening the
// form in modify mode for that row's key.
void Tfm_FPDK_qry::DOIT_CLICK() {
    if (tgBB->rowCount() == 0) return;
    const QList<int> rows = tickedRows();
    if (rows.isEmpty()) return ui::dialogs().warn(QStringLiteral("请选择您要修改的抵扣发票！"));
    if (rows.size() > 1) return ui::dialogs().warn(QStringLiteral("只能同时选择一条！"));
    if (!unlocked()) return ui::dialogs().warn(QStringLiteral("客户端已锁定，不能修改！"), ui::titleSystemMessage());
    {
        Tfm_FPDK_EDIT edit(this, InvoiceTrans, UserRight);
        edit.FileCode = keyOf(rows.first());
        edit.Mode = 1;
        edit.PsetFormInit();
        edit.exec();
    }
    QRY_CLICK();
}

void Tfm_FPDK_qry::DELIT_CLICK() {
    if (tgBB->rowCount() == 0) return;
    const QList<int> rows = tickedRows();
    if (rows.isEmpty()) return ui::dialogs().warn(QStringLiteral("请选择您要删除的抵扣发票！"));
    if (rows.size() > 1) return ui::dialogs().warn(QStringLiteral("只能同时选择一条！"));
    // The operator confirms before the lock is checked, so a locked client asks first and then
    // refuses.
    if (!ui::dialogs().askYesNo(QStringLiteral("确定要删除该抵扣发票吗？"))) return;
    if (!unlocked()) return ui::dialogs().warn(QStringLiteral("客户端已锁定，不能删除！"), ui::titleSystemMessage());
    try {
        DeductionStore(InvoiceTrans->Connection()).remove(keyOf(rows.first()));
    } catch (const db::Error &e) {
        // Rolled back: the invoice stays listed, and the operator hears why.
        ui::dialogs().warn(db::withCause(QStringLiteral("删除失败！"), e));
    }
    // Queried again whether or not the delete succeeded, so the list shows what is stored.
    QRY_CLICK();
}

// ---------------------------------------------------------------- Tfm_FPDK_EDIT

Tfm_FPDK_EDIT::Tfm_FPDK_EDIT(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    setWindowTitle(QStringLiteral("发票抵扣"));
    resize(860, 640);
    // Resets Record to its empty entry state before any field is filled.
    TInvoiceCommonClass::Cls_UPINVOICEINFODK_Entry(&Record);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("发票抵扣"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    title->setFont(f);
    layout->addWidget(title);
    auto *form = new QGridLayout;
    // A max of 0 leaves the length unlimited; readOnly fields are filled only by code.
    auto edit = [this](int max, bool readOnly = false) {
        auto *e = new QLineEdit(this);
        if (max > 0) e->setMaxLength(max);
        e->setReadOnly(readOnly);
        return e;
    };
    edt_YWTM = new QPlainTextEdit(this);
    edt_YWTM->setMaximumHeight(48);
    // The scan box passes through eventFilter so that Enter decodes the scan instead of adding a
    // line.
    edt_YWTM->installEventFilter(this);
    cmb_PJZL = new QComboBox(this);
    edt_KPRQ = new QDateEdit(this);
    edt_KPRQ->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Date and time cannot be typed; they come from the clock, a loaded record or a scan.
    edt_KPRQ->setReadOnly(true);
    edt_KPSJ = new QTimeEdit(this);
    edt_KPSJ->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edt_KPSJ->setReadOnly(true);
    edt_FPDM = edit(12);
    edt_FPHM = edit(8);
    // The machine-printed code and number are read-only mirrors of the code and number fields,
    // kept in step by digitsOnly.
    edt_JDDM = edit(0, true);
    edt_JDHM = edit(0, true);
    edt_SKM = edit(255);
    edt_FKFMC = edit(0, true);
    edt_FKFNSRSBH = edit(22, true);
    edt_SKFMC = edit(255);
    edt_SKFNSRSBH = edit(22);
    edt_HYFL = new QComboBox(this);
    edt_HJJEXX = edit(0, true);
    edt_HJJEDX = edit(0, true);
    edt_JSSUM = edit(0, true);
    edt_DDSUM = edit(0, true);
    // The hidden subtotal fields hold SumValue's results, which PSetValue copies into the record.
    edt_JSSUM->hide();
    edt_DDSUM->hide();
    edt_BZH = edit(255);
    edt_ZGSWJGMC = edit(100);
    edt_ZGSWJG = edit(11);
    edt_KPR = edit(255);
    int row = 0;
    // Captures form by reference, so assigning bottom to form later sends further rows to the
    // lower grid, with row starting again at 0.
    auto put = [&](const char *label, QWidget *a, const char *label2 = nullptr, QWidget *b = nullptr) {
        form->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        form->addWidget(a, row, 1);
        if (label2) {
            form->addWidget(new QLabel(QString::fromUtf8(label2), this), row, 2);
            form->addWidget(b, row, 3);
        }
        ++row;
    };
    form->addWidget(new QLabel(QStringLiteral("二维条码扫描区:"), this), row, 0);
    form->addWidget(edt_YWTM, row++, 1, 1, 3);
    auto *when = new QHBoxLayout;
    when->addWidget(edt_KPRQ);
    when->addWidget(edt_KPSJ);
    auto *whenBox = new QWidget(this);
    whenBox->setLayout(when);
    put("票据种类:", cmb_PJZL, "开票日期时间:", whenBox);
    put("发票代码:", edt_FPDM, "发票号码:", edt_FPHM);
    put("机打代码:", edt_JDDM, "机打号码:", edt_JDHM);
    put("税控码:", edt_SKM, "行业分类:", edt_HYFL);
    put("付款方名称:", edt_FKFMC, "付款方纳税人识别号:", edt_FKFNSRSBH);
    put("收款方名称:", edt_SKFMC, "收款方纳税人识别号:", edt_SKFNSRSBH);
    layout->addLayout(form);
    auto *grids = new QHBoxLayout;
    auto *js = new QGroupBox(QStringLiteral("结算项目"), this);
    // Settlement grid: column 0 holds the item-type combo, 1 the item text, 2 the amount and 3 the
    // hidden type code. Code elsewhere addresses these columns as 1 to 4.
    tgSubItem = new QTableWidget(MinRows, 4, js);
    tgSubItem->setHorizontalHeaderLabels({QStringLiteral("项目分类"), QStringLiteral("结算项目"), QStringLiteral("金额"),
                                          QStringLiteral("项目分类代码")});
    tgSubItem->setColumnHidden(3, true);
    (new QVBoxLayout(js))->addWidget(tgSubItem);
    auto *dd = new QGroupBox(QStringLiteral("代收代付项目"), this);
    // Collected grid: column 0 holds the item text and 1 the amount (1 and 2 in the 1-based
    // helpers).
    tsGrid1 = new QTableWidget(MinRows, 2, dd);
    tsGrid1->setHorizontalHeaderLabels({QStringLiteral("代收代付项目"), QStringLiteral("金额")});
    (new QVBoxLayout(dd))->addWidget(tsGrid1);
    grids->addWidget(js, 3);
    grids->addWidget(dd, 2);
    layout->addLayout(grids);
    auto *bottom = new QGridLayout;
    row = 0;
    form = bottom;
    put("合计金额(小写):", edt_HJJEXX, "合计金额(大写):", edt_HJJEDX);
    put("备注:", edt_BZH, "开票人:", edt_KPR);
    put("主管税务机关名称:", edt_ZGSWJGMC, "主管税务机关代码:", edt_ZGSWJG);
    layout->addLayout(bottom);
    layout->addLayout(ui::buttonBar(this, {{QStringLiteral("保存"), &btnSave}, {QStringLiteral("退出"), &btnClose}}));

    connect(btnSave, &QPushButton::clicked, this, &Tfm_FPDK_EDIT::btnSaveClick);
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &Tfm_FPDK_EDIT::btnCloseClick);
    // guard_ stops the item combos from being rebuilt while Get_HYFL or edt_HYFLChange fill the
    // combo.
    connect(edt_HYFL, &QComboBox::currentIndexChanged, this, [this] {
        if (!guard_) edt_HYFLChange();
    });
    // On each change, text that isHasSign reports is refused with a warning and cleared. Either
    // way the mirror receives the edit's current text.
    auto digitsOnly = [this](QLineEdit *e, QLineEdit *mirror) {
        connect(e, &QLineEdit::textChanged, this, [e, mirror](const QString &t) {
            if (TInvoiceCommonClass::isHasSign(t)) {
                ui::dialogs().warn(QStringLiteral("只能录入数字"));
                e->clear();
            }
            mirror->setText(e->text());
        });
    };
    digitsOnly(edt_FPDM, edt_JDDM);
    digitsOnly(edt_FPHM, edt_JDHM);
    // A receiver ID with full-width characters warns and is cleared; one that IsHasInvalidStr
    // reports is cleared without a message.
    connect(edt_SKFNSRSBH, &QLineEdit::editingFinished, this, [this] {
        if (TInvoiceCommonClass::isHasSignQJZF(edt_SKFNSRSBH->text())) {
            ui::dialogs().warn(QStringLiteral("纳税人识别号不能含有全角字！"));
            edt_SKFNSRSBH->clear();
        } else if (TInvoiceCommonClass::IsHasInvalidStr(edt_SKFNSRSBH->text())) {
            edt_SKFNSRSBH->clear();
        }
    });
    for (QLineEdit *e : {edt_SKFMC, edt_SKM, edt_BZH, edt_ZGSWJGMC, edt_ZGSWJG, edt_KPR})
        connect(e, &QLineEdit::editingFinished, this, [e] {
            if (TInvoiceCommonClass::IsHasInvalidStr(e->text())) {
                e->clear();
                e->setFocus();
            }
        });
    for (QTableWidget *g : {tgSubItem, tsGrid1})
        connect(g, &QTableWidget::itemChanged, this,
                [this, g](QTableWidgetItem *item) { gridEdited(g, item->row(), item->column() + 1); });
}

// Columns are 1-based. A combo cell gives its text, with "未选择" read as empty so it counts like a
// blank choice in sums, checks and saving.
QString Tfm_FPDK_EDIT::cell(QTableWidget *grid, int row, int col) const {
    if (auto *combo = qobject_cast<QComboBox *>(grid->cellWidget(row, col - 1)))
        return combo->currentText() == QStringLiteral("未选择") ? QString() : combo->currentText();
    const QTableWidgetItem *i = grid->item(row, col - 1);
    return i ? i->text() : QString();
}

void Tfm_FPDK_EDIT::setCell(QTableWidget *grid, int row, int col, const QString &text) {
    if (auto *combo = qobject_cast<QComboBox *>(grid->cellWidget(row, col - 1))) {
        // If the text is not in the combo, findText gives -1 and the combo shows no selection.
        // Changing a combo does not raise itemChanged, so gridEdited does not run.
        combo->setCurrentIndex(combo->findText(text));
        return;
    }
    if (QTableWidgetItem *i = grid->item(row, col - 1)) i->setText(text);
    else grid->setItem(row, col - 1, new QTableWidgetItem(text));
}

void Tfm_FPDK_EDIT::PsetFormInit() { PcellInit(); }

// Fills the trade combo with display names and edt_HYFLDM with the matching codes, index for
// index. On a read error both stay empty rather than half filled.
void Tfm_FPDK_EDIT::Get_HYFL() {
    guard_ = true;
    edt_HYFL->clear();
    edt_HYFLDM.clear();
    db::Connection &conn = InvoiceTrans->Connection();
    try {
        for (const QString &code : DeductionStore(conn).tradeCodes()) {
            edt_HYFLDM << code;
            edt_HYFL->addItem(TInvoiceCommonClass::GetZhCUL_TID(code, conn));
        }
    } catch (const db::Error &e) {
        // A list that cannot be read offers nothing rather than part of it, and says why.
        edt_HYFL->clear();
        edt_HYFLDM.clear();
        ui::dialogs().warn(db::withCause(QStringLiteral("读取行业分类失败！"), e));
    }
    if (edt_HYFL->count() > 0) edt_HYFL->setCurrentIndex(0);
    guard_ = false;
}

// Trades must be loaded before SetCellRecord, which selects the stored trade by its index in
// edt_HYFLDM. SumValue runs last so the totals match what was loaded.
void Tfm_FPDK_EDIT::PcellInit() {
    Get_HYFL();
    cmb_PJZL->clear();
    // The only ticket kind, at index 0; PSetValue stores that index as CUL_TICKETTYPE.
    cmb_PJZL->addItem(QStringLiteral("发票"));
    cmb_PJZL->setCurrentIndex(0);
    edt_HYFLChange();
    if (Mode == 1) {
        SetCellRecord(FileCode);
    } else {
        const QDateTime now = TInvoiceCommonClass::now();
        edt_KPRQ->setDate(now.date());
        edt_KPSJ->setTime(now.time());
        edt_FKFMC->setText(InvoiceTrans->RTP_NAME);
        edt_FKFNSRSBH->setText(InvoiceTrans->RTP_IDENTIFYID);
    }
    SumValue();
}

// Reloads the item names and codes for the selected trade and rebuilds the combo in column 0 of
// every settlement row. setCellWidget deletes the combo being replaced.
void Tfm_FPDK_EDIT::edt_HYFLChange() {
    ItemNames.clear();
    ItemCodes.clear();
    const int at = edt_HYFL->currentIndex();
    // An index out of range, as with an empty trade list, gives an empty code and so no items.
    const QString code = at >= 0 && at < edt_HYFLDM.size() ? edt_HYFLDM[at].trimmed() : QString();
    try {
        DeductionStore(InvoiceTrans->Connection()).itemsOfTrade(code, ItemNames, ItemCodes);
    } catch (const db::Error &e) {
        ItemNames.clear();
        ItemCodes.clear();
        ui::dialogs().warn(db::withCause(QStringLiteral("读取品目失败！"), e));
    }
    // Column 1 of the settlement rows chooses among the names; rows already entered keep theirs.
    guard_ = true;
    for (int r = 0; r < tgSubItem->rowCount(); ++r) {
        const QString current = cell(tgSubItem, r, 1);
        auto *combo = new QComboBox(tgSubItem);
        combo->addItem(QString());
        combo->addItems(ItemNames);
        // A stored item name missing from the new list is kept as an extra entry so the row does
        // not lose its text; index 0 is the blank entry.
        if (!current.isEmpty() && combo->findText(current) < 0) combo->addItem(current);
        combo->setCurrentIndex(std::max(0, combo->findText(current)));
        tgSubItem->setCellWidget(r, 0, combo);
        // Each combo is tied to its row number. Changes made while guard_ is set are ignored.
        connect(combo, &QComboBox::currentTextChanged, this, [this, r](const QString &name) {
            if (!guard_) chooseItem(r, name);
        });
    }
    guard_ = false;
}

// Writes the hidden type code for a row from its chosen name, then re-totals. The previous guard_
// is restored, not cleared, so a call made during a guarded fill stays guarded.
void Tfm_FPDK_EDIT::chooseItem(int row, const QString &name) {
    const bool was = guard_;
    guard_ = true;
    const int at = ItemNames.indexOf(name);
    if (name == QStringLiteral("未选择")) {
        // The cell is emptied once its drop-down has finished changing; until then it counts as empty.
        if (auto *combo = qobject_cast<QComboBox *>(tgSubItem->cellWidget(row, 0)))
            QTimer::singleShot(0, combo, [combo] {
                // The blocker keeps the reset from calling chooseItem again.
                const QSignalBlocker block(combo);
                combo->setCurrentIndex(0);
            });
        setCell(tgSubItem, row, 4, QString());
    } else {
        // A name not found in ItemNames, such as an extra kept entry, gives an empty code.
        setCell(tgSubItem, row, 4, name.isEmpty() || at < 0 ? QString() : ItemCodes[at]);
    }
    guard_ = was;
    SumValue();
}

// Loads a stored invoice into the form; an unknown key leaves the form as it was. LoadedCode and
// LoadedNumber are kept so fcheckInfo does not treat the invoice's own code and number as a
// duplicate.
void Tfm_FPDK_EDIT::SetCellRecord(const QString &key) {
    db::Connection &conn = InvoiceTrans->Connection();
    try {
        DeductionStore store(conn);
        db::Query q = store.invoice(key);
        if (q.eof()) return;
        const QDateTime when = TInvoiceCommonClass::StrToDateTimeX(q.text("CUL_INVOICEDATE"));
        edt_KPRQ->setDate(when.date());
        edt_KPSJ->setTime(when.time());
        LoadedCode = q.text("ZIC_INVOICECODE");
        LoadedNumber = q.text("CUL_STARTNUM");
        edt_FPDM->setText(LoadedCode);
        edt_FPHM->setText(LoadedNumber);
        edt_SKM->setText(q.text("CUL_BANKCODE"));
        edt_FKFMC->setText(q.text("CUL_PAYNAME"));
        edt_FKFNSRSBH->setText(q.text("CUL_PAYCODE"));
        edt_SKFMC->setText(q.text("CUL_RECVNAME"));
        edt_SKFNSRSBH->setText(q.text("CUL_RECVCODE"));
        const int trade = edt_HYFLDM.indexOf(q.text("CUL_TID"));
        if (trade >= 0) edt_HYFL->setCurrentIndex(trade);
        // Called directly as well, because setCurrentIndex emits no change signal when the stored
        // trade is already selected, and the item combos must match this trade.
        edt_HYFLChange();
        edt_BZH->setText(q.text("CUL_MEMO"));
        edt_ZGSWJG->setText(q.text("CUL_MANAID"));
        edt_KPR->setText(q.text("CUL_INVOICEUSER"));
        edt_ZGSWJGMC->setText(q.text("CUL_MANANAME"));
        db::Query items = store.items(key);
        db::Query reps = store.repItems(key);
        guard_ = true;
        // The grids hold every stored item, and at least five rows.
        if (items.rowCount() > tgSubItem->rowCount()) {
            tgSubItem->setRowCount(items.rowCount());
            guard_ = false;
            edt_HYFLChange();
            guard_ = true;
        }
        if (reps.rowCount() > tsGrid1->rowCount()) tsGrid1->setRowCount(reps.rowCount());
        for (int r = 0; !items.eof(); items.next(), ++r) {
            const QString code = items.text("IT_CODE");
            QString name = TInvoiceCommonClass::GetZhIT_CODE(code, conn);
            auto *combo = qobject_cast<QComboBox *>(tgSubItem->cellWidget(r, 0));
            // A stored item type not offered under this trade is added to its row's combo so it
            // can still be shown.
            if (combo && combo->findText(name) < 0) combo->addItem(name);
            setCell(tgSubItem, r, 1, name);
            setCell(tgSubItem, r, 2, items.text("CULS_FOOTITEM"));
            setCell(tgSubItem, r, 3, Money::fromVariant(items.value("CULS_FOOTSUMRMB")).toString(2));
            // The code is written directly because guard_ stops chooseItem from running when the
            // combo changes.
            setCell(tgSubItem, r, 4, code);
        }
        for (int r = 0; !reps.eof(); reps.next(), ++r) {
            setCell(tsGrid1, r, 1, reps.text("CULS_REPITEM"));
            setCell(tsGrid1, r, 2, Money::fromVariant(reps.value("CULS_FOOTSUMRMB")).toString(2));
        }
        guard_ = false;
    } catch (const db::Error &e) {
        guard_ = false;
        ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
}

// Checks an edited cell, then re-totals. Any change this makes raises itemChanged again, which
// guard_ ignores.
void Tfm_FPDK_EDIT::gridEdited(QTableWidget *grid, int row, int col) {
    if (guard_) return;
    // Amount cells are settlement column 3 and collected column 2; text cells are settlement
    // column 2 and collected column 1.
    const bool amount = (grid == tgSubItem && col == 3) || (grid == tsGrid1 && col == 2);
    const bool itemText = (grid == tgSubItem && col == 2) || (grid == tsGrid1 && col == 1);
    guard_ = true;
    if (amount && TInvoiceCommonClass::isHasSignX(cell(grid, row, col))) {
        ui::dialogs().warn(QStringLiteral("只能录入数字"));
        // A rejected amount becomes "0" and the method returns here, before SumValue runs.
        setCell(grid, row, col, QStringLiteral("0"));
        guard_ = false;
        return;
    }
    if (itemText && TInvoiceCommonClass::IsHasInvalidStr(cell(grid, row, col))) setCell(grid, row, col, QString());
    guard_ = false;
    SumValue();
}

void Tfm_FPDK_EDIT::SumValue() {
    // An amount that is no number counts as 0 in the sums; the save's format check refuses it.
    Money settle, collected;
    // A row counts only when both its first column and its amount are filled. Settlement amounts
    // 10.5 and 2 plus a collected 3 give 12.50, 3.00, "￥15.50" and the same sum in capitals.
    for (int r = 0; r < tgSubItem->rowCount(); ++r)
        if (!cell(tgSubItem, r, 1).trimmed().isEmpty() && !cell(tgSubItem, r, 3).trimmed().isEmpty())
            settle += Money::fromString(cell(tgSubItem, r, 3).trimmed());
    for (int r = 0; r < tsGrid1->rowCount(); ++r)
        if (!cell(tsGrid1, r, 1).trimmed().isEmpty() && !cell(tsGrid1, r, 2).trimmed().isEmpty())
            collected += Money::fromString(cell(tsGrid1, r, 2).trimmed());
    edt_JSSUM->setText(settle.toString(2));
    edt_DDSUM->setText(collected.toString(2));
    // The ￥ sign is put in front here; fcheckInfo and PSetValue drop it again with mid(1).
    edt_HJJEXX->setText(QStringLiteral("￥") + (settle + collected).toString(2));
    edt_HJJEDX->setText(fsMoneyToCapital(settle + collected));
}

bool Tfm_FPDK_EDIT::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edt_YWTM && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EWTM_CLICK();
            // The key is consumed so no line break reaches the scan box.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Decodes a 2D code and fills the form only if the decode succeeds and the payer matches this
// taxpayer's ID and name; a failed decode is silent.
void Tfm_FPDK_EDIT::EWTM_CLICK() {
    QString text = edt_YWTM->toPlainText();
    // Anything from the first NUL character onward is dropped before decoding.
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    text = text.trimmed();
    // Cleared before decoding so the next scan starts in an empty box even when this one is
    // refused.
    edt_YWTM->clear();
    QString DM, HM, RQ, JE, FSH, SSH, FMC, SMC;
    if (TInvoiceCommonClass::Decode2DCodeX(text, DM, HM, RQ, JE, FSH, SSH, FMC, SMC) != 1) return;
    if (FSH.trimmed() != InvoiceTrans->RTP_IDENTIFYID.trimmed())
        return ui::dialogs().warn(QStringLiteral("付款方纳税人识别号与您本机的纳税人识别号不符"));
    // The issuer cut the payer's name to 40 GBK bytes; the name here is compared with the same cut.
    const QString own = InvoiceTrans->RTP_NAME.trimmed();
    if (FMC.trimmed() != own && FMC.trimmed() != gbk::left(own, 40).trimmed())
        return ui::dialogs().warn(QStringLiteral("付款方名称与您本机的企业名称不符"));
    edt_FPDM->setText(DM);
    edt_FPHM->setText(HM);
    const QDate day = QDate::fromString(TInvoiceCommonClass::LockStrToDtFmt(RQ), QStringLiteral("yyyy-MM-dd"));
    if (day.isValid()) {
        edt_KPRQ->setDate(day);
        // The time is set to midnight when a valid date is decoded.
        edt_KPSJ->setTime(QTime(0, 0));
    }
    // The payer is this taxpayer: its full name stays, not the code's cut of it.
    edt_FKFNSRSBH->setText(FSH);
    edt_FKFMC->setText(InvoiceTrans->RTP_NAME);
    edt_SKFNSRSBH->setText(SSH);
    edt_SKFMC->setText(SMC);
}

bool Tfm_FPDK_EDIT::IsHasFPDMHM(const QString &code, const QString &number) {
    return DeductionStore(InvoiceTrans->Connection()).exists(code, number);
}

// Checks the form in a fixed order and stops at the first failure with its message, returning
// false.
bool Tfm_FPDK_EDIT::fcheckInfo() {
    auto fail = [](const QString &text) {
        ui::dialogs().warn(text);
        return false;
    };
    const QString code = edt_FPDM->text().trimmed(), number = edt_FPHM->text().trimmed();
    if (cmb_PJZL->currentText().isEmpty()) return fail(QStringLiteral("票据种类不能为空！"));
    if (code.isEmpty()) return fail(QStringLiteral("发票代码不能为空！"));
    if (number.isEmpty()) return fail(QStringLiteral("发票号码不能为空！"));
    // In modify mode an unchanged code and number skip the duplicate test, so the record being
    // edited does not clash with itself.
    const bool unchanged = Mode == 1 && code == LoadedCode.trimmed() && number == LoadedNumber.trimmed();
    bool stored = false;
    try {
        stored = !unchanged && IsHasFPDMHM(code, number);
    } catch (const db::Error &e) {
        // Whether the invoice is stored already is unknown: nothing is saved.
        return fail(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    if (stored)
        return fail(QStringLiteral("已存在发票代码为\"") + code + QStringLiteral("\"和发票号码为\"") + number +
                    QStringLiteral("\"的抵扣发票！"));
    if (edt_FKFMC->text().trimmed().isEmpty()) return fail(QStringLiteral("付款方名称不能为空！"));
    if (edt_FKFNSRSBH->text().trimmed().isEmpty()) return fail(QStringLiteral("付款方纳税人识别号不能为空！"));
    const QString recvCode = edt_SKFNSRSBH->text().trimmed();
    // The receiver ID may be empty; if given, it needs at least 15 characters, so a 14-character
    // ID is refused.
    if (!recvCode.isEmpty() && recvCode.size() < 15) return fail(QStringLiteral("收款方纳税人识别号必须是15位以上！"));
    if (edt_SKFMC->text().trimmed().isEmpty()) return fail(QStringLiteral("收款方名称不能为空！"));
    if (edt_HYFL->currentText().trimmed().isEmpty()) return fail(QStringLiteral("行业分类不能为空！"));
    // Digits with an optional one or two decimals: "12", "12.5" and "12.50" pass; "12.", ".5",
    // "1.234" and "-1" fail. Empty amounts are allowed here.
    static const QRegularExpression amountFormat(QStringLiteral("^[0-9]+(\\.[0-9]{1,2})?$"));
    auto badAmount = [](const QString &a) { return !a.isEmpty() && !amountFormat.match(a).hasMatch(); };
    for (int r = 0; r < tgSubItem->rowCount(); ++r) {
        const QString cls = cell(tgSubItem, r, 1).trimmed(), item = cell(tgSubItem, r, 2).trimmed(),
                      amount = cell(tgSubItem, r, 3).trimmed();
        const QString prefix = QStringLiteral("结算项目第") + QString::number(r + 1) + QStringLiteral("行: ");
        // A settlement row that has any of type, text or amount needs both type and text; a row
        // with all three empty is skipped.
        if (cls.isEmpty() && (!item.isEmpty() || !amount.isEmpty())) return fail(prefix + QStringLiteral("项目分类不能为空！"));
        if (item.isEmpty() && (!cls.isEmpty() || !amount.isEmpty())) return fail(prefix + QStringLiteral("结算项目不能为空！"));
        if (badAmount(amount)) return fail(prefix + QStringLiteral("金额格式不对,应为两位小数！"));
    }
    for (int r = 0; r < tsGrid1->rowCount(); ++r) {
        const QString item = cell(tsGrid1, r, 1).trimmed(), amount = cell(tsGrid1, r, 2).trimmed();
        const QString prefix = QStringLiteral("代收代付项目第") + QString::number(r + 1) + QStringLiteral("行: ");
        // A collected item with no amount is allowed and saved as 0 by rowsOf; an amount with no
        // item is refused.
        if (item.isEmpty() && !amount.isEmpty()) return fail(prefix + QStringLiteral("代收代付项目不能为空！"));
        if (badAmount(amount)) return fail(prefix + QStringLiteral("金额格式不对,应为两位小数！"));
    }
    const QString total = edt_HJJEXX->text().mid(1);
    // A total of zero is refused, so at least one counted row must have an amount above 0.
    if (total.isEmpty() || Money::fromString(total) == Money{}) return fail(QStringLiteral("金额不能为空！"));
    if (edt_ZGSWJG->text().isEmpty()) return fail(QStringLiteral("主管税务机关代码不能为空！"));
    if (edt_ZGSWJGMC->text().isEmpty()) return fail(QStringLiteral("主管税务机关名称不能为空！"));
    if (edt_KPR->text().isEmpty()) return fail(QStringLiteral("开票人不能为空！"));
    return true;
}

// Rebuilds Record from the form after the checks pass. A new invoice gets its key here, which can
// hit the database and throw; btnSaveClick catches that.
void Tfm_FPDK_EDIT::PSetValue() {
    common::TCN_UPINVOICEINFODK &r = Record;
    TInvoiceCommonClass::Cls_UPINVOICEINFODK_Entry(&r);
    const QDateTime now = TInvoiceCommonClass::now();
    r.CULD_FILECODE = Mode == 1 ? FileCode : TInvoiceCommonClass::fGetKey_ID(InvoiceTrans->Connection(),
                                                                             QStringLiteral("CULD_FILECODE"));
    r.CUL_INVOICEDATE = edt_KPRQ->date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                        edt_KPSJ->time().toString(QStringLiteral("HH:mm:ss"));
    r.ZIC_INVOICECODE = edt_FPDM->text().trimmed();
    r.CUL_STARTNUM = edt_FPHM->text().trimmed();
    r.CUL_BANKCODE = edt_SKM->text();
    r.CUL_PAYNAME = edt_FKFMC->text();
    r.CUL_PAYCODE = edt_FKFNSRSBH->text();
    r.CUL_MONEYTYPE = QStringLiteral("156");
    r.CUL_EXCHANGERATE = QStringLiteral("1");
    r.CUL_RECVNAME = edt_SKFMC->text();
    r.CUL_RECVCODE = edt_SKFNSRSBH->text();
    r.CUL_INVOICETYPE = QStringLiteral("3");
    const int trade = edt_HYFL->currentIndex();
    // The trade code is taken from edt_HYFLDM by the combo index, so the stored value is the code,
    // not its display name.
    r.CUL_TID = trade >= 0 && trade < edt_HYFLDM.size() ? edt_HYFLDM[trade] : QString();
    r.CUL_MEMO = edt_BZH->text();
    r.CUL_INVOICEUSER = edt_KPR->text();
    r.CUL_TOTALRMB = edt_JSSUM->text();
    r.CUL_REPLACETOTALRMB = edt_DDSUM->text();
    r.CUL_TOTALFORGMONEY = QStringLiteral("0");
    r.CUL_REPLACETOTALFORGMONEY = QStringLiteral("0");
    r.CUL_MANAID = edt_ZGSWJG->text();
    r.CUL_OTPID = UserRight ? UserRight->USERID : QString();
    r.CUL_OTPNAME = UserRight ? UserRight->USERNAME : QString();
    r.CUL_OPTDATE = now.toString(QStringLiteral("yyyy-MM-dd"));
    r.CUL_TICKETTYPE = QString::number(std::max(0, cmb_PJZL->currentIndex()));
    // The total without its leading ￥.
    r.CUL_SUMRMB = edt_HJJEXX->text().mid(1);
    r.CUL_SUMFORGMONEY = QStringLiteral("0");
    // Without lock data, CUL_CURRENTUNLOCKDATE keeps the value set by the entry reset.
    if (InvoiceTrans->LockInvoice) {
        r.CUL_CURRENTUNLOCKDATE = common::batchStamp(InvoiceTrans->LockInvoice->CUL_CURRENTUNLOCKDATE);
    }
    r.ZBTAX_DATE = stamp(now);
    r.CUL_MANANAME = edt_ZGSWJGMC->text();
}

// Turns a grid into save rows, skipping any row whose first column reads empty. Settlement rows
// take code, text and amount from columns 4, 2 and 3; collected rows take text and amount from 1
// and 2. An empty amount becomes "0".
std::vector<DeductionItem> Tfm_FPDK_EDIT::rowsOf(QTableWidget *grid, bool settlement) const {
    std::vector<DeductionItem> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (cell(grid, r, 1).isEmpty()) continue;
        const QString amount = (settlement ? cell(grid, r, 3) : cell(grid, r, 2)).trimmed();
        // The index is the 1-based grid row, so rows 1 and 3 filled with row 2 empty are saved
        // with indexes 1 and 3.
        rows.push_back({settlement ? cell(grid, r, 4) : QString(), settlement ? cell(grid, r, 2) : cell(grid, r, 1),
                        amount.isEmpty() ? QStringLiteral("0") : amount, r + 1});
    }
    return rows;
}

// Mode 1 passes FileCode so save deletes the old rows before writing; returns false after
// reporting an error.
bool Tfm_FPDK_EDIT::SaveInvoice() {
    try {
        DeductionStore(InvoiceTrans->Connection())
            .save(Record, rowsOf(tgSubItem, true), rowsOf(tsGrid1, false), Mode == 1 ? FileCode : QString());
        return true;
    } catch (const db::Error &e) {
        // Rolled back: the operator's words and the cause, never the statement or the database's text.
        ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
        return false;
    }
}

// Only lock status "1" is refused here, unlike the list's unlocked(), which requires "2".
void Tfm_FPDK_EDIT::btnSaveClick() {
    if (InvoiceTrans->LockInvoice && InvoiceTrans->LockInvoice->CNLI_UNLOCKSTATUS == QLatin1String("1"))
        return ui::dialogs().warn(QStringLiteral("客户端已锁定，不能开票！"), ui::titleSystemMessage());
    // Re-totals before checking, so the totals that are checked and stored come from the grids'
    // current contents.
    SumValue();
    try {
        if (!fcheckInfo()) return;
        PSetValue();
    } catch (const db::Error &e) {
        return ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    if (!SaveInvoice()) return;
    // The input is marked as saved before the dialog closes; after accept, the caller queries the
    // list again.
    ui::unsavedInputOf(this).saved();
    ui::dialogs().warn(Mode == 1 ? QStringLiteral("修改成功！") : QStringLiteral("保存成功！"), ui::titleSystemMessage());
    InvoiceTrans->refreshAfterChange();
    accept();
}

}  // namespace qx::invoice
