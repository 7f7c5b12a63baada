#pragma once
// Records that carry invoice-side data between the invoice database, the services of the common
// library and the invoice, real-estate and exchange forms. Every text is held as the database
// holds it (dates as "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS").
#include "qx/Money.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qx::common {

// A currency amount held exactly, in ten-thousandths of the unit.
using Currency = qx::Money;

// The taxpayer's invoice approval (CN_CONFIRMLIST).
struct TConfirmRec {
    QString RTP_ID, RTP_NAME, RTP_IDENTIFYID, INVOICE_DOT, INVOICE_DOTNAME, BTO_ID, BTO_NAME, BUYERNAME, BUYERID;
    QString INVOICE_LIMMIT;  // the upload deadline as stored
    Currency CCLS_SUMTOTAL;
};

// The client lock row (CN_LOCKINVOICE). Dates are kept as the stored text so that the unlock date
// stamped on invoices compares exactly with the row.
struct R_LOCKINVOICE {
    QString CUL_CURRENTUNLOCKDATE;    // the current unlock date, stamped on every invoice issued
    QString CNLI_UNLOCKSTATUS;        // "1": the client is locked
    QString CNLI_LASTTIEMUNLOCKDATE;
    QString CNLI_LOCKDATE;
};

// One selling list (CN_SELLLIST row).
struct TTInvoiceRec {
    QString CNSL_INVOICENOSTART;      // first number
    QString CNSL_INVOICENOEND;        // last number
    QString ZIC_INVOICECODE;          // invoice code (12 characters)
    QString ZBI_INVOICECODE;          // invoice kind code, e.g. "P7111"
    QString CNSL_CURRENTINVOICECODE;  // the next number to issue
    qint64 CNSL_NUM = 0;
    int CNSL_USESIGN = 0;
    QString Reserved;                 // always empty
    QString CNSL_VOUCHERNUM;
    QString CSEL_SELLTYPE;            // "7": real-estate network invoices
};

struct TTRADETYPERec {
    QString TT_CODE, TT_NAME;
};
struct TITEMTYPERec {
    QString IT_CODE, IT_NAME;
};
struct TINVOICEWRITERec {
    QString CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE;
};
struct TSubConfirmRec {
    QString CBI_INVOICECODE, INVOICE_TYPE;
    int CCLS_MONTHNUM = 0;
    QString INVOICE_NAME;
};

// ---------------------------------------------------------------- real estate

struct Rec_R_REALREG_OLDRTP {
    QString RRIR_INDEXID, RRIRG_RTPID, RRIRG_IDENTIFYID, RRIRG_RTPNAME;
};

// One project (R_REALREG).
struct Rec_R_REALREG {
    QString RRIR_INDEXID, RRIR_ID, RRIR_NAME, RRIR_PERIOD, RTP_ID, RTP_NAME, RTP_IDENTIFYID, RRIR_ADDRESS, BC_ID,
        BC_NAME, RRIR_STATUS, RRIR_STATUSNAME, RRIR_SUBID, RRIR_SUBNAME, RRIR_USEOLDFLAG;
    std::vector<Rec_R_REALREG_OLDRTP> OldRtps;  // former taxpayers of the project
};

// One invoice of a house (R_REALREG_HOUSESSUB).
struct Rec_R_REALREG_HOUSESSUB {
    QString RRIRH_HOUSEID, ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICETYPE, CUL_SUMRMB, CUL_INVOICESOURCE,
        CUL_INVOICEDATE, SETTLEFLAG;
};

// One house (R_REALREG_HOUSES); RRIRH_HOUSEUSENAME is carried by the exchange, not stored.
struct Rec_R_REALREG_HOUSES {
    QString RRIRH_HOUSEID, RRIR_ID, RRIR_PROID, RRIR_NAME, RRIRH_LICENSENO, RRIRH_LICENSENAME, RRIRH_DOORID,
        RRIRH_HOUSEUSE, RRIRH_HOUSEUSENAME, RRIRH_BUILDAREA, RRIRH_USEDAREA, RRIRH_CONTRACTNO, RRIRH_BUYERTYPE,
        RRIRH_BUYERCERTTYPE, RRIRH_BUYERCERTNO, RRIRH_BUYERNAME, RRIRH_TOTALPRICE, RRIRH_OLDINVOICEPRICE,
        RRIRH_UNINVOICEPRICE, RRIRH_SALESTATUS, RRIRH_OLDINVOICEFLAG, RRIRH_CIDCODE;
    std::vector<Rec_R_REALREG_HOUSESSUB> Invoices;
};

// One declared period of a project's development cost.
struct REALTY_COST_PERIOD {
    QString BEGINDATE, ENDDATE;  // "yyyy-mm-dd"
};

// The development cost declaration of one project and period.
struct REALTY_COST {
    static constexpr int ItemCount = 63;     // 54 items, then 9 computed cells
    static constexpr int HistoryCount = 54;  // an earlier value per item

    QString STATE;
    QString RRIR_ID, RRIR_NAME;
    QString BEGINDATE, ENDDATE;  // "yyyy-mm-dd"
    QStringList ITEMVALUES;      // ItemCount values as text
    QStringList HISVALUES;       // HistoryCount earlier values as text
    QString USERID;
    char REPEATFLAG = 0;         // 1: the period is declared again
    // The project's earlier declarations; absent when there are none.
    std::optional<std::vector<REALTY_COST_PERIOD>> HISLIST;
    QString RESULTCODE, REMARK;  // in an answer of the bureau
};

// ---------------------------------------------------------------- issued invoices

// One collected-on-behalf row of an invoice (9 texts).
struct TCN_UPINVOICEINFO_REPITEM {
    QString CUL_FILECODE, CULS_REPITEM, CULS_UNIT, CULS_PRICE, CULS_NUM, CULS_FOOTSUMRMB, CULS_FOOTSUMORG,
        CULS_PRICEFORG, CULS_ITEMINDEX;
    static constexpr int TextCount = 9;
    QString &text(int i);
};

// One settlement item of an invoice (24 texts): the item columns, then the real-estate texts.
struct TCN_UPINVOICEINFO_ITEM {
    QString CUL_FILECODE, IT_CODE, CULS_FOOTITEM, CULS_UNIT, CULS_PRICE, CULS_NUM, CULS_FOOTSUMRMB,
        CULS_FOOTSUMFORG, CULS_PRICEFORG;
    QString RRIR_NAME, RRIR_ID, RRIRH_HOUSEID, RRIRH_DOORID, RRIRH_AREATYPE, RRIRH_AREA, RRIRH_PRICETYPE,
        RRIRH_CONTRACTNO, RRIRH_REMARK, BTO_ID, BTO_NAME, RRIR_INDEXID, RRIR_SUBID, RRIR_SUBNAME, CULS_ITEMINDEX;
    static constexpr int TextCount = 24;
    QString &text(int i);
};

// A source invoice named by a real-estate invoice.
struct TCN_UPINVOICEINFO_SOURCECODE {
    QString ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICESOURCE;
};

// One issued invoice: texts 0 to 42 are the columns of CN_UPINVOICEINFO in table order, 43 the
// payment type, 44 to 51 belong to the issue forms; then its lists.
struct TCN_UPINVOICEINFO {
    QString CUL_FILECODE, CUL_INVOICEDATE, ZBI_INVOICECODE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_BANKCODE,
        CUL_PAYNAME, CUL_MONEYTYPE, CUL_EXCHANGERATE, CUL_PAYCODE, CUL_RECVNAME, CUL_RECVCODE, CUL_INVOICETYPE,
        CUL_TID, CUL_MEMO, CUL_INVOICEUSER, CUL_TOTALRMB, CUL_REPLACETOTALRMB, CUL_TOTALFORGMONEY,
        CUL_REPLACETOTALFORGMONEY, CUL_IFRECVSOURINVOICE, CUL_INVOICESTATE, CUL_IFPATCHINVOICE,
        CUL_SOURINVOICECODE, CUL_SOURSTARTNUM, CUL_BLANKOUTUSER, CUL_BLANKOUTDATE, CUL_FREIGHTBATCH,
        CUL_ARRIVELEAVEDATE, CUL_BILLNO, CUL_STARTADDRESS, CUL_UNLOADADDRESS, CUL_TARGETADDRESS, CUL_PAYBANK,
        CUL_PAYACCOUNT, CUL_SUMRMB, CUL_SUMFORGMONEY, CUL_CURRENTUNLOCKDATE, CUL_IFEXCEPTION,
        CUL_INVOICEUSERNAME, CUL_BLANKOUTUSERNAME, ZBTAX_DATE, CUL_MODELTYPE;
    QString CUL_PAYTYPE;
    std::array<QString, 8> FormTexts;  // texts 44 to 51
    // The old-system flag the real-estate exchange carries with an invoice (not a column).
    QString OLDINVOICEFLAG;

    std::vector<TCN_UPINVOICEINFO_ITEM> Items;
    std::vector<TCN_UPINVOICEINFO_REPITEM> RepItems;
    std::vector<TCN_UPINVOICEINFO_SOURCECODE> SourceCodes;
    std::vector<Rec_R_REALREG_HOUSESSUB> HouseInvoices;

    static constexpr int TextCount = 52;
    // Text i in record order (0 = CUL_FILECODE ... 42 = CUL_MODELTYPE, 43 = CUL_PAYTYPE, 44.. form texts).
    QString &text(int i);
};

// One deduction invoice: the columns of CN_UPINVOICEINFODK in table order without CUL_IFEXCEPTION.
struct TCN_UPINVOICEINFODK {
    QString CULD_FILECODE, CUL_INVOICEDATE, ZBI_INVOICECODE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_BANKCODE,
        CUL_PAYNAME, CUL_MONEYTYPE, CUL_EXCHANGERATE, CUL_PAYCODE, CUL_RECVNAME, CUL_RECVCODE, CUL_INVOICETYPE,
        CUL_TID, CUL_MEMO, CUL_INVOICEUSER, CUL_TOTALRMB, CUL_REPLACETOTALRMB, CUL_TOTALFORGMONEY,
        CUL_REPLACETOTALFORGMONEY, CUL_IFRECVSOURINVOICE, CUL_SOURINVOICECODE, CUL_SOURSTARTNUM,
        CUL_FREIGHTBATCH, CUL_ARRIVELEAVEDATE, CUL_BILLNO, CUL_STARTADDRESS, CUL_UNLOADADDRESS,
        CUL_TARGETADDRESS, CUL_PAYBANK, CUL_PAYACCOUNT, CUL_MANAID, CUL_OTPID, CUL_OPTDATE, CUL_TICKETTYPE,
        CUL_SUMRMB, CUL_SUMFORGMONEY, CUL_CURRENTUNLOCKDATE, CUL_OTPNAME, ZBTAX_DATE, CUL_MANANAME;
    static constexpr int TextCount = 41;
    QString &text(int i);
};

// One item line of a deduction invoice (8 texts).
struct TCN_UPINVOICEINFODK_ITEM {
    QString CULD_FILECODE, IT_CODE, CULS_FOOTITEM, CULS_UNIT, CULS_PRICE, CULS_NUM, CULS_FOOTSUMRMB,
        CULS_PRICEFORG;
    static constexpr int TextCount = 8;
    QString &text(int i);
};

}  // namespace qx::common
