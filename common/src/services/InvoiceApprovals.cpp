// Invoice services: the approval, the selling lists and the stock, and the issued invoices.
#include "services/InvoiceInternal.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceClientStore.h"

#include <QDate>

namespace qx::common {

using namespace invoice_detail;

// ---------------------------------------------------------------- approval, selling lists and stock

std::unique_ptr<TConfirmRec> TInvoiceCommonClass::GetConfirmRec(db::Connection &conn) {
    // The client store yields at most one approval record. When it yields none the caller gets
    // nullptr, so every caller must test the pointer before using it.
    std::optional<TConfirmRec> r = InvoiceClientStore(conn).approval();
    return r ? std::make_unique<TConfirmRec>(std::move(*r)) : nullptr;
}

// Works the same way as GetConfirmRec: the store's optional selling list is moved into a heap
// copy, or nullptr comes back when the store returns none.
std::unique_ptr<TTInvoiceRec> TInvoiceCommonClass::GetInvoiceRec(db::Connection &conn) {
    std::optional<TTInvoiceRec> r = InvoiceClientStore(conn).onlySellListInUse();
    return r ? std::make_unique<TTInvoiceRec>(std::move(*r)) : nullptr;
}

// Answers whether first..last overlaps any CN_SELLLIST row of operate style '0' with the same kind
// and code. Two ranges overlap when the row starts at or before last and ends at or after first: a
// row 100–199 and an asked range 150–250 overlap, since 100<=250 and 199>=150. The stored bounds
// are text, so they are cast to integers and compared by value, not by characters.
bool TInvoiceCommonClass::Is_InvCode_PartIN_DB(const QString &kind, const QString &invoiceCode,
                                               const QString &first, const QString &last, db::Connection &conn) {
    qint64 f = 0, l = 0;
    // If parseNumber refuses either bound, the answer is false, the same as no overlap.
    if (!parseNumber(first, f) || !parseNumber(last, l)) return false;
    return countOf(conn,
                   QStringLiteral("select count(*) from CN_SELLLIST where CNSL_OPERATESTYLE='0' and "
                                  "ZBI_INVOICECODE=:KIND and ZIC_INVOICECODE=:CODE and "
                                  "CAST(CNSL_INVOICENOSTART AS INTEGER)<=:LAST and CAST(CNSL_INVOICENOEND AS INTEGER)>=:FIRST"),
                   {{QStringLiteral("KIND"), kind}, {QStringLiteral("CODE"), invoiceCode},
                    {QStringLiteral("FIRST"), f}, {QStringLiteral("LAST"), l}}) > 0;
}

// Uses the same overlap rule as Is_InvCode_PartIN_DB, but on plain text. It is numeric only when
// all four strings are digits of equal length: "00100".."00199" against "00150".."00250" overlaps,
// while "99" sorts after "100".
bool TInvoiceCommonClass::Is_InvCode_PartIn(const QString &first1, const QString &last1, const QString &first2,
                                            const QString &last2) {
    return first1.compare(last2) <= 0 && first2.compare(last1) <= 0;
}

// The max is taken over the stored text and then cut to the date. Any value StrToDateTimeX cannot
// read, an empty one included, gives an empty string.
QString TInvoiceCommonClass::GetLastInvoiceSellTime(db::Connection &conn) {
    const QString latest =
        firstValue(conn, QStringLiteral("select max(CNSL_GAININVOICEDATE) as D from CN_SELLLIST"), {}, QStringLiteral("D"));
    const QDateTime dt = StrToDateTimeX(latest);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Counts the CN_STOREBOOK rows of this code whose number range holds number. The first parameter
// is not used. A number that does not parse gives 0, as if no row held it.
int TInvoiceCommonClass::CheckInvoiceEnabled(const QString &, const QString &invoiceCode, const QString &number,
                                             db::Connection &conn) {
    qint64 n = 0;
    if (!parseNumber(number, n)) return 0;
    db::Query q(conn, QStringLiteral("select count(*) from CN_STOREBOOK where INVOICE_CODE=:CODE and "
                                     "CAST(INVOICE_STARTCODE AS INTEGER)<=:N and CAST(INVOICE_ENDCODE AS INTEGER)>=:N"));
    // N appears twice in the statement and is bound once by name.
    q.bind(QStringLiteral("CODE"), invoiceCode).bind(QStringLiteral("N"), n);
    return static_cast<int>(q.scalar().toLongLong());
}

// ---------------------------------------------------------------- issued invoices

int TInvoiceCommonClass::IsInvoiceChageOff(const QString &invoiceCode, const QString &number, db::Connection &conn) {
    // Any type '1' row that names this invoice as its source code and start number gives 1,
    // otherwise 0. The count itself is not returned.
    return countOf(conn,
                   QStringLiteral("select count(*) from CN_UPINVOICEINFO where CUL_INVOICETYPE='1' and "
                                  "CUL_SOURINVOICECODE=:CODE and CUL_SOURSTARTNUM=:NUMBER"),
                   {{QStringLiteral("CODE"), invoiceCode}, {QStringLiteral("NUMBER"), number}}) > 0
               ? 1
               : 0;
}

// Runs on the shared invoice connection. limit 1 takes a single row when several match, and
// value(0) turns an empty result into an empty string.
QString TInvoiceCommonClass::getUsedInvoicePFBH(const QString &invoiceCode, const QString &number) {
    const QStringList kinds = column(invoiceConnection(),
                                     QStringLiteral("select ZBI_INVOICECODE from CN_UPINVOICEINFO where "
                                                    "ZIC_INVOICECODE=:CODE and CUL_STARTNUM=:NUMBER limit 1"),
                                     {{QStringLiteral("CODE"), invoiceCode}, {QStringLiteral("NUMBER"), number}},
                                     QStringLiteral("ZBI_INVOICECODE"));
    return kinds.value(0);
}

// True when at least one CN_UPINVOICEINFO row has exactly this code and start number.
bool TInvoiceCommonClass::checkInvoiceIfInUpInvoiceinfo(const QString &invoiceCode, const QString &number) {
    db::Query q(invoiceConnection(), QStringLiteral("select count(*) from CN_UPINVOICEINFO where ZIC_INVOICECODE=:CODE "
                                                    "and CUL_STARTNUM=:NUMBER"));
    q.bind(QStringLiteral("CODE"), invoiceCode).bind(QStringLiteral("NUMBER"), number);
    return q.scalar().toLongLong() > 0;
}

// Counts rows dated in the current month, using a half-open range from the first of this month to
// the first of the next; addMonths carries December into January. The dates are compared as text,
// so stored values must lead with yyyy-MM-dd to be counted right.
int TInvoiceCommonClass::GetCurMonthCount(db::Connection &conn) {
    const QDate today = now().date();
    const QDate from(today.year(), today.month(), 1);
    return static_cast<int>(countOf(conn,
                                    QStringLiteral("select count(*) from CN_UPINVOICEINFO where ZBTAX_DATE>=:FROM and "
                                                   "ZBTAX_DATE<:TO"),
                                    {{QStringLiteral("FROM"), from.toString(QStringLiteral("yyyy-MM-dd"))},
                                     {QStringLiteral("TO"), from.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))}}));
}

int TInvoiceCommonClass::GetJsCount_WBZL(const QString &fileCode) {
    db::Connection &c = invoiceConnection();
    return static_cast<int>(countOf(
        c, QStringLiteral("select count(*) from CN_INVOICEINFOMODEINFO_ITEM where CIMI_FILECODE=:KEY"),
        {{QStringLiteral("KEY"), fileCode}}));
}

namespace {
// Clears the first count texts of a record through text(i), which must return a reference for the
// clear to reach the record. A null record is ignored.
template <typename R>
void clearTexts(R *rec, int count) {
    if (!rec) return;
    for (int i = 0; i < count; ++i) rec->text(i).clear();
}
}  // namespace

// Each count below is how many texts are cleared from that record type, and it must not exceed the
// texts the record holds.
void TInvoiceCommonClass::Cls_UPINVOICEINFO_Entry(TCN_UPINVOICEINFO *rec) { clearTexts(rec, 42); }
void TInvoiceCommonClass::Cls_UPINVOICEINFO_ITEM_Entry(TCN_UPINVOICEINFO_ITEM *rec) { clearTexts(rec, 9); }
void TInvoiceCommonClass::Cls_UPINVOICEINFO_REPITEM_Entry(TCN_UPINVOICEINFO_REPITEM *rec) { clearTexts(rec, 8); }
void TInvoiceCommonClass::Cls_UPINVOICEINFODK_Entry(TCN_UPINVOICEINFODK *rec) { clearTexts(rec, 40); }
void TInvoiceCommonClass::Cls_UPINVOICEINFODK_ITEM_Entry(TCN_UPINVOICEINFODK_ITEM *rec) { clearTexts(rec, 8); }

}  // namespace qx::common
