// TZbTaxXml: access by names and paths, the envelope parts, building by path, schema limits.
#include "exchange_fixture.h"

#include "qx/Gbk.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/ExchangeXml.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace qx::common;

namespace {

// Texts of the nodes, in order.
QStringList texts(const TZbTaxXml::NodeList &nodes) {
    // Collects nodeText of each node in list order, so comparing with an expected list checks both
    // which nodes matched and their document order; an empty node list gives an empty list.
    QStringList out;
    for (const auto &n : nodes) out << TZbTaxXml::nodeText(n);
    return out;
}

QString compact(const TZbTaxXml &x) {
    // The document without its declaration.
    QString s = x.WriteToStr();
    // Cuts everything up to and including the first "?>". The expected strings below show that
    // WriteToStr puts no blanks or line breaks between elements, so what remains is one line of
    // markup.
    return s.mid(s.indexOf(QStringLiteral("?>")) + 2);
}

// There are three a records, and the third holds b only under d, so a path that skips a level
// matches nothing. e keeps blanks around its text and f holds a CDATA section, which shows where
// text comes back raw and where it is trimmed.
const char *Sample = R"(<?xml version="1.0" encoding="GBK"?>
<taxML version="2.0" cnName="申报表">
  <a><b>1</b><b>2</b><c>x</c></a>
  <a><b>3</b></a>
  <a><d><b>deep</b></d></a>
  <e>  blank around  </e>
  <f><![CDATA[<raw & text>]]></f>
</taxML>)";

}  // namespace

TEST(ExchangeXml, PathsFindEveryMatchInDocumentOrder) {
    TZbTaxXml x;
    // Every case below reads the same document; FindNodeByPath starts under the root, and a
    // leading slash is ignored, as "a/b" and "/a/b" show.
    ASSERT_TRUE(x.ReadFromStr(QString::fromUtf8(Sample)));
    const auto root = x.getRootNode();
    const struct {
        const char *path;
        QStringList expected;
    } cases[] = {
        {"a/b", {"1", "2", "3"}},
        {"/a/b", {"1", "2", "3"}},
        {"a/c", {"x"}},
        {"a/d/b", {"deep"}},
        {"b", {}},
        {"A/b", {}},  // names compare exactly
        {"a/", {}},
        {"e", {"  blank around  "}},
        {"f", {"<raw & text>"}},
    };
    // "a/b" gives 1, 2 and 3 from the first two a records but not "deep", because d stands between
    // a and b. A bare "b" finds nothing because b is no child of the root, and the empty last step
    // of "a/" matches nothing. e's text comes back with its blanks and f's CDATA comes back
    // unescaped.
    for (const auto &c : cases) EXPECT_EQ(texts(TZbTaxXml::FindNodeByPath(root, QString::fromLatin1(c.path))), c.expected) << c.path;

    // Unlike FindNodeByPath, these paths name the root element, and only the first match's text is
    // returned ("1", not 1, 2, 3).
    const struct {
        const char *path;
        const char *expected;
    } byRoot[] = {
        {"/taxML/a/b", "1"},
        {"prefix/taxML/a/c", "x"},
        {"/taxML/a/d/b", "deep"},
        {"/taxML/none", ""},
        {"/other/a/b", ""},
        {"a/b", ""},
    };
    // A path under another root, or one without the root's name ("a/b"), gives empty text;
    // "prefix/taxML/a/c" still gives "x", so text before the root's name does not stop the match.
    for (const auto &c : byRoot) EXPECT_EQ(x.FindNodeTextByPath(QString::fromLatin1(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

TEST(ExchangeXml, ChildAccessByName) {
    TZbTaxXml x;
    ASSERT_TRUE(x.ReadFromStr(QString::fromUtf8(Sample)));
    const auto root = x.getRootNode();
    // GetNodeItem counts only children with the given name: index 1 is the second b of the first
    // a, while index 2 (there are only two) and -1 both give a null node.
    const auto a0 = TZbTaxXml::GetNodeItem(root, QStringLiteral("a"), 0);
    EXPECT_EQ(TZbTaxXml::nodeText(TZbTaxXml::GetNodeItem(a0, QStringLiteral("b"), 1)), QStringLiteral("2"));
    EXPECT_FALSE(TZbTaxXml::GetNodeItem(a0, QStringLiteral("b"), 2));
    EXPECT_FALSE(TZbTaxXml::GetNodeItem(a0, QStringLiteral("b"), -1));
    // getOnlyNodeText trims the text, while nodeText above returned e's blanks; a missing child
    // gives an empty string.
    EXPECT_EQ(TZbTaxXml::getOnlyNodeText(root, QStringLiteral("e")), QStringLiteral("blank around"));
    EXPECT_EQ(TZbTaxXml::getOnlyNodeText(root, QStringLiteral("missing")), QString());
    // getOnlyNodeCurrText gives "0.00" for a missing child, but gives a present non-numeric text
    // back trimmed and otherwise unchanged.
    EXPECT_EQ(TZbTaxXml::getOnlyNodeCurrText(root, QStringLiteral("missing")), QStringLiteral("0.00"));
    EXPECT_EQ(TZbTaxXml::getOnlyNodeCurrText(root, QStringLiteral("e")), QStringLiteral("blank around"));
    // The version is the root's version attribute, "2.0" in Sample, and SetVersion rewrites it in
    // place.
    EXPECT_EQ(x.GetVersion(), QStringLiteral("2.0"));
    x.SetVersion(QStringLiteral("1.0"));
    EXPECT_EQ(x.GetVersion(), QStringLiteral("1.0"));
}

TEST(ExchangeXml, MalformedTextLeavesAnEmptyDocument) {
    TZbTaxXml x;
    ASSERT_TRUE(x.ReadFromStr(QStringLiteral("<a/>")));
    // A failed read does not keep the earlier <a/>: it leaves no root at all.
    EXPECT_FALSE(x.ReadFromStr(QStringLiteral("<a><b></a>")));
    EXPECT_FALSE(x.getRootNode());
    EXPECT_FALSE(x.ReadFromStr(QStringLiteral("NG")));
    // With no root, the envelope accessors and GetVersion throw, while FindNodeTextByPath quietly
    // gives empty text.
    EXPECT_THROW(x.GetVersion(), std::runtime_error);
    EXPECT_THROW(x.GetIdentityNode(), std::runtime_error);
    EXPECT_EQ(x.FindNodeTextByPath(QStringLiteral("/a/b")), QString());
}

TEST(ExchangeXml, BytesAreGbkUnlessDeclaredOtherwise) {
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><r><n>地税局</n></r>");
    TZbTaxXml x;
    // ReadFromBytes decodes by the encoding the declaration names, GBK here and UTF-8 for y below,
    // and WriteToBytes gives back the same GBK bytes it read.
    ASSERT_TRUE(x.ReadFromBytes(qx::gbk::encode(text)));
    EXPECT_EQ(TZbTaxXml::getOnlyNodeText(x.getRootNode(), QStringLiteral("n")), QStringLiteral("地税局"));
    EXPECT_EQ(x.WriteToBytes(), qx::gbk::encode(text));

    TZbTaxXml y;
    ASSERT_TRUE(y.ReadFromBytes(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><n>地税局</n></r>").toUtf8()));
    EXPECT_EQ(TZbTaxXml::getOnlyNodeText(y.getRootNode(), QStringLiteral("n")), QStringLiteral("地税局"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    // The file does not exist yet, so loading fails before the first save.
    EXPECT_FALSE(x.LoadFromFile(path));
    ASSERT_TRUE(x.SaveToFile(path));
    ASSERT_TRUE(x.SaveToFile(path));  // an existing file is replaced
    TZbTaxXml z;
    ASSERT_TRUE(z.LoadFromFile(path));
    // A save and a load in turn give the same text back.
    EXPECT_EQ(z.WriteToStr(), x.WriteToStr());
}

TEST(ExchangeXml, EnvelopePartsAreReplacedAndAppended) {
    TZbTaxXml x;
    x.NewDocument(QStringLiteral("tiripPackage"));
    auto id = x.CreateNode(QStringLiteral("identity"));
    TZbTaxXml::AddTextChild(id, QStringLiteral("serviceId"), QStringLiteral("A111"));
    // SetIdentityNode puts a built node into the envelope; returnState is then added after it.
    x.SetIdentityNode(id);
    x.SetReturnStateNode(x.CreateNode(QStringLiteral("returnState")));
    auto id2 = x.CreateNode(QStringLiteral("identity"));
    TZbTaxXml::AddTextChild(id2, QStringLiteral("serviceId"), QStringLiteral("A135"));
    // The second identity does not take the first one's place: the old one goes and the new one
    // comes after returnState, as the expected text shows.
    x.SetIdentityNode(id2);
    EXPECT_EQ(compact(x), QStringLiteral("<tiripPackage><returnState/><identity><serviceId>A135</serviceId></identity></tiripPackage>"));
    EXPECT_EQ(TZbTaxXml::getOnlyNodeText(x.GetIdentityNode(), QStringLiteral("serviceId")), QStringLiteral("A135"));
    EXPECT_TRUE(x.GetReturnStateNode());
    EXPECT_FALSE(x.GetBusinessContentNode());
    // ClearRoot drops every child but keeps the root element and its name.
    x.ClearRoot();
    EXPECT_EQ(compact(x), QStringLiteral("<tiripPackage/>"));
}

TEST(ExchangeXml, BuildingByPathStartsANewGroupWhenAFieldRepeats) {
    TZbTaxXml detail, flat;
    detail.NewDocument(QStringLiteral("old"));
    flat.NewDocument(QStringLiteral("old"));
    const std::pair<const char *, const char *> fields[] = {{"/taxML/r/f1", "1"}, {"/taxML/r/f2", "2"}, {"/taxML/r/f1", "3"}};
    for (const auto &[path, value] : fields) {
        // Both builders rename the root "old" to the path's first step, taxML, as the expected
        // texts show.
        EXPECT_TRUE(detail.CreateNodeByPath(QString::fromLatin1(path), QString::fromLatin1(value)));
        EXPECT_TRUE(flat.CreateNodeByPathNoDetail(QString::fromLatin1(path), QString::fromLatin1(value)));
    }
    // In the detail form the repeated f1 closes the current r and opens a second one; in the flat
    // form it is added to the same r beside the first f1.
    EXPECT_EQ(compact(detail), QStringLiteral("<taxML><r><f1>1</f1><f2>2</f2></r><r><f1>3</f1></r></taxML>"));
    EXPECT_EQ(compact(flat), QStringLiteral("<taxML><r><f1>1</f1><f2>2</f2><f1>3</f1></r></taxML>"));

    // Paths that are refused change nothing after the root's renaming.
    const char *refused[] = {"/other//f", "/other", "/other/", "/other/r/ /f"};
    // The paths are refused for an empty step, no field after the root, an empty last step and a
    // blank step.
    for (const char *path : refused) {
        EXPECT_FALSE(detail.CreateNodeByPath(QString::fromLatin1(path), QStringLiteral("v"))) << path;
    }
    EXPECT_EQ(compact(detail), QStringLiteral("<other><r><f1>1</f1><f2>2</f2></r><r><f1>3</f1></r></other>"));

    TZbTaxXml empty;
    // A document that has no root takes no path.
    EXPECT_FALSE(empty.CreateNodeByPath(QStringLiteral("/taxML/r/f"), QStringLiteral("v")));
}

TEST(ExchangeXml, BuildingToCheckAddsAMissingChildOnce) {
    TZbTaxXml x;
    x.NewDocument(QStringLiteral("taxML"));
    EXPECT_TRUE(x.CreateNodeByPathToCheck(QStringLiteral("/taxML/body/list"), QStringLiteral("item")));
    // The second call finds item already under list and adds nothing, but still returns true.
    EXPECT_TRUE(x.CreateNodeByPathToCheck(QStringLiteral("/taxML/body/list"), QStringLiteral("item")));
    EXPECT_EQ(compact(x), QStringLiteral("<taxML><body><list><item/></list></body></taxML>"));
}

TEST(ExchangeXml, DocumentBoundGroupsInsideRecords) {
    TZbTaxXml x;
    x.NewDocument(QStringLiteral("taxML"));
    const QString rec = QStringLiteral("/taxML/sbbFjmQysdsNdAFb1/body/qtywsrMx");
    const std::pair<QString, const char *> fields[] = {
        {rec + "/xm", "a"}, {rec + "/qtywsrJe/zzje", "1"}, {rec + "/qtywsrJe/yfsbje", "2"},
        {rec + "/xm", "b"}, {rec + "/qtywsrJe/zzje", "3"},
    };
    // This builder starts a new qtywsrMx record when xm repeats, and the qtywsrJe group belongs to
    // its record: zzje "3" lands in a fresh qtywsrJe inside the second record, and yfsbje "2"
    // stays in the first.
    for (const auto &[path, value] : fields) ASSERT_TRUE(x.CreateNodeByPath_10407_002(path, QString::fromLatin1(value)));
    EXPECT_EQ(compact(x), QStringLiteral("<taxML><sbbFjmQysdsNdAFb1><body>"
                                         "<qtywsrMx><xm>a</xm><qtywsrJe><zzje>1</zzje><yfsbje>2</yfsbje></qtywsrJe></qtywsrMx>"
                                         "<qtywsrMx><xm>b</xm><qtywsrJe><zzje>3</zzje></qtywsrJe></qtywsrMx>"
                                         "</body></sbbFjmQysdsNdAFb1></taxML>"));
}

TEST(ExchangeXml, FieldLimitsFromASchema) {
    TZbTaxXml data;
    ASSERT_TRUE(data.ReadFromStr(QStringLiteral("<taxML><head><nsrsbh>330</nsrsbh><nsrmc>甲</nsrmc></head>"
                                                "<head><nsrsbh>331</nsrsbh></head><body><je>1.00</je></body></taxML>")));
    // The data has five leaves but three distinct paths, nsrsbh, nsrmc and je, so the second
    // head's nsrsbh adds no entry; each entry carries the given tag "t1".
    const auto list = data.GetNodesXPathList(QStringLiteral("t1"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, QStringLiteral("/taxML/head/nsrsbh"));
    EXPECT_EQ(list[0].value, QStringLiteral("330"));  // the first occurrence wins
    EXPECT_EQ(list[2].path, QStringLiteral("/taxML/body/je"));

    TZbTaxXml types;
    ASSERT_TRUE(types.ReadFromStr(QStringLiteral(
        "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
        "<xsd:simpleType name=\"mc\"><xsd:restriction base=\"xsd:string\"><xsd:maxLength value=\"80\"/>"
        "<xsd:minLength value=\"1\"/></xsd:restriction></xsd:simpleType></xsd:schema>")));
    TZbTaxXml schema;
    ASSERT_TRUE(schema.ReadFromStr(QStringLiteral(
        "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
        "<xsd:element name=\"taxML\" type=\"root\"/>"
        "<xsd:complexType name=\"root\"><xsd:sequence>"
        "<xsd:element name=\"head\"><xsd:complexType><xsd:sequence>"
        "<xsd:element name=\"nsrsbh\" type=\"sbh\"/><xsd:element name=\"nsrmc\" type=\"mc\"/>"
        "</xsd:sequence></xsd:complexType></xsd:element>"
        "<xsd:element name=\"body\"><xsd:complexType><xsd:sequence><xsd:element name=\"je\" type=\"xsd:decimal\"/>"
        "</xsd:sequence></xsd:complexType></xsd:element>"
        "</xsd:sequence></xsd:complexType>"
        "<xsd:simpleType name=\"sbh\"><xsd:restriction base=\"xsd:string\"><xsd:length value=\"15\"/>"
        "</xsd:restriction></xsd:simpleType></xsd:schema>")));
    // The types that the schema itself does not define are looked up in the friend document; "mc"
    // is found there.
    schema.SetFriend(&types);

    const auto sbh = schema.GetAttrByXPathFromXSD(QStringLiteral("/taxML/head/nsrsbh"));
    ASSERT_TRUE(sbh);
    EXPECT_EQ(sbh->base, QStringLiteral("xsd:string"));
    // An exact length gives lengthKind "0" with length 15, and a min/max pair gives lengthKind "1"
    // with both bounds.
    EXPECT_EQ(sbh->lengthKind, QStringLiteral("0"));
    EXPECT_EQ(sbh->length, QStringLiteral("15"));
    const auto mc = schema.GetAttrByXPathFromXSD(QStringLiteral("/taxML/head/nsrmc"));  // type in the friend
    ASSERT_TRUE(mc);
    EXPECT_EQ(mc->lengthKind, QStringLiteral("1"));
    EXPECT_EQ(mc->maxLength, QStringLiteral("80"));
    EXPECT_EQ(mc->minLength, QStringLiteral("1"));
    // The built-in xsd:decimal type carries no restriction, so je gets no limits; a path that the
    // schema lacks gets none either.
    EXPECT_FALSE(schema.GetAttrByXPathFromXSD(QStringLiteral("/taxML/body/je")));  // a built-in type
    EXPECT_FALSE(schema.GetAttrByXPathFromXSD(QStringLiteral("/taxML/head/none")));

    const auto limits = schema.GetAttrListByXPathListFromXSD(list);
    // Only the two paths that have limits come back, so je's entry drops out. Each entry keeps the
    // tag and the data's value and sets found to "1".
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[0].tag, QStringLiteral("t1"));
    EXPECT_EQ(limits[1].value, QStringLiteral("甲"));
    EXPECT_EQ(limits[1].found, QStringLiteral("1"));
}

TEST(ExchangeXml, HeadPathsTreeViewAndSheetTips) {
    TZbTaxXml x;
    ASSERT_TRUE(x.ReadFromStr(QStringLiteral("<taxML cnName=\"申报\" v=\"1\"><sbb><head><a>1</a><g><b>2</b></g></head>"
                                             "<body/></sbb></taxML>")));
    // The head path is the first head element found under the root, here one level below it inside
    // sbb.
    EXPECT_EQ(x.GetHeadPath(), QStringLiteral("/taxML/sbb/head"));
    EXPECT_EQ(TZbTaxXml::nodeName(x.GetHeadNode()), QStringLiteral("head"));
    // The head text ends with an empty copy of the root element that keeps all its attributes.
    EXPECT_TRUE(x.GetHeadXml().endsWith(QStringLiteral("<taxML cnName=\"申报\" v=\"1\"/>")));

    QTreeWidget tree;
    // This view labels the top item by the root's cnName. Each leaf element becomes an item that
    // shows its text ("2" for b) and holds a TNodeObj whose path points to the element.
    x.XML2TreeView(tree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    const auto *top = tree.topLevelItem(0);
    EXPECT_EQ(top->text(0), QStringLiteral("申报"));
    const auto *leafB = top->child(0)->child(0)->child(1)->child(0);
    EXPECT_EQ(leafB->text(0), QStringLiteral("2"));
    EXPECT_EQ(leafB->data(0, Qt::UserRole).value<TNodeObj>().path, QStringLiteral("/taxML/sbb/head/g/b"));
    // The common view rebuilds the same tree, but it labels items by element name: the root shows
    // "taxML" and the same item shows "b".
    x.XML2TreeViewCommon(tree);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("taxML"));
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->child(0)->child(1)->child(0)->text(0), QStringLiteral("b"));

    qx::cell::WorkbookOps cell;
    // The tip placed at row 5 checks that SetHeadToCell clears earlier tips on the sheet.
    cell.SetCellTip(5, 2, cell.GetCurSheet(), QStringLiteral("stale"));
    x.SetHeadToCell(cell);
    const int s = cell.GetCurSheet();
    // Cell (1,1) holds the whole head text, and each head leaf's path follows one row apart in
    // column 2: a at row 2 and b at row 3. The stale tip at row 5 is gone.
    EXPECT_EQ(cell.GetCellTip(1, 1, s), x.GetHeadXml());
    EXPECT_EQ(cell.GetCellTip(2, 2, s), QStringLiteral("/taxML/sbb/head/a"));
    EXPECT_EQ(cell.GetCellTip(3, 2, s), QStringLiteral("/taxML/sbb/head/g/b"));
    EXPECT_EQ(cell.GetCellTip(5, 2, s), QString());
}
