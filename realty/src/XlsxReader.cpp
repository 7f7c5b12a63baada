#include "qx/realty/XlsxReader.h"
#include "qx/FileUtil.h"

#include "qx/Settings.h"
#include "qx/Zip.h"

#include <QFile>

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <limits>

namespace qx::realty {
namespace {

const char kLegacySignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

bool parse(const QByteArray &data, pugi::xml_document &doc) {
    return bool(doc.load_buffer(data.constData(), size_t(data.size()), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                pugi::encoding_auto));
}

// At most how many elements a part can hold: every element starts with a "<" that no "/" follows
// (end tags, and the few comments and declarations, only make the count larger). Counted on the
// bytes, before a document of them is built.
qint64 elementBound(const QByteArray &data) {
    qint64 n = 0;
    const char *p = data.constData(), *end = p + data.size();
    while ((p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)))) != nullptr) {
        ++p;
        if (p == end || *p != '/') ++n;
    }
    return n;
}

// The members of one archive read against one budget of unpacked bytes.
class Archive {
public:
    Archive(const XlsxLimits &limits) : budget_(limits.maxUnpackedBytes), maxElements_(limits.maxElements) {}

    XlsxStatus open(const QString &path, int maxEntries, QString *why) {
        if (!reader_.openFile(path, why)) return XlsxStatus::Damaged;
        const qint64 n = reader_.count();
        if (n > maxEntries) {
            if (why) *why = QStringLiteral("the archive holds %1 members").arg(n);
            return XlsxStatus::TooLarge;
        }
        for (qint64 i = 0; i < n; ++i) {
            zip::Reader::Member m;
            if (reader_.member(i, m, zip::Names::Guess) && !m.isFolder) index_[m.name.toLower()] = {i, m.size};
        }
        return XlsxStatus::Ok;
    }
    bool has(const QString &name) const { return index_.count(name.toLower()) > 0; }
    // The member's bytes; TooLarge when the budget runs out, Damaged when it cannot be read.
    XlsxStatus read(const QString &name, QByteArray &out, QString *why) {
        const auto it = index_.find(name.toLower());
        if (it == index_.end()) {
            if (why) *why = QStringLiteral("no member %1").arg(name);
            return XlsxStatus::Damaged;
        }
        if (it->second.second > budget_) {
            if (why) *why = QStringLiteral("%1 unpacks beyond the limit").arg(name);
            return XlsxStatus::TooLarge;
        }
        QString reason;
        const qint64 got = reader_.read(it->second.first, &out, budget_, &reason);
        if (got < 0) {
            if (why) *why = reason;
            // A member that passes the budget (its header may lie) is the archive's size, not damage.
            return reason.contains(QLatin1String("limit"), Qt::CaseInsensitive) ? XlsxStatus::TooLarge
                                                                                : XlsxStatus::Damaged;
        }
        budget_ -= got;
        return XlsxStatus::Ok;
    }
    // The member read and parsed as XML: TooLarge beyond the bytes or the elements allowed,
    // Damaged when missing or not XML.
    XlsxStatus readXml(const QString &name, pugi::xml_document &doc, QString *why) {
        QByteArray data;
        if (XlsxStatus s = read(name, data, why); s != XlsxStatus::Ok) return s;
        if (const qint64 n = elementBound(data); n > maxElements_) {
            if (why) *why = QStringLiteral("%1 holds up to %2 elements").arg(name).arg(n);
            return XlsxStatus::TooLarge;
        }
        if (!parse(data, doc)) {
            if (why) *why = QStringLiteral("%1 is not XML").arg(name);
            return XlsxStatus::Damaged;
        }
        return XlsxStatus::Ok;
    }

private:
    zip::Reader reader_;
    std::map<QString, std::pair<qint64, qint64>> index_;  // member index, declared size
    qint64 budget_;
    qint64 maxElements_;
};

// The local name of an element ("x:sheet" -> "sheet"): some writers prefix the main namespace.
const char *local(pugi::xml_node n) {
    const char *name = n.name();
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child(pugi::xml_node n, const char *name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(local(c), name) == 0) return c;
    return {};
}

template <class F>
void each(pugi::xml_node n, const char *name, F f) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(local(c), name) == 0) f(c);
}

// The attribute whose local name is `name` ("r:id" and "id" both match "id" when asked so).
QString attr(pugi::xml_node n, const char *name) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char *an = a.name();
        const char *colon = std::strrchr(an, ':');
        if (std::strcmp(colon ? colon + 1 : an, name) == 0) return QString::fromUtf8(a.value());
    }
    return {};
}

// The text of a string item: its own <t>, or its runs' <t> joined (phonetic runs left out).
QString stringItem(pugi::xml_node si) {
    QString out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (std::strcmp(local(c), "t") == 0) out += QString::fromUtf8(c.text().get());
        else if (std::strcmp(local(c), "r") == 0) out += QString::fromUtf8(child(c, "t").text().get());
    }
    return out;
}

// "AB12" -> column 28, row 12; false for a malformed reference.
bool cellRef(const QString &ref, int &column, int &row) {
    int i = 0;
    column = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (column > 16384) return false;
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    return ok && row >= 1;
}

// The path of a relationship target relative to the folder of the part that names it.
QString resolve(const QString &folder, QString target) {
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
        } else if (p != QLatin1String(".")) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

XlsxStatus fail(XlsxStatus s, QString *why, const QString &text) {
    if (why && why->isEmpty()) *why = text;
    return s;
}

// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" for the
// package's own, "_rels/.rels").
QString relsPartOf(const QString &part) {
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    return folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString folderOf(const QString &part) {
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships of `part` as (id, type, resolved target); empty when it has none.
struct Relationship {
    QString id, type, target;
};
XlsxStatus relationships(Archive &zip, const QString &part, std::vector<Relationship> &out, QString *why) {
    out.clear();
    const QString rels = relsPartOf(part);
    if (!zip.has(rels)) return XlsxStatus::Ok;
    pugi::xml_document doc;
    if (XlsxStatus s = zip.readXml(rels, doc, why); s != XlsxStatus::Ok) return s;
    each(doc.document_element(), "Relationship", [&](pugi::xml_node r) {
        if (attr(r, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0) return;
        out.push_back({attr(r, "Id"), attr(r, "Type"), resolve(folderOf(part), attr(r, "Target"))});
    });
    return XlsxStatus::Ok;
}

// The first relationship whose type ends in `/kind` (the transitional and strict namespaces differ
// only before it).
QString targetOfType(const std::vector<Relationship> &rels, const QString &kind) {
    for (const Relationship &r : rels)
        if (r.type.endsWith(QLatin1Char('/') + kind)) return r.target;
    return {};
}

}  // namespace

XlsxLimits XlsxLimits::fromSettings() {
    XlsxLimits l;
    const QString s = QStringLiteral("Excel");
    l.maxEntries = Settings::intValue(s, QStringLiteral("MaxEntries"), l.maxEntries);
    bool ok = false;
    const qint64 bytes = Settings::value(s, QStringLiteral("MaxUnpackedBytes")).toLongLong(&ok);
    if (ok && bytes > 0) l.maxUnpackedBytes = bytes;
    l.maxRows = Settings::intValue(s, QStringLiteral("MaxRows"), l.maxRows);
    l.maxColumns = Settings::intValue(s, QStringLiteral("MaxColumns"), l.maxColumns);
    const qint64 elements = Settings::value(s, QStringLiteral("MaxElements")).toLongLong(&ok);
    if (ok && elements > 0) l.maxElements = elements;
    return l;
}

QString XlsxSheet::text(int row, int column) const {
    const auto it = cells_.find({row, column});
    return it == cells_.end() ? QString() : it->second;
}

void XlsxSheet::set(int row, int column, const QString &text) { cells_[{row, column}] = text; }

QString xlsxNumberText(const QString &raw) {
    bool ok = false;
    const double d = raw.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return raw;
    if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

XlsxStatus readFirstSheet(const QString &path, XlsxSheet &out, const XlsxLimits &limits, QString *why) {
    out = XlsxSheet();
    FileReader file(path);
    if (!file.open())
        return fail(lastWriteCause() == WriteCause::NoFile ? XlsxStatus::Missing : XlsxStatus::Unreadable, why,
                    QStringLiteral("cannot open the file"));
    char signature[8] = {};
    const qint64 got = file.read(signature, 8);
    if (got < 0) return fail(XlsxStatus::Unreadable, why, QStringLiteral("cannot read the file"));
    const QByteArray head(signature, int(got));
    if (head == QByteArray(kLegacySignature, 8)) return fail(XlsxStatus::LegacyXls, why, QStringLiteral("a legacy .xls workbook"));

    Archive zip(limits);
    if (XlsxStatus s = zip.open(path, limits.maxEntries, why); s != XlsxStatus::Ok) return s;
    // The main part: the package's officeDocument relationship names it (a package without its
    // relationships part is read from the usual name).
    std::vector<Relationship> rels;
    if (XlsxStatus s = relationships(zip, QString(), rels, why); s != XlsxStatus::Ok) return s;
    QString workbookPart = targetOfType(rels, QStringLiteral("officeDocument"));
    if (workbookPart.isEmpty() && rels.empty()) workbookPart = QStringLiteral("xl/workbook.xml");
    if (!zip.has(workbookPart)) return fail(XlsxStatus::Damaged, why, QStringLiteral("no workbook part"));

    // The first sheet of the workbook and where its part lies.
    pugi::xml_document workbook;
    if (XlsxStatus s = zip.readXml(workbookPart, workbook, why); s != XlsxStatus::Ok) return s;
    pugi::xml_node firstSheet = child(child(workbook.document_element(), "sheets"), "sheet");
    if (!firstSheet) return fail(XlsxStatus::NoSheet, why, QStringLiteral("the workbook lists no sheet"));
    out.name = attr(firstSheet, "name");
    const QString relId = attr(firstSheet, "id");

    if (XlsxStatus s = relationships(zip, workbookPart, rels, why); s != XlsxStatus::Ok) return s;
    QString sheetPart;
    for (const Relationship &r : rels)
        if (sheetPart.isEmpty() && r.id == relId) sheetPart = r.target;
    if (sheetPart.isEmpty() || !zip.has(sheetPart))
        return fail(XlsxStatus::NoSheet, why, QStringLiteral("the first sheet's part is missing"));

    // Shared strings, when the workbook has them.
    std::vector<QString> shared;
    const QString sharedPart = targetOfType(rels, QStringLiteral("sharedStrings"));
    if (!sharedPart.isEmpty() && zip.has(sharedPart)) {
        pugi::xml_document sst;
        if (XlsxStatus s = zip.readXml(sharedPart, sst, why); s != XlsxStatus::Ok) return s;
        each(sst.document_element(), "si", [&](pugi::xml_node si) { shared.push_back(stringItem(si)); });
    }

    pugi::xml_document sheet;
    if (XlsxStatus s = zip.readXml(sheetPart, sheet, why); s != XlsxStatus::Ok) return s;

    XlsxStatus status = XlsxStatus::Ok;
    int lastRow = 0;
    for (pugi::xml_node row = child(child(sheet.document_element(), "sheetData"), "row"); row && status == XlsxStatus::Ok;
         row = row.next_sibling()) {
        if (row.type() != pugi::node_element || std::strcmp(local(row), "row") != 0) continue;
        bool ok = false;
        int r = attr(row, "r").toInt(&ok);
        if (!ok || r < 1) {
            // The row after the last: a last row at the largest number has none.
            if (lastRow == std::numeric_limits<int>::max()) {
                status = fail(XlsxStatus::TooManyRows, why, QStringLiteral("a row after row %1").arg(lastRow));
                break;
            }
            r = lastRow + 1;
        }
        lastRow = r;
        int lastColumn = 0;
        each(row, "c", [&](pugi::xml_node c) {
            if (status != XlsxStatus::Ok) return;
            int column = lastColumn + 1, cellRow = r;
            const QString ref = attr(c, "r");
            if (!ref.isEmpty() && !cellRef(ref, column, cellRow)) {
                status = fail(XlsxStatus::Damaged, why, QStringLiteral("a malformed cell reference %1").arg(ref));
                return;
            }
            lastColumn = std::min(column, 16384);
            const QString type = attr(c, "t");
            const QString v = QString::fromUtf8(child(c, "v").text().get());
            QString text;
            if (type == QLatin1String("s")) {
                bool isIndex = false;
                const qlonglong i = v.toLongLong(&isIndex);
                if (!isIndex || i < 0 || i >= qlonglong(shared.size())) {
                    status = fail(XlsxStatus::Damaged, why, QStringLiteral("a shared string index out of range"));
                    return;
                }
                text = shared[size_t(i)];
            } else if (type == QLatin1String("inlineStr")) {
                text = stringItem(child(c, "is"));
            } else if (type == QLatin1String("b")) {
                text = v.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = v;  // a formula's cached text, or an error value such as #N/A
            } else {
                text = v.isEmpty() ? QString() : xlsxNumberText(v);
            }
            if (text.isEmpty()) return;
            if (cellRow > limits.maxRows) {
                status = fail(XlsxStatus::TooManyRows, why, QStringLiteral("a value in row %1").arg(cellRow));
                return;
            }
            if (column > limits.maxColumns) {
                status = fail(XlsxStatus::TooManyColumns, why, QStringLiteral("a value in column %1").arg(column));
                return;
            }
            out.set(cellRow, column, text);
            out.rows = std::max(out.rows, cellRow);
            out.columns = std::max(out.columns, column);
        });
    }
    if (status != XlsxStatus::Ok) {
        const QString name = out.name;
        out = XlsxSheet();
        out.name = name;
    }
    return status;
}

}  // namespace qx::realty
