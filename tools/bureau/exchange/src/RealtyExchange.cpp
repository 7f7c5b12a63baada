/*
 * Simulates the tax bureau's side of the real-estate invoicing messages. Handlers registered on an
 * ExchangeSimulator answer A101 issuing, A102 voiding, A104 buyer data, A105 old-system invoices,
 * A107 cost declarations and the A130, A131, A132, A134 and A137 queries from an in-memory
 * register of projects, houses, costs and issued invoices. Each handler locks the shared State
 * mutex and first refuses an unknown channel or taxpayer as a whole. It then judges each row,
 * writes accepted rows unless the simulator is failing, and answers one document of XmlRecord
 * rows. Issues and voids move a house's amount left to invoice and its invoice list, which the
 * house and invoice queries read back; tests seed the register through the add methods and
 * sample-data functions and can snapshot it with copyRegister and restore it with putBack.
 */
#include "qx/bureau/RealtyExchange.h"

#include "qx/Gbk.h"
#include "qx/Money.h"

#include <pugixml.hpp>

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>

namespace qx::bureau {
namespace {

using P = std::pair<QString, QString>;
using Fields = std::map<QString, QString>;

// Converts a UTF-8 C string, as pugixml returns names and text and as the field-name literals
// below are written, into a QString.
QString realtyText(const char *s) { return QString::fromUtf8(s); }

// Builds one answer row; the element name defaults to "TaxInfo", and children become nested
// elements such as the "TaxSubInfo" groups.
XmlRecord rec(std::vector<P> fields, std::vector<XmlRecord> children = {}, const QString &element = QStringLiteral("TaxInfo")) {
    XmlRecord r;
    r.element = element;
    r.fields = std::move(fields);
    r.children = std::move(children);
    return r;
}

// The business document of a request, parsed (the simulator read it once already; the nested
// elements of the real-estate documents need the tree).
bool parseDocument(const ExchangeRequest &req, pugi::xml_document &doc) {
    // The request document is decoded from GBK and re-encoded as UTF-8, and pugixml is told that
    // encoding so it does not guess; a parse failure returns false and the caller then answers
    // with no rows.
    const QByteArray utf8 = qx::gbk::decode(req.document).toUtf8();
    return bool(doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8));
}

// Only element children count, so an element holding just text, whitespace or a comment is a leaf.
bool hasElements(pugi::xml_node n) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return true;
    return false;
}

// The child elements that hold text only, by name.
Fields leafFields(pugi::xml_node n) {
    // Nested groups such as "TaxSubInfo" are skipped because they have element children; a
    // repeated leaf name keeps its last value, and a leaf with no text maps to an empty string.
    Fields f;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !hasElements(c)) f[realtyText(c.name())] = realtyText(c.text().get());
    return f;
}

// A missing field and a field sent empty read the same, as an empty QString, so callers cannot
// tell them apart.
QString get(const Fields &f, const char *name) {
    const auto it = f.find(realtyText(name));
    return it == f.end() ? QString() : it->second;
}

// "2012-05-10 10:20:30.0 CST" -> "20120510102030"; "2012-05-10" -> "20120510".
QString compactDate(QString text) {
    // Keeping 19 characters drops the ".0 CST" tail: "2012-05-10 10:20:30.0 CST" becomes
    // "2012-05-10 10:20:30" and then "20120510102030" once dashes, colons and spaces go; any other
    // separator stays in the result.
    text = text.left(19);
    text.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    return text;
}

// Reads a field of the request head, such as the sender "RtpId" or the paging fields, with an
// empty string when it is absent.
QString headOf(const ExchangeRequest &req, const char *name) {
    const auto it = req.head.find(realtyText(name));
    return it == req.head.end() ? QString() : it->second;
}

// The page the request asks for, with the totals written into the answer's head.
template <class T>
std::vector<T> page(const std::vector<T> &all, const ExchangeRequest &req, AnswerDocument &doc) {
    // A missing or non-numeric "PageRows" reads as 0, which turns paging off and returns the whole
    // list; "CurrentPage" below 1 is raised to 1.
    const int rows = headOf(req, "PageRows").toInt();
    const int current = std::max(1, headOf(req, "CurrentPage").toInt());
    const int total = int(all.size());
    // Example: 25 hits at 10 rows a page give (25 + 9) / 10 = 3 pages; with paging off there is
    // one page when anything matched and none when nothing did.
    const int pages = rows > 0 ? (total + rows - 1) / rows : (total > 0 ? 1 : 0);
    // The head is replaced, not merged, so one call of page fills the whole head of the answer
    // document.
    doc.head = {{QStringLiteral("CurrentPage"), QString::number(current)},
                {QStringLiteral("PageCount"), QString::number(pages)},
                {QStringLiteral("PageRows"), QString::number(rows)},
                {QStringLiteral("RowCount"), QString::number(total)}};
    if (rows <= 0) return all;
    std::vector<T> out;
    // Example: page 2 of 10 rows takes indexes 10 to 19; a page past the end, say page 4 of 3,
    // yields no rows while the head still reports page 4.
    for (int i = (current - 1) * rows; i < total && i < current * rows; ++i) out.push_back(all[size_t(i)]);
    return out;
}

// Wraps the reply message code and its documents; the answer's own return state is left to
// ExchangeAnswer's defaults.
ExchangeAnswer answerOf(const QString &code, std::vector<AnswerDocument> docs) {
    ExchangeAnswer a;
    a.answerCode = code;
    a.documents = std::move(docs);
    return a;
}

// Result code of a refused row or message; kUnknownTaxpayer goes into the return state when the
// head names a taxpayer the bureau does not know.
const QString kRefused = QStringLiteral("10000010");
const QString kUnknownTaxpayer = QStringLiteral("10000012");
// A project, house or invoice named that is not the sender's.
const QString kNotOwner = QStringLiteral("10000013");

// The two-dimensional code text the bureau gives an invoice: code, number, date, amount and the
// receiver's and payer's ids, separated by "|".
QString codeText(const std::map<QString, QString> &f, const QString &date) {
    // Looks fields up by Latin-1 names and yields an empty string for any that is missing, which
    // leaves an empty slot between the bars.
    auto v = [&](const char *name) {
        const auto it = f.find(QString::fromLatin1(name));
        return it == f.end() ? QString() : it->second;
    };
    // Example: code "233010000001", number "00000001", date "2012-05-10 10:20:30", sum "100.00"
    // and ids R and P give "233010000001|00000001|20120510|100.00|R|P"; only the first 8 date
    // digits are kept.
    return QStringList{v("zicInvoicecode"), v("culStartnum"), compactDate(date).left(8), v("culSumrmb"),
                       v("culRecvcode"), v("culPaycode")}
        .join(QLatin1Char('|'));
}

}  // namespace

// An absent field reads as an empty string, so the lookups below compare missing fields as empty.
QString RealtyIssuedInvoice::field(const QString &name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? QString() : it->second;
}

// The data part of the bureau: every member is a plain value, so copying this struct snapshots the
// whole register, as copyRegister and putBack do.
struct RealtyExchange::Register {
    std::vector<RealtyProject> projects;
    std::vector<RealtyHouse> houses;
    std::vector<RealtyCost> costs;
    std::vector<RealtyIssuedInvoice> issued;
    std::vector<RealtyOldInvoice> oldInvoices;
    // The bureau's transaction number, shared by A101, A102 and A105: each answered row takes the
    // next value, refused rows included, and clear() does not reset it.
    int serial = 0;
    // Taxpayers the bureau knows besides the developers of its projects.
    std::set<QString> taxpayers;
};

// Adds what a register snapshot leaves out: the simulator, the lock and the switched-on row
// refusals. The helpers below assume the caller already holds the mutex.
struct RealtyExchange::State : RealtyExchange::Register {
    explicit State(ExchangeSimulator *sim) : bureau(sim) {}
    // Not owned; the simulator given to the constructor has to outlive every call that reaches it
    // through this pointer.
    ExchangeSimulator *bureau;  // knows the channel identity
    // Guards the register and rowRefusals. Each handler and each public method takes it once, and
    // the helpers run under that lock without taking it again, since std::mutex is not recursive.
    mutable std::mutex mutex;

    // A taxpayer is known if it was added explicitly or if any project names it as developer, so
    // the sample developer passes through its projects alone.
    bool knowsTaxpayer(const QString &id) const {
        if (taxpayers.count(id)) return true;
        return std::any_of(projects.begin(), projects.end(), [&](const RealtyProject &p) { return p.rtpId == id; });
    }
    // A request from a channel or for a taxpayer the bureau does not know is refused as a whole:
    // the answer's return state carries the reason and no record is read or written.
    std::optional<ExchangeAnswer> refuseUnknown(const ExchangeRequest &req, const QString &answerCode) const {
        // The channel is checked before the taxpayer, so a request failing both is answered with
        // the channel code; both refusals carry the reply code of the message.
        if (!bureau->knowsChannel(req))
            return ExchangeSimulator::refusal(answerCode, UnknownChannelCode, QStringLiteral("接入渠道身份验证失败"));
        if (!knowsTaxpayer(headOf(req, "RtpId")))
            return ExchangeSimulator::refusal(answerCode, kUnknownTaxpayer,
                                              QStringLiteral("纳税人") + headOf(req, "RtpId") + QStringLiteral("不存在"));
        return std::nullopt;
    }

    // Linear search that returns the first project with the id, so a duplicate added later is
    // never found.
    const RealtyProject *project(const QString &id) const {
        for (const RealtyProject &p : projects)
            if (p.id == id) return &p;
        return nullptr;
    }
    // Whether the project is registered for the taxpayer.
    bool owns(const QString &taxpayer, const QString &projectId) const {
        // False both for an unknown project and for a project of another taxpayer.
        const RealtyProject *p = project(projectId);
        return p && p->rtpId == taxpayer;
    }
    // The sender's house of the sender's project, or none.
    RealtyHouse *ownHouse(const QString &taxpayer, const QString &projectId, const QString &houseId) {
        // The house must exist, belong to the named project, and that project must be the
        // sender's; callers that need to tell "missing" from "foreign" call house() again.
        RealtyHouse *h = house(houseId);
        return h && h->projectId == projectId && owns(taxpayer, projectId) ? h : nullptr;
    }

    // The former system's invoice record used by A105 for the amount and date, matched on code and
    // number together.
    const RealtyOldInvoice *oldInvoice(const QString &code, const QString &number) const {
        for (const RealtyOldInvoice &o : oldInvoices)
            if (o.invoiceCode == code && o.number == number) return &o;
        return nullptr;
    }

    // First house with the id, or null; the pointer stays valid only until the houses vector is
    // next changed.
    RealtyHouse *house(const QString &id) {
        for (RealtyHouse &h : houses)
            if (h.houseId == id) return &h;
        return nullptr;
    }
    // Searches every issued invoice, voided and reversed ones included, so a voided code and
    // number still count as issued in A101.
    RealtyIssuedInvoice *invoice(const QString &code, const QString &number) {
        for (RealtyIssuedInvoice &i : issued)
            if (i.field(QStringLiteral("zicInvoicecode")) == code && i.field(QStringLiteral("culStartnum")) == number)
                return &i;
        return nullptr;
    }

    // ---- On-line invoices against their houses, reversals and voids of reversals.
    // An invoice issued on line is booked against the house of its first item with source "2";
    // a reversal marks each invoice it reverses as reversed (house invoice type "3").
    // The house's amount not yet invoiced goes down by the invoice (a reversal's negative amount
    // brings it back); an invoice that leaves nothing to invoice settles the house: answers the
    // settle flag.
    QString bookOnline(RealtyIssuedInvoice &inv) {
        // The house comes from the first item only; issueRefusal refuses an invoice without items
        // before this is reached.
        const QString houseId = get(inv.items.front(), "rrirhhouseid");
        QString settle = QStringLiteral("0");
        if (RealtyHouse *h = house(houseId)) {
            // Example: 905000.00 left minus a sale of 905000.00 leaves 0.00 and answers settle
            // "1"; a later reversal of -905000.00 brings 905000.00 back with settle "0".
            const qx::Money left = qx::Money::fromString(h->uninvoicePrice) -
                                   qx::Money::fromString(inv.field(QStringLiteral("culSumrmb")));
            h->uninvoicePrice = left.toString(2);
            // Only an amount left of exactly zero settles; an invoice whose house is not found
            // answers settle "0" and adds no house entry.
            if (left.units == 0) settle = QStringLiteral("1");
            // House entry: code, number, the invoice's own type, amount, source "2" for on-line,
            // the 8-digit date and the settle flag.
            h->invoices.push_back({inv.field(QStringLiteral("zicInvoicecode")), inv.field(QStringLiteral("culStartnum")),
                                   inv.field(QStringLiteral("culInvoicetype")), inv.field(QStringLiteral("culSumrmb")),
                                   QStringLiteral("2"), compactDate(inv.field(QStringLiteral("culInvoicedate"))).left(8),
                                   settle});
        }
        // Sources are marked whether or not the reversal's house was found.
        if (inv.field(QStringLiteral("culInvoicetype")) == QLatin1String("1")) markSources(inv, true);
        return settle;
    }
    // Sets the invoices a reversal names as reversed, or (its void) valid again.
    void markSources(const RealtyIssuedInvoice &reversal, bool reversed) {
        // A source missing from the issued list is skipped for the flag, but house entries with
        // the same code and number are still set, whatever their source.
        for (const Fields &s : reversal.sources) {
            const QString code = get(s, "culsourinvoicecode"), number = get(s, "culsourstartnum");
            if (RealtyIssuedInvoice *src = invoice(code, number)) src->reversed = reversed;
            for (RealtyHouse &h : houses)
                for (RealtyHouseInvoice &hi : h.invoices)
                    if (hi.invoiceCode == code && hi.number == number)
                        hi.invoiceType = reversed ? QStringLiteral("3") : QStringLiteral("0");
        }
    }
    // A row refusal switched on for a message code: its result code and remark.
    std::map<QString, std::pair<QString, QString>> rowRefusals;
    // Leaves result and remark untouched and returns false when no refusal is switched on for the
    // message code.
    bool refusedRow(const char *code, QString &result, QString &remark) const {
        const auto it = rowRefusals.find(realtyText(code));
        if (it == rowRefusals.end()) return false;
        result = it->second.first;
        remark = it->second.second;
        return true;
    }
    // Which invoices a list of query kind `kind` offers: the reversal list valid invoices that are
    // no reversal and not reversed, the void list those not voided nor reversed, the reprint list
    // those not voided, the invoice query every one.
    static bool offered(const QString &kind, const RealtyIssuedInvoice &inv) {
        // Kind "1" (reversal list), "2" (void list) and "3" (reprint list); any other kind, empty
        // included, offers every invoice.
        if (kind == QLatin1String("1"))
            return !inv.voided && !inv.reversed && inv.field(QStringLiteral("culInvoicetype")) != QLatin1String("1");
        if (kind == QLatin1String("2")) return !inv.voided && !inv.reversed;
        if (kind == QLatin1String("3")) return !inv.voided;
        return true;
    }
    // The amount comparison of the invoice query: "1" below, "2" equal to, "3" above the amount
    // (compared in hundredths); no comparison or no amount matches every invoice.
    static bool amountMatches(const QString &compare, const QString &amount, const QString &sum) {
        bool ok = false;
        const double limit = amount.toDouble(&ok);
        if (compare.isEmpty() || !ok) return true;
        // Compared in rounded hundredths: "100.5" and "100.50" are both 10050, so comparison "2"
        // matches; an unknown comparison code matches everything.
        const qint64 a = qRound64(sum.toDouble() * 100), b = qRound64(limit * 100);
        if (compare == QLatin1String("1")) return a < b;
        if (compare == QLatin1String("2")) return a == b;
        if (compare == QLatin1String("3")) return a > b;
        return true;
    }
    // A date bound of a query in either form ("yyyy-mm-dd hh:mm:ss.0 CST" or "YYYYMMDD[HHMMSS]")
    // as 14 digits; a bound without a time covers its whole day.
    static QString dateBound(const QString &text, bool upper) {
        // Example: "2012-05-10" becomes "20120510000000" as a lower and "20120510235959" as an
        // upper bound; "2012-05-10 10:20:30.0 CST" becomes "20120510102030" either way.
        const QString digits = compactDate(text.trimmed());
        return digits.size() >= 14 ? digits.left(14) : digits + (upper ? QStringLiteral("235959") : QStringLiteral("000000"));
    }

    // ---- A101: why the bureau does not take an invoice of the sender (its result code and remark),
    // or nothing when it does. The invoice names the sender's project and, unless it is liquidated
    // damages (price type "5") or their reversal, the sender's house of that project; a sale takes
    // no more than the house has left; a reversal names issued, valid, not yet reversed sale
    // invoices of its house, each once, and takes back exactly their amount.
    std::optional<std::pair<QString, QString>> issueRefusal(const QString &taxpayer, const RealtyIssuedInvoice &inv) {
        // The checks run in order and the first that fails is answered.
        auto refused = [](const QString &code, const QString &remark) { return std::make_pair(code, remark); };
        const QString code = inv.field(QStringLiteral("zicInvoicecode"));
        const QString number = inv.field(QStringLiteral("culStartnum"));
        // Any issued invoice with this code and number blocks it, even a voided or reversed one.
        if (invoice(code, number)) return refused(kRefused, QStringLiteral("该发票已开具"));
        if (inv.items.empty()) return refused(kRefused, QStringLiteral("发票没有明细"));
        // Every item's project must be the sender's, not only the first item's.
        for (const Fields &item : inv.items)
            if (!owns(taxpayer, get(item, "rririd"))) return refused(kNotOwner, QStringLiteral("项目不属于该纳税人"));
        // The house, like the price type below, is judged from the first item alone.
        const Fields &first = inv.items.front();
        const QString houseId = get(first, "rrirhhouseid");
        const QString type = inv.field(QStringLiteral("culInvoicetype"));
        const bool reversal = type == QLatin1String("1");
        // Only "0" (sale) and "1" (reversal) are taken.
        if (!reversal && type != QLatin1String("0")) return refused(kRefused, QStringLiteral("发票类型不正确"));
        bool numeric = false;
        const qx::Money sum = qx::Money::fromString(inv.field(QStringLiteral("culSumrmb")), &numeric);
        if (!numeric) return refused(kRefused, QStringLiteral("开票金额不正确"));
        const RealtyHouse *h = nullptr;
        // A named house that exists but is not the sender's is answered with kNotOwner, a missing
        // one with kRefused.
        if (!houseId.isEmpty()) {
            h = ownHouse(taxpayer, get(first, "rririd"), houseId);
            if (!h && !house(houseId)) return refused(kRefused, QStringLiteral("房屋不存在"));
            if (!h) return refused(kNotOwner, QStringLiteral("房屋不属于该纳税人的项目"));
        } else if (!reversal && get(first, "rrirhpricetype").trimmed() != QLatin1String("5")) {
            return refused(kRefused, QStringLiteral("发票没有房屋"));
        }
        if (!reversal) {
            // Example: a sale of 905000.01 on a house with 905000.00 left is refused; a houseless
            // type "5" sale skips the limit.
            if (sum.units <= 0) return refused(kRefused, QStringLiteral("开票金额必须大于0"));
            if (h && sum.units > qx::Money::fromString(h->uninvoicePrice).units)
                return refused(kRefused, QStringLiteral("开票金额超过房屋未开票金额"));
            return std::nullopt;
        }
        // A reversal must name at least one source invoice.
        if (inv.sources.empty()) return refused(kRefused, QStringLiteral("冲红发票没有原发票"));
        qx::Money reversed;
        std::set<std::pair<QString, QString>> named;
        // Each named source must pass all of these checks; the first failure names the source as
        // code/number in the remark.
        for (const Fields &s : inv.sources) {
            const QString sourceCode = get(s, "culsourinvoicecode"), sourceNumber = get(s, "culsourstartnum");
            const QString which = QStringLiteral("原发票") + sourceCode + QLatin1Char('/') + sourceNumber;
            const RealtyIssuedInvoice *src = invoice(sourceCode, sourceNumber);
            // An invoice of another taxpayer is answered as not existing, with kNotOwner.
            if (!src || src->taxpayer != taxpayer) return refused(kNotOwner, which + QStringLiteral("不存在"));
            // The set catches the same code and number named twice in one reversal.
            if (!named.insert({sourceCode, sourceNumber}).second) return refused(kRefused, which + QStringLiteral("重复"));
            if (src->voided) return refused(kRefused, which + QStringLiteral("已作废"));
            if (src->reversed) return refused(kRefused, which + QStringLiteral("已冲红"));
            if (src->field(QStringLiteral("culInvoicetype")) != QLatin1String("0"))
                return refused(kRefused, which + QStringLiteral("不是正常发票"));
            // The source's first-item house must equal the reversal's; two empty house ids count
            // as equal.
            if (get(src->items.front(), "rrirhhouseid") != houseId)
                return refused(kRefused, which + QStringLiteral("不属于该房屋"));
            reversed += qx::Money::fromString(src->field(QStringLiteral("culSumrmb")));
        }
        // Example: sources of 300.00 and 200.00 sum to 500.00, so the reversal must be exactly
        // -500.00.
        if (sum.units != -reversed.units) return refused(kRefused, QStringLiteral("冲红金额与原发票金额不符"));
        return std::nullopt;
    }

    // ---- A101: every invoice the bureau takes is recorded; each row answers its own result.
    ExchangeAnswer issue(const ExchangeRequest &req, bool refused = false) {
        // One A101 message may carry several invoices, each a "TaxInfo" under CFX/MSG, each
        // answered in its own row.
        pugi::xml_document doc;
        AnswerDocument out;
        std::lock_guard lock(mutex);
        // A whole-message refusal returns before the document is parsed and takes no serial
        // number.
        if (auto unknown = refuseUnknown(req, QStringLiteral("B101"))) return *unknown;
        // A document that does not parse is answered as B101 with no rows.
        if (parseDocument(req, doc)) {
            for (pugi::xml_node info = doc.child("CFX").child("MSG").child("TaxInfo"); info;
                 info = info.next_sibling("TaxInfo")) {
                RealtyIssuedInvoice inv;
                inv.fields = leafFields(info);
                // Only "Item" and "SourceInvoice" children of "TaxSubInfo" are read; others are
                // ignored.
                for (pugi::xml_node c = info.child("TaxSubInfo").first_child(); c; c = c.next_sibling()) {
                    if (std::string(c.name()) == "Item") inv.items.push_back(leafFields(c));
                    if (std::string(c.name()) == "SourceInvoice") inv.sources.push_back(leafFields(c));
                }
                // The owner is the sender in the head, not anything the invoice itself states.
                inv.taxpayer = headOf(req, "RtpId");
                const QString code = inv.field(QStringLiteral("zicInvoicecode"));
                const QString number = inv.field(QStringLiteral("culStartnum"));
                QString result = SuccessCode, remark;
                if (const auto why = issueRefusal(inv.taxpayer, inv)) std::tie(result, remark) = *why;
                // A switched-on row refusal overrides the checks' result, success included.
                refusedRow("A101", result, remark);
                // The number is taken for every row, accepted or refused.
                const QString bureauNo = QString::number(++serial);
                QString date = inv.field(QStringLiteral("culInvoicedate"));
                // "2012-05-10 10:20:30.0 CST" is answered as "2012-05-10 10:20:30"; the stored
                // invoice keeps the date as sent.
                date.chop(date.endsWith(QLatin1String(".0 CST")) ? 6 : 0);
                QString settle = QStringLiteral("0"), bankCode;
                // While the simulator is failing, the row is answered with the checks' result but
                // nothing is booked, no code text is made and settle stays "0".
                if (result == SuccessCode && !refused) {
                    // Booking comes first so the house and its sources change together with the
                    // invoice; the stored copy carries the code text in "culBankcode".
                    settle = bookOnline(inv);
                    bankCode = codeText(inv.fields, date);
                    inv.fields[QStringLiteral("culBankcode")] = bankCode;
                    issued.push_back(inv);
                }
                out.records.push_back(rec({{QStringLiteral("oriTraNo"), inv.field(QStringLiteral("traNo"))},
                                           {QStringLiteral("traNo"), bureauNo},
                                           {QStringLiteral("zicInvoicecode"), code},
                                           {QStringLiteral("culStartnum"), number},
                                           {QStringLiteral("culSumrmb"), inv.field(QStringLiteral("culSumrmb"))},
                                           {QStringLiteral("culInvoicedate"), date},
                                           {QStringLiteral("culBankcode"), bankCode},
                                           {QStringLiteral("result"), result},
                                           {QStringLiteral("remark"), remark},
                                           {QStringLiteral("settleflag"), settle}}));
            }
        }
        return answerOf(QStringLiteral("B101"), {out});
    }

    // ---- A102: an invoice of the sender that is neither voided nor reversed is voided; the house
    // the request names must be the invoice's.
    ExchangeAnswer voidInvoices(const ExchangeRequest &req, bool refused = false) {
        // Each "TaxInfo" row of the request names one invoice to void; a request without rows is
        // answered with none.
        AnswerDocument out;
        std::lock_guard lock(mutex);
        if (auto unknown = refuseUnknown(req, QStringLiteral("B102"))) return *unknown;
        for (const Fields &f : req.taxInfos) {
            RealtyIssuedInvoice *inv = invoice(get(f, "zicInvoicecode"), get(f, "culStartnum"));
            QString result = SuccessCode, remark;
            // With a row refusal switched on, or while failing, the row keeps its result
            // (SuccessCode when only failing) and nothing changes.
            if (refusedRow("A102", result, remark) || refused) {
            } else if (!inv || inv->taxpayer != headOf(req, "RtpId")) {
                result = kRefused;
                remark = QStringLiteral("发票不存在");
            } else if (inv->voided) {
                result = kRefused;
                remark = QStringLiteral("发票已作废");
            } else if (inv->reversed) {
                result = kRefused;
                remark = QStringLiteral("发票已冲红");
            } else if (get(inv->items.front(), "rrirhhouseid") != get(f, "rrirhhouseid")) {
                result = kRefused;
                remark = QStringLiteral("发票不属于该房屋");
            } else {
                inv->voided = true;
                // The invoice list shows a voided invoice as type "2" with the type it had before
                // ("0" or "1") as its state, and who voided it when.
                inv->fields[QStringLiteral("culInvoicestate")] = inv->field(QStringLiteral("culInvoicetype"));
                // Who voided the invoice and when are stored as sent in the row, except that the
                // date loses a ".0 CST" tail.
                inv->fields[QStringLiteral("culBlankoutuser")] = get(f, "culBlankoutuser");
                QString blankout = get(f, "culBlankoutdate");
                blankout.chop(blankout.endsWith(QLatin1String(".0 CST")) ? 6 : 0);
                inv->fields[QStringLiteral("culBlankoutdate")] = blankout;
                inv->fields[QStringLiteral("culBlankoutusername")] = get(f, "culBlankoutusername");
                // Example: voiding a 905000.00 sale on a house with 0.00 left gives 905000.00;
                // voiding a -905000.00 reversal takes 905000.00 away again.
                if (RealtyHouse *h = house(get(f, "rrirhhouseid")))
                    for (RealtyHouseInvoice &hi : h->invoices)
                        if (hi.invoiceCode == get(f, "zicInvoicecode") && hi.number == get(f, "culStartnum") &&
                            hi.invoiceType != QLatin1String("2")) {
                            hi.invoiceType = QStringLiteral("2");
                            // A voided invoice no longer counts against the house's price.
                            h->uninvoicePrice =
                                (qx::Money::fromString(h->uninvoicePrice) + qx::Money::fromString(hi.sum)).toString(2);
                        }
                // A voided reversal gives the invoices it reversed back; the bureau then holds the
                // invoice as voided (type "2").
                if (inv->field(QStringLiteral("culInvoicetype")) == QLatin1String("1")) markSources(*inv, false);
                // This must come after the type is copied into the state and read for the reversal
                // check above, or both would see "2".
                inv->fields[QStringLiteral("culInvoicetype")] = QStringLiteral("2");
            }
            // Every row, refused or not, takes a new serial number.
            out.records.push_back(rec({{QStringLiteral("oriTraNo"), get(f, "traNo")},
                                       {QStringLiteral("traNo"), QString::number(++serial)},
                                       {QStringLiteral("zicInvoicecode"), get(f, "zicInvoicecode")},
                                       {QStringLiteral("culStartnum"), get(f, "culStartnum")},
                                       {QStringLiteral("result"), result},
                                       {QStringLiteral("remark"), remark}}));
        }
        return answerOf(QStringLiteral("B102"), {out});
    }

    // ---- A104: the buyer data of the sender's houses. The total price is an amount of at most two
    // decimals above 0 and not below what the house has been invoiced already; a house kept at
    // another invoicing point is not the sender's to change here. The house keeps the invoicing
    // point and what it has left to invoice follows the new price.
    ExchangeAnswer buyers(const ExchangeRequest &req, bool refused = false) {
        // Each "TaxInfo" row sets the buyer of one house and is answered on its own.
        AnswerDocument out;
        std::lock_guard lock(mutex);
        if (auto unknown = refuseUnknown(req, QStringLiteral("B104"))) return *unknown;
        for (const Fields &f : req.taxInfos) {
            // Looked up apart from ownership to answer a foreign house with kNotOwner and a
            // missing one with kRefused.
            const bool exists = house(get(f, "rrirhhouseid")) != nullptr;
            RealtyHouse *h = ownHouse(headOf(req, "RtpId"), get(f, "rririd"), get(f, "rrirhhouseid"));
            const QString priceText = get(f, "rrirhTotalprice").trimmed();
            // Accepts "1200000", "1200000.5" and "1200000.50", but not "1.234", "-1" or ".5".
            static const QRegularExpression amount(QStringLiteral("^[0-9]+(\\.[0-9]{1,2})?$"));
            const qx::Money price = qx::Money::fromString(priceText);
            qx::Money invoiced;
            // Example: a total of 1000000.00 with 700000.00 left means 300000.00 invoiced already.
            if (h) invoiced = qx::Money::fromString(h->totalPrice) - qx::Money::fromString(h->uninvoicePrice);
            // A house with more left than its total counts as nothing invoiced.
            if (invoiced.units < 0) invoiced = {};
            QString result = kRefused, remark;
            if (!h) {
                result = exists ? kNotOwner : kRefused;
                remark = exists ? QStringLiteral("房屋不属于该纳税人的项目") : QStringLiteral("房屋不存在");
            } else if (!amount.match(priceText).hasMatch() || price.units <= 0) {
                remark = QStringLiteral("总房款不正确");
            } else if (price.units < invoiced.units) {
                remark = QStringLiteral("总房款小于已开票金额");
            } else if (!h->cidCode.isEmpty() && h->cidCode != get(f, "rrirhCidcode")) {
                remark = QStringLiteral("该房屋已在其他开票点维护");
            } else {
                result = SuccessCode;
            }
            // While failing, a row that passed is answered as success but the house is not
            // changed.
            if (result == SuccessCode && !refused) {
                h->contractNo = get(f, "rrirhcontractno");
                h->buyerType = get(f, "rrirhBuyertype");
                h->buyerCertType = get(f, "rrirhBuyercerttype");
                h->buyerCertNo = get(f, "rrirhBuyercertno");
                h->buyerName = get(f, "rrirhBuyername");
                // The total is stored as sent, so "1200000" keeps no decimals, while the amount
                // left is written with two.
                h->totalPrice = priceText;
                // Example: a new total of 1200000.00 with 300000.00 invoiced leaves 900000.00 to
                // invoice.
                h->uninvoicePrice = (price - invoiced).toString(2);
                h->cidCode = get(f, "rrirhCidcode");
                h->oldInvoiceFlag = get(f, "rrirhOldinvoiceflag");
            }
            out.records.push_back(rec({{QStringLiteral("rrirhhouseid"), get(f, "rrirhhouseid")},
                                       {QStringLiteral("rririd"), get(f, "rririd")},
                                       {QStringLiteral("result"), result},
                                       {QStringLiteral("remark"), remark}}));
        }
        return answerOf(QStringLiteral("B104"), {out});
    }

    // ---- A105: an old-system invoice added to ("1") or removed from ("2") a house. The amount and
    // date come from the bureau's record of the former system's invoices; like the bureau, the
    // simulator registers an invoice it has no record of with an empty amount and date. The house
    // is the sender's; an invoice is registered for one house once and takes no more than the
    // house has left; only an invoice of the former system (source "1") is removed.
    ExchangeAnswer registerOldInvoice(const ExchangeRequest &req, bool refused = false) {
        // Only the first "TaxInfo" row is read and answered; an empty request is judged with all
        // fields empty.
        AnswerDocument out;
        std::lock_guard lock(mutex);
        if (auto unknown = refuseUnknown(req, QStringLiteral("B105"))) return *unknown;
        const Fields f = req.taxInfos.empty() ? Fields{} : req.taxInfos.front();
        RealtyHouse *h = ownHouse(headOf(req, "RtpId"), get(f, "rririd"), get(f, "rrirhhouseid"));
        const QString code = get(f, "zicInvoicecode"), number = get(f, "culStartnum"), op = get(f, "optType");
        const bool exists = house(get(f, "rrirhhouseid")) != nullptr;
        // These stand when the house is not the sender's; every outcome below replaces them.
        QString result = exists ? kNotOwner : kRefused, sum, date;
        QString remark = exists ? QStringLiteral("房屋不属于该纳税人的项目") : QStringLiteral("房屋不存在");
        // Returns this house's entry for the code and number, or the end iterator.
        auto registered = [&](const RealtyHouse &on) {
            return std::find_if(on.invoices.begin(), on.invoices.end(), [&](const RealtyHouseInvoice &i) {
                return i.invoiceCode == code && i.number == number;
            });
        };
        // All houses count, this one included, so adding an invoice already on the same house is
        // also refused as registered.
        const bool elsewhere = std::any_of(houses.begin(), houses.end(),
                                           [&](const RealtyHouse &o) { return registered(o) != o.invoices.end(); });
        if (h) {
            auto it = registered(*h);
            const RealtyOldInvoice *o = oldInvoice(code, number);
            // With no former-system record the amount is read from an empty string.
            const qx::Money amount = qx::Money::fromString(o ? o->sum : QString());
            result = kRefused;
            if (op == QLatin1String("1") && elsewhere) {
                remark = QStringLiteral("该发票已登记");
            } else if (op == QLatin1String("1") && amount.units > qx::Money::fromString(h->uninvoicePrice).units) {
                remark = QStringLiteral("发票金额超过房屋未开票金额");
            } else if (op == QLatin1String("1")) {
                if (o) {
                    sum = o->sum;
                    date = o->date;
                }
                if (!refused) {
                    // Entry: type "0", the record's amount and date (empty without a record),
                    // source "1" for the former system, settle "0".
                    h->invoices.push_back({code, number, QStringLiteral("0"), sum, QStringLiteral("1"), date,
                                           QStringLiteral("0")});
                    h->uninvoicePrice = (qx::Money::fromString(h->uninvoicePrice) - amount).toString(2);
                }
                result = SuccessCode;
                remark.clear();
            } else if (op == QLatin1String("2") && it != h->invoices.end() && it->source == QLatin1String("1")) {
                sum = it->sum;
                date = it->date;
                if (!refused) {
                    h->uninvoicePrice = (qx::Money::fromString(h->uninvoicePrice) + qx::Money::fromString(sum)).toString(2);
                    h->invoices.erase(it);
                }
                result = SuccessCode;
                remark.clear();
            } else {
                remark = QStringLiteral("操作不允许");
            }
        }
        // The settle flag of an A105 answer is always "0".
        out.records.push_back(rec({{QStringLiteral("oriTraNo"), get(f, "traNo")},
                                   {QStringLiteral("traNo"), QString::number(++serial)},
                                   {QStringLiteral("rririd"), get(f, "rririd")},
                                   {QStringLiteral("rrirhhouseid"), get(f, "rrirhhouseid")},
                                   {QStringLiteral("zicInvoicecode"), code},
                                   {QStringLiteral("culStartnum"), number},
                                   {QStringLiteral("culSumrmb"), sum},
                                   {QStringLiteral("culInvoicedate"), date},
                                   {QStringLiteral("result"), result},
                                   {QStringLiteral("remark"), remark},
                                   {QStringLiteral("settleflag"), QStringLiteral("0")}}));
        return answerOf(QStringLiteral("B105"), {out});
    }

    // ---- Cost declarations: the layout of the client's cost record.
    static XmlRecord costRecord(const RealtyCost &c, const QString &result, const QString &remark) {
        // 63 item rows numbered 1 to 63; only the first 54 carry a "hisValue", so item 55 onward
        // has an item value only.
        std::vector<XmlRecord> items;
        for (int i = 0; i < 63; ++i) {
            std::vector<P> f{{QStringLiteral("itemIndex"), QString::number(i + 1)},
                             {QStringLiteral("itemValue"), c.items.value(i, QStringLiteral("0.00"))}};
            if (i < 54) f.push_back({QStringLiteral("hisValue"), c.history.value(i, QStringLiteral("0.00"))});
            items.push_back(rec(std::move(f), {}, QStringLiteral("TaxSubInfo")));
        }
        return rec({{QStringLiteral("rrirId"), c.projectId},
                    {QStringLiteral("rrirName"), c.projectName},
                    {QStringLiteral("beginDate"), c.beginDate},
                    {QStringLiteral("endDate"), c.endDate},
                    {QStringLiteral("state"), c.state},
                    {QStringLiteral("userId"), c.userId},
                    {QStringLiteral("result"), result},
                    {QStringLiteral("remark"), remark}},
                   std::move(items));
    }

    // ---- A107: a declaration of the sender's project replaces the one of the same period.
    ExchangeAnswer declareCost(const ExchangeRequest &req, bool refused = false) {
        // Each "TaxInfo" is one project's declaration for one period, judged and answered on its
        // own.
        pugi::xml_document doc;
        AnswerDocument out;
        std::lock_guard lock(mutex);
        if (auto unknown = refuseUnknown(req, QStringLiteral("B107"))) return *unknown;
        if (parseDocument(req, doc)) {
            for (pugi::xml_node info = doc.child("CFX").child("MSG").child("TaxInfo"); info;
                 info = info.next_sibling("TaxInfo")) {
                const Fields f = leafFields(info);
                RealtyCost c{get(f, "rrirId"), get(f, "rrirName"), get(f, "beginDate"), get(f, "endDate"),
                             get(f, "state"), get(f, "userId"), {}, {}};
                // Pre-filled so indexes the request omits are stored and answered as "0.00".
                for (int i = 0; i < 63; ++i) c.items << QStringLiteral("0.00");
                for (int i = 0; i < 54; ++i) c.history << QStringLiteral("0.00");
                for (pugi::xml_node s = info.child("TaxSubInfo"); s; s = s.next_sibling("TaxSubInfo")) {
                    const Fields item = leafFields(s);
                    // Indexes outside 1 to 63 (or 1 to 54 for history) are ignored; an index sent
                    // without a value stores an empty string.
                    const int index = get(item, "itemIndex").toInt();
                    if (index >= 1 && index <= 63) c.items[index - 1] = get(item, "itemValue");
                    if (index >= 1 && index <= 54) c.history[index - 1] = get(item, "hisValue");
                }
                const RealtyProject *p = project(c.projectId);
                // Ownership is judged per row: a foreign project refuses only its own row.
                const bool known = p && p->rtpId == headOf(req, "RtpId");
                if (known && !refused) {
                    // Example: declaring XM0003 for 2011-01-01 to 2011-03-31 again replaces the
                    // stored quarter instead of adding a second.
                    costs.erase(std::remove_if(costs.begin(), costs.end(),
                                               [&](const RealtyCost &o) {
                                                   return o.projectId == c.projectId && o.beginDate == c.beginDate &&
                                                          o.endDate == c.endDate;
                                               }),
                                costs.end());
                    costs.push_back(c);
                }
                // The row echoes the declared figures whether or not they were stored.
                out.records.push_back(costRecord(c, known ? SuccessCode : p ? kNotOwner : kRefused,
                                                 known ? QStringLiteral("申报成功")
                                                 : p   ? QStringLiteral("项目不属于该纳税人")
                                                       : QStringLiteral("项目不存在")));
            }
        }
        return answerOf(QStringLiteral("B107"), {out});
    }

    // A project that is not the sender's is refused as a whole.
    std::optional<ExchangeAnswer> refuseForeignProject(const ExchangeRequest &req, const QString &answerCode) const {
        // The project comes from the request body field "rrirId", not from the head.
        if (auto unknown = refuseUnknown(req, answerCode)) return unknown;
        if (!owns(headOf(req, "RtpId"), req.field(QStringLiteral("rrirId"))))
            return ExchangeSimulator::refusal(answerCode, kNotOwner, QStringLiteral("项目不属于该纳税人"));
        return std::nullopt;
    }

    // Answers every stored declaration of the project, latest first, each as a full cost record.
    ExchangeAnswer costHistory(const ExchangeRequest &req) {
        AnswerDocument out;
        std::lock_guard lock(mutex);
        if (auto foreign = refuseForeignProject(req, QStringLiteral("B137"))) return *foreign;
        std::vector<RealtyCost> mine;
        for (const RealtyCost &c : costs)
            if (c.projectId == req.field(QStringLiteral("rrirId"))) mine.push_back(c);
        // End dates compare as text, which orders them correctly for the "yyyy-mm-dd" form the
        // declarations use.
        std::sort(mine.begin(), mine.end(), [](const RealtyCost &a, const RealtyCost &b) { return a.endDate > b.endDate; });
        for (const RealtyCost &c : mine) out.records.push_back(costRecord(c, SuccessCode, QString()));
        // The first (latest) declaration names every period declared for the project.
        if (!out.records.empty()) {
            std::vector<XmlRecord> periods;
            // Walking the sorted list backwards lists periods oldest first: for the two sample
            // quarters, January to March and then April to June.
            for (auto it = mine.rbegin(); it != mine.rend(); ++it)
                periods.push_back(rec({{QStringLiteral("beginDate"), it->beginDate}, {QStringLiteral("endDate"), it->endDate}},
                                      {}, QStringLiteral("Period")));
            out.records.front().children.push_back(rec({}, std::move(periods), QStringLiteral("HisList")));
        }
        return answerOf(QStringLiteral("B137"), {out});
    }

    // ---- Projects and houses.
    static XmlRecord projectRecord(const RealtyProject &p) {
        // The three former-taxpayer lists are read by the same index; a shorter identity or name
        // list gives empty strings.
        std::vector<XmlRecord> former;
        for (int i = 0; i < p.formerTaxpayers.size(); ++i)
            former.push_back(rec({{QStringLiteral("rrirgRtpid"), p.formerTaxpayers[i]},
                                  {QStringLiteral("rrirgIdentifyid"), p.formerIdentifyIds.value(i)},
                                  {QStringLiteral("rrirgRtpname"), p.formerNames.value(i)}},
                                 {}, QStringLiteral("TaxSubInfo")));
        return rec({{QStringLiteral("rrirIndexid"), p.indexId},
                    {QStringLiteral("rrirId"), p.id},
                    {QStringLiteral("rrirName"), p.name},
                    {QStringLiteral("rtpId"), p.rtpId},
                    {QStringLiteral("rtpName"), p.rtpName},
                    {QStringLiteral("rtpIdentifyid"), p.rtpIdentifyId},
                    {QStringLiteral("rrirAddress"), p.address},
                    {QStringLiteral("bcId"), p.bcId},
                    {QStringLiteral("bcName"), p.bcName},
                    {QStringLiteral("rrirStatus"), p.status},
                    {QStringLiteral("rrirStatusName"), p.statusName},
                    {QStringLiteral("rrirSubid"), p.subId},
                    {QStringLiteral("rrirSubname"), p.subName},
                    {QStringLiteral("rrirUseoldflag"), p.useOldFlag}},
                   std::move(former));
    }

    // The sender's projects that match the request's filters.
    std::vector<RealtyProject> matching(const ExchangeRequest &req) const {
        // Blank filters match everything; the name filter matches any project whose name contains
        // the text.
        const QString id = req.field(QStringLiteral("rrirId")).trimmed();
        const QString name = req.field(QStringLiteral("rrirName")).trimmed();
        const QString taxpayer = headOf(req, "RtpId");
        std::vector<RealtyProject> out;
        for (const RealtyProject &p : projects)
            if (p.rtpId == taxpayer && (id.isEmpty() || p.id == id) && (name.isEmpty() || p.name.contains(name)))
                out.push_back(p);
        return out;
    }

    // Answers the sender's matching projects, one page at a time.
    ExchangeAnswer queryProjects(const ExchangeRequest &req) {
        AnswerDocument out;
        std::lock_guard lock(mutex);
        if (auto unknown = refuseUnknown(req, QStringLiteral("B130"))) return *unknown;
        for (const RealtyProject &p : page(matching(req), req, out)) out.records.push_back(projectRecord(p));
        return answerOf(QStringLiteral("B130"), {out});
    }

    // Not paged: every house of the project is answered, each with its invoice entries nested as
    // "TaxSubInfo".
    ExchangeAnswer projectHouses(const ExchangeRequest &req) {
        AnswerDocument out;
        std::lock_guard lock(mutex);
        if (auto foreign = refuseForeignProject(req, QStringLiteral("B131"))) return *foreign;
        const QString id = req.field(QStringLiteral("rrirId"));
        for (const RealtyHouse &h : houses) {
            if (h.projectId != id) continue;
            std::vector<XmlRecord> invoices;
            for (const RealtyHouseInvoice &i : h.invoices)
                invoices.push_back(rec({{QStringLiteral("rrirhHouseid"), h.houseId},
                                        {QStringLiteral("zicInvoicecode"), i.invoiceCode},
                                        {QStringLiteral("culStartnum"), i.number},
                                        {QStringLiteral("culInvoicetype"), i.invoiceType},
                                        {QStringLiteral("culSumrmb"), i.sum},
                                        {QStringLiteral("culInvoicesource"), i.source},
                                        {QStringLiteral("culInvoicedate"), i.date},
                                        {QStringLiteral("settleflag"), i.settleFlag}},
                                       {}, QStringLiteral("TaxSubInfo")));
            out.records.push_back(rec({{QStringLiteral("rrirhHouseid"), h.houseId},
                                       {QStringLiteral("rrirId"), h.projectId},
                                       {QStringLiteral("rrirName"), h.projectName},
                                       {QStringLiteral("rrirhLicenseno"), h.licenseNo},
                                       {QStringLiteral("rrirhLicensename"), h.licenseName},
                                       {QStringLiteral("rrirhDoorid"), h.doorId},
                                       {QStringLiteral("rrirhHouseuse"), h.houseUse},
                                       {QStringLiteral("rrirhHouseuseName"), h.houseUseName},
                                       {QStringLiteral("rrirhBuildarea"), h.buildArea},
                                       {QStringLiteral("rrirhUsedarea"), h.usedArea},
                                       {QStringLiteral("rrirhContractno"), h.contractNo},
                                       {QStringLiteral("rrirhBuyertype"), h.buyerType},
                                       {QStringLiteral("rrirhBuyercerttype"), h.buyerCertType},
                                       {QStringLiteral("rrirhBuyercertno"), h.buyerCertNo},
                                       {QStringLiteral("rrirhBuyername"), h.buyerName},
                                       {QStringLiteral("rrirhTotalprice"), h.totalPrice},
                                       {QStringLiteral("rrirhOldinvoiceprice"), h.oldInvoicePrice},
                                       {QStringLiteral("rrirhUninvoiceprice"), h.uninvoicePrice},
                                       {QStringLiteral("rrirhSalestatus"), h.saleStatus},
                                       {QStringLiteral("rrirhOldinvoiceflag"), h.oldInvoiceFlag},
                                       {QStringLiteral("rrirhCidcode"), h.cidCode}},
                                      std::move(invoices)));
        }
        return answerOf(QStringLiteral("B131"), {out});
    }

    // Paged like the project list; sale figures are summed over the houses of each project on the
    // page.
    ExchangeAnswer projectInformation(const ExchangeRequest &req) {
        AnswerDocument out;
        std::lock_guard lock(mutex);
        if (auto unknown = refuseUnknown(req, QStringLiteral("B134"))) return *unknown;
        for (const RealtyProject &p : page(matching(req), req, out)) {
            double soldArea = 0, soldFund = 0;
            int sold = 0, invoices = 0;
            for (const RealtyHouse &h : houses) {
                if (h.projectId != p.id) continue;
                // The invoice count takes every house entry, voided ones (type "2") and those of
                // unsold houses included.
                invoices += int(h.invoices.size());
                // A house counts as sold unless its sale status is "0" or empty.
                if (h.saleStatus == QLatin1String("0") || h.saleStatus.isEmpty()) continue;
                ++sold;
                // Areas and prices are parsed as doubles; a value that does not parse adds 0.
                soldArea += h.buildArea.toDouble();
                soldFund += h.totalPrice.toDouble();
            }
            // The sold area is answered twice, as "rrirSaledBuildarea" and "soldTotalarea".
            out.records.push_back(rec({{QStringLiteral("rrirDate"), p.registerDate},
                                       {QStringLiteral("rrirName"), p.name},
                                       {QStringLiteral("rrirId"), p.id},
                                       {QStringLiteral("rriruses"), p.uses},
                                       {QStringLiteral("rrirusesname"), p.usesName},
                                       {QStringLiteral("bcName"), p.bcName},
                                       {QStringLiteral("bcId"), p.bcId},
                                       {QStringLiteral("rrirBuildarea"), p.buildArea},
                                       {QStringLiteral("rrirSaledBuildarea"), QString::number(soldArea, 'f', 2)},
                                       {QStringLiteral("soldTotalarea"), QString::number(soldArea, 'f', 2)},
                                       {QStringLiteral("soldTotalploidy"), QString::number(sold)},
                                       {QStringLiteral("soldTotalhousefund"), QString::number(soldFund, 'f', 2)},
                                       {QStringLiteral("issuedInvoiceCount"), QString::number(invoices)},
                                       {QStringLiteral("rrirStatus"), p.status},
                                       {QStringLiteral("rrirStatusName"), p.statusName},
                                       {QStringLiteral("rrirSubid"), p.subId},
                                       {QStringLiteral("rrirSubname"), p.subName}}));
        }
        return answerOf(QStringLiteral("B134"), {out});
    }

    // ---- A132: the issued invoices matching the query, paged.
    ExchangeAnswer queryInvoices(const ExchangeRequest &req) {
        // Collects the sender's issued invoices that pass every filter, then answers one page of
        // them.
        AnswerDocument out;
        std::lock_guard lock(mutex);
        // Query fields are trimmed; an empty one applies no filter.
        auto q = [&](const char *name) { return req.field(realtyText(name)).trimmed(); };
        if (auto unknown = refuseUnknown(req, QStringLiteral("B132"))) return *unknown;
        const QString kind = q("queryType");
        std::vector<const RealtyIssuedInvoice *> hits;
        for (const RealtyIssuedInvoice &inv : issued) {
            if (inv.taxpayer != headOf(req, "RtpId") || !offered(kind, inv)) continue;
            if (!q("zicInvoicecode").isEmpty() && inv.field(QStringLiteral("zicInvoicecode")) != q("zicInvoicecode")) continue;
            // Number bounds compare numerically: "00000010" reads as 10, so it lies above a lower
            // bound "5".
            const qint64 number = inv.field(QStringLiteral("culStartnum")).toLongLong();
            if (!q("culStartnumQ").isEmpty() && number < q("culStartnumQ").toLongLong()) continue;
            if (!q("culStartnumZ").isEmpty() && number > q("culStartnumZ").toLongLong()) continue;
            if (!q("culInvoiceuser").isEmpty() && inv.field(QStringLiteral("culInvoiceuser")) != q("culInvoiceuser")) continue;
            if (!q("culInvoicetype").isEmpty() && inv.field(QStringLiteral("culInvoicetype")) != q("culInvoicetype")) continue;
            // The stored date is compacted to digits and compared as text against the 14-digit
            // bounds.
            const QString date = compactDate(inv.field(QStringLiteral("culInvoicedate")));
            if (!q("culInvoicedateQ").isEmpty() && date < dateBound(q("culInvoicedateQ"), false)) continue;
            if (!q("culInvoicedateZ").isEmpty() && date > dateBound(q("culInvoicedateZ"), true)) continue;
            // Project, door and contract filters read the first item only.
            const Fields &first = inv.items.front();
            if (!q("rrirId").isEmpty() && get(first, "rririd") != q("rrirId")) continue;
            if (!q("rrirhDoorid").isEmpty() && get(first, "rrirhdoorid") != q("rrirhDoorid")) continue;
            if (!q("rrirhContractno").isEmpty() && get(first, "rrirhcontractno") != q("rrirhContractno")) continue;
            // The sale licence is read from the current house record of the first item, not from
            // the invoice.
            if (!q("rrirhLicenseno").isEmpty()) {
                const RealtyHouse *h = house(get(first, "rrirhhouseid"));
                if (!h || h->licenseNo != q("rrirhLicenseno")) continue;
            }
            if (!amountMatches(q("culSumrmbCompareType"), q("culSumrmb"), inv.field(QStringLiteral("culSumrmb"))))
                continue;
            hits.push_back(&inv);
        }
        // The page holds pointers into the issued list; they stay valid because the lock is held
        // and nothing is written in between.
        for (const RealtyIssuedInvoice *inv : page(hits, req, out)) {
            std::vector<XmlRecord> grandsons;
            for (const Fields &it : inv->items) {
                // Items are answered with itemFlag "1", source invoices below with itemFlag "2",
                // all as "TaxGrandsonInfo".
                std::vector<P> f{{QStringLiteral("itemFlag"), QStringLiteral("1")}};
                for (const char *name : {"culsItemindex", "itCode", "culsUnit", "culsPrice", "culsFootsumrmb", "rrirname",
                                         "rririd", "rrirhhouseid", "rrirhdoorid", "rrirhareatype", "rrirharea",
                                         "rrirhpricetype", "rrirhcontractno", "rrirhremark"})
                    f.push_back({realtyText(name), get(it, name)});
                // The items hold these under mixed-case names and are answered under lowercase
                // ones.
                f.push_back({QStringLiteral("rrirsubid"), get(it, "rrirSubid")});
                f.push_back({QStringLiteral("rrirsubname"), get(it, "rrirSubname")});
                grandsons.push_back(rec(std::move(f), {}, QStringLiteral("TaxGrandsonInfo")));
            }
            for (const Fields &s : inv->sources)
                grandsons.push_back(rec({{QStringLiteral("itemFlag"), QStringLiteral("2")},
                                         {QStringLiteral("culsourinvoicecode"), get(s, "culsourinvoicecode")},
                                         {QStringLiteral("culsourstartnum"), get(s, "culsourstartnum")}},
                                        {}, QStringLiteral("TaxGrandsonInfo")));
            // The invoice date is answered compacted to digits.
            std::vector<P> f{{QStringLiteral("culInvoicedate"), compactDate(inv->field(QStringLiteral("culInvoicedate")))}};
            for (const char *name : {"zbiInvoicecode", "zicInvoicecode", "culStartnum", "culBankcode", "culPayname",
                                     "culPaycode", "culRecvname", "culRecvcode", "culInvoicetype", "culTid", "culMemo",
                                     "culInvoiceuser", "culTotalrmb", "culIfrecvsourinvoice", "culInvoicestate",
                                     "culIfpatchinvoice", "culBlankoutuser", "culBlankoutdate", "culSumrmb",
                                     "culInvoiceusername", "culBlankoutusername", "culModeltype", "culPaytype"})
                f.push_back({realtyText(name), inv->field(realtyText(name))});
            // The answer name "culinvociesource" is written as the client reads it, filled from
            // the invoice's "oldInvoiceFlag".
            f.push_back({QStringLiteral("culinvociesource"), inv->field(QStringLiteral("oldInvoiceFlag"))});
            // All grandsons go under one "TaxSubInfo" of the invoice row.
            out.records.push_back(rec(std::move(f), {rec({}, std::move(grandsons), QStringLiteral("TaxSubInfo"))}));
        }
        return answerOf(QStringLiteral("B132"), {out});
    }
};

// Each handler holds the shared State, so the register lives as long as this object or any handler
// the simulator keeps.
RealtyExchange::RealtyExchange(ExchangeSimulator &sim) : state_(std::make_shared<State>(&sim)) {
    const std::shared_ptr<State> s = state_;
    // A message the bureau refuses as a whole issues and voids nothing.
    ExchangeSimulator *bureau = &sim;
    // The failing flag is read at each call, so writing messages stop changing the register while
    // the simulator fails and resume afterwards; queries take no flag.
    sim.setHandler(QStringLiteral("A101"), [s, bureau](const ExchangeRequest &r) { return s->issue(r, bureau->failing()); });
    sim.setHandler(QStringLiteral("A102"),
                   [s, bureau](const ExchangeRequest &r) { return s->voidInvoices(r, bureau->failing()); });
    sim.setHandler(QStringLiteral("A104"), [s, bureau](const ExchangeRequest &r) { return s->buyers(r, bureau->failing()); });
    sim.setHandler(QStringLiteral("A105"),
                   [s, bureau](const ExchangeRequest &r) { return s->registerOldInvoice(r, bureau->failing()); });
    sim.setHandler(QStringLiteral("A107"),
                   [s, bureau](const ExchangeRequest &r) { return s->declareCost(r, bureau->failing()); });
    sim.setHandler(QStringLiteral("A130"), [s](const ExchangeRequest &r) { return s->queryProjects(r); });
    sim.setHandler(QStringLiteral("A131"), [s](const ExchangeRequest &r) { return s->projectHouses(r); });
    sim.setHandler(QStringLiteral("A132"), [s](const ExchangeRequest &r) { return s->queryInvoices(r); });
    sim.setHandler(QStringLiteral("A134"), [s](const ExchangeRequest &r) { return s->projectInformation(r); });
    sim.setHandler(QStringLiteral("A137"), [s](const ExchangeRequest &r) { return s->costHistory(r); });
}

// Handlers still registered keep the State alive after this object is destroyed.
RealtyExchange::~RealtyExchange() = default;

// No duplicate check; lookups by id find the first project added.
void RealtyExchange::addProject(const RealtyProject &project) {
    std::lock_guard lock(state_->mutex);
    state_->projects.push_back(project);
}

void RealtyExchange::addHouse(const RealtyHouse &house) {
    std::lock_guard lock(state_->mutex);
    state_->houses.push_back(house);
}

void RealtyExchange::addCost(const RealtyCost &cost) {
    std::lock_guard lock(state_->mutex);
    state_->costs.push_back(cost);
}

// Goes straight to the simulator, which judges each request's channel in refuseUnknown; the
// register lock is not taken.
void RealtyExchange::setChannel(const QString &channelId, const QString &password) {
    state_->bureau->setChannel(channelId, password);
}

// Lets a taxpayer with no project pass the taxpayer check of every handler.
void RealtyExchange::addTaxpayer(const QString &taxpayerId) {
    std::lock_guard lock(state_->mutex);
    state_->taxpayers.insert(taxpayerId);
}

// Keyed by request message code such as "A101"; an empty result switches the refusal off.
void RealtyExchange::refuseRows(const QString &messageCode, const QString &result, const QString &remark) {
    std::lock_guard lock(state_->mutex);
    if (result.isEmpty())
        state_->rowRefusals.erase(messageCode);
    else
        state_->rowRefusals[messageCode] = {result, remark};
}

void RealtyExchange::addOldInvoice(const RealtyOldInvoice &invoice) {
    std::lock_guard lock(state_->mutex);
    state_->oldInvoices.push_back(invoice);
}

// Projects, houses, costs and invoices go; known taxpayers, the serial number, row refusals and
// the channel stay.
void RealtyExchange::clear() {
    std::lock_guard lock(state_->mutex);
    state_->oldInvoices.clear();
    state_->projects.clear();
    state_->houses.clear();
    state_->costs.clear();
    state_->issued.clear();
}

// The cast slices State down to its Register part, so the snapshot leaves out the lock, the
// simulator and the row refusals.
std::shared_ptr<const RealtyExchange::Register> RealtyExchange::copyRegister() const {
    std::lock_guard lock(state_->mutex);
    return std::make_shared<const Register>(static_cast<const Register &>(*state_));
}

// Restores every register field, serial number and known taxpayers included; row refusals stay as
// they are.
void RealtyExchange::putBack(const Register &copy) {
    std::lock_guard lock(state_->mutex);
    static_cast<Register &>(*state_) = copy;
}

// A copy taken under the lock, so the caller can read it while handlers run.
std::vector<RealtyIssuedInvoice> RealtyExchange::issuedInvoices() const {
    std::lock_guard lock(state_->mutex);
    return state_->issued;
}

// Copies the project's houses in the order they were added.
std::vector<RealtyHouse> RealtyExchange::houses(const QString &projectId) const {
    std::lock_guard lock(state_->mutex);
    std::vector<RealtyHouse> out;
    for (const RealtyHouse &h : state_->houses)
        if (h.projectId == projectId) out.push_back(h);
    return out;
}

// Copies the project's declarations in stored order; a replaced period sits at the end.
std::vector<RealtyCost> RealtyExchange::costs(const QString &projectId) const {
    std::lock_guard lock(state_->mutex);
    std::vector<RealtyCost> out;
    for (const RealtyCost &c : state_->costs)
        if (c.projectId == projectId) out.push_back(c);
    return out;
}

// ---- Sample data ----------------------------------------------------------------------------------

namespace {

// XM0003: a former taxpayer, a house with its buyer, a house with an old-system invoice, two
// declared quarters; XM0004 of a state the picker leaves out; the former system's invoices.
void addRealtySecondProject(RealtyExchange &realty) {
    RealtyProject p;
    p.indexId = QStringLiteral("100003");
    p.id = QStringLiteral("XM0003");
    p.name = QStringLiteral("江南名苑");
    p.rtpId = QStringLiteral("33010001");
    p.rtpName = QStringLiteral("示范房地产开发有限公司");
    p.rtpIdentifyId = QStringLiteral("330100000000001");
    p.address = QStringLiteral("江南大道8号");
    p.bcId = QStringLiteral("3302");
    p.bcName = QStringLiteral("第二税务所");
    p.status = QStringLiteral("2");
    p.statusName = QStringLiteral("在建");
    p.subId = QStringLiteral("33020");
    p.subName = QStringLiteral("第二税务分局");
    p.useOldFlag = QStringLiteral("1");
    p.registerDate = QStringLiteral("20090601");
    p.uses = QStringLiteral("1");
    p.usesName = QStringLiteral("住宅");
    p.buildArea = QStringLiteral("8000.00");
    p.formerTaxpayers = {QStringLiteral("33019001")};
    p.formerIdentifyIds = {QStringLiteral("330100000009001")};
    p.formerNames = {QStringLiteral("原江南置业有限公司")};
    realty.addProject(p);

    // One house object is reused: fields set before the first addHouse also apply to the second
    // unless overwritten below.
    RealtyHouse h;
    h.projectId = p.id;
    h.projectName = p.name;
    h.licenseNo = QStringLiteral("XS2009-07");
    h.licenseName = QStringLiteral("江南名苑一期");
    h.houseUse = QStringLiteral("1");
    h.houseUseName = QStringLiteral("住宅");
    h.usedArea = QStringLiteral("100.00");
    h.cidCode = QStringLiteral("01");
    // Sold to a buyer, nothing invoiced yet.
    h.houseId = QStringLiteral("FW0301");
    h.doorId = QStringLiteral("2-301");
    h.buildArea = QStringLiteral("120.00");
    h.contractNo = QStringLiteral("2009-0000301");
    h.buyerType = QStringLiteral("1");
    h.buyerCertType = QStringLiteral("01");
    h.buyerCertNo = QStringLiteral("330106198001010013");
    h.buyerName = QStringLiteral("王五");
    h.totalPrice = QStringLiteral("1200000.00");
    h.oldInvoicePrice = QStringLiteral("0.00");
    h.uninvoicePrice = QStringLiteral("1200000.00");
    h.saleStatus = QStringLiteral("0");
    h.oldInvoiceFlag = QStringLiteral("0");
    realty.addHouse(h);
    // Partly invoiced by the former system.
    h.houseId = QStringLiteral("FW0302");
    h.doorId = QStringLiteral("2-302");
    h.buildArea = QStringLiteral("110.00");
    h.contractNo = QStringLiteral("2009-0000302");
    h.buyerCertNo = QStringLiteral("330106198202020023");
    h.buyerName = QStringLiteral("赵六");
    h.totalPrice = QStringLiteral("1000000.00");
    h.oldInvoicePrice = QStringLiteral("300000.00");
    h.uninvoicePrice = QStringLiteral("700000.00");
    h.saleStatus = QStringLiteral("1");
    h.oldInvoiceFlag = QStringLiteral("1");
    // This entry matches the first former-system record below and has source "1", so A105 can
    // remove it.
    h.invoices = {{QStringLiteral("23301"), QStringLiteral("00000001"), QStringLiteral("0"), QStringLiteral("300000.00"),
                   QStringLiteral("1"), QStringLiteral("20090815"), QStringLiteral("0")}};
    realty.addHouse(h);

    realty.addOldInvoice({QStringLiteral("23301"), QStringLiteral("00000001"), QStringLiteral("300000.00"),
                          QStringLiteral("20090815")});
    // This record sits on no house, so A105 can register it; its 200000.00 fits either house's
    // amount left.
    realty.addOldInvoice({QStringLiteral("23301"), QStringLiteral("00000002"), QStringLiteral("200000.00"),
                          QStringLiteral("20091020")});

    // Two quarters of the same project, every item "10.00", so the cost history answers both with
    // their periods.
    for (const auto &[begin, end] : {std::pair{"2011-01-01", "2011-03-31"}, std::pair{"2011-04-01", "2011-06-30"}}) {
        RealtyCost c{p.id, p.name, QString::fromLatin1(begin), QString::fromLatin1(end), QStringLiteral("1"),
                     QStringLiteral("B0001"), {}, {}};
        for (int i = 0; i < 63; ++i) c.items << QStringLiteral("10.00");
        for (int i = 0; i < 54; ++i) c.history << QStringLiteral("0.00");
        realty.addCost(c);
    }

    // Copies the developer and office of XM0003, so it belongs to the same taxpayer; only the
    // former taxpayers are cleared.
    RealtyProject closed = p;
    closed.indexId = QStringLiteral("100004");
    closed.id = QStringLiteral("XM0004");
    closed.name = QStringLiteral("西湖苑");
    closed.status = QStringLiteral("5");
    closed.statusName = QStringLiteral("已清算");
    closed.formerTaxpayers.clear();
    closed.formerIdentifyIds.clear();
    closed.formerNames.clear();
    realty.addProject(closed);
}

}  // namespace

// Seeds XM0001 with two unsold houses and one declared quarter, then the second project; both
// projects name taxpayer 33010001, which makes it a known taxpayer.
void addRealtySampleData(RealtyExchange &realty) {
    RealtyProject p;
    p.indexId = QStringLiteral("100001");
    p.id = QStringLiteral("XM0001");
    p.name = QStringLiteral("滨江花园");
    p.rtpId = QStringLiteral("33010001");
    p.rtpName = QStringLiteral("示范房地产开发有限公司");
    p.rtpIdentifyId = QStringLiteral("330100000000001");
    p.address = QStringLiteral("滨江路1号");
    p.bcId = QStringLiteral("3301");
    p.bcName = QStringLiteral("第一税务所");
    p.status = QStringLiteral("1");
    p.statusName = QStringLiteral("在售");
    p.subId = QStringLiteral("330101");
    p.subName = QStringLiteral("第一税务分局");
    p.useOldFlag = QStringLiteral("0");
    p.registerDate = QStringLiteral("20110301");
    p.uses = QStringLiteral("1");
    p.usesName = QStringLiteral("住宅");
    p.buildArea = QStringLiteral("12000.00");
    realty.addProject(p);
    for (int i = 1; i <= 2; ++i) {
        RealtyHouse h;
        // i = 1 gives "FW0001" and door "1-101"; i = 2 gives "FW0002" and "1-102".
        h.houseId = QStringLiteral("FW000%1").arg(i);
        h.projectId = p.id;
        h.projectName = p.name;
        h.licenseNo = QStringLiteral("XS2011-01");
        h.licenseName = QStringLiteral("预售许可证");
        h.doorId = QStringLiteral("1-10%1").arg(i);
        h.houseUse = QStringLiteral("1");
        h.houseUseName = QStringLiteral("住宅");
        h.buildArea = QStringLiteral("90.50");
        h.usedArea = QStringLiteral("75.00");
        h.totalPrice = QStringLiteral("905000.00");
        h.oldInvoicePrice = QStringLiteral("0.00");
        h.uninvoicePrice = QStringLiteral("905000.00");
        h.saleStatus = QStringLiteral("0");
        h.oldInvoiceFlag = QStringLiteral("0");
        h.cidCode = QStringLiteral("01");
        realty.addHouse(h);
    }
    RealtyCost c{p.id, p.name, QStringLiteral("2011-01-01"), QStringLiteral("2011-03-31"), QStringLiteral("1"),
                 QStringLiteral("B0001"), {}, {}};
    // Item i + 1 holds "(i + 1).00", so item 1 is "1.00" and item 63 is "63.00".
    for (int i = 0; i < 63; ++i) c.items << QStringLiteral("%1.00").arg(i + 1);
    for (int i = 0; i < 54; ++i) c.history << QStringLiteral("0.00");
    realty.addCost(c);
    addRealtySecondProject(realty);
}

// Gives the simulator fixed answers for the synchronisation messages B111 to B123 and an account
// B0001 bound to taxpayer 33010001.
void addNetSyncSampleData(ExchangeSimulator &sim) {
    // Wraps the rows in the single document each canned answer carries.
    auto docs = [](std::vector<XmlRecord> records) {
        AnswerDocument d;
        d.records = std::move(records);
        return std::vector<AnswerDocument>{d};
    };
    auto sub = [](std::vector<P> fields, std::vector<XmlRecord> children = {}) {
        return rec(std::move(fields), std::move(children), QStringLiteral("TaxSubInfo"));
    };
    auto grandson = [](std::vector<P> fields) { return rec(std::move(fields), {}, QStringLiteral("TaxGrandsonInfo")); };
    const QString rtp = QStringLiteral("33010001");
    sim.setAccount(QStringLiteral("B0001"), QStringLiteral("123456"), rtp);
    // An operator in normal state ("0") with the rights a developer's operator has: the lot
    // management (to put the synchronised lot into use) and every menu of network invoicing, the
    // real-estate projects and queries and the cost declaration (501 to 510).
    std::vector<XmlRecord> rights{sub({{"rightCode", "001"}})};
    // With "001" this gives 11 right rows under the operator record.
    for (int code = 501; code <= 510; ++code) rights.push_back(sub({{QStringLiteral("rightCode"), QString::number(code)}}));
    sim.setData(QStringLiteral("B111"),
                docs({rec({{"MID", "B0001"}, {"RTPID", rtp}, {"MTYPE", "0"}, {"MNAME", "网络开票员"}, {"MTEL", ""},
                           {"MMOBILE", "13800000000"}, {"MEMAIL", ""}, {"MPWD", "123456"}, {"USERID", "B0001"}},
                          std::move(rights))}));
    // The taxpayer record carries two invoice kinds; only P7111 has an item-type grandson.
    sim.setData(QStringLiteral("B112"),
                docs({rec({{"RTPID", rtp}, {"RTPNAME", "示范房地产开发有限公司"}, {"RTPIDENTIFYID", "330100000000001"},
                           {"CIDCODE", "01"}, {"CIDNAME", "总部"}, {"BTOID", "3301"}, {"BTONAME", "第一税务所"},
                           {"BUYERNAME", "张三"}, {"BUYERID", "330100197001010011"}, {"TOTALVALUE", "10000000"}},
                          {sub({{"INVOICENO", "P7111"}, {"INVOICENAME", "不动产销售统一发票"}, {"VALUETYPE", "1"},
                                {"MONTHNUM", "100"}},
                               {grandson({{"TTCODE", "01"}, {"ITCODE", "0101"}, {"MODELTYPE", "020"}})}),
                           sub({{"INVOICENO", "P7112"}, {"INVOICENAME", "网络发票"}, {"VALUETYPE", "1"},
                                {"MONTHNUM", "50"}})})}));
    // One lot of 100 numbers, 00000001 to 00000100, which B114 repeats as in use.
    sim.setData(QStringLiteral("B113"),
                docs({rec({{"OUTDATE", "2012-05-01"}, {"INVOICENO", "P7111"}, {"INVOICECODE", "233010000001"},
                           {"INVOICENUMBER", "100"}, {"INVOICESTARTNUM", "00000001"}, {"INVOICEENDNUM", "00000100"},
                           {"OPERATESTYLE", "0"}, {"DEPOTCODE", "01"}, {"INDEXCOUNT", "1"}, {"SELLTYPE", "7"}})}));
    sim.setData(QStringLiteral("B114"),
                docs({rec({{"rtpId", rtp}, {"cidCode", "01"}, {"invoiceNo", "P7111"}, {"invoiceCode", "233010000001"},
                           {"invoiceStartNum", "00000001"}, {"invoiceEndNum", "00000100"}, {"invoiceNum", "100"},
                           {"useFlag", "1"}})}));
    sim.setData(QStringLiteral("B115"), docs({rec({{"TTCODE", "01"}, {"TTNAME", "房地产业"}})}));
    sim.setData(QStringLiteral("B116"), docs({rec({{"ITCODE", "0101"}, {"ITNAME", "销售不动产"}})}));
    // The real-estate kind prints on template "020", the on-line sale invoice.
    sim.setData(QStringLiteral("B117"), docs({rec({{"INVOICENO", "P7111"}, {"CELLNO", "020"}})}));
    sim.setData(QStringLiteral("B118"),
                docs({rec({{"CELLNO", "020"}, {"CELLNAME", "销售不动产发票"}, {"IFWB", "0"}, {"CELLTYPE", "0"},
                           {"CELLFILE", "fp020.cll"}, {"CELLPOSINFO", ""}})}));
    sim.setData(QStringLiteral("B119"), docs({rec({{"btiId", "0601"}, {"ttCode", "01"}, {"itCode", "0101"},
                                                   {"ztCode", "06"}, {"itIfSeatrns", "0"}})}));
    sim.setData(QStringLiteral("B120"), docs({rec({{"peccStatus", "0"}})}));
    sim.setData(QStringLiteral("B121"), docs({rec({{"cidCode", "01"}, {"cidName", "总部"}})}));
    // Two records in one document, one per invoice code.
    sim.setData(QStringLiteral("B123"), docs({rec({{"invoiceCode", "23301"}}), rec({{"invoiceCode", "23302"}})}));
}

}  // namespace qx::bureau
