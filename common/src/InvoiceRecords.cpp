/*
 * Holds money amounts as a signed count of ten-thousandths and maps numeric text indexes onto the
 * named QString members of several invoice records. Currency::fromString parses decimal text into
 * that count, fromVariant sends whole-number variants straight to it and everything else through
 * fromString, and toString4/toString format the count back. Each record's text(i) looks up a
 * static table of member pointers, where a member's position in the table is its index, and pick
 * bounds-checks the index before dereferencing it.
 */
#include "qx/common/InvoiceRecords.h"

#include <QMetaType>
#include <cmath>
#include <stdexcept>

namespace qx::common {

// ---------------------------------------------------------------- Currency

Currency Currency::fromString(const QString &text, bool *ok) {
    // ok starts false, so each early return of an empty Currency reports failure; only blank text
    // counts as a valid empty amount.
    if (ok) *ok = false;
    QString t = text.trimmed();
    if (t.isEmpty()) {
        if (ok) *ok = true;
        return {};
    }
    bool negative = false;
    // Only one leading sign is stripped, so text like "--5" then fails the digit check.
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t = t.mid(1);
    }
    const int dot = t.indexOf('.');
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    // A lone "." or a bare sign has no digits and fails.
    if (whole.isEmpty() && frac.isEmpty()) return {};
    for (QChar c : whole + frac)
        if (!c.isDigit() || c.unicode() > '9') return {};
    // At most 14 whole digits keeps whole times 10000 within the qint64 range.
    if (whole.size() > 14) return {};
    // Example "12.34567": whole 12 gives 120000, the first four decimals "3456" add 3456 for
    // 123456, and the fifth digit 7 rounds up to 123457.
    qint64 units = whole.isEmpty() ? 0 : whole.toLongLong() * 10000;
    QString f4 = frac.left(4);
    while (f4.size() < 4) f4 += '0';
    units += f4.toLongLong();
    // Round half away from zero on the fifth decimal.
    if (frac.size() > 4 && frac.at(4).unicode() >= '5') ++units;
    if (ok) *ok = true;
    return Currency{negative ? -units : units};
}

Currency Currency::fromVariant(const QVariant &v, bool *ok) {
    // An invalid or null variant yields an empty amount that is reported as valid, like blank
    // text.
    if (!v.isValid() || v.isNull()) {
        if (ok) *ok = true;
        return {};
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        if (ok) *ok = true;
        // Integer variants are whole amounts, scaled to ten-thousandths.
        return Currency{v.toLongLong() * 10000};
    case QMetaType::Double:
        // A value that went through a floating column: read it back at four decimals.
        return fromString(QString::number(v.toDouble(), 'f', 4), ok);
    default:
        return fromString(v.toString(), ok);
    }
}

QString Currency::toString4() const {
    // Working on the magnitude keeps the remainder non-negative; -15000 units prints as "-1.5000".
    const qint64 a = units < 0 ? -units : units;
    return QStringLiteral("%1%2.%3")
        .arg(units < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10000)
        .arg(a % 10000, 4, 10, QLatin1Char('0'));
}

QString Currency::toString() const {
    // Trailing zeros are dropped, then a bare dot: "12.3400" becomes "12.34", and "5.0000" becomes
    // "5".
    QString s = toString4();
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

// ---------------------------------------------------------------- indexed texts

namespace {
template <typename R, size_t N>
QString &pick(R &rec, QString R::*const (&members)[N], int i) {
    // Negative indexes and indexes at or past the table length throw instead of reading a wrong
    // member.
    if (i < 0 || static_cast<size_t>(i) >= N) throw std::out_of_range("record text index");
    return rec.*members[i];
}
}  // namespace

QString &TCN_UPINVOICEINFO_REPITEM::text(int i) {
    using R = TCN_UPINVOICEINFO_REPITEM;
    static QString R::*const m[] = {&R::CUL_FILECODE, &R::CULS_REPITEM, &R::CULS_UNIT,
                                    &R::CULS_PRICE, &R::CULS_NUM, &R::CULS_FOOTSUMRMB,
                                    &R::CULS_FOOTSUMORG, &R::CULS_PRICEFORG, &R::CULS_ITEMINDEX};
    // Ties the table's length to TextCount at compile time, so adding a member without listing it
    // fails to build.
    static_assert(sizeof(m) / sizeof(m[0]) == TextCount);
    return pick(*this, m, i);
}

QString &TCN_UPINVOICEINFO_ITEM::text(int i) {
    using R = TCN_UPINVOICEINFO_ITEM;
    static QString R::*const m[] = {
        &R::CUL_FILECODE,  &R::IT_CODE,         &R::CULS_FOOTITEM,    &R::CULS_UNIT,       &R::CULS_PRICE,
        &R::CULS_NUM,      &R::CULS_FOOTSUMRMB, &R::CULS_FOOTSUMFORG, &R::CULS_PRICEFORG,  &R::RRIR_NAME,
        &R::RRIR_ID,       &R::RRIRH_HOUSEID,   &R::RRIRH_DOORID,     &R::RRIRH_AREATYPE,  &R::RRIRH_AREA,
        &R::RRIRH_PRICETYPE, &R::RRIRH_CONTRACTNO, &R::RRIRH_REMARK,  &R::BTO_ID,          &R::BTO_NAME,
        &R::RRIR_INDEXID,  &R::RRIR_SUBID,      &R::RRIR_SUBNAME,     &R::CULS_ITEMINDEX};
    static_assert(sizeof(m) / sizeof(m[0]) == TextCount);
    return pick(*this, m, i);
}

QString &TCN_UPINVOICEINFO::text(int i) {
    using R = TCN_UPINVOICEINFO;
    static QString R::*const m[] = {
        &R::CUL_FILECODE,        &R::CUL_INVOICEDATE,      &R::ZBI_INVOICECODE,      &R::ZIC_INVOICECODE,
        &R::CUL_STARTNUM,        &R::CUL_BANKCODE,         &R::CUL_PAYNAME,          &R::CUL_MONEYTYPE,
        &R::CUL_EXCHANGERATE,    &R::CUL_PAYCODE,          &R::CUL_RECVNAME,         &R::CUL_RECVCODE,
        &R::CUL_INVOICETYPE,     &R::CUL_TID,              &R::CUL_MEMO,             &R::CUL_INVOICEUSER,
        &R::CUL_TOTALRMB,        &R::CUL_REPLACETOTALRMB,  &R::CUL_TOTALFORGMONEY,   &R::CUL_REPLACETOTALFORGMONEY,
        &R::CUL_IFRECVSOURINVOICE, &R::CUL_INVOICESTATE,   &R::CUL_IFPATCHINVOICE,   &R::CUL_SOURINVOICECODE,
        &R::CUL_SOURSTARTNUM,    &R::CUL_BLANKOUTUSER,     &R::CUL_BLANKOUTDATE,     &R::CUL_FREIGHTBATCH,
        &R::CUL_ARRIVELEAVEDATE, &R::CUL_BILLNO,           &R::CUL_STARTADDRESS,     &R::CUL_UNLOADADDRESS,
        &R::CUL_TARGETADDRESS,   &R::CUL_PAYBANK,          &R::CUL_PAYACCOUNT,       &R::CUL_SUMRMB,
        &R::CUL_SUMFORGMONEY,    &R::CUL_CURRENTUNLOCKDATE, &R::CUL_IFEXCEPTION,     &R::CUL_INVOICEUSERNAME,
        &R::CUL_BLANKOUTUSERNAME, &R::ZBTAX_DATE,          &R::CUL_MODELTYPE,        &R::CUL_PAYTYPE};
    static_assert(sizeof(m) / sizeof(m[0]) == 44);
    // Indexes 44 up to TextCount-1 map to FormTexts at i-44, so i=46 returns FormTexts[2]. Any
    // other index falls to pick, which throws for anything outside 0 to 43.
    if (i >= 44 && i < TextCount) return FormTexts[static_cast<size_t>(i - 44)];
    return pick(*this, m, i);
}

QString &TCN_UPINVOICEINFODK::text(int i) {
    using R = TCN_UPINVOICEINFODK;
    static QString R::*const m[] = {
        &R::CULD_FILECODE,       &R::CUL_INVOICEDATE,      &R::ZBI_INVOICECODE,    &R::ZIC_INVOICECODE,
        &R::CUL_STARTNUM,        &R::CUL_BANKCODE,         &R::CUL_PAYNAME,        &R::CUL_MONEYTYPE,
        &R::CUL_EXCHANGERATE,    &R::CUL_PAYCODE,          &R::CUL_RECVNAME,       &R::CUL_RECVCODE,
        &R::CUL_INVOICETYPE,     &R::CUL_TID,              &R::CUL_MEMO,           &R::CUL_INVOICEUSER,
        &R::CUL_TOTALRMB,        &R::CUL_REPLACETOTALRMB,  &R::CUL_TOTALFORGMONEY, &R::CUL_REPLACETOTALFORGMONEY,
        &R::CUL_IFRECVSOURINVOICE, &R::CUL_SOURINVOICECODE, &R::CUL_SOURSTARTNUM,  &R::CUL_FREIGHTBATCH,
        &R::CUL_ARRIVELEAVEDATE, &R::CUL_BILLNO,           &R::CUL_STARTADDRESS,   &R::CUL_UNLOADADDRESS,
        &R::CUL_TARGETADDRESS,   &R::CUL_PAYBANK,          &R::CUL_PAYACCOUNT,     &R::CUL_MANAID,
        &R::CUL_OTPID,           &R::CUL_OPTDATE,          &R::CUL_TICKETTYPE,     &R::CUL_SUMRMB,
        &R::CUL_SUMFORGMONEY,    &R::CUL_CURRENTUNLOCKDATE, &R::CUL_OTPNAME,       &R::ZBTAX_DATE,
        &R::CUL_MANANAME};
    static_assert(sizeof(m) / sizeof(m[0]) == TextCount);
    return pick(*this, m, i);
}

QString &TCN_UPINVOICEINFODK_ITEM::text(int i) {
    using R = TCN_UPINVOICEINFODK_ITEM;
    static QString R::*const m[] = {&R::CULD_FILECODE, &R::IT_CODE,  &R::CULS_FOOTITEM,    &R::CULS_UNIT,
                                    &R::CULS_PRICE,    &R::CULS_NUM, &R::CULS_FOOTSUMRMB, &R::CULS_PRICEFORG};
    static_assert(sizeof(m) / sizeof(m[0]) == TextCount);
    return pick(*this, m, i);
}

}  // namespace qx::common
