/*
 * Loads XML import files into pugixml documents and provides small helpers for reading them. A
 * file is read under the configured size limit, cut at its first NUL, and converted from
 * GBK-family text to UTF-8 when its declaration names such an encoding; then it is parsed. Errors
 * are reported as user-facing text through an optional pointer. The lookup helpers find a child by
 * name without regard to case, or collect every descendant with a given name. The value helpers
 * trim attribute text and validate it into zero-padded digit strings, doubles or formatted dates,
 * and they accept blank text as a valid null.
 */
#include "import/InvoiceDataInitXml.h"
#include "qx/FileUtil.h"

#include "qx/Gbk.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/ExchangePackaging.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <cstring>

namespace qx::common::datainit {

namespace {
// The encoding named in the XML declaration, upper-cased; empty when there is none.
QByteArray declaredEncoding(const QByteArray &bytes) {
    // A declaration is only recognised at the very start of the buffer, so a leading BOM or
    // whitespace yields empty and leaves detection to pugixml.
    if (!bytes.startsWith("<?xml")) return {};
    const int end = bytes.indexOf("?>");
    if (end < 0) return {};
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Only the text before "?>" is searched, so an encoding= appearing in the content is ignored.
    const auto m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(1).trimmed().toUpper().toLatin1() : QByteArray();
}
}  // namespace

bool loadXmlBytes(QByteArray bytes, pugi::xml_document &doc, QString *error) {
    doc.reset();
    // The file is read as text: a NUL byte ends it.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    pugi::xml_encoding enc = pugi::encoding_auto;
    const QByteArray declared = declaredEncoding(bytes);
    if (declared == "GBK" || declared == "GB2312" || declared == "GB18030" || declared == "CP936") {
        // The decoded text is parsed as UTF-8 by forcing enc, so the GBK name still in the
        // declaration does not affect parsing.
        bytes = gbk::decode(bytes).toUtf8();
        enc = pugi::encoding_utf8;
    }
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                                     pugi::parse_default, enc);
    if (!r) {
        if (error) *error = QStringLiteral("XML格式错误(%1)").arg(QString::fromLatin1(r.description()));
        // On a parse failure the tree is cleared so callers never see a partial document.
        doc.reset();
        return false;
    }
    if (!doc.document_element()) {
        if (error) *error = QStringLiteral("XML文件没有内容");
        return false;
    }
    return true;
}

bool loadXmlFile(const QString &path, pugi::xml_document &doc, QString *error) {
    QByteArray bytes;
    if (!readFile(path, UnpackLimits::fromSettings().maxTotalBytes, bytes)) {
        doc.reset();
        if (error) *error = withCause(QStringLiteral("文件不能读取"), lastWriteCause());
        return false;
    }
    return loadXmlBytes(bytes, doc, error);
}

pugi::xml_node childNoCase(const pugi::xml_node &parent, const char *name) {
    if (!parent) return {};
    const size_t n = std::strlen(name);
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const char *cn = c.name();
        // Comparing lengths first keeps the loop inside both strings.
        if (std::strlen(cn) != n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            char a = cn[i], b = name[i];
            // Only ASCII letters are folded, so "invoice" matches "INVOICE" but non-ASCII names
            // must match byte for byte.
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
            same = a == b;
        }
        if (same) return c;
    }
    return {};
}

std::vector<pugi::xml_node> descendants(const pugi::xml_node &parent, const char *name) {
    std::vector<pugi::xml_node> out;
    if (!parent) return out;
    // Depth-first in document order, without recursion (files may be large).
    pugi::xml_node cur = parent.first_child();
    while (cur) {
        if (cur.type() == pugi::node_element && std::strcmp(cur.name(), name) == 0) out.push_back(cur);
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (cur && cur != parent && !cur.next_sibling()) cur = cur.parent();
        if (!cur || cur == parent) break;
        cur = cur.next_sibling();
    }
    return out;
}

QString attr(const pugi::xml_node &node, const char *name) {
    const pugi::xml_attribute a = node.attribute(name);
    return a ? QString::fromUtf8(a.value()) : QString();
}

bool hasAttr(const pugi::xml_node &node, const char *name) { return static_cast<bool>(node.attribute(name)); }

bool normaliseNumber(const QString &text, int width, int maxDigits, QString &out) {
    const QString t = text.trimmed();
    // The 18-character cap keeps toLongLong within qint64, and the digit-only check rejects signs
    // and decimals.
    if (t.isEmpty() || t.size() > 18) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    const qint64 v = t.toLongLong();
    // Leading zeros are dropped before the length check: " 0042 " with width 8 and maxDigits 4
    // becomes "42", then "00000042".
    QString s = QString::number(v);
    if (s.size() > maxDigits) return false;
    out = s.rightJustified(width, QLatin1Char('0'));
    return true;
}

bool numberValue(const QString &text, QVariant &out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = QVariant();
        return true;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool dateValue(const QString &text, QVariant &out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = QVariant();
        return true;
    }
    const QDateTime dt = TInvoiceCommonClass::StrToDateTimeX(t);
    if (!dt.isValid()) return false;
    // The time is kept when the text has a colon or is 14 characters long; otherwise only the date
    // is written.
    const bool withTime = t.contains(QLatin1Char(':')) || t.size() == 14;
    out = dt.toString(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    return true;
}

void pauseMs(int ms) {
    // This blocks the calling thread; zero or a negative value returns at once.
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace qx::common::datainit
