/*
 * Simulates the bureau's exchange service over HTTP. Each POST to /exchange is peeled through the
 * bureau's envelope, digest, XML, Base64, zip and GBK XML layers into an ExchangeRequest, handed
 * by service id to a registered handler, and the handler's ExchangeAnswer is wrapped back through
 * the same layers and signed with the bureau's identity. Data keeps the server and its thread.
 * Under one mutex it also keeps the handlers, the canned data documents, the operator accounts,
 * the channel identity, the recorded requests and the test switches. A second mutex and condition
 * variable serve delays, held answers and stopping. The data request, the login and the password
 * change are installed at construction; setHandler adds the rest.
 */
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/LocalServer.h"

#include "qx/Base64.h"
#include "qx/Gbk.h"
#include "qx/Zip.h"
#include "qx/cipher/QxCipher.h"

#include <httplib.h>
#include <pugixml.hpp>

#include <QDateTime>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qx::bureau {
namespace {

// The xmlns attribute written on the root of every answer envelope.
constexpr const char *Namespace = "http://www.tax.zelbar.gov/dataspec";
// The largest HTTP body the server accepts (16 MiB), handed to httplib in the constructor.
constexpr qint64 MaxRequestBytes = 16 * 1024 * 1024;
// The most bytes a request's business archive may unpack to (64 MiB), so an oversized archive
// fails reading instead of being expanded.
constexpr qint64 MaxUnpackedBytes = 64 * 1024 * 1024;

// Every parse or build error is thrown with a "bureau: " prefix. The POST route turns those from
// readRequest into status 400 and those from answerBody into status 500, with the message as body.
[[noreturn]] void fail(const std::string &what) { throw std::runtime_error("bureau: " + what); }

QString qs(const char *s) { return QString::fromUtf8(s); }
QByteArray u8(const QString &s) { return s.toUtf8(); }

struct ZipMember {
    QByteArray name;
    QByteArray data;
};

// Packs the members into one archive. An empty result from zip::make counts as failure, and
// zip::make's stated reason is thrown.
QByteArray makeZip(const std::vector<ZipMember> &members) {
    std::vector<zip::Entry> entries;
    entries.reserve(members.size());
    for (const ZipMember &m : members) entries.push_back({QString::fromUtf8(m.name), m.data, false});
    QString why;
    const QByteArray out = zip::make(entries, 0, &why);
    if (out.isEmpty()) fail(why.toStdString());
    return out;
}

// The member of a request's business document, bounded.
QByteArray zipMember(const QByteArray &zip, const char *name) {
    std::vector<zip::Entry> entries;
    zip::Limits limits;
    limits.maxTotalBytes = MaxUnpackedBytes;
    QString why;
    // A reason of exactly "not a zip archive" gets its own message; any other unpacking error,
    // including passing the byte limit, gets the generic one.
    if (!zip::read(zip, entries, limits, &why))
        fail(why == QLatin1String("not a zip archive") ? "the business document is not a zip archive"
                                                       : "the business document cannot be unpacked");
    // Only a file entry whose name matches exactly is taken, the first such one. A missing member
    // throws the same message as a broken archive.
    for (const zip::Entry &e : entries)
        if (!e.isFolder && e.name == QString::fromUtf8(name)) return e.data;
    fail("the business document cannot be unpacked");
}

// pugixml writes raw UTF-8 without indentation, and the text is then re-encoded as GBK, so the
// bytes agree with the GBK declaration the answer documents carry.
QByteArray serializeGbk(const pugi::xml_document &doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return qx::gbk::encode(QString::fromStdString(out.str()));
}

// An empty value leaves the element without a text node, so it serialises as an empty element.
pugi::xml_node addText(pugi::xml_node parent, const QString &name, const QString &text) {
    pugi::xml_node n = parent.append_child(u8(name).constData());
    if (!text.isEmpty()) n.text().set(u8(text).constData());
    return n;
}

// A record's leaf fields are written before its child records, which nest recursively, in the
// order the containers hold them.
void writeRecord(pugi::xml_node parent, const XmlRecord &rec) {
    pugi::xml_node n = parent.append_child(u8(rec.element).constData());
    for (const auto &[name, value] : rec.fields) addText(n, name, value);
    for (const XmlRecord &child : rec.children) writeRecord(n, child);
}

// The bytes are decoded as GBK first and pugixml is told the buffer is UTF-8, so any encoding
// declared inside the document is not consulted. Returns false when the XML does not parse.
bool parseGbk(pugi::xml_document &doc, const QByteArray &bytes) {
    const QByteArray utf8 = qx::gbk::decode(bytes).toUtf8();
    return bool(doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8));
}

// A missing child gives an empty string; surrounding whitespace is trimmed.
QString childText(pugi::xml_node n, const char *name) { return qs(n.child(name).text().get()).trimmed(); }

XmlRecord record(std::initializer_list<std::pair<QString, QString>> fields, std::vector<XmlRecord> children = {}) {
    XmlRecord r;
    r.fields = fields;
    r.children = std::move(children);
    return r;
}

}  // namespace

// An index outside the TaxInfo list and a missing field name both give an empty string, so
// handlers need no bounds checks.
QString ExchangeRequest::field(const QString &name, int taxInfo) const {
    if (taxInfo < 0 || taxInfo >= int(taxInfos.size())) return {};
    const auto &m = taxInfos[size_t(taxInfo)];
    const auto it = m.find(name);
    return it == m.end() ? QString() : it->second;
}

namespace {
// The taxpayer a request is sent for (its head's RtpId).
QString senderOf(const ExchangeRequest &req) {
    // A head without RtpId gives an empty sender.
    const auto it = req.head.find(QStringLiteral("RtpId"));
    return it == req.head.end() ? QString() : it->second;
}
}  // namespace

// Shared by the route and the public methods, which may run on different threads.
struct ExchangeSimulator::Data {
    explicit Data(certgen::Bureau b) : bureau(std::move(b)) {}
    certgen::Bureau bureau;
    httplib::Server server;
    std::thread thread;
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;

    mutable std::mutex mutex;  // everything below
    std::map<QString, ExchangeHandler> handlers;
    std::map<QString, std::vector<AnswerDocument>> data;
    std::map<QString, QString> accounts;
    std::map<QString, QString> accountTaxpayers;  // user id -> taxpayer, for operators bound to one
    // The channel identity a request must present; setChannel replaces it, and knowsChannel needs
    // both values to match exactly.
    QString channelId = QStringLiteral("bbscvs84"), channelPassword = QStringLiteral("vgnrkhpm");
    // Whether the operator is known to a request of `taxpayer` (the caller holds the mutex).
    bool knowsOperator(const QString &user, const QString &taxpayer) const {
        if (!accounts.count(user)) return false;
        const auto it = accountTaxpayers.find(user);
        // An operator with no bound taxpayer is known to every sender; a bound one only to
        // requests whose RtpId is that taxpayer. For example, B0001 bound to 33010001 is unknown
        // to a request from 33010002.
        return it == accountTaxpayers.end() || it->second == taxpayer;
    }
    // Answer codes whose documents go out with their records cleared, after the handler ran.
    std::set<QString> withoutRecords;
    // When set, this code and message replace the return state of every answer and of each of its
    // documents.
    std::optional<std::pair<QString, QString>> failure;
    Fault fault = Fault::None;
    // Size of the all-zero member added under Fault::ZipBomb (8 MiB unless set).
    qint64 bombBytes = 8 * 1024 * 1024;
    int delayMs = 0;
    // Every request that reached parsing, in arrival order; one that failed to parse is recorded
    // as a default ExchangeRequest.
    std::vector<ExchangeRequest> requests;

    // Kept apart from mutex so that a delayed or held answer never blocks the other methods.
    std::mutex waitMutex;
    std::condition_variable wake;
    bool stopping = false;
    bool holding = false;  // answers are held (under waitMutex)
    int held = 0;          // answers held now
};

ExchangeSimulator::ExchangeSimulator(certgen::Bureau bureau) : d_(std::make_unique<Data>(std::move(bureau))) {
    // The data request: the answer code in TaxInfo/TYPE picks the documents.
    setHandler(QStringLiteral("A111"), [this](const ExchangeRequest &req) {
        // The answer code is the TYPE value itself: TYPE "B115" returns the documents stored by
        // setData("B115"). An unknown type gets one document with return code 10000001. This
        // handler does not check the channel.
        ExchangeAnswer a;
        a.answerCode = req.field(QStringLiteral("TYPE"));
        std::lock_guard lock(d_->mutex);
        const auto it = d_->data.find(a.answerCode);
        if (it != d_->data.end()) {
            a.documents = it->second;
        } else {
            AnswerDocument doc;
            doc.returnCode = QStringLiteral("10000001");
            doc.remark = QStringLiteral("没有该类数据");
            a.documents.push_back(doc);
        }
        return a;
    });
    // The login: the operator's user id and password.
    setHandler(QStringLiteral("A135"), [this](const ExchangeRequest &req) {
        // The channel is checked first, and a stranger is refused in the return state before any
        // field is read.
        if (!knowsChannel(req))
            return refusal(QStringLiteral("B135"), UnknownChannelCode, QStringLiteral("接入渠道身份验证失败"));
        const QString user = req.field(QStringLiteral("userId"));
        bool known = false;
        {
            std::lock_guard lock(d_->mutex);
            // accounts.at is only reached when knowsOperator is true, which needs the user in
            // accounts, so it cannot throw.
            known = d_->knowsOperator(user, senderOf(req)) &&
                    d_->accounts.at(user) == req.field(QStringLiteral("userPwd"));
        }
        ExchangeAnswer a;
        a.answerCode = QStringLiteral("B135");
        AnswerDocument doc;
        // A wrong password, an unknown operator or one bound to another taxpayer all get the same
        // status, 10000003.
        doc.records.push_back(record({{QStringLiteral("loginStatus"), known ? SuccessCode : QStringLiteral("10000003")},
                                      {QStringLiteral("remark"), known ? QStringLiteral("登录成功")
                                                                       : QStringLiteral("用户名或密码错误")}}));
        a.documents.push_back(doc);
        return a;
    });
    // The password change of a network-invoicing operator. An operator the bureau does not know
    // is refused in the head; a wrong old password or an empty new one in the result record.
    setHandler(QStringLiteral("A106"), [this](const ExchangeRequest &req) {
        if (!knowsChannel(req))
            return refusal(QStringLiteral("B106"), UnknownChannelCode, QStringLiteral("接入渠道身份验证失败"));
        const QString user = req.field(QStringLiteral("MID"));
        const QString fresh = req.field(QStringLiteral("MPWDNEW"));
        bool known = false, changed = false;
        {
            std::lock_guard lock(d_->mutex);
            // The iterator is dereferenced only when known is true, which implies it was found.
            // The password stays unchanged while a failure is set, because the route would then
            // rewrite this answer into a refusal.
            const auto it = d_->accounts.find(user);
            known = d_->knowsOperator(user, senderOf(req));
            // A refused message changes nothing.
            if (known && !fresh.isEmpty() && it->second == req.field(QStringLiteral("MPWD")) && !d_->failure) {
                it->second = fresh;
                changed = true;
            }
        }
        ExchangeAnswer a;
        a.answerCode = QStringLiteral("B106");
        AnswerDocument doc;
        // An unknown operator is refused through the document's return code, with no record. A
        // known one gets a record whose RESULT is SuccessCode or 10000004, and which echoes the
        // new password only when it was stored.
        if (!known) {
            doc.returnCode = QStringLiteral("10000005");
            doc.remark = QStringLiteral("该操作员不存在");
        } else {
            doc.records.push_back(record({{QStringLiteral("RTPID"), req.field(QStringLiteral("RTPID"))},
                                          {QStringLiteral("MID"), user},
                                          {QStringLiteral("RESULT"), changed ? SuccessCode : QStringLiteral("10000004")},
                                          {QStringLiteral("MPWDNEW"), changed ? fresh : QString()}}));
        }
        a.documents.push_back(doc);
        return a;
    });

    // httplib refuses bodies above this length before the route runs.
    d_->server.set_payload_max_length(size_t(MaxRequestBytes));
    d_->server.Post("/exchange", [this](const httplib::Request &httpReq, httplib::Response &res) {
        int delay = 0;
        Fault fault = Fault::None;
        {
            // Both settings are copied once under the lock, so changing them while a request is in
            // flight affects only later requests.
            std::lock_guard lock(d_->mutex);
            delay = d_->delayMs;
            fault = d_->fault;
        }
        if (delay > 0) {
            std::unique_lock lock(d_->waitMutex);
            // The delay is an interruptible wait: stop() sets stopping and ends it early.
            d_->wake.wait_for(lock, std::chrono::milliseconds(delay), [this] { return d_->stopping; });
        }
        // This fault answers before parsing, so such a request is not recorded.
        if (fault == Fault::HttpError) {
            res.status = 500;
            res.set_content("internal error", "text/plain");
            return;
        }
        ExchangeRequest req;
        try {
            // If readRequest throws, req is still default-constructed, so the request list gets an
            // empty entry for the failed body.
            req = readRequest(QByteArray::fromStdString(httpReq.body));
        } catch (const std::exception &e) {
            std::lock_guard lock(d_->mutex);
            d_->requests.push_back(req);
            res.status = 400;
            res.set_content(e.what(), "text/plain");
            return;
        }
        ExchangeHandler handler;
        std::optional<std::pair<QString, QString>> failure;
        {
            std::lock_guard lock(d_->mutex);
            d_->requests.push_back(req);
            // The handler is copied under the lock and called after it is released, because
            // handlers call knowsChannel and other locking methods and std::mutex is not
            // recursive.
            const auto it = d_->handlers.find(req.serviceId);
            if (it != d_->handlers.end()) handler = it->second;
            failure = d_->failure;
        }
        ExchangeAnswer answer;
        if (handler) {
            answer = handler(req);
            std::lock_guard lock(d_->mutex);
            if (d_->withoutRecords.count(answer.answerCode))
                for (AnswerDocument &doc : answer.documents) doc.records.clear();
        } else {
            // The answer code mirrors the service id with its first letter turned into B (A999
            // gives B999), and carries only a return state.
            answer.answerCode = QString(req.serviceId).replace(0, 1, QLatin1Char('B'));
            answer.withBusinessContent = false;
            answer.returnCode = QStringLiteral("10000000");
            answer.returnMessage = QStringLiteral("不支持的报文");
        }
        // The failure is applied after the handler has run, so only handlers that check it
        // themselves, like A106, avoid changing state.
        if (failure) {
            answer.returnCode = failure->first;
            answer.returnMessage = failure->second;
            for (AnswerDocument &doc : answer.documents) {
                doc.returnCode = failure->first;
                doc.remark = failure->second;
            }
        }
        {
            // What the request changed is recorded; its answer waits while answers are held.
            std::unique_lock lock(d_->waitMutex);
            // The held count rises before waiting, so heldAnswers shows the answer is parked. It
            // is released by holdAnswers(false) or by stop.
            if (d_->holding) {
                ++d_->held;
                d_->wake.notify_all();
                d_->wake.wait(lock, [this] { return !d_->holding || d_->stopping; });
                --d_->held;
            }
        }
        try {
            // An error while building the answer, such as a failed zip or encipherment, becomes
            // status 500 with its message.
            res.set_content(answerBody(answer, req).toStdString(), "text/plain; charset=GBK");
        } catch (const std::exception &e) {
            res.status = 500;
            res.set_content(e.what(), "text/plain");
        }
    });
}

// Stopping here ends the server thread and wakes delayed or held answers before Data is destroyed.
ExchangeSimulator::~ExchangeSimulator() { stop(); }


// stopping is cleared first so a simulator that was stopped can serve again; the server runs on
// d_->thread.
int ExchangeSimulator::start(const QString &host, int port) {
    d_->host = host;
    {
        std::lock_guard lock(d_->waitMutex);
        d_->stopping = false;
    }
    d_->port = startLocalServer(d_->server, d_->thread, host, port, "bureau");
    return d_->port;
}

// Unlike start, this serves on the calling thread and returns only when the server stops.
void ExchangeSimulator::run(const QString &host, int port) {
    d_->host = host;
    {
        std::lock_guard lock(d_->waitMutex);
        d_->stopping = false;
    }
    d_->port = bindLocalServer(d_->server, host, port, "bureau");
    d_->server.listen_after_bind();
}

void ExchangeSimulator::stop() { stopLocalServer(d_->server, d_->thread, d_->waitMutex, d_->wake, d_->stopping); }

int ExchangeSimulator::port() const { return d_->port; }

QString ExchangeSimulator::url() const {
    return QStringLiteral("http://%1:%2/exchange").arg(d_->host).arg(d_->port);
}

void ExchangeSimulator::setHandler(const QString &code, ExchangeHandler handler) {
    std::lock_guard lock(d_->mutex);
    d_->handlers[code] = std::move(handler);
}

// Replaces the whole document list of that answer code.
void ExchangeSimulator::setData(const QString &answerCode, std::vector<AnswerDocument> documents) {
    std::lock_guard lock(d_->mutex);
    d_->data[answerCode] = std::move(documents);
}

// An empty taxpayer removes the binding, making the operator known to every sender.
void ExchangeSimulator::setAccount(const QString &userId, const QString &password, const QString &taxpayerId) {
    std::lock_guard lock(d_->mutex);
    d_->accounts[userId] = password;
    if (taxpayerId.isEmpty())
        d_->accountTaxpayers.erase(userId);
    else
        d_->accountTaxpayers[userId] = taxpayerId;
}

void ExchangeSimulator::setChannel(const QString &channelId, const QString &password) {
    std::lock_guard lock(d_->mutex);
    d_->channelId = channelId;
    d_->channelPassword = password;
}

bool ExchangeSimulator::knowsChannel(const ExchangeRequest &request) const {
    std::lock_guard lock(d_->mutex);
    return request.channelId == d_->channelId && request.password == d_->channelPassword;
}

// The code and message go both into the answer's return state and into its single document.
ExchangeAnswer ExchangeSimulator::refusal(const QString &answerCode, const QString &code, const QString &message) {
    AnswerDocument doc;
    doc.returnCode = code;
    doc.remark = message;
    ExchangeAnswer a;
    a.answerCode = answerCode;
    a.documents.push_back(doc);
    a.returnCode = code;
    a.returnMessage = message;
    return a;
}

void ExchangeSimulator::setWithoutRecords(const QString &answerCode, bool on) {
    std::lock_guard lock(d_->mutex);
    if (on)
        d_->withoutRecords.insert(answerCode);
    else
        d_->withoutRecords.erase(answerCode);
}

// Gives an empty string for an unknown user, so a test can see what A106 stored.
QString ExchangeSimulator::accountPassword(const QString &userId) const {
    std::lock_guard lock(d_->mutex);
    const auto it = d_->accounts.find(userId);
    return it == d_->accounts.end() ? QString() : it->second;
}

void ExchangeSimulator::setFailure(const QString &code, const QString &message) {
    std::lock_guard lock(d_->mutex);
    d_->failure = std::make_pair(code, message);
}

bool ExchangeSimulator::failing() const {
    std::lock_guard lock(d_->mutex);
    return d_->failure.has_value();
}

void ExchangeSimulator::clearFailure() {
    std::lock_guard lock(d_->mutex);
    d_->failure.reset();
}

void ExchangeSimulator::setFault(Fault fault) {
    std::lock_guard lock(d_->mutex);
    d_->fault = fault;
}

void ExchangeSimulator::setBombBytes(qint64 bytes) {
    std::lock_guard lock(d_->mutex);
    d_->bombBytes = bytes;
}

void ExchangeSimulator::setDelayMs(int ms) {
    std::lock_guard lock(d_->mutex);
    d_->delayMs = ms;
}

void ExchangeSimulator::holdAnswers(bool on) {
    {
        std::lock_guard lock(d_->waitMutex);
        d_->holding = on;
    }
    d_->wake.notify_all();
}

int ExchangeSimulator::heldAnswers() const {
    std::lock_guard lock(d_->waitMutex);
    return d_->held;
}

// Returns a copy, so the caller can read it while requests keep arriving.
std::vector<ExchangeRequest> ExchangeSimulator::requests() const {
    std::lock_guard lock(d_->mutex);
    return d_->requests;
}

// ---- The profile, the bureau's side ---------------------------------------------------------

ExchangeRequest ExchangeSimulator::readRequest(const QByteArray &body) const {
    // The body is Base64 of the bureau's envelope. Opening it yields the digest text, which
    // VerifyHashStr reduces to the XML envelope, or to ng1 or ng3, which are taken as a failed
    // digest check.
    ExchangeRequest req;
    bool ok = false;
    const QByteArray enveloped = qx::base64::decode(body, &ok);
    if (!ok || enveloped.isEmpty()) fail("the body is not Base64 text");
    const QByteArray digestText = d_->bureau.openEnvelope(enveloped);
    // The digest envelope carries the text; the cipher library checks the digest.
    req.envelope = QByteArray(VerifyHashStr(digestText.constData()));
    if (req.envelope == "ng1" || req.envelope == "ng3") fail("the digest does not hold");

    pugi::xml_document env;
    if (!parseGbk(env, req.envelope)) fail("the envelope is no XML document");
    const pugi::xml_node root = env.document_element();
    // The root must be tiripPackage. The names of all its child elements are kept in order, so a
    // test can check the envelope's layout.
    if (std::strcmp(root.name(), "tiripPackage") != 0) fail("the envelope is no tiripPackage");
    req.version = qs(root.attribute("version").value());
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) req.parts << qs(c.name());
    const pugi::xml_node identity = root.child("identity");
    req.serviceId = childText(identity, "serviceId");
    req.channelId = childText(identity, "channelId");
    req.password = childText(identity, "password");
    // Each paramList becomes one entry; a repeated name keeps its last value.
    for (pugi::xml_node p = root.child("routerSession").child("paramList"); p; p = p.next_sibling("paramList"))
        req.routerSession[childText(p, "name")] = childText(p, "value");

    const pugi::xml_node content = root.child("businessContent").child("subPackage").child("content");
    // The first child of content, text or CDATA, is Base64 of another bureau envelope around a
    // zip, and the business document is its DummyFileName member.
    const QByteArray packed = QByteArray(content.first_child().value());
    const QByteArray archiveEnvelope = qx::base64::decode(packed, &ok);
    if (!ok || archiveEnvelope.isEmpty()) fail("the business content is not Base64 text");
    req.document = zipMember(d_->bureau.openEnvelope(archiveEnvelope), "DummyFileName");

    pugi::xml_document cfx;
    if (!parseGbk(cfx, req.document)) fail("the business document is no XML document");
    const pugi::xml_node cfxRoot = cfx.child("CFX");
    // HEAD children become the head map and each MSG/TaxInfo one field map; a repeated field name
    // keeps its last value.
    for (pugi::xml_node h = cfxRoot.child("HEAD").first_child(); h; h = h.next_sibling())
        req.head[qs(h.name())] = qs(h.text().get());
    for (pugi::xml_node t = cfxRoot.child("MSG").child("TaxInfo"); t; t = t.next_sibling("TaxInfo")) {
        std::map<QString, QString> fields;
        for (pugi::xml_node f = t.first_child(); f; f = f.next_sibling())
            if (f.type() == pugi::node_element) fields[qs(f.name())] = qs(f.text().get());
        req.taxInfos.push_back(std::move(fields));
    }
    return req;
}

QByteArray ExchangeSimulator::cfxDocument(const QString &answerCode, const ExchangeRequest &request,
                                          const AnswerDocument &doc) {
    // A raw document is sent byte for byte, skipping every rule below.
    if (doc.raw) return *doc.raw;
    pugi::xml_document x;
    auto decl = x.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "GBK";
    pugi::xml_node root = x.append_child("CFX");
    pugi::xml_node head = root.append_child("HEAD");
    auto get = [&](const char *name) {
        const auto it = request.head.find(QString::fromLatin1(name));
        return it == request.head.end() ? QString() : it->second;
    };
    // Head fields in a fixed order, echoing the request's own where they exist (a missing one is
    // sent empty); Return comes from the document.
    std::vector<std::pair<QString, QString>> fields{
        {QStringLiteral("MsgNo"), answerCode},
        {QStringLiteral("Source"), QStringLiteral("01")},
        {QStringLiteral("Target"), QStringLiteral("02")},
        {QStringLiteral("OriMsgNo"), get("MsgNo")},
        {QStringLiteral("SendDate"), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))},
        {QStringLiteral("RtpId"), get("RtpId")},
        {QStringLiteral("CidCode"), get("CidCode")},
        {QStringLiteral("CurrentPage"), get("CurrentPage")},
        {QStringLiteral("PageCount"), get("PageCount")},
        {QStringLiteral("PageRows"), get("PageRows")},
        {QStringLiteral("RowCount"), get("RowCount")},
        {QStringLiteral("Return"), doc.returnCode},
    };
    if (doc.withRemark) fields.push_back({QStringLiteral("Remark"), doc.remark});
    // A doc.head entry overwrites a field of the same name in place, keeping its position; a new
    // name is appended at the end.
    for (const auto &[name, value] : doc.head) {
        bool replaced = false;
        for (auto &f : fields)
            if (f.first == name) {
                f.second = value;
                replaced = true;
            }
        if (!replaced) fields.push_back({name, value});
    }
    for (const auto &[name, value] : fields) addText(head, name, value);
    pugi::xml_node msg = root.append_child("MSG");
    for (const XmlRecord &r : doc.records) writeRecord(msg, r);
    return serializeGbk(x);
}

QByteArray ExchangeSimulator::answerBody(const ExchangeAnswer &answer, const ExchangeRequest &request) const {
    Fault fault;
    qint64 bombBytes;
    {
        std::lock_guard lock(d_->mutex);
        fault = d_->fault;
        bombBytes = d_->bombBytes;
    }
    // This fault sends plain text with no signature or encipherment.
    if (fault == Fault::Garbage) return QByteArrayLiteral("this is not an answer of the exchange service");

    pugi::xml_document env;
    auto decl = env.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "GBK";
    pugi::xml_node root = env.append_child("tiripPackage");
    root.append_attribute("version") = "1.0";
    root.append_attribute("xmlns") = Namespace;
    pugi::xml_node identity = root.append_child("identity");
    addText(identity, QStringLiteral("serviceId"), answer.answerCode);
    addText(identity, QStringLiteral("channelId"), request.channelId);
    addText(identity, QStringLiteral("password"), request.password);
    pugi::xml_node controls = root.append_child("contentControl");
    // Declares the three layers the content passes through: compression, signing and Base64.
    const char *control[3][3] = {{"1", "zip", "Zlib"}, {"2", "crypt", "ZBCA"}, {"3", "code", "Base64"}};
    for (const auto &c : control) {
        pugi::xml_node n = controls.append_child("control");
        addText(n, QStringLiteral("id"), qs(c[0]));
        addText(n, QStringLiteral("type"), qs(c[1]));
        addText(n, QStringLiteral("impl"), qs(c[2]));
    }
    pugi::xml_node session = root.append_child("routerSession");
    // The request's router session is echoed unchanged.
    for (const auto &[name, value] : request.routerSession) {
        pugi::xml_node p = session.append_child("paramList");
        addText(p, QStringLiteral("name"), name);
        addText(p, QStringLiteral("value"), value);
    }

    if (answer.withBusinessContent) {
        std::vector<ZipMember> members;
        QStringList names;
        // The fault members come before the real documents, so they are the first entries in both
        // the archive and the fileName list.
        if (fault == Fault::ZipBomb) {
            members.push_back({QByteArrayLiteral("bomb.xml"), QByteArray(qsizetype(bombBytes), '\0')});
            names << QStringLiteral("bomb.xml");
        }
        if (fault == Fault::UnsafeMemberName) {
            members.push_back({QByteArrayLiteral("../escape.xml"), QByteArrayLiteral("<CFX/>")});
            names << QStringLiteral("../escape.xml");
        }
        int n = 0;
        for (const AnswerDocument &doc : answer.documents) {
            // Unnamed documents are numbered only among themselves: for B115 with documents
            // unnamed, named "a.xml" and unnamed, the names are B115_1.xml, a.xml and B115_2.xml.
            const QString name = doc.fileName.isEmpty() ? QStringLiteral("%1_%2.xml").arg(answer.answerCode).arg(++n)
                                                        : doc.fileName;
            members.push_back({name.toUtf8(), cfxDocument(answer.answerCode, request, doc)});
            names << name;
        }
        const QByteArray zip = makeZip(members);
        // This fault signs with a freshly generated identity instead of the bureau's.
        const QByteArray signedMessage = fault == Fault::WrongContentSignature
                                             ? certgen::Bureau(certgen::generateIdentity()).signMessage(zip)
                                             : d_->bureau.signMessage(zip);
        // The content is the Base64 text of the Base64 text of the signed message.
        const QByteArray content = qx::base64::encode(qx::base64::encode(signedMessage));
        pugi::xml_node business = root.append_child("businessContent");
        pugi::xml_node sub = business.append_child("subPackage");
        addText(sub, QStringLiteral("id"), QStringLiteral("1"));
        sub.append_child("content").append_child(pugi::node_cdata).set_value(content.constData());
        // One fileName parameter per archive member, in archive order, fault members included.
        for (const QString &name : names) {
            pugi::xml_node p = sub.append_child("paramList");
            addText(p, QStringLiteral("name"), QStringLiteral("fileName"));
            addText(p, QStringLiteral("value"), name);
        }
    }
    // The answer's own return code and message, which the failure switch may have overwritten.
    if (answer.withReturnState) {
        pugi::xml_node state = root.append_child("returnState");
        addText(state, QStringLiteral("returnCode"), answer.returnCode);
        addText(state, QStringLiteral("returnMessage"), answer.returnMessage);
    }

    // NotXml sends a truncated envelope that is still signed and enciphered, so only the XML parse
    // fails.
    QByteArray text = fault == Fault::NotXml ? QByteArrayLiteral("<tiripPackage><identity>") : serializeGbk(env);
    const QByteArray signature = fault == Fault::WrongSignature
                                     ? certgen::Bureau(certgen::generateIdentity()).signText(text)
                                     : d_->bureau.signText(text);
    // The text is changed after signing, so the signature no longer matches: every 90000000
    // becomes 90000001, or a space is appended when there is none.
    if (fault == Fault::TamperedAnswer) {
        if (text.contains(QByteArrayLiteral("90000000")))
            text.replace(QByteArrayLiteral("90000000"), QByteArrayLiteral("90000001"));
        else
            text.append(' ');
    }
    // The signature and the text are joined by a bar and enciphered as one; a result of NG is
    // treated as failure.
    const QByteArray signedText = signature + '|' + text;
    const QByteArray body(encode(signedText.constData()));
    if (body == "NG") fail("the answer cannot be enciphered");
    return body;
}

// ---- Sample data ----------------------------------------------------------------------------

void addSampleData(ExchangeSimulator &sim) {
    // Wraps the records into a single answer document.
    auto doc = [](std::vector<XmlRecord> records) {
        AnswerDocument d;
        d.records = std::move(records);
        return std::vector<AnswerDocument>{d};
    };
    using P = std::pair<QString, QString>;
    // B0001 is bound to no taxpayer, so it is known to requests from every sender.
    sim.setAccount(QStringLiteral("B0001"), QStringLiteral("123456"));
    // The operator record carries its two rights as child records, which are written after its
    // leaf fields.
    sim.setData(QStringLiteral("B111"),
                doc({record({P{"MID", "B0001"}, P{"RTPID", "33010001"}, P{"MTYPE", "1"}, P{"MNAME", "开票员"},
                             P{"MTEL", ""}, P{"MMOBILE", "13800000000"}, P{"MEMAIL", ""}, P{"MPWD", "123456"},
                             P{"USERID", "B0001"}},
                            {record({P{"rightCode", "0101"}}), record({P{"rightCode", "0102"}})})}));
    sim.setData(QStringLiteral("B115"), doc({record({P{"TTCODE", "01"}, P{"TTNAME", "服务业"}}),
                                             record({P{"TTCODE", "02"}, P{"TTNAME", "建筑业"}})}));
    sim.setData(QStringLiteral("B116"), doc({record({P{"ITCODE", "0101"}, P{"ITNAME", "代理业"}})}));
    sim.setData(QStringLiteral("B117"), doc({record({P{"INVOICENO", "21101"}, P{"CELLNO", "001"}})}));
    sim.setData(QStringLiteral("B120"), doc({record({P{"peccStatus", "0"}})}));
    sim.setData(QStringLiteral("B121"), doc({record({P{"cidCode", "01"}, P{"cidName", "总部"}})}));
    sim.setData(QStringLiteral("B123"), doc({record({P{"invoiceCode", "23301"}})}));
}

}  // namespace qx::bureau
