#pragma once
// The two base windows of the list and manager screens of the invoice library.
//
// Tfm_InvoiceBaseMgr carries the invoice context and the operator into the window, frees itself
// when closed and gives the common frame: title panel, filter panel, grid, button bar.
//
// Tfm_InvoiceListParent is the paged list of issued invoices (CN_UPINVOICEINFO): filters by
// invoice code and number or by a scanned 24-character bar code (characters 1-12 the code, 13-20
// the number), the condition of a lock type (1 reversal, 2 void, 3 reprint; InvoiceStates.h),
// pages of 20 rows read by key, and a grid of 44 columns whose column 1 is the tick column
// ("0" ticked, "1" not) and whose columns 2 to 44 show the 43 columns of CN_UPINVOICEINFO in
// table order. Each list adds its action and its own conditions through the virtual hooks.
//
// Every value of a condition is bound: the condition is a text with ":NAME" placeholders and the
// values that go with them.
//
// The creation handler (FormCreate, which fills a list) runs once the object is complete: through
// Create<T>(), or at the latest when the window is first shown.
#include "qx/db/Db.h"
#include "qx/db/KeysetPager.h"
#include "qx/invoice/InvoiceStates.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QStatusBar;
class QTabWidget;
class QTableWidget;

namespace qx::common {
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::invoice {

namespace listgrid {
// The grid columns of the lists of issued invoices, counted from 1: column 1 is the tick, column n
// shows column n - 1 of the issued-invoice row as the lists read it.
enum Column {
    colSelect = 1,
    colFileCode = 2,
    colInvoiceDate = 3,
    colKindCode = 4,
    colInvoiceCode = 5,
    colNumber = 6,
    colPayName = 8,
    colPayCode = 11,
    colInvoiceType = 14,
    colInvoiceUser = 17,
    colSumRmb = 37,
    colSumForeign = 38,
    colModelType = 44,
};
}  // namespace listgrid

// The page bar of a paged list window, under the names the lists give its controls.
struct ListPageBar {
    QPushButton *btn_first = nullptr;  // "首页"
    QPushButton *btn_Last = nullptr;   // "上一页"
    QLineEdit *edt_CurNum = nullptr;   // the current page
    QLabel *lbTotal = nullptr;         // the page count
    QPushButton *btn_Next = nullptr;   // "下一页"
    QPushButton *btn_End = nullptr;    // "末页"
};

// The results a modal window reports when it closes.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Shows `form` as an application-modal window and waits until it is hidden; answers the value
// `*result` held then (mrNone when the form was destroyed while shown). A form that frees itself
// when closed is freed (later, from the event loop) once the wait is over.
int ExecModalForm(QWidget *form, const int *result);

class Tfm_InvoiceBaseMgr : public QWidget {
    Q_OBJECT
public:
    Tfm_InvoiceBaseMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    // Constructs a form of class T and runs its creation handler.
    template <class T>
    static T *Create(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight) {
        auto *form = new T(owner, invoiceTrans, userRight);
        form->ensureCreated();
        return form;
    }
    // Runs the creation handler unless it has run.
    void ensureCreated();

    common::TInvoiceTrans *InvoiceTrans = nullptr;  // not owned
    common::TUserRight *UserRight = nullptr;        // not owned

    QTabWidget *RzPageControl1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *RzPanel4 = nullptr;
    QLabel *RzPanel2 = nullptr;   // title panel
    QWidget *RzPanel1 = nullptr;  // filter panel
    QWidget *RzPanel5 = nullptr;  // grid panel
    QTableWidget *tgBB = nullptr;
    QWidget *RzPanel3 = nullptr;  // button panel
    QStatusBar *RzStatusBar1 = nullptr;
    QLabel *RzStatusPane1 = nullptr;

    // The caption of the window and the text of its title panel.
    void setTitle(const QString &title);
    // Closing frees the form.
    void FormClose();

protected:
    virtual void FormCreate() {}
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool created_ = false;
};

// What every paged list says when its rows cannot be read ("数据查询失败！" and the cause): a
// list that cannot be read is never shown as an empty one.
void sayListUnread(qx::WriteCause cause);

class Tfm_InvoiceListParent : public Tfm_InvoiceBaseMgr, public ListPageBar {
    Q_OBJECT
public:
    static constexpr int PageSize = 20;
    static constexpr int ColumnCount = 44;
    // Grid columns as the lists count them.
    using enum listgrid::Column;

    Tfm_InvoiceListParent(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    // ---- filter panel
    QLabel *lbl_ZIC_INVOICECODE = nullptr;  // "发票代码："
    QLabel *lbl_CCI_INVOICENO = nullptr;    // "发票号码："
    QLabel *lbl_YWTMSMQ = nullptr;          // "24位一维条码扫描区："
    QLineEdit *edt_ZIC_INVOICECODE = nullptr;
    QLineEdit *edt_CCI_INVOICENO = nullptr;
    QLineEdit *edt_YWTMSMQ = nullptr;
    QPushButton *btn_YWTMSMCX = nullptr;    // "24位一维条码查询" (hidden)
    QPushButton *btn_Qry = nullptr;         // "查询"
    // ---- button panel
    QPushButton *btn_DOIT = nullptr;        // "操作记录"; each list renames it
    QPushButton *btn_close = nullptr;       // "退出"
    // ---- paging bar (its controls: ListPageBar)
    QWidget *rzpnl1 = nullptr;

    // ---- list state, written by RefreshList
    QString tmp_ZIC_INVOICECODE;
    QString tmp_CCI_INVOICENO;
    QString tmp_CCI_CURRENTUNLOCKDATE;  // "YYYY-MM-DD HH:MM:SS"
    int tmp_locktype = 0;
    QString tmp_casePStr;               // the condition last built (what follows "where")
    QVariantMap tmp_caseParams;         // its bound values

    // Stores the four values, counts the pages and shows page 1 (page 0 when there is none). The
    // rows are counted once per condition; the pages are then read by key. A list longer than
    // OpeningRows shows page 1 at once with the pages counted so far ("1000+") and counts the rest
    // while the window waits for the operator.
    void RefreshList(const QString &code, const QString &number, const QString &unlockDate, int lockType);

    // The keyset page reader: page `page` (from 1) of `pageSize` rows of `table` that meet the
    // condition, in key order, into `query`. Page size 0 reads every row. Answers the number of
    // rows read; 0 (no query made) unless page > 0 and pageSize >= 0, or when the page lies past
    // the end; -1 on a database error. The key is compared as text. Table and key are checked
    // against the schema.
    static int GetPartRecord(db::Connection &conn, std::unique_ptr<db::Query> &query, const QString &table,
                             const QString &key, const ListCondition &condition, int pageSize, int page);

    // Appends to the condition being built.
    void AddCase(const QString &text, const QVariantMap &params = {});
    // Keeps the list to the hand-written invoices (template "018"), or to every other template.
    void AddHandWrittenCase(bool handWritten);

    // ---- hooks
    // Takes the scanned bar code apart into the code and number filters.
    virtual void YWTM_CLICK();
    virtual void QRY_CLICK();
    virtual void DOIT_CLICK();
    virtual void SetAddCase();
    // Builds the condition of the list state into tmp_casePStr / tmp_caseParams.
    virtual void CreateCaseStr();
    virtual void SetNullState();
    virtual void SetUnNullState();
    // A tick changed in the grid (column from 1, row from 0).
    virtual void tgBBCellEdit(int col, int row);

    // Counts the rows of the list state anew and answers its number of pages; of a list longer than
    // OpeningRows, the pages counted so far, the rest being counted later. A list that cannot be
    // read is emptied and says so (listUnread); the answer is then -1.
    int PageCount();
    // The rows a list counts before it shows its first page, and at each later step of its count.
    static constexpr int OpeningRows = 20000;
    // The pager of a list's condition with its first OpeningRows rows counted: what opening a list
    // costs, however long the list. Raises db::Error on a database error.
    static std::unique_ptr<db::KeysetPager> openPager(db::Connection &conn, const QString &condition,
                                                      const QVariantMap &params, int pageSize);
    // Whether the list's rows are still being counted.
    [[nodiscard]] bool counting() const;
    // Shows the page typed in edt_CurNum (bounded by the page count).
    void refreshInvoicePage();
    int currentPage() const;

    // ---- handlers
    void btn_QryClick();
    void btn_DOITClick();
    void btn_YWTMSMCXClick();
    void edt_YWTMSMQKeyDown(int key);
    void btn_closeClick();
    void btn_firstClick();
    void btn_LastClick();
    void btn_NextClick();
    void btn_EndClick();
    void edt_CurNumKeyDown(int key);
    void edt_CurNumExit();

    // ---- grid
    int rowCount() const;
    // The text of a grid cell (row from 0, column from 1); the tick column answers "0" or "1".
    QString cellText(int row, int col) const;
    [[nodiscard]] bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    QList<int> tickedRows() const;
    // Unticks every row but `row`.
    void keepSingleTick(int row);
    // Shows exactly the given columns (from 1).
    void showColumns(const QList<int> &columns);

    // The current unlock date of the context as "YYYY-MM-DD HH:MM:SS" ("" without a lock row).
    QString currentUnlockDate() const;
    // The template file of a template number exists under cll/: false after the message
    // "现在尚不存在此类模板！请联系所在分局".
    [[nodiscard]] static bool templateFilePresent(const QString &templateNo);

protected:
    void FormCreate() override;
    void setPage(int page);

private:
    void fillRow(const db::Query &q);
    // Shows the pages counted so far and which page turns lead anywhere.
    void showTotal();
    // One step of the count of a long list; the next is asked for while rows are left.
    void countStep();
    // A list whose rows cannot be read is no empty list: the grid is emptied, its pager dropped
    // (the next refresh reads anew) and the failure said with its cause.
    void listUnread(const std::exception &e);
    bool filling_ = false;
    QTimer *countTimer_ = nullptr;
    int shownPage_ = -1;
    // The pager of the condition last counted, and that condition.
    std::unique_ptr<db::KeysetPager> pager_;
    QString pagerCase_;
    QVariantMap pagerParams_;
};

// The heading of grid column `col` (1 to 44).
QString invoiceListHeading(int col);

}  // namespace qx::invoice
