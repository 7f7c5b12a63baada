/*
 * Supplies one column map per query record type, each pairing a column name with the record member
 * that holds that column's value. Every function builds its map once, as a function-local static
 * on first call, and returns a reference that stays valid for the rest of the program. The key
 * text serves as the column's name, as UserStore's use of names() in a select list shows. A key
 * therefore has to be spelled exactly as the database spells the column, odd spellings included.
 * Which columns a map lists decides which members a read fills; members without an entry are left
 * untouched.
 */
#include "qx/common/InvoiceRows.h"

namespace qx::common::rows {

// Eleven columns: the taxpayer, invoice-point, BTO and buyer fields, plus INVOICE_LIMMIT and
// CCLS_SUMTOTAL.
const db::RowMap<TConfirmRec> &confirm() {
    using R = TConfirmRec;
    static const db::RowMap<R> map{
        {"RTP_ID", &R::RTP_ID},
        {"RTP_NAME", &R::RTP_NAME},
        {"RTP_IDENTIFYID", &R::RTP_IDENTIFYID},
        {"INVOICE_DOT", &R::INVOICE_DOT},
        {"INVOICE_DOTNAME", &R::INVOICE_DOTNAME},
        {"BTO_ID", &R::BTO_ID},
        {"BTO_NAME", &R::BTO_NAME},
        {"BUYERNAME", &R::BUYERNAME},
        {"BUYERID", &R::BUYERID},
        {"INVOICE_LIMMIT", &R::INVOICE_LIMMIT},
        {"CCLS_SUMTOTAL", &R::CCLS_SUMTOTAL},
    };
    return map;
}

// Four columns, all dates or status, for the lock record R_LOCKINVOICE.
const db::RowMap<R_LOCKINVOICE> &lock() {
    using R = R_LOCKINVOICE;
    static const db::RowMap<R> map{
        {"CUL_CURRENTUNLOCKDATE", &R::CUL_CURRENTUNLOCKDATE},
        {"CNLI_UNLOCKSTATUS", &R::CNLI_UNLOCKSTATUS},
        {"CNLI_LASTTIEMUNLOCKDATE", &R::CNLI_LASTTIEMUNLOCKDATE},
        {"CNLI_LOCKDATE", &R::CNLI_LOCKDATE},
    };
    return map;
}

// Nine columns of a sell-list row, including CNSL_INVOICENOSTART and CNSL_INVOICENOEND and both
// invoice-code columns ZIC_INVOICECODE and ZBI_INVOICECODE.
const db::RowMap<TTInvoiceRec> &sellList() {
    using R = TTInvoiceRec;
    static const db::RowMap<R> map{
        {"CNSL_INVOICENOSTART", &R::CNSL_INVOICENOSTART},
        {"CNSL_INVOICENOEND", &R::CNSL_INVOICENOEND},
        {"ZIC_INVOICECODE", &R::ZIC_INVOICECODE},
        {"ZBI_INVOICECODE", &R::ZBI_INVOICECODE},
        {"CNSL_CURRENTINVOICECODE", &R::CNSL_CURRENTINVOICECODE},
        {"CNSL_NUM", &R::CNSL_NUM},
        {"CNSL_USESIGN", &R::CNSL_USESIGN},
        {"CNSL_VOUCHERNUM", &R::CNSL_VOUCHERNUM},
        {"CSEL_SELLTYPE", &R::CSEL_SELLTYPE},
    };
    return map;
}

// A code/name pair; itemType below has the same shape for the IT_ columns.
const db::RowMap<TTRADETYPERec> &tradeType() {
    using R = TTRADETYPERec;
    static const db::RowMap<R> map{{"TT_CODE", &R::TT_CODE}, {"TT_NAME", &R::TT_NAME}};
    return map;
}

const db::RowMap<TITEMTYPERec> &itemType() {
    using R = TITEMTYPERec;
    static const db::RowMap<R> map{{"IT_CODE", &R::IT_CODE}, {"IT_NAME", &R::IT_NAME}};
    return map;
}

// TT_CODE and IT_CODE carry the same key names as in tradeType and itemType, so one result row's
// codes fill both kinds of record alike.
const db::RowMap<TINVOICEWRITERec> &invoiceWrite() {
    using R = TINVOICEWRITERec;
    static const db::RowMap<R> map{{"CBI_INVOICECODE", &R::CBI_INVOICECODE},
                                   {"TT_CODE", &R::TT_CODE},
                                   {"IT_CODE", &R::IT_CODE},
                                   {"MODEL_TYPE", &R::MODEL_TYPE}};
    return map;
}

// Four columns, keyed on CBI_INVOICECODE like invoiceWrite.
const db::RowMap<TSubConfirmRec> &subConfirm() {
    using R = TSubConfirmRec;
    static const db::RowMap<R> map{{"CBI_INVOICECODE", &R::CBI_INVOICECODE},
                                   {"INVOICE_TYPE", &R::INVOICE_TYPE},
                                   {"CCLS_MONTHNUM", &R::CCLS_MONTHNUM},
                                   {"INVOICE_NAME", &R::INVOICE_NAME}};
    return map;
}

// Fifteen columns of a project row. They include RRIR_PERIOD, which the insert in
// TRealtyStore::SaveItem does not list, and omit ZBTAX_DATE, which that insert writes.
const db::RowMap<Rec_R_REALREG> &project() {
    using R = Rec_R_REALREG;
    static const db::RowMap<R> map{
        {"RRIR_INDEXID", &R::RRIR_INDEXID},
        {"RRIR_ID", &R::RRIR_ID},
        {"RRIR_NAME", &R::RRIR_NAME},
        {"RRIR_PERIOD", &R::RRIR_PERIOD},
        {"RTP_ID", &R::RTP_ID},
        {"RTP_NAME", &R::RTP_NAME},
        {"RTP_IDENTIFYID", &R::RTP_IDENTIFYID},
        {"RRIR_ADDRESS", &R::RRIR_ADDRESS},
        {"BC_ID", &R::BC_ID},
        {"BC_NAME", &R::BC_NAME},
        {"RRIR_STATUS", &R::RRIR_STATUS},
        {"RRIR_STATUSNAME", &R::RRIR_STATUSNAME},
        {"RRIR_SUBID", &R::RRIR_SUBID},
        {"RRIR_SUBNAME", &R::RRIR_SUBNAME},
        {"RRIR_USEOLDFLAG", &R::RRIR_USEOLDFLAG},
    };
    return map;
}

// Twenty-one columns: the same set, in the same order, as the house insert in
// TRealtyStore::SaveItem, apart from the ZBTAX_DATE that insert adds.
const db::RowMap<Rec_R_REALREG_HOUSES> &house() {
    using R = Rec_R_REALREG_HOUSES;
    static const db::RowMap<R> map{
        {"RRIRH_HOUSEID", &R::RRIRH_HOUSEID},
        {"RRIR_ID", &R::RRIR_ID},
        {"RRIR_PROID", &R::RRIR_PROID},
        {"RRIR_NAME", &R::RRIR_NAME},
        {"RRIRH_LICENSENO", &R::RRIRH_LICENSENO},
        {"RRIRH_LICENSENAME", &R::RRIRH_LICENSENAME},
        {"RRIRH_DOORID", &R::RRIRH_DOORID},
        {"RRIRH_HOUSEUSE", &R::RRIRH_HOUSEUSE},
        {"RRIRH_BUILDAREA", &R::RRIRH_BUILDAREA},
        {"RRIRH_USEDAREA", &R::RRIRH_USEDAREA},
        {"RRIRH_CONTRACTNO", &R::RRIRH_CONTRACTNO},
        {"RRIRH_BUYERTYPE", &R::RRIRH_BUYERTYPE},
        {"RRIRH_BUYERCERTTYPE", &R::RRIRH_BUYERCERTTYPE},
        {"RRIRH_BUYERCERTNO", &R::RRIRH_BUYERCERTNO},
        {"RRIRH_BUYERNAME", &R::RRIRH_BUYERNAME},
        {"RRIRH_TOTALPRICE", &R::RRIRH_TOTALPRICE},
        {"RRIRH_OLDINVOICEPRICE", &R::RRIRH_OLDINVOICEPRICE},
        {"RRIRH_UNINVOICEPRICE", &R::RRIRH_UNINVOICEPRICE},
        {"RRIRH_SALESTATUS", &R::RRIRH_SALESTATUS},
        {"RRIRH_OLDINVOICEFLAG", &R::RRIRH_OLDINVOICEFLAG},
        {"RRIRH_CIDCODE", &R::RRIRH_CIDCODE},
    };
    return map;
}

}  // namespace qx::common::rows
