// How the real-estate requests write their business documents, and their rows of the factory.
#include "exchange/ExchangeRealtyLayout.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/common/ExchangeRealty.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace qx::common {
namespace {

using Node = TZbTaxXml::Node;
using Fields = std::vector<std::pair<const char *, QString>>;

// The suffix appended to every date and time this file sends: the invoice and blank-out dates of
// A101 and A102, and both bounds of A132.
const QString kCst = QStringLiteral(".0 CST");

// Appends one child named element under parent, and inside it one text child per pair in vector
// order, so the order of Fields is the order in the document.
void addFields(Node parent, const char *element, const Fields &fields) {
    Node n = parent.append_child(element);
    for (const auto &[name, value] : fields) TZbTaxXml::AddTextChild(n, QString::fromLatin1(name), value);
}

// Collects the invoice records of the request list and throws ExchangeError if any has no items;
// an empty list yields an empty vector without error.
std::vector<const TCN_UPINVOICEINFO *> invoicesWithItems(const TRecordList &list) {
    std::vector<const TCN_UPINVOICEINFO *> invoices = list.As<TCN_UPINVOICEINFO>();
    for (const TCN_UPINVOICEINFO *inv : invoices)
        if (inv->Items.empty()) throw ExchangeError("an invoice without items cannot be sent");
    return invoices;
}

}  // namespace

// ---- A101: issued invoices ---------------------------------------------------------------------

TReport_A101::TReport_A101(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}

// The item check runs before AddBusinessDocument, so an invoice without items throws before any
// part of the business document is written.
void TReport_A101::CreateBusinessContent() {
    const auto invoices = invoicesWithItems(RequestList());
    AddBusinessDocument([&](Node msg) {
        // traNo counts the invoices of this message from 1: the first gets "1" and the third gets
        // "3".
        int position = 0;
        for (const TCN_UPINVOICEINFO *inv : invoices) {
            Fields fields{{"traNo", QString::number(++position)},
                          {"culInvoicedate", inv->CUL_INVOICEDATE + kCst},
                          {"zbiInvoicecode", inv->ZBI_INVOICECODE},
                          {"zicInvoicecode", inv->ZIC_INVOICECODE},
                          {"culStartnum", inv->CUL_STARTNUM},
                          {"culBankcode", inv->CUL_BANKCODE},
                          {"culPayname", inv->CUL_PAYNAME},
                          {"culPaycode", inv->CUL_PAYCODE},
                          {"culRecvname", inv->CUL_RECVNAME},
                          {"culRecvcode", inv->CUL_RECVCODE},
                          {"culInvoicetype", inv->CUL_INVOICETYPE},
                          {"culTid", inv->CUL_TID},
                          {"culMemo", inv->CUL_MEMO},
                          {"culInvoiceuser", inv->CUL_INVOICEUSER},
                          {"culTotalrmb", inv->CUL_TOTALRMB},
                          {"culIfrecvsourinvoice", inv->CUL_IFRECVSOURINVOICE},
                          {"culInvoicestate", inv->CUL_INVOICESTATE},
                          {"culIfpatchinvoice", inv->CUL_IFPATCHINVOICE},
                          {"culBlankoutuser", inv->CUL_BLANKOUTUSER}};
            // A blank-out date travels only when there is one.
            if (!inv->CUL_BLANKOUTDATE.isEmpty()) fields.push_back({"culBlankoutdate", inv->CUL_BLANKOUTDATE + kCst});
            // The remaining fields go after the optional blank-out date, so the fields keep the
            // same relative order whether or not the date is present.
            fields.insert(fields.end(), {{"culSumrmb", inv->CUL_SUMRMB},
                                         {"culInvoiceusername", inv->CUL_INVOICEUSERNAME},
                                         {"culBlankoutusername", inv->CUL_BLANKOUTUSERNAME},
                                         {"culModeltype", inv->CUL_MODELTYPE},
                                         {"culPaytype", inv->CUL_PAYTYPE},
                                         {"oldInvoiceFlag", inv->OLDINVOICEFLAG}});
            // One TaxSubInfo under each invoice holds all its Item elements first, then its
            // SourceInvoice elements, then its HouseInvoice elements.
            Node info = AddTaxInfo(msg, fields);
            Node sub = info.append_child("TaxSubInfo");
            // culsItemindex is renumbered from 1 in list order; the item's own CULS_ITEMINDEX,
            // which the 132 answer fills, is not sent.
            int itemIndex = 0;
            for (const TCN_UPINVOICEINFO_ITEM &it : inv->Items)
                addFields(sub, "Item",
                          {{"culsItemindex", QString::number(++itemIndex)},
                           {"itCode", it.IT_CODE},
                           {"culsUnit", it.CULS_UNIT},
                           {"culsPrice", it.CULS_PRICE},
                           {"culsFootsumrmb", it.CULS_FOOTSUMRMB},
                           {"rrirname", it.RRIR_NAME},
                           {"rririd", it.RRIR_ID},
                           {"rrirhhouseid", it.RRIRH_HOUSEID},
                           {"rrirhdoorid", it.RRIRH_DOORID},
                           {"rrirhareatype", it.RRIRH_AREATYPE},
                           {"rrirharea", it.RRIRH_AREA},
                           {"rrirhpricetype", it.RRIRH_PRICETYPE},
                           {"rrirhcontractno", it.RRIRH_CONTRACTNO},
                           {"rrirhremark", it.RRIRH_REMARK},
                           {"rrirSubid", it.RRIR_SUBID},
                           {"rrirSubname", it.RRIR_SUBNAME},
                           {"rrirIndexid", it.RRIR_INDEXID}});
            // A source invoice sends its CUL_INVOICESOURCE under culinvociesource, the element
            // name the 132 answer reads into OLDINVOICEFLAG at invoice level.
            for (const TCN_UPINVOICEINFO_SOURCECODE &s : inv->SourceCodes)
                addFields(sub, "SourceInvoice",
                          {{"culsourinvoicecode", s.ZIC_INVOICECODE},
                           {"culsourstartnum", s.CUL_STARTNUM},
                           {"culinvociesource", s.CUL_INVOICESOURCE}});
            // House invoices reuse the culsourinvoicecode and culsourstartnum names for their own
            // code and number, and add the type and amount.
            for (const Rec_R_REALREG_HOUSESSUB &h : inv->HouseInvoices)
                addFields(sub, "HouseInvoice",
                          {{"culsourinvoicecode", h.ZIC_INVOICECODE},
                           {"culsourstartnum", h.CUL_STARTNUM},
                           {"culinvoicetype", h.CUL_INVOICETYPE},
                           {"culsumrmb", h.CUL_SUMRMB},
                           {"culinvociesource", h.CUL_INVOICESOURCE}});
        }
    });
}

// ---- A102: voided invoices ---------------------------------------------------------------------

TReport_A102::TReport_A102(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}

// Uses the same item check as A101, and that check is what makes Items.front() below valid.
void TReport_A102::CreateBusinessContent() {
    const auto invoices = invoicesWithItems(RequestList());
    AddBusinessDocument([&](Node msg) {
        int position = 0;
        for (const TCN_UPINVOICEINFO *inv : invoices) {
            // Only the first item supplies the project, house and price-type fields; later items
            // are not sent.
            const TCN_UPINVOICEINFO_ITEM &first = inv->Items.front();
            // Unlike A101, this request always writes the blank-out date, and rririndexid always
            // goes with an empty value.
            AddTaxInfo(msg, {{"traNo", QString::number(++position)},
                             {"culInvoicedate", inv->CUL_INVOICEDATE + kCst},
                             {"zicInvoicecode", inv->ZIC_INVOICECODE},
                             {"culStartnum", inv->CUL_STARTNUM},
                             {"culInvoicetype", inv->CUL_INVOICETYPE},
                             {"culSumrmb", inv->CUL_SUMRMB},
                             {"rririd", first.RRIR_ID},
                             {"rririndexid", QString()},
                             {"rrirhhouseid", first.RRIRH_HOUSEID},
                             {"rrirhpricetype", first.RRIRH_PRICETYPE},
                             {"culBlankoutuser", inv->CUL_BLANKOUTUSER},
                             {"culBlankoutdate", inv->CUL_BLANKOUTDATE + kCst},
                             {"culBlankoutusername", inv->CUL_BLANKOUTUSERNAME}});
        }
    });
}

// ---- A104: buyer data ----------------------------------------------------------------------------

TReport_A104::TReport_A104(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}

// One TaxInfo per buyer-data record, numbered by traNo from 1; no item check applies here.
void TReport_A104::CreateBusinessContent() {
    AddBusinessDocument([this](Node msg) {
        int position = 0;
        for (const Rec_UPDATE_HOUSES *h : RequestList().As<Rec_UPDATE_HOUSES>())
            AddTaxInfo(msg, {{"traNo", QString::number(++position)},
                             {"updateType", h->UPDATETYPE},
                             {"rririd", h->RRIR_ID},
                             {"rrirhhouseid", h->RRIRH_HOUSEID},
                             {"rrirhcontractno", h->RRIRH_CONTRACTNO},
                             {"rrirhBuyertype", h->RRIRH_BUYERTYPE},
                             {"rrirhBuyercerttype", h->RRIRH_BUYERCERTTYPE},
                             {"rrirhBuyercertno", h->RRIRH_BUYERCERTNO},
                             {"rrirhBuyername", h->RRIRH_BUYERNAME},
                             {"rrirhTotalprice", h->RRIRH_TOTALPRICE},
                             {"rrirhCidcode", h->RRIRH_CIDCODE},
                             {"rrirhOldinvoiceflag", h->RRIRH_OLDINVOICEFLAG}});
    });
}

// ---- A105: old-system invoices -----------------------------------------------------------------

TReport_A105::TReport_A105(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}

// A single TaxInfo built from the request's own members, with traNo fixed at "1"; the request list
// is not read.
void TReport_A105::CreateBusinessContent() {
    AddBusinessDocument([this](Node msg) {
        AddTaxInfo(msg, {{"traNo", QStringLiteral("1")},
                         {"rririd", ProjectId},
                         {"rrirhhouseid", HouseId},
                         {"zicInvoicecode", InvoiceCode},
                         {"culStartnum", InvoiceNumber},
                         {"optType", OptType}});
    });
}

// ---- A107: cost declaration --------------------------------------------------------------------

TReport_A107::TReport_A107(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}

// One TaxInfo per cost record, written by writeCost; the 107 and 137 answers read the same layout
// back with readCost.
void TReport_A107::CreateBusinessContent() {
    AddBusinessDocument([this](Node msg) {
        for (const REALTY_COST *cost : RequestList().As<REALTY_COST>())
            realty_layout::writeCost(msg.append_child("TaxInfo"), *cost);
    });
}

// ---- A130, A131, A134, A137: projects, houses, information, costs ------------------------------

TReport_A130::TReport_A130(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}
// This constructor hands rtpid and cidcode to TRealtyRequest instead of an invoice transaction;
// A131 and A137 offer the same pair.
TReport_A130::TReport_A130(const QString &name, const QString &rtpid, const QString &cidcode)
    : TRealtyRequest(name, rtpid, cidcode) {}

void TReport_A130::CreateBusinessContent() {
    AddBusinessDocument([this](Node msg) {
        // Sends the project id, the project name and the query type from the request's members, in
        // that order.
        AddTaxInfo(msg, {{"rrirId", ProjectId}, {"rrirName", ProjectName}, {"queryType", QueryType}});
    });
}

TReport_A131::TReport_A131(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}
TReport_A131::TReport_A131(const QString &name, const QString &rtpid, const QString &cidcode)
    : TRealtyRequest(name, rtpid, cidcode) {}

void TReport_A131::CreateBusinessContent() {
    // Only the project id is sent; A137 builds the identical document.
    AddBusinessDocument([this](Node msg) { AddTaxInfo(msg, {{"rrirId", ProjectId}}); });
}

TReport_A134::TReport_A134(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}

void TReport_A134::CreateBusinessContent() {
    // Sends the project id and name, without the query type that A130 adds.
    AddBusinessDocument([this](Node msg) { AddTaxInfo(msg, {{"rrirId", ProjectId}, {"rrirName", ProjectName}}); });
}

TReport_A137::TReport_A137(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}
TReport_A137::TReport_A137(const QString &name, const QString &rtpid, const QString &cidcode)
    : TRealtyRequest(name, rtpid, cidcode) {}

void TReport_A137::CreateBusinessContent() {
    AddBusinessDocument([this](Node msg) { AddTaxInfo(msg, {{"rrirId", ProjectId}}); });
}

// ---- A132: the invoices the bureau holds -------------------------------------------------------

TReport_A132::TReport_A132(const QString &name, TInvoiceTrans *invoiceTrans) : TRealtyRequest(name, invoiceTrans) {}

void TReport_A132::CreateBusinessContent() {
    AddBusinessDocument([this](Node msg) {
        // Sixteen fields in fixed order; the payer name and payer code always go with empty
        // values.
        AddTaxInfo(msg, {{"queryType", QueryType},
                         {"culInvoicedateQ", InvoiceDateFrom},
                         {"culInvoicedateZ", InvoiceDateTo},
                         {"zicInvoicecode", InvoiceCode},
                         {"culStartnumQ", NumberFrom},
                         {"culStartnumZ", NumberTo},
                         {"culInvoiceuser", InvoiceUser},
                         {"culInvoicetype", InvoiceType},
                         {"culSumrmbCompareType", SumCompareType},
                         {"culSumrmb", Sum},
                         {"rrirhContractno", ContractNo},
                         {"rrirId", ProjectId},
                         {"rrirhDoorid", DoorId},
                         {"rrirhLicenseno", LicenseNo},
                         {"culPayname", QString()},
                         {"culPaycode", QString()}});
    });
}

QString TReport_A132::firstDateBound(const QDate &date) {
    // The start of the given day: the date as yyyy-MM-dd, then a fixed 00:00:00 and kCst, giving
    // "<date> 00:00:00.0 CST".
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00") + kCst;
}

QString TReport_A132::lastDateBound(const QDateTime &time) {
    // Keeps the time to the second in 24-hour form, so 17:05:09 yields "<date> 17:05:09.0 CST";
    // milliseconds are dropped.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + kCst;
}

// ---- The factory rows --------------------------------------------------------------------------

std::unique_ptr<BaseReport> MakeRealtyReport(const QString &code, TInvoiceTrans *invoiceTrans) {
    using Maker = std::unique_ptr<BaseReport> (*)(const QString &, TInvoiceTrans *);
    // The table is built once, on the first call, as a function-local static, and the captureless
    // lambdas convert to plain Maker function pointers. std::map compares QString keys exactly, so
    // lookup is case-sensitive.
    static const std::map<QString, Maker> table{
        {QStringLiteral("A101"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A101>(c, t); }},
        {QStringLiteral("A102"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A102>(c, t); }},
        {QStringLiteral("A104"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A104>(c, t); }},
        {QStringLiteral("A105"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A105>(c, t); }},
        {QStringLiteral("A107"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A107>(c, t); }},
        {QStringLiteral("A130"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A130>(c, t); }},
        {QStringLiteral("A131"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A131>(c, t); }},
        {QStringLiteral("A132"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A132>(c, t); }},
        {QStringLiteral("A134"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A134>(c, t); }},
        {QStringLiteral("A137"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_A137>(c, t); }},
        {QStringLiteral("B101"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_B101>(c, t); }},
        {QStringLiteral("B102"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_B102>(c, t); }},
        {QStringLiteral("B104"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_B104>(c, t); }},
        {QStringLiteral("B105"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_B105>(c, t); }},
        {QStringLiteral("B130"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_B130>(c, t); }},
        {QStringLiteral("B131"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_B131>(c, t); }},
        {QStringLiteral("B132"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_B132>(c, t); }},
        {QStringLiteral("B134"), [](const QString &c, TInvoiceTrans *t) -> std::unique_ptr<BaseReport> { return std::make_unique<TReport_B134>(c, t); }},
    };
    const auto it = table.find(code);
    // An unknown code such as "a101" or "A103" yields nullptr; a known one is passed on as the
    // report name.
    return it == table.end() ? nullptr : it->second(code, invoiceTrans);
}

// ---- The cost declaration layout ---------------------------------------------------------------

namespace realty_layout {

void writeCost(Node taxInfo, const REALTY_COST &cost) {
    // repeatFlag goes as "1" only when REPEATFLAG is exactly 1; 0, 2 or any other value sends "0".
    const std::pair<const char *, QString> head[] = {
        {"rrirId", cost.RRIR_ID},       {"rrirName", cost.RRIR_NAME}, {"beginDate", cost.BEGINDATE},
        {"endDate", cost.ENDDATE},      {"state", cost.STATE},        {"userId", cost.USERID},
        {"repeatFlag", cost.REPEATFLAG == 1 ? QStringLiteral("1") : QStringLiteral("0")}};
    for (const auto &[name, value] : head) TZbTaxXml::AddTextChild(taxInfo, QString::fromLatin1(name), value);
    // Every item from 1 to ItemCount is written, each in its own TaxSubInfo, whether or not the
    // cost holds a value for it.
    for (int i = 0; i < REALTY_COST::ItemCount; ++i) {
        // value(i) gives an empty string when the list holds no entry at i, so a short ITEMVALUES
        // sends empty values instead of failing.
        Fields item{{"itemIndex", QString::number(i + 1)}, {"itemValue", cost.ITEMVALUES.value(i)}};
        // Only the first HistoryCount items carry hisValue: with 54, item 54 has one and item 55
        // does not.
        if (i < REALTY_COST::HistoryCount) item.push_back({"hisValue", cost.HISVALUES.value(i)});
        addFields(taxInfo, "TaxSubInfo", item);
    }
}

REALTY_COST readCost(Node taxInfo) {
    REALTY_COST cost;
    // The project id and both period dates go through Required; every other head field goes
    // through Optional.
    cost.RRIR_ID = TReceiveReport::Required(taxInfo, "rrirId");
    cost.RRIR_NAME = TReceiveReport::Optional(taxInfo, "rrirName");
    cost.BEGINDATE = TReceiveReport::Required(taxInfo, "beginDate");
    cost.ENDDATE = TReceiveReport::Required(taxInfo, "endDate");
    cost.STATE = TReceiveReport::Optional(taxInfo, "state");
    cost.USERID = TReceiveReport::Optional(taxInfo, "userId");
    // Only a repeatFlag that reads exactly "1" gives 1; a missing flag or any other text gives 0.
    cost.REPEATFLAG = TReceiveReport::Optional(taxInfo, "repeatFlag") == QLatin1String("1") ? 1 : 0;
    cost.RESULTCODE = TReceiveReport::Optional(taxInfo, "result");
    cost.REMARK = TReceiveReport::Optional(taxInfo, "remark");
    // Every item and history slot starts as "0.00", so an item the answer does not name keeps that
    // value.
    for (int i = 0; i < REALTY_COST::ItemCount; ++i) cost.ITEMVALUES << QStringLiteral("0.00");
    for (int i = 0; i < REALTY_COST::HistoryCount; ++i) cost.HISVALUES << QStringLiteral("0.00");
    for (Node s = taxInfo.child("TaxSubInfo"); s; s = s.next_sibling("TaxSubInfo")) {
        // An empty TaxSubInfo is skipped before its index is read, so it can never raise the range
        // error.
        if (!TReceiveReport::HasChildElements(s)) continue;
        bool ok = false;
        // The index text is trimmed before toInt, so " 7 " fills slot 6, while "x", "0" or a
        // number above ItemCount throws ExchangeError.
        const int index = TReceiveReport::Required(s, "itemIndex").trimmed().toInt(&ok);
        if (!ok || index < 1 || index > REALTY_COST::ItemCount) throw ExchangeError("a cost item index is out of range");
        // A value replaces the default only when its element is present, and an item named twice
        // keeps its later value.
        if (s.child("itemValue")) cost.ITEMVALUES[index - 1] = TReceiveReport::Optional(s, "itemValue");
        // History values for indexes above HistoryCount are ignored, not rejected.
        if (index <= REALTY_COST::HistoryCount && s.child("hisValue"))
            cost.HISVALUES[index - 1] = TReceiveReport::Optional(s, "hisValue");
    }
    // The periods declared for the project, when the bureau names them (the first record of a
    // cost history does).
    if (const Node list = taxInfo.child("HisList")) {
        // HISLIST is assigned only when HisList exists: a missing HisList leaves the record's
        // default, while an empty one gives an empty vector.
        std::vector<REALTY_COST_PERIOD> periods;
        for (Node p = list.child("Period"); p; p = p.next_sibling("Period"))
            periods.push_back({TReceiveReport::Required(p, "beginDate"), TReceiveReport::Required(p, "endDate")});
        cost.HISLIST = std::move(periods);
    }
    return cost;
}

}  // namespace realty_layout
}  // namespace qx::common
