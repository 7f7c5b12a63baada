#pragma once
// Issued invoices (CN_UPINVOICEINFO with its item and collected-on-behalf rows): the invoice
// types, the reporting batch that decides whether an invoice is uploaded, and the rows that each
// issued-invoice list admits.
//
// Every invoice written stamps the current unlock date of the client lock row into its own
// CUL_CURRENTUNLOCKDATE. An invoice whose stamp differs from the current unlock date, or is empty,
// belongs to an earlier batch and counts as uploaded. Stamps are stored in one form
// ("YYYY-MM-DD HH:MM:SS", common::batchStamp) and the unlock date is put in that form before it is
// compared, so "2012-05-01" and "2012-05-01 00:00:00" are the same batch.
#include "qx/db/Db.h"

#include <QString>
#include <QVariantMap>

namespace qx::invoice {

// CUL_INVOICETYPE
inline const QString kInvoiceValid = QStringLiteral("0");     // issued or recorded, valid
inline const QString kInvoiceReversal = QStringLiteral("1");  // a reversal invoice (amounts negated)
inline const QString kInvoiceVoided = QStringLiteral("2");    // voided in place
// CUL_IFPATCHINVOICE
inline const QString kIssuedByProgram = QStringLiteral("0");
inline const QString kRecordedFromStub = QStringLiteral("1");
// CUL_MODELTYPE of hand-written invoices.
inline const QString kHandWrittenTemplate = QStringLiteral("018");

// The lists of issued invoices and what they admit.
enum LockType {
    LockNone = 0,
    LockReversal = 1,  // valid, uploaded, not yet reversed
    LockVoid = 2,      // valid or reversal invoices of the current batch
    LockReprint = 3,   // as LockVoid, issued by the program (no stub records)
};

// A condition to append to the where clause of a statement over `CN_UPINVOICEINFO t`, with its
// bound values.
struct ListCondition {
    QString sql;
    QVariantMap params;
};

// The condition of a list's lock type. The batch part is added only when `currentUnlockDate` is
// not empty; hand-written invoices are left out by the three lists unless `withHandWritten` (the
// reprint list's scan mode). Any other lock type adds nothing.
ListCondition lockTypeCondition(int lockType, const QString &currentUnlockDate, bool withHandWritten = false);

// Whether an invoice stamped `stamp` is uploaded: the stamp is empty or names another batch than
// the current unlock date.
bool isUploaded(const QString &stamp, const QString &currentUnlockDate);

// Whether the invoice (code, number) is reversed: a reversal invoice (type "1") names it as its
// source. Database errors reach the caller.
bool isReversed(db::Connection &conn, const QString &invoiceCode, const QString &number);

// A date or date-time text in the form stamps are written and compared in ("YYYY-MM-DD HH:MM:SS");
// the text itself, trimmed, when it is no date.
QString stampText(const QString &dateText);

// The format stamps are written in, and the present moment of the invoice services' clock in it.
extern const QString kStampFormat;
QString nowStampText();

}  // namespace qx::invoice
