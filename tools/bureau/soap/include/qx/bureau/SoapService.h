#pragma once
// The bureau's taxpayer-initialisation web service, simulated on 127.0.0.1 for tests and
// demonstrations: SOAP 1.1 (rpc style) over HTTP POST at /services/FiledeskInterfaces (or another
// path), and its service description at the same path with "?wsdl".
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace qx::bureau {

// A call as the service read it.
struct SoapCall {
    QString operation;    // local name of the body's element, "f_init_GetRTPInfo"
    QString argument;     // the text of its one argument
    QString soapAction;   // the SOAPAction header as sent (quotes included)
    QString contentType;
    QString nameSpace;    // the namespace of the operation's element
};

class SoapService {
public:
    // The service answers at `path` (the default path of the service when empty).
    explicit SoapService(const QString &path = {});
    ~SoapService();
    SoapService(const SoapService &) = delete;
    SoapService &operator=(const SoapService &) = delete;

    // Listens on host (an ephemeral port when port is 0) on a thread of its own; answers the port.
    // Throws std::runtime_error when it cannot listen.
    int start(const QString &host = QStringLiteral("127.0.0.1"), int port = 0);
    void run(const QString &host, int port);  // blocks until stop()
    void stop();
    int port() const;
    static QString defaultPath() { return QStringLiteral("/services/FiledeskInterfaces"); }
    QString path() const;
    QString endpoint() const;  // http://<host>:<port><path>

    // The answer of an operation for a taxpayer (an empty taxpayer: for every taxpayer).
    void setAnswer(const QString &operation, const QString &taxpayer, const QString &answer);
    // Every call is answered with a SOAP fault.
    void setFault(bool on);
    // Every answer waits this long first (stop() ends the wait).
    void setDelayMs(int ms);
    // The calls received so far, in order.
    std::vector<SoapCall> calls() const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

// Answers for a demonstration taxpayer (all four initialisation operations).
void addSampleAnswers(SoapService &service, const QString &taxpayer);

}  // namespace qx::bureau
