#pragma once
// The frame the project and house lists share: a filter bar, the grid tgBB whose column 1 is the
// tick column ("0" chosen, "1" not; at most one row chosen unless a list allows several), the
// paging bar (首页, 上一页, the current page, the page count, 下一页, 末页) and a button bar.
//
// Local lists read a table of the invoice database page by page (20 rows, by key) under a
// condition with bound values; the bureau's list replaces fetchPage by one exchange per page.
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceStates.h"

#include <QList>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::realty {

class TRealListBase : public invoice::Tfm_InvoiceBaseMgr {
    Q_OBJECT
public:
    static constexpr int PageSize = 20;

    TRealListBase(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QHBoxLayout *FilterBar = nullptr;
    QHBoxLayout *ButtonBar = nullptr;
    QPushButton *btn_Qry = nullptr;  // "查询"
    QPushButton *btn_first = nullptr, *btn_Last = nullptr, *btn_Next = nullptr, *btn_End = nullptr;
    QLineEdit *edt_CurNum = nullptr;
    QLabel *lbTotal = nullptr;

    // ---- grid (rows from 0, columns from 1 as the lists count them)
    // Sets the headings; hidden columns are named by number.
    void setColumns(const QStringList &headings, const QList<int> &hidden = {});
    // Adds a row: column 1 unticked, then the texts of columns 2, 3, ...
    void addRow(const QStringList &texts);
    int rowCount() const;
    QString cellText(int row, int col) const;
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    QList<int> tickedRows() const;
    // Exactly one row ticked: its index. None: `noneMessage`; several: "只能同时选择一条！" (title
    // "系统信息", warning icon); -1 then.
    int chooseOne(const QString &noneMessage) const;
    // A tick changed (the single-choice rule unless several are allowed).
    virtual void tgBBCellEdit(int row);
    bool AllowSeveral = false;

    // ---- paging
    int currentPage() const;
    int totalPages() const;
    void setCurrentPage(int page);
    void SetAllUnable();
    // Enables the four paging buttons but "首页"/"上一页" on page 0 or 1 and "下一页"/"末页" on the last.
    void SetPage();
    // Shows the page of the current page number.
    virtual void fetchPage() = 0;
    void btn_firstClick();
    void btn_LastClick();
    void btn_NextClick();
    void btn_EndClick();
    // Enter in the page edit: the page brought into range, then shown.
    void edt_CurNumEnter();

    // ---- local lists
    // The condition of the list (what follows "where", over the table aliased t) and its values.
    invoice::ListCondition Condition;
    virtual void CreateCaseStr() {}
    // Appends to the condition; a LIKE that finds `value` anywhere when `like` (its pattern
    // characters escaped).
    void addLike(const QString &column, const QString &param, const QString &value);
    // Pages of 20 of the condition: 0 when none. A list that cannot be read is emptied and says so
    // (invoice::sayListUnread); the answer is then -1.
    int GetInvoicePageCount();
    // The grid emptied and every page turn disabled: what a list that cannot be read shows.
    void emptyList();
    // Counts the pages anew and shows page 1 (or none).
    void RefreshList();
    // Brings the current page into range and reads it.
    void refreshInvoicePage();
    // Empties the grid, reads the page and adds one row per record through fillRow; a page that
    // cannot be read leaves the list empty and says so.
    void GetPartRecordInvoice(int pageSize, int page);
    virtual void SetNullState() {}
    virtual void SetUnNullState() {}

protected:
    // The table and key a local list pages through.
    QString Table, Key;
    virtual void fillRow(const db::Query &) {}
    bool filling_ = false;
};

}  // namespace qx::realty
