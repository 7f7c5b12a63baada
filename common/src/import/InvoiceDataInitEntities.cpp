// The entity classes of a bureau package. Each parser below reads one file's layout into plain
// values (checking what the statements need) and is shared by the entity, which turns the values
// into bound statements, and by the check the import makes before anything is written.
#include "qx/common/InvoiceDataInitEntities.h"

#include "qx/common/InvoiceSchema.h"

#include "import/InvoiceDataInitXml.h"
#include "qx/SafePath.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceDataInit.h"

#include <QFileInfo>
#include <QSet>
#include <array>
#include <functional>

namespace qx::common {

using namespace datainit;

namespace {

const QString kZbtaxDate = QStringLiteral(":ZBTAX_DATE");

// "a,b,c" -> ":a,:b,:c"
QString placeholders(const QStringList &cols) {
    QStringList out;
    out.reserve(cols.size());
    for (const QString &c : cols) out << QLatin1Char(':') + c;
    return out.join(QLatin1Char(','));
}

// Builds an insert whose parameter names are the column names, so the values bound later must use
// exactly those names. For table T and columns {A,B} the result is "insert into T (A,B) values
// (:A,:B)".
QString insertSql(const QString &table, const QStringList &cols) {
    return QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(QLatin1Char(',')), placeholders(cols));
}

// ---------------------------------------------------------------- layouts

// The file's root and the element the layout starts from (document element -> name).
pugi::xml_node section(const pugi::xml_document &doc, const char *name) {
    // Only the child is looked up by name: the document element itself is taken whatever it is
    // called, so any root name is accepted.
    return childNoCase(doc.document_element(), name);
}

// The reason text names the slash-separated element path that was not found, as in
// missing("QYJBXX/BTXX").
QString missing(const char *path) { return QStringLiteral("缺少元素%1").arg(QString::fromLatin1(path)); }

// <root><QYJBXX><BTXX .../><row .../></QYJBXX></root>
struct RtpData {
    // Header (BTXX) values, which GetSQLModuel copies into the entity's members. The insert's
    // values come from the row instead.
    QString hQYBM, hQYMC, hSWDJZH, hKPD;
    TSqlParams values;  // the insert's values but ZBTAX_DATE
    // The invoice point: the row's trimmed KPD, or the header's KPD when that is blank.
    QString point;
};
// Needs QYJBXX with a BTXX and a row child, and reads a single row element. Fails with the missing
// path, or when ZDJE is not a number. On success `d` holds everything the RTP statements need.
bool parseRtp(const pugi::xml_document &doc, RtpData &d, QString &why) {
    const pugi::xml_node top = section(doc, "QYJBXX");
    if (!top) return why = missing("QYJBXX"), false;
    const pugi::xml_node head = childNoCase(top, "BTXX");
    if (!head) return why = missing("QYJBXX/BTXX"), false;
    const pugi::xml_node row = childNoCase(top, "row");
    if (!row) return why = missing("QYJBXX/row"), false;
    d.hQYBM = attr(head, "QYBM");
    d.hQYMC = attr(head, "QYMC");
    d.hSWDJZH = attr(head, "SWDJZH");
    d.hKPD = attr(head, "KPD");
    d.point = attr(row, "KPD").trimmed();
    // The fallback header KPD is taken as given, not trimmed. A row KPD of only spaces therefore
    // yields the header's raw value.
    if (d.point.isEmpty()) d.point = d.hKPD;
    QVariant limit;
    // Only ZDJE is checked for form; every other value is passed through as text. integerValue
    // below shows that a successful numberValue can still leave the value invalid.
    if (!numberValue(attr(row, "ZDJE"), limit)) return why = QStringLiteral("最大开票金额ZDJE不是数字"), false;
    // The insert's RTP_ID comes from the row's QYBM, while the delete in GetSQLModuel is keyed by
    // the header's QYBM. INVOICE_LIMMIT takes KPSCSX and CCLS_SUMTOTAL the converted ZDJE.
    d.values = {{QStringLiteral("RTP_ID"), attr(row, "QYBM")},
                {QStringLiteral("RTP_NAME"), attr(row, "QYMC")},
                {QStringLiteral("RTP_IDENTIFYID"), attr(row, "SWDJZH")},
                {QStringLiteral("INVOICE_DOT"), d.point},
                {QStringLiteral("BTO_ID"), attr(row, "SSSWJG")},
                {QStringLiteral("BTO_NAME"), attr(row, "ZGSWJGMC")},
                {QStringLiteral("BUYERNAME"), attr(row, "GPRXM")},
                {QStringLiteral("BUYERID"), attr(row, "GPRSFZH")},
                {QStringLiteral("INVOICE_LIMMIT"), attr(row, "KPSCSX")},
                {QStringLiteral("CCLS_SUMTOTAL"), limit},
                {QStringLiteral("INVOICE_DOTNAME"), attr(row, "KPDMC")}};
    return true;
}

// <root><NSRFPHD><BTXX/> <InvoiceInfo FPBH FPLB YSYL FPQC><TradeRow HYFL PMDM MBLX/>...</InvoiceInfo>...</NSRFPHD></root>
struct CognizanceKind {
    // One invoice kind of the cognizance file, kept as raw attribute text.
    QString FPBH, FPLB, YSYL, FPQC;
    // Each triple is written in this order, and GetSQLModuel reads it back by index as TT_CODE,
    // IT_CODE and MODEL_TYPE.
    std::vector<std::array<QString, 3>> trades;  // HYFL, PMDM, MBLX
};
// Only the NSRFPHD section is required. A file with no InvoiceInfo succeeds with nothing added.
// `kinds` is appended to, not cleared.
bool parseCognizance(const pugi::xml_document &doc, std::vector<CognizanceKind> &kinds, QString &why) {
    const pugi::xml_node top = section(doc, "NSRFPHD");
    if (!top) return why = missing("NSRFPHD"), false;
    for (const pugi::xml_node &info : descendants(top, "InvoiceInfo")) {
        // A kind starts with no trades; its TradeRow descendants are added next.
        CognizanceKind k{attr(info, "FPBH"), attr(info, "FPLB"), attr(info, "YSYL"), attr(info, "FPQC"), {}};
        for (const pugi::xml_node &t : descendants(info, "TradeRow"))
            k.trades.push_back({attr(t, "HYFL"), attr(t, "PMDM"), attr(t, "MBLX")});
        kinds.push_back(std::move(k));
    }
    return true;
}

// <root><FPFS><BTXX QYBM FILEVERSION KPD WJLX/><SellListInfo><Row .../>...</SellListInfo></FPFS></root>
struct SellRow {
    // start and end are the range's normalised 8-digit numbers and code the normalised 12-digit
    // invoice code. The other fields are raw text.
    QString CZLX, start, end, code, FPBH, SL, FPKFDM;
    // Left invalid for an exceptional file, whose rows are not date-checked.
    QVariant gainDate;
};
struct SellData {
    QString FILEVERSION, KPD;
    // Set for a file whose header WJLX is "07", the kind that objectTypeOfKind also sends to the
    // sell-list entity.
    bool exceptional = false;
    std::vector<SellRow> rows;
};
// Requires FPFS with BTXX and SellListInfo, then validates each Row in order. It stops at the
// first bad row with a reason that names the row. Rows are counted from 1.
bool parseSellList(const pugi::xml_document &doc, SellData &d, QString &why) {
    const pugi::xml_node top = section(doc, "FPFS");
    if (!top) return why = missing("FPFS"), false;
    const pugi::xml_node head = childNoCase(top, "BTXX");
    if (!head) return why = missing("FPFS/BTXX"), false;
    const pugi::xml_node list = childNoCase(top, "SellListInfo");
    if (!list) return why = missing("FPFS/SellListInfo"), false;
    d.FILEVERSION = attr(head, "FILEVERSION");
    d.KPD = attr(head, "KPD");
    d.exceptional = attr(head, "WJLX") == QLatin1String("07");
    int n = 0;
    for (const pugi::xml_node &r : descendants(list, "Row")) {
        ++n;
        SellRow row;
        row.CZLX = attr(r, "CZLX");
        row.FPBH = attr(r, "FPBH");
        row.SL = attr(r, "SL");
        row.FPKFDM = attr(r, "FPKFDM");
        // The error texts describe accepting at most 8 digits for the range ends and 12 for the
        // code. The normalised text is what is stored and compared later.
        if (!normaliseNumber(attr(r, "FPQSHM"), 8, 8, row.start))
            return why = QStringLiteral("第%1行起始号码FPQSHM不是8位以内的数字").arg(n), false;
        if (!normaliseNumber(attr(r, "FPJSHM"), 8, 8, row.end))
            return why = QStringLiteral("第%1行终止号码FPJSHM不是8位以内的数字").arg(n), false;
        if (!normaliseNumber(attr(r, "FPDM"), 12, 12, row.code))
            return why = QStringLiteral("第%1行发票代码FPDM不是12位以内的数字").arg(n), false;
        // The gain date is checked only for an ordinary (non-07) file. An exceptional file leaves
        // gainDate invalid.
        if (!d.exceptional && !dateValue(attr(r, "LGFPRQ"), row.gainDate))
            return why = QStringLiteral("第%1行领购日期LGFPRQ不是日期").arg(n), false;
        d.rows.push_back(std::move(row));
    }
    return true;
}

// <root><JSMXXX><BTXX QYBM/><ROW BCJSRQ SCJSRQ SDRQ JSZT/></JSMXXX></root>
// The checks of the lock record answer the system's own messages (with their group).
struct LockData {
    // SDRQraw keeps the lock date as given, for the insert's CNLI_LOCKDATE. SDRQ is its converted
    // form, kept only in the entity's member.
    QString BCJSRQ, SCJSRQ, SDRQraw, SDRQ, JSZT;
};
// Layout failures get the file-name prefix when reported. Refused reasons already start with their
// group ("3|spt…") and are reported as they stand.
enum class LockCheck { Ok, Layout, Refused };
// Checks in this order: section, ROW, BCJSRQ present, BCJSRQ well formed, SDRQ present, JSZT
// present. The first failure decides the reason.
LockCheck parseLock(const pugi::xml_document &doc, LockData &d, QString &why) {
    const pugi::xml_node top = section(doc, "JSMXXX");
    if (!top) return why = missing("JSMXXX"), LockCheck::Layout;
    const pugi::xml_node row = childNoCase(top, "ROW");
    if (!row) return why = missing("JSMXXX/ROW"), LockCheck::Layout;
    // hasAttr tests presence only, so an empty BCJSRQ gets past here and is refused by the
    // 14-digit test below.
    if (!hasAttr(row, "BCJSRQ")) return why = QStringLiteral("3|spt本次解锁批次不存在！"), LockCheck::Refused;
    const QString bc = attr(row, "BCJSRQ");
    bool digits = bc.size() == 14;
    // QChar::isDigit also accepts non-ASCII digits such as fullwidth ones, so the code below 128
    // limits the check to '0'–'9'. Exactly 14 such characters are needed.
    for (QChar c : bc) digits = digits && c.isDigit() && c.unicode() < 128;
    // Fourteen digits that do not make a valid date-time, such as a month of 13, are refused as
    // invalid data.
    if (!digits || !TInvoiceCommonClass::StrToDateTimeX(bc).isValid())
        return why = QStringLiteral("3|spt本次解锁批次数据不合法！"), LockCheck::Refused;
    // SDRQ and JSZT only have to be present; empty values pass.
    if (!hasAttr(row, "SDRQ")) return why = QStringLiteral("3|spt锁定日期不存在！"), LockCheck::Refused;
    if (!hasAttr(row, "JSZT")) return why = QStringLiteral("3|spt解锁状态不存在！"), LockCheck::Refused;
    d.BCJSRQ = TInvoiceCommonClass::LockStrToDtFmt(bc);
    const QString sc = attr(row, "SCJSRQ");
    // A blank SCJSRQ becomes an empty string, which GetSQLModuel binds as a null
    // CNLI_LASTTIEMUNLOCKDATE.
    d.SCJSRQ = sc.trimmed().isEmpty() ? QString() : TInvoiceCommonClass::LockStrToDtFmt(sc);
    d.SDRQraw = attr(row, "SDRQ");
    d.SDRQ = TInvoiceCommonClass::StrToDtFmt(d.SDRQraw);
    d.JSZT = attr(row, "JSZT");
    return LockCheck::Ok;
}

// Returned invoices: <root><FPFS><BTXX/><SellListInfo><MainRow ...><JSXMRow/>..<DDXMRow/>..</MainRow>..
enum class Form { T, N, D, Pch, One, Code12, Number8 };
// One mapped column: the table column (also its parameter name), the source attribute and how its
// text is converted. An empty attribute means nothing is read (see readColumns).
struct Column {
    const char *column;
    const char *attribute;
    Form form;
};
// The columns' names as parameter names, made once per table.
QStringList namesOf(const std::vector<Column> &cols) {
    // The result must stay parallel to `cols`, because readColumns pairs names[i] with cols[i].
    QStringList out;
    for (const Column &c : cols) out << QString::fromLatin1(c.column);
    return out;
}

// The vector's order is the order of the values read and, through columnNames, of the insert's
// column list. CUL_IFEXCEPTION reads no attribute and is always "1". In this layout HL and the
// JSXM/DDXM totals are kept as text, unlike the DK layout.
const std::vector<Column> &upInvoiceColumns() {
    static const std::vector<Column> c{
        {"CUL_INVOICEDATE", "KPRQ", Form::T},        {"ZBI_INVOICECODE", "FPBH", Form::T},
        {"ZIC_INVOICECODE", "FPDM", Form::Code12},   {"CUL_STARTNUM", "FPHM", Form::Number8},
        {"CUL_BANKCODE", "SKM", Form::T},            {"CUL_PAYNAME", "FKFMC", Form::T},
        {"CUL_MONEYTYPE", "BZ", Form::T},            {"CUL_EXCHANGERATE", "HL", Form::T},
        {"CUL_PAYCODE", "FKFNSRSBH", Form::T},       {"CUL_RECVNAME", "SKFMC", Form::T},
        {"CUL_RECVCODE", "SKFNSRSBH", Form::T},      {"CUL_INVOICETYPE", "FPLB", Form::T},
        {"CUL_TID", "HYFLDM", Form::T},              {"CUL_MEMO", "REMAKR", Form::T},
        {"CUL_INVOICEUSER", "KPR", Form::T},         {"CUL_TOTALRMB", "JSXM_RMB", Form::T},
        {"CUL_REPLACETOTALRMB", "DDXM_RMB", Form::T}, {"CUL_TOTALFORGMONEY", "JSXM_WB", Form::T},
        {"CUL_REPLACETOTALFORGMONEY", "DDXM_WB", Form::T}, {"CUL_IFRECVSOURINVOICE", "SFSHYP", Form::T},
        {"CUL_INVOICESTATE", "FPZT", Form::T},       {"CUL_IFPATCHINVOICE", "SFCGLBL", Form::T},
        {"CUL_SOURINVOICECODE", "YFPDM", Form::T},   {"CUL_SOURSTARTNUM", "YFPHM", Form::T},
        {"CUL_BLANKOUTUSER", "ZFR", Form::T},        {"CUL_BLANKOUTDATE", "ZFRQ", Form::D},
        {"CUL_FREIGHTBATCH", "HANGCI", Form::T},     {"CUL_ARRIVELEAVEDATE", "DLGRQ", Form::D},
        {"CUL_BILLNO", "TDH", Form::T},              {"CUL_STARTADDRESS", "QYD", Form::T},
        {"CUL_UNLOADADDRESS", "XHG", Form::T},       {"CUL_TARGETADDRESS", "DDD", Form::T},
        {"CUL_PAYBANK", "FKFKHYN", Form::T},         {"CUL_PAYACCOUNT", "FKFKHYHZH", Form::T},
        {"CUL_SUMRMB", "HJJE_RMB", Form::N},         {"CUL_SUMFORGMONEY", "HJJE_WB", Form::N},
        {"CUL_CURRENTUNLOCKDATE", "PCH", Form::Pch}, {"CUL_IFEXCEPTION", "", Form::One},
        {"CUL_INVOICEUSERNAME", "KPRXM", Form::T},   {"CUL_BLANKOUTUSERNAME", "ZFRXM", Form::T},
        {"CUL_MODELTYPE", "FPMBLX", Form::T},        {"CUL_PAYTYPE", "FKFS", Form::T},
        {"CUL_HOUSEADDR", "FWDZ", Form::T},          {"CUL_TAXTOTAL", "SKHJ", Form::N},
        {"CUL_TAXBIT", "SL", Form::N},               {"CUL_REPRTPNAME", "DLDWMC", Form::T},
        {"CUL_REPRTPCODE", "DKDWSBH", Form::T},      {"CUL_REPRTPTYPE", "CZDWXZ", Form::T},
        {"CUL_TAXID", "WSPZBH", Form::T}};
    return c;
}
const std::vector<Column> &upItemColumns() {
    // Item rows (JSXMRow) of a returned invoice. A parse failure is reported against the invoice,
    // not the item.
    static const std::vector<Column> c{
        {"IT_CODE", "XMFLDM", Form::T},       {"CULS_FOOTITEM", "JSXM", Form::T},   {"CULS_UNIT", "DW", Form::T},
        {"CULS_PRICE", "DJ", Form::N},        {"CULS_NUM", "SL", Form::N},          {"CULS_FOOTSUMRMB", "JE", Form::N},
        {"CULS_FOOTSUMFORG", "WBJE", Form::N}, {"CULS_PRICEFORG", "WBDJ", Form::N}, {"CULS_ITEMINDEX", "KPSXH", Form::N},
        {"CULS_PAYLIMIT", "SFBZ", Form::T},   {"CULS_RECVTIME", "SFSJ", Form::T}};
    return c;
}
const std::vector<Column> &upRepItemColumns() {
    // Rows of the collected-on-behalf items (DDXMRow) of a returned invoice.
    static const std::vector<Column> c{
        {"CULS_REPITEM", "DDXM", Form::T},    {"CULS_UNIT", "DW", Form::T},         {"CULS_PRICE", "DJ", Form::N},
        {"CULS_NUM", "SL", Form::N},          {"CULS_FOOTSUMRMB", "JE", Form::N},   {"CULS_FOOTSUMORG", "WBJE", Form::N},
        {"CULS_PRICEFORG", "WBDJ", Form::N},  {"CULS_ITEMINDEX", "KPSXH", Form::N}};
    return c;
}
const std::vector<Column> &upDkColumns() {
    // The DK main layout converts HL and the JSXM/DDXM totals as numbers and reads CZRQ as a date.
    // CUL_MANAID and CUL_MANANAME are read from attributes of the same name.
    static const std::vector<Column> c{
        {"CUL_INVOICEDATE", "KPRQ", Form::T},        {"ZBI_INVOICECODE", "FPBH", Form::T},
        {"ZIC_INVOICECODE", "FPDM", Form::Code12},   {"CUL_STARTNUM", "FPHM", Form::Number8},
        {"CUL_BANKCODE", "SKM", Form::T},            {"CUL_PAYNAME", "FKFMC", Form::T},
        {"CUL_MONEYTYPE", "BZ", Form::T},            {"CUL_EXCHANGERATE", "HL", Form::N},
        {"CUL_PAYCODE", "FKFNSRSBH", Form::T},       {"CUL_RECVNAME", "SKFMC", Form::T},
        {"CUL_RECVCODE", "SKFNSRSBH", Form::T},      {"CUL_INVOICETYPE", "FPLB", Form::T},
        {"CUL_TID", "HYFLDM", Form::T},              {"CUL_MEMO", "REMAKR", Form::T},
        {"CUL_INVOICEUSER", "KPR", Form::T},         {"CUL_TOTALRMB", "JSXM_RMB", Form::N},
        {"CUL_REPLACETOTALRMB", "DDXM_RMB", Form::N}, {"CUL_TOTALFORGMONEY", "JSXM_WB", Form::N},
        {"CUL_REPLACETOTALFORGMONEY", "DDXM_WB", Form::N}, {"CUL_IFRECVSOURINVOICE", "SFSHYP", Form::T},
        {"CUL_SOURINVOICECODE", "YFPDM", Form::T},   {"CUL_SOURSTARTNUM", "YFPHM", Form::T},
        {"CUL_FREIGHTBATCH", "HANGCI", Form::T},     {"CUL_ARRIVELEAVEDATE", "DLGRQ", Form::D},
        {"CUL_BILLNO", "TDH", Form::T},              {"CUL_STARTADDRESS", "QYD", Form::T},
        {"CUL_UNLOADADDRESS", "XHG", Form::T},       {"CUL_TARGETADDRESS", "DDD", Form::T},
        {"CUL_PAYBANK", "FKFKHYN", Form::T},         {"CUL_PAYACCOUNT", "FKFKHYHZH", Form::T},
        {"CUL_MANAID", "CUL_MANAID", Form::T},       {"CUL_OTPID", "CZY", Form::T},
        {"CUL_OPTDATE", "CZRQ", Form::D},            {"CUL_TICKETTYPE", "PJZL", Form::T},
        {"CUL_SUMRMB", "HJJE_RMB", Form::N},         {"CUL_SUMFORGMONEY", "HJJE_WB", Form::N},
        {"CUL_CURRENTUNLOCKDATE", "PCH", Form::Pch}, {"CUL_IFEXCEPTION", "", Form::One},
        {"CUL_OTPNAME", "CZYXM", Form::T},           {"CUL_MANANAME", "CUL_MANANAME", Form::T}};
    return c;
}
const std::vector<Column> &upDkItemColumns() {
    // Compared with upItemColumns, this layout has no WBJE, SFBZ or SFSJ column.
    static const std::vector<Column> c{
        {"IT_CODE", "XMFLDM", Form::T},      {"CULS_FOOTITEM", "JSXM", Form::T},  {"CULS_UNIT", "DW", Form::T},
        {"CULS_PRICE", "DJ", Form::N},       {"CULS_NUM", "SL", Form::N},         {"CULS_FOOTSUMRMB", "JE", Form::N},
        {"CULS_PRICEFORG", "WBDJ", Form::N}, {"CULS_ITEMINDEX", "KPSXH", Form::N}};
    return c;
}
const std::vector<Column> &upDkRepItemColumns() {
    static const std::vector<Column> c{
        {"CULS_REPITEM", "DDXM", Form::T},   {"CULS_UNIT", "DW", Form::T},        {"CULS_PRICE", "DJ", Form::N},
        {"CULS_NUM", "SL", Form::N},         {"CULS_FOOTSUMRMB", "JE", Form::N},  {"CULS_PRICEFORG", "WBDJ", Form::N},
        {"CULS_ITEMINDEX", "KPSXH", Form::N}};
    return c;
}

// The values of one element for its columns (`names` their parameter names); false with the
// reason when a value has the wrong form. Without `out` the values are only checked.
bool readColumns(const pugi::xml_node &node, const std::vector<Column> &cols, const QStringList &names,
                 TSqlParams *out, QString &why) {
    // The one extra slot is for the file-code key that buildReturned appends to every row.
    if (out) out->reserve(cols.size() + 1);
    for (size_t i = 0; i < cols.size(); ++i) {
        const Column &c = cols[i];
        // An attribute-less column, such as Form::One, sees an empty string.
        const QString raw = c.attribute[0] ? attr(node, c.attribute) : QString();
        QVariant v;
        bool ok = true;
        switch (c.form) {
        case Form::T:
            v = raw;
            break;
        case Form::N:
            ok = numberValue(raw, v);
            break;
        case Form::D:
            ok = dateValue(raw, v);
            break;
        // A blank batch stamp leaves the value invalid but counts as valid. A non-blank one must
        // convert through LockStrToDtFmt to a non-empty string that dateValue accepts.
        case Form::Pch: {
            const QString t = raw.trimmed();
            if (!t.isEmpty()) {
                const QString converted = TInvoiceCommonClass::LockStrToDtFmt(t);
                ok = !converted.isEmpty() && dateValue(converted, v);
                // Batch stamps are stored in one form, whether or not the file gives a time.
                if (ok) v = batchStamp(v.toString());
            }
            break;
        }
        case Form::One:
            // A constant that needs no input, so this column can never fail.
            v = QStringLiteral("1");
            break;
        // Code12 and Number8 store the normalised text even when the check fails. The failure is
        // what stops the read.
        case Form::Code12: {
            QString s;
            ok = normaliseNumber(raw, 12, 12, s);
            v = s;
            break;
        }
        case Form::Number8: {
            QString s;
            ok = normaliseNumber(raw, 8, 8, s);
            v = s;
            break;
        }
        }
        // The reason shows the attribute and its raw value. The caller adds which invoice or item
        // it came from.
        if (!ok) {
            why = QStringLiteral("%1的值“%2”格式不正确").arg(QString::fromLatin1(c.attribute), raw);
            return false;
        }
        // In check-only mode every conversion still runs; only the storing is skipped.
        if (out) out->emplace_back(names[static_cast<qsizetype>(i)], std::move(v));
    }
    return true;
}

// One returned invoice as bound values: its main row plus its item and on-behalf item rows. The
// file-code key is not yet among them.
struct ReturnedInvoice {
    TSqlParams main;
    std::vector<TSqlParams> items, reps;
};
// The references point at the function-local static column vectors, which live until the program
// ends. The parameter names are computed once, when the layout is built.
struct ReturnLayout {
    const std::vector<Column> &main, &items, &reps;
    QStringList mainNames, itemNames, repNames;
    ReturnLayout(const std::vector<Column> &m, const std::vector<Column> &i, const std::vector<Column> &r)
        : main(m), items(i), reps(r), mainNames(namesOf(m)), itemNames(namesOf(i)), repNames(namesOf(r)) {}
};
// Built once, on first use, and shared by the entity and by CheckFileLayout.
const ReturnLayout &upLayout() {
    static const ReturnLayout l(upInvoiceColumns(), upItemColumns(), upRepItemColumns());
    return l;
}
const ReturnLayout &upDkLayout() {
    static const ReturnLayout l(upDkColumns(), upDkItemColumns(), upDkRepItemColumns());
    return l;
}
// Reads (or, without `out`, only checks) the returned invoices of a file.
bool parseReturned(const pugi::xml_document &doc, const ReturnLayout &layout, std::vector<ReturnedInvoice> *out,
                   QString &why) {
    // Both the entity and the pre-write check run this same routine. The check passes no `out`, so
    // both apply one set of form rules.
    const pugi::xml_node top = section(doc, "FPFS");
    if (!top) return why = missing("FPFS"), false;
    const pugi::xml_node list = childNoCase(top, "SellListInfo");
    if (!list) return why = missing("FPFS/SellListInfo"), false;
    int n = 0;
    // Invoices are counted from 1 in file order, and the count is used in the reasons.
    for (const pugi::xml_node &m : descendants(list, "MainRow")) {
        ++n;
        ReturnedInvoice inv;
        QString w;
        // When checking only, inv.main is never touched and inv is discarded.
        if (!readColumns(m, layout.main, layout.mainNames, out ? &inv.main : nullptr, w))
            return why = QStringLiteral("第%1张发票%2").arg(n).arg(w), false;
        for (const pugi::xml_node &i : descendants(m, "JSXMRow")) {
            TSqlParams v;
            if (!readColumns(i, layout.items, layout.itemNames, out ? &v : nullptr, w))
                return why = QStringLiteral("第%1张发票明细%2").arg(n).arg(w), false;
            if (out) inv.items.push_back(std::move(v));
        }
        for (const pugi::xml_node &i : descendants(m, "DDXMRow")) {
            TSqlParams v;
            if (!readColumns(i, layout.reps, layout.repNames, out ? &v : nullptr, w))
                return why = QStringLiteral("第%1张发票代收项目%2").arg(n).arg(w), false;
            if (out) inv.reps.push_back(std::move(v));
        }
        if (out) out->push_back(std::move(inv));
    }
    return true;
}

// Code tables: <root><CodeInfo><HYFL DM MC/>...</CodeInfo></root>
bool parseCodeRows(const pugi::xml_document &doc, const char *element, const std::vector<const char *> &attrs,
                   std::vector<QStringList> &rows, QString &why) {
    // Each row gets one string per name in `attrs`, in that order. With an empty `attrs`, as
    // CheckFileLayout passes, the rows are empty lists and only the CodeInfo section is checked.
    const pugi::xml_node top = section(doc, "CodeInfo");
    if (!top) return why = missing("CodeInfo"), false;
    for (const pugi::xml_node &e : descendants(top, element)) {
        QStringList r;
        for (const char *a : attrs) r << attr(e, a);
        rows.push_back(r);
    }
    return true;
}

// SFWB and MBLX hold whole numbers, or an invalid value when blank. The four text fields are raw.
struct TemplateRow {
    QString MBBH, MBMC, HBMBWJMC, DYGWZ;
    QVariant SFWB, MBLX;
};
// Accepts what numberValue accepts if it is whole, stored as qint64: "3" or "3.0" gives 3, while
// "2.5" is refused. A value that numberValue leaves invalid passes as invalid.
bool integerValue(const QString &text, QVariant &out) {
    if (!numberValue(text, out)) return false;
    if (out.isValid()) {
        const double d = out.toDouble();
        if (d != static_cast<double>(static_cast<qint64>(d))) return false;
        out = static_cast<qint64>(d);
    }
    return true;
}
bool parseTemplates(const pugi::xml_document &doc, std::vector<TemplateRow> &rows, QString &why) {
    std::vector<QStringList> raw;
    // The attribute order fixes the indices used below: 0 MBBH, 1 MBMC, 2 SFWB, 3 MBLX, 4
    // HBMBWJMC, 5 DYGWZ.
    if (!parseCodeRows(doc, "FPMB", {"MBBH", "MBMC", "SFWB", "MBLX", "HBMBWJMC", "DYGWZ"}, raw, why)) return false;
    for (const QStringList &r : raw) {
        // HBMBWJMC and DYGWZ come from indices 4 and 5. The two integer fields are filled next.
        TemplateRow t{r[0], r[1], r[4], r[5], {}, {}};
        if (!integerValue(r[2], t.SFWB)) return why = QStringLiteral("模板%1的外币标志SFWB不是整数").arg(r[0]), false;
        if (!integerValue(r[3], t.MBLX)) return why = QStringLiteral("模板%1的模板类型MBLX不是整数").arg(r[0]), false;
        // The template file is opened from cll/ later: its name must stay a plain file name.
        if (!t.HBMBWJMC.isEmpty() && !isSafeFileName(t.HBMBWJMC))
            return why = QStringLiteral("模板%1的模板文件名“%2”不合法").arg(r[0], t.HBMBWJMC), false;
        rows.push_back(std::move(t));
    }
    return true;
}

// ---------------------------------------------------------------- the file list's selection

using AddOne = std::function<bool(const QString &kind, const QString &name, int &counter)>;

// The rows of WJQD/FileInfo. Each has a WJLX kind and a WJMC file name.
std::vector<pugi::xml_node> listRows(const pugi::xml_document &doc) {
    return descendants(childNoCase(section(doc, "WJQD"), "FileInfo"), "row");
}

// Calls addOne for every list row whose kind and name both match, stepping after each success. It
// stops at the first refusal, so a second row naming a file already read ends that name's walk.
void addEntOver(const std::vector<pugi::xml_node> &rows, const QString &kind, const QString &name, int &counter,
                const AddOne &addOne, const std::function<void()> &stepped) {
    for (const pugi::xml_node &r : rows) {
        if (attr(r, "WJLX") != kind || attr(r, "WJMC") != name) continue;
        if (!addOne(kind, name, counter)) return;
        if (stepped) stepped();
    }
}

// Counts the list rows of a kind whatever their names. walkFileList uses the count to decide
// whether files are numbered.
int countKind(const std::vector<pugi::xml_node> &rows, const QString &kind) {
    int n = 0;
    for (const pugi::xml_node &r : rows)
        if (attr(r, "WJLX") == kind) ++n;
    return n;
}

// The order in which a file list is read: 01, 02, 05, 03, 07, 06 (one or numbered), 09 (the same),
// then the four code tables.
void walkFileList(const pugi::xml_document &doc, const QString &qybh, const AddOne &addOne,
                  const std::function<void()> &stepped) {
    // The lock file (05) is walked before the sell list (03/07) because the sell-list entity reads
    // the lock entity's BCJSRQ while it builds.
    const std::vector<pugi::xml_node> rows = listRows(doc);
    // Each call starts its own counter, so the first accepted file of that kind and name creates a
    // new entity.
    auto single = [&](const char *kind, const QString &name) {
        int counter = 0;
        addEntOver(rows, QString::fromLatin1(kind), name, counter, addOne, stepped);
    };
    single("01", qybh + QStringLiteral("_RTPInfo.xml"));
    single("02", qybh + QStringLiteral("_InvoiceCognizance.xml"));
    single("05", qybh + QStringLiteral("_LockInvoice.xml"));
    single("03", qybh + QStringLiteral("_SellList.xml"));
    // Kinds 03 and 07 expect the same file name. Once a 03 row has read it, a 07 row is refused as
    // already read.
    single("07", qybh + QStringLiteral("_SellList.xml"));
    auto numbered = [&](const char *kind, const QString &stem) {
        const QString k = QString::fromLatin1(kind);
        const int n = countKind(rows, k);
        int counter = 0;
        // With zero or one row of the kind, the plain stem.xml is expected. With three rows,
        // stem_1.xml, stem_2.xml and stem_3.xml are tried in turn. They share one counter, so only
        // the first creates the entity and the rest are added to it.
        if (n < 2) {
            addEntOver(rows, k, stem + QStringLiteral(".xml"), counter, addOne, stepped);
        } else {
            for (int i = 1; i <= n; ++i)
                addEntOver(rows, k, stem + QStringLiteral("_%1.xml").arg(i), counter, addOne, stepped);
        }
    };
    numbered("06", qybh + QStringLiteral("_ReturnInvoiceInfo"));
    numbered("09", qybh + QStringLiteral("_ReturnInvoiceInfoDK"));
    single("10", QStringLiteral("ZN_TRADETYPE.xml"));
    single("11", QStringLiteral("ZN_ITEMTYPE.xml"));
    single("12", QStringLiteral("CN_INVOICECODETOCELL.xml"));
    single("13", QStringLiteral("ZN_PRINTTEMPLATE.xml"));
}

// Kind "07" shares the sell-list type. Every other kind is its number as an int, and text that is
// not a number gives 0.
int objectTypeOfKind(const QString &kind) {
    if (kind == QLatin1String("07")) return TBase_INF_Ent::SellListType;
    return kind.toInt();
}

}  // namespace

// ---------------------------------------------------------------- shared pieces

QVariant TSqlLine::param(const QString &name) const {
    // Case-insensitive, and the first matching name wins. An absent name gives an invalid
    // QVariant.
    for (const auto &[n, v] : params)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// Binds every parameter by name in list order, so the order of values in a TSqlParams does not
// matter for the statement.
void bindParams(db::Query &q, const TSqlParams &params) {
    for (const auto &[name, value] : params) q.bind(name, value);
}

// Reserves `count` consecutive keys from the CN_SYSPARAM counter named `name`, and throws
// db::Error when the row is missing, not a number or cannot be advanced. For zero or fewer keys it
// does nothing to the database.
QStringList drawKeys(db::Connection &conn, const QString &name, int count) {
    QStringList keys;
    if (count <= 0) return keys;
    db::Transaction t(conn);  // a savepoint inside the caller's transaction
    db::Query read(conn, QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME=:NAME"));
    read.bind(QStringLiteral("NAME"), name).open();
    if (read.eof()) throw db::Error(QStringLiteral("key counter %1 is missing").arg(name));
    const QString stored = read.text(QStringLiteral("CST_VALUE"));
    bool ok = false;
    const qint64 value = stored.trimmed().toLongLong(&ok);
    // The bound keeps value + count at most 999999999999999, so every key fits the 15 digits it is
    // padded to.
    if (!ok || value < 0 || value > 999999999999999LL - count)
        throw db::Error(QStringLiteral("key counter %1 is not a number").arg(name));
    // The update only matches while CST_VALUE still holds the text read above. If the row changed
    // in between, no row is updated and the draw throws instead of handing out keys twice.
    db::Query write(conn, QStringLiteral("update CN_SYSPARAM set CST_VALUE=:NEXT, CST_DATE=:NOW "
                                         "where CST_NAME=:NAME and CST_VALUE=:OLD"));
    write.bind(QStringLiteral("NEXT"), QString::number(value + count))
        .bind(QStringLiteral("NOW"), TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .bind(QStringLiteral("NAME"), name)
        .bind(QStringLiteral("OLD"), stored);
    if (write.exec() != 1) throw db::Error(QStringLiteral("key counter %1 could not be advanced").arg(name));
    t.commit();
    keys.reserve(count);
    // The stored value is the first key handed out. A stored "41" with count 3 gives
    // 000000000000041, 000000000000042 and 000000000000043, and leaves the counter at 44.
    for (qint64 k = value; k < value + count; ++k) keys << QStringLiteral("%1").arg(k, 15, 10, QLatin1Char('0'));
    return keys;
}

QString frameLine(int section, bool begin) {
    // frameLine(4, true) gives "4|sptbegin" and frameLine(4, false) gives "4|sptend".
    return QString::number(section) + (begin ? QStringLiteral("|sptbegin") : QStringLiteral("|sptend"));
}

// Empties the _BAK twin, copies the current rows into it and empties the table, so the file's rows
// replace the table's. This needs a twin with the same columns, because of "select *".
std::vector<TSqlLine> bakSaveStatements(const QString &table) {
    return {{QStringLiteral("delete from %1_BAK").arg(table), {}},
            {QStringLiteral("insert into %1_BAK select * from %1").arg(table), {}},
            {QStringLiteral("delete from %1").arg(table), {}}};
}

// Run after the new rows are inserted: each row whose keys match a saved row gets its
// `userColumns` back from the twin. Rows new in the file keep their inserted values. For keys {A}
// and column C the SQL is "update T set C=(select b.C from T_BAK b where b.A=T.A limit 1) where
// exists (select 1 from T_BAK b where b.A=T.A)".
TSqlLine bakRestoreStatement(const QString &table, const QStringList &keys, const QStringList &userColumns) {
    // SQLite has no UPDATE over two tables: each kept column is one correlated sub-select of the twin.
    QStringList match;
    for (const QString &k : keys) match << QStringLiteral("b.%1=%2.%1").arg(k, table);
    const QString where = match.join(QStringLiteral(" and "));
    QStringList sets;
    for (const QString &c : userColumns)
        sets << QStringLiteral("%1=(select b.%1 from %2_BAK b where %3 limit 1)").arg(c, table, where);
    return {QStringLiteral("update %1 set %2 where exists (select 1 from %1_BAK b where %3)")
                .arg(table, sets.join(QStringLiteral(", ")), where),
            {}};
}

// ---------------------------------------------------------------- base

TBase_INF_Ent::TBase_INF_Ent(const Params &p)
    : objectType_(p.objectType),
      owner_(p.owner),
      fileName_(p.fileName),
      folder_(p.folder),
      qybh_(p.QYBH),
      conn_(p.connection),
      doc_(std::make_unique<pugi::xml_document>()),
      errors_(p.errors),
      progress_(p.progress) {}

TBase_INF_Ent::~TBase_INF_Ent() = default;

// Starts over on a new file: the statements and both index lists are emptied before the file is
// loaded and rebuilt. errorCount_ is not reset here.
void TBase_INF_Ent::SetInitFile(const QString &fileName) {
    sql_.clear();
    exceptional_.clear();
    returned_.clear();
    fileName_ = fileName;
    LoadFromFile();
    GetSQLModuel();
}

// Adds a further file to the same entity. Statements already built are kept and the new file's are
// appended after them. qybh_ is taken from the new file's name.
void TBase_INF_Ent::AddInitFile(const QString &fileName) {
    fileName_ = fileName;
    qybh_ = TInvoiceCommonClass::GetQYBH(fileName);
    LoadFromFile();
    GetSQLModuel();
}

// When safeJoin rejects the name, or the path is not a file, it returns before loaded_ or doc_
// change. Only a rejected name records a reason; a missing file is reported later as not existing.
void TBase_INF_Ent::LoadFromFile() {
    const auto path = safeJoin(folder_, fileName_);
    if (!path || !QFileInfo(*path).isFile()) {
        if (!path) loadError_ = QStringLiteral("文件名不合法");
        return;
    }
    loadError_.clear();
    // On a failed parse loadXmlFile leaves its reason in loadError_, and QX_REQUIRE_DOCUMENT
    // reports that reason.
    loaded_ = loadXmlFile(*path, *doc_, &loadError_);
}

// Besides the statements, the parsed document is dropped, so a later build sees no document until
// a file is loaded again.
void TBase_INF_Ent::Clear() {
    doc_->reset();
    loaded_ = false;
    sql_.clear();
    exceptional_.clear();
    returned_.clear();
}

// The group number that leads each error text ("N|spt…"). The four code tables share group 7, and
// any unknown type falls to 8.
int TBase_INF_Ent::errorGroup(int objectType) {
    switch (objectType) {
    case RTPInfoType:
    case InvoiceCognizanceType: return 2;
    case SellListType: return 4;
    case LockInvoiceType: return 3;
    case ReturnInvoiceType: return 5;
    case ReturnInvoiceDKType: return 6;
    case TradeTypeType:
    case ItemTypeType:
    case CodeToCellType:
    case PrintTemplateType: return 7;
    default: return 8;
    }
}

void TBase_INF_Ent::addStatement(const QString &sql, TSqlParams params) { sql_.push_back({sql, std::move(params)}); }

// Counts the error even when no error sink was given.
void TBase_INF_Ent::reportError(const QString &text) {
    ++errorCount_;
    if (errors_) errors_->AddError(text);
}

// Yields "group|sptfile：why", for example "4|sptX_SellList.xml：…" for a sell-list file.
void TBase_INF_Ent::reportLayout(const QString &why) {
    reportError(QStringLiteral("%1|spt%2：%3").arg(errorGroup(objectType_)).arg(fileName_, why));
}

// Whether the entity's document is there to be read; reports the file as unreadable when not.
#define QX_REQUIRE_DOCUMENT()                                                                  \
    if (!loaded_) {                                                                            \
        reportLayout(loadError_.isEmpty() ? QStringLiteral("文件不存在") : loadError_);       \
        return;                                                                                \
    }

// ---------------------------------------------------------------- data files

void TRTPInfo_INF_Ent::GetSQLModuel() {
    // Nothing is added and no section is opened when the document is missing or malformed.
    QX_REQUIRE_DOCUMENT();
    RtpData d;
    QString why;
    if (!parseRtp(*doc_, d, why)) return reportLayout(why);
    // The header values are exposed as members even though the insert's values come from the row.
    QYBM = d.hQYBM;
    QYMC = d.hQYMC;
    SWDJZH = d.hSWDJZH;
    KPD = d.hKPD;
    point_ = d.point;
    beginSection();
    // The file's row replaces any row already held for this enterprise code.
    addStatement(QStringLiteral("delete from CN_CONFIRMLIST where RTP_ID=:RTP_ID"), {{QStringLiteral("RTP_ID"), QYBM}});
    addStatement(insertSql(QStringLiteral("CN_CONFIRMLIST"),
                           {QStringLiteral("RTP_ID"), QStringLiteral("RTP_NAME"), QStringLiteral("RTP_IDENTIFYID"),
                            QStringLiteral("INVOICE_DOT"), QStringLiteral("BTO_ID"), QStringLiteral("BTO_NAME"),
                            QStringLiteral("BUYERNAME"), QStringLiteral("BUYERID"), QStringLiteral("ZBTAX_DATE"),
                            QStringLiteral("INVOICE_LIMMIT"), QStringLiteral("CCLS_SUMTOTAL"),
                            QStringLiteral("INVOICE_DOTNAME")}),
                 d.values);
    endSection();
}

void TInvoiceCognizance_INF_Ent::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    std::vector<CognizanceKind> kinds;
    QString why;
    if (!parseCognizance(*doc_, kinds, why)) return reportLayout(why);
    // The insert texts are built once and shared by every build.
    static const QString insSub = insertSql(QStringLiteral("CN_CONFIRMLISTSUB"),
                                            {QStringLiteral("CBI_INVOICECODE"), QStringLiteral("INVOICE_TYPE"),
                                             QStringLiteral("CCLS_MONTHNUM"), QStringLiteral("INVOICE_NAME"),
                                             QStringLiteral("ZBTAX_DATE")});
    static const QString insName = insertSql(QStringLiteral("CN_HISTORYINVOICENAME"),
                                             {QStringLiteral("DH_INVOICENO"), QStringLiteral("DH_INVOICENAME")});
    static const QString insWrite = insertSql(QStringLiteral("CN_INVOICEWRITE"),
                                              {QStringLiteral("CBI_INVOICECODE"), QStringLiteral("TT_CODE"),
                                               QStringLiteral("IT_CODE"), QStringLiteral("MODEL_TYPE"),
                                               QStringLiteral("ZBTAX_DATE")});
    beginSection();
    // Every cognizance kind row is removed, not only this enterprise's.
    addStatement(QStringLiteral("delete from CN_CONFIRMLISTSUB"));
    // CN_INVOICEWRITE is saved into its twin and emptied here. The restore at the end puts back
    // IFdefault for rows whose four codes are written again.
    for (const TSqlLine &l : bakSaveStatements(QStringLiteral("CN_INVOICEWRITE"))) sql_.push_back(l);
    for (const CognizanceKind &k : kinds) {
        addStatement(insSub, {{QStringLiteral("CBI_INVOICECODE"), k.FPBH},
                              {QStringLiteral("INVOICE_TYPE"), k.FPLB},
                              {QStringLiteral("CCLS_MONTHNUM"), k.YSYL},
                              {QStringLiteral("INVOICE_NAME"), k.FPQC}});
        // The existing name is looked up in the database now, while the statements are being
        // built, not when they run.
        if (!TInvoiceCommonClass::isHistoryInvNameExists(k.FPBH, k.FPQC, *conn_)) {
            addStatement(QStringLiteral("delete from CN_HISTORYINVOICENAME where DH_INVOICENO=:DH_INVOICENO"),
                         {{QStringLiteral("DH_INVOICENO"), k.FPBH}});
            addStatement(insName, {{QStringLiteral("DH_INVOICENO"), k.FPBH}, {QStringLiteral("DH_INVOICENAME"), k.FPQC}});
        }
        for (const auto &t : k.trades)
            addStatement(insWrite, {{QStringLiteral("CBI_INVOICECODE"), k.FPBH},
                                    {QStringLiteral("TT_CODE"), t[0]},
                                    {QStringLiteral("IT_CODE"), t[1]},
                                    {QStringLiteral("MODEL_TYPE"), t[2]}});
    }
    sql_.push_back(bakRestoreStatement(QStringLiteral("CN_INVOICEWRITE"),
                                       {QStringLiteral("CBI_INVOICECODE"), QStringLiteral("TT_CODE"),
                                        QStringLiteral("IT_CODE"), QStringLiteral("MODEL_TYPE")},
                                       {QStringLiteral("IFdefault")}));
    endSection();
}

void TSelList_INF_Ent::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    SellData d;
    QString why;
    if (!parseSellList(*doc_, d, why)) return reportLayout(why);
    FILEVERSION = d.FILEVERSION;
    KPD = d.KPD;
    exceptional_flag_ = d.exceptional;
    // The ranges take the unlock date of the package's lock file, read before this file.
    const QString unlock = owner_ && owner_->lockInvoice ? owner_->lockInvoice->BCJSRQ : QString();
    static const QString ins = insertSql(
        QStringLiteral("CN_SELLLIST"),
        {QStringLiteral("CNSL_VOUCHERNUM"), QStringLiteral("CNSL_GAININVOICEDATE"), QStringLiteral("ZBI_INVOICECODE"),
         QStringLiteral("ZIC_INVOICECODE"), QStringLiteral("CNSL_NUM"), QStringLiteral("CNSL_INVOICENOSTART"),
         QStringLiteral("CNSL_INVOICENOEND"), QStringLiteral("CNSL_OPERATESTYLE"), QStringLiteral("CNSL_DEPOTCODE"),
         QStringLiteral("CNSL_CURRENTINVOICECODE"), QStringLiteral("CNSL_USESIGN"),
         QStringLiteral("CUL_CURRENTUNLOCKDATE"), QStringLiteral("CNSL_IFEXCEPTION"), QStringLiteral("ZBTAX_DATE")});
    // A received range that overlaps one already received is left out and counted.
    counter_ = 0;
    std::vector<const SellRow *> taken;
    // Only receiving rows (CZLX "0") are checked for overlap. Other operations are always kept.
    for (const SellRow &r : d.rows) {
        if (r.CZLX == QLatin1String("0") &&
            TInvoiceCommonClass::Is_InvCode_PartIN_DB(r.FPBH, r.code, r.start, r.end, *conn_)) {
            ++counter_;
            continue;
        }
        // The pointers stay valid because d.rows is not changed after parsing.
        taken.push_back(&r);
    }
    // Keys are drawn only for the kept rows, before the section opens. A database error throws out
    // of the build, and AddEnt1 catches it.
    const QStringList keys = drawKeys(*conn_, QStringLiteral("CNSL_VOUCHERNUM"), static_cast<int>(taken.size()));
    beginSection();
    for (size_t i = 0; i < taken.size(); ++i) {
        const SellRow &r = *taken[i];
        const QString &key = keys[static_cast<qsizetype>(i)];
        // vouchers_ is appended to, not cleared, and holds each key in insert order.
        vouchers_ << key;
        addStatement(ins, {{QStringLiteral("CNSL_VOUCHERNUM"), key},
                           {QStringLiteral("CNSL_GAININVOICEDATE"), d.exceptional ? QVariant() : r.gainDate},
                           {QStringLiteral("ZBI_INVOICECODE"), r.FPBH},
                           {QStringLiteral("ZIC_INVOICECODE"), r.code},
                           {QStringLiteral("CNSL_NUM"), r.SL},
                           {QStringLiteral("CNSL_INVOICENOSTART"), r.start},
                           {QStringLiteral("CNSL_INVOICENOEND"), r.end},
                           {QStringLiteral("CNSL_OPERATESTYLE"), r.CZLX},
                           {QStringLiteral("CNSL_DEPOTCODE"), r.FPKFDM},
                           {QStringLiteral("CNSL_CURRENTINVOICECODE"), r.start},
                           {QStringLiteral("CNSL_USESIGN"), QStringLiteral("1")},
                           {QStringLiteral("CUL_CURRENTUNLOCKDATE"), unlock.isEmpty() ? QVariant() : QVariant(unlock)},
                           {QStringLiteral("CNSL_IFEXCEPTION"), d.exceptional ? QStringLiteral("1") : QStringLiteral("0")}});
        // Records each insert's index in sql_. The container later shifts these indices by the
        // child's position in the merged list.
        if (d.exceptional) exceptional_.push_back(static_cast<int>(sql_.size()) - 1);
    }
    endSection();
}

void TLockInvoice_INF_Ent::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    LockData d;
    QString why;
    // Refused reasons already carry the lock group, so they are reported without the file prefix.
    switch (parseLock(*doc_, d, why)) {
    case LockCheck::Layout: return reportLayout(why);
    case LockCheck::Refused: return reportError(why);
    case LockCheck::Ok: break;
    }
    BCJSRQ = d.BCJSRQ;
    SCJSRQ = d.SCJSRQ;
    SDRQ = d.SDRQ;
    JSZT = d.JSZT;
    beginSection();
    // The table is counted at build time. counter_ goes up only when old lock rows exist, and only
    // then is their delete added.
    db::Query q(*conn_, QStringLiteral("select count(*) from CN_LOCKINVOICE"));
    if (q.scalar().toLongLong() > 0) {
        ++counter_;
        addStatement(QStringLiteral("delete from CN_LOCKINVOICE"));
    }
    // The unlock status is always "2", and JSZT is kept only in the member. The lock date is
    // stored in its raw form.
    addStatement(insertSql(QStringLiteral("CN_LOCKINVOICE"),
                           {QStringLiteral("CUL_CURRENTUNLOCKDATE"), QStringLiteral("CNLI_UNLOCKSTATUS"),
                            QStringLiteral("CNLI_LASTTIEMUNLOCKDATE"), QStringLiteral("CNLI_LOCKDATE"),
                            QStringLiteral("ZBTAX_DATE")}),
                 {{QStringLiteral("CUL_CURRENTUNLOCKDATE"), BCJSRQ},
                  {QStringLiteral("CNLI_UNLOCKSTATUS"), QStringLiteral("2")},
                  {QStringLiteral("CNLI_LASTTIEMUNLOCKDATE"), SCJSRQ.isEmpty() ? QVariant() : QVariant(SCJSRQ)},
                  {QStringLiteral("CNLI_LOCKDATE"), d.SDRQraw}});
    endSection();
}

namespace {
QStringList columnNames(const std::vector<Column> &cols, const char *key) {
    // The key column comes first and ZBTAX_DATE last, around the layout's columns. Values are
    // bound by name, so the key being appended last to each row's values does not matter.
    QStringList out{QString::fromLatin1(key)};
    for (const Column &c : cols) out << QString::fromLatin1(c.column);
    out << QStringLiteral("ZBTAX_DATE");
    return out;
}

// The statements of the returned invoices of one file, each one under the returned-invoice permit.
void buildReturned(std::vector<ReturnedInvoice> &invoices, db::Connection &conn, const QString &counterName,
                   const char *keyColumn, const QString &insMain, const QString &insItem, const QString &insRep,
                   TSqlList &sql, std::vector<int> &returned) {
    // The key is bound under the same name as the key column that columnNames puts first.
    const QString key = QString::fromLatin1(keyColumn);
    const int pause = ImportPauses::returnedInvoiceMs();
    // One key per invoice, in file order.
    const QStringList keys = drawKeys(conn, counterName, static_cast<int>(invoices.size()));
    for (size_t n = 0; n < invoices.size(); ++n) {
        ReturnedInvoice &inv = invoices[n];
        const QString &fileCode = keys[static_cast<qsizetype>(n)];
        inv.main.emplace_back(key, fileCode);
        sql.push_back({insMain, std::move(inv.main)});
        // Every statement of a returned invoice, main and items alike, is recorded by its index in
        // `sql`.
        returned.push_back(static_cast<int>(sql.size()) - 1);
        for (TSqlParams &v : inv.items) {
            v.emplace_back(key, fileCode);
            sql.push_back({insItem, std::move(v)});
            returned.push_back(static_cast<int>(sql.size()) - 1);
        }
        for (TSqlParams &v : inv.reps) {
            v.emplace_back(key, fileCode);
            sql.push_back({insRep, std::move(v)});
            returned.push_back(static_cast<int>(sql.size()) - 1);
        }
        // The pause follows each invoice, after all of its rows are queued.
        pauseMs(pause);
    }
}
}  // namespace

void TReturnInvoiceInfo_INF_Ent::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    std::vector<ReturnedInvoice> invoices;
    QString why;
    // For a further numbered file added through AddInitFile, a layout failure reports that file
    // and adds nothing. The statements of earlier files stay.
    if (!parseReturned(*doc_, upLayout(), &invoices, why)) return reportLayout(why);
    static const QString insMain =
        insertSql(QStringLiteral("CN_UPINVOICEINFO"), columnNames(upInvoiceColumns(), "CUL_FILECODE"));
    static const QString insItem =
        insertSql(QStringLiteral("CN_UPINVOICEINFO_ITEM"), columnNames(upItemColumns(), "CUL_FILECODE"));
    static const QString insRep =
        insertSql(QStringLiteral("CN_UPINVOICEINFO_REPITEM"), columnNames(upRepItemColumns(), "CUL_FILECODE"));
    beginSection();
    buildReturned(invoices, *conn_, QStringLiteral("CUL_FILECODE"), "CUL_FILECODE", insMain, insItem, insRep, sql_,
                  returned_);
    endSection();
}

void TReturnInvoiceInfoDK_INF_Ent::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    std::vector<ReturnedInvoice> invoices;
    QString why;
    // The DK layout converts more of the totals as numbers, so a file can pass the plain
    // returned-invoice check and fail here.
    if (!parseReturned(*doc_, upDkLayout(), &invoices, why)) return reportLayout(why);
    static const QString insMain =
        insertSql(QStringLiteral("CN_UPINVOICEINFODK"), columnNames(upDkColumns(), "CULD_FILECODE"));
    static const QString insItem =
        insertSql(QStringLiteral("CN_UPINVOICEINFODK_ITEM"), columnNames(upDkItemColumns(), "CULD_FILECODE"));
    static const QString insRep =
        insertSql(QStringLiteral("CN_UPINVOICEINFODK_REPITEM"), columnNames(upDkRepItemColumns(), "CULD_FILECODE"));
    beginSection();
    buildReturned(invoices, *conn_, QStringLiteral("CULD_FILECODE"), "CULD_FILECODE", insMain, insItem, insRep, sql_,
                  returned_);
    endSection();
}

namespace {
// A code table of two columns replaced as a whole.
void buildPairTable(TBase_INF_Ent &, const pugi::xml_document &doc, const char *element, const QString &table,
                    const QString &codeCol, const QString &nameCol, TSqlList &sql, QString &why, bool &ok) {
    // Rows become (DM, MC) pairs. The table is emptied and refilled with them, keeping nothing
    // from before.
    std::vector<QStringList> rows;
    ok = parseCodeRows(doc, element, {"DM", "MC"}, rows, why);
    if (!ok) return;
    const QString ins = insertSql(table, {codeCol, nameCol});
    sql.push_back({QStringLiteral("delete from %1").arg(table), {}});
    for (const QStringList &r : rows) sql.push_back({ins, {{codeCol, r[0]}, {nameCol, r[1]}}});
}
}  // namespace

void TTRADETYPE_INF_ENT::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    TSqlList body;
    QString why;
    bool ok = false;
    // The statements go into `body` first, so nothing is added to sql_ and no section is opened
    // when the layout fails.
    buildPairTable(*this, *doc_, "HYFL", QStringLiteral("ZN_TRADETYPE"), QStringLiteral("TT_CODE"),
                   QStringLiteral("TT_NAME"), body, why, ok);
    if (!ok) return reportLayout(why);
    beginSection();
    sql_.insert(sql_.end(), body.begin(), body.end());
    endSection();
}

void TITEMTYPE_INF_ENT::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    TSqlList body;
    QString why;
    bool ok = false;
    // Same as the trade table but with PM elements and the item-type table.
    buildPairTable(*this, *doc_, "PM", QStringLiteral("ZN_ITEMTYPE"), QStringLiteral("IT_CODE"),
                   QStringLiteral("IT_NAME"), body, why, ok);
    if (!ok) return reportLayout(why);
    beginSection();
    sql_.insert(sql_.end(), body.begin(), body.end());
    endSection();
}

void TCN_INVOICECODETOCELL::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    std::vector<QStringList> rows;
    QString why;
    if (!parseCodeRows(*doc_, "FPBH_MBBH", {"FPBH", "MBBH"}, rows, why)) return reportLayout(why);
    const QString table = QStringLiteral("CN_INVOICECODETOCELL");
    // Every delivered pairing starts with CNI_USEFLAG '1'. The restore below puts back the saved
    // flag for pairings already present.
    static const QString ins =
        QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE,ZPT_ID,CNI_USEFLAG) values (:ZBI_INVOICECODE,:ZPT_ID,'1')");
    beginSection();
    for (const TSqlLine &l : bakSaveStatements(table)) sql_.push_back(l);
    for (const QStringList &r : rows)
        addStatement(ins, {{QStringLiteral("ZBI_INVOICECODE"), r[0]}, {QStringLiteral("ZPT_ID"), r[1]}});
    sql_.push_back(bakRestoreStatement(table, {QStringLiteral("ZBI_INVOICECODE"), QStringLiteral("ZPT_ID")},
                                       {QStringLiteral("CNI_USEFLAG")}));
    endSection();
}

void TZN_PRINTTEMPLATE::GetSQLModuel() {
    QX_REQUIRE_DOCUMENT();
    std::vector<TemplateRow> rows;
    QString why;
    if (!parseTemplates(*doc_, rows, why)) return reportLayout(why);
    const QString table = QStringLiteral("ZN_PRINTTEMPLATE");
    // A template delivered for the first time starts with the offsets left 170 and top 350.
    static const QString ins = QStringLiteral(
        "insert into ZN_PRINTTEMPLATE (ZPT_ID,ZPT_NAME,ZPT_LEFT,ZPT_TOP,ZPT_IFWB,ZPT_IFHD,ZPT_CELLNAME,ZPT_CELLPOSINFO) "
        "values (:ZPT_ID,:ZPT_NAME,170,350,:ZPT_IFWB,:ZPT_IFHD,:ZPT_CELLNAME,:ZPT_CELLPOSINFO)");
    beginSection();
    for (const TSqlLine &l : bakSaveStatements(table)) sql_.push_back(l);
    for (const TemplateRow &r : rows)
        addStatement(ins, {{QStringLiteral("ZPT_ID"), r.MBBH},
                           {QStringLiteral("ZPT_NAME"), r.MBMC},
                           {QStringLiteral("ZPT_IFWB"), r.SFWB},
                           {QStringLiteral("ZPT_IFHD"), r.MBLX},
                           {QStringLiteral("ZPT_CELLNAME"), r.HBMBWJMC},
                           {QStringLiteral("ZPT_CELLPOSINFO"), r.DYGWZ}});
    // Templates are matched by ZPT_ID, so a template delivered again keeps its saved offsets
    // instead of the starting 170/350.
    sql_.push_back(bakRestoreStatement(table, {QStringLiteral("ZPT_ID")},
                                       {QStringLiteral("ZPT_LEFT"), QStringLiteral("ZPT_TOP")}));
    endSection();
}

// ---------------------------------------------------------------- containers

TBase_INF_Ent_Container::~TBase_INF_Ent_Container() = default;

void TBase_INF_Ent_Container::SetInitFile(const QString &fileName) {
    // The children are dropped before the base reload, which rebuilds through this class's
    // GetSQLModuel.
    Clear();
    TBase_INF_Ent::SetInitFile(fileName);
}

// The base list is empty. TFileList_INF_Ent fills children_ in its override.
void TBase_INF_Ent_Container::GetFileList() {
    children_.clear();
    childNames_.clear();
}

void TBase_INF_Ent_Container::Clear() {
    children_.clear();
    childNames_.clear();
    TBase_INF_Ent::Clear();
}

// Rebuilds the children through GetFileList, then merges their statements in child order. Their
// exceptional and returned indices are shifted so they point into the merged list.
void TBase_INF_Ent_Container::GetSQLModuel() {
    GetFileList();
    for (const auto &c : children_) {
        // Every child's errors count, whether or not it built statements.
        errorCount_ += c->errorCount();
        if (c->statements().empty()) continue;
        // If the merged list already holds 5 statements, a child's exceptional index 2 becomes 7.
        const int base = static_cast<int>(sql_.size());
        for (int p : c->exceptionalList()) exceptional_.push_back(p + base);
        for (int p : c->returnedList()) returned_.push_back(p + base);
        // The merged list is the one that runs: the child's statements move into it.
        TSqlList &theirs = statementsOf(*c);
        sql_.insert(sql_.end(), std::make_move_iterator(theirs.begin()), std::make_move_iterator(theirs.end()));
        // The child keeps no moved-from lines, so its list is empty after the merge.
        theirs.clear();
    }
}

// These pointers do not own anything; they point into children_. They are cleared whenever
// children_ is, so none outlives its entity.
void TFileList_INF_Ent::forgetReferences() {
    lockInvoice = nullptr;
    sellList = nullptr;
    rtpInfo = nullptr;
    invoiceCognizance = nullptr;
    returnInvoice = nullptr;
    returnInvoiceDK = nullptr;
    tradeType = nullptr;
    itemType = nullptr;
    codeToCell = nullptr;
    printTemplate = nullptr;
    lockFileRead = exceptionalRangeList = returnedInvoicesRead = rtpInfoRead = false;
}

// Checks only the two levels that listRows walks. The rows themselves are not checked here.
bool TFileList_INF_Ent::CheckListLayout(const pugi::xml_document &doc, QString &error) {
    const pugi::xml_node wjqd = section(doc, "WJQD");
    if (!wjqd) return error = missing("WJQD"), false;
    if (!childNoCase(wjqd, "FileInfo")) return error = missing("WJQD/FileInfo"), false;
    return true;
}

// Walks the list in the same order with the same duplicate rule as GetFileList, but only records
// which existing files would be read. Numbered files after the first are listed too, because the
// counter keeps rising.
std::vector<TFileList_INF_Ent::Selected> TFileList_INF_Ent::SelectFiles(const pugi::xml_document &doc,
                                                                        const QString &QYBH, const QString &folder) {
    std::vector<Selected> out;
    QSet<QString> read;
    walkFileList(
        doc, QYBH,
        [&](const QString &kind, const QString &name, int &counter) {
            const auto path = safeJoin(folder, name);
            if (!path || !QFileInfo(*path).isFile() || read.contains(name)) return false;
            read.insert(name);
            out.push_back({kind, name});
            ++counter;
            return true;
        },
        {});
    return out;
}

std::vector<TFileList_INF_Ent::Selected> TFileList_INF_Ent::SelectFiles(const QString &listPath, const QString &QYBH,
                                                                        const QString &folder) {
    pugi::xml_document doc;
    // A list that cannot be loaded gives an empty selection, with no reason given.
    if (!loadXmlFile(listPath, doc)) return {};
    return SelectFiles(doc, QYBH, folder);
}

// Runs the same parsers the entities use, without building statements, so a file that passes will
// not fail on layout when read. The reason is prefixed with the type's group and the file's name.
bool TFileList_INF_Ent::CheckFileLayout(const QString &kind, const QString &path, QString &error) {
    const int type = objectTypeOfKind(kind);
    const QString prefix = QStringLiteral("%1|spt%2：").arg(errorGroup(type)).arg(QFileInfo(path).fileName());
    pugi::xml_document doc;
    QString why;
    if (!loadXmlFile(path, doc, &why)) return error = prefix + why, false;
    bool ok = true;
    switch (type) {
    case RTPInfoType: {
        RtpData d;
        ok = parseRtp(doc, d, why);
        break;
    }
    case InvoiceCognizanceType: {
        std::vector<CognizanceKind> k;
        ok = parseCognizance(doc, k, why);
        break;
    }
    case SellListType: {
        SellData d;
        ok = parseSellList(doc, d, why);
        break;
    }
    case LockInvoiceType: {
        LockData d;
        switch (parseLock(doc, d, why)) {
        case LockCheck::Ok: break;
        case LockCheck::Layout: ok = false; break;
        // The lock refusals already carry their group and are returned without the file prefix.
        case LockCheck::Refused: return error = why, false;  // the system's own message
        }
        break;
    }
    case ReturnInvoiceType: {
        ok = parseReturned(doc, upLayout(), nullptr, why);
        break;
    }
    case ReturnInvoiceDKType: {
        ok = parseReturned(doc, upDkLayout(), nullptr, why);
        break;
    }
    case TradeTypeType:
    case ItemTypeType:
    case CodeToCellType: {
        std::vector<QStringList> rows;
        // With no attributes asked for, only the CodeInfo section of these three tables is
        // checked.
        ok = parseCodeRows(doc, type == TradeTypeType ? "HYFL" : type == ItemTypeType ? "PM" : "FPBH_MBBH", {}, rows, why);
        break;
    }
    case PrintTemplateType: {
        std::vector<TemplateRow> rows;
        ok = parseTemplates(doc, rows, why);
        break;
    }
    // An unknown kind passes once its XML loads.
    default: break;
    }
    if (!ok) error = prefix + why;
    return ok;
}

void TFileList_INF_Ent::GetFileList() {
    TBase_INF_Ent_Container::GetFileList();
    forgetReferences();
    // readNames_ is the per-walk memory that makes AddEnt1 refuse a file read before.
    readNames_.clear();
    // Same check as QX_REQUIRE_DOCUMENT, written out because this method has more to reset first.
    if (!loaded_) {
        reportLayout(loadError_.isEmpty() ? QStringLiteral("文件不存在") : loadError_);
        return;
    }
    QString why;
    if (!CheckListLayout(*doc_, why)) {
        reportLayout(why);
        return;
    }
    walkFileList(
        *doc_, qybh_,
        [this](const QString &kind, const QString &name, int &counter) { return AddEnt1(kind, name, counter); },
        [this] {
            if (progress_) progress_->StepCross(1);
        });
}

// Adds the files of one kind and name outside the full walk. It returns 1 whatever was added;
// `counter` shows how many files were read.
int TFileList_INF_Ent::AddEnt(const QString &kind, const QString &name, int &counter) {
    addEntOver(
        listRows(*doc_), kind, name, counter,
        [this](const QString &k, const QString &n, int &c) { return AddEnt1(k, n, c); },
        [this] {
            if (progress_) progress_->StepCross(1);
        });
    return 1;
}

bool TFileList_INF_Ent::AddEnt1(const QString &kind, const QString &name, int &counter) {
    const auto path = safeJoin(folder_, name);
    // Refused files, whether missing, rejected by safeJoin or already read, return false, and that
    // stops addEntOver for this name.
    if (!path || !QFileInfo(*path).isFile() || readNames_.contains(name)) return false;
    try {
        // The first file of a walk creates the entity. Later ones, from the numbered kinds, are
        // added to the entity already made.
        if (counter == 0) {
            // This container is passed as the owner, which lets the sell-list entity reach the
            // lock entity read before it.
            Params p{name, qybh_, folder_, conn_, errors_, this, objectTypeOfKind(kind), progress_};
            std::unique_ptr<TBase_INF_Ent> e;
            if (kind == QLatin1String("01")) {
                auto x = Create<TRTPInfo_INF_Ent>(p);
                rtpInfo = x.get();
                rtpInfoRead = true;
                e = std::move(x);
            } else if (kind == QLatin1String("02")) {
                auto x = Create<TInvoiceCognizance_INF_Ent>(p);
                invoiceCognizance = x.get();
                e = std::move(x);
            } else if (kind == QLatin1String("03") || kind == QLatin1String("07")) {
                auto x = Create<TSelList_INF_Ent>(p);
                sellList = x.get();
                // The flag is taken from the entity as soon as it has been created.
                exceptionalRangeList = x->exceptional();
                e = std::move(x);
            } else if (kind == QLatin1String("05")) {
                auto x = Create<TLockInvoice_INF_Ent>(p);
                lockInvoice = x.get();
                lockFileRead = true;
                e = std::move(x);
            } else if (kind == QLatin1String("06")) {
                auto x = Create<TReturnInvoiceInfo_INF_Ent>(p);
                returnInvoice = x.get();
                returnedInvoicesRead = true;
                e = std::move(x);
            } else if (kind == QLatin1String("09")) {
                auto x = Create<TReturnInvoiceInfoDK_INF_Ent>(p);
                returnInvoiceDK = x.get();
                returnedInvoicesRead = true;
                e = std::move(x);
            } else if (kind == QLatin1String("10")) {
                auto x = Create<TTRADETYPE_INF_ENT>(p);
                tradeType = x.get();
                e = std::move(x);
            } else if (kind == QLatin1String("11")) {
                auto x = Create<TITEMTYPE_INF_ENT>(p);
                itemType = x.get();
                e = std::move(x);
            } else if (kind == QLatin1String("12")) {
                auto x = Create<TCN_INVOICECODETOCELL>(p);
                codeToCell = x.get();
                e = std::move(x);
            } else if (kind == QLatin1String("13")) {
                auto x = Create<TZN_PRINTTEMPLATE>(p);
                printTemplate = x.get();
                e = std::move(x);
            } else {
                return false;
            }
            children_.push_back(std::move(e));
            childNames_ << name;
        } else {
            // Only the two returned-invoice kinds take further files. For any other kind a second
            // file is refused.
            TBase_INF_Ent *existing = kind == QLatin1String("06")   ? static_cast<TBase_INF_Ent *>(returnInvoice)
                                      : kind == QLatin1String("09") ? static_cast<TBase_INF_Ent *>(returnInvoiceDK)
                                                                    : nullptr;
            if (!existing) return false;
            existing->AddInitFile(name);
        }
    } catch (const std::exception &e) {
        // A database error while reading (a key draw, a look-up): the import must not go on.
        reportError(db::withCause(QStringLiteral("8|spt读取%1时发生数据库错误！").arg(name), e));
        return false;
    }
    // The counter and the read-name set change only after the file was taken without error.
    ++counter;
    readNames_.insert(name);
    return true;
}

// Counts the list rows of a kind, whether or not their files exist.
int TFileList_INF_Ent::GetFileCount(const QString &kind) const { return countKind(listRows(*doc_), kind); }

// Hands the named child back to the caller and clears any reference that pointed at it. Only the
// first child with that name is taken; an unknown name gives null. The read flags are left as they
// are.
std::unique_ptr<TBase_INF_Ent> TFileList_INF_Ent::DelEnt(const QString &name) {
    const int i = static_cast<int>(childNames_.indexOf(name));
    if (i < 0) return nullptr;
    std::unique_ptr<TBase_INF_Ent> e = std::move(children_[static_cast<size_t>(i)]);
    children_.erase(children_.begin() + i);
    childNames_.removeAt(i);
    TBase_INF_Ent *p = e.get();
    if (p == lockInvoice) lockInvoice = nullptr;
    if (p == sellList) sellList = nullptr;
    if (p == rtpInfo) rtpInfo = nullptr;
    if (p == invoiceCognizance) invoiceCognizance = nullptr;
    if (p == returnInvoice) returnInvoice = nullptr;
    if (p == returnInvoiceDK) returnInvoiceDK = nullptr;
    if (p == tradeType) tradeType = nullptr;
    if (p == itemType) itemType = nullptr;
    if (p == codeToCell) codeToCell = nullptr;
    if (p == printTemplate) printTemplate = nullptr;
    return e;
}

}  // namespace qx::common
