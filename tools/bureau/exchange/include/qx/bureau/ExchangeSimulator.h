#pragma once
// The bureau's exchange service, simulated on 127.0.0.1 for tests and demonstrations.
//
// It speaks the client's envelope and cipher profile. A request body is the Base64 text of an
// envelope for the bureau's certificate holding the digest envelope of the tiripPackage text; the
// bureau opens it with its key, checks the digest, reads the envelope and opens the business
// document (zipped, enveloped for the bureau, Base64). An answer is a tiripPackage whose business
// content is the Base64 text of the Base64 text of a message signed with the bureau's key over a
// zip archive of CFX documents (each named by a paramList entry); the whole answer text is signed
// ("signature|text") and put into the key-around-ciphertext form of the cipher library.
//
// Requests are dispatched by the envelope's serviceId through a table of handlers (a row per
// message code); later messages add rows with setHandler. Every answer carries the success code
// "90000000" unless a failure is configured, and faults can be switched on to test the client.
#include "qx/certgen/CertGen.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qx::bureau {

inline const QString SuccessCode = QStringLiteral("90000000");
// The result code of a request from a channel the bureau did not give the client.
inline const QString UnknownChannelCode = QStringLiteral("10000011");

// One element of an answer document: its fields (leaf elements, in order), then nested elements
// (TaxSubInfo, TaxGrandsonInfo, ...).
struct XmlRecord {
    QString element = QStringLiteral("TaxInfo");
    std::vector<std::pair<QString, QString>> fields;
    std::vector<XmlRecord> children;
};

// One CFX answer document.
struct AnswerDocument {
    QString returnCode = SuccessCode;  // HEAD/Return
    QString remark = QStringLiteral("成功");  // HEAD/Remark
    bool withRemark = true;
    std::vector<XmlRecord> records;  // under MSG
    std::vector<std::pair<QString, QString>> head;  // further or replaced HEAD fields
    std::optional<QByteArray> raw;  // the document's bytes as they stand, instead of the above
    QString fileName;               // "<answer code>_<n>.xml" when empty
};

// What the bureau answers one request with.
struct ExchangeAnswer {
    QString answerCode;  // the answer's serviceId and the documents' MsgNo, e.g. "B111"
    std::vector<AnswerDocument> documents;
    bool withBusinessContent = true;
    bool withReturnState = true;
    QString returnCode = SuccessCode;  // the envelope's returnState
    QString returnMessage;
};

// A request as the bureau read it.
struct ExchangeRequest {
    QString serviceId, channelId, password, version;
    std::map<QString, QString> routerSession;  // RTPID, CIDCODE, VERSION, CREATETIME
    QStringList parts;                         // the envelope's part elements, in order
    QByteArray envelope;                       // the envelope text (GBK) as posted
    QByteArray document;                       // the business document (GBK)
    std::map<QString, QString> head;           // its HEAD fields
    std::vector<std::map<QString, QString>> taxInfos;  // the leaf fields of each TaxInfo under MSG
    QString field(const QString &name, int taxInfo = 0) const;
};

using ExchangeHandler = std::function<ExchangeAnswer(const ExchangeRequest &)>;

enum class Fault {
    None,
    TamperedAnswer,         // the signed answer text is changed after signing
    WrongSignature,         // the answer text is signed with a key that is not the bureau's
    WrongContentSignature,  // the packed documents are signed with a key that is not the bureau's
    NotXml,                 // a correctly signed answer that is no XML document
    Garbage,                // an answer body that is not in the cipher form at all
    HttpError,              // HTTP status 500
    ZipBomb,                // the packed documents hold a member that unpacks far beyond its size
    UnsafeMemberName,       // the packed documents hold a member named "../escape.xml"
};

class ExchangeSimulator {
public:
    explicit ExchangeSimulator(certgen::Bureau bureau);
    ~ExchangeSimulator();
    ExchangeSimulator(const ExchangeSimulator &) = delete;
    ExchangeSimulator &operator=(const ExchangeSimulator &) = delete;

    // Listens on host (an ephemeral port when port is 0) on a thread of its own; answers the port.
    // Throws std::runtime_error when it cannot listen.
    int start(const QString &host = QStringLiteral("127.0.0.1"), int port = 0);
    // Blocks until stop() (the standalone program).
    void run(const QString &host, int port);
    void stop();
    int port() const;
    // http://<host>:<port>/exchange
    QString url() const;

    // ---- The handler table
    void setHandler(const QString &code, ExchangeHandler handler);
    // The documents a data request (A111) of this answer code is answered with.
    void setData(const QString &answerCode, std::vector<AnswerDocument> documents);
    // Operators the login (A135) and password change (A106) know; an operator of a taxpayer
    // (`taxpayerId` not empty) is known to requests of that taxpayer only.
    void setAccount(const QString &userId, const QString &password, const QString &taxpayerId = QString());
    QString accountPassword(const QString &userId) const;
    // Answers of this answer code keep their heads and carry no records (an empty result list).
    void setWithoutRecords(const QString &answerCode, bool on = true);

    // The channel identity the client must present (QxClient.ini's development values unless set).
    // A request of the operator and real-estate messages from another channel is refused as a whole.
    void setChannel(const QString &channelId, const QString &password);
    bool knowsChannel(const ExchangeRequest &request) const;
    // The answer that refuses a request as a whole: `code` other than the success code and
    // `message` in the return state and in the document's head, no records.
    static ExchangeAnswer refusal(const QString &answerCode, const QString &code, const QString &message);

    // ---- Failures and faults
    // Every answer carries this code and message (returnState and HEAD Return/Remark).
    void setFailure(const QString &code, const QString &message);
    void clearFailure();
    // Whether a failure is configured: handlers that keep state record nothing then, as the
    // bureau records nothing of a message it refuses.
    bool failing() const;
    void setFault(Fault fault);
    // Size of the member of the ZipBomb fault (zero bytes, deflated).
    void setBombBytes(qint64 bytes);
    // Each answer waits this long first (stop() ends the wait).
    void setDelayMs(int ms);
    // While on, each request is read and handled (what it changes is recorded) and its answer is
    // then held until holding ends or stop(): the client waits for an answer that does not come,
    // as when it is lost on the way. heldAnswers() counts the answers held now.
    void holdAnswers(bool on);
    int heldAnswers() const;

    // The requests received so far, in order (also those that could not be read: serviceId empty).
    std::vector<ExchangeRequest> requests() const;

    // ---- The bureau's side of the profile (also for tests that build answers by hand)
    ExchangeRequest readRequest(const QByteArray &body) const;  // throws std::runtime_error
    QByteArray answerBody(const ExchangeAnswer &answer, const ExchangeRequest &request) const;
    static QByteArray cfxDocument(const QString &answerCode, const ExchangeRequest &request, const AnswerDocument &doc);

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

// Holds the simulator's answers for its life (ExchangeSimulator::holdAnswers).
class HeldAnswers {
public:
    explicit HeldAnswers(ExchangeSimulator &sim) : sim_(sim) { sim_.holdAnswers(true); }
    ~HeldAnswers() { sim_.holdAnswers(false); }
    HeldAnswers(const HeldAnswers &) = delete;
    HeldAnswers &operator=(const HeldAnswers &) = delete;

private:
    ExchangeSimulator &sim_;
};

// A few rows of every data kind for a demonstration taxpayer.
void addSampleData(ExchangeSimulator &sim);

}  // namespace qx::bureau
