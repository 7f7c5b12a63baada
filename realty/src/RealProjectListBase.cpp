/*
 * Shows a paged list of rows from a local table in a grid whose column 0 is a tick box, with
 * first, previous, page-number, next and last controls. RefreshList counts the matching rows to
 * set the page total, refreshInvoicePage clamps the current page, and GetPartRecordInvoice loads
 * that page through fillRow. Page numbers are held only as the texts of edt_CurNum and lbTotal.
 * The code raises filling_ around each of its own changes to the grid, so the tick handler reacts
 * to the user alone.
 */
#include "qx/realty/RealProjectListBase.h"
#include "RealStore.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/TickGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <memory>

namespace qx::realty {

// Widgets are parented to the base class panels RzPanel1 and RzPanel3, which own them. The four
// page buttons start off and stay off until SetPage runs after a load.
TRealListBase::TRealListBase(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_InvoiceBaseMgr(owner, invoiceTrans, userRight) {
    FilterBar = new QHBoxLayout(RzPanel1);
    btn_Qry = new QPushButton(QStringLiteral("查询"), RzPanel1);

    ButtonBar = new QHBoxLayout(RzPanel3);
    btn_first = new QPushButton(QStringLiteral("首页"), RzPanel3);
    btn_Last = new QPushButton(QStringLiteral("上一页"), RzPanel3);
    edt_CurNum = new QLineEdit(QStringLiteral("0"), RzPanel3);
    edt_CurNum->setValidator(new QIntValidator(0, 999999, edt_CurNum));
    edt_CurNum->setMaximumWidth(60);
    lbTotal = new QLabel(QStringLiteral("0"), RzPanel3);
    btn_Next = new QPushButton(QStringLiteral("下一页"), RzPanel3);
    btn_End = new QPushButton(QStringLiteral("末页"), RzPanel3);
    ButtonBar->addWidget(btn_first);
    ButtonBar->addWidget(btn_Last);
    ButtonBar->addWidget(edt_CurNum);
    ButtonBar->addWidget(new QLabel(QStringLiteral("/"), RzPanel3));
    ButtonBar->addWidget(lbTotal);
    ButtonBar->addWidget(new QLabel(QStringLiteral("页"), RzPanel3));
    ButtonBar->addWidget(btn_Next);
    ButtonBar->addWidget(btn_End);
    ButtonBar->addStretch(1);

    tgBB->setSelectionBehavior(QAbstractItemView::SelectRows);
    tgBB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tgBB->verticalHeader()->hide();
    tgBB->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tgBB->horizontalHeader()->setStretchLastSection(true);

    connect(btn_first, &QPushButton::clicked, this, &TRealListBase::btn_firstClick);
    connect(btn_Last, &QPushButton::clicked, this, &TRealListBase::btn_LastClick);
    connect(btn_Next, &QPushButton::clicked, this, &TRealListBase::btn_NextClick);
    connect(btn_End, &QPushButton::clicked, this, &TRealListBase::btn_EndClick);
    connect(edt_CurNum, &QLineEdit::returnPressed, this, &TRealListBase::edt_CurNumEnter);
    // Reacts only to the tick column and only to changes the user makes; code that changes the
    // grid raises filling_ to stay out of here.
    connect(tgBB, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!filling_ && item->column() == 0) tgBBCellEdit(item->row());
    });
    SetAllUnable();
}

// ---------------------------------------------------------------- grid

void TRealListBase::setColumns(const QStringList &headings, const QList<int> &hidden) {
    // hidden counts grid columns from 1, tick column included: {3} hides grid column 2, where
    // addRow puts texts[1].
    tgBB->setColumnCount(int(headings.size()));
    tgBB->setHorizontalHeaderLabels(headings);
    for (int col : hidden) tgBB->setColumnHidden(col - 1, true);
}

void TRealListBase::addRow(const QStringList &texts) {
    // Keeps the new tick item's state change from reaching tgBBCellEdit.
    filling_ = true;
    const int r = tgBB->rowCount();
    tgBB->insertRow(r);
    auto *tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    tick->setCheckState(Qt::Unchecked);
    tgBB->setItem(r, 0, tick);
    for (int c = 0; c < texts.size() && c + 1 < tgBB->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tgBB->setItem(r, c + 1, item);
    }
    filling_ = false;
}

int TRealListBase::rowCount() const { return tgBB->rowCount(); }

QString TRealListBase::cellText(int row, int col) const { return ui::tickGridText(*tgBB, row, col); }
bool TRealListBase::isTicked(int row) const { return ui::isTicked(*tgBB, row); }
void TRealListBase::setTicked(int row, bool ticked) { ui::setTicked(*tgBB, row, ticked); }
QList<int> TRealListBase::tickedRows() const { return ui::tickedRows(*tgBB); }

// Gives the single ticked row, or -1 after a warning when no row or several rows are ticked.
int TRealListBase::chooseOne(const QString &noneMessage) const {
    const QList<int> rows = tickedRows();
    if (rows.isEmpty()) {
        ui::dialogs().warn(noneMessage, ui::titleSystemInfo());
        return -1;
    }
    if (rows.size() > 1) {
        ui::dialogs().warn(QStringLiteral("只能同时选择一条！"), ui::titleSystemInfo());
        return -1;
    }
    return rows.front();
}

void TRealListBase::tgBBCellEdit(int row) {
    // With AllowSeveral false, ticking a row unticks all the others; unticking a row changes
    // nothing.
    if (AllowSeveral || !isTicked(row)) return;
    filling_ = true;
    for (int r = 0; r < tgBB->rowCount(); ++r)
        if (r != row) setTicked(r, false);
    filling_ = false;
}

// ---------------------------------------------------------------- paging

int TRealListBase::currentPage() const { return edt_CurNum->text().trimmed().toInt(); }
// Text that is not a number reads as 0.
int TRealListBase::totalPages() const { return lbTotal->text().trimmed().toInt(); }
void TRealListBase::setCurrentPage(int page) { edt_CurNum->setText(QString::number(page)); }

void TRealListBase::SetAllUnable() {
    for (QPushButton *b : {btn_first, btn_Last, btn_Next, btn_End}) b->setEnabled(false);
}

// Enables only the moves that lead somewhere. On page 1 of 5, first and previous stay off; on 5 of
// 5, next and last stay off; on 0 of 0, all four stay off.
void TRealListBase::SetPage() {
    for (QPushButton *b : {btn_first, btn_Last, btn_Next, btn_End}) b->setEnabled(true);
    const int current = currentPage();
    if (current <= 1) {
        btn_first->setEnabled(false);
        btn_Last->setEnabled(false);
    }
    if (current >= totalPages()) {
        btn_Next->setEnabled(false);
        btn_End->setEnabled(false);
    }
}

void TRealListBase::btn_firstClick() {
    // Buttons go off before fetchPage so a second click cannot start another load; SetPage turns
    // them back on, as refreshInvoicePage does.
    SetAllUnable();
    setCurrentPage(1);
    fetchPage();
}

// One page back (or on), kept within 1 and the page count.
static int steppedPage(int current, int total, int step) {
    // A page past the total is pulled back to the total without stepping, and 0 or less becomes 1.
    // For example, page 5 of 3 gives 3, and page 1 stepped back gives 0 and so 1.
    if (current > 0) current = total < current ? total : current + step;
    return current <= 0 ? 1 : current;
}

void TRealListBase::btn_LastClick() {
    SetAllUnable();
    setCurrentPage(steppedPage(currentPage(), totalPages(), -1));
    fetchPage();
}

void TRealListBase::btn_NextClick() {
    SetAllUnable();
    // The result is capped at the total, or at 1 when there are no pages: page 3 of 3 steps to 4,
    // which is capped to 3.
    setCurrentPage(std::min(steppedPage(currentPage(), totalPages(), +1), std::max(totalPages(), 1)));
    fetchPage();
}

void TRealListBase::btn_EndClick() {
    SetAllUnable();
    setCurrentPage(totalPages());
    fetchPage();
}

void TRealListBase::edt_CurNumEnter() {
    int current = currentPage();
    // Clamps the typed page: 9 of 4 gives 4, 0 gives 1, and any page with a total of 0 gives 1.
    if (current > 0 && totalPages() < current) current = totalPages();
    if (current <= 0) current = 1;
    SetAllUnable();
    setCurrentPage(current);
    fetchPage();
}

// ---------------------------------------------------------------- local lists

void TRealListBase::addLike(const QString &column, const QString &param, const QString &value) {
    // Backslash is named as the LIKE escape character for the pattern built by likeContains. Each
    // call needs its own param, because insert replaces a value bound under the same name.
    Condition.sql += QStringLiteral(" and t.%1 like :%2 escape '\\'").arg(column, param);
    Condition.params.insert(param, common::likeContains(value));
}

int TRealListBase::GetInvoicePageCount() {
    try {
        CreateCaseStr();
        const qint64 n = RealStore(InvoiceTrans->Connection()).count(Table, Key, Condition);
        // Rounds up: 45 rows at a PageSize of 20 give (45 + 19) / 20 = 3 pages, and 0 rows give 0.
        return int((n + PageSize - 1) / PageSize);
    } catch (const db::Error &e) {
        // A failed count empties the list and reports its cause; -1 tells RefreshList to stop.
        emptyList();
        invoice::sayListUnread(e.cause());
        return -1;
    }
}

// Leaves page 0 of 0 with no rows and all page buttons off.
void TRealListBase::emptyList() {
    filling_ = true;
    tgBB->setRowCount(0);
    filling_ = false;
    SetNullState();
    lbTotal->setText(QStringLiteral("0"));
    setCurrentPage(0);
    SetAllUnable();
}

void TRealListBase::RefreshList() {
    const int pages = GetInvoicePageCount();
    if (pages < 0) return;
    lbTotal->setText(QString::number(pages));
    setCurrentPage(pages > 0 ? 1 : 0);
    refreshInvoicePage();
}

void TRealListBase::refreshInvoicePage() {
    // Clamps the page before loading: page 0 of 4 becomes 1, page 7 of 4 becomes 4, and with no
    // pages the page is 0.
    const int total = totalPages();
    int page = currentPage();
    if (total <= 0) {
        lbTotal->setText(QStringLiteral("0"));
        page = 0;
    } else if (page <= 0) {
        page = 1;
    } else if (total < page) {
        page = total;
    }
    setCurrentPage(page);
    GetPartRecordInvoice(PageSize, page);
    SetPage();
    if (total <= 0) SetAllUnable();
}

void TRealListBase::GetPartRecordInvoice(int pageSize, int page) {
    CreateCaseStr();
    filling_ = true;
    // Old rows are removed before the read, so a failed or empty read never leaves them showing.
    tgBB->setRowCount(0);
    filling_ = false;
    SetNullState();
    std::unique_ptr<db::Query> q;
    // Reset so that a negative count from GetPartRecord is reported with its own cause, not one
    // left from earlier.
    qx::setLastWriteCause(qx::WriteCause::None);
    const int n = invoice::Tfm_InvoiceListParent::GetPartRecord(InvoiceTrans->Connection(), q, Table, Key, Condition,
                                                                pageSize, page);
    if (n < 0) {
        emptyList();
        invoice::sayListUnread(qx::lastWriteCause());
        return;
    }
    if (n == 0 || !q) return;
    try {
        // A read error part way through empties the whole list rather than showing a partial page.
        for (; !q->eof(); q->next()) fillRow(*q);
    } catch (const db::Error &e) {
        emptyList();
        invoice::sayListUnread(e.cause());
        return;
    }
    if (rowCount() > 0) SetUnNullState();
}

}  // namespace qx::realty
