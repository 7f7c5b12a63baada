/*
 * Builds the window frame and list machinery shared by the stored-invoice lists.
 * Tfm_InvoiceBaseMgr lays out a title panel, filter panel, grid panel and button panel, and runs
 * FormCreate once on the first show. Tfm_InvoiceListParent adds code and number filters, a paging
 * bar and a 44-column tick grid over CN_UPINVOICEINFO. A query builds a condition string with
 * named parameters, opens a keyset pager on it and fills one page at a time. The total is counted
 * in small steps on a zero-delay timer while the window stays usable. Subclasses fill in the
 * query, action and extra-condition hooks.
 */
#include "qx/invoice/InvoiceList.h"

#include "qx/db/KeysetPager.h"
#include "qx/ui/AreaWindow.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceRecords.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/TickGrid.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// The 43 columns of CN_UPINVOICEINFO in table order and the headings the lists show them under.
struct ListColumn {
    const char *name;
    const char *heading;
};
// Entry i feeds grid column i + 2: column 2 shows CUL_FILECODE and column 44 shows CUL_MODELTYPE.
constexpr ListColumn kColumns[] = {
    {"CUL_FILECODE", "主键"},
    {"CUL_INVOICEDATE", "开票日期"},
    {"ZBI_INVOICECODE", "发票编号"},
    {"ZIC_INVOICECODE", "发票代码"},
    {"CUL_STARTNUM", "发票号码"},
    {"CUL_BANKCODE", "税控码"},
    {"CUL_PAYNAME", "付款方名称"},
    {"CUL_MONEYTYPE", "币种"},
    {"CUL_EXCHANGERATE", "汇率"},
    {"CUL_PAYCODE", "付款方纳税人识别号"},
    {"CUL_RECVNAME", "收款方名称"},
    {"CUL_RECVCODE", "收款方纳税人识别号"},
    {"CUL_INVOICETYPE", "发票类别"},
    {"CUL_TID", "行业分类"},
    {"CUL_MEMO", "备注"},
    {"CUL_INVOICEUSER", "开票人"},
    {"CUL_TOTALRMB", "结算项目金额小计(人民币)"},
    {"CUL_REPLACETOTALRMB", "代垫项目金额小计(人民币)"},
    {"CUL_TOTALFORGMONEY", "结算项目金额小计(外币)"},
    {"CUL_REPLACETOTALFORGMONEY", "代垫项目金额小计(外币)"},
    {"CUL_IFRECVSOURINVOICE", "是否收回原票"},
    {"CUL_INVOICESTATE", "发票状态"},
    {"CUL_IFPATCHINVOICE", "是否存根联补录"},
    {"CUL_SOURINVOICECODE", "原发票代码"},
    {"CUL_SOURSTARTNUM", "原发票号码"},
    {"CUL_BLANKOUTUSER", "作废人"},
    {"CUL_BLANKOUTDATE", "作废日期"},
    {"CUL_FREIGHTBATCH", "船名/航次/航班/车次"},
    {"CUL_ARRIVELEAVEDATE", "到离港日期"},
    {"CUL_BILLNO", "提单号"},
    {"CUL_STARTADDRESS", "起运地"},
    {"CUL_UNLOADADDRESS", "卸货港"},
    {"CUL_TARGETADDRESS", "到达地"},
    {"CUL_PAYBANK", "付款方开户银行"},
    {"CUL_PAYACCOUNT", "付款方开户银行帐号"},
    {"CUL_SUMRMB", "合计金额(人民币)"},
    {"CUL_SUMFORGMONEY", "合计金额(外币)"},
    {"CUL_CURRENTUNLOCKDATE", "本次解锁批次"},
    {"CUL_IFEXCEPTION", "是否异常税控写盘"},
    {"CUL_INVOICEUSERNAME", "开票人姓名"},
    {"CUL_BLANKOUTUSERNAME", "作废人姓名"},
    {"ZBTAX_DATE", "操作时间"},
    {"CUL_MODELTYPE", "模板类型"},
};
// One grid column more than the table: grid column 1 holds the tick box.
static_assert(std::size(kColumns) == Tfm_InvoiceListParent::ColumnCount - 1);

// Grid columns shown as date-times and as currency amounts.
bool isDateColumn(int col) { return col == 3 || col == 28 || col == 30 || col == 43; }
// Grid columns 18 to 21 are the four subtotals and 37 and 38 the two sums; the date columns above
// are 3, 28, 30 and 43 (invoice, voiding, arrival and operation dates).
bool isAmountColumn(int col) { return (col >= 18 && col <= 21) || col == 37 || col == 38; }


// A stored date or date-time as the lists show it: the day alone when there is no time of day.
QString dateTimeText(const QString &stored) {
    const QDateTime dt = TInvoiceCommonClass::StrToDateTimeX(stored.trimmed());
    // Text that does not read as a date-time is shown as stored.
    if (!dt.isValid()) return stored;
    // A stored value at midnight shows the day alone; any other time shows the full date-time.
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString amountText(const QVariant &v) {
    // A null or blank amount shows an empty cell, not "0.00".
    if (v.isNull() || v.toString().trimmed().isEmpty()) return QString();
    // Amounts read in yuan and fen, as every amount of the forms does ("800.00", not "800").
    return common::Currency::fromVariant(v).toString(2);
}

// A LIKE pattern that finds `text` anywhere, with the pattern characters of the text escaped.
QString containsPattern(const QString &text) {
    QString escaped = text;
    // The backslash is escaped first so that the escapes added for % and _ are not doubled; "10_5"
    // becomes "%10\_5%".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Waits for a modal window to be hidden.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget *w, QEventLoop *loop) : w_(w), loop_(loop) { w->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override {
        // A hide caused by minimizing does not end the wait; returning false lets every event
        // reach the window as usual.
        if (o == w_ && e->type() == QEvent::Hide && !w_->isMinimized()) loop_->quit();
        return false;
    }

private:
    QWidget *w_;
    QEventLoop *loop_;
};

}  // namespace

// Grid column 1 is the tick column; a column outside 1 to ColumnCount has an empty heading.
QString invoiceListHeading(int col) {
    if (col == 1) return QStringLiteral("选择");
    if (col < 2 || col > Tfm_InvoiceListParent::ColumnCount) return {};
    return QString::fromUtf8(kColumns[col - 2].heading);
}

// Shows form as an application-modal window and waits in a nested loop until it is hidden or
// destroyed, then returns the value at result. A form destroyed during the wait gives mrNone, and
// result is not read.
int ExecModalForm(QWidget *form, const int *result) {
    QPointer<QWidget> guard(form);
    const bool freeOnClose = form->testAttribute(Qt::WA_DeleteOnClose);
    // Delete-on-close is held off during the wait so that closing only hides the form and result
    // can still be read; the old setting is honoured afterwards through deleteLater.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    HideWatcher watcher(form, &loop);
    form->show();
    // A form that closed itself while being shown skips the loop entirely.
    if (guard && form->isVisible()) loop.exec(QEventLoop::DialogExec);
    if (!guard) return mrNone;
    // Read before the form is hidden or queued for deletion, since result may live in the form.
    const int answer = *result;
    form->removeEventFilter(&watcher);
    form->hide();
    form->setWindowModality(Qt::NonModal);
    if (freeOnClose) form->deleteLater();
    return answer;
}

// ---------------------------------------------------------------- Tfm_InvoiceBaseMgr

Tfm_InvoiceBaseMgr::Tfm_InvoiceBaseMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                       common::TUserRight *userRight)
    : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    ui::keepsNoInput(this, "a list: what is typed picks what it shows, its buttons act at once");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("基本管理"));
    resize(696, 480);
    // Centered first so the window has a sensible place when restored from the maximized state set
    // next.
    if (const QScreen *screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    setWindowState(Qt::WindowMaximized);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    RzPageControl1 = new QTabWidget(this);
    // One page only, so its tab bar is never shown.
    RzPageControl1->tabBar()->hide();
    TabSheet2 = new QWidget(RzPageControl1);
    RzPageControl1->addTab(TabSheet2, QString());
    auto *tabLayout = new QVBoxLayout(TabSheet2);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    RzPanel4 = new QWidget(TabSheet2);
    tabLayout->addWidget(RzPanel4);
    auto *panel = new QVBoxLayout(RzPanel4);
    panel->setContentsMargins(4, 4, 4, 4);

    RzPanel2 = new QLabel(RzPanel4);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    QFont f = RzPanel2->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    RzPanel2->setFont(f);
    RzPanel2->setMargin(6);
    RzPanel2->setFrameShape(QFrame::StyledPanel);
    panel->addWidget(RzPanel2);
    RzPanel1 = new QWidget(RzPanel4);
    panel->addWidget(RzPanel1);
    // The filters pick what the list shows; its ticks pick the rows its buttons act on.
    ui::notInput(RzPanel1);
    RzPanel5 = new QWidget(RzPanel4);
    auto *gridLayout = new QVBoxLayout(RzPanel5);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    tgBB = new QTableWidget(RzPanel5);
    tgBB->setObjectName(QStringLiteral("tgBB"));
    ui::notInput(tgBB);
    gridLayout->addWidget(tgBB);
    panel->addWidget(RzPanel5, 1);
    RzPanel3 = new QWidget(RzPanel4);
    // Its page number picks the page shown; its buttons act at once.
    ui::notInput(RzPanel3);
    panel->addWidget(RzPanel3);
    outer->addWidget(RzPageControl1, 1);

    RzStatusBar1 = new QStatusBar(this);
    RzStatusPane1 = new QLabel(RzStatusBar1);
    RzStatusBar1->addWidget(RzStatusPane1);
    // The status bar and its pane start hidden.
    RzStatusBar1->hide();
    RzStatusPane1->hide();
    outer->addWidget(RzStatusBar1);
}

void Tfm_InvoiceBaseMgr::setTitle(const QString &title) {
    setWindowTitle(title);
    RzPanel2->setText(title);
}

// created_ is set before FormCreate runs, so a show that comes during FormCreate does not start it
// a second time.
void Tfm_InvoiceBaseMgr::ensureCreated() {
    if (created_) return;
    created_ = true;
    FormCreate();
}

// Sets delete-on-close again, so closing frees the window even if the attribute was cleared
// meanwhile, as ExecModalForm does while it waits.
void Tfm_InvoiceBaseMgr::FormClose() { setAttribute(Qt::WA_DeleteOnClose); }

void Tfm_InvoiceBaseMgr::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    ensureCreated();
}

void Tfm_InvoiceBaseMgr::closeEvent(QCloseEvent *event) {
    FormClose();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- Tfm_InvoiceListParent

Tfm_InvoiceListParent::Tfm_InvoiceListParent(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                             common::TUserRight *userRight)
    : Tfm_InvoiceBaseMgr(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("发票列表基类"));

    // Filter panel.
    auto *filter = new QHBoxLayout(RzPanel1);
    lbl_ZIC_INVOICECODE = new QLabel(QStringLiteral("发票代码："), RzPanel1);
    edt_ZIC_INVOICECODE = new QLineEdit(RzPanel1);
    // A code is at most 12 characters, a number at most 8, and a scanned bar code exactly 24,
    // which YWTM_CLICK splits into the first two.
    edt_ZIC_INVOICECODE->setMaxLength(12);
    lbl_CCI_INVOICENO = new QLabel(QStringLiteral("发票号码："), RzPanel1);
    edt_CCI_INVOICENO = new QLineEdit(RzPanel1);
    edt_CCI_INVOICENO->setMaxLength(8);
    lbl_YWTMSMQ = new QLabel(QStringLiteral("24位一维条码扫描区："), RzPanel1);
    edt_YWTMSMQ = new QLineEdit(RzPanel1);
    edt_YWTMSMQ->setMaxLength(24);
    // The scanned code picks the invoice shown, wherever a list places the box.
    ui::notInput(edt_YWTMSMQ);
    btn_YWTMSMCX = new QPushButton(QStringLiteral("24位一维条码查询"), RzPanel1);
    // Hidden: a scan is taken on Enter in the scan box instead.
    btn_YWTMSMCX->hide();
    btn_Qry = new QPushButton(QStringLiteral("查询"), RzPanel1);
    // The boxes keep room for a whole code and number.
    const QFontMetrics fm(edt_ZIC_INVOICECODE->font());
    // The 16 pixels leave room for the frame and margins around the digits.
    edt_ZIC_INVOICECODE->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("000000000000")) + 16);
    edt_CCI_INVOICENO->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00000000")) + 16);
    for (QWidget *w : std::initializer_list<QWidget *>{lbl_ZIC_INVOICECODE, edt_ZIC_INVOICECODE, lbl_CCI_INVOICENO,
                                                       edt_CCI_INVOICENO, lbl_YWTMSMQ, edt_YWTMSMQ, btn_YWTMSMCX,
                                                       btn_Qry})
        filter->addWidget(w);
    filter->addStretch(1);

    // Paging bar above the grid.
    rzpnl1 = new QWidget(RzPanel5);
    // The paging bar is inserted at index 0 of the grid panel, so it sits above the grid.
    ui::fillPageBar(rzpnl1, btn_first, btn_Last, edt_CurNum, lbTotal, btn_Next, btn_End);
    static_cast<QVBoxLayout *>(RzPanel5->layout())->insertWidget(0, rzpnl1);
    // A long list is counted a step at a time while the window waits for the operator.
    countTimer_ = new QTimer(this);
    // A zero-interval single-shot timer runs each count step after pending events; countStep
    // restarts it until the count is finished.
    countTimer_->setSingleShot(true);
    countTimer_->setInterval(0);
    connect(countTimer_, &QTimer::timeout, this, [this] { countStep(); });

    // Button panel.
    RzPanel3->setLayout(
        ui::buttonBar(RzPanel3, {{QStringLiteral("操作记录"), &btn_DOIT}, {QStringLiteral("退出"), &btn_close}}));

    // Grid: the tick column, then the 43 columns of the table.
    ui::setUpListGrid(*tgBB, ColumnCount, invoiceListHeading);
    // Fourteen table columns start hidden, among them the file code (2) and the model type (44).
    // Subclasses may call showColumns with their own set.
    tgBB->setSelectionMode(QAbstractItemView::SingleSelection);
    QList<int> shown;
    for (int col = 1; col <= ColumnCount; ++col) {
        const bool hidden = col == 2 || col == 7 || col == 9 || col == 10 || (col >= 12 && col <= 16) ||
                            (col >= 18 && col <= 28) || col == 44;
        if (!hidden) shown << col;
    }
    showColumns(shown);

    connect(btn_Qry, &QPushButton::clicked, this, [this] { btn_QryClick(); });
    connect(btn_DOIT, &QPushButton::clicked, this, [this] { btn_DOITClick(); });
    connect(btn_YWTMSMCX, &QPushButton::clicked, this, [this] { btn_YWTMSMCXClick(); });
    connect(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });
    connect(btn_first, &QPushButton::clicked, this, [this] { btn_firstClick(); });
    connect(btn_Last, &QPushButton::clicked, this, [this] { btn_LastClick(); });
    connect(btn_Next, &QPushButton::clicked, this, [this] { btn_NextClick(); });
    connect(btn_End, &QPushButton::clicked, this, [this] { btn_EndClick(); });
    connect(edt_YWTMSMQ, &QLineEdit::returnPressed, this, [this] { edt_YWTMSMQKeyDown(Qt::Key_Return); });
    connect(edt_CurNum, &QLineEdit::returnPressed, this, [this] { edt_CurNumKeyDown(Qt::Key_Return); });
    connect(edt_CurNum, &QLineEdit::editingFinished, this, [this] { edt_CurNumExit(); });
    connect(tgBB, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // filling_ keeps changes made by the code from reaching tgBBCellEdit. Only tick changes
        // pass, and they carry the 1-based grid column 1 and the row.
        if (!filling_ && item && item->column() == 0) tgBBCellEdit(1, item->row());
    });
    // The action button stays disabled until a page with rows is shown.
    SetNullState();
}

// The first query runs when the window is first shown; the base QRY_CLICK does nothing, so each
// list decides what to load.
void Tfm_InvoiceListParent::FormCreate() { QRY_CLICK(); }

QString Tfm_InvoiceListParent::currentUnlockDate() const {
    // Empty when there is no transaction or no lock record.
    if (!InvoiceTrans || !InvoiceTrans->LockInvoice) return {};
    return stampText(InvoiceTrans->LockInvoice->CUL_CURRENTUNLOCKDATE);
}

// True only when the template's file name is non-empty, passes isSafeFileName, joins onto the
// program's cll folder and names a regular file there. A database error is shown and counts as
// absent.
bool Tfm_InvoiceListParent::templateFilePresent(const QString &templateNo) {
    // A template that could not be read is not a template that does not exist.
    QString file;
    try {
        file = TInvoiceCommonClass::GetCellFileName(templateNo);
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
        return false;
    }
    const auto path = safeJoin(programPath(QStringLiteral("cll")), file);
    if (!file.isEmpty() && isSafeFileName(file) && path && QFileInfo(*path).isFile()) return true;
    ui::dialogs().warn(QStringLiteral("现在尚不存在此类模板！请联系所在分局"));
    return false;
}

// ---------------------------------------------------------------- condition and pages

void Tfm_InvoiceListParent::AddCase(const QString &text, const QVariantMap &params) {
    // Parameters are merged into tmp_caseParams; a key given again replaces the earlier value.
    tmp_casePStr += text;
    for (auto it = params.cbegin(); it != params.cend(); ++it) tmp_caseParams.insert(it.key(), it.value());
}

void Tfm_InvoiceListParent::AddHandWrittenCase(bool handWritten) {
    // ifnull makes an empty model type count as not hand-written rather than dropping the row.
    AddCase(handWritten ? QStringLiteral(" and t.CUL_MODELTYPE=:LIST_HANDWRITTEN")
                        : QStringLiteral(" and ifnull(t.CUL_MODELTYPE, '')<>:LIST_HANDWRITTEN"),
            {{QStringLiteral("LIST_HANDWRITTEN"), kHandWrittenTemplate}});
}

void Tfm_InvoiceListParent::CreateCaseStr() {
    // The "1=1" head lets every later piece begin with " and".
    tmp_casePStr = QStringLiteral("1=1  ");
    tmp_caseParams.clear();
    const QString code = tmp_ZIC_INVOICECODE.trimmed();
    // Matches the code anywhere in the column; the escape clause makes the backslashes of
    // containsPattern literal.
    if (!code.isEmpty())
        AddCase(QStringLiteral(" and t.ZIC_INVOICECODE like :FILTER_CODE escape '\\'"),
                {{QStringLiteral("FILTER_CODE"), containsPattern(code)}});
    const QString number = tmp_CCI_INVOICENO.trimmed();
    if (!number.isEmpty())
        AddCase(QStringLiteral(" and t.CUL_STARTNUM like :FILTER_NUMBER escape '\\'"),
                {{QStringLiteral("FILTER_NUMBER"), containsPattern(number)}});
    // Type and batch of the lock type; each list leaves out the hand-written invoices itself.
    const ListCondition lock = lockTypeCondition(tmp_locktype, tmp_CCI_CURRENTUNLOCKDATE, true);
    AddCase(lock.sql, lock.params);
    // SetAddCase runs last, so a list's own conditions follow the shared ones.
    SetAddCase();
}

std::unique_ptr<db::KeysetPager> Tfm_InvoiceListParent::openPager(db::Connection &conn, const QString &condition,
                                                                  const QVariantMap &params, int pageSize) {
    auto pager = std::make_unique<db::KeysetPager>(conn, QStringLiteral("CN_UPINVOICEINFO"),
                                                   QStringLiteral("CUL_FILECODE"), condition, params, pageSize);
    // The first OpeningRows rows are counted before the pager is handed back; the rest are counted
    // later by countStep.
    pager->countSome(OpeningRows);
    return pager;
}

// Builds the condition and opens a fresh pager for it, remembering the condition and parameters so
// refreshInvoicePage can reuse the pager. Background counting starts when the count is unfinished.
// The result is the number of pages counted so far, or -1 after a failure, in which case the list
// is emptied and the failure is shown.
int Tfm_InvoiceListParent::PageCount() {
    CreateCaseStr();
    // Reset before opening, so a failed open leaves no pager for an older condition.
    pager_.reset();
    try {
        pager_ = openPager(InvoiceTrans->Connection(), tmp_casePStr, tmp_caseParams, PageSize);
        pagerCase_ = tmp_casePStr;
        pagerParams_ = tmp_caseParams;
        if (!pager_->counted()) countTimer_->start();
        return pager_->pagesSoFar();
    } catch (const std::exception &e) {
        listUnread(e);
        return -1;
    }
}

// Empties the grid, stops any count, shows page 0 with a total of 0 and tells the operator why.
void Tfm_InvoiceListParent::listUnread(const std::exception &e) {
    pager_.reset();
    countTimer_->stop();
    filling_ = true;
    tgBB->setRowCount(0);
    filling_ = false;
    SetNullState();
    edt_CurNum->setText(QStringLiteral("0"));
    shownPage_ = 0;
    showTotal();
    sayListUnread(db::causeOf(e));
}

void sayListUnread(qx::WriteCause cause) { ui::dialogs().warn(qx::withCause(QStringLiteral("数据查询失败！"), cause)); }

bool Tfm_InvoiceListParent::counting() const { return pager_ && !pager_->counted(); }

// countSome returns false while rows remain to be counted, and the timer is started again for
// another step.
void Tfm_InvoiceListParent::countStep() {
    if (!counting()) return;
    try {
        if (!pager_->countSome(OpeningRows)) countTimer_->start();
    } catch (const std::exception &e) {
        return listUnread(e);
    }
    showTotal();
}

// While counting, the total carries a "+": 3 pages counted so far shows "3+". On an empty list
// (page 0) all four paging buttons are disabled.
void Tfm_InvoiceListParent::showTotal() {
    const int total = pager_ ? pager_->pagesSoFar() : 0;
    lbTotal->setText(QString::number(total) + (counting() ? QStringLiteral("+") : QString()));
    const int page = currentPage();
    btn_first->setEnabled(page > 1);
    btn_Last->setEnabled(page > 1);
    btn_Next->setEnabled(page < total || (counting() && page > 0));
    btn_End->setEnabled(page < total || (counting() && page > 0));
}

int Tfm_InvoiceListParent::GetPartRecord(db::Connection &conn, std::unique_ptr<db::Query> &query,
                                         const QString &table, const QString &key, const ListCondition &condition,
                                         int pageSize, int page) {
    // A page below 1 or a negative size reads nothing and answers 0.
    if (!(page > 0 && pageSize >= 0)) return 0;
    try {
        // Page size 0: every row of the condition, whatever page is asked for.
        query = db::KeysetPager::keptPage(conn, table, key, condition.sql, condition.params, pageSize,
                                          pageSize == 0 ? 1 : page);
        // The number of rows on the page, 0 when no query came back, or -1 on failure.
        return query ? query->rowCount() : 0;
    } catch (const std::exception &) {
        // caught: -1 answers that the page could not be read; the list says it
        return -1;
    }
}

// Stores the filters, recounts, and shows page 1, or page 0 when there is none.
void Tfm_InvoiceListParent::RefreshList(const QString &code, const QString &number, const QString &unlockDate,
                                        int lockType) {
    tmp_ZIC_INVOICECODE = code;
    tmp_CCI_INVOICENO = number;
    tmp_CCI_CURRENTUNLOCKDATE = unlockDate;
    tmp_locktype = lockType;
    const int pages = PageCount();
    if (pages < 0) return;
    edt_CurNum->setText(QString::number(pages > 0 ? 1 : 0));
    refreshInvoicePage();
}

int Tfm_InvoiceListParent::currentPage() const { return edt_CurNum->text().trimmed().toInt(); }

void Tfm_InvoiceListParent::setPage(int page) {
    edt_CurNum->setText(QString::number(page));
    refreshInvoicePage();
}

void Tfm_InvoiceListParent::refreshInvoicePage() {
    // The pager of the list's condition serves every page until the condition changes.
    CreateCaseStr();
    // The pager is reused when neither the condition nor its parameters changed; otherwise it is
    // reopened, and a failure stops here.
    if ((!pager_ || pagerCase_ != tmp_casePStr || pagerParams_ != tmp_caseParams) && PageCount() < 0) return;
    // The loop that follows counts up to page × PageSize rows while counting, page 7 at 50 rows a
    // page needing 350, and stops early once the count is finished.
    int page = currentPage();
    try {
        // A page past those counted so far is counted up to first: it may lie past the end.
        while (counting() && page > pager_->pagesSoFar()) pager_->countSome(qint64(page) * PageSize);
    } catch (const std::exception &e) {
        return listUnread(e);
    }
    const int total = pager_ ? pager_->pagesSoFar() : 0;
    // The page is clamped to the pages counted: page 9 of 5 shows 5, 0 or less shows 1, and an
    // empty list shows 0.
    if (total <= 0)
        page = 0;
    else
        page = std::clamp(page, 1, total);
    edt_CurNum->setText(QString::number(page));
    shownPage_ = page;

    // filling_ is raised so that clearing the rows does not reach tgBBCellEdit.
    filling_ = true;
    tgBB->setRowCount(0);
    filling_ = false;
    SetNullState();
    std::unique_ptr<db::Query> q;
    try {
        if (pager_) q = pager_->page(page);
    } catch (const std::exception &e) {
        return listUnread(e);
    }
    // The action button is enabled only when the page has rows.
    if (q && q->rowCount() > 0) {
        filling_ = true;
        for (q->first(); !q->eof(); q->next()) fillRow(*q);
        filling_ = false;
        SetUnNullState();
    }
    showTotal();
}

// Appends one grid row: an unticked tick box in column 1, then columns 2 to 44 from kColumns by
// name.
void Tfm_InvoiceListParent::fillRow(const db::Query &q) {
    const int row = tgBB->rowCount();
    tgBB->insertRow(row);
    auto *tick = new QTableWidgetItem();
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    tick->setCheckState(Qt::Unchecked);
    tgBB->setItem(row, 0, tick);

    auto text = [&](const char *column) { return q.text(QString::fromLatin1(column)); };
    // The special cases below are tested before the date and amount formats, so they win over
    // those formats.
    const QString model = text("CUL_MODELTYPE").trimmed();
    for (int col = 2; col <= ColumnCount; ++col) {
        const QString column = QString::fromLatin1(kColumns[col - 2].name);
        const QVariant v = q.value(column);
        QString shown;
        // The exchange rate (column 10) is rounded to a whole number: 6.8 shows as 7.
        if (col == 10) {
            shown = v.isNull() ? QString() : QString::number(qRound64(v.toDouble()));
        } else if (col == 17) {
            // Column 17 shows the invoice user's name and column 41 the invoice user's code.
            shown = text("CUL_INVOICEUSERNAME");
        } else if (col == 41) {
            shown = text("CUL_INVOICEUSER");
        } else if (col == 18 && model == QLatin1String("021")) {
            // For model type "021" the settlement RMB subtotal shows CUL_SUMRMB, and the foreign
            // subtotal shows "0.00".
            shown = amountText(q.value(QStringLiteral("CUL_SUMRMB")));
        } else if (col == 20 && model == QLatin1String("021")) {
            shown = QStringLiteral("0.00");
        } else if ((col == 32 || col == 33) && (model == QLatin1String("021") || model == QLatin1String("022"))) {
            shown.clear();
        } else if (col == 34 && model == QLatin1String("022")) {
            shown.clear();
        } else if (col == 38 && model == QLatin1String("022")) {
            shown = QStringLiteral("0.00");
        } else if (col == 39) {
            // The unlock batch (column 39) goes through stampText; a blank value stays blank.
            shown = v.toString().trimmed().isEmpty() ? QString() : stampText(v.toString());
        } else if (isDateColumn(col)) {
            shown = dateTimeText(v.toString());
        } else if (isAmountColumn(col)) {
            shown = amountText(v);
        } else {
            shown = v.toString();
        }
        auto *item = new QTableWidgetItem(shown);
        // Cells can be selected but never edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tgBB->setItem(row, col - 1, item);
    }
}

// ---------------------------------------------------------------- hooks

void Tfm_InvoiceListParent::YWTM_CLICK() {
    // Exactly 24 characters after trimming are required. The first 12 become the code and the next
    // 8 the number; the last 4 are not used.
    const QString scanned = edt_YWTMSMQ->text().trimmed();
    if (scanned.size() != 24) {
        ui::dialogs().warn(QStringLiteral("不是24位一维条码！"), ui::titleSystemMessage());
        return;
    }
    edt_ZIC_INVOICECODE->setText(scanned.left(12));
    edt_CCI_INVOICENO->setText(scanned.mid(12, 8));
}

// The base hooks do nothing; subclasses override them.
void Tfm_InvoiceListParent::QRY_CLICK() {}
void Tfm_InvoiceListParent::DOIT_CLICK() {}
void Tfm_InvoiceListParent::SetAddCase() {}
void Tfm_InvoiceListParent::SetNullState() { btn_DOIT->setEnabled(false); }
void Tfm_InvoiceListParent::SetUnNullState() { btn_DOIT->setEnabled(true); }
void Tfm_InvoiceListParent::tgBBCellEdit(int, int) {}

// ---------------------------------------------------------------- handlers

void Tfm_InvoiceListParent::btn_QryClick() {
    // A code or number with a character isHasSign rejects stops the query before it runs.
    if (TInvoiceCommonClass::isHasSign(edt_ZIC_INVOICECODE->text().trimmed())) {
        ui::dialogs().warn(QStringLiteral("发票代码含有非法字符！"), ui::titleSystemMessage());
        return;
    }
    if (TInvoiceCommonClass::isHasSign(edt_CCI_INVOICENO->text().trimmed())) {
        ui::dialogs().warn(QStringLiteral("发票号码含有非法字符！"), ui::titleSystemMessage());
        return;
    }
    QRY_CLICK();
}

void Tfm_InvoiceListParent::btn_DOITClick() { DOIT_CLICK(); }
void Tfm_InvoiceListParent::btn_YWTMSMCXClick() { YWTM_CLICK(); }

void Tfm_InvoiceListParent::edt_YWTMSMQKeyDown(int key) {
    // 13 is the carriage-return key code; it is accepted alongside both Qt return keys.
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != 13) return;
    YWTM_CLICK();
    // QRY_CLICK runs even when the scan was refused, with the boxes left as they were.
    QRY_CLICK();
}

void Tfm_InvoiceListParent::btn_closeClick() { close(); }
void Tfm_InvoiceListParent::btn_firstClick() { setPage(1); }
// btn_Last steps back one page; refreshInvoicePage keeps the page at 1 or above.
void Tfm_InvoiceListParent::btn_LastClick() { setPage(currentPage() - 1); }
void Tfm_InvoiceListParent::btn_NextClick() { setPage(currentPage() + 1); }
void Tfm_InvoiceListParent::btn_EndClick() {
    // The last page of a list still being counted: the count is finished first. A count that
    // fails empties the list and says why, as every read of the list does: the pages counted so
    // far are no last page.
    int last = 0;
    try {
        // pageCount finishes any count still running, so the page number reached is the true last
        // page.
        if (pager_) last = pager_->pageCount();
    } catch (const std::exception &e) {
        return listUnread(e);
    }
    setPage(last);
}

void Tfm_InvoiceListParent::edt_CurNumKeyDown(int key) {
    // 13 is accepted alongside both Qt return keys, as in the scan box.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == 13) refreshInvoicePage();
}

void Tfm_InvoiceListParent::edt_CurNumExit() {
    // Enter has shown the page already (editingFinished follows returnPressed): show it only when
    // the page typed differs from the page shown.
    if (edt_CurNum->text().trimmed().toInt() != shownPage_) refreshInvoicePage();
}

// ---------------------------------------------------------------- grid

int Tfm_InvoiceListParent::rowCount() const { return tgBB->rowCount(); }

// Text and tick state come from the tick-grid helpers; rows and columns are passed through
// unchanged.
QString Tfm_InvoiceListParent::cellText(int row, int col) const { return ui::tickGridText(*tgBB, row, col); }
bool Tfm_InvoiceListParent::isTicked(int row) const { return ui::isTicked(*tgBB, row); }
void Tfm_InvoiceListParent::setTicked(int row, bool ticked) { ui::setTicked(*tgBB, row, ticked); }
QList<int> Tfm_InvoiceListParent::tickedRows() const { return ui::tickedRows(*tgBB); }

// Only when row is ticked: all other ticks are cleared, with filling_ raised so the clearing does
// not reach tgBBCellEdit.
void Tfm_InvoiceListParent::keepSingleTick(int row) {
    if (!isTicked(row)) return;
    filling_ = true;
    for (int other = 0; other < rowCount(); ++other)
        if (other != row) setTicked(other, false);
    filling_ = false;
}

void Tfm_InvoiceListParent::showColumns(const QList<int> &columns) {
    // Columns are 1-based grid columns; any not listed is hidden.
    for (int col = 1; col <= ColumnCount; ++col) tgBB->setColumnHidden(col - 1, !columns.contains(col));
}

}  // namespace qx::invoice
