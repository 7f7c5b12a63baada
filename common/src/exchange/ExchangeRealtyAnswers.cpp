// How the answers of the real-estate messages read the bureau's documents.
#include "exchange/ExchangeRealtyLayout.h"
#include "exchange/ExchangeFields.h"
#include "qx/common/ExchangeRealty.h"

#include <QLocale>

#include <stdexcept>

namespace qx::common {
namespace {

using Node = TZbTaxXml::Node;
using Rule = TReceiveReport::ReturnRule;
using ReadRule = TReceiveReport::ReadRule;

using namespace exchange_fields;

// A decimal number written back in its shortest form ("120.50" -> "120.5", "88.00" -> "88").
QString shortestDecimal(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // The std::runtime_error propagates out of the read function that called this, so one area
    // that is not a number ends the read of the whole element.
    if (!ok) throw std::runtime_error("a number field does not hold a number");
    // 'f' with FloatingPointShortest prints the fewest digits that convert back to the same
    // double, with no exponent notation: "0.500" becomes "0.5" and "1e2" becomes "100".
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// ---- What each answer reads -------------------------------------------------------------------

template <class Rec, int Code>
struct RealtyReading;

// Each specialization pairs one record type and message code with two things: the rule that
// Receive hands to ReadAnswer, and a static read that turns one node into one record. The primary
// template has no definition, so instantiating TRealtyAnswer for a pair without a specialization
// fails to compile.
template <>
struct RealtyReading<KPResult, 101> {
    // NotRead with the second member set, the same rule the 104 answer uses; the 131 answer uses
    // NotRead without it.
    static constexpr ReadRule rule{Rule::NotRead, true};
    static KPResult read(Node n) {
        KPResult r;
        // Each entry names the element as the document spells it, the member it fills and an
        // exchange_fields marker. Here the date, bank code, remark and settle flag carry O, and
        // the rest carry R.
        readFields<KPResult>(n, r,
                             {{"oriTraNo", &KPResult::oriTraNo, R},
                              {"traNo", &KPResult::traNo, R},
                              {"zicInvoicecode", &KPResult::zicInvoicecode, R},
                              {"culStartnum", &KPResult::culStartnum, R},
                              {"culSumrmb", &KPResult::culSumrmb, R},
                              {"culInvoicedate", &KPResult::culInvoicedate, O},
                              {"culBankcode", &KPResult::culBankcode, O},
                              {"result", &KPResult::result, R},
                              {"remark", &KPResult::remark, O},
                              {"settleflag", &KPResult::settleflag, O}});
        return r;
    }
};

template <>
struct RealtyReading<ZFResult, 102> {
    // Stops, the same rule the cost answers 107 and 137 use.
    static constexpr ReadRule rule{Rule::Stops};
    static ZFResult read(Node n) {
        ZFResult r;
        // Unlike the 101 reading, this one reads no amount, date, bank code or settle flag.
        readFields<ZFResult>(n, r,
                             {{"oriTraNo", &ZFResult::oriTraNo, R},
                              {"traNo", &ZFResult::traNo, R},
                              {"zicInvoicecode", &ZFResult::zicInvoicecode, R},
                              {"culStartnum", &ZFResult::culStartnum, R},
                              {"result", &ZFResult::result, R},
                              {"remark", &ZFResult::remark, O}});
        return r;
    }
};

template <>
struct RealtyReading<THouseResult, 104> {
    static constexpr ReadRule rule{Rule::NotRead, true};
    static THouseResult read(Node n) {
        THouseResult r;
        // The remark is kept out of this list and read below, so readFields never touches it.
        readFields<THouseResult>(n, r,
                                 {{"rrirhhouseid", &THouseResult::rrirhhouseid, R},
                                  {"rririd", &THouseResult::rririd, R},
                                  {"result", &THouseResult::result, R}});
        // The remark as it stands, blanks included.
        const Node remark = n.child("remark");
        // A missing remark element yields a node that tests false, which gives an empty remark; a
        // present one keeps its text from nodeText.
        r.remark = remark ? TZbTaxXml::nodeText(remark) : QString();
        return r;
    }
};

template <>
struct RealtyReading<TOLDINVResult, 105> {
    // SkipsOptional is the rule of this answer alone, and every field below is marked O.
    static constexpr ReadRule rule{Rule::SkipsOptional};
    static TOLDINVResult read(Node n) {
        TOLDINVResult r;
        readFields<TOLDINVResult>(n, r,
                                  {{"oriTraNo", &TOLDINVResult::oriTraNo, O},
                                   {"traNo", &TOLDINVResult::traNo, O},
                                   {"rririd", &TOLDINVResult::rririd, O},
                                   {"rrirhhouseid", &TOLDINVResult::rrirhhouseid, O},
                                   {"zicInvoicecode", &TOLDINVResult::zicInvoicecode, O},
                                   {"culStartnum", &TOLDINVResult::culStartnum, O},
                                   {"culSumrmb", &TOLDINVResult::culSumrmb, O},
                                   {"culInvoicedate", &TOLDINVResult::culInvoicedate, O},
                                   {"result", &TOLDINVResult::result, O},
                                   {"remark", &TOLDINVResult::remark, O},
                                   {"settleflag", &TOLDINVResult::settleflag, O}});
        return r;
    }
};

template <>
struct RealtyReading<REALTY_COST, 107> {
    static constexpr ReadRule rule{Rule::Stops};
    // The layout is shared with the request side through realty_layout, so writeCost and readCost
    // must keep the same element names.
    static REALTY_COST read(Node n) { return realty_layout::readCost(n); }
};
// The 137 answer inherits both rule and read from 107, so any change to the 107 reading changes
// both answers.
template <>
struct RealtyReading<REALTY_COST, 137> : RealtyReading<REALTY_COST, 107> {};

template <>
struct RealtyReading<Rec_R_REALREG, 130> {
    // CopiesHead with the second member set; the 132 and 134 answers use CopiesHead without it.
    static constexpr ReadRule rule{Rule::CopiesHead, true};
    static Rec_R_REALREG read(Node n) {
        Rec_R_REALREG r;
        // readFields must run before the loop below, because the loop copies RRIR_INDEXID into
        // every former taxpayer.
        readFields<Rec_R_REALREG>(n, r,
                                  {{"rrirIndexid", &Rec_R_REALREG::RRIR_INDEXID, R},
                                   {"rrirId", &Rec_R_REALREG::RRIR_ID, R},
                                   {"rrirName", &Rec_R_REALREG::RRIR_NAME, R},
                                   {"rtpId", &Rec_R_REALREG::RTP_ID, R},
                                   {"rtpName", &Rec_R_REALREG::RTP_NAME, R},
                                   {"rtpIdentifyid", &Rec_R_REALREG::RTP_IDENTIFYID, R},
                                   {"rrirAddress", &Rec_R_REALREG::RRIR_ADDRESS, R},
                                   {"bcId", &Rec_R_REALREG::BC_ID, R},
                                   {"bcName", &Rec_R_REALREG::BC_NAME, R},
                                   {"rrirStatus", &Rec_R_REALREG::RRIR_STATUS, R},
                                   {"rrirStatusName", &Rec_R_REALREG::RRIR_STATUSNAME, R},
                                   {"rrirSubid", &Rec_R_REALREG::RRIR_SUBID, R},
                                   {"rrirSubname", &Rec_R_REALREG::RRIR_SUBNAME, R},
                                   {"rrirUseoldflag", &Rec_R_REALREG::RRIR_USEOLDFLAG, R}});
        // The former taxpayers: one per TaxSubInfo, named by the project's index id; the id, the
        // identification number and the name each may be missing (empty then). An empty
        // TaxSubInfo names nobody.
        for (Node s = n.child("TaxSubInfo"); s; s = s.next_sibling("TaxSubInfo")) {
            // A TaxSubInfo without child elements adds no entry, so OldRtps can hold fewer entries
            // than there are TaxSubInfo elements.
            if (!TReceiveReport::HasChildElements(s)) continue;
            // The braces fill the entry's members in declaration order, so the four values must
            // stay in this order.
            r.OldRtps.push_back({r.RRIR_INDEXID, TReceiveReport::Optional(s, "rrirgRtpid"),
                                 TReceiveReport::Optional(s, "rrirgIdentifyid"), TReceiveReport::Optional(s, "rrirgRtpname")});
        }
        return r;
    }
};

template <>
struct RealtyReading<Rec_R_REALREG_HOUSES, 131> {
    // NotRead without the second member, unlike the 101 and 104 answers.
    static constexpr ReadRule rule{Rule::NotRead};
    static Rec_R_REALREG_HOUSES read(Node n) {
        using H = Rec_R_REALREG_HOUSES;
        H r;
        // The total, old-invoice and uninvoiced prices carry the M marker; every other field here
        // carries R or O.
        readFields<H>(n, r,
                      {{"rrirhHouseid", &H::RRIRH_HOUSEID, R},
                       {"rrirId", &H::RRIR_ID, R},
                       {"rrirName", &H::RRIR_NAME, O},
                       {"rrirhLicenseno", &H::RRIRH_LICENSENO, R},
                       {"rrirhLicensename", &H::RRIRH_LICENSENAME, O},
                       {"rrirhDoorid", &H::RRIRH_DOORID, R},
                       {"rrirhHouseuse", &H::RRIRH_HOUSEUSE, R},
                       {"rrirhHouseuseName", &H::RRIRH_HOUSEUSENAME, O},
                       {"rrirhBuildarea", &H::RRIRH_BUILDAREA, R},
                       {"rrirhUsedarea", &H::RRIRH_USEDAREA, R},
                       {"rrirhContractno", &H::RRIRH_CONTRACTNO, O},
                       {"rrirhBuyertype", &H::RRIRH_BUYERTYPE, O},
                       {"rrirhBuyercerttype", &H::RRIRH_BUYERCERTTYPE, O},
                       {"rrirhBuyercertno", &H::RRIRH_BUYERCERTNO, O},
                       {"rrirhBuyername", &H::RRIRH_BUYERNAME, O},
                       {"rrirhTotalprice", &H::RRIRH_TOTALPRICE, M},
                       {"rrirhOldinvoiceprice", &H::RRIRH_OLDINVOICEPRICE, M},
                       {"rrirhUninvoiceprice", &H::RRIRH_UNINVOICEPRICE, M},
                       {"rrirhSalestatus", &H::RRIRH_SALESTATUS, O},
                       {"rrirhOldinvoiceflag", &H::RRIRH_OLDINVOICEFLAG, O},
                       {"rrirhCidcode", &H::RRIRH_CIDCODE, O}});
        // Each non-empty TaxSubInfo under the house becomes one entry of Invoices, in document
        // order, and all eight of its fields carry R.
        for (Node s = n.child("TaxSubInfo"); s; s = s.next_sibling("TaxSubInfo")) {
            if (!TReceiveReport::HasChildElements(s)) continue;
            using S = Rec_R_REALREG_HOUSESSUB;
            S inv;
            readFields<S>(s, inv,
                          {{"rrirhHouseid", &S::RRIRH_HOUSEID, R},
                           {"zicInvoicecode", &S::ZIC_INVOICECODE, R},
                           {"culStartnum", &S::CUL_STARTNUM, R},
                           {"culInvoicetype", &S::CUL_INVOICETYPE, R},
                           {"culSumrmb", &S::CUL_SUMRMB, R},
                           {"culInvoicesource", &S::CUL_INVOICESOURCE, R},
                           {"culInvoicedate", &S::CUL_INVOICEDATE, R},
                           {"settleflag", &S::SETTLEFLAG, R}});
            // The invoice date is replaced by what DateOf returns for the text just read, so
            // Invoices holds DateOf's result rather than the document's text.
            inv.CUL_INVOICEDATE = TReceiveReport::DateOf(inv.CUL_INVOICEDATE);
            r.Invoices.push_back(std::move(inv));
        }
        return r;
    }
};

template <>
struct RealtyReading<TCN_UPINVOICEINFO, 132> {
    static constexpr ReadRule rule{Rule::CopiesHead};
    static TCN_UPINVOICEINFO read(Node n) {
        using I = TCN_UPINVOICEINFO;
        I r;
        // The element culinvociesource fills OLDINVOICEFLAG, so the name in this list must keep
        // the document's spelling, not the member's.
        readFields<I>(n, r,
                      {{"culInvoicedate", &I::CUL_INVOICEDATE, R},
                       {"zbiInvoicecode", &I::ZBI_INVOICECODE, R},
                       {"zicInvoicecode", &I::ZIC_INVOICECODE, R},
                       {"culStartnum", &I::CUL_STARTNUM, R},
                       {"culBankcode", &I::CUL_BANKCODE, O},
                       {"culPayname", &I::CUL_PAYNAME, R},
                       {"culPaycode", &I::CUL_PAYCODE, O},
                       {"culRecvname", &I::CUL_RECVNAME, R},
                       {"culRecvcode", &I::CUL_RECVCODE, R},
                       {"culInvoicetype", &I::CUL_INVOICETYPE, R},
                       {"culTid", &I::CUL_TID, R},
                       {"culMemo", &I::CUL_MEMO, O},
                       {"culInvoiceuser", &I::CUL_INVOICEUSER, R},
                       {"culTotalrmb", &I::CUL_TOTALRMB, R},
                       {"culIfrecvsourinvoice", &I::CUL_IFRECVSOURINVOICE, O},
                       {"culInvoicestate", &I::CUL_INVOICESTATE, O},
                       {"culIfpatchinvoice", &I::CUL_IFPATCHINVOICE, R},
                       {"culBlankoutuser", &I::CUL_BLANKOUTUSER, O},
                       {"culBlankoutdate", &I::CUL_BLANKOUTDATE, O},
                       {"culSumrmb", &I::CUL_SUMRMB, R},
                       {"culInvoiceusername", &I::CUL_INVOICEUSERNAME, R},
                       {"culBlankoutusername", &I::CUL_BLANKOUTUSERNAME, O},
                       {"culModeltype", &I::CUL_MODELTYPE, R},
                       {"culPaytype", &I::CUL_PAYTYPE, O},
                       {"culinvociesource", &I::OLDINVOICEFLAG, R}});
        // The date is replaced by what TimeOf returns, after readFields has read it with the R
        // marker.
        r.CUL_INVOICEDATE = TReceiveReport::TimeOf(r.CUL_INVOICEDATE);
        // Items ("itemFlag" 1) and source invoices ("itemFlag" 2) under the first TaxSubInfo.
        const Node sub = n.child("TaxSubInfo");
        // Only the grandsons of the first TaxSubInfo are examined; any later TaxSubInfo siblings
        // are not read.
        for (Node g = sub.child("TaxGrandsonInfo"); g; g = g.next_sibling("TaxGrandsonInfo")) {
            if (!TReceiveReport::HasChildElements(g)) continue;
            // The flag picks the kind of grandson. The comparison is exact, and a flag other than
            // "1" or "2" drops the element without error.
            const QString flag = TReceiveReport::Required(g, "itemFlag");
            if (flag == QLatin1String("1")) {
                using T = TCN_UPINVOICEINFO_ITEM;
                T item;
                readFields<T>(g, item,
                              {{"culsItemindex", &T::CULS_ITEMINDEX, R},
                               {"itCode", &T::IT_CODE, R},
                               {"culsUnit", &T::CULS_UNIT, R},
                               {"culsPrice", &T::CULS_PRICE, R},
                               {"culsFootsumrmb", &T::CULS_FOOTSUMRMB, R},
                               {"rrirname", &T::RRIR_NAME, R},
                               {"rririd", &T::RRIR_ID, R},
                               {"rrirhhouseid", &T::RRIRH_HOUSEID, R},
                               {"rrirhdoorid", &T::RRIRH_DOORID, R},
                               {"rrirhareatype", &T::RRIRH_AREATYPE, R},
                               {"rrirharea", &T::RRIRH_AREA, R},
                               {"rrirhpricetype", &T::RRIRH_PRICETYPE, R},
                               {"rrirhcontractno", &T::RRIRH_CONTRACTNO, O},
                               {"rrirhremark", &T::RRIRH_REMARK, O},
                               {"rrirsubid", &T::RRIR_SUBID, O},
                               {"rrirsubname", &T::RRIR_SUBNAME, O}});
                // The area is stored in shortest decimal form, so "86.30" is kept as "86.3"; an
                // area that is not a number throws out of this read.
                item.RRIRH_AREA = shortestDecimal(item.RRIRH_AREA);
                r.Items.push_back(std::move(item));
            } else if (flag == QLatin1String("2")) {
                // A source invoice takes only its code and start number from the element; its
                // other members stay default.
                TCN_UPINVOICEINFO_SOURCECODE source;
                source.ZIC_INVOICECODE = TReceiveReport::Required(g, "culsourinvoicecode");
                source.CUL_STARTNUM = TReceiveReport::Required(g, "culsourstartnum");
                r.SourceCodes.push_back(std::move(source));
            }
        }
        return r;
    }
};

template <>
struct RealtyReading<T_R_REALREG_EXT, 134> {
    static constexpr ReadRule rule{Rule::CopiesHead};
    static T_R_REALREG_EXT read(Node n) {
        using E = T_R_REALREG_EXT;
        E r;
        readFields<E>(n, r,
                      {{"rrirDate", &E::rrirDate, R},
                       {"rrirName", &E::rrirName, R},
                       {"rrirId", &E::rrirId, R},
                       {"rriruses", &E::rriruses, R},
                       {"rrirusesname", &E::rrirusesname, R},
                       {"bcName", &E::bcName, R},
                       {"bcId", &E::bcId, R},
                       {"rrirBuildarea", &E::rrirBuildarea, R},
                       {"rrirSaledBuildarea", &E::rrirSaledBuildarea, R},
                       {"soldTotalarea", &E::soldTotalarea, R},
                       {"soldTotalploidy", &E::soldTotalploidy, R},
                       {"soldTotalhousefund", &E::soldTotalhousefund, R},
                       {"issuedInvoiceCount", &E::issuedInvoiceCount, R},
                       {"rrirStatus", &E::rrirStatus, R},
                       {"rrirStatusName", &E::rrirStatusName, R},
                       {"rrirSubid", &E::rrirSubid, R},
                       {"rrirSubname", &E::rrirSubname, R}});
        // Only the registration date goes through DateOf; the area, count and total fields keep
        // their text.
        r.rrirDate = TReceiveReport::DateOf(r.rrirDate);
        return r;
    }
};

}  // namespace

// Receive forwards the answer text and the error-text out-parameter to ReadAnswer, together with
// this pair's rule. ReadAnswer decides which nodes reach the callback, and each node passed
// becomes one record that the specialization reads and adds to ResultList. The return value is
// ReadAnswer's.
template <class Record, int Code>
bool TRealtyAnswer<Record, Code>::Receive(const QString &answerText, QString &errorText) {
    return ReadAnswer(answerText, errorText, RealtyReading<Record, Code>::rule,
                      [this](Node info) { ResultList().Add(RealtyReading<Record, Code>::read(info)); });
}

// Receive is defined only in this file, so these explicit instantiations are the ten pairs that
// other files can link against. A new answer needs a RealtyReading specialization and a line here.
template class TRealtyAnswer<KPResult, 101>;
template class TRealtyAnswer<ZFResult, 102>;
template class TRealtyAnswer<THouseResult, 104>;
template class TRealtyAnswer<TOLDINVResult, 105>;
template class TRealtyAnswer<REALTY_COST, 107>;
template class TRealtyAnswer<Rec_R_REALREG, 130>;
template class TRealtyAnswer<Rec_R_REALREG_HOUSES, 131>;
template class TRealtyAnswer<TCN_UPINVOICEINFO, 132>;
template class TRealtyAnswer<T_R_REALREG_EXT, 134>;
template class TRealtyAnswer<REALTY_COST, 137>;

}  // namespace qx::common
