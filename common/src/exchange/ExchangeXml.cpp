/*
 * Wraps a pugixml document, plus a separate scratch document for nodes made before they are
 * attached. It reads XML from text, bytes or files (decoding UTF-8 or GBK) and always writes GBK
 * bytes. The report classes use its envelope-part getters and setters. For declaration documents
 * it provides path lookup, tree and sheet views of the head, XSD length-restriction lookup with a
 * fallback to a second schema, and buildByPath, which grows a document from slash paths.
 * buildByPath starts a new repeated record when every existing record already holds the field, and
 * grouped tables do the same for nested groups of particular document kinds.
 */
#include "qx/common/ExchangeXml.h"
#include "qx/FileUtil.h"

#include "qx/Gbk.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/ExchangePackaging.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <QSet>

#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace qx::common {
namespace {

QByteArray u8(const QString &s) { return s.toUtf8(); }
// Values coming back from pugixml are UTF-8, so they are turned into QString here.
QString qs(const char *s) { return QString::fromUtf8(s); }

bool isElement(TZbTaxXml::Node n) { return n.type() == pugi::node_element; }

// Only element children count, so an element that holds text alone is a leaf.
bool hasElementChildren(TZbTaxXml::Node n) {
    for (auto c = n.first_child(); c; c = c.next_sibling())
        if (isElement(c)) return true;
    return false;
}

// The segments of a path, one leading "/" dropped.
QStringList segments(QString path) {
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return path.split(QLatin1Char('/'));
}

// Saved raw, without indentation, as UTF-8 and then turned into a QString; WriteToBytes re-encodes
// the result to GBK.
QString serialize(const pugi::xml_document &doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

// The encoding named in the XML declaration at the start of the bytes, lower case; empty when none.
QByteArray declaredEncoding(const QByteArray &bytes) {
    if (!bytes.startsWith("<?xml")) return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0) return {};
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const auto m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(1).toLower().toLatin1() : QByteArray();
}

// The version and envelope accessors throw through this when no root exists, rather than returning
// null nodes.
void requireRoot(const pugi::xml_document &doc) {
    if (!doc.document_element()) throw std::runtime_error("the XML document has no root element");
}

}  // namespace

TZbTaxXml::TZbTaxXml() = default;
TZbTaxXml::~TZbTaxXml() = default;

// ---- Document -------------------------------------------------------------------------------

void TZbTaxXml::Clear() {
    // Nodes returned earlier by CreateNode are invalid after this.
    doc_.reset();
    loose_.reset();
}

// The text is parsed as UTF-8 whatever its declaration says, and the declaration is kept. A parse
// without a root element counts as a failure and leaves the document empty.
bool TZbTaxXml::ReadFromStr(const QString &text) {
    Clear();
    const QByteArray bytes = u8(text);
    const pugi::xml_parse_result r =
        doc_.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_declaration,
                         pugi::encoding_utf8);
    if (!r || !doc_.document_element()) {
        doc_.reset();
        return false;
    }
    return true;
}

// A UTF-8 BOM is stripped and decoded as UTF-8, and a declared utf-8 or utf8 is decoded as UTF-8.
// Anything else, including no declaration or another named encoding, is decoded as GBK.
QString DecodeXmlBytes(const QByteArray &bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    const QByteArray enc = declaredEncoding(bytes);
    if (enc == "utf-8" || enc == "utf8") return QString::fromUtf8(bytes);
    return qx::gbk::decode(bytes);
}

bool TZbTaxXml::ReadFromBytes(const QByteArray &bytes) { return ReadFromStr(DecodeXmlBytes(bytes)); }

QString TZbTaxXml::WriteToStr() const { return serialize(doc_); }

// The output is always GBK, even for a document that was read as UTF-8.
QByteArray TZbTaxXml::WriteToBytes() const { return qx::gbk::encode(WriteToStr()); }

// The previous document is discarded. Every new document declares GBK, which matches what
// WriteToBytes produces.
TZbTaxXml::Node TZbTaxXml::NewDocument(const QString &rootName) {
    Clear();
    auto decl = doc_.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "GBK";
    return doc_.append_child(u8(rootName).constData());
}

TZbTaxXml::Node TZbTaxXml::getRootNode() const { return doc_.document_element(); }

// The root element and its attributes stay in place; only its children go.
void TZbTaxXml::ClearRoot() {
    Node root = getRootNode();
    if (!root) return;
    while (root.first_child()) root.remove_child(root.first_child());
}

// The read is capped at the unpacking limit's maxTotalBytes from settings. Everything from the
// first NUL byte on is dropped before decoding.
bool TZbTaxXml::LoadFromFile(const QString &path) {
    if (!QFileInfo(path).isFile()) return false;
    QByteArray bytes;
    if (!readFile(path, UnpackLimits::fromSettings().maxTotalBytes, bytes)) return false;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return ReadFromBytes(bytes);
}

// An existing file is removed first. NewOnly then makes the open fail if the file has reappeared,
// and a short write or a failed flush returns false.
bool TZbTaxXml::SaveToFile(const QString &path) const {
    if (QFileInfo::exists(path) && !QFile::remove(path)) return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const QByteArray bytes = WriteToBytes();
    return f.write(bytes) == bytes.size() && f.flush();
}

// The node lives in the scratch document until AttachNode copies it into place.
TZbTaxXml::Node TZbTaxXml::CreateNode(const QString &name) { return loose_.append_child(u8(name).constData()); }

// The returned node is the copy inside parent. The original is removed from the scratch document,
// which works only for a direct child of it; after that the caller's handle is no longer valid.
TZbTaxXml::Node TZbTaxXml::AttachNode(Node parent, Node node) {
    if (!parent || !node) return {};
    Node attached = parent.append_copy(node);
    // A node made by CreateNode now lives in the document only.
    if (node.root() == loose_.root()) loose_.remove_child(node);
    return attached;
}

// Throws when the document has no root; otherwise it creates the version attribute if needed and
// sets it.
void TZbTaxXml::SetVersion(const QString &text) {
    requireRoot(doc_);
    Node root = getRootNode();
    pugi::xml_attribute a = root.attribute("version");
    if (!a) a = root.append_attribute("version");
    a.set_value(u8(text).constData());
}

QString TZbTaxXml::GetVersion() const {
    requireRoot(doc_);
    return qs(getRootNode().attribute("version").value());
}

// ---- Elements -------------------------------------------------------------------------------

QString TZbTaxXml::nodeName(Node node) { return qs(node.name()); }

// Text and CDATA nodes give their own value. An element gives the text of its first text child, so
// nested element content is not included.
QString TZbTaxXml::nodeText(Node node) {
    if (!node) return {};
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return qs(node.value());
    return qs(node.text().get());
}

// Zero-based among children with that exact name; a negative index or one past the last gives a
// null node.
TZbTaxXml::Node TZbTaxXml::GetNodeItem(Node node, const QString &name, int index) {
    if (index < 0) return {};
    const QByteArray n = u8(name);
    for (Node c = node.child(n.constData()); c; c = c.next_sibling(n.constData()))
        if (index-- == 0) return c;
    return {};
}

// The text is trimmed; a missing child gives an empty string.
QString TZbTaxXml::getOnlyNodeText(Node node, const QString &name) {
    const Node c = node.child(u8(name).constData());
    return c ? nodeText(c).trimmed() : QString();
}

// Same as getOnlyNodeText, except that a missing child reads as "0.00".
QString TZbTaxXml::getOnlyNodeCurrText(Node node, const QString &name) {
    const Node c = node.child(u8(name).constData());
    return c ? nodeText(c).trimmed() : QStringLiteral("0.00");
}

// Relative to node, with one leading "/" ignored. Every match at each level is expanded in
// document order: "a/b" under two a elements that each have one b returns both b nodes.
TZbTaxXml::NodeList TZbTaxXml::FindNodeByPath(Node node, const QString &path) {
    NodeList out;
    if (!node) return out;
    QString p = path;
    if (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    const qsizetype slash = p.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        const QByteArray n = u8(p);
        for (Node c = node.child(n.constData()); c; c = c.next_sibling(n.constData())) out.push_back(c);
        return out;
    }
    const QByteArray first = u8(p.left(slash));
    const QString rest = p.mid(slash + 1);
    for (Node c = node.child(first.constData()); c; c = c.next_sibling(first.constData())) {
        NodeList sub = FindNodeByPath(c, rest);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

// The path must contain "/" plus the root's name, and only what follows its first occurrence is
// looked up below the root. With root taxML, "/taxML/body/x" looks up "body/x". A root with no
// children gives an empty string.
QString TZbTaxXml::FindNodeTextByPath(const QString &path) const {
    const Node root = getRootNode();
    if (!root || !root.first_child()) return {};
    const QString head = QLatin1Char('/') + nodeName(root);
    const qsizetype at = path.indexOf(head);
    if (at < 0) return {};
    const NodeList found = FindNodeByPath(root, path.mid(at + head.size()));
    return found.empty() ? QString() : nodeText(found.front());
}

// An empty text leaves the element without a text node, which writes as an empty element.
TZbTaxXml::Node TZbTaxXml::AddTextChild(Node parent, const QString &name, const QString &text) {
    Node c = parent.append_child(u8(name).constData());
    if (!text.isEmpty()) c.text().set(u8(text).constData());
    return c;
}

// ---- Envelope parts -------------------------------------------------------------------------

TZbTaxXml::Node TZbTaxXml::envelopePart(const char *name) const {
    requireRoot(doc_);
    return getRootNode().child(name);
}

// Any existing part of that name is removed, and a copy of node is appended at the end, so the
// part's position among the root's children can change.
TZbTaxXml::Node TZbTaxXml::setEnvelopePart(const char *name, Node node) {
    requireRoot(doc_);
    Node root = getRootNode();
    if (Node old = root.child(name)) root.remove_child(old);
    return AttachNode(root, node);
}

TZbTaxXml::Node TZbTaxXml::GetIdentityNode() const { return envelopePart("identity"); }
TZbTaxXml::Node TZbTaxXml::GetContentControlNode() const { return envelopePart("contentControl"); }
TZbTaxXml::Node TZbTaxXml::GetRouterSessionNode() const { return envelopePart("routerSession"); }
TZbTaxXml::Node TZbTaxXml::GetBusinessContentNode() const { return envelopePart("businessContent"); }
TZbTaxXml::Node TZbTaxXml::GetReturnStateNode() const { return envelopePart("returnState"); }
TZbTaxXml::Node TZbTaxXml::SetIdentityNode(Node node) { return setEnvelopePart("identity", node); }
TZbTaxXml::Node TZbTaxXml::SetContentControlNode(Node node) { return setEnvelopePart("contentControl", node); }
TZbTaxXml::Node TZbTaxXml::SetRouterSessionNode(Node node) { return setEnvelopePart("routerSession", node); }
TZbTaxXml::Node TZbTaxXml::SetBusinessContentNode(Node node) { return setEnvelopePart("businessContent", node); }
TZbTaxXml::Node TZbTaxXml::SetReturnStateNode(Node node) { return setEnvelopePart("returnState", node); }

// ---- Declaration documents ------------------------------------------------------------------

TZbTaxXml::Node TZbTaxXml::GetHeadNode() const {
    const Node root = getRootNode();
    if (!root) return {};
    Node first;
    for (Node c = root.first_child(); c && !first; c = c.next_sibling())
        if (isElement(c)) first = c;
    return first ? first.child("head") : Node();
}

// Built from names only; without an element child, the middle name is empty and the result is
// "/root//head".
QString TZbTaxXml::GetHeadPath() const {
    const Node root = getRootNode();
    if (!root) return {};
    Node first;
    for (Node c = root.first_child(); c && !first; c = c.next_sibling())
        if (isElement(c)) first = c;
    return QLatin1Char('/') + nodeName(root) + QLatin1Char('/') + nodeName(first) + QStringLiteral("/head");
}

// A copy of the whole document with the root emptied: the declaration and the root with its
// attributes, serialized.
QString TZbTaxXml::GetHeadXml() const {
    pugi::xml_document copy;
    copy.reset(doc_);
    Node root = copy.document_element();
    if (root)
        while (root.first_child()) root.remove_child(root.first_child());
    return serialize(copy);
}

// Cell (1,1) of the current sheet holds the emptied-document XML. Row 2, columns 2 to GetCols-2,
// is cleared first; then each head leaf's path is written from column 2 onward in document order.
void TZbTaxXml::SetHeadToCell(cell::SheetOps &cell) const {
    const int sheet = cell.GetCurSheet();
    cell.SetCellTip(1, 1, sheet, GetHeadXml());
    for (int col = 2; col <= cell.GetCols(sheet) - 2; ++col) cell.SetCellTip(col, 2, sheet, QString());
    const Node head = GetHeadNode();
    if (!head) return;
    int col = 2;
    const std::function<void(Node, const QString &)> walk = [&](Node node, const QString &path) {
        for (Node c = node.first_child(); c; c = c.next_sibling()) {
            if (!isElement(c)) continue;
            const QString p = path + QLatin1Char('/') + nodeName(c);
            if (hasElementChildren(c))
                walk(c, p);
            else
                cell.SetCellTip(col++, 2, sheet, p);
        }
    };
    walk(head, GetHeadPath());
}

// The top item shows the root's cnName attribute. A branch shows its name and an empty TNodeObj; a
// leaf shows its text and stores its full path with that text.
void TZbTaxXml::XML2TreeView(QTreeWidget &tree) const {
    tree.setUpdatesEnabled(false);
    tree.clear();
    const Node root = getRootNode();
    if (root) {
        auto *top = new QTreeWidgetItem(&tree, QStringList{qs(root.attribute("cnName").value())});
        const std::function<void(Node, QTreeWidgetItem *, const QString &)> walk =
            [&](Node node, QTreeWidgetItem *parent, const QString &path) {
                for (Node c = node.first_child(); c; c = c.next_sibling()) {
                    if (!isElement(c)) continue;
                    const QString p = path + QLatin1Char('/') + nodeName(c);
                    if (hasElementChildren(c)) {
                        auto *item = new QTreeWidgetItem(parent, QStringList{nodeName(c)});
                        item->setData(0, Qt::UserRole, QVariant::fromValue(TNodeObj{}));
                        walk(c, item, p);
                    } else {
                        auto *item = new QTreeWidgetItem(parent, QStringList{nodeText(c)});
                        item->setData(0, Qt::UserRole, QVariant::fromValue(TNodeObj{p, nodeText(c)}));
                    }
                }
            };
        walk(root, top, QLatin1Char('/') + nodeName(root));
        top->setExpanded(true);
    }
    tree.setUpdatesEnabled(true);
}

// Shows element names only, with no text or stored data.
void TZbTaxXml::XML2TreeViewCommon(QTreeWidget &tree) const {
    tree.setUpdatesEnabled(false);
    tree.clear();
    const Node root = getRootNode();
    if (root) {
        auto *top = new QTreeWidgetItem(&tree, QStringList{nodeName(root)});
        const std::function<void(Node, QTreeWidgetItem *)> walk = [&](Node node, QTreeWidgetItem *parent) {
            for (Node c = node.first_child(); c; c = c.next_sibling()) {
                if (!isElement(c)) continue;
                auto *item = new QTreeWidgetItem(parent, QStringList{nodeName(c)});
                walk(c, item);
            }
        };
        walk(root, top);
        top->setExpanded(true);
    }
    tree.setUpdatesEnabled(true);
}

// One entry per distinct leaf path: when records repeat, the first one's text is kept and later
// repeats are ignored. Each entry gets the given tag.
std::vector<TNodeAttribute> TZbTaxXml::GetNodesXPathList(const QString &tag) const {
    std::vector<TNodeAttribute> out;
    const Node root = getRootNode();
    if (!root) return out;
    QSet<QString> seen;
    const std::function<void(Node, const QString &)> walk = [&](Node node, const QString &path) {
        for (Node c = node.first_child(); c; c = c.next_sibling()) {
            if (!isElement(c)) continue;
            const QString p = path + QLatin1Char('/') + nodeName(c);
            if (hasElementChildren(c)) {
                walk(c, p);
            } else if (!seen.contains(p)) {
                seen.insert(p);
                TNodeAttribute a;
                a.tag = tag;
                a.path = p;
                a.value = nodeText(c);
                out.push_back(a);
            }
        }
    };
    walk(root, QLatin1Char('/') + nodeName(root));
    return out;
}

// The first simpleType or complexType in this document whose name attribute matches exactly; when
// none matches, the search moves on to friend_.
TZbTaxXml::Node TZbTaxXml::FindTypeNodeByName(const QString &name) const {
    const QByteArray n = u8(name);
    const Node found = doc_.find_node([&](Node x) {
        return isElement(x) && (std::strcmp(x.name(), "xsd:simpleType") == 0 || std::strcmp(x.name(), "xsd:complexType") == 0) &&
               std::strcmp(x.attribute("name").value(), n.constData()) == 0;
    });
    if (found) return found;
    return friend_ ? friend_->FindTypeNodeByName(name) : Node();
}

// Walks the schema segment by segment, matching xsd:element names. Where no element at a level
// matches, the search descends into the first element child with the same segments, passing
// through wrappers such as complexType or sequence. For the last segment, every element child is
// tried when that level has no xsd:element. A final element needs a named type with an
// xsd:restriction. lengthKind stays "0" for an exact length or for no bound, and becomes "1" when
// a max or min length is given.
std::optional<TNodeAttribute> TZbTaxXml::GetAttrByXPathFromXSD(const QString &path) const {
    const std::function<std::optional<TNodeAttribute>(Node, const QStringList &)> search =
        [&](Node node, const QStringList &segs) -> std::optional<TNodeAttribute> {
        if (!node || segs.isEmpty()) return std::nullopt;
        const QByteArray seg = u8(segs.front());
        const bool last = segs.size() == 1;
        bool anyElement = false;
        NodeList matching;
        for (Node c = node.child("xsd:element"); c; c = c.next_sibling("xsd:element")) {
            anyElement = true;
            if (std::strcmp(c.attribute("name").value(), seg.constData()) == 0) matching.push_back(c);
        }
        if (matching.empty()) {
            if (last && !anyElement) {
                for (Node c = node.first_child(); c; c = c.next_sibling())
                    if (isElement(c))
                        if (auto r = search(c, segs)) return r;
                return std::nullopt;
            }
            Node first = node.first_child();
            while (first && !isElement(first)) first = first.next_sibling();
            return search(first, segs);
        }
        if (last) {
            const QString type = qs(matching.front().attribute("type").value());
            if (type.isEmpty() || type == QLatin1String("xsd:simpleType")) return std::nullopt;
            const Node typeNode = FindTypeNodeByName(type);
            if (!typeNode) return std::nullopt;
            TNodeAttribute a;
            a.lengthKind = QStringLiteral("0");
            const Node restriction = typeNode.child("xsd:restriction");
            a.base = qs(restriction.attribute("base").value());
            if (const Node len = restriction.child("xsd:length")) {
                a.length = qs(len.attribute("value").value());
            } else {
                if (const Node mx = restriction.child("xsd:maxLength")) {
                    a.maxLength = qs(mx.attribute("value").value());
                    a.lengthKind = QStringLiteral("1");
                }
                if (const Node mn = restriction.child("xsd:minLength")) {
                    a.minLength = qs(mn.attribute("value").value());
                    a.lengthKind = QStringLiteral("1");
                }
            }
            a.found = QStringLiteral("1");
            return a;
        }
        // An intermediate element with no type attribute is searched inside itself; one with a
        // named type is searched inside that type's node. Each candidate is tried in turn until
        // one succeeds.
        const QStringList rest = segs.mid(1);
        for (const Node m : matching) {
            const QString type = qs(m.attribute("type").value());
            const Node target = type.isEmpty() ? m : FindTypeNodeByName(type);
            if (auto r = search(target, rest)) return r;
        }
        return std::nullopt;
    };
    return search(getRootNode(), segments(path));
}

// Paths the schema does not resolve are dropped, so the result can be shorter than the input. The
// caller's tag, path and value overwrite those found.
std::vector<TNodeAttribute> TZbTaxXml::GetAttrListByXPathListFromXSD(const std::vector<TNodeAttribute> &list) const {
    std::vector<TNodeAttribute> out;
    for (const TNodeAttribute &rec : list) {
        auto a = GetAttrByXPathFromXSD(rec.path);
        if (!a) continue;
        a->tag = rec.tag;
        a->path = rec.path;
        a->value = rec.value;
        out.push_back(*a);
    }
    return out;
}

// ---- Building by path -----------------------------------------------------------------------

// A two-level group inside the records of one document kind.
struct TZbTaxXml::Group {
    QString recordPath;  // with the root, e.g. "/taxML/.../srxm"
    QString group;
    QString start;
    QStringList following;
};

namespace {

std::vector<TZbTaxXml::Group> groups(const QString &record, std::initializer_list<std::tuple<const char *, const char *, QStringList>> g) {
    std::vector<TZbTaxXml::Group> out;
    for (const auto &[name, start, following] : g)
        out.push_back({record, QString::fromLatin1(name), QString::fromLatin1(start), following});
    return out;
}

}  // namespace

// Walks the path, reusing the last existing node at each level and creating missing ones. With
// detail, a new sibling record is started when as many leaves already exist as there are records
// at the parent path. For example, one existing "row" already holding "a": adding
// "/taxML/body/row/a" appends a second row. After that, "/taxML/body/row/b" finds 0 b against 2
// rows and goes into the last row.
bool TZbTaxXml::buildByPath(const QString &path, const QString &value, bool detail, const std::vector<Group> *grouped) {
    try {
        Node root = getRootNode();
        if (!root) return false;
        const QStringList segs = segments(path);
        if (segs.size() < 2) return false;  // no "/" after the first segment
        // The first segment names the root.
        if (nodeName(root) != segs.front()) root.set_name(u8(segs.front()).constData());
        const QStringList inner = segs.mid(1);  // below the root, the leaf last
        for (const QString &s : inner)
            if (s.trimmed().isEmpty()) return false;
        const QString leaf = inner.back();

        // A field of a two-level group: walk to the record, start a record when every record
        // already has this field, then create the group (starting field) or use the last one.
        if (grouped && inner.size() >= 3) {
            // For example "/taxML/X/body/ynssdeAsrze/srxm/sre/zzje" gives the recordPath
            // "/taxML/X/body/ynssdeAsrze/srxm", the group "sre" and the leaf "zzje".
            const QString recordPath = QLatin1Char('/') + segs.mid(0, segs.size() - 2).join(QLatin1Char('/'));
            const QString groupName = inner[inner.size() - 2];
            for (const Group &g : *grouped) {
                if (g.recordPath != recordPath || g.group != groupName) continue;
                const bool starts = leaf == g.start;
                // When no group entry takes this leaf, the loop ends and the path is built by the
                // plain rule below.
                if (!starts && !g.following.contains(leaf)) continue;
                const QStringList walkSegs = inner.mid(0, inner.size() - 2);
                Node current = root;
                int count = 1;
                QString p;
                for (const QString &s : walkSegs) {
                    p += QLatin1Char('/') + s;
                    const NodeList at = FindNodeByPath(root, p);
                    if (at.empty()) {
                        current = current.append_child(u8(s).constData());
                        count = 1;
                    } else {
                        current = at.back();
                        count = int(at.size());
                    }
                }
                const QString full = p + QLatin1Char('/') + groupName + QLatin1Char('/') + leaf;
                if (starts) {
                    // The count compares matches across all records with the number of records.
                    // When every record already has a group opened by this field, a new record is
                    // appended beside the last one; a record directly under the root is never
                    // repeated.
                    if (int(FindNodeByPath(root, full).size()) == count && current != root)
                        current = current.parent().append_child(current.name());
                    Node group = current.append_child(u8(groupName).constData());
                    AddTextChild(group, leaf, value);
                } else {
                    // A following field joins the last group of that name in the current record,
                    // and one is created if the record has none yet.
                    Node group = current.last_child();
                    while (group && std::strcmp(group.name(), u8(groupName).constData()) != 0)
                        group = group.previous_sibling();
                    if (!group) group = current.append_child(u8(groupName).constData());
                    AddTextChild(group, leaf, value);
                }
                return true;
            }
        }

        Node current = root;
        int count = 1;
        QString p;
        for (int i = 0; i + 1 < inner.size(); ++i) {
            p += QLatin1Char('/') + inner[i];
            const NodeList at = FindNodeByPath(root, p);
            if (at.empty()) {
                current = current.append_child(u8(inner[i]).constData());
                count = 1;
            } else {
                current = at.back();
                count = int(at.size());
            }
        }
        // Without detail, or at the root's direct level, the leaf is always added to the last
        // matching node, even if that node already has such a leaf.
        if (detail && current != root) {
            const int existing = int(FindNodeByPath(root, p + QLatin1Char('/') + leaf).size());
            if (existing == count) current = current.parent().append_child(current.name());
        }
        AddTextChild(current, leaf, value);
        return true;
    } catch (const std::exception &) {
        // caught: false answers that the path could not be built
        return false;
    }
}

bool TZbTaxXml::CreateNodeByPath(const QString &path, const QString &value) {
    return buildByPath(path, value, true, nullptr);
}

bool TZbTaxXml::CreateNodeByPathNoDetail(const QString &path, const QString &value) {
    return buildByPath(path, value, false, nullptr);
}

// Builds the whole path without starting new records. childName is added, with no text, only when
// no node on that path has such a child anywhere.
bool TZbTaxXml::CreateNodeByPathToCheck(const QString &path, const QString &childName) {
    try {
        Node root = getRootNode();
        if (!root) return false;
        const QStringList segs = segments(path);
        if (segs.size() < 2) return false;
        if (nodeName(root) != segs.front()) root.set_name(u8(segs.front()).constData());
        const QStringList inner = segs.mid(1);
        for (const QString &s : inner)
            if (s.trimmed().isEmpty()) return false;
        Node current = root;
        QString p;
        for (const QString &s : inner) {
            p += QLatin1Char('/') + s;
            const NodeList at = FindNodeByPath(root, p);
            current = at.empty() ? current.append_child(u8(s).constData()) : at.back();
        }
        if (FindNodeByPath(root, p + QLatin1Char('/') + childName).empty())
            current.append_child(u8(childName).constData());
        return true;
    } catch (const std::exception &) {
        // caught: false answers that the path could not be built
        return false;
    }
}

bool TZbTaxXml::CreateNodeByPath_10412(const QString &path, const QString &value) {
    // The table is built once on first use; each row is a group name, its start field and its
    // following fields under the given record path.
    static const auto g = groups(QStringLiteral("/taxML/sbbFjmxsssxddyzxqkbgb/body/sbbFjmxsssxddyzxqkbgbs/sbbFjmxsssxddyzxqkbgb"),
                                 {{"srehynssde", "spsqsehbabgse", {QStringLiteral("sjfsse")}},
                                  {"jmse", "spsqsehbabgse", {QStringLiteral("sjzxse")}}});
    return buildByPath(path, value, true, &g);
}

bool TZbTaxXml::CreateNodeByPath_10406(const QString &path, const QString &value) {
    // Here "swjgHdlrl" and "ynssde" groups start at "yfsbje", while "sre" starts at "zzje".
    static const auto g = groups(QStringLiteral("/taxML/sbbQysds2008FjmJdB/body/ynssdeAsrze/srxm"),
                                 {{"sre", "zzje", {QStringLiteral("yfsbje"), QStringLiteral("beizhu")}},
                                  {"swjgHdlrl", "yfsbje", {QStringLiteral("beizhu")}},
                                  {"ynssde", "yfsbje", {QStringLiteral("beizhu")}}});
    return buildByPath(path, value, true, &g);
}

bool TZbTaxXml::CreateNodeByPath_10407_002(const QString &path, const QString &value) {
    static const auto g = groups(QStringLiteral("/taxML/sbbFjmQysdsNdAFb1/body/qtywsrMx"),
                                 {{"qtywsrJe", "zzje", {QStringLiteral("yfsbje")}}});
    return buildByPath(path, value, true, &g);
}

bool TZbTaxXml::CreateNodeByPath_10408(const QString &path, const QString &value) {
    // Unlike the 10406 table, every group here starts at "zzje" and takes "yfsbje" and "beizhu" as
    // following fields.
    static const auto g = groups(QStringLiteral("/taxML/sbbQysds2008FjmNdB/body/ynssdeAsrze/srxm"),
                                 {{"sre", "zzje", {QStringLiteral("yfsbje"), QStringLiteral("beizhu")}},
                                  {"swjgHdlrl", "zzje", {QStringLiteral("yfsbje"), QStringLiteral("beizhu")}},
                                  {"ynssde", "zzje", {QStringLiteral("yfsbje"), QStringLiteral("beizhu")}}});
    return buildByPath(path, value, true, &g);
}

}  // namespace qx::common
