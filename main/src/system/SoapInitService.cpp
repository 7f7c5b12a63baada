// The taxpayer-initialisation service: the reply parser and the SOAP 1.1 client.
#include "qx/main/SoapInit.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/Http.h"
#include "qx/Settings.h"
#include "qx/common/CommonClass.h"

#include <QFileInfo>

#include <pugixml.hpp>

#include <optional>
#include <sstream>
#include <vector>

namespace qx::main {

using common::TCommonClass;

namespace {

// Settings section shared by soapLimits and filedeskNamespace: every timeout, the answer size cap
// and the request namespace are read from this one section.
const QString kSection = QStringLiteral("SoapInit");

// The fields of a reply: each piece before a separator fills the next of the first `n` fields
// (later pieces are dropped); the rest after the last separator fills field `n` only when exactly
// `n` separators were found and the rest is not empty. A field no piece reached stays unset.
std::vector<std::optional<QString>> splitReply(const QString &reply, QChar separator, int n) {
    // Holds n separated pieces plus one slot for the rest. Example: splitReply("a^b^c", '^', 1)
    // stores "a" in slot 0, drops "b" because found is already 1, then finds 2 separators against
    // n = 1, so slot 1 stays unset and "c" is lost.
    std::vector<std::optional<QString>> fields(size_t(n) + 1);
    int found = 0;
    qsizetype start = 0;
    // Each pass resumes just after the previous separator, so adjacent separators yield empty, but
    // set, pieces.
    for (qsizetype pos = reply.indexOf(separator, start); pos >= 0; pos = reply.indexOf(separator, start)) {
        if (found < n) fields[size_t(found)] = reply.mid(start, pos - start);
        ++found;
        start = pos + 1;
    }
    const QString rest = reply.mid(start);
    // A trailing piece counts only with exactly n separators before it; with fewer or more it is
    // dropped.
    if (found == n && !rest.isEmpty()) fields[size_t(n)] = rest;
    return fields;
}

// An unset field leaves the target as it was, so each parser clears its targets before calling
// this.
void take(const std::optional<QString> &field, QString &target) {
    if (field) target = *field;
}

// An unset field counts as success and keeps the target; text that is not a whole number after
// trimming fails and also keeps the target.
bool takeInt(const std::optional<QString> &field, int &target) {
    if (!field) return true;
    bool ok = false;
    const int v = field->trimmed().toInt(&ok);
    if (!ok) return false;
    target = v;
    return true;
}

// Same rule as takeInt: unset succeeds untouched, unparsable text fails without writing.
bool takeDouble(const std::optional<QString> &field, double &target) {
    if (!field) return true;
    bool ok = false;
    const double v = field->trimmed().toDouble(&ok);
    if (!ok) return false;
    target = v;
    return true;
}

// Element children by local name, whatever the prefix.
QString localName(const pugi::xml_node &n) {
    // Strips the namespace prefix, so "soap:Envelope" and "Envelope" compare equal.
    const QString name = QString::fromUtf8(n.name());
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // Only the first colon counts: "a:b:c" gives "b:c".
    return colon < 0 ? name : name.mid(colon + 1);
}

// Skips text, comment and declaration nodes; a null pugi node, which tests false, means there is
// no element child.
pugi::xml_node firstElement(const pugi::xml_node &parent) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

// Looks only at direct children and returns the first element whose local name matches.
pugi::xml_node childByLocalName(const pugi::xml_node &parent, const QString &name) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name) return c;
    return {};
}

// Looks for an element of that local name (and attribute name=value when given) below `node`.
pugi::xml_node findElement(const pugi::xml_node &node, const QString &name, const char *attrValue = nullptr) {
    // Depth-first, in document order: each child is tested before its own subtree is searched, so
    // the first match in document order wins.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        // A missing "name" attribute reads as an empty string in pugixml, so it never equals a
        // non-empty attrValue.
        if (localName(c) == name && (!attrValue || std::string(c.attribute("name").value()) == attrValue)) return c;
        if (pugi::xml_node hit = findElement(c, name, attrValue)) return hit;
    }
    return {};
}

// Read again on every request, so changed settings take effect on the next call.
http::Limits soapLimits() {
    http::Limits l;
    l.connectTimeoutMs = Settings::intValue(kSection, QStringLiteral("ConnectTimeoutMs"), 2000);
    l.timeoutMs = Settings::intValue(kSection, QStringLiteral("TimeoutMs"), 30000);
    bool ok = false;
    const qint64 max = Settings::value(kSection, QStringLiteral("MaxAnswerBytes")).trimmed().toLongLong(&ok);
    // A missing, non-numeric, zero or negative MaxAnswerBytes falls back to 4 * 1024 * 1024 =
    // 4194304 bytes.
    l.maxBytes = ok && max > 0 ? max : 4LL * 1024 * 1024;
    return l;
}

bool isHttpAddress(const QString &address) {
    const QString a = address.trimmed().toLower();
    return a.startsWith(QLatin1String("http://")) || a.startsWith(QLatin1String("https://"));
}

// Each interface method sends a SOAP call named after itself; error_ holds the reason the latest
// call failed, or the reason the object could not be set up when endpoint_ is empty.
class SoapFiledesk : public FiledeskInterfaces {
public:
    SoapFiledesk(QString endpoint, QString error) : endpoint_(std::move(endpoint)), error_(std::move(error)) {}

    QString f_init_GetYYSXX(const QString &a) override { return call(QStringLiteral("f_init_GetYYSXX"), a); }
    QString f_init_GetRTPInfo(const QString &a) override { return call(QStringLiteral("f_init_GetRTPInfo"), a); }
    QString f_init_GetQYSDSXX(const QString &a) override { return call(QStringLiteral("f_init_GetQYSDSXX"), a); }
    QString f_init_GetYHSXX(const QString &a) override { return call(QStringLiteral("f_init_GetYHSXX"), a); }
    QString f_Note_GetRTPNoticeID(const QString &a) override { return call(QStringLiteral("f_Note_GetRTPNoticeID"), a); }
    // The only operation whose argument is sent as as_WN_ID; every other one uses the default
    // as_rtp_id.
    QString f_Note_GetRTPNotice(const QString &a) override {
        return call(QStringLiteral("f_Note_GetRTPNotice"), a, QStringLiteral("as_WN_ID"));
    }
    QString f_levy_Getwlevy(const QString &a) override { return call(QStringLiteral("f_levy_Getwlevy"), a); }
    QString f_levy_Getlevy(const QString &a) override { return call(QStringLiteral("f_levy_Getlevy"), a); }
    // Reflects only the latest call, because call() clears error_ before each request.
    bool failed() const override { return !error_.isEmpty(); }
    QString lastError() const override { return error_; }

private:
    QString call(const QString &operation, const QString &argument,
                 const QString &argumentName = QStringLiteral("as_rtp_id")) {
        // With no endpoint, the construction error is kept and every operation answers an empty
        // string.
        if (endpoint_.isEmpty()) {
            if (error_.isEmpty()) error_ = QStringLiteral("no endpoint");
            return {};
        }
        error_.clear();
        // SOAP 1.1 needs a SOAPAction header; here it is the quoted empty string.
        const http::Headers headers{{"Content-Type", "text/xml; charset=\"UTF-8\""}, {"SOAPAction", "\"\""}};
        const http::Result r = http::post(endpoint_, soapRequestEnvelope(operation, argumentName, argument), headers,
                                          soapLimits());
        // A SOAP fault comes with status 500 and still carries its envelope.
        if (!r.ok && r.failure != http::Failure::Status) {
            error_ = r.error;
            return {};
        }
        QString text;
        QString why;
        // A body that parses but arrives with a failed status falls through here with an empty
        // why, so the HTTP error is reported. A 500 reply that carries a fault reports the "fault:
        // " text that soapReturnText writes.
        if (!soapReturnText(r.body, operation, text, &why) || !r.ok) {
            error_ = r.ok || why.startsWith(QLatin1String("fault")) ? why : r.error;
            return {};
        }
        // An empty text can also be a success, when the response element has no child, so callers
        // must ask failed() to tell the two apart.
        return text;
    }

    QString endpoint_;
    QString error_;
};

}  // namespace

// ---------------------------------------------------------------- parser

void TFiledeskInit::PClearData(TFiledeskInitData &data) { data = TFiledeskInitData{}; }

// Three '^' give four fields. "A^B^C^D" fills all four, but "A^B" fills only QYMC with "A": the
// trailing "B" is dropped because fewer than three separators were found. Always answers true.
bool TFiledeskInit::fbParseRTaxPayerInfo(const QString &reply, TFiledeskInitData &data) {
    data.QYMC.clear();
    data.QYLX.clear();
    data.CYL.clear();
    data.SWDJZH.clear();
    const auto f = splitReply(reply, QLatin1Char('^'), 3);
    take(f[0], data.QYMC);
    take(f[1], data.QYLX);
    take(f[2], data.CYL);
    take(f[3], data.SWDJZH);
    return true;
}

// One separator: codes before it, names after. A reply with no '^' leaves both empty.
bool TFiledeskInit::fbParseYYSInfo(const QString &reply, TFiledeskInitData &data) {
    data.ItemCodes.clear();
    data.ItemNames.clear();
    const auto f = splitReply(reply, QLatin1Char('^'), 1);
    take(f[0], data.ItemCodes);
    take(f[1], data.ItemNames);
    return true;
}

// Returns false when the third piece is not a number; by then the first two fields are already
// filled, and SDSYJJE keeps the 0 set here.
bool TFiledeskInit::fbParseQYSDSInfo(const QString &reply, TFiledeskInitData &data) {
    data.SDSSBFS.clear();
    data.SDSYJBZ.clear();
    data.SDSYJJE = 0;
    const auto f = splitReply(reply, QLatin1Char('^'), 2);
    take(f[0], data.SDSSBFS);
    take(f[1], data.SDSYJBZ);
    return takeDouble(f[2], data.SDSYJJE);
}

// Four separators give five fields: the declaration kind, the two counts and the two blocks of
// lines.
bool TFiledeskInit::fbParseYHSInfo(const QString &reply, TFiledeskInitData &data) {
    data.YHSSBFS.clear();
    data.HDCount = 0;
    data.HZCount = 0;
    data.HDLines.clear();
    data.HZLines.clear();
    const auto f = splitReply(reply, QLatin1Char('^'), 4);
    take(f[0], data.YHSSBFS);
    // The check short-circuits, so HZCount is not parsed when HDCount fails, and both lines fields
    // stay empty on false.
    if (!takeInt(f[1], data.HDCount) || !takeInt(f[2], data.HZCount)) return false;
    take(f[3], data.HDLines);
    take(f[4], data.HZLines);
    return true;
}

// Eight commas give nine fields. The record is reset first, so fields the line lacks come back
// empty.
bool TFiledeskInit::fbParseYHSInitHDData(TYHSInitHDData &rec, const QString &line) {
    rec = TYHSInitHDData{};
    const auto f = splitReply(line, QLatin1Char(','), 8);
    // Same order as the comma-separated fields. Its nine entries match the n + 1 = 9 slots that
    // splitReply returns, which the loop below indexes.
    QString *targets[] = {&rec.MS_TYPE,   &rec.MS_NAME,    &rec.MS_INITEM,   &rec.MS_INNAME, &rec.TST_INRATE,
                          &rec.MS_OUTITEM, &rec.MS_OUTNAME, &rec.TST_OUTRATE, &rec.DSI_BIT};
    for (size_t i = 0; i < f.size(); ++i) take(f[i], *targets[i]);
    return true;
}

// Two commas give the three fields ID, name and bit.
bool TFiledeskInit::fbParseYHSInitHZData(TYHSInitHZData &rec, const QString &line) {
    rec = TYHSInitHZData{};
    const auto f = splitReply(line, QLatin1Char(','), 2);
    take(f[0], rec.BTI_ID);
    take(f[1], rec.BTI_NAME);
    take(f[2], rec.DSI_BIT);
    return true;
}

bool TFiledeskInit::cshDiskLines(const TFiledeskInitData &data, QStringList &lines) {
    lines.clear();
    // Needs a non-blank company type and industry. The list is cleared first, so this early false
    // leaves it empty, while the later falls can leave it partly filled.
    if (data.QYLX.trimmed().isEmpty() || data.CYL.trimmed().isEmpty()) return false;
    lines << data.QYLX << data.QYBH;
    // Lines 2 to 10 the item codes, 11 to 19 the item names, 22 to 26 the basic and tax data.
    if (!TCommonClass::fbGetStrList(lines, data.ItemCodes, 11, QStringLiteral("00000000"))) return false;
    if (!TCommonClass::fbGetStrList(lines, data.ItemNames, 20, QStringLiteral("////////"))) return false;
    lines << data.CYL << data.QYMC;
    // The amount is written with two decimals: 1234.5 becomes "1234.50".
    const QString rest = QStringList{data.SWDJZH, data.SDSSBFS, data.SDSYJBZ, QString::number(data.SDSYJJE, 'f', 2),
                                     data.YHSSBFS}
                             .join(QLatin1Char(';'));
    if (!TCommonClass::fbGetStrList(lines, rest, 27, QStringLiteral("////////"))) return false;
    // Only a declaration kind starting with "0" or "1" adds the two stamp-duty blocks.
    const QString kind = data.YHSSBFS.left(1);
    if (kind == QLatin1String("0") || kind == QLatin1String("1")) {
        // Accepts LF or CRLF text and drops one trailing empty line: "a\r\nb\r\n" gives ["a",
        // "b"], and an empty text gives no lines.
        auto splitLines = [](const QString &text) {
            QStringList out = text.split(QLatin1Char('\n'));
            for (QString &l : out)
                if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
            if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
            return out;
        };
        // The header carries the parsed count; it is written as given and is not checked against
        // the number of lines that follow.
        lines << QStringLiteral("[YHSHDSBXX]=") + QString::number(data.HDCount) << splitLines(data.HDLines);
        lines << QStringLiteral("[YHSHZSBXX]=") + QString::number(data.HZCount) << splitLines(data.HZLines);
    }
    return true;
}

bool TFiledeskInit::fbGetCSHDiskData(const TFiledeskInitData &data) const {
    try {
        QStringList lines;
        if (!cshDiskLines(data, lines)) return false;
        // Refuses an unset output file or a folder that does not exist, before anything is
        // written.
        if (outFile_.isEmpty() || !QFileInfo(QFileInfo(outFile_).absolutePath()).isDir()) return false;
        QByteArray bytes;
        // Every line, the last included, is written in GBK and ends with CRLF.
        for (const QString &l : lines) bytes += gbk::encode(l) + "\r\n";
        return writeFileAtomic(outFile_, bytes);
    } catch (const std::exception &) {
        // caught: false answers that the disk file was not written
        return false;
    }
}

// ---------------------------------------------------------------- SOAP

QString filedeskNamespace() {
    // The namespace of the NS1 prefix on the request element can be set in the settings section.
    return Settings::value(kSection, QStringLiteral("Namespace"), QStringLiteral("urn:FiledeskInterfaces"));
}

// Used only when no address is given and no service description is asked for.
QString filedeskDefaultAddress() { return QStringLiteral("http://localhost:8888/services/FiledeskInterfaces"); }

// Builds an rpc/encoded SOAP 1.1 request: Envelope, then Body with encodingStyle, then
// NS1:<operation> bound to the configured namespace, then one xsd:string argument.
QByteArray soapRequestEnvelope(const QString &operation, const QString &argumentName, const QString &argument) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node env = doc.append_child("SOAP-ENV:Envelope");
    env.append_attribute("xmlns:SOAP-ENV") = "http://schemas.xmlsoap.org/soap/envelope/";
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    env.append_attribute("xmlns:SOAP-ENC") = "http://schemas.xmlsoap.org/soap/encoding/";
    pugi::xml_node body = env.append_child("SOAP-ENV:Body");
    body.append_attribute("SOAP-ENV:encodingStyle") = "http://schemas.xmlsoap.org/soap/encoding/";
    const QByteArray op = "NS1:" + operation.toUtf8();
    pugi::xml_node call = body.append_child(op.constData());
    call.append_attribute("xmlns:NS1") = filedeskNamespace().toUtf8().constData();
    pugi::xml_node arg = call.append_child(argumentName.toUtf8().constData());
    arg.append_attribute("xsi:type") = "xsd:string";
    // pugixml escapes the text when saving, so characters such as '<' and '&' in the argument stay
    // data.
    arg.text().set(argument.toUtf8().constData());
    std::ostringstream out;
    // format_raw writes no indentation or line breaks.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

bool soapReturnText(const QByteArray &answer, const QString &operation, QString &text, QString *error) {
    // The error out-parameter is optional; every failure path goes through here and answers false.
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // Cleared first, so any failure leaves text empty.
    text.clear();
    pugi::xml_document doc;
    if (!doc.load_buffer(answer.constData(), size_t(answer.size()))) return fail(QStringLiteral("the answer is no XML"));
    // Skips the XML declaration and any comments ahead of the root element.
    const pugi::xml_node env = firstElement(doc);
    if (!env || localName(env) != QLatin1String("Envelope")) return fail(QStringLiteral("the answer is no envelope"));
    // A missing Body gives a null node, and firstElement of that is null too, so this case also
    // reports "the envelope has no body".
    const pugi::xml_node body = childByLocalName(env, QStringLiteral("Body"));
    const pugi::xml_node part = firstElement(body);
    if (!part) return fail(QStringLiteral("the envelope has no body"));
    // The "fault: " prefix is what SoapFiledesk::call checks to report the fault instead of the
    // HTTP status error.
    if (localName(part) == QLatin1String("Fault"))
        return fail(QStringLiteral("fault: ") +
                    QString::fromUtf8(childByLocalName(part, QStringLiteral("faultstring")).child_value()));
    // For example "f_levy_Getlevy" expects an element named "f_levy_GetlevyResponse", whatever its
    // prefix.
    if (localName(part) != operation + QStringLiteral("Response"))
        return fail(QStringLiteral("the answer is not of the operation"));
    // Only the first child element is read; a response with no child element succeeds with empty
    // text.
    const pugi::xml_node ret = firstElement(part);
    if (ret) text = QString::fromUtf8(ret.text().get());
    return true;
}

// Always returns an object. A failure to resolve the endpoint is carried as an empty endpoint plus
// an error text, which failed() and every call then report.
std::unique_ptr<FiledeskInterfaces> GetFiledeskInterfaces(bool useWSDL, const QString &address,
                                                         const QString &wsdlAddress) {
    QString addr = address.trimmed();
    // A blank address falls back to the description address in WSDL mode, or to the built-in
    // default otherwise.
    if (addr.isEmpty()) addr = useWSDL ? wsdlAddress.trimmed() : filedeskDefaultAddress();
    if (!isHttpAddress(addr)) return std::make_unique<SoapFiledesk>(QString(), QStringLiteral("not an http address"));
    // Without WSDL, no request is made here: the address is used directly as the endpoint.
    if (!useWSDL) return std::make_unique<SoapFiledesk>(addr, QString());

    // The description names the endpoint: service "FiledeskInterfacesService", port
    // "FiledeskInterfaces", its address's location.
    const http::Result r = http::get(addr, soapLimits());
    if (!r.ok) return std::make_unique<SoapFiledesk>(QString(), r.error);
    pugi::xml_document doc;
    if (!doc.load_buffer(r.body.constData(), size_t(r.body.size())))
        return std::make_unique<SoapFiledesk>(QString(), QStringLiteral("the description is no XML"));
    const pugi::xml_node service = findElement(doc, QStringLiteral("service"), "FiledeskInterfacesService");
    // Each step searches only inside the node found before it. A null node gives an empty
    // location, which the http check below turns away.
    const pugi::xml_node port = service ? findElement(service, QStringLiteral("port"), "FiledeskInterfaces") : pugi::xml_node();
    const pugi::xml_node location = port ? findElement(port, QStringLiteral("address")) : pugi::xml_node();
    const QString endpoint = QString::fromUtf8(location.attribute("location").value()).trimmed();
    if (!isHttpAddress(endpoint))
        return std::make_unique<SoapFiledesk>(QString(), QStringLiteral("the description names no endpoint"));
    return std::make_unique<SoapFiledesk>(endpoint, QString());
}

}  // namespace qx::main
