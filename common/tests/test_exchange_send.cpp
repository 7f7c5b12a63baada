// The envelope and sending: round trips through the bureau's exchange service on 127.0.0.1, and
// every way an exchange can fail.
#include "exchange_fixture.h"

#include "qx/ProgramFolder.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/testing/Faults.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace qx::common;
using qx::bureau::Fault;

namespace {

std::unique_ptr<TReport_A135> login(const QString &user = QStringLiteral("B0001"),
                                    const QString &password = QStringLiteral("secret")) {
    auto a = std::make_unique<TReport_A135>(QStringLiteral("A135"), QStringLiteral("33010001"), QStringLiteral("01"));
    a->UserId = user;
    a->Password = password;
    return a;
}

}  // namespace

class ExchangeSend : public ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        sim->setAccount(QStringLiteral("B0001"), QStringLiteral("secret"));
    }
};

TEST_F(ExchangeSend, LoginRoundTripThroughTheService) {
    installBuiltVersion();
    qx::common::TInvoiceCommonClass::clock = [] { return QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)); };
    auto a = login();
    const Sent s = send(*a);
    qx::common::TInvoiceCommonClass::clock = nullptr;
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(s.code, ExchangeSuccess);
    EXPECT_EQ(a->Answer()->LoginStatus, ExchangeSuccess);
    EXPECT_EQ(a->Answer()->Remark, QStringLiteral("登录成功"));

    // What the bureau received: the envelope's parts in order, the identity from the settings,
    // the router session, and the business document with its head.
    const auto reqs = sim->requests();
    ASSERT_EQ(reqs.size(), 1u);
    const auto &r = reqs.front();
    EXPECT_EQ(r.parts, (QStringList{"identity", "contentControl", "routerSession", "businessContent"}));
    EXPECT_EQ(r.version, QStringLiteral("1.0"));
    EXPECT_EQ(r.serviceId, QStringLiteral("A135"));
    EXPECT_EQ(r.channelId, QStringLiteral("bbscvs84"));
    EXPECT_EQ(r.password, QStringLiteral("vgnrkhpm"));
    EXPECT_EQ(r.routerSession.at(QStringLiteral("RTPID")), QStringLiteral("33010001"));
    EXPECT_EQ(r.routerSession.at(QStringLiteral("CIDCODE")), QStringLiteral("01"));
    EXPECT_EQ(r.routerSession.at(QStringLiteral("CREATETIME")), QStringLiteral("20120304050607"));
    // The installed program's version.
    EXPECT_EQ(r.routerSession.count(QStringLiteral("VERSION")), 1u);
    EXPECT_EQ(r.routerSession.at(QStringLiteral("VERSION")), programVersion());
    EXPECT_FALSE(r.envelope.contains('\n'));
    EXPECT_FALSE(r.envelope.contains('\r'));
    EXPECT_TRUE(r.envelope.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?><tiripPackage version=\"1.0\" xmlns=\"http://"));
    EXPECT_EQ(r.head.at(QStringLiteral("MsgNo")), QStringLiteral("A135"));
    EXPECT_EQ(r.head.at(QStringLiteral("SendDate")), QStringLiteral("20120304050607"));
    EXPECT_EQ(r.head.at(QStringLiteral("Source")), QStringLiteral("02"));
    EXPECT_EQ(r.head.at(QStringLiteral("PageRows")), QStringLiteral("-1"));
    EXPECT_EQ(r.field(QStringLiteral("userId")), QStringLiteral("B0001"));
    EXPECT_EQ(r.field(QStringLiteral("userPwd")), QStringLiteral("secret"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Every request the client sends carries the program's version in its envelope: a version file
// that holds none sends nothing, and the send answers the file's words with the cause; a missing
// one sends the message with an empty version.
TEST_F(ExchangeSend, AVersionFileThatHoldsNoVersionSendsNoRequest) {
    const auto everyRequest = [] {
        std::vector<std::unique_ptr<TSendReport>> out;
        for (const char *code : {"A101", "A102", "A104", "A105", "A106", "A107", "A130", "A131", "A132", "A134", "A137"}) {
            std::unique_ptr<BaseReport> made = T_ReportFactory::GetReport(QString::fromLatin1(code), nullptr);
            auto *request = dynamic_cast<TSendReport *>(made.get());
            if (!request) {
                ADD_FAILURE() << "no request " << code;
                continue;
            }
            made.release();
            out.emplace_back(request);
        }
        out.push_back(login());
        out.push_back(std::make_unique<TReport_A111>(QStringLiteral("A111"), QStringLiteral("B111"), taxpayer(), point()));
        return out;
    };
    writeVersion(QStringLiteral("abcd"));
    for (const auto &request : everyRequest()) {
        SCOPED_TRACE(request->Name().toStdString());
        request->SetKeyCheck(false);
        Sent s;
        EXPECT_NO_THROW(s = send(*request));
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error, QStringLiteral("版本文件【CurrentVersion.ini】不能读取！\n原因：文件内容已损坏"));
    }
    EXPECT_TRUE(sim->requests().empty());

    ASSERT_TRUE(QFile::remove(qx::programPath(QStringLiteral("CurrentVersion.ini"))));
    auto a = login();
    const Sent s = send(*a);
    EXPECT_TRUE(s.ok) << s.error.toStdString();
    ASSERT_EQ(sim->requests().size(), 1u);
    EXPECT_EQ(sim->requests().front().routerSession.at(QStringLiteral("VERSION")), QString());
}

TEST_F(ExchangeSend, EnvelopeOfARequestCarriesNoReturnState) {
    auto a = login();
    a->initData();
    const QString xml = a->SaveToXmlString();
    const QRegularExpression parts(QStringLiteral("<(identity|contentControl|routerSession|businessContent|returnState)>"));
    QStringList seen;
    for (auto it = parts.globalMatch(xml); it.hasNext();) seen << it.next().captured(1);
    EXPECT_EQ(seen, (QStringList{"identity", "contentControl", "routerSession", "businessContent"}));
    EXPECT_TRUE(xml.contains(QStringLiteral("<control><id>2</id><type>crypt</type><impl>ZBCA</impl></control>")));
    // The time texts: 14 digits, month before day, minutes before seconds.
    QString created, v;
    a->GetRouterSessionByIndex(3, created, v);
    EXPECT_EQ(created, QStringLiteral("CREATETIME"));
    EXPECT_TRUE(QDateTime::fromString(v, QStringLiteral("yyyyMMddHHmmss")).isValid()) << v.toStdString();
    EXPECT_EQ(a->Head().SendDate.size(), 14);
}

TEST_F(ExchangeSend, WrongPasswordIsAnsweredAsARefusal) {
    auto a = login(QStringLiteral("B0001"), QStringLiteral("wrong"));
    const Sent s = send(*a);
    ASSERT_TRUE(s.ok);
    EXPECT_NE(a->Answer()->LoginStatus, ExchangeSuccess);
    EXPECT_EQ(a->Answer()->Remark, QStringLiteral("用户名或密码错误"));
}

TEST_F(ExchangeSend, KeyCheckComesBeforeAnythingIsSent) {
    const struct {
        const char *key;
        QString error;
    } cases[] = {
        {"NG", ExchangeNoKey},
        {"", ExchangeNoKey},
        {"33010001 ", ExchangeWrongKey},  // exact comparison: blanks count
        {"33010002", ExchangeWrongKey},
    };
    for (const auto &c : cases) {
        key = QString::fromLatin1(c.key);
        auto a = login();
        const Sent s = send(*a);
        EXPECT_FALSE(s.ok) << c.key;
        EXPECT_EQ(s.error, c.error) << c.key;
    }
    EXPECT_TRUE(sim->requests().empty());

    // Without the key check the key reader is not asked.
    key = QStringLiteral("NG");
    keyReads = 0;
    auto a = login();
    a->SetKeyCheck(false);
    const Sent s = send(*a);
    EXPECT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(keyReads, 0);
    EXPECT_EQ(sim->requests().size(), 1u);
}

TEST_F(ExchangeSend, FaultsOfTheAnswerEndInTheirFailure) {
    const auto limit = setting("MaxUnpackedBytes", QStringLiteral("1048576"));
    sim->setBombBytes(4 * 1024 * 1024);
    const struct {
        Fault fault;
        const char *what;
        QString error;
        QStringList messages;
    } cases[] = {
        {Fault::TamperedAnswer, "tampered answer", ExchangeReadFailure, {}},
        {Fault::WrongSignature, "answer signed by another key", ExchangeReadFailure, {}},
        {Fault::WrongContentSignature, "documents signed by another key", ExchangeReadFailure, {QStringLiteral("解密失败")}},
        {Fault::NotXml, "signed answer that is no XML", ExchangeReadFailure, {}},
        {Fault::Garbage, "answer not in the cipher form", ExchangeReadFailure, {}},
        {Fault::ZipBomb, "documents that unpack beyond the limit", ExchangeReadFailure, {QStringLiteral("解密失败")}},
        {Fault::UnsafeMemberName, "a document named outside its folder", ExchangeReadFailure, {QStringLiteral("解密失败")}},
        {Fault::HttpError, "HTTP status 500", ExchangeNetworkFailure + QStringLiteral("\n原因：服务器拒绝了请求（状态500）"), {}},
    };
    for (const auto &c : cases) {
        dialogs.clear();
        sim->setFault(c.fault);
        auto a = login();
        const Sent s = send(*a);
        EXPECT_FALSE(s.ok) << c.what;
        EXPECT_EQ(s.error, c.error) << c.what;
        EXPECT_TRUE(s.code.isEmpty()) << c.what;
        EXPECT_TRUE(a->Answer()->LoginStatus.isEmpty()) << c.what;
        EXPECT_EQ(dialogs.messages(), c.messages) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(qx::processTempDir()).filePath(QStringLiteral("../escape.xml"))));
}

TEST_F(ExchangeSend, NonSuccessAnswersAreFailures) {
    sim->setFailure(QStringLiteral("10000009"), QStringLiteral("报文拒收"));
    // A stopping answer: Send fails with the head's remark.
    auto a = login();
    const Sent s = send(*a);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, QStringLiteral("报文拒收"));
    EXPECT_TRUE(a->Answer()->LoginStatus.isEmpty());

    // A skipping answer: the exchange completes, the code is the bureau's, nothing is read.
    TReport_A106 p(QStringLiteral("A106"), nullptr);
    p.SetKeyCheck(false);
    const Sent t = send(p);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.code, QStringLiteral("10000009"));
    EXPECT_EQ(t.message, QStringLiteral("报文拒收"));
    EXPECT_EQ(p.AnswerObject()->ResultList().Count(), 0);
}

TEST_F(ExchangeSend, AnswerWithoutContentOrStateGivesAnEmptyCode) {
    sim->setHandler(QStringLiteral("A135"), [](const qx::bureau::ExchangeRequest &) {
        qx::bureau::ExchangeAnswer a;
        a.answerCode = QStringLiteral("B135");
        a.withBusinessContent = false;
        a.withReturnState = false;
        return a;
    });
    auto a = login();
    const Sent s = send(*a);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.code.isEmpty());  // which callers take as a failure
    EXPECT_NE(s.code, ExchangeSuccess);
}

TEST_F(ExchangeSend, TimeOutsAndUnreachableServiceAreNetworkFailures) {
    {
        // The bureau holds its answer: the exchange ends by the time-out set, far below the
        // default one. The limit bounds the connection as well, and a loaded machine may not
        // connect within a short one: that is said as no connection, and the bureau has seen no
        // request. The limit then doubles until the request reaches the bureau, so that what
        // ends the exchange is the answer held, not the machine's speed.
        const QString noConnection = ExchangeNetworkFailure + QStringLiteral("\n原因：无法连接到服务器");
        Sent s;
        qint64 elapsed = 0;
        for (int limitMs = 300; limitMs <= 19200; limitMs *= 2) {
            const auto timeout = setting("TimeoutMs", QString::number(limitMs));
            qx::bureau::HeldAnswers held(*sim);
            const size_t seen = sim->requests().size();
            QElapsedTimer timer;
            timer.start();
            auto a = login();
            s = send(*a);
            elapsed = timer.elapsed();
            if (s.error != noConnection || sim->requests().size() > seen) break;
        }
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error, ExchangeNetworkFailure + QStringLiteral("\n原因：服务器应答超时"));
        EXPECT_LT(elapsed, 60000);
    }

    // Nothing listens on the address.
    int port = 0;
    {
        qx::bureau::ExchangeSimulator probe(bureau());
        port = probe.start();
    }
    setAddress(QStringLiteral("http://127.0.0.1:%1/exchange").arg(port));
    auto b = login();
    const Sent t = send(*b);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.error, ExchangeNetworkFailure + QStringLiteral("\n原因：无法连接到服务器"));

    // Only http and https addresses are posted to.
    setAddress(QStringLiteral("file:///etc/passwd"));
    auto c = login();
    EXPECT_EQ(send(*c).error, ExchangeNetworkFailure + QStringLiteral("\n原因：网络传输出错"));
}

// An address the database cannot give: nothing is posted, and the cause is said under the words
// of that read, not of the network.
TEST_F(ExchangeSend, AnAddressThatCannotBeReadIsNoNetworkFailure) {
    auto a = login();
    const qx::testing::DatabaseFault fault(qx::testing::DatabaseFault::Locked, QStringLiteral("CST_NAME=:NAME"));
    const Sent s = send(*a);
    EXPECT_GT(fault.hits(), 0);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, QStringLiteral("读取服务器地址失败\n原因：文件被其他程序占用"));
}

TEST_F(ExchangeSend, AnswersLargerThanAllowedAreRefused) {
    const auto limit = setting("MaxAnswerBytes", QStringLiteral("512"));
    auto a = login();
    const Sent s = send(*a);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, ExchangeNetworkFailure + QStringLiteral("\n原因：服务器的应答超过允许的大小"));
}

TEST_F(ExchangeSend, AnEnvelopeReadsBackItsParts) {
    auto a = login();
    a->initData();
    a->SetIsHas_returnState(true);
    const QString xml = a->SaveToXmlString();

    TReport_B135 b(QStringLiteral("B135"), QStringLiteral("x"), QStringLiteral("y"));
    b.LoadFromXmlString(xml);
    QString s1, s2, s3;
    b.GetIdentity(s1, s2, s3);
    EXPECT_EQ(s1, QStringLiteral("A135"));
    EXPECT_EQ(b.GetContentControlCount(), 3);
    b.GetContentControlByIndex(2, s1, s2, s3);
    EXPECT_EQ(s2 + s3, QStringLiteral("codeBase64"));
    EXPECT_EQ(b.GetRouterSessionCount(), 4);
    ASSERT_EQ(b.GetBusinessContentCount(), 1);
    std::optional<std::vector<TParamList>> params;
    b.GetBusinessContentByIndex(0, s1, s2, params);
    EXPECT_EQ(s1, QStringLiteral("1"));
    EXPECT_FALSE(s2.isEmpty());
    EXPECT_FALSE(params);
    b.GetBusinessContentByIndex(1, s1, s2, params);
    EXPECT_TRUE(s1.isEmpty() && s2.isEmpty());
    b.GetReturnState(s1, s2);
    EXPECT_EQ(s1, ExchangeSuccess);

    // A subPackage without content cannot be read.
    EXPECT_THROW(b.LoadFromXmlString(QStringLiteral("<tiripPackage version=\"1.0\"><businessContent><subPackage>"
                                                    "<id>1</id></subPackage></businessContent></tiripPackage>")),
                 std::runtime_error);
    EXPECT_THROW(b.LoadFromXmlString(QStringLiteral("NG")), std::runtime_error);
}
