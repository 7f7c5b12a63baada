#pragma once
// The bureau exchange: one message object per exchange. BaseReport holds the national envelope
// tiripPackage with its parts and the head of the business document CFX; TSendReport is the
// request side (key check, HTTP post, hand-over of the answer); TReceiveReport the answer side
// with the reading of the CFX documents an answer carries.
//
// A caller creates a request (which creates its paired answer object), fills the request list and
// head fields, calls initData, then Send, tests the returned code against ExchangeSuccess and
// reads the answer object's result list.
//
// The envelope's channel identity comes from QxClient.ini [Exchange] ChannelId / ChannelPassword;
// the address of the service from C_SYSPARA "serveraddress"; time-outs and size limits from
// [Exchange] as well.
#include "qx/common/ExchangeXml.h"
#include "qx/WriteFailure.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

namespace qx::common {

class TInvoiceTrans;

// The bureau's success answer.
inline const QString ExchangeSuccess = QStringLiteral("90000000");
// What every answer class answers when an answer cannot be read.
inline const QString ExchangeReadFailure = QStringLiteral("接收报文异常");
inline const QString ExchangeNetworkFailure = QStringLiteral("网络通讯失败");
// The exchange service's address that could not be read from the database.
inline const QString ExchangeAddressFailure = QStringLiteral("读取服务器地址失败");
// A message that could not be made or sent for a reason of the client's own.
inline const QString ExchangeSendFailure = QStringLiteral("发送报文异常");
inline const QString ExchangeNoKey = QStringLiteral("请插入KEY!");
inline const QString ExchangeWrongKey = QStringLiteral("不是该纳税人的KEY!");

struct TIdentity {
    QString serviceId, channelId, password;
};
struct TControl {
    QString id, type, impl;
};
struct TParamList {
    QString name, value;
};
struct TSubPackage {
    QString id;
    QString content;
    std::optional<std::vector<TParamList>> parameters;  // none when the entry has no paramList
};
struct TReturnState {
    QString returnCode, returnMessage;
};
struct THeadNode {
    QString MsgNo, Source, Target, OriMsgNo, SendDate, RtpId, CidCode, CurrentPage, PageCount, PageRows, RowCount,
        Return, Remark;
};

// A list of owned records of the types a message chooses (request records, result records).
class TRecordList {
public:
    template <class T>
    T &Add(T record) {
        auto holder = std::make_unique<Typed<T>>(std::move(record));
        T &ref = holder->value;
        items_.push_back(std::move(holder));
        return ref;
    }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }
    // The record at index as a T; nullptr when the index is out of range or the record is another type.
    template <class T>
    T *Item(int index) const {
        if (index < 0 || index >= Count()) return nullptr;
        auto *typed = dynamic_cast<Typed<T> *>(items_[size_t(index)].get());
        return typed ? &typed->value : nullptr;
    }
    // Every record of type T, in order.
    template <class T>
    std::vector<const T *> As() const {
        std::vector<const T *> out;
        for (const auto &h : items_)
            if (auto *typed = dynamic_cast<Typed<T> *>(h.get())) out.push_back(&typed->value);
        return out;
    }

private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class T>
    struct Typed final : Holder {
        explicit Typed(T v) : value(std::move(v)) {}
        T value;
    };
    std::vector<std::unique_ptr<Holder>> items_;
};

class BaseReport {
public:
    using Node = TZbTaxXml::Node;

    // With the invoice context: taxpayer id RTP_ID, invoicing point INVOICE_DOT; page size "20".
    BaseReport(const QString &name, TInvoiceTrans *invoiceTrans);
    // With the ids given directly, no invoice context; page size "5".
    BaseReport(const QString &name, const QString &rtpid, const QString &cidcode);
    virtual ~BaseReport();
    BaseReport(const BaseReport &) = delete;
    BaseReport &operator=(const BaseReport &) = delete;

    virtual void ClearResult();
    virtual void ClearSend();
    virtual void CreateVersion();
    virtual void CreateIdentity();
    virtual void CreateContentControl();
    virtual void CreateRouterSession();
    virtual void CreateBusinessContent();
    virtual void CreateReturnState();
    // CreateVersion … CreateReturnState in this order; meant to run once per object.
    virtual void initData();
    virtual void SetParam();
    // The base answers false.
    [[nodiscard]] virtual bool Send(QString &returnCode, QString &returnMessage, QString &errorText);
    // Answer classes read the answer here; the base answers false with "接收报文异常".
    [[nodiscard]] virtual bool Receive(const QString &answerText, QString &errorText);

    // ---- Building the envelope
    void AddContentControl(const QString &id, const QString &type, const QString &impl);
    void AddRouterSession(const QString &name, const QString &value);
    void AddBusinessContent(const QString &id, const QString &content,
                            std::optional<std::vector<TParamList>> parameters = std::nullopt);
    void SetIdentity(const QString &serviceId, const QString &channelId, const QString &password);
    void SetReturnState(const QString &code, const QString &message);
    void SetVersion(const QString &text) { version_ = text; }
    void SetIsHas_identity(bool on) { hasIdentity_ = on; }
    void SetIsHas_contentControl(bool on) { hasContentControl_ = on; }
    void SetIsHas_routerSession(bool on) { hasRouterSession_ = on; }
    void SetIsHas_businessContent(bool on) { hasBusinessContent_ = on; }
    void SetIsHas_returnState(bool on) { hasReturnState_ = on; }
    bool GetIsHas_identity() const { return hasIdentity_; }
    bool GetIsHas_contentControl() const { return hasContentControl_; }
    bool GetIsHas_routerSession() const { return hasRouterSession_; }
    bool GetIsHas_businessContent() const { return hasBusinessContent_; }
    bool GetIsHas_returnState() const { return hasReturnState_; }
    // The thirteen head elements, in head order, under node.
    void CreateHead(Node node) const;
    void SaveToDoc();
    QString SaveToXmlString();
    [[nodiscard]] bool SaveToXmlFile(const QString &path);

    // ---- Reading an envelope (throw std::runtime_error when the text is no XML document or a
    // subPackage has no content)
    void LoadFromXmlString(const QString &text);
    void LoadFromXmlFile(const QString &path);
    void LoadFromDoc();
    int GetBusinessContentCount() const { return int(businessContent_.size()); }
    void GetBusinessContentByIndex(int index, QString &id, QString &content,
                                   std::optional<std::vector<TParamList>> &parameters) const;
    int GetContentControlCount() const { return int(contentControl_.size()); }
    void GetContentControlByIndex(int index, QString &id, QString &type, QString &impl) const;
    int GetRouterSessionCount() const { return int(routerSession_.size()); }
    void GetRouterSessionByIndex(int index, QString &name, QString &value) const;
    void GetIdentity(QString &serviceId, QString &channelId, QString &password) const;
    QString GetVersion() const { return version_; }
    void GetReturnState(QString &code, QString &message) const;
    // A CFX HEAD node into the head record: MsgNo … CidCode and Return required (throws when
    // missing), CurrentPage, PageCount, PageRows, RowCount and Remark empty when absent.
    void ReadHead(Node node);
    // The HEAD of a CFX document with every field optional.
    void GetHeadFromXml(const TZbTaxXml &document);
    void ClearBusinessContent() { businessContent_.clear(); }
    void ClearContentControl() { contentControl_.clear(); }
    void ClearRouterSession() { routerSession_.clear(); }
    static QString AddCDataHead(const QString &text) { return QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>"); }
    void CheckData(const QString &, QString &) const {}

    // ---- The message
    const QString &Name() const { return name_; }
    TInvoiceTrans *InvoiceTrans() const { return invoiceTrans_; }
    const QString &RtpId() const { return rtpId_; }
    const QString &CidCode() const { return cidCode_; }
    bool KeyCheck() const { return keyCheck_; }
    void SetKeyCheck(bool on) { keyCheck_ = on; }
    THeadNode &Head() { return head_; }
    const THeadNode &Head() const { return head_; }
    TRecordList &RequestList() { return requestList_; }
    TRecordList &ResultList() { return resultList_; }
    const TRecordList &ResultList() const { return resultList_; }
    const QString &DefaultPageSize() const { return defaultPageSize_; }
    TZbTaxXml &Envelope() { return xml_; }

    // The certificate key library: answers the taxpayer id on the inserted key, or "NG" or an
    // empty text when there is none. Until one is installed no key is seen.
    using KeyReader = std::function<QString()>;
    static void SetKeyReader(KeyReader reader);
    static QString ReadKey();

protected:
    // MsgNo/OriMsgNo the name, Source "02", Target "01", SendDate now, the ids, paging "0"/"0"/"-1"/"-1".
    void SetDefHead();

    TZbTaxXml xml_;
    QString name_;
    QString version_;
    TIdentity identity_;
    std::vector<TControl> contentControl_;
    std::vector<TParamList> routerSession_;
    std::vector<TSubPackage> businessContent_;
    TReturnState returnState_;
    bool hasIdentity_ = true, hasContentControl_ = true, hasRouterSession_ = true, hasBusinessContent_ = true,
         hasReturnState_ = false;
    TInvoiceTrans *invoiceTrans_ = nullptr;
    QString rtpId_, cidCode_;
    // Why the envelope's router session lacks a value it must carry (the program's version), in
    // the operator's words with the cause; empty while it is whole. Such a message is not posted.
    QString headFailure_;
    bool keyCheck_ = true;
    THeadNode head_;
    TRecordList requestList_;
    TRecordList resultList_;
    QString defaultPageSize_;
};

class TReceiveReport : public BaseReport {
public:
    using BaseReport::BaseReport;

    // What an answer does with the head's Return of each document.
    enum class ReturnRule {
        Stops,          // Return and Remark required; a non-success Return stops with Remark
        SkipsRequired,  // Return required; a non-success document, or one without TaxInfo, is skipped
        CopiesHead,     // the head copied into the head record; a non-success document is skipped
        SkipsOptional,  // Return and Remark optional; a non-success document is skipped
        NotRead,        // Return is not read
    };
    struct ReadRule {
        ReturnRule rule = ReturnRule::Stops;
        bool takeEmptyTaxInfo = false;  // also TaxInfo elements without children
        bool firstTaxInfoOnly = false;  // only the first TaxInfo of a document
    };

protected:
    // Opens the answer envelope and reads every CFX document it carries: readRecord is called for
    // each TaxInfo the rule takes, in document order. False with "接收报文异常" when anything cannot
    // be read (readRecord throws on a missing required field), or with the head's Remark when a
    // stopping answer's Return is not the success code.
    bool ReadAnswer(const QString &answerText, QString &errorText, const ReadRule &rule,
                    const std::function<void(Node taxInfo)> &readRecord);

public:
    // Field readers of a TaxInfo: required (as it stands; throws when missing), optional
    // (trimmed; empty when missing), amount (as optional, "0.00" when missing).
    static QString Required(Node node, const char *name);
    static QString Optional(Node node, const char *name);
    static QString Amount(Node node, const char *name);
    static bool HasChildElements(Node node);
    // "YYYYMMDD" to "YYYY-MM-DD"; "YYYYMMDDHHMMSS" to "YYYY-MM-DD HH:MM:SS" (cut at fixed positions).
    static QString DateOf(const QString &text);
    static QString TimeOf(const QString &text);
};

class TSendReport : public BaseReport {
public:
    TSendReport(const QString &name, TInvoiceTrans *invoiceTrans);
    TSendReport(const QString &name, const QString &rtpid, const QString &cidcode);
    ~TSendReport() override;

    void SetParam() override;
    // The key check, the post and the hand-over of the answer; see the class comment. A request
    // whose files could not be written is not posted, and a file of the answer that could not be
    // written is no verdict on the answer: both fail with the cause (exchangeFileFailureText).
    bool Send(QString &returnCode, QString &returnMessage, QString &errorText) override;
    // Posts the envelope and opens the answer (the bureau's signed text, or "NG" when the
    // signature does not hold). False with "网络通讯失败" and the network's cause when the exchange
    // itself fails, with the cause of an address the database could not give, and, without
    // posting, with the version file's words and cause when initData could not read the version.
    [[nodiscard]] bool sendData(QString &answerText, QString &errorText);
    // sendData alone, its answer thrown away.
    [[nodiscard]] bool SendTest();

    // The answer object paired with the request (none for a data request without an answer code).
    TReceiveReport *AnswerObject() const { return answer_.get(); }
    template <class T>
    T *Answer() const {
        return dynamic_cast<T *>(answer_.get());
    }

protected:
    void SetAnswerObject(std::unique_ptr<TReceiveReport> answer) { answer_ = std::move(answer); }
    // The request's CFX document: HEAD from the head record, then MSG filled by writeMessage;
    // written on one line, packed and added as business-content entry "1" without parameters.
    void AddBusinessDocument(const std::function<void(Node msg)> &writeMessage);
    // One TaxInfo under msg with the fields in order (an empty value writes an empty element).
    static Node AddTaxInfo(Node msg, const std::vector<std::pair<const char *, QString>> &fields);

private:
    std::unique_ptr<TReceiveReport> answer_;
    // Why the business document could not be packed, in the operator's words with the cause;
    // empty while it was packed.
    QString packFailure_;
};

}  // namespace qx::common
