/*
 * Builds a bureau package in the four stages writePackage runs in order. packageMembers turns a
 * PackageDescription into named byte buffers, and zipMembers packs them into one archive.
 * signContent wraps the archive in the bureau's signed message and Base64-encodes it, and
 * writeFileAtomic stores that text under packageFileName. Each XML member is built with pugixml
 * under a DATA root and re-encoded by xmlBytes. Descriptions come from descriptionFromJson or
 * sampleDescription, and addHandWrittenLot can extend the latter; errors raised here go out as
 * std::runtime_error through fail.
 */
#include "qx/bureau/PackageMaker.h"

#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

namespace qx::bureau {

namespace {

// Marked noreturn, so callers such as str need no return after calling it.
[[noreturn]] void fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

// ---------------------------------------------------------------- XML

void setAttrs(pugi::xml_node node, const Attrs &attrs) {
    // Attributes are appended in vector order, so each element keeps the attribute order of the
    // description.
    for (const auto &[name, value] : attrs)
        node.append_attribute(name.toUtf8().constData()).set_value(value.toUtf8().constData());
}

// Serialises with two-space indentation and no declaration, then prepends a CR LF-terminated
// declaration naming the chosen encoding. Any encoding other than a case-insensitive "UTF-8" falls
// back to GBK: "utf-8" gives UTF-8, but "latin1" gives GBK.
QByteArray xmlBytes(const pugi::xml_document &doc, const QString &encoding) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    const QString body = QString::fromUtf8(out.str().c_str());
    if (encoding.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + body.toUtf8();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n") + gbk::encode(body);
}

// <root><top>...</top></root>
pugi::xml_node topElement(pugi::xml_document &doc, const char *top) {
    // Every XML member shares the DATA root, and the node returned is the one under it.
    return doc.append_child("DATA").append_child(top);
}

QByteArray rtpXml(const std::pair<Attrs, Attrs> &rtp, const QString &enc) {
    pugi::xml_document doc;
    pugi::xml_node top = topElement(doc, "QYJBXX");
    setAttrs(top.append_child("BTXX"), rtp.first);
    setAttrs(top.append_child("row"), rtp.second);
    return xmlBytes(doc, enc);
}

// Writes the taxpayer's code into BTXX as QYBM, then one InvoiceInfo per kind with its TradeRow
// children in order.
QByteArray cognizanceXml(const QString &taxpayer, const std::vector<CognizanceKind> &kinds, const QString &enc) {
    pugi::xml_document doc;
    pugi::xml_node top = topElement(doc, "NSRFPHD");
    setAttrs(top.append_child("BTXX"), {{QStringLiteral("QYBM"), taxpayer}});
    for (const CognizanceKind &k : kinds) {
        pugi::xml_node info = top.append_child("InvoiceInfo");
        setAttrs(info, k.info);
        for (const Attrs &t : k.trades) setAttrs(info.append_child("TradeRow"), t);
    }
    return xmlBytes(doc, enc);
}

QByteArray lockXml(const QString &taxpayer, const Attrs &row, const QString &enc) {
    pugi::xml_document doc;
    pugi::xml_node top = topElement(doc, "JSMXXX");
    setAttrs(top.append_child("BTXX"), {{QStringLiteral("QYBM"), taxpayer}});
    setAttrs(top.append_child("ROW"), row);
    return xmlBytes(doc, enc);
}

// Unlike the other builders, the header comes wholly from the description, so QYBM appears only if
// the caller supplies it.
QByteArray sellListXml(const SellList &s, const QString &enc) {
    pugi::xml_document doc;
    pugi::xml_node top = topElement(doc, "FPFS");
    setAttrs(top.append_child("BTXX"), s.header);
    pugi::xml_node list = top.append_child("SellListInfo");
    for (const Attrs &r : s.rows) setAttrs(list.append_child("Row"), r);
    return xmlBytes(doc, enc);
}

// Returned invoices reuse the FPFS and SellListInfo element names of the number-range file, with a
// BTXX that carries only QYBM.
QByteArray returnedXml(const QString &taxpayer, const std::vector<ReturnedInvoice> &invoices, const QString &enc) {
    pugi::xml_document doc;
    pugi::xml_node top = topElement(doc, "FPFS");
    setAttrs(top.append_child("BTXX"), {{QStringLiteral("QYBM"), taxpayer}});
    pugi::xml_node list = top.append_child("SellListInfo");
    for (const ReturnedInvoice &inv : invoices) {
        pugi::xml_node m = list.append_child("MainRow");
        setAttrs(m, inv.main);
        for (const Attrs &i : inv.items) setAttrs(m.append_child("JSXMRow"), i);
        for (const Attrs &r : inv.repItems) setAttrs(m.append_child("DDXMRow"), r);
    }
    return xmlBytes(doc, enc);
}

// The four code tables differ only in the row element name that packageMembers passes in.
QByteArray codeXml(const char *element, const std::vector<Attrs> &rows, const QString &enc) {
    pugi::xml_document doc;
    pugi::xml_node top = topElement(doc, "CodeInfo");
    for (const Attrs &r : rows) setAttrs(top.append_child(element), r);
    return xmlBytes(doc, enc);
}

QByteArray fileListXml(const std::vector<Attrs> &rows, const QString &enc) {
    pugi::xml_document doc;
    pugi::xml_node info = topElement(doc, "WJQD").append_child("FileInfo");
    for (const Attrs &r : rows) setAttrs(info.append_child("row"), r);
    return xmlBytes(doc, enc);
}

// ---------------------------------------------------------------- JSON

using Json = nlohmann::ordered_json;

// Turns a JSON scalar into text. Integers have no decimal point (100 gives "100"), and other
// numbers keep up to 15 significant digits (0.0003 gives "0.0003"). null gives an empty string,
// while booleans, arrays and objects are rejected.
QString str(const Json &j) {
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    if (j.is_number_integer()) return QString::number(j.get<long long>());
    if (j.is_number()) return QString::number(j.get<double>(), 'g', 15);
    if (j.is_null()) return {};
    fail(QStringLiteral("a value is not a text: %1").arg(QString::fromStdString(j.dump())));
}

// ordered_json keeps the object's key order, so attributes are written in the order the JSON lists
// them.
Attrs attrsOf(const Json &j) {
    if (!j.is_object()) fail(QStringLiteral("attributes must be an object: %1").arg(QString::fromStdString(j.dump())));
    Attrs out;
    for (auto it = j.begin(); it != j.end(); ++it) out.emplace_back(QString::fromStdString(it.key()), str(it.value()));
    return out;
}

std::vector<Attrs> attrsList(const Json &j) {
    if (!j.is_array()) fail(QStringLiteral("a list of elements must be an array"));
    std::vector<Attrs> out;
    for (const Json &e : j) out.push_back(attrsOf(e));
    return out;
}

QStringList strings(const Json &j) {
    if (!j.is_array()) fail(QStringLiteral("a list of texts must be an array"));
    QStringList out;
    for (const Json &e : j) out << str(e);
    return out;
}

// Each entry needs a "main" object, or at() throws a json exception that descriptionFromJson turns
// into a runtime_error. items and repItems may be left out.
std::vector<ReturnedInvoice> returnedOf(const Json &j) {
    if (!j.is_array()) fail(QStringLiteral("a returned-invoice file must be an array"));
    std::vector<ReturnedInvoice> out;
    for (const Json &e : j) {
        ReturnedInvoice inv;
        inv.main = attrsOf(e.at("main"));
        if (e.contains("items")) inv.items = attrsList(e.at("items"));
        if (e.contains("repItems")) inv.repItems = attrsList(e.at("repItems"));
        out.push_back(std::move(inv));
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- the initialisation file

QStringList InitFile::fileLines(const QString &taxpayer) const {
    // A set line list overrides every field. Otherwise the order is fixed: QYLX, QYBH, codes,
    // names, the seven single fields, the stamp blocks, then the INI lines. The head comes to
    // 1+1+9+9+7 = 27 lines only while codes and names keep nine entries each, and JSON can replace
    // them with lists of other lengths.
    if (lines) return *lines;
    QStringList out;
    out << QYLX << (QYBH.isEmpty() ? taxpayer : QYBH) << codes << names << CYL << QYMC << SWDJZH << SDSSBFS << SDSYJBZ
        << SDSYJJE << YHSSBFS << stampBlocks << ini;
    return out;
}

// Each line, the last included, ends in CR LF, and the whole text is encoded to GBK.
QByteArray InitFile::bytes(const QString &taxpayer) const {
    return gbk::encode(fileLines(taxpayer).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------- the package

QString PackageDescription::packageFileName() const {
    // Prefix "DS", taxpayer "12345678" and batch "1" give "DS_12345678_1.zip"; a fileName that is
    // set is used as it stands.
    return fileName.isEmpty() ? QStringLiteral("%1_%2_%3.zip").arg(prefix, taxpayer, batch) : fileName;
}

// The add lambda lists a member in the file list only when given a kind. Members come in a fixed
// order: init file, RTPInfo, cognizance, lock, number range, returned-invoice files, DK files, the
// four code tables, extra members, and the file list last.
std::vector<Member> packageMembers(const PackageDescription &d) {
    const QString q = d.taxpayer;
    const QString enc = d.xmlEncoding;
    std::vector<Member> out;
    std::vector<Attrs> list;
    auto add = [&](const QString &name, const QString &kind, QByteArray data) {
        out.push_back({name, std::move(data)});
        if (!kind.isEmpty()) list.push_back({{QStringLiteral("WJMC"), name}, {QStringLiteral("WJLX"), kind}});
    };
    // Given no kind, the initialisation file is packed but not listed.
    if (d.init) add(q + QStringLiteral("_csh.dat"), {}, d.init->bytes(q));
    if (d.rtpInfo) add(q + QStringLiteral("_RTPInfo.xml"), QStringLiteral("01"), rtpXml(*d.rtpInfo, enc));
    if (d.cognizance)
        add(q + QStringLiteral("_InvoiceCognizance.xml"), QStringLiteral("02"), cognizanceXml(q, *d.cognizance, enc));
    if (d.lock) add(q + QStringLiteral("_LockInvoice.xml"), QStringLiteral("05"), lockXml(q, *d.lock, enc));
    // Listed under its own listedAs kind, which is "03" unless the description changes it.
    if (d.sellList) add(q + QStringLiteral("_SellList.xml"), d.sellList->listedAs, sellListXml(*d.sellList, enc));
    // A single file gets no suffix, while several get 1-based suffixes. Two files give
    // <QYBH>_ReturnInvoiceInfo_1.xml and _2.xml, one gives <QYBH>_ReturnInvoiceInfo.xml, and an
    // empty list adds nothing.
    auto numbered = [&](const std::vector<std::vector<ReturnedInvoice>> &files, const QString &stem, const QString &kind) {
        for (size_t i = 0; i < files.size(); ++i) {
            const QString name = files.size() == 1 ? q + stem + QStringLiteral(".xml")
                                                   : q + stem + QStringLiteral("_%1.xml").arg(i + 1);
            add(name, kind, returnedXml(q, files[i], enc));
        }
    };
    numbered(d.returnFiles, QStringLiteral("_ReturnInvoiceInfo"), QStringLiteral("06"));
    numbered(d.returnFilesDK, QStringLiteral("_ReturnInvoiceInfoDK"), QStringLiteral("09"));
    if (d.tradeTypes) add(QStringLiteral("ZN_TRADETYPE.xml"), QStringLiteral("10"), codeXml("HYFL", *d.tradeTypes, enc));
    if (d.itemTypes) add(QStringLiteral("ZN_ITEMTYPE.xml"), QStringLiteral("11"), codeXml("PM", *d.itemTypes, enc));
    if (d.codeToCell)
        add(QStringLiteral("CN_INVOICECODETOCELL.xml"), QStringLiteral("12"), codeXml("FPBH_MBBH", *d.codeToCell, enc));
    if (d.printTemplates)
        add(QStringLiteral("ZN_PRINTTEMPLATE.xml"), QStringLiteral("13"), codeXml("FPMB", *d.printTemplates, enc));
    // Extra members keep their names as given and are not listed; listing them takes
    // extraListRows.
    for (const auto &[name, data] : d.extraMembers) out.push_back({name, data});
    // Extra list rows follow the generated ones. With fileList off, neither the list member nor
    // those rows are written.
    if (d.fileList) {
        for (const Attrs &r : d.extraListRows) list.push_back(r);
        out.push_back({q + QStringLiteral("_FileList.xml"), fileListXml(list, enc)});
    }
    return out;
}

// zip::make reports failure by returning an empty byte array, with its reason written into why.
QByteArray zipMembers(const std::vector<Member> &members) {
    std::vector<zip::Entry> entries;
    entries.reserve(members.size());
    for (const Member &m : members) entries.push_back({m.name, m.data, false});
    QString why;
    const QByteArray bytes = zip::make(entries, 0, &why);
    if (bytes.isEmpty()) fail(QStringLiteral("the zip archive cannot be made: ") + why);
    return bytes;
}

// A width of 0 gives one unbroken Base64 line and 76 gives wrapped lines; either way the signed
// message covers the zip bytes.
QByteArray signContent(const QByteArray &content, const certgen::Bureau &bureau, bool lineBreaks) {
    return base64::encode(bureau.signMessage(content), lineBreaks ? 76 : 0);
}

QString writePackage(const PackageDescription &d, const certgen::Bureau &bureau, const QString &folder,
                     bool lineBreaks) {
    // Creates the folder with any missing parents before writing. A failed write is reported with
    // the path and the error text from writeFileAtomic.
    if (!QDir().mkpath(folder)) fail(QStringLiteral("the folder %1 cannot be made").arg(folder));
    const QString path = folder + QLatin1Char('/') + d.packageFileName();
    QString error;
    if (!writeFileAtomic(path, signContent(zipMembers(packageMembers(d)), bureau, lineBreaks), &error))
        fail(QStringLiteral("the package %1 cannot be written: %2").arg(path, error));
    return path;
}

// Joins the folder with the certgen key and certificate file names, the same way qx_bureau_sim
// does for --bureau-dir.
certgen::Bureau bureauFromFolder(const QString &folder) {
    return certgen::Bureau::fromFiles(folder + QLatin1Char('/') + QLatin1String(certgen::BureauKeyFile),
                                      folder + QLatin1Char('/') + QLatin1String(certgen::BureauCertificateFile));
}

// Parse errors and the object check fail before the second try block. Inside it, a missing
// required key makes at() throw a json exception, reported as "the description is incomplete".
// Only "taxpayer" is required at the top level, and every other key keeps the PackageDescription
// default when absent.
PackageDescription descriptionFromJson(const QByteArray &json) {
    Json j;
    try {
        j = Json::parse(json.constData(), json.constData() + json.size());
    } catch (const std::exception &e) {
        fail(QStringLiteral("the description is not JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!j.is_object()) fail(QStringLiteral("the description must be a JSON object"));
    try {
        PackageDescription d;
        d.taxpayer = str(j.at("taxpayer"));
        if (j.contains("prefix")) d.prefix = str(j["prefix"]);
        if (j.contains("batch")) d.batch = str(j["batch"]);
        if (j.contains("fileName")) d.fileName = str(j["fileName"]);
        if (j.contains("xmlEncoding")) d.xmlEncoding = str(j["xmlEncoding"]);
        // initLines wins over init when both are present and sets the file's exact lines.
        if (j.contains("initLines")) {
            InitFile f;
            f.lines = strings(j["initLines"]);
            d.init = f;
        } else if (j.contains("init")) {
            const Json &i = j["init"];
            InitFile f;
            auto field = [&](const char *key, QString &target) {
                if (i.contains(key)) target = str(i[key]);
            };
            field("QYLX", f.QYLX);
            field("QYBH", f.QYBH);
            field("CYL", f.CYL);
            field("QYMC", f.QYMC);
            field("SWDJZH", f.SWDJZH);
            field("SDSSBFS", f.SDSSBFS);
            field("SDSYJBZ", f.SDSYJBZ);
            field("SDSYJJE", f.SDSYJJE);
            field("YHSSBFS", f.YHSSBFS);
            if (i.contains("codes")) f.codes = strings(i["codes"]);
            if (i.contains("names")) f.names = strings(i["names"]);
            if (i.contains("ini")) f.ini = strings(i["ini"]);
            d.init = f;
        }
        // rtpInfo must hold both a header object and a row object.
        if (j.contains("rtpInfo")) d.rtpInfo = std::make_pair(attrsOf(j["rtpInfo"].at("header")), attrsOf(j["rtpInfo"].at("row")));
        if (j.contains("cognizance")) {
            std::vector<CognizanceKind> kinds;
            // Each kind needs an info object. trades may be left out, which gives a kind with no
            // TradeRow.
            for (const Json &k : j["cognizance"])
                kinds.push_back({attrsOf(k.at("info")), k.contains("trades") ? attrsList(k["trades"]) : std::vector<Attrs>{}});
            d.cognizance = kinds;
        }
        if (j.contains("lock")) d.lock = attrsOf(j["lock"]);
        if (j.contains("sellList")) {
            SellList s;
            s.header = attrsOf(j["sellList"].at("header"));
            s.rows = attrsList(j["sellList"].at("rows"));
            if (j["sellList"].contains("listedAs")) s.listedAs = str(j["sellList"]["listedAs"]);
            d.sellList = s;
        }
        // Each element of returnInvoices is one file, so [[...],[...]] gives two numbered files.
        if (j.contains("returnInvoices"))
            for (const Json &f : j["returnInvoices"]) d.returnFiles.push_back(returnedOf(f));
        if (j.contains("returnInvoicesDK"))
            for (const Json &f : j["returnInvoicesDK"]) d.returnFilesDK.push_back(returnedOf(f));
        if (j.contains("tradeTypes")) d.tradeTypes = attrsList(j["tradeTypes"]);
        if (j.contains("itemTypes")) d.itemTypes = attrsList(j["itemTypes"]);
        if (j.contains("codeToCell")) d.codeToCell = attrsList(j["codeToCell"]);
        if (j.contains("printTemplates")) d.printTemplates = attrsList(j["printTemplates"]);
        // get<bool> throws a json type error for a value that is not a boolean, and that error is
        // reported as incomplete.
        if (j.contains("fileList")) d.fileList = j["fileList"].get<bool>();
        if (j.contains("extraListRows")) d.extraListRows = attrsList(j["extraListRows"]);
        // extraMembers maps member names to text contents, stored as UTF-8 bytes in the JSON's key
        // order.
        if (j.contains("extraMembers"))
            for (auto it = j["extraMembers"].begin(); it != j["extraMembers"].end(); ++it)
                d.extraMembers.emplace_back(QString::fromStdString(it.key()), str(it.value()).toUtf8());
        return d;
    } catch (const nlohmann::json::exception &e) {
        fail(QStringLiteral("the description is incomplete: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Fourteen zero-padded digits: year, month, day, 24-hour hour, minute, second. sampleDescription
// uses the first eight as the batch.
QString lockStamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddHHmmss")); }

PackageDescription sampleDescription(const QString &taxpayer, const QString &version, const QDateTime &unlock) {
    PackageDescription d;
    d.taxpayer = taxpayer;
    // The batch is the unlock date as yyyyMMdd, so the package is named
    // DS_<taxpayer>_<yyyyMMdd>.zip.
    d.batch = lockStamp(unlock).left(8);
    d.init = InitFile{};
    // Stamp-tax items, so the stamp-tax return's rows can be filled: one assessed contract type
    // and three items of the aggregated levy (by amount, by amount with a minimum, by piece).
    d.init->stampBlocks = {QStringLiteral("[YHSHDSBXX]=1"),
                           QStringLiteral("01,购销合同,0101,销售收入,0.8,0102,采购支出,0.5,0.0003"),
                           QStringLiteral("[YHSHZSBXX]=3"),
                           QStringLiteral("1600010000,购销合同,0.0003"),
                           QStringLiteral("1600050000,借款合同,0.00005"),
                           QStringLiteral("1600150000,权利、许可证照,5")};
    // kpd appears in both RTPInfo elements and the number-range header. kind appears in the
    // approved kind, the range and the code-to-cell row, so each value must change in every place
    // together.
    const QString kpd = QStringLiteral("01");
    const QString kind = QStringLiteral("P1001");
    const QString code = QStringLiteral("133010920001");
    const QString bought = unlock.date().toString(QStringLiteral("yyyy-MM-dd"));
    // KPSCSX is set to one year after the unlock date.
    d.rtpInfo = std::make_pair(
        Attrs{{QStringLiteral("QYBM"), taxpayer},
              {QStringLiteral("QYMC"), QStringLiteral("Zelbar示例贸易有限公司")},
              {QStringLiteral("SWDJZH"), QStringLiteral("330100000000001")},
              {QStringLiteral("KPD"), kpd}},
        Attrs{{QStringLiteral("QYBM"), taxpayer},
              {QStringLiteral("QYMC"), QStringLiteral("Zelbar示例贸易有限公司")},
              {QStringLiteral("SWDJZH"), QStringLiteral("330100000000001")},
              {QStringLiteral("KPD"), kpd},
              {QStringLiteral("SSSWJG"), QStringLiteral("13301000000")},
              {QStringLiteral("ZGSWJGMC"), QStringLiteral("Zelbar市地方税务局第一税务分局")},
              {QStringLiteral("GPRXM"), QStringLiteral("张三")},
              {QStringLiteral("GPRSFZH"), QStringLiteral("330102198001010011")},
              {QStringLiteral("KPSCSX"), unlock.date().addYears(1).toString(QStringLiteral("yyyy-MM-dd"))},
              {QStringLiteral("ZDJE"), QStringLiteral("100000")},
              {QStringLiteral("KPDMC"), QStringLiteral("本部开票点")}});
    // One approved kind with two trade rows whose HYFL and PMDM values match the codes in
    // tradeTypes and itemTypes below.
    d.cognizance = std::vector<CognizanceKind>{
        {{{QStringLiteral("FPBH"), kind},
          {QStringLiteral("FPLB"), QStringLiteral("0")},
          {QStringLiteral("YSYL"), QStringLiteral("100")},
          {QStringLiteral("FPQC"), QStringLiteral("Zelbar市服务业统一发票")}},
         {{{QStringLiteral("HYFL"), QStringLiteral("10")}, {QStringLiteral("PMDM"), QStringLiteral("012")},
           {QStringLiteral("MBLX"), QStringLiteral("0")}},
          {{QStringLiteral("HYFL"), QStringLiteral("11")}, {QStringLiteral("PMDM"), QStringLiteral("0235")},
           {QStringLiteral("MBLX"), QStringLiteral("0")}}}}};
    // Stamps the lock row with the full unlock time, an empty SCJSRQ, and an SDRQ one month after
    // the unlock date.
    d.lock = Attrs{{QStringLiteral("BCJSRQ"), lockStamp(unlock)},
                   {QStringLiteral("SCJSRQ"), QString()},
                   {QStringLiteral("SDRQ"), unlock.date().addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))},
                   {QStringLiteral("JSZT"), QStringLiteral("2")}};
    // One range of numbers 00000001 to 00000100 with SL 100, bought on the unlock date;
    // FILEVERSION carries the caller's version.
    d.sellList = SellList{{{QStringLiteral("QYBM"), taxpayer},
                           {QStringLiteral("FILEVERSION"), version},
                           {QStringLiteral("KPD"), kpd},
                           {QStringLiteral("WJLX"), QStringLiteral("03")}},
                          {{{QStringLiteral("CZLX"), QStringLiteral("0")},
                            {QStringLiteral("FPQSHM"), QStringLiteral("00000001")},
                            {QStringLiteral("FPJSHM"), QStringLiteral("00000100")},
                            {QStringLiteral("FPDM"), code},
                            {QStringLiteral("FPBH"), kind},
                            {QStringLiteral("LGFPRQ"), bought},
                            {QStringLiteral("SL"), QStringLiteral("100")},
                            {QStringLiteral("FPKFDM"), QStringLiteral("01")}}},
                          QStringLiteral("03")};
    d.tradeTypes = std::vector<Attrs>{{{QStringLiteral("DM"), QStringLiteral("10")}, {QStringLiteral("MC"), QStringLiteral("服务业")}},
                                      {{QStringLiteral("DM"), QStringLiteral("11")}, {QStringLiteral("MC"), QStringLiteral("交通运输业")}}};
    d.itemTypes = std::vector<Attrs>{{{QStringLiteral("DM"), QStringLiteral("012")}, {QStringLiteral("MC"), QStringLiteral("代理业")}},
                                     {{QStringLiteral("DM"), QStringLiteral("0235")}, {QStringLiteral("MC"), QStringLiteral("车船服务")}}};
    // Maps kind P1001 to template 001, which printTemplates defines next.
    d.codeToCell = std::vector<Attrs>{{{QStringLiteral("FPBH"), kind}, {QStringLiteral("MBBH"), QStringLiteral("001")}}};
    d.printTemplates = std::vector<Attrs>{{{QStringLiteral("MBBH"), QStringLiteral("001")},
                                           {QStringLiteral("MBMC"), QStringLiteral("服务业统一发票（三联）")},
                                           {QStringLiteral("SFWB"), QStringLiteral("0")},
                                           {QStringLiteral("MBLX"), QStringLiteral("0")},
                                           {QStringLiteral("HBMBWJMC"), QStringLiteral("fp001.cll")},
                                           {QStringLiteral("DYGWZ"), QStringLiteral("FKFMC=3;SKFMC=4;HJJE=20")}}};
    return d;
}

// Creates any missing list before appending, so it also works on a description without cognizance,
// code tables or templates. Calling it twice appends everything twice.
void addHandWrittenLot(PackageDescription &d) {
    const QString kind = QStringLiteral("P7111");
    if (!d.cognizance) d.cognizance = std::vector<CognizanceKind>{};
    d.cognizance->push_back({{{QStringLiteral("FPBH"), kind},
                              {QStringLiteral("FPLB"), QStringLiteral("0")},
                              {QStringLiteral("YSYL"), QStringLiteral("50")},
                              {QStringLiteral("FPQC"), QStringLiteral("服务（百元）发票")}},
                             {}});
    // Without a number-range file no range is added, though the kind, mapping and template still
    // are.
    if (d.sellList) {
        // The first range's attributes (date bought, depot), with the lot's own values.
        Attrs row = d.sellList->rows.empty() ? Attrs{} : d.sellList->rows.front();
        // Overwrites same-named attributes in place and appends the rest. The copied first range
        // thus keeps its other attributes and their order, such as the sample's LGFPRQ and FPKFDM.
        // Starting from an empty range list, the row holds just these six.
        const Attrs own{{QStringLiteral("CZLX"), QStringLiteral("0")},     {QStringLiteral("FPQSHM"), QStringLiteral("00000001")},
                        {QStringLiteral("FPJSHM"), QStringLiteral("00000050")}, {QStringLiteral("FPDM"), QStringLiteral("133010920002")},
                        {QStringLiteral("FPBH"), kind},                     {QStringLiteral("SL"), QStringLiteral("50")}};
        for (const auto &[name, value] : own) {
            auto it = std::find_if(row.begin(), row.end(), [&](const auto &a) { return a.first == name; });
            if (it != row.end()) it->second = value;
            else row.emplace_back(name, value);
        }
        d.sellList->rows.push_back(row);
    }
    if (!d.codeToCell) d.codeToCell = std::vector<Attrs>{};
    // Maps the lot's kind to template 018, defined by the row appended below.
    d.codeToCell->push_back({{QStringLiteral("FPBH"), kind}, {QStringLiteral("MBBH"), QStringLiteral("018")}});
    if (!d.printTemplates) d.printTemplates = std::vector<Attrs>{};
    d.printTemplates->push_back({{QStringLiteral("MBBH"), QStringLiteral("018")},
                                 {QStringLiteral("MBMC"), QStringLiteral("手工发票（服务百元）")},
                                 {QStringLiteral("SFWB"), QStringLiteral("0")},
                                 {QStringLiteral("MBLX"), QStringLiteral("0")},
                                 {QStringLiteral("HBMBWJMC"), QStringLiteral("fp018.cll")},
                                 {QStringLiteral("DYGWZ"), QString()}});
}

}  // namespace qx::bureau
