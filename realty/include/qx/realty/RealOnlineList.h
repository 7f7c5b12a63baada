#pragma once
// The on-line screens of real-estate invoices: the exchange step they share (send a message,
// tell the operator why it failed), the paging rules of the bureau's pages of 20, and the paged
// list of the invoices the bureau holds (message A132), which the reversal, void and reprint
// lists derive from.
//
// Nothing of these lists is stored locally: the filters go to the bureau as message fields and
// each answer replaces the grid and the records kept with it.
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceRecords.h"
#include "qx/invoice/InvoiceList.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::realty {

// ---------------------------------------------------------------- paging

// The bureau's pages: the lists ask for pages of 20; the page total of an answer is its row count
// divided by its page size, rounded up.
struct OnlinePaging {
    static constexpr int PageRows = 20;
    // 0 when the page size is not a positive number (such an answer has no page total).
    static int pageTotal(const QString &rowCount, const QString &pageRows);
    // The page "上一页" / "下一页" asks for from `page` with `total` pages.
    static int previous(int page, int total);
    static int next(int page, int total);
    // The page a typed page number stands for: the total when it lies beyond it, 1 when not positive.
    static int typed(int page, int total);
};

// The page bar of the on-line screens: "首页", "上一页", the page number, "/", the page total, "页",
// "下一页", "末页". Each button (and Enter in the page number) asks `onPage` for the page it stands for.
class OnlinePageBar : public QWidget, public invoice::ListPageBar {
    Q_OBJECT
public:
    explicit OnlinePageBar(QWidget *parent);
    std::function<void(int page)> onPage;

    int currentPage() const;
    int pageTotal() const;
    // Enables the buttons the page shown allows: none back from page 1 (or 0), none on from the last.
    void applyPage();
    void disableAll();
    void first();
    void previous();
    void next();
    void last();
    void typed(int key);
};

// ---------------------------------------------------------------- one exchange

// The outcome of one exchange of the on-line screens.
struct OnlineExchange {
    enum Status { SendFailed, Refused, Done };
    Status status = SendFailed;
    QString code, message, error;
    [[nodiscard]] bool done() const { return status == Done; }
    // What the operator is told: "获取报文信息失败:" + the error when the exchange failed, the
    // bureau's returned message when it answered another code than "90000000"; "" when done.
    QString failureText() const;
};

// Builds the request (initData) and sends it; an exception on the way counts as a failed exchange
// with its text.
OnlineExchange sendOnline(common::TSendReport &request);

// ---------------------------------------------------------------- the A132 query

// The filters of one A132 query; the dates as the message carries them.
struct OnlineInvoiceFilter {
    QString queryType, dateFrom, dateTo, invoiceCode, numberFrom, numberTo, invoiceUser, invoiceType, compareType,
        sum, contractNo, projectId, doorId, licenseNo;
};

// Makes message A132 through the message factory with the filters and the page asked for.
std::unique_ptr<common::TReport_A132> makeA132(common::TInvoiceTrans *trans, const OnlineInvoiceFilter &filter,
                                               int page);

// One A132 exchange for a page: the answer's records and head, or false after the operator was
// told why (a plain message).
[[nodiscard]] bool fetchInvoices(common::TInvoiceTrans *trans, const OnlineInvoiceFilter &filter, int page,
                   std::vector<common::TCN_UPINVOICEINFO> &records, common::THeadNode &head);

// ---------------------------------------------------------------- the list

class Tfm_InvoiceBaseQueryList : public invoice::Tfm_InvoiceBaseMgr, public invoice::ListPageBar {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 46;
    // Grid columns (from 1): those of the invoice lists, the issuer and the total under names of
    // their own, then the contract and the door; the list fills some, the others stay hidden and
    // empty.
    using enum invoice::listgrid::Column;
    enum Column { colIssuer = colInvoiceUser, colTotal = colSumRmb, colContractNo = 45, colDoorId = 46 };

    Tfm_InvoiceBaseQueryList(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    // "1" reversal, "2" void, "3" reprint (set by each list's FormInit).
    QString QueryType;
    // The records of the last answer, in grid order, each with its items and source invoices.
    std::vector<common::TCN_UPINVOICEINFO> Invoices;
    // The filters of the last query.
    QString tmp_InvoiceCode, tmp_InvoiceNo, tmp_DoorId, tmp_ContractNo;

    // ---- filter panel
    QLineEdit *edt_ZIC_INVOICECODE = nullptr;    // "发票代码：" (12)
    QLineEdit *edt_CUL_STARTNUM = nullptr;       // "发票号码：" (8)
    QLineEdit *edt_RRIRH_DOORID = nullptr;       // "不动产楼牌号："
    QLineEdit *edt_RRIRH_CONTRACTNO = nullptr;   // "合同号："
    QPushButton *btn_Qry = nullptr;              // "查询"
    // ---- buttons
    QPushButton *btn_DOIT = nullptr;             // "操作"; each list sets its caption
    QPushButton *btn_close = nullptr;            // "退出"
    // ---- page bar (its controls under their names: ListPageBar)
    OnlinePageBar *pageBar = nullptr;

    // ---- virtual operations
    // One A132 exchange for the page in the page-number edit, then refreshList.
    virtual void QryList();
    virtual void SetNullState();
    virtual void SetUnNullState();
    // Enables the page buttons the page allows.
    virtual void SetPage();
    // Empties the grid and the page bar; each list calls it, then sets QueryType.
    virtual void FormInit();
    // A selection cell was edited (column from 1, row from 0): the other rows are unselected.
    virtual void tgBBCellEdit(int col, int row);
    // The operation button.
    virtual void btn_DOITClick() {}

    // Fills the grid from an answer: one row per record until a record without items.
    void refreshList(const common::THeadNode &head, const std::vector<common::TCN_UPINVOICEINFO> &records);

    // ---- handlers
    void btn_QryClick();
    void btn_firstClick();
    void btn_LastClick();
    void btn_NextClick();
    void btn_EndClick();
    void edt_CurNumKeyDown(int key);

    // ---- grid
    int rowCount() const;
    // A cell's text (row from 0, column from 1); the selection column answers "0" (selected) or "1".
    QString cellText(int row, int col) const;
    [[nodiscard]] bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    int currentPage() const;
    int pageTotal() const;

protected:
    // Asks for page `page` with the last filters.
    void queryPage(int page);

private:
    bool filling_ = false;
};

// The heading of grid column `col` (1 to 46); "" for the columns the list leaves empty.
QString onlineListHeading(int col);

}  // namespace qx::realty
