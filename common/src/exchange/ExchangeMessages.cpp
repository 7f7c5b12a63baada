/*
 * Turns the answer documents of the data request family into records, and builds the request
 * objects that expect those answers. Each record type has a Reading specialization that gives a
 * table of fields and the rule passed to ReadAnswer. TRecordAnswer<Record>::Receive hands each
 * info node to that reading and appends the record to the result list. A111 picks its answer
 * object from a table of B codes by the answer code it is given, while A135 and A106 attach B135
 * and B106. GetReport maps a message code to a new object and passes codes outside its own table
 * to MakeRealtyReport.
 */
#include "qx/common/ExchangeMessages.h"
#include "exchange/ExchangeFields.h"
#include "qx/common/ExchangeRealty.h"

#include <functional>
#include <map>
#include <tuple>

namespace qx::common {
namespace {

using Node = TZbTaxXml::Node;
using Rule = TReceiveReport::ReturnRule;
using ReadRule = TReceiveReport::ReadRule;

using namespace exchange_fields;

// One entry per child element named `name` that has children; none when there is no such child.
template <class Item>
std::optional<std::vector<Item>> readSubList(Node node, const char *name, const std::function<Item(Node)> &read) {
    // When no child of that name exists the result is nullopt, not an empty list, so callers can
    // tell an absent sublist from an empty one. For example, three TaxSubInfo children, one of
    // them without child elements, give two items.
    if (!node.child(name)) return std::nullopt;
    std::vector<Item> items;
    for (Node c = node.child(name); c; c = c.next_sibling(name))
        if (TReceiveReport::HasChildElements(c)) items.push_back(read(c));
    return items;
}

// ---- How each answer reads its records ------------------------------------------------------

template <class Rec>
struct Reading;

// B111 records need seven fields and may lack the phone, mobile and mail fields. Their rights come
// from TaxSubInfo children.
template <>
struct Reading<TB111Result> {
    // B111, B112 and the simple readings below use Stops. B113 and B114 are the only readings here
    // with SkipsRequired.
    static constexpr ReadRule rule{Rule::Stops};
    static TB111Result read(Node n) {
        TB111Result r;
        readFields<TB111Result>(n, r,
                                {{"MID", &TB111Result::MID, R},
                                 {"RTPID", &TB111Result::RTPID, R},
                                 {"MTYPE", &TB111Result::MTYPE, R},
                                 {"MNAME", &TB111Result::MNAME, R},
                                 {"MTEL", &TB111Result::MTEL, O},
                                 {"MMOBILE", &TB111Result::MMOBILE, O},
                                 {"MEMAIL", &TB111Result::MEMAIL, O},
                                 {"MPWD", &TB111Result::MPWD, R},
                                 {"USERID", &TB111Result::USERID, R}});
        // rights stays nullopt when the node has no TaxSubInfo child. Each right holds only its
        // rightCode, which is read as required.
        r.rights = readSubList<TUsRight>(n, "TaxSubInfo", [](Node s) {
            return TUsRight{TReceiveReport::Required(s, "rightCode")};
        });
        return r;
    }
};

template <>
struct Reading<TB112Result> {
    static constexpr ReadRule rule{Rule::Stops};
    static TB112Result read(Node n) {
        TB112Result r;
        readFields<TB112Result>(n, r,
                                {{"RTPID", &TB112Result::RTPID, R},
                                 {"RTPNAME", &TB112Result::RTPNAME, R},
                                 {"RTPIDENTIFYID", &TB112Result::RTPIDENTIFYID, R},
                                 {"CIDCODE", &TB112Result::CIDCODE, R},
                                 {"CIDNAME", &TB112Result::CIDNAME, O},
                                 {"BTOID", &TB112Result::BTOID, R},
                                 {"BTONAME", &TB112Result::BTONAME, O},
                                 {"BUYERNAME", &TB112Result::BUYERNAME, O},
                                 {"BUYERID", &TB112Result::BUYERID, O},
                                 {"TOTALVALUE", &TB112Result::TOTALVALUE, R},
                                 {"SFYXLXKP", &TB112Result::SFYXLXKP, O},
                                 {"LXZGKPFS", &TB112Result::LXZGKPFS, O},
                                 {"LXLJKPXE", &TB112Result::LXLJKPXE, O},
                                 {"LXSJSCSX", &TB112Result::LXSJSCSX, O},
                                 {"WSFPSYZT", &TB112Result::WSFPSYZT, O}});
        // Two levels deep: each TaxSubInfo becomes a TB112ItemList, and that item's
        // TaxGrandsonInfo children become its grandsons. An item with no TaxGrandsonInfo child
        // keeps grandsons as nullopt, while its own fields are still read.
        r.kinds = readSubList<TB112ItemList>(n, "TaxSubInfo", [](Node s) {
            TB112ItemList kind;
            readFields<TB112ItemList>(s, kind,
                                      {{"INVOICENO", &TB112ItemList::INVOICENO, R},
                                       {"INVOICENAME", &TB112ItemList::INVOICENAME, R},
                                       {"VALUETYPE", &TB112ItemList::VALUETYPE, R},
                                       {"MONTHNUM", &TB112ItemList::MONTHNUM, R},
                                       {"INVOICEMETHOD", &TB112ItemList::INVOICEMETHOD, O}});
            kind.grandsons = readSubList<TB112GrandsonList>(s, "TaxGrandsonInfo", [](Node g) {
                TB112GrandsonList row;
                readFields<TB112GrandsonList>(g, row,
                                              {{"TTCODE", &TB112GrandsonList::TTCODE, R},
                                               {"ITCODE", &TB112GrandsonList::ITCODE, R},
                                               {"MODELTYPE", &TB112GrandsonList::MODELTYPE, R}});
                return row;
            });
            return kind;
        });
        return r;
    }
};

// Every field of a B113 record is required. Its rule differs from B111 and B112.
template <>
struct Reading<TB113Result> {
    static constexpr ReadRule rule{Rule::SkipsRequired};
    static TB113Result read(Node n) {
        TB113Result r;
        readFields<TB113Result>(n, r,
                                {{"OUTDATE", &TB113Result::OUTDATE, R},
                                 {"INVOICENO", &TB113Result::INVOICENO, R},
                                 {"INVOICECODE", &TB113Result::INVOICECODE, R},
                                 {"INVOICENUMBER", &TB113Result::INVOICENUMBER, R},
                                 {"INVOICESTARTNUM", &TB113Result::INVOICESTARTNUM, R},
                                 {"INVOICEENDNUM", &TB113Result::INVOICEENDNUM, R},
                                 {"OPERATESTYLE", &TB113Result::OPERATESTYLE, R},
                                 {"DEPOTCODE", &TB113Result::DEPOTCODE, R},
                                 {"INDEXCOUNT", &TB113Result::INDEXCOUNT, R},
                                 {"SELLTYPE", &TB113Result::SELLTYPE, R}});
        return r;
    }
};

template <>
struct Reading<TB114Result> {
    static constexpr ReadRule rule{Rule::SkipsRequired};
    static TB114Result read(Node n) {
        TB114Result r;
        readFields<TB114Result>(n, r,
                                {{"rtpId", &TB114Result::rtpId, R},
                                 {"cidCode", &TB114Result::cidCode, R},
                                 {"invoiceNo", &TB114Result::invoiceNo, R},
                                 {"invoiceCode", &TB114Result::invoiceCode, R},
                                 {"invoiceStartNum", &TB114Result::invoiceStartNum, R},
                                 {"invoiceEndNum", &TB114Result::invoiceEndNum, R},
                                 {"invoiceNum", &TB114Result::invoiceNum, R},
                                 {"useFlag", &TB114Result::useFlag, R}});
        return r;
    }
};

// The answers whose records are a few required fields and whose receipt stops on a failure.
#define QX_SIMPLE_READING(Rec, ...)                              \
    template <>                                                  \
    struct Reading<Rec> {                                        \
        static constexpr ReadRule rule{Rule::Stops};             \
        static Rec read(Node n) {                                \
            Rec r;                                               \
            readFields<Rec>(n, r, {__VA_ARGS__});                \
            return r;                                            \
        }                                                        \
    };

// Each line expands to a Reading specialization with rule Stops. Its read fills the listed members
// in the order given; for example, B118 reads its six cell fields in turn.
QX_SIMPLE_READING(TB115Result, {"TTCODE", &TB115Result::TTCODE, R}, {"TTNAME", &TB115Result::TTNAME, R})
QX_SIMPLE_READING(TB116Result, {"ITCODE", &TB116Result::ITCODE, R}, {"ITNAME", &TB116Result::ITNAME, R})
QX_SIMPLE_READING(TB117Result, {"INVOICENO", &TB117Result::INVOICENO, R}, {"CELLNO", &TB117Result::CELLNO, R})
QX_SIMPLE_READING(TB118Result, {"CELLNO", &TB118Result::CELLNO, R}, {"CELLNAME", &TB118Result::CELLNAME, R},
                  {"IFWB", &TB118Result::IFWB, R}, {"CELLTYPE", &TB118Result::CELLTYPE, R},
                  {"CELLFILE", &TB118Result::CELLFILE, R}, {"CELLPOSINFO", &TB118Result::CELLPOSINFO, R})
QX_SIMPLE_READING(TB119Result, {"btiId", &TB119Result::btiId, R}, {"ttCode", &TB119Result::ttCode, R},
                  {"itCode", &TB119Result::itCode, R}, {"ztCode", &TB119Result::ztCode, R},
                  {"itIfSeatrns", &TB119Result::itIfSeatrns, R})
QX_SIMPLE_READING(TB120Result, {"peccStatus", &TB120Result::peccStatus, R})
QX_SIMPLE_READING(TB121Result, {"cidCode", &TB121Result::cidCode, R}, {"cidName", &TB121Result::cidName, R})
QX_SIMPLE_READING(TB123Result, {"invoiceCode", &TB123Result::invoiceCode, R})
#undef QX_SIMPLE_READING

template <>
struct Reading<TPWDResult> {
    // The head is kept: a refusal in it (Return and Remark) is the bureau's answer to the change.
    static constexpr ReadRule rule{Rule::CopiesHead};
    // All four fields are Optional, unlike the fields of any other reading in this file. This fits
    // the kept head, which holds the refusal, while the body may carry none of them.
    static TPWDResult read(Node n) {
        TPWDResult r;
        readFields<TPWDResult>(n, r,
                               {{"RTPID", &TPWDResult::RTPID, O},
                                {"MID", &TPWDResult::MID, O},
                                {"RESULT", &TPWDResult::RESULT, O},
                                {"MPWDNEW", &TPWDResult::MPWDNEW, O}});
        return r;
    }
};

// ---- The answer codes of the data request ---------------------------------------------------

template <class Answer>
std::unique_ptr<TReceiveReport> makeWith(const QString &code, TInvoiceTrans *trans, const QString &rtpid,
                                         const QString &cidcode) {
    // A non-null trans picks the answer's transaction constructor, and rtpid and cidcode are then
    // not used. A null trans picks the rtpid and cidcode constructor.
    if (trans) return std::make_unique<Answer>(code, trans);
    return std::make_unique<Answer>(code, rtpid, cidcode);
}

using AnswerMaker = std::unique_ptr<TReceiveReport> (*)(const QString &, TInvoiceTrans *, const QString &,
                                                         const QString &);

// The map is built once on first call, as a function-local static, so both MakeAnswer overloads
// search the same map and may compare its iterators. A code not in it, such as B135, makes
// MakeAnswer return null.
const std::map<QString, AnswerMaker> &dataAnswers() {
    static const std::map<QString, AnswerMaker> table{
        {QStringLiteral("B111"), &makeWith<TReport_B111>}, {QStringLiteral("B112"), &makeWith<TReport_B112>},
        {QStringLiteral("B113"), &makeWith<TReport_B113>}, {QStringLiteral("B114"), &makeWith<TReport_B114>},
        {QStringLiteral("B115"), &makeWith<TReport_B115>}, {QStringLiteral("B116"), &makeWith<TReport_B116>},
        {QStringLiteral("B117"), &makeWith<TReport_B117>}, {QStringLiteral("B118"), &makeWith<TReport_B118>},
        {QStringLiteral("B119"), &makeWith<TReport_B119>}, {QStringLiteral("B120"), &makeWith<TReport_B120>},
        {QStringLiteral("B121"), &makeWith<TReport_B121>}, {QStringLiteral("B123"), &makeWith<TReport_B123>},
    };
    return table;
}

}  // namespace

// ReadAnswer is given the record's rule and a callback. Each call of the callback with an info
// node appends one record to ResultList, so the records follow the order of those calls.
template <class Record>
bool TRecordAnswer<Record>::Receive(const QString &answerText, QString &errorText) {
    return ReadAnswer(answerText, errorText, Reading<Record>::rule,
                      [this](Node info) { ResultList().Add(Reading<Record>::read(info)); });
}

// Receive is defined only in this file, so each record type whose answer is used from other files
// needs its line in this list for its Receive to link.
template class TRecordAnswer<TB111Result>;
template class TRecordAnswer<TB112Result>;
template class TRecordAnswer<TB113Result>;
template class TRecordAnswer<TB114Result>;
template class TRecordAnswer<TB115Result>;
template class TRecordAnswer<TB116Result>;
template class TRecordAnswer<TB117Result>;
template class TRecordAnswer<TB118Result>;
template class TRecordAnswer<TB119Result>;
template class TRecordAnswer<TB120Result>;
template class TRecordAnswer<TB121Result>;
template class TRecordAnswer<TB123Result>;
template class TRecordAnswer<TPWDResult>;

// ---- A111 -----------------------------------------------------------------------------------

TReport_A111::TReport_A111(const QString &name, const QString &answerCode, TInvoiceTrans *invoiceTrans)
    : TSendReport(name, invoiceTrans), answerCode_(answerCode) {
    // For an answer code outside dataAnswers, MakeAnswer returns null, and that null is what
    // SetAnswerObject receives.
    SetAnswerObject(MakeAnswer(answerCode, invoiceTrans));
}

// This form serves callers that have no transaction object; the answer object is built from the
// same rtpid and cidcode.
TReport_A111::TReport_A111(const QString &name, const QString &answerCode, const QString &rtpid,
                           const QString &cidcode)
    : TSendReport(name, rtpid, cidcode), answerCode_(answerCode) {
    SetAnswerObject(MakeAnswer(answerCode, rtpid, cidcode));
}

// This constructor sets no answer object and leaves answerCode_ empty. It is the form GetReport
// makes for A111.
TReport_A111::TReport_A111(const QString &name, TInvoiceTrans *invoiceTrans) : TSendReport(name, invoiceTrans) {}

// Both overloads look up the same table; they differ only in which construction arguments they
// pass on.
std::unique_ptr<TReceiveReport> TReport_A111::MakeAnswer(const QString &answerCode, TInvoiceTrans *invoiceTrans) {
    const auto it = dataAnswers().find(answerCode);
    // The lookup compares with end() of the same static map. The maker's unused rtpid and cidcode
    // are passed as empty strings.
    return it == dataAnswers().end() ? nullptr : it->second(answerCode, invoiceTrans, {}, {});
}

std::unique_ptr<TReceiveReport> TReport_A111::MakeAnswer(const QString &answerCode, const QString &rtpid,
                                                         const QString &cidcode) {
    const auto it = dataAnswers().find(answerCode);
    // The maker receives a null transaction, so makeWith builds the answer with rtpid and cidcode.
    return it == dataAnswers().end() ? nullptr : it->second(answerCode, nullptr, rtpid, cidcode);
}

void TReport_A111::CreateBusinessContent() {
    // TYPE carries the answer code given at construction; for example, an A111 made with B115
    // sends TYPE B115 and expects a TReport_B115 answer.
    AddBusinessDocument([this](Node msg) { AddTaxInfo(msg, {{"TYPE", answerCode_}}); });
}

// ---- A135 / B135 ----------------------------------------------------------------------------

TReport_A135::TReport_A135(const QString &name, const QString &rtpid, const QString &cidcode)
    : TSendReport(name, rtpid, cidcode) {
    // The answer takes the same form as the request, rtpid and cidcode here and the transaction in
    // the next constructor.
    SetAnswerObject(std::make_unique<TReport_B135>(QStringLiteral("B135"), rtpid, cidcode));
}

TReport_A135::TReport_A135(const QString &name, TInvoiceTrans *invoiceTrans) : TSendReport(name, invoiceTrans) {
    SetAnswerObject(std::make_unique<TReport_B135>(QStringLiteral("B135"), invoiceTrans));
}

void TReport_A135::CreateBusinessContent() {
    // The credentials are written as userId and userPwd from the report's members as they are when
    // the content is built.
    AddBusinessDocument([this](Node msg) { AddTaxInfo(msg, {{"userId", UserId}, {"userPwd", Password}}); });
}

bool TReport_B135::Receive(const QString &answerText, QString &errorText) {
    // Both fields are cleared first, so values from an earlier Receive on this object do not
    // survive into this one.
    LoginStatus.clear();
    Remark.clear();
    // The rule is built in place rather than through a Reading, because B135 fills fields of its
    // own report instead of a result list.
    return ReadAnswer(answerText, errorText, {Rule::Stops, false, true}, [this](Node info) {
        // Both are read before either is kept: a document missing one leaves the last good pair.
        const QString status = Required(info, "loginStatus");
        const QString remark = Required(info, "remark");
        LoginStatus = status;
        Remark = remark;
    });
}

// ---- A106 -----------------------------------------------------------------------------------

TReport_A106::TReport_A106(const QString &name, TInvoiceTrans *invoiceTrans) : TSendReport(name, invoiceTrans) {
    // A106 has only the transaction form, and its B106 answer is always attached.
    SetAnswerObject(std::make_unique<TReport_B106>(QStringLiteral("B106"), invoiceTrans));
}

void TReport_A106::CreateBusinessContent() {
    AddBusinessDocument([this](Node msg) {
        // The four elements go in this order, RTPID, MID, MPWD, then MPWDNEW, taken from the
        // report's members when the content is built.
        AddTaxInfo(msg, {{"RTPID", RTPID}, {"MID", MID}, {"MPWD", MPWD}, {"MPWDNEW", MPWDNEW}});
    });
}

// ---- The factory ----------------------------------------------------------------------------

std::unique_ptr<BaseReport> T_ReportFactory::GetReport(const QString &code, TInvoiceTrans *invoiceTrans) {
    using Maker = std::function<std::unique_ptr<BaseReport>(const QString &, TInvoiceTrans *)>;
    // Requests with their answers, lone answer objects, and the data request made without an
    // answer code (it cannot be sent). The messages of the real-estate screens have their rows
    // in ExchangeRealty.h.
    static const std::map<QString, Maker> table{
        {QStringLiteral("A106"), [](const QString &c, TInvoiceTrans *t) { return std::make_unique<TReport_A106>(c, t); }},
        {QStringLiteral("B106"), [](const QString &c, TInvoiceTrans *t) { return std::make_unique<TReport_B106>(c, t); }},
        {QStringLiteral("B111"), [](const QString &c, TInvoiceTrans *t) { return std::make_unique<TReport_B111>(c, t); }},
        {QStringLiteral("B115"), [](const QString &c, TInvoiceTrans *t) { return std::make_unique<TReport_B115>(c, t); }},
        {QStringLiteral("A111"), [](const QString &c, TInvoiceTrans *t) { return std::make_unique<TReport_A111>(c, t); }},
    };
    // Codes in this table win. Every other code, including B112 to B123, which are not listed
    // here, goes to MakeRealtyReport, and that function decides the result.
    const auto it = table.find(code);
    if (it != table.end()) return it->second(code, invoiceTrans);
    return MakeRealtyReport(code, invoiceTrans);
}

}  // namespace qx::common
