// The messages: the data request A111 and its answers, the login A135, the password change A106,
// and the factory; answers read from the bureau's exchange service.
#include "exchange_fixture.h"

#include "qx/ReadBounds.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/testing/Faults.h"


using namespace qx::common;
using qx::bureau::AnswerDocument;
using qx::bureau::XmlRecord;

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Builds one record of an answer document for the simulator to serve. Fields keep the order given,
// so a test can leave out one required field on purpose. The element defaults to TaxInfo and is
// overridden for TaxSubInfo and TaxGrandsonInfo children.
XmlRecord rec(Fields fields, std::vector<XmlRecord> children = {}, const QString &element = QStringLiteral("TaxInfo")) {
    XmlRecord r;
    r.element = element;
    r.fields = std::move(fields);
    r.children = std::move(children);
    return r;
}

// The default return code is the value that the login test compares with ExchangeSuccess, so a
// document built without arguments reads as a success. Tests pass other codes to make a document
// that is skipped or that stops the answer.
AnswerDocument doc(std::vector<XmlRecord> records, const QString &ret = QStringLiteral("90000000"),
                   const QString &remark = QStringLiteral("成功")) {
    AnswerDocument d;
    d.records = std::move(records);
    d.returnCode = ret;
    d.remark = remark;
    return d;
}

// An operator TaxInfo whose MID and USERID are both `mid`. MMOBILE is padded with spaces so that
// the trimming of optional fields shows, and the rights become the record's TaxSubInfo children.
XmlRecord operatorRec(const QString &mid, std::vector<XmlRecord> rights = {}) {
    return rec({{"MID", mid}, {"RTPID", "33010001"}, {"MTYPE", "1"}, {"MNAME", "开票员"}, {"MMOBILE", " 139 "},
                {"MPWD", "pw"}, {"USERID", mid}},
               std::move(rights));
}

// A TaxSubInfo child: the same as rec with only the element name changed.
XmlRecord sub(Fields fields, std::vector<XmlRecord> children = {}) {
    return rec(std::move(fields), std::move(children), QStringLiteral("TaxSubInfo"));
}

}  // namespace

// Fixture for the message tests. `sim` is the simulated exchange service, and `send` and `Sent`
// come from ExchangeFixture.
class ExchangeMessages : public ExchangeFixture {
protected:
    // A111 for the answer code through the service; the request owns the answer.
    std::unique_ptr<TReport_A111> request(const QString &answerCode, Sent &sent) {
        // The A111 data request names the answer code it wants. It is sent at once and returned by
        // pointer so the caller can still read AnswerObject() after the send; `sent` is filled
        // through the reference.
        auto a = std::make_unique<TReport_A111>(QStringLiteral("A111"), answerCode, taxpayer(), point());
        sent = send(*a);
        return a;
    }
};

// Two TaxInfo records must come back as two B121 results in the same order, and the outgoing head
// must carry the taxpayer and invoicing point.
TEST_F(ExchangeMessages, InvoicingPointsInDocumentOrder) {
    sim->setData(QStringLiteral("B121"), {doc({rec({{"cidCode", "01"}, {"cidName", "总部"}}),
                                               rec({{"cidCode", "02"}, {"cidName", "分部"}})})});
    Sent s;
    auto a = request(QStringLiteral("B121"), s);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(s.code, ExchangeSuccess);
    const auto points = a->AnswerObject()->ResultList().As<TB121Result>();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->cidCode, QStringLiteral("01"));
    EXPECT_EQ(points[1]->cidName, QStringLiteral("分部"));
    // The request carried the answer code, its head the taxpayer and the default paging.
    const auto r = sim->requests().back();
    EXPECT_EQ(r.field(QStringLiteral("TYPE")), QStringLiteral("B121"));
    EXPECT_EQ(r.head.at(QStringLiteral("RtpId")), taxpayer());
    EXPECT_EQ(r.head.at(QStringLiteral("CidCode")), point());
    EXPECT_EQ(a->DefaultPageSize(), QStringLiteral("5"));
}

// Three TaxSubInfo children go in, but rights has size 2 and its second entry is "0102". So the
// empty sub({}) is dropped rather than kept as a blank right.
TEST_F(ExchangeMessages, OperatorsWithTheirRights) {
    sim->setData(QStringLiteral("B111"),
                 {doc({operatorRec(QStringLiteral("B0001"),
                                   {sub({{"rightCode", "0101"}}), sub({}), sub({{"rightCode", "0102"}})}),
                       rec({}),  // a TaxInfo without children adds no record
                       operatorRec(QStringLiteral("B0002"))})});
    Sent s;
    auto a = request(QStringLiteral("B111"), s);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    const auto ops = a->AnswerObject()->ResultList().As<TB111Result>();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0]->MID, QStringLiteral("B0001"));
    EXPECT_EQ(ops[0]->MMOBILE, QStringLiteral("139"));  // optional fields are trimmed
    EXPECT_EQ(ops[0]->MTEL, QString());
    ASSERT_TRUE(ops[0]->rights);
    ASSERT_EQ(ops[0]->rights->size(), 2u);
    EXPECT_EQ(ops[0]->rights->at(1).rightCode, QStringLiteral("0102"));
    // The second operator had no children, so rights stays an empty pointer, not an empty list.
    EXPECT_FALSE(ops[1]->rights);  // no TaxSubInfo: no list
}

// B112 nests three levels: approval TaxInfo, invoice kinds as TaxSubInfo, and TaxGrandsonInfo
// under a kind.
TEST_F(ExchangeMessages, ApprovalKindsAndTheirGrandsons) {
    const Fields approval{{"RTPID", "33010001"}, {"RTPNAME", "甲公司"}, {"RTPIDENTIFYID", "330"}, {"CIDCODE", "01"},
                          {"BTOID", "1"},        {"TOTALVALUE", "10000"}};
    sim->setData(QStringLiteral("B112"),
                 {doc({rec(approval,
                           {sub({{"INVOICENO", "21101"}, {"INVOICENAME", "服务业发票"}, {"VALUETYPE", "1"}, {"MONTHNUM", "100"}},
                                {rec({{"TTCODE", "01"}, {"ITCODE", "0101"}, {"MODELTYPE", "1"}}, {},
                                     QStringLiteral("TaxGrandsonInfo"))}),
                            sub({{"INVOICENO", "21102"}, {"INVOICENAME", "定额发票"}, {"VALUETYPE", "2"}, {"MONTHNUM", "5"}})})})});
    Sent s;
    auto a = request(QStringLiteral("B112"), s);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    const auto r = a->AnswerObject()->ResultList().As<TB112Result>();
    ASSERT_EQ(r.size(), 1u);
    // CIDNAME is not among the approval fields, so it reads as an empty string rather than failing
    // the answer.
    EXPECT_EQ(r[0]->CIDNAME, QString());
    ASSERT_TRUE(r[0]->kinds);
    ASSERT_EQ(r[0]->kinds->size(), 2u);
    ASSERT_TRUE(r[0]->kinds->at(0).grandsons);
    EXPECT_EQ(r[0]->kinds->at(0).grandsons->at(0).ITCODE, QStringLiteral("0101"));
    EXPECT_FALSE(r[0]->kinds->at(1).grandsons);  // no TaxGrandsonInfo: no list, not an empty one
}

// The return code of each document's head decides its fate. "10000005" skips the document and goes
// on, while "10000006" stops the answer with that document's remark as the error.
TEST_F(ExchangeMessages, RulesOnTheHeadsReturn) {
    const XmlRecord range = rec({{"OUTDATE", "20120101"}, {"INVOICENO", "21101"}, {"INVOICECODE", "233"},
                                 {"INVOICENUMBER", "100"}, {"INVOICESTARTNUM", "1"}, {"INVOICEENDNUM", "100"},
                                 {"OPERATESTYLE", "1"}, {"DEPOTCODE", "D"}, {"INDEXCOUNT", "1"}, {"SELLTYPE", "0"}});
    const XmlRecord stock = rec({{"rtpId", "33010001"}, {"cidCode", "01"}, {"invoiceNo", "21101"}, {"invoiceCode", "233"},
                                 {"invoiceStartNum", "1"}, {"invoiceEndNum", "50"}, {"invoiceNum", "50"}, {"useFlag", "0"}});
    const XmlRecord trade = rec({{"TTCODE", "01"}, {"TTNAME", "服务业"}});
    sim->setData(QStringLiteral("B113"), {doc({range}), doc({range}, "10000005", "无"), doc({range, range}), doc({})});
    sim->setData(QStringLiteral("B114"), {doc({stock}, "10000005", "无")});
    sim->setData(QStringLiteral("B115"), {doc({trade}), doc({trade, trade}, "10000006", QStringLiteral("第二份被拒")), doc({trade})});
    sim->setData(QStringLiteral("B116"), {doc({})});

    // Worked counts: B113 gives 1 + 0 (skipped) + 2 + 0 (no TaxInfo) = 3 records. B115 gives 1 and
    // then stops, so its third document is never read.
    struct Case {
        const char *code;
        bool ok;
        QString error;
        int records;
    } cases[] = {
        {"B113", true, {}, 3},                                // the second document is skipped
        {"B114", true, {}, 0},                                // its only document is skipped
        {"B115", false, QStringLiteral("第二份被拒"), 1},     // stops: the first document's records stay
        {"B116", true, {}, 0},                                // a MSG without TaxInfo
    };
    // Each case uses a fresh A111 request, so no records carry over between codes.
    for (const Case &c : cases) {
        Sent s;
        auto a = request(QString::fromLatin1(c.code), s);
        EXPECT_EQ(s.ok, c.ok) << c.code;
        EXPECT_EQ(s.error, c.error) << c.code;
        EXPECT_EQ(a->AnswerObject()->ResultList().Count(), c.records) << c.code;
    }
}

// The third TTCODE record lacks TTNAME. The send fails with ExchangeReadFailure, yet the two
// records read before it remain in the list (count 2).
TEST_F(ExchangeMessages, AMissingRequiredFieldFailsTheWholeAnswer) {
    sim->setData(QStringLiteral("B115"), {doc({rec({{"TTCODE", "01"}, {"TTNAME", "a"}}), rec({{"TTCODE", "02"}, {"TTNAME", "b"}}),
                                               rec({{"TTCODE", "03"}})})});
    Sent s;
    auto a = request(QStringLiteral("B115"), s);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, ExchangeReadFailure);
    EXPECT_EQ(a->AnswerObject()->ResultList().Count(), 2);

    // A stopping answer whose head lacks Remark, and a document that is no XML.
    AnswerDocument noRemark = doc({rec({{"peccStatus", "0"}})});
    // The head is written without a Remark element, and that alone fails the read.
    noRemark.withRemark = false;
    sim->setData(QStringLiteral("B120"), {noRemark});
    AnswerDocument broken;
    // `raw` replaces the generated document with unclosed XML, which must also end as
    // ExchangeReadFailure rather than as an empty success.
    broken.raw = QByteArrayLiteral("<CFX><HEAD>");
    sim->setData(QStringLiteral("B123"), {broken});
    for (const char *code : {"B120", "B123"}) {
        Sent t;
        auto b = request(QString::fromLatin1(code), t);
        EXPECT_FALSE(t.ok) << code;
        EXPECT_EQ(t.error, ExchangeReadFailure) << code;
    }
}

// One answer code per data kind. Each code is checked by reading back one characteristic field of
// its single record.
TEST_F(ExchangeMessages, EveryDataKindReadsItsFields) {
    sim->setData(QStringLiteral("B116"), {doc({rec({{"ITCODE", "0101"}, {"ITNAME", "代理业"}})})});
    sim->setData(QStringLiteral("B117"), {doc({rec({{"INVOICENO", "21101"}, {"CELLNO", "001"}})})});
    sim->setData(QStringLiteral("B118"), {doc({rec({{"CELLNO", "001"}, {"CELLNAME", "通用"}, {"IFWB", "0"}, {"CELLTYPE", "1"},
                                                    {"CELLFILE", "ty.cll"}, {"CELLPOSINFO", "x"}})})});
    sim->setData(QStringLiteral("B119"), {doc({rec({{"btiId", "1"}, {"ttCode", "01"}, {"itCode", "0101"}, {"ztCode", "z"},
                                                    {"itIfSeatrns", "0"}})})});
    sim->setData(QStringLiteral("B120"), {doc({rec({{"peccStatus", "1"}})})});
    sim->setData(QStringLiteral("B123"), {doc({rec({{"invoiceCode", "23301"}})})});
    // Each lambda casts the list to its code's result type and returns one field. The `expected`
    // array below is matched by position, so the two must stay in the same order.
    const std::pair<const char *, std::function<QString(const TRecordList &)>> cases[] = {
        {"B116", [](const TRecordList &l) { return l.As<TB116Result>().at(0)->ITNAME; }},
        {"B117", [](const TRecordList &l) { return l.As<TB117Result>().at(0)->CELLNO; }},
        {"B118", [](const TRecordList &l) { return l.As<TB118Result>().at(0)->CELLFILE; }},
        {"B119", [](const TRecordList &l) { return l.As<TB119Result>().at(0)->ztCode; }},
        {"B120", [](const TRecordList &l) { return l.As<TB120Result>().at(0)->peccStatus; }},
        {"B123", [](const TRecordList &l) { return l.As<TB123Result>().at(0)->invoiceCode; }},
    };
    const QString expected[] = {"代理业", "001", "ty.cll", "z", "1", "23301"};
    int i = 0;
    for (const auto &[code, field] : cases) {
        Sent s;
        auto a = request(QString::fromLatin1(code), s);
        ASSERT_TRUE(s.ok) << code << s.error.toStdString();
        ASSERT_EQ(a->AnswerObject()->ResultList().Count(), 1) << code;
        EXPECT_EQ(field(a->AnswerObject()->ResultList()), expected[i++]) << code;
    }
}

// B122 is not among the codes an A111 can ask for. No answer object is made, the send fails, and
// the simulator receives nothing.
TEST_F(ExchangeMessages, ADataRequestOutsideTheTableIsNotSent) {
    Sent s;
    auto a = request(QStringLiteral("B122"), s);
    EXPECT_FALSE(a->AnswerObject());
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(sim->requests().empty());
}

// The envelope of a message needs the bureau's certificate: past its bound, nothing is posted
// and the certificate is said by its name and bound.
TEST_F(ExchangeMessages, ACertificatePastItsBoundSendsNothingAndIsSaidByItsName) {
    // One byte past the certificate bound is enough to refuse it. The error must name the file and
    // the bound, and no answer text is produced.
    ASSERT_TRUE(QFile::resize(folder->file(QStringLiteral("client.cer")), qx::testing::kCertificateBound + 1));
    TSendReport request(QStringLiteral("A135"), taxpayer(), point());
    QString answer, error;
    EXPECT_FALSE(request.sendData(answer, error));
    EXPECT_EQ(error, QStringLiteral("发送报文异常\n原因：文件“client.cer”超过1MB，无法读取！"));
    EXPECT_TRUE(answer.isEmpty());
    // That refusal said, the next send without the certificate says no size of it: the library's
    // failure text goes out as the message, and the bureau refuses it.
    ASSERT_TRUE(QFile::remove(folder->file(QStringLiteral("client.cer"))));
    // With the certificate gone, the error now comes from the network step: the server's 400
    // refusal, with no mention of a size.
    TSendReport next(QStringLiteral("A135"), taxpayer(), point());
    EXPECT_FALSE(next.sendData(answer, error));
    EXPECT_EQ(error, QStringLiteral("网络通讯失败\n原因：服务器拒绝了请求（状态400）"));
}

// The handler answers A135 with two documents. The first has two records, and the second has one
// record with status "90000000" and remark "second". Only the last record read survives into
// Answer().
TEST_F(ExchangeMessages, LoginAnswerKeepsTheLastDocumentsTexts) {
    sim->setHandler(QStringLiteral("A135"), [](const qx::bureau::ExchangeRequest &) {
        qx::bureau::ExchangeAnswer a;
        a.answerCode = QStringLiteral("B135");
        a.documents = {doc({rec({{"loginStatus", "10000003"}, {"remark", "first"}}), rec({{"loginStatus", "x"}, {"remark", "y"}})}),
                       doc({rec({{"loginStatus", "90000000"}, {"remark", "second"}})})};
        return a;
    });
    TReport_A135 a(QStringLiteral("A135"), taxpayer(), point());
    // Only UserId is set. The password stays empty but must still appear as an empty userPwd
    // element in the request.
    a.UserId = QStringLiteral("B0001");  // an empty password still writes its element
    const Sent s = send(a);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(a.Answer()->LoginStatus, ExchangeSuccess);
    EXPECT_EQ(a.Answer()->Remark, QStringLiteral("second"));
    EXPECT_TRUE(sim->requests().back().document.contains("<userPwd/>"));

    // A document with no records leaves both LoginStatus and Remark empty while the send itself
    // still succeeds.
    sim->setHandler(QStringLiteral("A135"), [](const qx::bureau::ExchangeRequest &) {
        qx::bureau::ExchangeAnswer a;
        a.answerCode = QStringLiteral("B135");
        a.documents = {doc({})};
        return a;
    });
    TReport_A135 b(QStringLiteral("A135"), taxpayer(), point());
    ASSERT_TRUE(send(b).ok);
    EXPECT_TRUE(b.Answer()->LoginStatus.isEmpty());
    EXPECT_TRUE(b.Answer()->Remark.isEmpty());
}

// The simulator's account starts with password "old". The A106 request comes from the factory,
// taking the taxpayer from TInvoiceTrans.
TEST_F(ExchangeMessages, PasswordChangeThroughTheFactory) {
    sim->setAccount(QStringLiteral("B0001"), QStringLiteral("old"));
    TInvoiceTrans trans(dm->AC_CON());
    trans.RTP_ID = taxpayer();
    trans.INVOICE_DOT = point();

    auto report = T_ReportFactory::GetReport(QStringLiteral("A106"), &trans);
    auto *a = dynamic_cast<TReport_A106 *>(report.get());
    ASSERT_TRUE(a);
    // A106 pages by 20, unlike the A111 default of 5 checked earlier.
    EXPECT_EQ(a->DefaultPageSize(), QStringLiteral("20"));
    // RTPID is copied by hand; the head check below shows it reaches the request's RtpId.
    a->RTPID = trans.RTP_ID;
    a->MID = QStringLiteral("B0001");
    a->MPWD = QStringLiteral("old");
    a->MPWDNEW = QStringLiteral("新密码");
    const Sent s = send(*a);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(s.code, ExchangeSuccess);
    const auto r = a->AnswerObject()->ResultList().As<TPWDResult>();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->RESULT, ExchangeSuccess);
    // The simulator now holds the new password, which proves the request carried MPWDNEW.
    EXPECT_EQ(sim->accountPassword(QStringLiteral("B0001")), QStringLiteral("新密码"));
    EXPECT_EQ(sim->requests().back().head.at(QStringLiteral("RtpId")), taxpayer());

    // The old password no longer holds.
    auto again = T_ReportFactory::GetReport(QStringLiteral("A106"), &trans);
    // The factory returned a TReport_A106 for this code above, so a static_cast is used here.
    auto *b = static_cast<TReport_A106 *>(again.get());
    b->MID = QStringLiteral("B0001");
    b->MPWD = QStringLiteral("old");
    b->MPWDNEW = QStringLiteral("x");
    // The exchange itself succeeds; the refusal shows only in RESULT, which is not
    // ExchangeSuccess.
    ASSERT_TRUE(send(*b).ok);
    EXPECT_NE(b->AnswerObject()->ResultList().As<TPWDResult>().at(0)->RESULT, ExchangeSuccess);
}

// An unknown code and an answer-only data code both give no report.
TEST_F(ExchangeMessages, FactoryMakesTheCodesOfItsTable) {
    TInvoiceTrans trans(dm->AC_CON());
    trans.RTP_ID = taxpayer();
    EXPECT_FALSE(T_ReportFactory::GetReport(QStringLiteral("A999"), &trans));
    EXPECT_FALSE(T_ReportFactory::GetReport(QStringLiteral("B122"), &trans));

    // B111 can be made on its own, named by its code and carrying the taxpayer from trans.
    auto lone = T_ReportFactory::GetReport(QStringLiteral("B111"), &trans);
    ASSERT_TRUE(dynamic_cast<TReport_B111 *>(lone.get()));
    EXPECT_EQ(lone->Name(), QStringLiteral("B111"));
    EXPECT_EQ(lone->RtpId(), taxpayer());

    // An A111 made by the factory has no answer code, so it has no answer object and sending it
    // posts nothing.
    auto data = T_ReportFactory::GetReport(QStringLiteral("A111"), &trans);
    auto *a111 = dynamic_cast<TReport_A111 *>(data.get());
    ASSERT_TRUE(a111);
    EXPECT_FALSE(a111->AnswerObject());
    const Sent s = send(*a111);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(sim->requests().empty());

    // A106 comes paired with its B106 answer object, named by that code.
    auto pwd = T_ReportFactory::GetReport(QStringLiteral("A106"), &trans);
    auto *a106 = dynamic_cast<TSendReport *>(pwd.get());
    ASSERT_TRUE(a106);
    EXPECT_TRUE(dynamic_cast<TReport_B106 *>(a106->AnswerObject()));
    EXPECT_EQ(a106->AnswerObject()->Name(), QStringLiteral("B106"));
}

namespace {

// An answer of the paged kind: the head copied, non-success documents skipped, every TaxInfo taken.
struct TPage {
    // One page row; only `id` is read, through Required.
    QString id;
};
// Reads answers of the paged kind. Each accepted TaxInfo adds one TPage, and a missing id makes
// Required fail the whole read.
class PagedAnswer : public TReceiveReport {
public:
    using TReceiveReport::TReceiveReport;
    // As the test below shows, this rule copies each document's head, skips a non-success
    // document, and takes each TaxInfo, including one without children.
    ReadRule rule{ReturnRule::CopiesHead, true, false};
    // Returns ReadAnswer's result; on failure errorText is set, and rows read before the fault
    // stay in the list.
    bool Receive(const QString &answerText, QString &errorText) override {
        return ReadAnswer(answerText, errorText, rule,
                          [this](Node info) { ResultList().Add(TPage{Required(info, "id")}); });
    }
};

}  // namespace

// The answer is built by the simulator and opened the way the client opens it, then fed straight
// to Receive, with no request sent.
TEST_F(ExchangeMessages, PagedAnswersCopyTheHeadAndTakeEveryTaxInfo) {
    AnswerDocument page1 = doc({rec({{"id", "1"}}), rec({{"id", "2"}})});
    page1.head = {{"CurrentPage", "1"}, {"PageCount", "3"}, {"RowCount", "12"}};
    AnswerDocument refused = doc({rec({{"id", "3"}})}, "10000007", "无权限");
    qx::bureau::ExchangeAnswer answer;
    answer.answerCode = QStringLiteral("B130");
    answer.documents = {page1, refused};
    // The answer as the client opens it: deciphered, its signature checked, decoded.
    const QString text = DecodeXmlBytes(UnHashAndEncryptStr(sim->answerBody(answer, {})));

    PagedAnswer paged(QStringLiteral("B130"), taxpayer(), point());
    QString error;
    ASSERT_TRUE(paged.Receive(text, error)) << error.toStdString();
    // Two rows: page1's records. The refused document's id 3 is skipped.
    const auto rows = paged.ResultList().As<TPage>();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->id, QStringLiteral("2"));
    // The head of the last document read is kept, the skipped one included.
    EXPECT_EQ(paged.Head().Return, QStringLiteral("10000007"));
    // The refused document's head had no paging fields and replaced page1's head, so PageCount is
    // empty.
    EXPECT_EQ(paged.Head().PageCount, QString());

    // With only page1, its head survives. PageCount 3 and RowCount 12 are copied, and MsgNo is the
    // answer code.
    answer.documents = {page1};
    ASSERT_TRUE(paged.Receive(DecodeXmlBytes(UnHashAndEncryptStr(sim->answerBody(answer, {}))), error));
    EXPECT_EQ(paged.Head().PageCount, QStringLiteral("3"));
    EXPECT_EQ(paged.Head().RowCount, QStringLiteral("12"));
    EXPECT_EQ(paged.Head().MsgNo, QStringLiteral("B130"));

    // Taking every TaxInfo: one without children has no required field and fails the answer.
    answer.documents = {doc({rec({{"id", "1"}}), rec({})})};
    // The second TaxInfo has no id, so Required fails the answer.
    EXPECT_FALSE(paged.Receive(DecodeXmlBytes(UnHashAndEncryptStr(sim->answerBody(answer, {}))), error));
    EXPECT_EQ(error, ExchangeReadFailure);
    // Earlier calls left two rows, so a count of 1 shows that each Receive starts from an empty
    // list and keeps the row read before the fault.
    EXPECT_EQ(paged.ResultList().Count(), 1);
}
