#pragma once
// The real-estate project register of the invoice database, as the bureau delivers it: a project
// (R_REALREG) with its former taxpayers (R_REALREG_OLDRTP), its houses (R_REALREG_HOUSES) and the
// invoices of each house (R_REALREG_HOUSESSUB), and the project's cost history (message A137).
// The network-invoicing synchronisation and the project download both keep projects through it.
#include "qx/common/InvoiceRecords.h"
#include "qx/db/Db.h"

#include <QString>
#include <QVariant>
#include <QStringList>
#include <vector>

namespace qx::common {

class TSendReport;
class TReport_A137;

// A value the bureau sends for a number column: its decimal text of a finite number (the column's
// numeric affinity stores it as a number), NULL when empty. Anything else raises db::Error rather than be stored
// as text.
QVariant bureauNumberValue(const QString &text);
// A date the bureau sends, as the invoice database keeps dates: "YYYY-MM-DD", with the time when
// it has one. Raises db::Error for a text that is no date.
QString bureauDateValue(const QString &text);

class TRealtyStore {
public:
    TRealtyStore() = delete;

    // Replaces the project (by registration number and serial) with its former taxpayers, houses
    // and house invoices, in one transaction on `conn` (a savepoint inside the caller's). Every
    // value is bound; areas, prices and amounts must read as numbers and invoice dates as dates.
    // False when nothing was kept: a value that cannot be stored ("数据库错误：" and the reason
    // shown before anything is written) or a statement that failed (rolled back, the database's
    // message shown and the statement logged, as TInvoiceCommonClass::ExecSQLList does).
    [[nodiscard]] static bool SaveItem(db::Connection &conn, const Rec_R_REALREG &project,
                         const std::vector<const Rec_R_REALREG_HOUSES *> &houses);

    // initData and Send, with the message's own key check. A failed exchange shows "获取报文信息失败:"
    // and the error text, an answer other than the success code shows the answer's message; both
    // answer false.
    static bool Exchange(TSendReport &request);
    // The same with the message's own key check off (the caller has compared the key).
    [[nodiscard]] static bool ExchangeUnchecked(TSendReport &request);

    // The cost history of a project: `request` (made by the caller for its taxpayer and point)
    // asks for the project; the first record of the answer is kept with
    // TInvoiceCommonClass::saveRealtyCost. False when the exchange failed or the history could not
    // be kept (its message shown, with the cause). The bureau's answer may carry no record:
    // nothing is kept then, and the answer is true.
    static bool SendReport137(TReport_A137 &request, const QString &projectId);
};

}  // namespace qx::common
