/*
 * Gives several invoice record types numbered access to their text fields, so callers can walk a
 * record's texts by index. Each text(i) keeps a function-local static table of member pointers,
 * and the table's order fixes which field an index names. It passes that table to pick, which
 * checks the bounds and returns a writable reference into the record. A static_assert ties each
 * table's length to a count, so a table cannot drift from it without a compile error. The header
 * record alone continues past its 44 named fields into its FormTexts array.
 */
#include "qx/common/InvoiceRecords.h"

#include <stdexcept>

namespace qx::common {

// ---------------------------------------------------------------- indexed texts

namespace {
// Throws std::out_of_range for a negative index or one at or past N, e.g. i = 9 on a nine-entry
// table. Otherwise it applies the i-th member pointer to rec and returns that field by reference.
template <typename R, size_t N>
QString &pick(R &rec, QString R::*const (&members)[N], int i) {
    if (i < 0 || static_cast<size_t>(i) >= N) throw std::out_of_range("record text index");
    return rec.*members[i];
}
}  // namespace

QString &TCN_UPINVOICEINFO_REPITEM::text(int i) {
    using R = TCN_UPINVOICEINFO_REPITEM;
    // Index order is what callers rely on: 0 is CUL_FILECODE and 8 is CULS_ITEMINDEX. Reordering
    // the entries changes which field every existing index reaches.
    static QString R::*const m[] = {&R::CUL_FILECODE, &R::CULS_REPITEM, &R::CULS_UNIT,
                                    &R::CULS_PRICE, &R::CULS_NUM, &R::CULS_FOOTSUMRMB,
                                    &R::CULS_FOOTSUMORG, &R::CULS_PRICEFORG, &R::CULS_ITEMINDEX};
    static_assert(sizeof(m) / sizeof(m[0]) == TextCount);
    return pick(*this, m, i);
}

QString &TCN_UPINVOICEINFO_ITEM::text(int i) {
    using R = TCN_UPINVOICEINFO_ITEM;
    // Twenty-four entries. Index 1 here is IT_CODE, while index 1 of the repitem record is
    // CULS_REPITEM, so one index names different fields in different record types.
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
    // Checked against 44 rather than TextCount, because indices from 44 up to TextCount address
    // FormTexts instead of named members.
    static_assert(sizeof(m) / sizeof(m[0]) == 44);
    // E.g. i = 44 gives FormTexts[0] and i = 45 gives FormTexts[1]. An index below zero, or at or
    // past TextCount, falls through to pick and throws, since that table has only 44 entries.
    if (i >= 44 && i < TextCount) return FormTexts[static_cast<size_t>(i - 44)];
    return pick(*this, m, i);
}

QString &TCN_UPINVOICEINFODK::text(int i) {
    using R = TCN_UPINVOICEINFODK;
    // Slots 1 to 20 name the same fields as the header table, and slot 0 holds CULD_FILECODE. From
    // slot 21 on, the two tables diverge, e.g. 21 is CUL_SOURINVOICECODE here but CUL_INVOICESTATE
    // in the header.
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
    // Matches the item table at indices 1 to 6. Slot 0 is CULD_FILECODE, and slot 7 is
    // CULS_PRICEFORG where the item record has CULS_FOOTSUMFORG.
    static QString R::*const m[] = {&R::CULD_FILECODE, &R::IT_CODE,  &R::CULS_FOOTITEM,    &R::CULS_UNIT,
                                    &R::CULS_PRICE,    &R::CULS_NUM, &R::CULS_FOOTSUMRMB, &R::CULS_PRICEFORG};
    static_assert(sizeof(m) / sizeof(m[0]) == TextCount);
    return pick(*this, m, i);
}

}  // namespace qx::common
