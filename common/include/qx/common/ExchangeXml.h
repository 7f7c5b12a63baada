#pragma once
// TZbTaxXml: one XML document with access by element names and "/"-separated paths, for the
// exchange envelope and its business documents, and tools for the national declaration
// documents (building repeated groups by path, field limits from an XSD schema, a tree view, the
// head paths written into a sheet).
//
// Element names compare exactly; "child" means a direct child element; a path is relative to the
// node it is applied to, its segments separated by "/", one leading "/" ignored.
//
// Texts are QString. The bureau's documents are GBK bytes: ReadFromBytes decodes them by their
// declared encoding (GBK unless the declaration names UTF-8) and WriteToBytes writes GBK.
#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>
#include <pugixml.hpp>
#include <vector>

class QTreeWidget;

namespace qx::cell {
class SheetOps;
}

namespace qx::common {

// The path and value of a tree item made by XML2TreeView (stored in the item's Qt::UserRole).
struct TNodeObj {
    QString path;
    QString value;
};

// The limits of one field: from a data document (tag, path, value) completed by a schema.
struct TNodeAttribute {
    QString tag, path, value;
    QString base;        // the restriction's base type
    QString lengthKind;  // "0": a fixed length or none; "1": minimum/maximum lengths
    QString length, maxLength, minLength;
    QString found;       // "1"
};

// The text of an XML document's bytes, decoded by its declared encoding (GBK unless the
// declaration names UTF-8 or the bytes start with a UTF-8 byte-order mark).
QString DecodeXmlBytes(const QByteArray &bytes);

class TZbTaxXml {
public:
    using Node = pugi::xml_node;
    using NodeList = std::vector<pugi::xml_node>;

    TZbTaxXml();
    ~TZbTaxXml();
    TZbTaxXml(const TZbTaxXml &) = delete;
    TZbTaxXml &operator=(const TZbTaxXml &) = delete;

    // ---- Document
    void Clear();
    // Empties the document, then parses the text; false (document empty) when it is not
    // well-formed XML.
    [[nodiscard]] bool ReadFromStr(const QString &text);
    [[nodiscard]] bool ReadFromBytes(const QByteArray &bytes);
    // The document as text, on one line after the declaration.
    QString WriteToStr() const;
    QByteArray WriteToBytes() const;  // GBK
    // A new document: <?xml version="1.0" encoding="GBK"?> and an empty root element.
    Node NewDocument(const QString &rootName);
    Node getRootNode() const;
    void ClearRoot();
    // False when the file does not exist; else reads its bytes up to the first NUL byte and parses
    // them (the answer of ReadFromBytes).
    [[nodiscard]] bool LoadFromFile(const QString &path);
    // The document written to path as a new file; false when writing fails.
    bool SaveToFile(const QString &path) const;
    // A new element owned by this object, not yet attached; attach it with a Set…Node operation
    // (which moves it into the document) or with AttachNode.
    Node CreateNode(const QString &name);
    // Appends a node made by CreateNode (or any node) as the last child of parent; answers the
    // node inside the document.
    Node AttachNode(Node parent, Node node);
    // The root's attribute "version"; both throw std::runtime_error without a root.
    void SetVersion(const QString &text);
    QString GetVersion() const;

    pugi::xml_document &document() { return doc_; }
    const pugi::xml_document &document() const { return doc_; }

    // ---- Elements
    static QString nodeName(Node node);
    // The text of the node's first child (text or CDATA), as it stands.
    static QString nodeText(Node node);
    static Node GetNodeItem(Node node, const QString &name, int index);
    static QString getOnlyNodeText(Node node, const QString &name);
    static QString getOnlyNodeCurrText(Node node, const QString &name);
    static NodeList FindNodeByPath(Node node, const QString &path);
    // The text of the first node at the part of `path` that follows "/" + the root's name.
    QString FindNodeTextByPath(const QString &path) const;
    // Appends a child element holding `text` (empty text: an empty element).
    static Node AddTextChild(Node parent, const QString &name, const QString &text);

    // ---- Envelope parts: the root's first child of that name (getters throw without a root).
    Node GetIdentityNode() const;
    Node GetContentControlNode() const;
    Node GetRouterSessionNode() const;
    Node GetBusinessContentNode() const;
    Node GetReturnStateNode() const;
    // Each removes the root's first child of that name, then appends the node as the last child.
    Node SetIdentityNode(Node node);
    Node SetContentControlNode(Node node);
    Node SetRouterSessionNode(Node node);
    Node SetBusinessContentNode(Node node);
    Node SetReturnStateNode(Node node);

    // ---- Declaration documents
    Node GetHeadNode() const;
    QString GetHeadPath() const;
    QString GetHeadXml() const;
    void SetHeadToCell(cell::SheetOps &cell) const;
    void XML2TreeView(QTreeWidget &tree) const;
    void XML2TreeViewCommon(QTreeWidget &tree) const;
    std::vector<TNodeAttribute> GetNodesXPathList(const QString &tag) const;
    std::optional<TNodeAttribute> GetAttrByXPathFromXSD(const QString &path) const;
    std::vector<TNodeAttribute> GetAttrListByXPathListFromXSD(const std::vector<TNodeAttribute> &list) const;
    Node FindTypeNodeByName(const QString &name) const;
    void SetFriend(const TZbTaxXml *other) { friend_ = other; }
    const TZbTaxXml *GetFriend() const { return friend_; }

    [[nodiscard]] bool CreateNodeByPath(const QString &path, const QString &value);
    [[nodiscard]] bool CreateNodeByPathNoDetail(const QString &path, const QString &value);
    [[nodiscard]] bool CreateNodeByPathToCheck(const QString &path, const QString &childName);
    [[nodiscard]] bool CreateNodeByPath_10412(const QString &path, const QString &value);
    [[nodiscard]] bool CreateNodeByPath_10406(const QString &path, const QString &value);
    [[nodiscard]] bool CreateNodeByPath_10407_002(const QString &path, const QString &value);
    [[nodiscard]] bool CreateNodeByPath_10408(const QString &path, const QString &value);

    // A two-level group inside the records of one declaration document kind.
    struct Group;

private:
    Node envelopePart(const char *name) const;
    Node setEnvelopePart(const char *name, Node node);
    [[nodiscard]] bool buildByPath(const QString &path, const QString &value, bool detail, const std::vector<Group> *groups);

    pugi::xml_document doc_;
    pugi::xml_document loose_;  // nodes made by CreateNode until they are attached
    const TZbTaxXml *friend_ = nullptr;
};

}  // namespace qx::common

Q_DECLARE_METATYPE(qx::common::TNodeObj)
