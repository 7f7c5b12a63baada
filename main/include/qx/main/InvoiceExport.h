#pragma once
// The invoice data export: the issued and deduction invoices of the current unlock date as GBK
// XML files with a file list, zipped and enciphered for the bureau as
// U_<QYBH>_<KPD>_InvoiceInfo.zip; the client is locked for issuing on the way. Also the keyset
// paging routine of the invoice lists and display grids.
#include "qx/common/InvoiceRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace qx::db {
class Connection;
class Query;
}  // namespace qx::db

namespace qx::common {
class TInvoiceTrans;
class TTrans;
}  // namespace qx::common

namespace qx::main {

// Opens one page of the rows of `table` that meet `condition` (SQL without "where", may be
// empty; its values come bound through `params`) into `query`, in ascending `keyColumn` order:
// page 1 the first `pageSize` rows, page k the `pageSize` rows whose key is above the largest
// key of the first (k - 1) x pageSize rows. Page size 0 opens every such row. The pager of the
// condition is kept between calls (db::KeysetPager::keptPage), so a page turn reads only its page.
// Answers the rows opened; 0 for a page number below 1, a negative page size or a page past the
// end; -1 when the database reports an error. `table` and `keyColumn` are checked against the
// schema.
int GetPartRecord(db::Connection &conn, std::unique_ptr<db::Query> &query, const QString &table,
                  const QString &keyColumn, const QString &condition, const QVariantMap &params, int pageSize,
                  int pageNo);
// The same page as a query (none for a page number below 1, a negative page size or a page past
// the end); raises db::Error when the database reports an error, for a caller that says why.
std::unique_ptr<db::Query> openPartRecord(db::Connection &conn, const QString &table, const QString &keyColumn,
                                          const QString &condition, const QVariantMap &params, int pageSize, int pageNo);

// The head of every file of one invoice export (the BTXX element).
struct TTableHeadInfo {
    QString QYBM;                 // taxpayer of the approval
    QString QYMC;                 // its name
    QString SWDJZH;               // its tax registration number
    QString SBRQ;                 // day of the export, "YYYY-MM-DD"
    QString WJLX;                 // "04"
    common::Currency FPHJJE;      // invoice amount total (never summed)
    common::Currency FPHJFS;      // invoice count (never counted)
    QString FILEVERSION;          // "1.0"
    QString JSPC;                 // the current unlock date as 14 digits
    QString KPD;                  // invoicing point
    QString SJLY;                 // "1"
};

// The condition that selects the rows of one unlock date; `column` is the stamp column,
// optionally with its table alias. The date is bound as :LOCKDATE in the form stamps are stored in
// (common::batchStamp), so the batch is found by equality through its index.
QString unlockDateCondition(const QString &column = QStringLiteral("CUL_CURRENTUNLOCKDATE"));

class TInvoiceDataExporter {
public:
    // The invoice context supplies the connection, the lock row, the page size and the invoicing
    // point; the taxpayer context the enterprise number.
    TInvoiceDataExporter(common::TInvoiceTrans &invoice, common::TTrans &trans);
    ~TInvoiceDataExporter();

    // Fills the head from the approval row and the lock row; answers false when the approval row
    // could not be read (its cause is left as the last write cause).
    [[nodiscard]] bool searchTablehead(TTableHeadInfo &head);
    // One GBK document per file page, or nothing when the invoices cannot be read.
    [[nodiscard]] std::optional<QList<QByteArray>> writeInvoiceDataToXML(const TTableHeadInfo &head);
    [[nodiscard]] std::optional<QList<QByteArray>> writeInvoiceDKDataToXML(const TTableHeadInfo &head);
    // The file list document over the data files written (names and type codes in step).
    QByteArray writeFileListToXML(const TTableHeadInfo &head, const QStringList &names, const QStringList &types);
    // Replaces `path` with the text followed by CR LF.
    [[nodiscard]] static bool writeXmlFile(const QString &path, const QByteArray &text);

    // The export file name U_<QYBH>_<KPD>_InvoiceInfo.zip, or empty when the enterprise number
    // or the invoicing point cannot name a file.
    QString exportFileName() const;

    // The whole export into `targetFolder` (shows its own messages): true when the enciphered
    // file was written. The client is locked once the data files are written, and stays locked
    // whatever happens afterwards; a failure after that point leaves no export file.
    bool exportInvoiceData(const QString &targetFolder);

    // Advances the caller's progress display.
    std::function<void(int)> stepProgress;
    // Pause after each invoice written (milliseconds): QxClient.ini [Export] InvoicePauseMs, 20 when
    // the setting is absent, never below 0. The progress repaints whether or not there is a pause.
    int rowPauseMs = rowPauseSetting();
    static int rowPauseSetting();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qx::main
