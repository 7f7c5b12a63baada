/*
 * Lists invoices fetched from the bureau with an A132 message, one page at a time. OnlinePaging
 * does the page arithmetic, sendOnline runs one exchange and classifies it as Done, Refused or
 * SendFailed, and makeA132 builds the request from an OnlineInvoiceFilter. fetchInvoices joins
 * these steps and copies the answer's records and head. OnlinePageBar turns its buttons and its
 * typed page into a number passed to onPage. The list form sets onPage to queryPage, which writes
 * the page into the edit and calls QryList, which fetches and then refills the grid and the page
 * total in refreshList. filling_ keeps the itemChanged handler quiet while code writes cells.
 */
#include "qx/realty/RealOnlineList.h"

#include "qx/common/ExchangeMessages.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/TickGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace qx::realty {

using common::TCN_UPINVOICEINFO;
using common::TInvoiceCommonClass;

// ---------------------------------------------------------------- paging

int OnlinePaging::pageTotal(const QString &rowCount, const QString &pageRows) {
    // Ceiling division of the row count by the page size. For example, "45" rows at "20" per page
    // give (45+19)/20 = 3, and "40" gives 2. A text that is not a number, or a zero or negative
    // value on either side, gives 0 pages.
    bool okRows = false, okSize = false;
    const qint64 rows = rowCount.trimmed().toLongLong(&okRows);
    const qint64 size = pageRows.trimmed().toLongLong(&okSize);
    if (!okSize || size <= 0 || !okRows || rows <= 0) return 0;
    return int((rows + size - 1) / size);
}

// A page of 0 or less goes to 1, and a page beyond the total is pulled back to the total.
// Otherwise the result is one page back, so previous(3,5) is 2 and previous(9,5) is 5.
int OnlinePaging::previous(int page, int total) {
    if (page <= 0) return 1;
    return page > total ? total : page - 1;
}

// Same bounds as previous, but one page forward: next(2,5) is 3 and next(7,5) is 5.
int OnlinePaging::next(int page, int total) {
    if (page <= 0) return 1;
    return page > total ? total : page + 1;
}

// Clamps a typed page: typed(0,5) is 1, typed(8,5) is 5 and typed(3,5) is 3.
int OnlinePaging::typed(int page, int total) {
    if (page <= 0) return 1;
    return page > total ? total : page;
}

// ---------------------------------------------------------------- one exchange

QString OnlineExchange::failureText() const {
    // A Done exchange has no failure text. A send failure is prefixed with the fetch-failed label,
    // and a refusal shows the bureau's message as it came.
    switch (status) {
    case SendFailed: return QStringLiteral("获取报文信息失败:") + error;
    case Refused: return message;
    case Done: break;
    }
    return {};
}

// initData runs before Send, and Send fills code, message and error. A false return from Send, or
// any std::exception from either step, gives SendFailed. An exception's text goes through
// db::failureText with a database-error fallback. Otherwise the status depends only on whether the
// code equals ExchangeSuccess.
OnlineExchange sendOnline(common::TSendReport &request) {
    OnlineExchange out;
    try {
        request.initData();
        if (!request.Send(out.code, out.message, out.error)) {
            out.status = OnlineExchange::SendFailed;
            return out;
        }
    } catch (const std::exception &e) {
        out.status = OnlineExchange::SendFailed;
        out.error = db::failureText(e, QStringLiteral("数据库异常错误！"));
        return out;
    }
    out.status = out.code == common::ExchangeSuccess ? OnlineExchange::Done : OnlineExchange::Refused;
    return out;
}

// The factory returns a BaseReport. When it is not an A132, null is returned and made frees the
// object. release() comes before the typed unique_ptr takes the object, so the object has a single
// owner. The head asks for the given page with the message's default page size. PageCount and
// RowCount are sent as "0", and the answer's head carries the real counts.
std::unique_ptr<common::TReport_A132> makeA132(common::TInvoiceTrans *trans, const OnlineInvoiceFilter &f,
                                               int page) {
    std::unique_ptr<common::BaseReport> made = common::T_ReportFactory::GetReport(QStringLiteral("A132"), trans);
    auto *typed = dynamic_cast<common::TReport_A132 *>(made.get());
    if (!typed) return nullptr;
    made.release();
    std::unique_ptr<common::TReport_A132> r(typed);
    r->QueryType = f.queryType;
    r->InvoiceDateFrom = f.dateFrom;
    r->InvoiceDateTo = f.dateTo;
    r->InvoiceCode = f.invoiceCode;
    r->NumberFrom = f.numberFrom;
    r->NumberTo = f.numberTo;
    r->InvoiceUser = f.invoiceUser;
    r->InvoiceType = f.invoiceType;
    r->SumCompareType = f.compareType;
    r->Sum = f.sum;
    r->ContractNo = f.contractNo;
    r->ProjectId = f.projectId;
    r->DoorId = f.doorId;
    r->LicenseNo = f.licenseNo;
    r->Head().CurrentPage = QString::number(page);
    r->Head().PageCount = QStringLiteral("0");
    r->Head().PageRows = r->DefaultPageSize();
    r->Head().RowCount = QStringLiteral("0");
    return r;
}

// Returns false silently when no request could be made, and with a dialog when the exchange was
// not Done. records and head are changed only on success. Each record is copied out, because
// message and its answer are freed when this returns.
bool fetchInvoices(common::TInvoiceTrans *trans, const OnlineInvoiceFilter &filter, int page,
                   std::vector<TCN_UPINVOICEINFO> &records, common::THeadNode &head) {
    std::unique_ptr<common::TReport_A132> message = makeA132(trans, filter, page);
    if (!message) return false;
    const OnlineExchange sent = sendOnline(*message);
    if (!sent.done()) {
        ui::dialogs().showMessage(sent.failureText());
        return false;
    }
    records.clear();
    for (const TCN_UPINVOICEINFO *r : message->Answer()->ResultList().As<TCN_UPINVOICEINFO>()) records.push_back(*r);
    head = message->Answer()->Head();
    return true;
}

// ---------------------------------------------------------------- the page bar

OnlinePageBar::OnlinePageBar(QWidget *parent) : QWidget(parent) {
    // Each of the four buttons and Return in the page edit turn into a page number through the
    // handlers below.
    ui::fillPageBar(this, btn_first, btn_Last, edt_CurNum, lbTotal, btn_Next, btn_End);
    connect(btn_first, &QPushButton::clicked, this, [this] { first(); });
    connect(btn_Last, &QPushButton::clicked, this, [this] { previous(); });
    connect(btn_Next, &QPushButton::clicked, this, [this] { next(); });
    connect(btn_End, &QPushButton::clicked, this, [this] { last(); });
    connect(edt_CurNum, &QLineEdit::returnPressed, this, [this] { typed(Qt::Key_Return); });
}

// QString::toInt gives 0 for a text that is not a number, so an empty edit or label reads as page
// 0.
int OnlinePageBar::currentPage() const { return edt_CurNum->text().trimmed().toInt(); }
int OnlinePageBar::pageTotal() const { return lbTotal->text().trimmed().toInt(); }

void OnlinePageBar::disableAll() {
    for (QPushButton *b : {btn_first, btn_Last, btn_Next, btn_End}) b->setEnabled(false);
}

// First and previous are enabled only past page 1, and next and last only while the page differs
// from the total. For example, page 3 of 3 enables first and previous only. Page 0 of 0, the empty
// list, enables nothing.
void OnlinePageBar::applyPage() {
    const int page = currentPage();
    btn_first->setEnabled(page > 1);
    btn_Last->setEnabled(page > 1);
    btn_Next->setEnabled(page != pageTotal());
    btn_End->setEnabled(page != pageTotal());
}

// Each move does nothing until onPage is set; the list form sets it in its constructor.
void OnlinePageBar::first() {
    if (onPage) onPage(1);
}
void OnlinePageBar::previous() {
    if (onPage) onPage(OnlinePaging::previous(currentPage(), pageTotal()));
}
void OnlinePageBar::next() {
    if (onPage) onPage(OnlinePaging::next(currentPage(), pageTotal()));
}
void OnlinePageBar::last() {
    if (onPage) onPage(pageTotal());
}
// Accepts Qt's Return and Enter keys and the raw carriage-return code 13.
void OnlinePageBar::typed(int key) {
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == 13) && onPage)
        onPage(OnlinePaging::typed(currentPage(), pageTotal()));
}

// ---------------------------------------------------------------- the list

namespace {

// col is the 1-based grid column, heading is its UTF-8 title, and hidden keeps a filled column out
// of view.
struct ListColumn {
    int col;
    const char *heading;
    bool hidden;
};
// A column that is not listed here gets no heading and is hidden by the constructor. Columns 4 and
// 44 are filled by rowTexts but kept hidden.
constexpr ListColumn kColumns[] = {
    {1, "选择", false},
    {3, "开票日期", false},
    {4, "发票编号", true},
    {5, "发票代码", false},
    {6, "发票号码", false},
    {8, "付款方名称", false},
    {11, "付款方纳税人识别号", false},
    {17, "开票人", false},
    {37, "合计金额(人民币)", false},
    {44, "模板类型", true},
    {45, "合同号", false},
    {46, "楼牌号", false},
};

// Linear search; returns nullptr for a column that is not listed.
const ListColumn *columnOf(int col) {
    for (const ListColumn &c : kColumns)
        if (c.col == col) return &c;
    return nullptr;
}

// The texts of one record's row, by column.
std::vector<std::pair<int, QString>> rowTexts(const TCN_UPINVOICEINFO &r) {
    // Reads Items.front(), so the record must have at least one item. refreshList checks that
    // before calling. The contract number and door id come from the first item only.
    const common::TCN_UPINVOICEINFO_ITEM &first = r.Items.front();
    return {{3, r.CUL_INVOICEDATE},  {4, r.ZBI_INVOICECODE},      {5, r.ZIC_INVOICECODE},
            {6, r.CUL_STARTNUM},     {8, r.CUL_PAYNAME},          {11, r.CUL_PAYCODE},
            {17, r.CUL_INVOICEUSERNAME}, {37, r.CUL_TOTALRMB},    {44, r.CUL_MODELTYPE},
            {45, first.RRIRH_CONTRACTNO}, {46, first.RRIRH_DOORID}};
}

}  // namespace

// Heading source passed to ui::setUpListGrid; an empty text for a column that is not listed.
QString onlineListHeading(int col) {
    const ListColumn *c = columnOf(col);
    return c ? QString::fromUtf8(c->heading) : QString();
}

// Builds a filter row with length limits of 12 for the code and 8 for the number. A maxLength of 0
// leaves an edit unlimited. It also builds the page bar, the action and exit buttons, and the
// grid, and finally disables the action button until a page with records is listed.
Tfm_InvoiceBaseQueryList::Tfm_InvoiceBaseQueryList(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                   common::TUserRight *userRight)
    : Tfm_InvoiceBaseMgr(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("发票基本查询界面"));

    auto *filter = new QHBoxLayout(RzPanel1);
    auto edit = [&](const QString &label, int maxLength) {
        filter->addWidget(new QLabel(label, RzPanel1));
        auto *e = new QLineEdit(RzPanel1);
        if (maxLength > 0) e->setMaxLength(maxLength);
        filter->addWidget(e);
        return e;
    };
    edt_ZIC_INVOICECODE = edit(QStringLiteral("发票代码："), 12);
    edt_CUL_STARTNUM = edit(QStringLiteral("发票号码："), 8);
    edt_RRIRH_DOORID = edit(QStringLiteral("不动产楼牌号："), 0);
    edt_RRIRH_CONTRACTNO = edit(QStringLiteral("合同号："), 0);
    btn_Qry = new QPushButton(QStringLiteral("查询"), RzPanel1);
    filter->addWidget(btn_Qry);
    filter->addStretch(1);

    pageBar = new OnlinePageBar(RzPanel5);
    // Must run before any use of edt_CurNum, lbTotal or the page buttons in this class, since
    // FormInit, queryPage and refreshList all go through them.
    static_cast<invoice::ListPageBar &>(*this) = *pageBar;  // its controls under their names
    pageBar->onPage = [this](int page) { queryPage(page); };
    static_cast<QVBoxLayout *>(RzPanel5->layout())->addWidget(pageBar);

    RzPanel3->setLayout(
        ui::buttonBar(RzPanel3, {{QStringLiteral("操作"), &btn_DOIT}, {QStringLiteral("退出"), &btn_close}}));

    // Column numbers here are 1-based, while the grid index is col - 1.
    ui::setUpListGrid(*tgBB, ColumnCount, onlineListHeading);
    for (int col = 1; col <= ColumnCount; ++col) {
        const ListColumn *c = columnOf(col);
        tgBB->setColumnHidden(col - 1, !c || c->hidden);
    }

    connect(btn_Qry, &QPushButton::clicked, this, [this] { btn_QryClick(); });
    connect(btn_DOIT, &QPushButton::clicked, this, [this] { btn_DOITClick(); });
    connect(btn_close, &QPushButton::clicked, this, [this] { close(); });
    // itemChanged also fires for cells set by code, so filling_ screens those out. Only a change
    // in grid column 0, the tick column, reaches the single-selection rule.
    connect(tgBB, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!filling_ && item && item->column() == 0) tgBBCellEdit(colSelect, item->row());
    });
    SetNullState();
}

// Resets to the empty state: no rows, no records, a disabled page bar, page and total shown as
// "0", and the action button off.
void Tfm_InvoiceBaseQueryList::FormInit() {
    filling_ = true;
    tgBB->setRowCount(0);
    filling_ = false;
    Invoices.clear();
    pageBar->disableAll();
    edt_CurNum->setText(QStringLiteral("0"));
    lbTotal->setText(QStringLiteral("0"));
    SetNullState();
}

void Tfm_InvoiceBaseQueryList::SetNullState() { btn_DOIT->setEnabled(false); }
void Tfm_InvoiceBaseQueryList::SetUnNullState() { btn_DOIT->setEnabled(true); }

void Tfm_InvoiceBaseQueryList::SetPage() { pageBar->applyPage(); }

int Tfm_InvoiceBaseQueryList::currentPage() const { return pageBar->currentPage(); }
int Tfm_InvoiceBaseQueryList::pageTotal() const { return pageBar->pageTotal(); }

// Uses the tmp_ values captured by the last query click, not the live edits. Paging therefore
// keeps the filter of that query even if the edits were changed since. The page comes from the
// page edit. On a failed fetch the grid and Invoices are left as they were.
void Tfm_InvoiceBaseQueryList::QryList() {
    // The list covers the invoices issued from the first day of the current month until now.
    const QDateTime now = TInvoiceCommonClass::now();
    OnlineInvoiceFilter f;
    f.queryType = QueryType;
    f.invoiceCode = tmp_InvoiceCode;
    f.numberFrom = tmp_InvoiceNo;
    f.doorId = tmp_DoorId;
    f.contractNo = tmp_ContractNo;
    f.dateFrom = common::TReport_A132::firstDateBound(QDate(now.date().year(), now.date().month(), 1));
    f.dateTo = common::TReport_A132::lastDateBound(now);
    std::vector<TCN_UPINVOICEINFO> records;
    common::THeadNode head;
    if (fetchInvoices(InvoiceTrans, f, currentPage(), records, head)) refreshList(head, records);
}

// Invoices keeps every fetched record in answer order, and grid row i shows Invoices[i]. A record
// without items stops the fill early. In that case the action button, the page total and the page
// buttons are not updated, so the bar stays as queryPage left it, disabled.
void Tfm_InvoiceBaseQueryList::refreshList(const common::THeadNode &head, const std::vector<TCN_UPINVOICEINFO> &records) {
    filling_ = true;
    tgBB->setRowCount(0);
    filling_ = false;
    SetNullState();
    Invoices = records;
    // With no records the page reads 0, and a head RowCount of 0 gives a total of 0, so applyPage
    // enables no button.
    if (records.empty()) edt_CurNum->setText(QStringLiteral("0"));
    for (const TCN_UPINVOICEINFO &r : records) {
        if (r.Items.empty()) {
            // The reversal and void forms need the first item: a record without one ends the list.
            ui::dialogs().showMessage(QStringLiteral("发票代码为:") + r.ZIC_INVOICECODE + QStringLiteral(" 发票号码为:") +
                                      r.CUL_STARTNUM + QStringLiteral("没有项目明细,数据错误"));
            return;
        }
        filling_ = true;
        const int row = tgBB->rowCount();
        tgBB->insertRow(row);
        auto *tick = new QTableWidgetItem();
        // Only the tick cell is user-checkable. The text cells below lack ItemIsEditable and so
        // are read-only.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(Qt::Unchecked);
        tgBB->setItem(row, 0, tick);
        for (const auto &[col, text] : rowTexts(r)) {
            auto *item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            tgBB->setItem(row, col - 1, item);
        }
        filling_ = false;
    }
    if (!records.empty()) SetUnNullState();
    // For example, a head with RowCount "45" and PageRows "20" shows a total of 3.
    lbTotal->setText(QString::number(OnlinePaging::pageTotal(head.RowCount, head.PageRows)));
    SetPage();
}

// The bar is disabled before the synchronous fetch. It is enabled again only by SetPage in
// refreshList after a page has been listed.
void Tfm_InvoiceBaseQueryList::queryPage(int page) {
    pageBar->disableAll();
    edt_CurNum->setText(QString::number(page));
    QryList();
}

// Captures the trimmed filters for later paging and always starts at page 1. Query and close stay
// disabled until the fetch returns.
void Tfm_InvoiceBaseQueryList::btn_QryClick() {
    btn_Qry->setEnabled(false);
    btn_close->setEnabled(false);
    tmp_InvoiceCode = edt_ZIC_INVOICECODE->text().trimmed();
    tmp_InvoiceNo = edt_CUL_STARTNUM->text().trimmed();
    tmp_DoorId = edt_RRIRH_DOORID->text().trimmed();
    tmp_ContractNo = edt_RRIRH_CONTRACTNO->text().trimmed();
    queryPage(1);
    btn_Qry->setEnabled(true);
    btn_close->setEnabled(true);
}

// These handlers only forward to the page bar, which computes the target page and calls queryPage.
void Tfm_InvoiceBaseQueryList::btn_firstClick() { pageBar->first(); }
void Tfm_InvoiceBaseQueryList::btn_LastClick() { pageBar->previous(); }
void Tfm_InvoiceBaseQueryList::btn_NextClick() { pageBar->next(); }
void Tfm_InvoiceBaseQueryList::btn_EndClick() { pageBar->last(); }
void Tfm_InvoiceBaseQueryList::edt_CurNumKeyDown(int key) { pageBar->typed(key); }

// Keeps at most one row ticked: ticking a row clears every other row, while unticking changes
// nothing. For example, ticking row 2 while row 0 is ticked clears row 0. filling_ keeps the
// resulting itemChanged signals from re-entering here.
void Tfm_InvoiceBaseQueryList::tgBBCellEdit(int col, int row) {
    if (col != colSelect || !isSelected(row)) return;
    filling_ = true;
    for (int other = 0; other < rowCount(); ++other)
        if (other != row) setSelected(other, false);
    filling_ = false;
}

int Tfm_InvoiceBaseQueryList::rowCount() const { return tgBB->rowCount(); }

QString Tfm_InvoiceBaseQueryList::cellText(int row, int col) const { return ui::tickGridText(*tgBB, row, col); }
bool Tfm_InvoiceBaseQueryList::isSelected(int row) const { return ui::isTicked(*tgBB, row); }
void Tfm_InvoiceBaseQueryList::setSelected(int row, bool selected) { ui::setTicked(*tgBB, row, selected); }

}  // namespace qx::realty
