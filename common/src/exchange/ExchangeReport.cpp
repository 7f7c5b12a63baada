/*
 * Builds, writes and reads the XML exchange envelope (a tiripPackage root with identity,
 * contentControl, routerSession, businessContent and returnState parts), then posts it and reads
 * what comes back. initData runs the virtual Create hooks in a fixed order to fill the parts.
 * SaveToDoc writes only the parts whose has-flags are set, and LoadFromDoc reads them back into
 * the same fields. TSendReport packs a CFX business document into a subpackage, encrypts and posts
 * the envelope, and passes the decrypted answer to its answer object's Receive before reading that
 * object's return state. TReceiveReport::ReadAnswer unpacks the signed content of an answer and
 * hands TaxInfo records to a callback under a ReadRule. Failures reach callers as errorText
 * strings rather than exceptions at Send, sendData and ReadAnswer.
 */
#include "qx/common/ExchangeReport.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/cipher/CipherSettings.h"
#include "qx/common/CommonClass.h"
#include "qx/common/ExchangeHttp.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QFile>

#include <mutex>
#include <stdexcept>

namespace qx::common {
namespace {

// Settings section from which CreateIdentity reads the channel id and its secret password.
const QString kReportSection = QStringLiteral("Exchange");
// The namespace of the national envelope's data standard.
constexpr const char *EnvelopeNamespace = "http://www.tax.zelbar.gov/dataspec";

// pugixml takes char strings, so names and values are passed to it as UTF-8 bytes.
QByteArray u8(const QString &s) { return s.toUtf8(); }

// Guards gKeyReader: SetKeyReader replaces it under the lock, and ReadKey copies it under the lock
// so the reader itself runs unlocked.
std::mutex gKeyMutex;
BaseReport::KeyReader gKeyReader;

// Trimmed text of the first child element with that name; a missing child gives an empty string
// because nodeText returns empty for a null node.
QString childText(TZbTaxXml::Node node, const char *name) {
    return TZbTaxXml::nodeText(node.child(name)).trimmed();
}

}  // namespace

// ---- BaseReport -----------------------------------------------------------------------------

BaseReport::BaseReport(const QString &name, TInvoiceTrans *invoiceTrans)
    : name_(name), invoiceTrans_(invoiceTrans), defaultPageSize_(QStringLiteral("20")) {
    // With a null invoiceTrans, rtpId_ and cidCode_ stay empty and the head and router session
    // carry empty ids.
    if (invoiceTrans_) {
        rtpId_ = invoiceTrans_->RTP_ID;
        cidCode_ = invoiceTrans_->INVOICE_DOT;
    }
    // SetDefHead copies rtpId_ and cidCode_ into the head, so it must run after they are assigned
    // in this body.
    SetDefHead();
    // The qualified call makes it explicit that the base flags are set here; TSendReport's
    // constructors then apply their own SetParam afterwards.
    BaseReport::SetParam();
}

// Here the ids come straight from the arguments, and the default page size is "5" rather than the
// "20" used by the other constructor.
BaseReport::BaseReport(const QString &name, const QString &rtpid, const QString &cidcode)
    : name_(name), rtpId_(rtpid), cidCode_(cidcode), defaultPageSize_(QStringLiteral("5")) {
    SetDefHead();
    BaseReport::SetParam();
}

BaseReport::~BaseReport() = default;

void BaseReport::ClearResult() { resultList_.Clear(); }
void BaseReport::ClearSend() { requestList_.Clear(); }

// SaveToDoc writes version_ into the root's version attribute and overwrites whatever attribute
// value is already there.
void BaseReport::CreateVersion() { version_ = QStringLiteral("1.0"); }

// The service id is the report's name, so each message kind identifies itself by the name it was
// built with.
void BaseReport::CreateIdentity() {
    SetIdentity(name_, qx::Settings::value(kReportSection, QStringLiteral("ChannelId")),
                qx::Settings::secret(kReportSection, QStringLiteral("ChannelPassword")));
}

// Appends three controls with ids "1" to "3"; these are appended and never cleared, so running
// this hook twice lists each control twice.
void BaseReport::CreateContentControl() {
    AddContentControl(QStringLiteral("1"), QStringLiteral("zip"), QStringLiteral("Zlib"));
    AddContentControl(QStringLiteral("2"), QStringLiteral("crypt"), QStringLiteral("ZBCA"));
    AddContentControl(QStringLiteral("3"), QStringLiteral("code"), QStringLiteral("Base64"));
}

// The four entries are appended in order RTPID, CIDCODE, VERSION, CREATETIME; like the other Add
// calls, repeating initData appends duplicates.
void BaseReport::CreateRouterSession() {
    AddRouterSession(QStringLiteral("RTPID"), rtpId_);
    AddRouterSession(QStringLiteral("CIDCODE"), cidCode_);
    // Every message carries the program's version; a version file that is there and holds none
    // keeps the message from being sent: the send answers why, as every operation says a failed send.
    QString version;
    // Cleared on every call, so only the version read of this call can block sending.
    headFailure_.clear();
    try {
        // On a ReadError, version stays empty and is still added. headFailure_ keeps the words and
        // cause, and sendData refuses to post while it is non-empty.
        version = TCommonClass::fsGetCurrentVersion(qx::programPath(QStringLiteral("CurrentVersion.ini")));
    } catch (const qx::ReadError &e) {
        headFailure_ = qx::withCause(e.words(), e.cause());
    }
    AddRouterSession(QStringLiteral("VERSION"), version);
    // Fourteen digits (year, month, day, hour, minute, second) taken when the session is built,
    // not when it is posted.
    AddRouterSession(QStringLiteral("CREATETIME"), TInvoiceCommonClass::now().toString(QStringLiteral("yyyyMMddHHmmss")));
}

// The base adds no subpackage. When hasBusinessContent_ is set, SaveToDoc then writes an empty
// businessContent element.
void BaseReport::CreateBusinessContent() {}

// The return state is set, but SetParam leaves hasReturnState_ false, so a sending envelope does
// not write it.
void BaseReport::CreateReturnState() { SetReturnState(ExchangeSuccess, QString()); }

// The order matters: the router session needs rtpId_ and cidCode_, and it also sets headFailure_,
// which sendData checks later.
void BaseReport::initData() {
    CreateVersion();
    CreateIdentity();
    CreateContentControl();
    CreateRouterSession();
    CreateBusinessContent();
    CreateReturnState();
}

void BaseReport::SetParam() {
    hasIdentity_ = true;
    hasContentControl_ = true;
    hasRouterSession_ = true;
    hasBusinessContent_ = true;
    hasReturnState_ = false;
}

// The base cannot send; it answers false and leaves all three outputs untouched.
bool BaseReport::Send(QString &, QString &, QString &) { return false; }

// The base reads no answer; it always fails with ExchangeReadFailure.
bool BaseReport::Receive(const QString &, QString &errorText) {
    errorText = ExchangeReadFailure;
    return false;
}

void BaseReport::AddContentControl(const QString &id, const QString &type, const QString &impl) {
    contentControl_.push_back({id, type, impl});
}

void BaseReport::AddRouterSession(const QString &name, const QString &value) { routerSession_.push_back({name, value}); }

// A nullopt parameter list and an empty one both produce a subPackage with no paramList element.
void BaseReport::AddBusinessContent(const QString &id, const QString &content,
                                    std::optional<std::vector<TParamList>> parameters) {
    businessContent_.push_back({id, content, std::move(parameters)});
}

void BaseReport::SetIdentity(const QString &serviceId, const QString &channelId, const QString &password) {
    identity_ = {serviceId, channelId, password};
}

void BaseReport::SetReturnState(const QString &code, const QString &message) { returnState_ = {code, message}; }

// Page fields start at "0" and row fields at "-1"; Return and Remark stay empty. SendDate is
// stamped here, at construction, not at send time.
void BaseReport::SetDefHead() {
    head_ = THeadNode{};
    head_.MsgNo = name_;
    head_.Source = QStringLiteral("02");
    head_.Target = QStringLiteral("01");
    head_.OriMsgNo = name_;
    head_.SendDate = TInvoiceCommonClass::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    head_.RtpId = rtpId_;
    head_.CidCode = cidCode_;
    head_.CurrentPage = QStringLiteral("0");
    head_.PageCount = QStringLiteral("0");
    head_.PageRows = QStringLiteral("-1");
    head_.RowCount = QStringLiteral("-1");
}

// Writes all 13 head fields in a fixed order; an empty value yields an empty element, because
// AddTextChild skips setting text.
void BaseReport::CreateHead(Node node) const {
    const std::pair<const char *, const QString *> fields[] = {
        {"MsgNo", &head_.MsgNo},           {"Source", &head_.Source},       {"Target", &head_.Target},
        {"OriMsgNo", &head_.OriMsgNo},     {"SendDate", &head_.SendDate},   {"RtpId", &head_.RtpId},
        {"CidCode", &head_.CidCode},       {"CurrentPage", &head_.CurrentPage}, {"PageCount", &head_.PageCount},
        {"PageRows", &head_.PageRows},     {"RowCount", &head_.RowCount},   {"Return", &head_.Return},
        {"Remark", &head_.Remark}};
    for (const auto &[name, value] : fields) TZbTaxXml::AddTextChild(node, QString::fromLatin1(name), *value);
}

// A document that already has a root (left by ClearRoot) keeps it along with its xmlns attribute.
// Only the first save creates the root with a placeholder "1.0" version, which the next line
// replaces.
void BaseReport::SaveToDoc() {
    Node root = xml_.getRootNode();
    if (!root) {
        root = xml_.NewDocument(QStringLiteral("tiripPackage"));
        root.append_attribute("version") = "1.0";
        root.append_attribute("xmlns") = EnvelopeNamespace;
    }
    root.attribute("version").set_value(u8(version_).constData());
    if (hasIdentity_) {
        Node n = root.append_child("identity");
        TZbTaxXml::AddTextChild(n, QStringLiteral("serviceId"), identity_.serviceId);
        TZbTaxXml::AddTextChild(n, QStringLiteral("channelId"), identity_.channelId);
        TZbTaxXml::AddTextChild(n, QStringLiteral("password"), identity_.password);
    }
    if (hasContentControl_) {
        Node n = root.append_child("contentControl");
        for (const TControl &c : contentControl_) {
            Node control = n.append_child("control");
            TZbTaxXml::AddTextChild(control, QStringLiteral("id"), c.id);
            TZbTaxXml::AddTextChild(control, QStringLiteral("type"), c.type);
            TZbTaxXml::AddTextChild(control, QStringLiteral("impl"), c.impl);
        }
    }
    if (hasRouterSession_) {
        Node n = root.append_child("routerSession");
        for (const TParamList &p : routerSession_) {
            Node param = n.append_child("paramList");
            TZbTaxXml::AddTextChild(param, QStringLiteral("name"), p.name);
            TZbTaxXml::AddTextChild(param, QStringLiteral("value"), p.value);
        }
    }
    if (hasBusinessContent_) {
        Node n = root.append_child("businessContent");
        for (const TSubPackage &sp : businessContent_) {
            Node sub = n.append_child("subPackage");
            TZbTaxXml::AddTextChild(sub, QStringLiteral("id"), sp.id);
            // The packed content goes into a CDATA section; LoadFromDoc reads it back as the first
            // child of content.
            sub.append_child("content").append_child(pugi::node_cdata).set_value(u8(sp.content).constData());
            // Parameters follow the content inside the same subPackage, in vector order.
            if (sp.parameters)
                for (const TParamList &p : *sp.parameters) {
                    Node param = sub.append_child("paramList");
                    TZbTaxXml::AddTextChild(param, QStringLiteral("name"), p.name);
                    TZbTaxXml::AddTextChild(param, QStringLiteral("value"), p.value);
                }
        }
    }
    if (hasReturnState_) {
        Node n = root.append_child("returnState");
        TZbTaxXml::AddTextChild(n, QStringLiteral("returnCode"), returnState_.returnCode);
        TZbTaxXml::AddTextChild(n, QStringLiteral("returnMessage"), returnState_.returnMessage);
    }
}

// ClearRoot removes the root's children but keeps the root and its attributes, so repeated saves
// do not pile up parts.
QString BaseReport::SaveToXmlString() {
    xml_.ClearRoot();
    SaveToDoc();
    return xml_.WriteToStr();
}

bool BaseReport::SaveToXmlFile(const QString &path) {
    xml_.ClearRoot();
    SaveToDoc();
    return xml_.SaveToFile(path);
}

void BaseReport::LoadFromXmlString(const QString &text) {
    // ReadFromStr resets the document on failure, so a failed load leaves this envelope's document
    // empty before the throw.
    if (!xml_.ReadFromStr(text)) throw std::runtime_error("the envelope is no XML document");
    LoadFromDoc();
}

void BaseReport::LoadFromXmlFile(const QString &path) {
    // A readable file without a root element is refused here, as well as a file that cannot be
    // read.
    if (!xml_.LoadFromFile(path) || !xml_.getRootNode()) throw std::runtime_error("the envelope file cannot be read");
    LoadFromDoc();
}

// The three lists are always cleared. identity_ and returnState_ are replaced only when their
// elements exist, so otherwise they keep earlier values.
void BaseReport::LoadFromDoc() {
    const Node root = xml_.getRootNode();
    if (!root) throw std::runtime_error("the envelope has no root element");
    version_ = xml_.GetVersion();
    if (const Node n = xml_.GetIdentityNode())
        identity_ = {childText(n, "serviceId"), childText(n, "channelId"), childText(n, "password")};
    contentControl_.clear();
    if (const Node n = xml_.GetContentControlNode())
        for (Node c = n.child("control"); c; c = c.next_sibling("control"))
            contentControl_.push_back({childText(c, "id"), childText(c, "type"), childText(c, "impl")});
    routerSession_.clear();
    if (const Node n = xml_.GetRouterSessionNode())
        for (Node p = n.child("paramList"); p; p = p.next_sibling("paramList"))
            routerSession_.push_back({childText(p, "name"), childText(p, "value")});
    businessContent_.clear();
    if (const Node n = xml_.GetBusinessContentNode())
        for (Node sp = n.child("subPackage"); sp; sp = sp.next_sibling("subPackage")) {
            const Node content = sp.child("content");
            // A content element with no child node, even an empty one, throws and aborts the whole
            // load, leaving businessContent_ holding only the subpackages read before it.
            if (!content || !content.first_child()) throw std::runtime_error("a subPackage has no content");
            TSubPackage entry;
            entry.id = childText(sp, "id");
            // Unlike the other fields, the content text is taken untrimmed.
            entry.content = TZbTaxXml::nodeText(content.first_child());
            for (Node p = sp.child("paramList"); p; p = p.next_sibling("paramList")) {
                // parameters stays nullopt when no paramList exists, which matches
                // AddBusinessContent's default.
                if (!entry.parameters) entry.parameters.emplace();
                entry.parameters->push_back({childText(p, "name"), childText(p, "value")});
            }
            businessContent_.push_back(std::move(entry));
        }
    if (const Node n = xml_.GetReturnStateNode())
        returnState_ = {childText(n, "returnCode"), childText(n, "returnMessage")};
}

// An index outside the range clears every output rather than throwing; the same pattern is used by
// the two getters below.
void BaseReport::GetBusinessContentByIndex(int index, QString &id, QString &content,
                                           std::optional<std::vector<TParamList>> &parameters) const {
    if (index < 0 || index >= GetBusinessContentCount()) {
        id.clear();
        content.clear();
        parameters.reset();
        return;
    }
    const TSubPackage &sp = businessContent_[size_t(index)];
    id = sp.id;
    content = sp.content;
    parameters = sp.parameters;
}

void BaseReport::GetContentControlByIndex(int index, QString &id, QString &type, QString &impl) const {
    if (index < 0 || index >= GetContentControlCount()) {
        id.clear();
        type.clear();
        impl.clear();
        return;
    }
    const TControl &c = contentControl_[size_t(index)];
    id = c.id;
    type = c.type;
    impl = c.impl;
}

void BaseReport::GetRouterSessionByIndex(int index, QString &name, QString &value) const {
    if (index < 0 || index >= GetRouterSessionCount()) {
        name.clear();
        value.clear();
        return;
    }
    name = routerSession_[size_t(index)].name;
    value = routerSession_[size_t(index)].value;
}

void BaseReport::GetIdentity(QString &serviceId, QString &channelId, QString &password) const {
    serviceId = identity_.serviceId;
    channelId = identity_.channelId;
    password = identity_.password;
}

void BaseReport::GetReturnState(QString &code, QString &message) const {
    code = returnState_.returnCode;
    message = returnState_.returnMessage;
}

// The head is built in a local first, so a missing required element throws ExchangeError and
// leaves head_ unchanged. Required fields come back untrimmed and optional ones trimmed.
void BaseReport::ReadHead(Node node) {
    THeadNode h;
    h.MsgNo = TReceiveReport::Required(node, "MsgNo");
    h.Source = TReceiveReport::Required(node, "Source");
    h.Target = TReceiveReport::Required(node, "Target");
    h.OriMsgNo = TReceiveReport::Required(node, "OriMsgNo");
    h.SendDate = TReceiveReport::Required(node, "SendDate");
    h.RtpId = TReceiveReport::Required(node, "RtpId");
    h.CidCode = TReceiveReport::Required(node, "CidCode");
    h.CurrentPage = TReceiveReport::Optional(node, "CurrentPage");
    h.PageCount = TReceiveReport::Optional(node, "PageCount");
    h.PageRows = TReceiveReport::Optional(node, "PageRows");
    h.RowCount = TReceiveReport::Optional(node, "RowCount");
    h.Return = TReceiveReport::Required(node, "Return");
    h.Remark = TReceiveReport::Optional(node, "Remark");
    head_ = h;
}

// Every field is optional here. A document without a root or a HEAD element resets head_ to
// all-empty strings, because children of a null pugixml node are null.
void BaseReport::GetHeadFromXml(const TZbTaxXml &document) {
    const Node root = document.getRootNode();
    const Node n = root ? root.child("HEAD") : Node();
    THeadNode h;
    h.MsgNo = TReceiveReport::Optional(n, "MsgNo");
    h.Source = TReceiveReport::Optional(n, "Source");
    h.Target = TReceiveReport::Optional(n, "Target");
    h.OriMsgNo = TReceiveReport::Optional(n, "OriMsgNo");
    h.SendDate = TReceiveReport::Optional(n, "SendDate");
    h.RtpId = TReceiveReport::Optional(n, "RtpId");
    h.CidCode = TReceiveReport::Optional(n, "CidCode");
    h.CurrentPage = TReceiveReport::Optional(n, "CurrentPage");
    h.PageCount = TReceiveReport::Optional(n, "PageCount");
    h.PageRows = TReceiveReport::Optional(n, "PageRows");
    h.RowCount = TReceiveReport::Optional(n, "RowCount");
    h.Return = TReceiveReport::Optional(n, "Return");
    h.Remark = TReceiveReport::Optional(n, "Remark");
    head_ = h;
}

void BaseReport::SetKeyReader(KeyReader reader) {
    std::lock_guard lock(gKeyMutex);
    gKeyReader = std::move(reader);
}

// The reader is copied under the lock so that calling it does not hold gKeyMutex. With no reader
// set, ReadKey returns "NG", which Send treats as no key.
QString BaseReport::ReadKey() {
    KeyReader reader;
    {
        std::lock_guard lock(gKeyMutex);
        reader = gKeyReader;
    }
    return reader ? reader() : QStringLiteral("NG");
}

// ---- TReceiveReport -------------------------------------------------------------------------

QString TReceiveReport::Required(Node node, const char *name) {
    // Throws ExchangeError naming the element when it is absent. The text is not trimmed, so
    // surrounding whitespace stays in the comparisons that callers make.
    const Node c = node.child(name);
    if (!c) throw ExchangeError(std::string("a required element is missing: ") + name);
    return TZbTaxXml::nodeText(c);
}

QString TReceiveReport::Optional(Node node, const char *name) {
    const Node c = node.child(name);
    return c ? TZbTaxXml::nodeText(c).trimmed() : QString();
}

// An absent amount element reads as "0.00", while a present but empty one reads as an empty
// string.
QString TReceiveReport::Amount(Node node, const char *name) {
    const Node c = node.child(name);
    return c ? TZbTaxXml::nodeText(c).trimmed() : QStringLiteral("0.00");
}

bool TReceiveReport::HasChildElements(Node node) {
    for (Node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return true;
    return false;
}

// Cuts fixed positions: "12345678" gives "1234-56-78". Shorter input yields shorter pieces,
// because mid clamps to the string's end.
QString TReceiveReport::DateOf(const QString &text) {
    return text.mid(0, 4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.mid(6, 2);
}

// "12345678901234" gives "1234-56-78 90:12:34".
QString TReceiveReport::TimeOf(const QString &text) {
    return DateOf(text) + QLatin1Char(' ') + text.mid(8, 2) + QLatin1Char(':') + text.mid(10, 2) + QLatin1Char(':') +
           text.mid(12, 2);
}

// Only the first subpackage is read. An answer with no subpackage, or one without parameters,
// succeeds with no record read.
bool TReceiveReport::ReadAnswer(const QString &answerText, QString &errorText, const ReadRule &rule,
                                const std::function<void(Node)> &readRecord) {
    ClearResult();
    try {
        LoadFromXmlString(answerText);
        if (businessContent_.empty()) return true;
        const TSubPackage &sp = businessContent_.front();
        if (!sp.parameters) return true;

        // The packed content is opened once; each parameter names one of its files.
        // A content whose signature fails or that does not unpack within the limits: "解密失败".
        std::vector<zipmem::Entry> files;
        // An ExchangeWriteError passes on without a dialog. Any other ExchangeError shows
        // decipherFailureText and is rethrown, so the outer catch then sets ExchangeReadFailure.
        try {
            files = OpenSignedContent(sp.content.toLatin1());
        } catch (const ExchangeWriteError &) {
            throw;  // the disk's failure, said with its cause below
        } catch (const ExchangeError &e) {
            qx::ui::dialogs().showMessage(decipherFailureText(e));
            throw;
        }
        // Each parameter's value names one unpacked file. Records passed to readRecord before a
        // later failure stay delivered, even though the call then returns false.
        for (const TParamList &param : *sp.parameters) {
            const zipmem::Entry *file = nullptr;
            // Folders are skipped; when several files share the name, the last one listed wins.
            for (const auto &f : files)
                if (!f.isFolder && f.name == param.value) file = &f;
            if (!file) throw ExchangeError("the answer names a document it does not carry");
            TZbTaxXml cfx;
            if (!cfx.ReadFromBytes(file->data)) throw ExchangeError("an answer document is no XML");
            const Node root = cfx.getRootNode();
            const Node head = root.child("HEAD");
            const Node msg = root.child("MSG");

            // Stops ends the whole read on a non-success Return, with Remark as the error.
            // SkipsRequired skips a document whose Return is not success or that has no TaxInfo.
            // CopiesHead stores the full head first. SkipsOptional also skips when Return is
            // absent. NotRead ignores the head.
            switch (rule.rule) {
            case ReturnRule::Stops: {
                const QString ret = Required(head, "Return");
                const QString remark = Required(head, "Remark");
                if (ret != ExchangeSuccess) {
                    errorText = remark;
                    return false;
                }
                break;
            }
            case ReturnRule::SkipsRequired:
                if (Required(head, "Return") != ExchangeSuccess || !msg.child("TaxInfo")) continue;
                break;
            case ReturnRule::CopiesHead:
                // ReadHead throws on a missing required head field, which fails the whole answer
                // through the generic catch.
                ReadHead(head);
                if (head_.Return != ExchangeSuccess) continue;
                break;
            case ReturnRule::SkipsOptional:
                if (Optional(head, "Return") != ExchangeSuccess) continue;
                break;
            case ReturnRule::NotRead:
                break;
            }

            // Without takeEmptyTaxInfo, only TaxInfo elements with child elements are read. With
            // firstTaxInfoOnly, the loop stops after the first TaxInfo even if that one was
            // skipped as empty.
            for (Node info = msg.child("TaxInfo"); info; info = info.next_sibling("TaxInfo")) {
                if (rule.takeEmptyTaxInfo || HasChildElements(info)) readRecord(info);
                if (rule.firstTaxInfoOnly) break;
            }
        }
        return true;
    } catch (const ExchangeWriteError &e) {
        errorText = exchangeFileFailureText(e.cause());
        return false;
    } catch (const std::exception &) {
        // caught: the failure is answered in errorText, in the operator's words
        errorText = ExchangeReadFailure;
        return false;
    }
}

// ---- TSendReport ----------------------------------------------------------------------------

TSendReport::TSendReport(const QString &name, TInvoiceTrans *invoiceTrans) : BaseReport(name, invoiceTrans) {
    TSendReport::SetParam();
}

TSendReport::TSendReport(const QString &name, const QString &rtpid, const QString &cidcode)
    : BaseReport(name, rtpid, cidcode) {
    TSendReport::SetParam();
}

// The answer object is released explicitly when the sending report is destroyed.
TSendReport::~TSendReport() { answer_.reset(); }

void TSendReport::SetParam() {
    SetIsHas_identity(true);
    SetIsHas_contentControl(true);
    SetIsHas_routerSession(true);
    SetIsHas_businessContent(true);
    SetIsHas_returnState(false);
}

// Checks run in order: key, answer object, packing, posting, then reading the answer. The first
// one that fails sets errorText and stops; the outputs are cleared first, so a failure leaves them
// empty.
bool TSendReport::Send(QString &returnCode, QString &returnMessage, QString &errorText) {
    returnCode.clear();
    returnMessage.clear();
    errorText.clear();
    try {
        if (keyCheck_) {
            const QString key = ReadKey();
            if (key.isEmpty() || key == QLatin1String("NG")) {
                errorText = ExchangeNoKey;
                return false;
            }
            // The key must equal this report's RTPID; a key that belongs to another taxpayer is
            // refused before anything is posted.
            if (key != rtpId_) {
                errorText = ExchangeWrongKey;
                return false;
            }
        }
        // A message without an answer object cannot read what comes back: nothing is sent.
        if (!answer_) {
            errorText = ExchangeReadFailure;
            return false;
        }
        // A request whose document could not be packed is not sent.
        if (!packFailure_.isEmpty()) {
            errorText = packFailure_;
            return false;
        }
        QString answerText, reason;
        if (!sendData(answerText, reason)) {
            errorText = reason;
            return false;
        }
        // The answer object parses the reply; only after it succeeds are its return code and
        // message copied out.
        if (!answer_->Receive(answerText, reason)) {
            errorText = reason;
            return false;
        }
        answer_->GetReturnState(returnCode, returnMessage);
        return true;
    } catch (const ExchangeWriteError &e) {
        errorText = exchangeFileFailureText(e.cause());
        return false;
    } catch (const std::exception &e) {
        // The message could not be made or its answer read: the reason of the failure.
        errorText = db::failureText(e, ExchangeSendFailure);
        return false;
    }
}

// Encodes the envelope as GBK, strips spaces, hashes and encrypts it, resolves the server address,
// posts it, then decrypts and decodes the reply. Each step that fails gives its own failure words.
bool TSendReport::sendData(QString &answerText, QString &errorText) {
    answerText.clear();
    errorText.clear();
    // A message whose envelope lacks what it must carry is not posted.
    if (!headFailure_.isEmpty()) {
        errorText = headFailure_;
        return false;
    }
    try {
        const QByteArray line = RemoveSpaceFromStr(qx::gbk::encode(SaveToXmlString()));
        // The write cause is cleared before encryption, so a cause read later comes from this
        // step.
        qx::clearLastWriteCause();
        const QByteArray body = HashAndEncryptStr(line);
        // The bureau's certificate refused on its size: nothing is sent, and its name and bound are said.
        if (const QString words = certificateTooLargeText(body == "ng2", qx::cipher::ClientCertificateFile);
            !words.isEmpty()) {
            errorText = qx::withCauseText(ExchangeSendFailure, words);
            return false;
        }
        // A db::Error here is reported as an address failure rather than a send failure, so the
        // network is never blamed for it.
        QString address;
        try {
            address = TInvoiceCommonClass::GetServerAdress();
        } catch (const db::Error &e) {
            // An address that could not be read is no address: nothing was sent, and the
            // database's cause is said under the words of that read, not of the network.
            errorText = db::withCause(ExchangeAddressFailure, e);
            return false;
        }
        // The body is posted as GBK plain text with HTTP options taken from settings; a failed
        // answer carries its cause into the network failure words.
        const HttpAnswer answer = httpPost(address, body,
                                           QByteArrayLiteral("text/plain; charset=GBK"), HttpOptions::fromSettings());
        if (!answer.ok) {
            errorText = qx::withCauseText(ExchangeNetworkFailure, answer.cause);
            return false;
        }
        // The decrypted reply is decoded by its BOM or its declaration, and falls back to GBK.
        answerText = DecodeXmlBytes(UnHashAndEncryptStr(answer.body));
        return true;
    } catch (const ExchangeWriteError &e) {
        errorText = exchangeFileFailureText(e.cause());
        return false;
    } catch (const db::Error &e) {
        // The message could not be made: nothing reached the network.
        errorText = db::withCause(ExchangeSendFailure, e);
        return false;
    } catch (const std::exception &e) {
        errorText = db::failureText(e, ExchangeNetworkFailure);
        return false;
    }
}

// Posts the envelope as built and discards the answer and the error. The key, answer-object and
// packing checks of Send are skipped; headFailure_ still applies.
bool TSendReport::SendTest() {
    QString answer, error;
    return sendData(answer, error);
}

// The CFX document's HEAD is written from the current head_ and its MSG by the callback. The
// packed result becomes subpackage "1", so a second call adds another subpackage with the same id.
void TSendReport::AddBusinessDocument(const std::function<void(Node)> &writeMessage) {
    TZbTaxXml cfx;
    Node root = cfx.NewDocument(QStringLiteral("CFX"));
    CreateHead(root.append_child("HEAD"));
    writeMessage(root.append_child("MSG"));
    // The packing names its own failure's cause, never one an earlier operation left.
    packFailure_.clear();
    const QByteArray packed = String2ZipEncodeBase64String(RemoveSpaceFromStr(cfx.WriteToBytes()), &packFailure_);
    AddBusinessContent(QStringLiteral("1"), QString::fromLatin1(packed));
}

// Appends one TaxInfo under msg, with one child per field in the given order, and returns it so
// the caller can add more.
TSendReport::Node TSendReport::AddTaxInfo(Node msg, const std::vector<std::pair<const char *, QString>> &fields) {
    Node info = msg.append_child("TaxInfo");
    for (const auto &[name, value] : fields) TZbTaxXml::AddTextChild(info, QString::fromLatin1(name), value);
    return info;
}

}  // namespace qx::common
