/*
 * Simulates an rpc-style SOAP 1.1 service on one path. A GET returns a minimal WSDL naming the
 * endpoint. A POST is parsed with pugixml, logged as a SoapCall and answered with a canned string
 * looked up by operation and argument. The answers table, call log, fault flag and delay live in
 * Data under one mutex: the setters write them from the caller's thread and the handlers read them
 * on the server thread. A separate waitMutex and condition variable let stop() cut a configured
 * delay short. endpoint() names the real port only after start() or run().
 */
#include "qx/bureau/SoapService.h"
#include "qx/bureau/LocalServer.h"

#include <httplib.h>
#include <pugixml.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qx::bureau {

namespace {

// Passed to set_payload_max_length, so request bodies are capped at 1048576 bytes.
constexpr size_t MaxRequestBytes = 1024 * 1024;

// "SOAP-ENV:Body" gives "Body", and a name without ':' stays whole.
QString localName(const pugi::xml_node &n) {
    const QString name = QString::fromUtf8(n.name());
    const qsizetype colon = name.indexOf(':');
    return colon < 0 ? name : name.mid(colon + 1);
}

QString prefixOf(const pugi::xml_node &n) {
    const QString name = QString::fromUtf8(n.name());
    const qsizetype colon = name.indexOf(':');
    return colon < 0 ? QString() : name.left(colon);
}

// Skips declarations, text and comments, so on a document it finds the root element even behind an
// XML declaration. Returns a null node when there is none; pugixml calls on a null node yield null
// again, and the POST handler relies on that.
pugi::xml_node firstElement(const pugi::xml_node &parent) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

// The namespace a prefix stands for at `n` (looked up towards the root).
QString namespaceOf(pugi::xml_node n) {
    const QString prefix = prefixOf(n);
    const std::string attr = prefix.isEmpty() ? std::string("xmlns") : "xmlns:" + prefix.toStdString();
    for (; n; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attr.c_str())) return QString::fromUtf8(a.value());
    return {};
}

// Builds a new envelope with its three namespace declarations and lets the caller fill the Body.
// Saves it unindented as UTF-8; the explicit declaration node is the one written, so no second
// declaration is added.
std::string envelope(const std::function<void(pugi::xml_node &body)> &fill) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node env = doc.append_child("SOAP-ENV:Envelope");
    env.append_attribute("xmlns:SOAP-ENV") = "http://schemas.xmlsoap.org/soap/envelope/";
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    pugi::xml_node body = env.append_child("SOAP-ENV:Body");
    fill(body);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// Callers pair this body with HTTP status 500.
std::string fault(const std::string &code, const std::string &text) {
    return envelope([&](pugi::xml_node &body) {
        pugi::xml_node f = body.append_child("SOAP-ENV:Fault");
        f.append_child("faultcode").text().set(code.c_str());
        f.append_child("faultstring").text().set(text.c_str());
    });
}

}  // namespace

// answers is keyed by (operation, taxpayer), and an empty taxpayer is the fallback for any
// argument. calls holds each parsed request in arrival order, including those answered with a
// fault.
struct SoapService::Data {
    QString path;
    httplib::Server server;
    std::thread thread;
    QString host;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::pair<QString, QString>, QString> answers;  // (operation, taxpayer) -> answer
    std::vector<SoapCall> calls;
    bool fault = false;
    int delayMs = 0;
    std::mutex waitMutex;
    std::condition_variable wake;
    bool stopping = false;
};

// Routes are registered once, on the one path, with lambdas that capture this. The destructor's
// stop() therefore ends the server thread before this object goes away.
SoapService::SoapService(const QString &path) : d_(std::make_unique<Data>()) {
    d_->path = path.isEmpty() ? defaultPath() : path;
    d_->server.set_payload_max_length(MaxRequestBytes);
    // httplib routes by path without the query, so this answers any GET on the path, "?wsdl" or
    // not. The location comes from endpoint() and so carries the real port only once start() or
    // run() has set it.
    d_->server.Get(d_->path.toStdString(), [this](const httplib::Request &, httplib::Response &res) {
        // The service description: only what a client needs to find the endpoint.
        const std::string wsdl =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
            "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" name=\"FiledeskInterfacesService\">"
            "<service name=\"FiledeskInterfacesService\"><port name=\"FiledeskInterfaces\" "
            "binding=\"FiledeskInterfacesBinding\"><soap:address location=\"" +
            endpoint().toStdString() + "\"/></port></service></definitions>";
        res.set_content(wsdl, "text/xml; charset=UTF-8");
    });
    d_->server.Post(d_->path.toStdString(), [this](const httplib::Request &req, httplib::Response &res) {
        int delay = 0;
        {
            std::lock_guard lock(d_->mutex);
            delay = d_->delayMs;
        }
        // The delay is read under the data mutex but waited out under waitMutex, so setters are
        // not blocked meanwhile. The predicate ends the wait as soon as stopping is set; a 5000 ms
        // delay, for example, ends at once when stop() is called.
        if (delay > 0) {
            std::unique_lock lock(d_->waitMutex);
            d_->wake.wait_for(lock, std::chrono::milliseconds(delay), [this] { return d_->stopping; });
        }
        SoapCall call;
        call.soapAction = QString::fromStdString(req.get_header_value("SOAPAction"));
        call.contentType = QString::fromStdString(req.get_header_value("Content-Type"));
        pugi::xml_document doc;
        pugi::xml_node op;
        // op stays null when the body fails to parse, has no Body child, or its root's local name
        // is not Envelope. Prefixes are ignored, so "soapenv:Envelope" and a bare "Envelope" both
        // pass. If there are several Body children, the last one is used.
        if (doc.load_buffer(req.body.data(), req.body.size())) {
            const pugi::xml_node env = firstElement(doc);
            pugi::xml_node body;
            for (pugi::xml_node c = env.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element && localName(c) == QLatin1String("Body")) body = c;
            op = firstElement(body);
            if (localName(env) != QLatin1String("Envelope")) op = {};
        }
        // Requests that are not envelopes get a Client fault and are not added to calls.
        if (!op) {
            res.status = 500;
            res.set_content(fault("SOAP-ENV:Client", "not a SOAP envelope"), "text/xml; charset=UTF-8");
            return;
        }
        call.operation = localName(op);
        call.nameSpace = namespaceOf(op);
        // The argument is the text of the operation's first child element, whatever its name. An
        // operation with no child gives an empty argument.
        call.argument = QString::fromUtf8(firstElement(op).text().get());
        QString answer;
        bool known = false;
        bool faulted = false;
        {
            std::lock_guard lock(d_->mutex);
            d_->calls.push_back(call);
            faulted = d_->fault;
            // Tries the exact (operation, argument) pair first, then (operation, ""). So an answer
            // stored for taxpayer "" answers every argument that has no answer of its own.
            auto it = d_->answers.find({call.operation, call.argument});
            if (it == d_->answers.end()) it = d_->answers.find({call.operation, QString()});
            if (it != d_->answers.end()) {
                known = true;
                answer = it->second;
            }
        }
        // With the fault flag on, a Server fault replaces any stored answer.
        if (faulted) {
            res.status = 500;
            res.set_content(fault("SOAP-ENV:Server", "service unavailable"), "text/xml; charset=UTF-8");
            return;
        }
        const std::string opName = call.operation.toStdString();
        const std::string ns = call.nameSpace.toStdString();
        // An unknown operation is not a fault: it gets an ordinary response with an empty return
        // string.
        const std::string text = known ? answer.toStdString() : std::string();
        // The response element is the operation name plus "Response", bound through prefix NS1 to
        // the request's namespace. Its single child return is typed xsd:string.
        res.set_content(envelope([&](pugi::xml_node &body) {
                            const std::string element = "NS1:" + opName + "Response";
                            pugi::xml_node r = body.append_child(element.c_str());
                            r.append_attribute("xmlns:NS1") = ns.c_str();
                            pugi::xml_node ret = r.append_child("return");
                            ret.append_attribute("xsi:type") = "xsd:string";
                            ret.text().set(text.c_str());
                        }),
                        "text/xml; charset=UTF-8");
    });
}

SoapService::~SoapService() { stop(); }


// Clears stopping first, so a service that was stopped before can delay answers again. The
// returned port is the bound one, which matters when 0 asked for an ephemeral port.
int SoapService::start(const QString &host, int port) {
    d_->host = host;
    {
        std::lock_guard lock(d_->waitMutex);
        d_->stopping = false;
    }
    d_->port = startLocalServer(d_->server, d_->thread, host, port, "soap service");
    return d_->port;
}

// Blocks in the caller. The port is stored after binding, so endpoint() is right while it listens.
void SoapService::run(const QString &host, int port) {
    d_->host = host;
    d_->port = bindLocalServer(d_->server, host, port, "soap service");
    d_->server.listen_after_bind();
}

void SoapService::stop() { stopLocalServer(d_->server, d_->thread, d_->waitMutex, d_->wake, d_->stopping); }

int SoapService::port() const { return d_->port; }

QString SoapService::path() const { return d_->path; }

// Uses host and port as set by start() or run(). Before either, the host is empty and the port is
// 0.
QString SoapService::endpoint() const { return QStringLiteral("http://%1:%2").arg(d_->host).arg(d_->port) + path(); }

// Setting the same operation and taxpayer again replaces the earlier answer.
void SoapService::setAnswer(const QString &operation, const QString &taxpayer, const QString &answer) {
    std::lock_guard lock(d_->mutex);
    d_->answers[{operation, taxpayer}] = answer;
}

void SoapService::setFault(bool on) {
    std::lock_guard lock(d_->mutex);
    d_->fault = on;
}

void SoapService::setDelayMs(int ms) {
    std::lock_guard lock(d_->mutex);
    d_->delayMs = ms;
}

std::vector<SoapCall> SoapService::calls() const {
    std::lock_guard lock(d_->mutex);
    return d_->calls;
}

// The answers are stored under the given taxpayer. An empty taxpayer therefore makes them answer
// any argument, as qx_soap_service does without --taxpayer.
void addSampleAnswers(SoapService &service, const QString &taxpayer) {
    service.setAnswer(QStringLiteral("f_init_GetRTPInfo"), taxpayer,
                      QStringLiteral("Zelbar示范商贸有限公司^1^0^370200123456789"));
    service.setAnswer(QStringLiteral("f_init_GetYYSXX"), taxpayer,
                      QStringLiteral("0201;0301^服务业;建筑业"));
    service.setAnswer(QStringLiteral("f_init_GetQYSDSXX"), taxpayer, QStringLiteral("1^1^1200.5"));
    service.setAnswer(QStringLiteral("f_init_GetYHSXX"), taxpayer,
                      QStringLiteral("1^1^1^01,购销合同,101,销售收入,0.8,201,采购支出,0.6,0.0003\n^11,账簿,0.0005\n"));
}

}  // namespace qx::bureau
