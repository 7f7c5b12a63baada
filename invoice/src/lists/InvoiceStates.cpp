#include "qx/invoice/InvoiceStates.h"

#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceSchema.h"

namespace qx::invoice {

namespace {
// Stamps are stored in one form (common::batchStamp), so a batch is found by equality through its index.
const QString kStamp = QStringLiteral("t.CUL_CURRENTUNLOCKDATE");
const QString kUnlock = QStringLiteral(":CURRENTUNLOCKDATE");
}  // namespace

ListCondition lockTypeCondition(int lockType, const QString &currentUnlockDate, bool withHandWritten) {
    ListCondition c;
    const bool batch = !currentUnlockDate.trimmed().isEmpty();
    switch (lockType) {
    case LockReversal:
        c.sql = QStringLiteral(" and t.CUL_INVOICETYPE='0'");
        if (batch)
            c.sql += QStringLiteral(" and ((") + kStamp + QStringLiteral("<>") + kUnlock +
                     QStringLiteral(") or (t.CUL_CURRENTUNLOCKDATE is null))");
        // Not reversed yet: no reversal invoice names the invoice as its source. The numbers the
        // reversal invoices name are gathered once into a look-up set; only an invoice whose number
        // is among them is looked for by code and number. The pass reads the issued invoices from
        // the reversal list's covering index, not every row of the table.
        c.sql += QStringLiteral(" and (t.CUL_STARTNUM not in (select r.CUL_SOURSTARTNUM from CN_UPINVOICEINFO r"
                                " where r.CUL_INVOICETYPE='1' and r.CUL_SOURSTARTNUM is not null)"
                                " or not exists (select s.CUL_FILECODE from CN_UPINVOICEINFO s"
                                " where s.CUL_SOURINVOICECODE=t.ZIC_INVOICECODE"
                                " and s.CUL_SOURSTARTNUM=t.CUL_STARTNUM and s.CUL_INVOICETYPE='1'))");
        break;
    case LockVoid:
    case LockReprint:
        c.sql = lockType == LockVoid
                    ? QStringLiteral(" and ((t.CUL_INVOICETYPE='0') or (t.CUL_INVOICETYPE='1'))")
                    : QStringLiteral(" and (((t.CUL_INVOICETYPE='0') or (t.CUL_INVOICETYPE='1'))"
                                     " and (t.CUL_IFPATCHINVOICE='0'))");
        if (batch) c.sql += QStringLiteral(" and ") + kStamp + QStringLiteral("=") + kUnlock;
        break;
    default:
        return c;
    }
    if (batch) c.params.insert(QStringLiteral("CURRENTUNLOCKDATE"), stampText(currentUnlockDate));
    if (!withHandWritten) {
        c.sql += QStringLiteral(" and ifnull(t.CUL_MODELTYPE, '')<>:HANDWRITTEN");
        c.params.insert(QStringLiteral("HANDWRITTEN"), kHandWrittenTemplate);
    }
    return c;
}

QString stampText(const QString &dateText) { return common::batchStamp(dateText); }

const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString nowStampText() { return common::TInvoiceCommonClass::now().toString(kStampFormat); }

bool isUploaded(const QString &stamp, const QString &currentUnlockDate) {
    if (stamp.trimmed().isEmpty()) return true;
    return stampText(stamp) != stampText(currentUnlockDate);
}

bool isReversed(db::Connection &conn, const QString &invoiceCode, const QString &number) {
    db::Query q(conn, QStringLiteral("select count(*) from CN_UPINVOICEINFO where CUL_SOURINVOICECODE=:CODE and "
                                     "CUL_SOURSTARTNUM=:NUMBER and CUL_INVOICETYPE='1'"));
    q.bind(QStringLiteral("CODE"), invoiceCode).bind(QStringLiteral("NUMBER"), number);
    return q.scalar().toLongLong() > 0;
}

}  // namespace qx::invoice
