// External invoice data: reading and checking a file, its statements, the import window and the
// window that lists a file's faults.
#include "qx/invoice/ExtData.h"
#include "qx/ui/AreaWindow.h"

#include "qx/Gbk.h"
#include "qx/TempDir.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QCoreApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <memory>
#include <strings.h>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

bool sameName(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

// The elements named `name` below `node` in document order, walked without recursion so that a
// deeply nested file cannot exhaust the stack; stops once there are more than `stopAt` (when >= 0).
void collect(const pugi::xml_node &node, const char *name, std::vector<pugi::xml_node> &out, int stopAt) {
    pugi::xml_node c = node.first_child();
    while (c) {
        if (c.type() == pugi::node_element) {
            if (sameName(c.name(), name)) {
                out.push_back(c);
                if (stopAt >= 0 && int(out.size()) > stopAt) return;
            }
            if (c.first_child()) {
                c = c.first_child();
                continue;
            }
        }
        // The next node in document order that is not below c, staying under `node`.
        while (c && !c.next_sibling()) {
            c = c.parent();
            if (c == node) return;
        }
        if (c) c = c.next_sibling();
    }
}

// A file of invoice rows nests a handful of levels; anything far deeper is no such file.
constexpr int kMaxNesting = 64;

// The largest amount the file may give, and any product or sum of amounts may reach, in 1/10000
// yuan (a trillion yuan): checked before amounts are multiplied or added, so that nothing wraps.
constexpr qint64 kMaxAmountUnits = 1000000000000LL * Money::Scale;

bool inRange(Money m) { return m.units >= -kMaxAmountUnits && m.units <= kMaxAmountUnits; }

// Whether the product of two amounts stays in range (computed wide, before the product is taken).
bool productInRange(Money a, Money b) {
    const __int128 p = static_cast<__int128>(a.units) * b.units / Money::Scale;
    return p >= -kMaxAmountUnits && p <= kMaxAmountUnits;
}

// Adds `m` to `sum`; false (sum untouched) when the sum would leave the range.
bool addInRange(Money &sum, Money m) {
    qint64 r = 0;
    if (__builtin_add_overflow(sum.units, m.units, &r) || !inRange(Money::fromUnits(r))) return false;
    sum = Money::fromUnits(r);
    return true;
}

const QString kOutOfRange = QStringLiteral("的金额超出允许范围（绝对值不超过1万亿元）！");

const QString kMainInsert = QStringLiteral(
    "insert into CN_INVOICEINFOMODEINFO(CIMI_FILECODE,CIMI_PAYNAME,CIMI_PAYCODE,CIMI_TOTAL,CIMI_REPLACETOTAL,"
    "CIMI_FREIGHTBATCH,CIMI_ARRIVELEAVEDATE,CIMI_BILLNO,CIMI_STARTADDRESS,CIMI_UNLOADADDRESS,CIMI_TARGETADDRESS,"
    "CIMI_SUMFORGMONEY,CIMI_EXCHANGERATE,CIMI_SUMRMB,CIMI_MEMO,ZBTAX_DATE,IFUSED,CIMI_PAYBANK,CIMI_PAYACCOUNT,"
    "CIMI_MONEYTYPE,CIMI_PAYTYPE,CIMI_HOUSEADDR,CIMI_TAXTOTAL,CIMI_TAXBIT,CIMI_REPRTPNAME,CIMI_REPRTPCODE,"
    "CIMI_REPRTPTYPE,CIMI_TAXID,CIMI_RECVNAME,CIMI_RECVCODE) values(:CIMI_FILECODE,:CIMI_PAYNAME,:CIMI_PAYCODE,"
    ":CIMI_TOTAL,:CIMI_REPLACETOTAL,:CIMI_FREIGHTBATCH,:CIMI_ARRIVELEAVEDATE,:CIMI_BILLNO,:CIMI_STARTADDRESS,"
    ":CIMI_UNLOADADDRESS,:CIMI_TARGETADDRESS,:CIMI_SUMFORGMONEY,:CIMI_EXCHANGERATE,:CIMI_SUMRMB,:CIMI_MEMO,"
    ":ZBTAX_DATE,'0',:CIMI_PAYBANK,:CIMI_PAYACCOUNT,:CIMI_MONEYTYPE,:CIMI_PAYTYPE,:CIMI_HOUSEADDR,:CIMI_TAXTOTAL,"
    ":CIMI_TAXBIT,:CIMI_REPRTPNAME,:CIMI_REPRTPCODE,:CIMI_REPRTPTYPE,:CIMI_TAXID,:CIMI_RECVNAME,:CIMI_RECVCODE)");
const QString kItemInsert = QStringLiteral(
    "insert into CN_INVOICEINFOMODEINFO_ITEM(CIMI_FILECODE,CIMII_FOOTITEM,CIMII_UNIT,CIMII_PRICE,CIMII_NUM,"
    "ZBTAX_DATE,CIMII_PAYLIMIT,CIMII_RECVTIME,CIMII_FOOTSUMRMB) values(:CIMI_FILECODE,:CIMII_FOOTITEM,:CIMII_UNIT,"
    ":CIMII_PRICE,:CIMII_NUM,:ZBTAX_DATE,:CIMII_PAYLIMIT,:CIMII_RECVTIME,:CIMII_FOOTSUMRMB)");
const QString kRepInsert = QStringLiteral(
    "insert into CN_INVOICEINFOMODEINF_REPITEM(CIMI_FILECODE,CIMIR_REPITEM,CIMIR_UNIT,CIMIR_PRICE,CIMIR_NUM,"
    "ZBTAX_DATE) values(:CIMI_FILECODE,:CIMIR_REPITEM,:CIMIR_UNIT,:CIMIR_PRICE,:CIMIR_NUM,:ZBTAX_DATE)");

}  // namespace

// ---------------------------------------------------------------- TCSH_KPSJ

TCSH_KPSJ::TCSH_KPSJ(const QString &filePath, const QString &taxpayerId, db::Connection &conn)
    : TaxpayerId(taxpayerId), Connection(&conn), ImportTime(TInvoiceCommonClass::now()) {
    const QFileInfo info(filePath);
    FileName = info.fileName().toUpper();
    WorkFolder = info.absolutePath() + QLatin1Char('/');
    realName_ = info.fileName();
}

void TCSH_KPSJ::Clear() {
    Document.reset();
    SqlList.clear();
    ErrorList.clear();
}

bool TCSH_KPSJ::LoadFromFile() {
    const QString path = WorkFolder + realName_;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ErrorList << QStringLiteral("外部资料文件无法读取！");
        return false;
    }
    // The size is checked before anything is read: the document of a file takes several times
    // its size in memory.
    if (f.size() > MaxFileBytes) {
        ErrorList << gbk::fileTooLargeMessage(FileName, MaxFileBytes);
        return false;
    }
    // Never more than the bound, even when the file grew since its size was taken.
    QByteArray bytes = f.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        ErrorList << gbk::fileTooLargeMessage(FileName, MaxFileBytes);
        return false;
    }
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    // The file is GBK whatever its declaration says: it is decoded here and the XML reader gets
    // the text. Bytes that are not GBK refuse the file rather than reach the records replaced.
    bool gbkOk = true;
    QString text = gbk::decode(bytes, &gbkOk);
    if (!gbkOk) {
        ErrorList << gbk::notGbkMessage(FileName, gbk::firstInvalidLine(bytes));
        return false;
    }
    bytes = QByteArray();
    return parse(text);
}

bool TCSH_KPSJ::parse(QString &text) {
    // The document is built from what a conforming XML reader delivers: anything it reports (text
    // outside the document element, a misplaced declaration, a raw "&" or "<", an undefined entity,
    // a character reference to a character XML does not allow, a duplicate attribute, a malformed
    // comment, "]]>" in text, an unclosed element, ...) refuses the whole file with its line.
    // Names are taken as written, without namespace rules; only elements and their attributes
    // are kept.
    Document.reset();
    // Blank lines before the declaration break no file this program or the bureau writes and have
    // always been read: they are skipped, and counted so a fault still names its line in the file.
    qsizetype blanks = 0;
    int blankLines = 0;
    while (blanks < text.size() && (text[blanks] == u' ' || text[blanks] == u'\t' || text[blanks] == u'\r' ||
                                    text[blanks] == u'\n')) {
        if (text[blanks] == u'\n') ++blankLines;
        ++blanks;
    }
    text.remove(0, blanks);
    const int total = int(text.size());
    QXmlStreamReader xml;
    xml.setNamespaceProcessing(false);
    xml.addData(text);
    text = QString();
    std::vector<pugi::xml_node> open{Document};
    QString fault;
    for (qint64 tokens = 1; !xml.atEnd(); ++tokens) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (int(open.size()) > kMaxNesting) {
                fault = QStringLiteral("元素嵌套层次过深");
                break;
            }
            pugi::xml_node node = open.back().append_child(xml.qualifiedName().toUtf8().constData());
            for (const QXmlStreamAttribute &a : xml.attributes())
                node.append_attribute(a.qualifiedName().toUtf8().constData()).set_value(a.value().toUtf8().constData());
            open.push_back(node);
        } else if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
        }
        if (Progress && tokens % 2048 == 0 && !Progress(std::min(int(xml.characterOffset()), total), total)) {
            Cancelled = true;
            Document.reset();
            return false;
        }
    }
    if (fault.isEmpty() && xml.hasError())
        fault = QStringLiteral("第%1行").arg(xml.lineNumber() + blankLines);
    if (!fault.isEmpty()) {
        Document.reset();
        ErrorList << QStringLiteral("外部资料文件不是正确的XML文件：") + fault;
        return false;
    }
    return true;
}

pugi::xml_node TCSH_KPSJ::GetNodes(const pugi::xml_node &node, const char *name, int index) {
    std::vector<pugi::xml_node> found;
    collect(node, name, found, index);
    return index >= 0 && index < int(found.size()) ? found[size_t(index)] : pugi::xml_node();
}

int TCSH_KPSJ::GetNodesCount(const pugi::xml_node &node, const char *name) {
    return int(descendants(node, name).size());
}

std::vector<pugi::xml_node> TCSH_KPSJ::descendants(const pugi::xml_node &node, const char *name) {
    std::vector<pugi::xml_node> found;
    collect(node, name, found, -1);
    return found;
}

QString TCSH_KPSJ::attr(const pugi::xml_node &node, const char *name) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (sameName(a.name(), name)) return QString::fromUtf8(a.value());
    return {};
}

bool TCSH_KPSJ::CheckDateFMT(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    return re.match(text.trimmed()).hasMatch();
}

bool TCSH_KPSJ::CheckFloatFMT(const QString &text, int n) {
    // Checked by hand: a pattern made for each value would cost more than the rest of the import.
    const QString t = text.trimmed();
    auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    while (i < t.size() && digit(t[i])) ++i;
    if (i == 0) return false;
    if (i == t.size()) return true;
    if (t[i] != QLatin1Char('.')) return false;
    const qsizetype decimals = t.size() - i - 1;
    if (decimals < 1 || decimals > n) return false;
    for (qsizetype j = i + 1; j < t.size(); ++j)
        if (!digit(t[j])) return false;
    return true;
}

Money TCSH_KPSJ::CellRound(Money amount) { return amount.rounded(2); }

Money TCSH_KPSJ::CellRoundProduct(Money a, Money b) {
    // Both at four decimals: the product has eight. It is taken as an amount of four decimals
    // first, then rounded to the cent, each half away from zero: 1.0001 x 49.60 = 49.604960 is
    // 49.6050 and so 49.61 (rounded once it would be 49.60).
    auto roundTo = [](__int128 v, __int128 step) {
        __int128 q = v / step;
        const __int128 r = v % step;
        if (r * 2 >= step) ++q;
        else if (-r * 2 >= step) --q;
        return q;
    };
    const __int128 product = static_cast<__int128>(a.units) * b.units;
    const __int128 fourDecimals = roundTo(product, Money::Scale);
    return Money::fromUnits(static_cast<qint64>(roundTo(fourDecimals, 100) * 100));
}

Money TCSH_KPSJ::moneyOf(const QString &text) {
    bool ok = false;
    const Money m = Money::fromString(text.trimmed(), &ok);
    return ok ? m : Money{};
}

QString TCSH_KPSJ::blankRule(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

QString TCSH_KPSJ::rowMessage(const pugi::xml_node &main, const QString &suffix) const {
    return QStringLiteral("付款方为\"") + attr(main, "FKFNSRSBH") + QStringLiteral("\",\"") + attr(main, "FKFMC") +
           QStringLiteral("\"") + suffix;
}

void TCSH_KPSJ::GetSQLModuel() {
    const pugi::xml_node root = Document.document_element();
    pugi::xml_node info;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && sameName(c.name(), "InvoiceInfo")) {
            info = c;
            break;
        }
    if (!info) {
        ErrorList << QStringLiteral("外部资料文件中没有InvoiceInfo节点！");
        return;
    }
    const std::vector<pugi::xml_node> mains = descendants(info, "MainRow");
    if (int(mains.size()) > MaxRecords) {
        ErrorList << QStringLiteral("外部资料文件的记录超过%1条，不能导入！").arg(MaxRecords);
        return;
    }
    std::vector<pugi::xml_node> items;
    collect(info, "JSXMRow", items, MaxItemRows);
    collect(info, "DDXMRow", items, MaxItemRows);
    if (int(items.size()) > MaxItemRows) {
        ErrorList << QStringLiteral("外部资料文件的明细超过%1条，不能导入！").arg(MaxItemRows);
        return;
    }
    const QString stamp = ImportTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Records = 0;
    rowOf_.clear();
    for (const pugi::xml_node &m : mains) {
        if (Progress && !Progress(Records, int(mains.size()))) {
            Cancelled = true;
            return;
        }
        // The record's key is drawn only when every record has passed its checks (ExeSQL); until
        // then its statements name the record by its place in the file.
        const int record = Records++;
        Money settleSum, collectedSum;
        queueMainRow(m, record, stamp);
        Money js, dd;
        if (!checkMainRow(m, js, dd)) return;
        if (!queueSettleRows(m, record, stamp, settleSum)) return;
        if (!queueCollectedRows(m, record, stamp, collectedSum)) return;
        if (js != settleSum) ErrorList << rowMessage(m, QStringLiteral("的模板信息结算项目金额小计不等于结算明细项目合计"));
        if (dd != collectedSum) ErrorList << rowMessage(m, QStringLiteral("的模板信息代收代付项目金额小计不等于代收代付明细项目合计"));
    }
}

void TCSH_KPSJ::queue(common::Statement statement, int record) {
    SqlList.push_back(std::move(statement));
    rowOf_.push_back(record);
}

void TCSH_KPSJ::queueMainRow(const pugi::xml_node &m, int record, const QString &stamp) {
    QVariant date;  // NULL when blank
    const QString dlgrq = attr(m, "DLGRQ").trimmed();
    if (!dlgrq.isEmpty()) {
        if (!CheckDateFMT(dlgrq)) ErrorList << rowMessage(m, QStringLiteral("的到离港日期格式不合法！"));
        date = dlgrq;
    }
    const QString bz = attr(m, "BZ").trimmed();
    if (!bz.isEmpty() && !TInvoiceCommonClass::IsMCT_VALID(bz, *Connection))
        ErrorList << rowMessage(m, QStringLiteral("的币种不在限定范围内！"));
    QString remark = attr(m, "REMAKR");
    if (remark.trimmed().isEmpty()) remark = attr(m, "REMARK");

    // Money and rate columns receive the number the file gives (trimmed; the format checks
    // below refuse anything else before the statements run).
    common::Statement main{kMainInsert, {}};
    QVariantMap &p = main.params;
    p[QStringLiteral("CIMI_PAYNAME")] = attr(m, "FKFMC");
    p[QStringLiteral("CIMI_PAYCODE")] = attr(m, "FKFNSRSBH");
    p[QStringLiteral("CIMI_TOTAL")] = attr(m, "JSXMJEXJ").trimmed();
    p[QStringLiteral("CIMI_REPLACETOTAL")] = attr(m, "DDXMJEXJ").trimmed();
    p[QStringLiteral("CIMI_FREIGHTBATCH")] = attr(m, "HANGCI");
    p[QStringLiteral("CIMI_ARRIVELEAVEDATE")] = date;
    p[QStringLiteral("CIMI_BILLNO")] = attr(m, "TDH");
    p[QStringLiteral("CIMI_STARTADDRESS")] = attr(m, "QYD");
    p[QStringLiteral("CIMI_UNLOADADDRESS")] = attr(m, "XHG");
    p[QStringLiteral("CIMI_TARGETADDRESS")] = attr(m, "DDD");
    p[QStringLiteral("CIMI_SUMFORGMONEY")] = attr(m, "HJJE_WBXX").trimmed();
    p[QStringLiteral("CIMI_EXCHANGERATE")] = attr(m, "HL").trimmed();
    p[QStringLiteral("CIMI_SUMRMB")] = attr(m, "HJJE_RMBXX").trimmed();
    p[QStringLiteral("CIMI_MEMO")] = remark;
    p[QStringLiteral("ZBTAX_DATE")] = stamp;
    p[QStringLiteral("CIMI_PAYBANK")] = attr(m, "KHYHMC");
    p[QStringLiteral("CIMI_PAYACCOUNT")] = attr(m, "KHYHZH");
    p[QStringLiteral("CIMI_MONEYTYPE")] = attr(m, "BZ");
    p[QStringLiteral("CIMI_PAYTYPE")] = attr(m, "FKFS");
    p[QStringLiteral("CIMI_HOUSEADDR")] = attr(m, "FWDZ");
    p[QStringLiteral("CIMI_TAXTOTAL")] = blankRule(attr(m, "SKHJ"));
    p[QStringLiteral("CIMI_TAXBIT")] = blankRule(attr(m, "SL"));
    p[QStringLiteral("CIMI_REPRTPNAME")] = attr(m, "DLDWMC");
    p[QStringLiteral("CIMI_REPRTPCODE")] = attr(m, "DKDWSBH");
    p[QStringLiteral("CIMI_REPRTPTYPE")] = attr(m, "CZDWXZ");
    p[QStringLiteral("CIMI_TAXID")] = attr(m, "WSPZBH");
    p[QStringLiteral("CIMI_RECVNAME")] = attr(m, "SKFMC");
    p[QStringLiteral("CIMI_RECVCODE")] = attr(m, "SKFNSRSBH");
    queue(std::move(main), record);
}

bool TCSH_KPSJ::checkMainRow(const pugi::xml_node &m, Money &js, Money &dd) {
    // Checks that end the walk.
    const QString payCode = attr(m, "FKFNSRSBH").trimmed();
    if (attr(m, "FKFMC").trimmed().isEmpty()) {
        ErrorList << QStringLiteral("付款方名称不能为空！");
        return false;
    }
    if (!payCode.isEmpty() && TInvoiceCommonClass::isHasSignQJZF(payCode)) {
        ErrorList << QStringLiteral("付款方纳税人识别号不能含有全角字符！");
        return false;
    }
    if (!payCode.isEmpty() && payCode.size() < 15) {
        ErrorList << QStringLiteral("付款方纳税人识别号应该为15位以上！");
        return false;
    }
    if (!attr(m, "SKHJ").isEmpty() && !CheckFloatFMT(attr(m, "SKHJ"), 2)) {
        ErrorList << QStringLiteral("SKHJ（税款合计）字段格式不正确，应为2位小数！");
        return false;
    }
    if (!attr(m, "SL").isEmpty() && !CheckFloatFMT(attr(m, "SL"), 5)) {
        ErrorList << QStringLiteral("SL（税率）字段格式不正确，应为5位小数！");
        return false;
    }
    if (attr(m, "JSXMJEXJ").trimmed().isEmpty()) ErrorList << rowMessage(m, QStringLiteral("的结算项目金额小计不能为空！"));
    if (attr(m, "HJJE_WBXX").trimmed().isEmpty()) ErrorList << rowMessage(m, QStringLiteral("的合计金额（原始）不能为空！"));
    struct Format {
        const char *attribute;
        int decimals;
        const char *suffix;
    };
    static const Format formats[] = {
        {"JSXMJEXJ", 2, "的JSXMJEXJ（结算项目金额小计）字段数据格式不对，应为2位小数！"},
        {"DDXMJEXJ", 2, "的DDXMJEXJ（代收代付项目金额小计）字段数据格式不对，应为2位小数！"},
        {"HJJE_WBXX", 2, "的HJJE_WBXX（合计金额原始）字段数据格式不对，应为2位小数！"},
        {"HL", 6, "的HL（汇率）字段数据格式不对，应为6位小数！"},
        {"HJJE_RMBXX", 2, "的HJJE_RMBXX（合计金额换算）字段数据格式不对，应为2位小数！"},
    };
    for (const Format &f : formats)
        if (!CheckFloatFMT(attr(m, f.attribute), f.decimals)) {
            ErrorList << rowMessage(m, QString::fromUtf8(f.suffix));
            return false;
        }
    // Amounts out of range (or too long to read) refuse the record before any sum or product.
    for (const char *name : {"HJJE_WBXX", "JSXMJEXJ", "DDXMJEXJ", "HL", "HJJE_RMBXX"}) {
        bool ok = attr(m, name).trimmed().isEmpty();
        if (!ok) Money::fromString(attr(m, name).trimmed(), &ok);
        if (!ok || !inRange(moneyOf(attr(m, name)))) {
            ErrorList << rowMessage(m, kOutOfRange);
            return false;
        }
    }
    const Money wb = moneyOf(attr(m, "HJJE_WBXX")), rmb = moneyOf(attr(m, "HJJE_RMBXX"));
    js = moneyOf(attr(m, "JSXMJEXJ"));
    dd = moneyOf(attr(m, "DDXMJEXJ"));
    const Money hl = moneyOf(attr(m, "HL")).rounded(4);
    Money jsdd = js;
    if (!addInRange(jsdd, dd) || !productInRange(hl, wb)) {
        ErrorList << rowMessage(m, kOutOfRange);
        return false;
    }
    if (jsdd != wb)
        ErrorList << rowMessage(m, QStringLiteral("的外部资料合计金额（原始）不等于结算项目金额小计加上代收代付项目金额小计！"));
    if (CellRoundProduct(hl, wb) != rmb)
        ErrorList << rowMessage(m, QStringLiteral("的外部资料合计金额（换算）不等于合计金额（原始）乘以汇率！"));
    return true;
}

namespace {
// One detail row's quantity and price added to the running sum; false when either is out of range
// or when their product or the sum would leave it.
bool addRowAmount(const pugi::xml_node &row, Money &sum) {
    bool okQuantity = false, okPrice = false;
    const Money quantity = Money::fromString(TCSH_KPSJ::attr(row, "SL").trimmed(), &okQuantity);
    const Money price = Money::fromString(TCSH_KPSJ::attr(row, "DJ").trimmed(), &okPrice);
    if (!okQuantity || !okPrice || !inRange(quantity) || !inRange(price) || !productInRange(quantity, price))
        return false;
    return addInRange(sum, TCSH_KPSJ::CellRoundProduct(quantity, price));
}
}  // namespace

bool TCSH_KPSJ::queueSettleRows(const pugi::xml_node &m, int record, const QString &stamp, Money &settleSum) {
    for (const pugi::xml_node &j : descendants(m, "JSXMRow")) {
        common::Statement item{kItemInsert, {}};
        item.params = {{QStringLiteral("CIMII_FOOTITEM"), attr(j, "JSXM")},
                       {QStringLiteral("CIMII_UNIT"), attr(j, "DW")},
                       {QStringLiteral("CIMII_PRICE"), attr(j, "DJ").trimmed()},
                       {QStringLiteral("CIMII_NUM"), attr(j, "SL").trimmed()},
                       {QStringLiteral("ZBTAX_DATE"), stamp},
                       {QStringLiteral("CIMII_PAYLIMIT"), attr(j, "SFBZ")},
                       {QStringLiteral("CIMII_RECVTIME"), attr(j, "SFSJ")},
                       {QStringLiteral("CIMII_FOOTSUMRMB"), blankRule(attr(j, "JE"))}};
        queue(std::move(item), record);
        if (attr(j, "JSXM").trimmed().isEmpty()) {
            ErrorList << rowMessage(m, QStringLiteral("的结算项目明细中JSXM（结算项目）字段不能为空，请核实模板！"));
            return false;
        }
        if (!CheckFloatFMT(attr(j, "DJ"), 4)) {
            ErrorList << rowMessage(m, QStringLiteral("的结算项目明细中DJ（单价）字段格式不正确，应为4位小数！"));
            return false;
        }
        if (!CheckFloatFMT(attr(j, "SL"), 2)) {
            ErrorList << rowMessage(m, QStringLiteral("的结算项目明细中SL（数量）字段格式不正确，应为2位小数！"));
            return false;
        }
        if (!attr(j, "JE").isEmpty() && !CheckFloatFMT(attr(j, "JE"), 2)) {
            ErrorList << rowMessage(m, QStringLiteral("的结算项目明细中JE（金额）字段格式不正确，应为2位小数！"));
            return false;
        }
        if (!addRowAmount(j, settleSum)) {
            ErrorList << rowMessage(m, kOutOfRange);
            return false;
        }
    }
    return true;
}

bool TCSH_KPSJ::queueCollectedRows(const pugi::xml_node &m, int record, const QString &stamp,
                                   Money &collectedSum) {
    for (const pugi::xml_node &d : descendants(m, "DDXMRow")) {
        common::Statement item{kRepInsert, {}};
        item.params = {{QStringLiteral("CIMIR_REPITEM"), attr(d, "DDXM")},
                       {QStringLiteral("CIMIR_UNIT"), attr(d, "DW")},
                       {QStringLiteral("CIMIR_PRICE"), attr(d, "DJ").trimmed()},
                       {QStringLiteral("CIMIR_NUM"), attr(d, "SL").trimmed()},
                       {QStringLiteral("ZBTAX_DATE"), stamp}};
        queue(std::move(item), record);
        if (attr(d, "DDXM").trimmed().isEmpty()) {
            ErrorList << rowMessage(m, QStringLiteral("的代收代付项目明细中DDXM（代收代付项目）字段不能为空，请核实模板！"));
            return false;
        }
        if (!CheckFloatFMT(attr(d, "DJ"), 4)) {
            ErrorList << rowMessage(m, QStringLiteral("的代收代付项目明细中DJ（单价）字段格式不正确，应为4位小数！"));
            return false;
        }
        if (!CheckFloatFMT(attr(d, "SL"), 2)) {
            ErrorList << rowMessage(m, QStringLiteral("的代收代付项目明细中SL（数量）字段格式不正确，应为2位小数！"));
            return false;
        }
        if (!addRowAmount(d, collectedSum)) {
            ErrorList << rowMessage(m, kOutOfRange);
            return false;
        }
    }
    return true;
}

bool TCSH_KPSJ::ExeSQL() {
    if (SqlList.empty()) return true;
    try {
        // Every record passed its checks: the keys are drawn now, all in one step of the counter
        // and committed on their own, so that a failure of the inserts below does not give them
        // back (a key once drawn is never drawn again).
        const QStringList keys = TInvoiceCommonClass::fGetKey_IDs(*Connection, QStringLiteral("CIMI_FILECODE"), Records);
        db::Transaction t(*Connection);
        // One prepared statement for each of the three inserts.
        std::map<QString, std::unique_ptr<db::Query>> prepared;
        for (size_t i = 0; i < SqlList.size(); ++i) {
            const common::Statement &s = SqlList[i];
            std::unique_ptr<db::Query> &q = prepared[s.sql];
            if (!q) q = std::make_unique<db::Query>(*Connection, s.sql);
            common::bindAll(*q, s.params);
            q->bind(QStringLiteral("CIMI_FILECODE"), keys.at(rowOf_[i]));
            q->exec();
            if (Progress && (i + 1) % 256 == 0) Progress(int(i + 1), int(SqlList.size()));
        }
        t.commit();
        return true;
    } catch (const db::Error &) {
        ui::dialogs().showMessage(QStringLiteral("导入数据异常！"));
        return false;
    }
}

// ---------------------------------------------------------------- Tfm_ErrPage

Tfm_ErrPage::Tfm_ErrPage(QWidget *owner) : ui::FormDialog(owner) {
    ui::keepsNoInput(this, "shows the errors an import found");
    setWindowTitle(QStringLiteral("模板导入错误"));
    resize(471, 243);
    auto *layout = new QVBoxLayout(this);
    lbErr = new QPlainTextEdit(this);
    lbErr->setReadOnly(true);
    lbErr->setStyleSheet(QStringLiteral("color: blue; font-family: '宋体'; font-size: 13px;"));
    layout->addWidget(lbErr, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    connect(btnCancel, &QPushButton::clicked, this, &Tfm_ErrPage::btnCancelClick);
}

// ---------------------------------------------------------------- Tfm_CSH_KPSJ

Tfm_CSH_KPSJ::Tfm_CSH_KPSJ(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    ui::keepsNoInput(this, "one step: imports the file it names; nothing typed is kept");
    setWindowTitle(QStringLiteral("外部资料信息导入"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("文件路径："), this));
    edtPath = new QLineEdit(this);
    edtPath->setMinimumWidth(360);
    row->addWidget(edtPath, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSelectPath = new QPushButton(QStringLiteral("选择文件(&O)"), this);
    btnImp = new QPushButton(QStringLiteral("导入(&I)"), this);
    btnCancel = new QPushButton(QStringLiteral("退出(&E)"), this);
    buttons->addWidget(btnSelectPath);
    buttons->addWidget(btnImp);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSelectPath, &QPushButton::clicked, this, &Tfm_CSH_KPSJ::btnSelectPathClick);
    connect(btnImp, &QPushButton::clicked, this, &Tfm_CSH_KPSJ::btnImpClick);
    connect(btnCancel, &QPushButton::clicked, this, &Tfm_CSH_KPSJ::btnCancelClick);
    auto shortcut = [this](QKeyCombination keys, void (Tfm_CSH_KPSJ::*slot)()) {
        auto *a = new QAction(this);
        a->setShortcut(QKeySequence(keys));
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    shortcut(Qt::CTRL | Qt::Key_I, &Tfm_CSH_KPSJ::btnImpClick);
    shortcut(Qt::CTRL | Qt::Key_E, &Tfm_CSH_KPSJ::btnCancelClick);
    shortcut(Qt::CTRL | Qt::Key_O, &Tfm_CSH_KPSJ::btnSelectPathClick);
}

void Tfm_CSH_KPSJ::btnSelectPathClick() {
    const QString file =
        ui::dialogs().openFileName(QStringLiteral("选择文件"), QString(), QStringLiteral("Xml files (*.xml *.XML)"));
    if (!file.isEmpty()) edtPath->setText(file);
}

bool Tfm_CSH_KPSJ::DelDirectory(const QString &path) {
    QDir dir(path);
    return !dir.exists() || dir.removeRecursively();
}

void Tfm_CSH_KPSJ::btnImpClick() {
    auto warn = [](const QString &text) { ui::dialogs().warn(text); };
    const QString path = edtPath->text().trimmed();
    if (path.isEmpty()) return warn(QStringLiteral("请选择您要导入的文件"));
    // Existence on the path as typed (file names are case-sensitive here); the name rules on the
    // upper-cased path.
    const QFileInfo info(path);
    if (!info.isFile()) return warn(QStringLiteral("文件路径不存在"));
    const QString upper = path.toUpper();
    if (!upper.contains(QLatin1String(".XML")) || !upper.contains(QLatin1String("_KPSJ")))
        return warn(QStringLiteral("文件格式不正确"));
    const QString name = info.fileName().toUpper();
    const QString id = name.left(8);
    if (!InvoiceTrans || id != InvoiceTrans->RTP_ID.toUpper())
        return warn(QStringLiteral("不是本企业的外部资料导入文件！"));

    // A file beyond the bound is refused before a byte of it is read or copied.
    if (info.size() > TCSH_KPSJ::MaxFileBytes)
        return warn(gbk::fileTooLargeMessage(name, TCSH_KPSJ::MaxFileBytes));

    // The progress shows at once, before the file is copied, and counts the reading, the checks
    // and the writing. Up to the writing it can be cancelled: nothing is written until every check
    // passed. The writing is one transaction and runs to its end.
    QProgressDialog progress(QStringLiteral("正在读取外部资料..."), QStringLiteral("取消"), 0, 0, this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.show();
    QCoreApplication::processEvents();

    // The file is read from a copy in a private temporary folder, removed afterwards.
    const QString work = makeTempSubdir(QStringLiteral("ExtTmp"));
    const QString copy = work + QLatin1Char('/') + name;
    if (work.isEmpty() || TInvoiceCommonClass::PCopyFile(path, copy, TCSH_KPSJ::MaxFileBytes) != 1) {
        progress.reset();
        DelDirectory(work);
        return warn(QStringLiteral("初始化文件错误!"));
    }
    bool imported = false;
    try {
        TCSH_KPSJ reader(copy, id, InvoiceTrans->Connection());
        bool writing = false;
        reader.Progress = [&](int done, int total) {
            if (progress.maximum() != total) progress.setMaximum(total);
            progress.setValue(done);
            QCoreApplication::processEvents();
            return writing || !progress.wasCanceled();
        };
        if (reader.LoadFromFile() && !progress.wasCanceled()) {
            progress.setLabelText(QStringLiteral("正在检查外部资料..."));
            reader.GetSQLModuel();
        }
        if (reader.Cancelled || progress.wasCanceled()) {
            // Cancelled while reading or checking: nothing was written.
        } else if (!reader.ErrorList.isEmpty()) {
            progress.reset();
            Tfm_ErrPage page(this);
            page.lbErr->setPlainText(reader.ErrorList.join(QLatin1Char('\n')));
            page.exec();
        } else {
            writing = true;
            progress.setLabelText(QStringLiteral("正在导入外部资料..."));
            progress.setCancelButton(nullptr);
            imported = reader.ExeSQL();
        }
    } catch (const db::Error &) {
        // A check's lookup failed: nothing was written.
        ui::dialogs().showMessage(QStringLiteral("导入数据异常！"));
    }
    progress.reset();
    DelDirectory(work);
    if (!imported) return;
    warn(QStringLiteral("导入成功"));
    accept();
}

}  // namespace qx::invoice
