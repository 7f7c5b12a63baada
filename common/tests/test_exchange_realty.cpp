// The real-estate messages: issued, voided and queried invoices, projects, houses, buyers,
// old-system invoices and cost declarations, each through the bureau's exchange service.
#include "exchange_fixture.h"

#include "qx/Gbk.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/RealtyStore.h"

#include <pugixml.hpp>

using namespace qx::common;
using qx::bureau::AnswerDocument;
using qx::bureau::ExchangeAnswer;
using qx::bureau::ExchangeRequest;
using qx::bureau::XmlRecord;

namespace {

// Builds one record of a scripted answer: element defaults to TaxInfo, fields keep their given
// order, and children nest, so TaxInfo > TaxSubInfo > TaxGrandsonInfo can be built in one
// expression.
XmlRecord realtyRec(std::vector<std::pair<QString, QString>> fields, std::vector<XmlRecord> children = {},
              const QString &element = QStringLiteral("TaxInfo")) {
    XmlRecord r;
    r.element = element;
    r.fields = std::move(fields);
    r.children = std::move(children);
    return r;
}

// One complete invoice with one item on project XM0001. Its sum, total and item foot sum are all
// 905000.00, which is the item's price times its area: 10,000.00 × 90.50 = 905,000.00. The date
// has no fraction or zone; the request adds ".0 CST" when it is sent.
TCN_UPINVOICEINFO invoice(const QString &number, const QString &house = QStringLiteral("FW0001")) {
    TCN_UPINVOICEINFO inv;
    inv.CUL_INVOICEDATE = QStringLiteral("2012-05-10 10:20:30");
    inv.ZBI_INVOICECODE = QStringLiteral("P7111");
    inv.ZIC_INVOICECODE = QStringLiteral("233010000001");
    inv.CUL_STARTNUM = number;
    inv.CUL_PAYNAME = QStringLiteral("张三");
    inv.CUL_RECVNAME = QStringLiteral("示范房地产开发有限公司");
    inv.CUL_RECVCODE = QStringLiteral("330100000000001");
    inv.CUL_INVOICETYPE = QStringLiteral("0");
    inv.CUL_TID = QStringLiteral("01");
    inv.CUL_INVOICEUSER = QStringLiteral("B0001");
    inv.CUL_TOTALRMB = QStringLiteral("905000.00");
    inv.CUL_IFPATCHINVOICE = QStringLiteral("0");
    inv.CUL_SUMRMB = QStringLiteral("905000.00");
    inv.CUL_INVOICEUSERNAME = QStringLiteral("网络开票员");
    inv.CUL_MODELTYPE = QStringLiteral("020");
    inv.OLDINVOICEFLAG = QStringLiteral("1");
    TCN_UPINVOICEINFO_ITEM item;
    item.IT_CODE = QStringLiteral("0101");
    item.CULS_PRICE = QStringLiteral("10000.00");
    item.CULS_FOOTSUMRMB = QStringLiteral("905000.00");
    item.RRIR_NAME = QStringLiteral("滨江花园");
    item.RRIR_ID = QStringLiteral("XM0001");
    item.RRIRH_HOUSEID = house;
    item.RRIRH_DOORID = QStringLiteral("1-101");
    item.RRIRH_AREATYPE = QStringLiteral("1");
    item.RRIRH_AREA = QStringLiteral("90.50");
    item.RRIRH_PRICETYPE = QStringLiteral("1");
    item.RRIRH_CONTRACTNO = QStringLiteral("HT-1");
    inv.Items.push_back(item);
    return inv;
}

}  // namespace

class ExchangeRealty : public ExchangeFixture {
protected:
    // Adds a real-estate register on top of the base fixture's simulator, filled with sample data,
    // and an invoicing context for the sample taxpayer and point that every factory request of
    // these tests uses.
    void SetUp() override {
        ExchangeFixture::SetUp();
        realty = std::make_unique<qx::bureau::RealtyExchange>(*sim);
        qx::bureau::addRealtySampleData(*realty);
        trans = std::make_unique<TInvoiceTrans>(dm->AC_CON());
        trans->SetRTP_ID(taxpayer());
        trans->SetINVOICE_DOT(point());
    }
    void TearDown() override {
        // Released in reverse order of creation and before ExchangeFixture::TearDown runs, since
        // both were built from objects of the base fixture.
        trans.reset();
        realty.reset();
        ExchangeFixture::TearDown();
    }

    // A request of the factory, as the real-estate screens take it.
    template <class T>
    std::unique_ptr<T> make(const char *code) {
        // The factory hands back a BaseReport; the pointer is released only after the cast
        // succeeded, so on a wrong type the object is still owned by r and destroyed, and the
        // caller gets null with a recorded failure.
        std::unique_ptr<BaseReport> r = T_ReportFactory::GetReport(QString::fromLatin1(code), trans.get());
        auto *typed = dynamic_cast<T *>(r.get());
        EXPECT_NE(typed, nullptr) << code;
        if (!typed) return nullptr;
        r.release();
        return std::unique_ptr<T>(typed);
    }

    // The business document of the last request, parsed.
    pugi::xml_node lastDocument() {
        // Needs at least one request already sent. The document is GBK, so it is decoded and
        // handed to pugixml as UTF-8.
        const QByteArray utf8 = qx::gbk::decode(sim->requests().back().document).toUtf8();
        // load_buffer replaces lastDoc's previous tree, so nodes from an earlier call stop being
        // valid; lastDoc is a member so the returned node outlives this call.
        lastDoc.load_buffer(utf8.constData(), size_t(utf8.size()));
        return lastDoc.child("CFX").child("MSG");
    }

    // A raw answer for one message code.
    void answerWith(const QString &request, const QString &answer, std::vector<AnswerDocument> documents) {
        // The handler ignores the request and always returns the same answer code and documents,
        // captured by value so they outlive the caller's vector.
        sim->setHandler(request, [answer, documents](const ExchangeRequest &) {
            ExchangeAnswer a;
            a.answerCode = answer;
            a.documents = documents;
            return a;
        });
    }

    std::unique_ptr<qx::bureau::RealtyExchange> realty;
    std::unique_ptr<TInvoiceTrans> trans;
    pugi::xml_document lastDoc;
};

TEST_F(ExchangeRealty, IssueWritesEveryInvoiceAndReadsTheBureausVerdict) {
    auto a101 = make<TReport_A101>("A101");
    ASSERT_TRUE(a101);
    TCN_UPINVOICEINFO first = invoice(QStringLiteral("00000001"));
    // One source invoice given by code, number and a third field, and below one house invoice, so
    // the first invoice carries every kind of sub-element.
    first.SourceCodes.push_back({QStringLiteral("233010000009"), QStringLiteral("00000007"), QStringLiteral("0")});
    first.HouseInvoices.push_back({QStringLiteral("FW0001"), QStringLiteral("233010000008"), QStringLiteral("00000003"),
                                   QStringLiteral("0"), QStringLiteral("1000"), QStringLiteral("1"), QString(), QString()});
    a101->RequestList().Add(first);
    TCN_UPINVOICEINFO second = invoice(QStringLiteral("00000002"), QStringLiteral("FW0002"));
    second.CUL_BLANKOUTDATE = QStringLiteral("2012-05-11 09:00:00");
    a101->RequestList().Add(second);
    const Sent s = send(*a101);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(s.code, ExchangeSuccess);
    // keyReads counts reads of the key; one for this send shows the key check was not turned off
    // for A101.
    EXPECT_EQ(keyReads, 1);  // the key check stays on

    const auto results = a101->Answer()->ResultList().As<KPResult>();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->result, ExchangeSuccess);
    // oriTraNo ties each result to the request's position, starting at "1".
    EXPECT_EQ(results[0]->oriTraNo, QStringLiteral("1"));
    EXPECT_EQ(results[1]->culStartnum, QStringLiteral("00000002"));
    EXPECT_EQ(realty->issuedInvoices().size(), 2u);

    // What travelled: positions, the date suffix, the blank-out date only when there is one, and
    // the sub-elements in their order.
    const pugi::xml_node msg = lastDocument();
    const pugi::xml_node one = msg.child("TaxInfo");
    const pugi::xml_node two = one.next_sibling("TaxInfo");
    EXPECT_STREQ(one.child_value("traNo"), "1");
    EXPECT_STREQ(two.child_value("traNo"), "2");
    EXPECT_EQ(QString::fromUtf8(one.child_value("culInvoicedate")), QStringLiteral("2012-05-10 10:20:30.0 CST"));
    // On A101 the blank-out date is left out when empty; the void request writes it always.
    EXPECT_FALSE(one.child("culBlankoutdate"));
    EXPECT_EQ(QString::fromUtf8(two.child_value("culBlankoutdate")), QStringLiteral("2012-05-11 09:00:00.0 CST"));
    EXPECT_STREQ(one.child_value("oldInvoiceFlag"), "1");
    QStringList order;
    for (pugi::xml_node c = one.child("TaxSubInfo").first_child(); c; c = c.next_sibling()) order << QString::fromUtf8(c.name());
    // Sub-elements travel as Item, then SourceInvoice, then HouseInvoice.
    EXPECT_EQ(order, (QStringList{"Item", "SourceInvoice", "HouseInvoice"}));
    EXPECT_STREQ(one.child("TaxSubInfo").child("Item").child_value("culsItemindex"), "1");
    EXPECT_STREQ(one.child("TaxSubInfo").child("HouseInvoice").child_value("culsourstartnum"), "00000003");
    // The second invoice has neither source nor house invoices: its TaxSubInfo holds the item only.
    order.clear();
    for (pugi::xml_node c = two.child("TaxSubInfo").first_child(); c; c = c.next_sibling()) order << QString::fromUtf8(c.name());
    EXPECT_EQ(order, QStringList{"Item"});

    // The same invoice again: the answer is read, and its record tells the refusal.
    auto again = make<TReport_A101>("A101");
    again->RequestList().Add(invoice(QStringLiteral("00000001")));
    const Sent t = send(*again);
    ASSERT_TRUE(t.ok);
    const auto refused = again->Answer()->ResultList().As<KPResult>();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0]->result, ExchangeSuccess);
    EXPECT_EQ(refused[0]->remark, QStringLiteral("该发票已开具"));
}

// initData builds the request without sending it; an invoice with no items makes it throw for both
// issue and void, and the empty request list of the simulator shows nothing left.
TEST_F(ExchangeRealty, InvoicesWithoutItemsCannotBeSent) {
    TCN_UPINVOICEINFO bare = invoice(QStringLiteral("00000001"));
    bare.Items.clear();
    auto a101 = make<TReport_A101>("A101");
    a101->RequestList().Add(bare);
    EXPECT_THROW(a101->initData(), ExchangeError);
    auto a102 = make<TReport_A102>("A102");
    a102->RequestList().Add(bare);
    EXPECT_THROW(a102->initData(), ExchangeError);
    EXPECT_TRUE(sim->requests().empty());
}

TEST_F(ExchangeRealty, VoidTakesTheHouseFromTheFirstItem) {
    auto a101 = make<TReport_A101>("A101");
    a101->RequestList().Add(invoice(QStringLiteral("00000005")));
    ASSERT_TRUE(send(*a101).ok);

    auto a102 = make<TReport_A102>("A102");
    TCN_UPINVOICEINFO voided = invoice(QStringLiteral("00000005"));
    voided.CUL_BLANKOUTUSER = QStringLiteral("B0001");
    a102->RequestList().Add(voided);
    // Never issued in this test, so the second row comes back with its own refusal while the first
    // succeeds.
    a102->RequestList().Add(invoice(QStringLiteral("00000099")));  // never issued
    const Sent s = send(*a102);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    const auto results = a102->Answer()->ResultList().As<ZFResult>();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->result, ExchangeSuccess);
    EXPECT_EQ(results[1]->remark, QStringLiteral("发票不存在"));
    // The register holds only 00000005 here, so at(0) is the voided one.
    ASSERT_TRUE(realty->issuedInvoices().at(0).voided);

    const pugi::xml_node info = lastDocument().child("TaxInfo");
    EXPECT_STREQ(info.child_value("rririd"), "XM0001");
    EXPECT_STREQ(info.child_value("rrirhhouseid"), "FW0001");
    EXPECT_STREQ(info.child_value("rrirhpricetype"), "1");
    EXPECT_TRUE(info.child("rririndexid"));
    // An empty blank-out date still travels, as the bare ".0 CST" suffix.
    EXPECT_STREQ(info.child_value("culBlankoutdate"), ".0 CST");  // always written, empty date or not

    // A void answer whose head refuses stops with the bureau's remark.
    sim->setFailure(QStringLiteral("10000099"), QStringLiteral("作废服务暂停"));
    auto refused = make<TReport_A102>("A102");
    refused->RequestList().Add(invoice(QStringLiteral("00000005")));
    const Sent t = send(*refused);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.error, QStringLiteral("作废服务暂停"));
}

// Three sales of 300,000.00 make 900,000.00, within the 905,000.00 that house FW0001 can take.
// With two rows a page, three rows make two pages, and page 2 holds only the third invoice,
// 00000013.
TEST_F(ExchangeRealty, InvoiceQueryPagesAndReadsItemsAndSources) {
    for (const char *n : {"00000011", "00000012", "00000013"}) {
        auto a101 = make<TReport_A101>("A101");
        TCN_UPINVOICEINFO inv = invoice(QString::fromLatin1(n));
        inv.CUL_SUMRMB = inv.CUL_TOTALRMB = inv.Items[0].CULS_FOOTSUMRMB = QStringLiteral("300000.00");  // a third each
        inv.SourceCodes.push_back({QStringLiteral("233010000009"), QStringLiteral("00000007"), QString()});
        a101->RequestList().Add(inv);
        ASSERT_TRUE(send(*a101).ok);
    }
    auto a132 = make<TReport_A132>("A132");
    a132->QueryType = QStringLiteral("4");
    // firstDateBound gives the day's start with the sent suffix, checked below as "2012-05-01
    // 00:00:00.0 CST".
    a132->InvoiceDateFrom = TReport_A132::firstDateBound(QDate(2012, 5, 1));
    a132->InvoiceDateTo = TReport_A132::lastDateBound(QDateTime(QDate(2012, 5, 31), QTime(23, 0, 0)));
    a132->Head().CurrentPage = QStringLiteral("2");
    // Page count and row count go out as "0"; the answer's head fills them.
    a132->Head().PageCount = QStringLiteral("0");
    a132->Head().PageRows = QStringLiteral("2");
    a132->Head().RowCount = QStringLiteral("0");
    const Sent s = send(*a132);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(a132->InvoiceDateFrom, QStringLiteral("2012-05-01 00:00:00.0 CST"));
    const THeadNode &head = a132->Answer()->Head();
    EXPECT_EQ(head.RowCount, QStringLiteral("3"));
    EXPECT_EQ(head.PageCount, QStringLiteral("2"));
    const auto found = a132->Answer()->ResultList().As<TCN_UPINVOICEINFO>();
    ASSERT_EQ(found.size(), 1u);
    const TCN_UPINVOICEINFO &inv = *found[0];
    EXPECT_EQ(inv.CUL_STARTNUM, QStringLiteral("00000013"));
    // Read back, the date loses the ".0 CST" suffix again.
    EXPECT_EQ(inv.CUL_INVOICEDATE, QStringLiteral("2012-05-10 10:20:30"));
    EXPECT_EQ(inv.OLDINVOICEFLAG, QStringLiteral("1"));
    ASSERT_EQ(inv.Items.size(), 1u);
    // The area sent as "90.50" returns as "90.5".
    EXPECT_EQ(inv.Items[0].RRIRH_AREA, QStringLiteral("90.5"));  // shortest decimal text
    EXPECT_EQ(inv.Items[0].RRIRH_HOUSEID, QStringLiteral("FW0001"));
    ASSERT_EQ(inv.SourceCodes.size(), 1u);
    EXPECT_EQ(inv.SourceCodes[0].CUL_STARTNUM, QStringLiteral("00000007"));
    EXPECT_TRUE(inv.SourceCodes[0].CUL_INVOICESOURCE.isEmpty());

    // The element order of the query.
    QStringList names;
    // The query's elements travel in this fixed order.
    for (pugi::xml_node c = lastDocument().child("TaxInfo").first_child(); c; c = c.next_sibling())
        names << QString::fromUtf8(c.name());
    EXPECT_EQ(names, (QStringList{"queryType", "culInvoicedateQ", "culInvoicedateZ", "zicInvoicecode", "culStartnumQ",
                                  "culStartnumZ", "culInvoiceuser", "culInvoicetype", "culSumrmbCompareType",
                                  "culSumrmb", "rrirhContractno", "rrirId", "rrirhDoorid", "rrirhLicenseno",
                                  "culPayname", "culPaycode"}));
}

// Two scripted documents: one whose TaxSubInfo holds a grandson flagged "3" among unknown fields,
// and one whose head refuses.
TEST_F(ExchangeRealty, InvoiceQueryAnswerEdgeCases) {
    const std::vector<std::pair<QString, QString>> fields{
        {"culInvoicedate", "2012AB10XY2030"}, {"zbiInvoicecode", "P7111"}, {"zicInvoicecode", "233"},
        {"culStartnum", "1"},  {"culPayname", "p"}, {"culRecvname", "r"}, {"culRecvcode", "c"},
        {"culInvoicetype", "0"}, {"culTid", "01"}, {"culInvoiceuser", "u"}, {"culTotalrmb", "1"},
        {"culIfpatchinvoice", "0"}, {"culSumrmb", "1"}, {"culInvoiceusername", "n"}, {"culModeltype", "020"},
        {"culinvociesource", "1"}};
    AnswerDocument d;
    d.records.push_back(realtyRec(fields, {realtyRec({}, {realtyRec({{"itemFlag", "3"}, {"x", "y"}}, {}, QStringLiteral("TaxGrandsonInfo"))},
                                         QStringLiteral("TaxSubInfo"))}));
    AnswerDocument skipped;
    skipped.returnCode = QStringLiteral("10000001");
    skipped.records.push_back(realtyRec(fields));
    answerWith(QStringLiteral("A132"), QStringLiteral("B132"), {d, skipped});
    auto a132 = make<TReport_A132>("A132");
    const Sent s = send(*a132);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    const auto found = a132->Answer()->ResultList().As<TCN_UPINVOICEINFO>();
    ASSERT_EQ(found.size(), 1u);  // the refused document is skipped
    // Cut at fixed positions, the content unchecked; flag "3" adds nothing.
    EXPECT_EQ(found[0]->CUL_INVOICEDATE, QStringLiteral("2012-AB-10 XY:20:30"));
    EXPECT_TRUE(found[0]->Items.empty());
    EXPECT_TRUE(found[0]->SourceCodes.empty());
    // The refused document gives no rows, yet the head kept is the last one read, so its return
    // code shows.
    EXPECT_EQ(a132->Answer()->Head().Return, QStringLiteral("10000001"));  // the last head read
}

// Projects come back by name part with the default page size of "20"; a period the answer lacks
// reads as empty.
TEST_F(ExchangeRealty, ProjectsHousesAndInformation) {
    auto a130 = make<TReport_A130>("A130");
    a130->ProjectName = QStringLiteral("滨江");
    a130->QueryType = QStringLiteral("1234");
    a130->Head().CurrentPage = QStringLiteral("1");
    a130->Head().PageRows = a130->DefaultPageSize();
    const Sent s = send(*a130);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(a130->DefaultPageSize(), QStringLiteral("20"));
    const auto projects = a130->Answer()->ResultList().As<Rec_R_REALREG>();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0]->RRIR_ID, QStringLiteral("XM0001"));
    EXPECT_TRUE(projects[0]->RRIR_PERIOD.isEmpty());
    EXPECT_EQ(a130->Answer()->Head().RowCount, QStringLiteral("1"));

    // A sold house with an invoice: issue one first.
    auto a101 = make<TReport_A101>("A101");
    a101->RequestList().Add(invoice(QStringLiteral("00000021")));
    ASSERT_TRUE(send(*a101).ok);
    // A131 is built directly from its code, taxpayer and point instead of through the factory.
    TReport_A131 a131(QStringLiteral("A131"), taxpayer(), point());
    a131.ProjectId = QStringLiteral("XM0001");
    ASSERT_TRUE(send(a131).ok);
    const auto houses = a131.Answer()->ResultList().As<Rec_R_REALREG_HOUSES>();
    ASSERT_EQ(houses.size(), 2u);
    EXPECT_EQ(houses[0]->RRIRH_HOUSEUSENAME, QStringLiteral("住宅"));
    EXPECT_TRUE(houses[0]->RRIR_PROID.isEmpty());
    ASSERT_EQ(houses[0]->Invoices.size(), 1u);
    EXPECT_EQ(houses[0]->Invoices[0].CUL_STARTNUM, QStringLiteral("00000021"));
    // A house's invoice date is cut to the day alone.
    EXPECT_EQ(houses[0]->Invoices[0].CUL_INVOICEDATE, QStringLiteral("2012-05-10"));
    EXPECT_TRUE(houses[1]->Invoices.empty());

    auto a134 = make<TReport_A134>("A134");
    a134->ProjectId = QStringLiteral("XM0001");
    a134->Head().PageRows = QStringLiteral("20");
    ASSERT_TRUE(send(*a134).ok);
    const auto info = a134->Answer()->ResultList().As<T_R_REALREG_EXT>();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0]->rrirDate, QStringLiteral("2011-03-01"));
    // The count of issued invoices includes the one issued earlier in this test.
    EXPECT_EQ(info[0]->issuedInvoiceCount, QStringLiteral("1"));
}

TEST_F(ExchangeRealty, ProjectAndHouseAnswerEdgeCases) {
    // B131: a house without a total price gets "0.00", without a contract an empty one.
    answerWith(QStringLiteral("A131"), QStringLiteral("B131"),
               {[] {
                   AnswerDocument d;
                   d.records.push_back(realtyRec({{"rrirhHouseid", "H1"}, {"rrirId", "P1"}, {"rrirhLicenseno", "L"},
                                            {"rrirhDoorid", "D"}, {"rrirhHouseuse", "1"}, {"rrirhBuildarea", "1"},
                                            {"rrirhUsedarea", "1"}}));
                   return d;
               }()});
    auto a131 = make<TReport_A131>("A131");
    ASSERT_TRUE(send(*a131).ok);
    const auto h = a131->Answer()->ResultList().As<Rec_R_REALREG_HOUSES>();
    ASSERT_EQ(h.size(), 1u);
    // A house whose answer has no total price gets "0.00", and one without a contract gets an
    // empty text.
    EXPECT_EQ(h[0]->RRIRH_TOTALPRICE, QStringLiteral("0.00"));
    EXPECT_TRUE(h[0]->RRIRH_CONTRACTNO.isEmpty());

    // B130 takes every TaxInfo: one without children lacks the required fields.
    answerWith(QStringLiteral("A130"), QStringLiteral("B130"), {[] {
                   AnswerDocument d;
                   d.records.push_back(realtyRec({}));
                   return d;
               }()});
    auto a130 = make<TReport_A130>("A130");
    const Sent s = send(*a130);
    EXPECT_FALSE(s.ok);
    // A TaxInfo of B130 without the required fields fails the whole read with ExchangeReadFailure.
    EXPECT_EQ(s.error, ExchangeReadFailure);

    // B134: a short date gives short parts without an error.
    std::vector<std::pair<QString, QString>> f{{"rrirDate", "20110"}};
    // Every other field is "v", so the date is the only unusual value.
    for (const char *n : {"rrirName", "rrirId", "rriruses", "rrirusesname", "bcName", "bcId", "rrirBuildarea",
                          "rrirSaledBuildarea", "soldTotalarea", "soldTotalploidy", "soldTotalhousefund",
                          "issuedInvoiceCount", "rrirStatus", "rrirStatusName", "rrirSubid", "rrirSubname"})
        f.push_back({QString::fromLatin1(n), QStringLiteral("v")});
    answerWith(QStringLiteral("A134"), QStringLiteral("B134"), {[&] {
                   AnswerDocument d;
                   d.records.push_back(realtyRec(f));
                   return d;
               }()});
    auto a134 = make<TReport_A134>("A134");
    ASSERT_TRUE(send(*a134).ok);
    // The date is cut 4, 2, 2 from "20110": "2011", "0" and nothing, giving "2011-0-" without an
    // error.
    EXPECT_EQ(a134->Answer()->ResultList().As<T_R_REALREG_EXT>().at(0)->rrirDate, QStringLiteral("2011-0-"));
}

TEST_F(ExchangeRealty, BuyersAndOldSystemInvoices) {
    auto a104 = make<TReport_A104>("A104");
    Rec_UPDATE_HOUSES buyer;
    buyer.UPDATETYPE = QStringLiteral("1");
    buyer.RRIR_ID = QStringLiteral("XM0001");
    buyer.RRIRH_HOUSEID = QStringLiteral("FW0002");
    buyer.RRIRH_BUYERNAME = QStringLiteral("李四");
    buyer.RRIRH_TOTALPRICE = QStringLiteral("880000.00");
    buyer.RRIRH_CIDCODE = point();
    a104->RequestList().Add(buyer);
    // A copy of the same buyer on a house the register lacks, so the answer has one success and
    // one refusal.
    Rec_UPDATE_HOUSES unknown = buyer;
    unknown.RRIRH_HOUSEID = QStringLiteral("FW9999");
    a104->RequestList().Add(unknown);
    ASSERT_TRUE(send(*a104).ok);
    const auto saved = a104->Answer()->ResultList().As<THouseResult>();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->result, ExchangeSuccess);
    EXPECT_NE(saved[1]->result, ExchangeSuccess);
    // at(1) is FW0002, the second house of project XM0001, now holding the buyer's name.
    EXPECT_EQ(realty->houses(QStringLiteral("XM0001")).at(1).buyerName, QStringLiteral("李四"));
    EXPECT_STREQ(lastDocument().child("TaxInfo").next_sibling("TaxInfo").child_value("traNo"), "2");

    auto a105 = make<TReport_A105>("A105");
    a105->HouseId = QStringLiteral("FW0002");
    a105->ProjectId = QStringLiteral("XM0001");
    a105->InvoiceCode = QStringLiteral("133010000001");
    a105->InvoiceNumber = QStringLiteral("00000042");
    a105->OptType = QStringLiteral("1");
    ASSERT_TRUE(send(*a105).ok);
    ASSERT_EQ(a105->Answer()->ResultList().Count(), 1);
    EXPECT_EQ(a105->Answer()->ResultList().Item<TOLDINVResult>(0)->result, ExchangeSuccess);
    // The old-system invoice is now attached to FW0002 in the register.
    EXPECT_EQ(realty->houses(QStringLiteral("XM0001")).at(1).invoices.size(), 1u);
    EXPECT_STREQ(lastDocument().child("TaxInfo").child_value("optType"), "1");
}

TEST_F(ExchangeRealty, CostDeclarationAndItsHistory) {
    auto a107 = make<TReport_A107>("A107");
    REALTY_COST cost;
    cost.RRIR_ID = QStringLiteral("XM0001");
    cost.RRIR_NAME = QStringLiteral("滨江花园");
    cost.BEGINDATE = QStringLiteral("2011-04-01");
    cost.ENDDATE = QStringLiteral("2011-06-30");
    cost.USERID = QStringLiteral("B0001");
    // Item i is 2i plus ".50", so item 62 is "124.50", the value the answer returns below.
    for (int i = 0; i < REALTY_COST::ItemCount; ++i) cost.ITEMVALUES << QString::number(i * 2) + QStringLiteral(".50");
    for (int i = 0; i < REALTY_COST::HistoryCount; ++i) cost.HISVALUES << QStringLiteral("1.00");
    cost.REPEATFLAG = 1;
    a107->RequestList().Add(cost);
    ASSERT_TRUE(send(*a107).ok);
    const REALTY_COST *answer = a107->Answer()->ResultList().Item<REALTY_COST>(0);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->RESULTCODE, ExchangeSuccess);
    EXPECT_EQ(answer->ITEMVALUES.value(62), QStringLiteral("124.50"));

    auto a137 = make<TReport_A137>("A137");
    a137->ProjectId = QStringLiteral("XM0001");
    // The key check is turned off for this history request.
    a137->SetKeyCheck(false);
    ASSERT_TRUE(send(*a137).ok);
    const auto history = a137->Answer()->ResultList().As<REALTY_COST>();
    ASSERT_EQ(history.size(), 2u);  // the sample declaration and this one, the latest first
    EXPECT_EQ(history[0]->ENDDATE, QStringLiteral("2011-06-30"));
    EXPECT_EQ(history[0]->ITEMVALUES.size(), REALTY_COST::ItemCount);
    EXPECT_EQ(history[0]->HISVALUES.value(0), QStringLiteral("1.00"));
    // The sample declaration is second, with "1.00" as its first item, so the latest comes first.
    EXPECT_EQ(history[1]->ITEMVALUES.value(0), QStringLiteral("1.00"));

    // A declaration for a project the bureau does not know is answered with a refusal record.
    auto refused = make<TReport_A107>("A107");
    // The same declaration, with only the project id changed to one the register lacks.
    cost.RRIR_ID = QStringLiteral("XM9999");
    refused->RequestList().Add(cost);
    ASSERT_TRUE(send(*refused).ok);
    EXPECT_EQ(refused->Answer()->ResultList().Item<REALTY_COST>(0)->REMARK, QStringLiteral("项目不存在"));
}

// Every listed code gives an object of its own type, some with an answer object already made, all
// taking the taxpayer from the context and a page size of "20"; the four codes after the table
// give null from the factory.
TEST_F(ExchangeRealty, FactoryRows) {
    const std::pair<const char *, std::function<bool(BaseReport *)>> rows[] = {
        {"A101", [](BaseReport *r) { return dynamic_cast<TReport_A101 *>(r) && dynamic_cast<TReport_A101 *>(r)->Answer(); }},
        {"A102", [](BaseReport *r) { return dynamic_cast<TReport_A102 *>(r) != nullptr; }},
        {"A104", [](BaseReport *r) { return dynamic_cast<TReport_A104 *>(r) != nullptr; }},
        {"A105", [](BaseReport *r) { return dynamic_cast<TReport_A105 *>(r) != nullptr; }},
        {"A107", [](BaseReport *r) { return dynamic_cast<TReport_A107 *>(r) && dynamic_cast<TReport_A107 *>(r)->Answer(); }},
        {"A130", [](BaseReport *r) { return dynamic_cast<TReport_A130 *>(r) != nullptr; }},
        {"A131", [](BaseReport *r) { return dynamic_cast<TReport_A131 *>(r) != nullptr; }},
        {"A132", [](BaseReport *r) { return dynamic_cast<TReport_A132 *>(r) != nullptr; }},
        {"A134", [](BaseReport *r) { return dynamic_cast<TReport_A134 *>(r) != nullptr; }},
        {"A137", [](BaseReport *r) { return dynamic_cast<TReport_A137 *>(r) && dynamic_cast<TReport_A137 *>(r)->Answer(); }},
        {"B101", [](BaseReport *r) { return dynamic_cast<TReport_B101 *>(r) != nullptr; }},
        {"B131", [](BaseReport *r) { return dynamic_cast<TReport_B131 *>(r) != nullptr; }},
        {"B134", [](BaseReport *r) { return dynamic_cast<TReport_B134 *>(r) != nullptr; }},
        {"A106", [](BaseReport *r) { return dynamic_cast<TReport_A106 *>(r) != nullptr; }},
    };
    for (const auto &[code, check] : rows) {
        std::unique_ptr<BaseReport> r = T_ReportFactory::GetReport(QString::fromLatin1(code), trans.get());
        ASSERT_TRUE(r) << code;
        EXPECT_TRUE(check(r.get())) << code;
        EXPECT_EQ(r->RtpId(), taxpayer()) << code;
        EXPECT_EQ(r->DefaultPageSize(), QStringLiteral("20")) << code;
    }
    // A135 is among the codes the factory does not make; the login later in this document builds
    // it directly.
    for (const char *code : {"A103", "B122", "B107", "A135"}) EXPECT_FALSE(T_ReportFactory::GetReport(QString::fromLatin1(code), trans.get())) << code;
    // The answer of a real-estate request is named after it.
    auto a131 = make<TReport_A131>("A131");
    EXPECT_EQ(a131->Answer()->Name(), QStringLiteral("B131"));
}

// The bureau's number columns take finite decimals only: "nan" and "inf" read as doubles but
// would be stored as text.
TEST(BureauNumberValue, FiniteDecimalsOnly) {
    using qx::common::bureauNumberValue;
    // A blank text gives an invalid value instead of an error.
    EXPECT_FALSE(bureauNumberValue(QStringLiteral("  ")).isValid());
    for (const char *good : {"12.50", "-3", "0", "1e3"})
        EXPECT_EQ(bureauNumberValue(QString::fromLatin1(good)).toString(), QString::fromLatin1(good)) << good;
    // Non-finite words in any case, an overflowing exponent, a comma decimal and letters all throw
    // the database error.
    for (const char *bad : {"nan", "NaN", "inf", "-inf", "+Inf", "infinity", "1e999", "12,5", "x"})
        EXPECT_THROW(bureauNumberValue(QString::fromLatin1(bad)), qx::db::Error) << bad;
}

// ---- What the bureau refuses ----------------------------------------------------------------------

// The bureau's register with a second developer beside the sample taxpayer: project XM9001 with
// house FW9001 and an invoice of its own, and the sample taxpayer's FW0001 holding a sale of
// 300,000.00 (00000001) and a sale of 100,000.00 (00000002) already reversed by 00000003.
class BureauChecks : public ExchangeRealty {
protected:
    static QString other() { return QStringLiteral("33020002"); }

    // Builds the register described above: project XM9001 with house FW9001 of the other taxpayer,
    // house FW0003 under XM0001, and the three invoices on FW0001, then one invoice of the other
    // developer.
    void SetUp() override {
        ExchangeRealty::SetUp();
        qx::bureau::RealtyProject p;
        p.indexId = QStringLiteral("200001");
        p.id = QStringLiteral("XM9001");
        p.name = QStringLiteral("城西花园");
        p.rtpId = other();
        p.rtpName = QStringLiteral("城西置业有限公司");
        p.status = QStringLiteral("1");
        realty->addProject(p);
        qx::bureau::RealtyHouse h;
        h.houseId = QStringLiteral("FW9001");
        h.projectId = p.id;
        h.projectName = p.name;
        h.buyerName = QStringLiteral("钱七");
        h.totalPrice = h.uninvoicePrice = QStringLiteral("500000.00");
        h.cidCode = QStringLiteral("01");
        realty->addHouse(h);
        // A house of the sample taxpayer no invoicing point keeps yet.
        h.houseId = QStringLiteral("FW0003");
        h.projectId = QStringLiteral("XM0001");
        h.projectName = QStringLiteral("滨江花园");
        h.buyerName.clear();
        h.cidCode.clear();
        realty->addHouse(h);

        ASSERT_EQ(issue(sale(QStringLiteral("00000001"), QStringLiteral("300000.00"))), ExchangeSuccess);
        ASSERT_EQ(issue(sale(QStringLiteral("00000002"), QStringLiteral("100000.00"))), ExchangeSuccess);
        // 300,000.00 + 100,000.00 − 100,000.00 leaves 300,000.00 invoiced on FW0001.
        ASSERT_EQ(issue(reversal(QStringLiteral("00000003"), QStringLiteral("-100000.00"), {QStringLiteral("00000002")})),
                  ExchangeSuccess);
        // The other developer's invoice, sent with its own context and key.
        otherTrans = std::make_unique<TInvoiceTrans>(dm->AC_CON());
        otherTrans->SetRTP_ID(other());
        otherTrans->SetINVOICE_DOT(point());
        // key is switched to the other taxpayer only for the foreign invoice, then set back, so
        // every later request goes out as the sample taxpayer.
        key = other();
        TCN_UPINVOICEINFO foreign = sale(QStringLiteral("00000050"), QStringLiteral("100000.00"), QStringLiteral("FW9001"));
        foreign.Items[0].RRIR_ID = QStringLiteral("XM9001");
        ASSERT_EQ(issue(foreign, otherTrans.get()), ExchangeSuccess);
        key = taxpayer();
    }
    void TearDown() override {
        otherTrans.reset();
        ExchangeRealty::TearDown();
    }

    // Sets sum, total and the item's foot sum to one amount.
    static TCN_UPINVOICEINFO sale(const QString &number, const QString &amount,
                                  const QString &house = QStringLiteral("FW0001")) {
        TCN_UPINVOICEINFO inv = invoice(number, house);
        inv.CUL_SUMRMB = inv.CUL_TOTALRMB = inv.Items[0].CULS_FOOTSUMRMB = amount;
        return inv;
    }
    // Type "1", with each source given under the sample invoice code and the third field "2".
    static TCN_UPINVOICEINFO reversal(const QString &number, const QString &amount, const QStringList &sources,
                                      const QString &house = QStringLiteral("FW0001")) {
        TCN_UPINVOICEINFO inv = sale(number, amount, house);
        inv.CUL_INVOICETYPE = QStringLiteral("1");
        for (const QString &s : sources)
            inv.SourceCodes.push_back({QStringLiteral("233010000001"), s, QStringLiteral("2")});
        return inv;
    }

    // The bureau's verdict on a request: the head's code and message when the message as a whole is
    // refused, else the first row's result code and remark.
    struct Verdict {
        QString code, remark;
    };
    template <class Row, class Request>
    static Verdict verdict(Request &request) {
        const Sent s = send(request);
        if (!s.ok || s.code != ExchangeSuccess) return {s.code.isEmpty() ? QStringLiteral("-") : s.code, s.error + s.message};
        const auto rows = request.Answer()->ResultList().template As<Row>();
        // An answer without rows gets its own code, so it never reads as success.
        if (rows.empty()) return {QStringLiteral("no row"), QString()};
        if constexpr (std::is_same_v<Row, REALTY_COST>)
            return {rows[0]->RESULTCODE, rows[0]->REMARK};
        else
            return {rows[0]->result, rows[0]->remark};
    }
    // Takes the factory directly so the other developer's context can be passed; without one, the
    // fixture's context is used.
    QString issue(const TCN_UPINVOICEINFO &inv, TInvoiceTrans *context = nullptr) {
        std::unique_ptr<BaseReport> r = T_ReportFactory::GetReport(QStringLiteral("A101"), context ? context : trans.get());
        // The cast to a reference throws std::bad_cast if the factory returns another type.
        auto &a101 = dynamic_cast<TReport_A101 &>(*r);
        a101.RequestList().Add(inv);
        return verdict<KPResult>(a101).code;
    }
    Verdict issueVerdict(const TCN_UPINVOICEINFO &inv) {
        auto a101 = make<TReport_A101>("A101");
        a101->RequestList().Add(inv);
        return verdict<KPResult>(*a101);
    }
    Verdict voidVerdict(const QString &number, const QString &house = QStringLiteral("FW0001")) {
        auto a102 = make<TReport_A102>("A102");
        a102->RequestList().Add(invoice(number, house));
        return verdict<ZFResult>(*a102);
    }
    Verdict buyerVerdict(const QString &house, const QString &price, const QString &project = QStringLiteral("XM0001"),
                         const QString &cid = QStringLiteral("01")) {
        auto a104 = make<TReport_A104>("A104");
        Rec_UPDATE_HOUSES b;
        b.UPDATETYPE = QStringLiteral("1");
        b.RRIR_ID = project;
        b.RRIRH_HOUSEID = house;
        b.RRIRH_BUYERNAME = QStringLiteral("孙八");
        b.RRIRH_TOTALPRICE = price;
        b.RRIRH_CIDCODE = cid;
        a104->RequestList().Add(b);
        return verdict<THouseResult>(*a104);
    }
    Verdict oldInvoiceVerdict(const QString &house, const QString &project, const QString &code, const QString &number,
                              const QString &op) {
        auto a105 = make<TReport_A105>("A105");
        a105->HouseId = house;
        a105->ProjectId = project;
        a105->InvoiceCode = code;
        a105->InvoiceNumber = number;
        a105->OptType = op;
        return verdict<TOLDINVResult>(*a105);
    }
    Verdict costVerdict(const QString &project) {
        auto a107 = make<TReport_A107>("A107");
        REALTY_COST cost;
        cost.RRIR_ID = project;
        cost.BEGINDATE = QStringLiteral("2011-04-01");
        cost.ENDDATE = QStringLiteral("2011-06-30");
        for (int i = 0; i < REALTY_COST::ItemCount; ++i) cost.ITEMVALUES << QStringLiteral("1.00");
        for (int i = 0; i < REALTY_COST::HistoryCount; ++i) cost.HISVALUES << QStringLiteral("1.00");
        a107->RequestList().Add(cost);
        return verdict<REALTY_COST>(*a107);
    }
    template <class Request>
    Verdict headVerdict(const char *code, const std::function<void(Request &)> &fill = {}) {
        auto r = make<Request>(code);
        if (fill) fill(*r);
        const Sent s = send(*r);
        return {s.ok ? s.code : (s.code.isEmpty() ? QStringLiteral("-") : s.code), s.error + s.message};
    }

    // Everything the register holds, as text.
    QStringList bureauState() const {
        // Lists every issued invoice with its taxpayer and voided and reversed flags, and each
        // house of XM0001, XM0003 and XM9001 with buyer, prices, point and invoices, plus the
        // costs of those projects; equal lists before and after a request show it changed nothing
        // in them.
        QStringList out;
        for (const auto &i : realty->issuedInvoices())
            out << QStringLiteral("invoice %1 %2 %3 %4 %5").arg(i.field(QStringLiteral("culStartnum")), i.field(QStringLiteral("culInvoicetype")),
                                                                 i.taxpayer, QString::number(i.voided), QString::number(i.reversed));
        for (const char *project : {"XM0001", "XM0003", "XM9001"}) {
            for (const auto &h : realty->houses(QString::fromLatin1(project))) {
                QStringList row{h.houseId, h.buyerName, h.totalPrice, h.uninvoicePrice, h.cidCode};
                for (const auto &i : h.invoices) row << i.number + QLatin1Char('/') + i.invoiceType + QLatin1Char('/') + i.sum;
                out << row.join(QLatin1Char(' '));
            }
            for (const auto &c : realty->costs(QString::fromLatin1(project)))
                out << c.projectId + QLatin1Char(' ') + c.beginDate + QLatin1Char(' ') + c.items.join(QLatin1Char(','));
        }
        return out;
    }

    std::unique_ptr<TInvoiceTrans> otherTrans;
};

// FW0001 is priced 905,000.00 with 300,000.00 invoiced, so 605,000.00 is left and 605,000.01 is
// one cent over. Each case must fail, say why, and leave the register unchanged.
TEST_F(BureauChecks, HostileRequestsAreRefusedAndChangeNothing) {
    const QString old = QStringLiteral("23301");
    struct Case {
        const char *what;
        std::function<Verdict()> send;
    };
    const Case cases[] = {
        {"a sale above what the house has left (605,000.00)",
         [&] { return issueVerdict(sale(QStringLiteral("00000010"), QStringLiteral("2000000.00"))); }},
        {"a sale one cent above what the house has left",
         [&] { return issueVerdict(sale(QStringLiteral("00000010"), QStringLiteral("605000.01"))); }},
        {"a sale of nothing", [&] { return issueVerdict(sale(QStringLiteral("00000010"), QStringLiteral("0.00"))); }},
        {"a sale on another taxpayer's house",
         [&] {
             TCN_UPINVOICEINFO inv = sale(QStringLiteral("00000010"), QStringLiteral("1000.00"), QStringLiteral("FW9001"));
             inv.Items[0].RRIR_ID = QStringLiteral("XM9001");
             return issueVerdict(inv);
         }},
        {"a sale naming another taxpayer's house under an own project",
         [&] { return issueVerdict(sale(QStringLiteral("00000010"), QStringLiteral("1000.00"), QStringLiteral("FW9001"))); }},
        {"a sale of a house the bureau does not know",
         [&] { return issueVerdict(sale(QStringLiteral("00000010"), QStringLiteral("1000.00"), QStringLiteral("FW7777"))); }},
        {"a sale without a house that is no liquidated damages",
         [&] { return issueVerdict(sale(QStringLiteral("00000010"), QStringLiteral("1000.00"), QString())); }},
        {"a reversal of an invoice that does not exist",
         [&] { return issueVerdict(reversal(QStringLiteral("00000010"), QStringLiteral("-1000.00"), {QStringLiteral("00000099")})); }},
        {"a reversal of an invoice reversed already",
         [&] { return issueVerdict(reversal(QStringLiteral("00000010"), QStringLiteral("-100000.00"), {QStringLiteral("00000002")})); }},
        {"a reversal of a reversal",
         [&] { return issueVerdict(reversal(QStringLiteral("00000010"), QStringLiteral("100000.00"), {QStringLiteral("00000003")})); }},
        {"a reversal of another amount",
         [&] { return issueVerdict(reversal(QStringLiteral("00000010"), QStringLiteral("-1000.00"), {QStringLiteral("00000001")})); }},
        {"a reversal naming one invoice twice",
         [&] {
             // The doubled source counts 300,000.00 twice, −600,000.00, instead of the one
             // invoice.
             return issueVerdict(reversal(QStringLiteral("00000010"), QStringLiteral("-600000.00"),
                                          {QStringLiteral("00000001"), QStringLiteral("00000001")}));
         }},
        {"a reversal on another house",
         [&] {
             return issueVerdict(reversal(QStringLiteral("00000010"), QStringLiteral("-300000.00"), {QStringLiteral("00000001")},
                                          QStringLiteral("FW0002")));
         }},
        {"a reversal of another taxpayer's invoice",
         [&] {
             TCN_UPINVOICEINFO inv = reversal(QStringLiteral("00000010"), QStringLiteral("-100000.00"), {QStringLiteral("00000050")});
             return issueVerdict(inv);
         }},
        {"a reversal without source invoices",
         [&] { return issueVerdict(reversal(QStringLiteral("00000010"), QStringLiteral("-1000.00"), {})); }},
        {"a void of a reversed invoice", [&] { return voidVerdict(QStringLiteral("00000002")); }},
        {"a void of another taxpayer's invoice", [&] { return voidVerdict(QStringLiteral("00000050"), QStringLiteral("FW9001")); }},
        {"a void naming another house", [&] { return voidVerdict(QStringLiteral("00000001"), QStringLiteral("FW0002")); }},
        {"the buyer of another taxpayer's house",
         [&] { return buyerVerdict(QStringLiteral("FW9001"), QStringLiteral("600000.00"), QStringLiteral("XM9001")); }},
        {"a total price of -5", [&] { return buyerVerdict(QStringLiteral("FW0002"), QStringLiteral("-5")); }},
        {"a total price that is no amount", [&] { return buyerVerdict(QStringLiteral("FW0002"), QStringLiteral("88万")); }},
        {"a total price of three decimals", [&] { return buyerVerdict(QStringLiteral("FW0002"), QStringLiteral("880000.125")); }},
        {"a total price below what was invoiced", [&] { return buyerVerdict(QStringLiteral("FW0001"), QStringLiteral("299999.99")); }},
        {"a house kept at another invoicing point",
         [&] { return buyerVerdict(QStringLiteral("FW0002"), QStringLiteral("880000.00"), QStringLiteral("XM0001"), QStringLiteral("02")); }},
        {"an old-system invoice for another taxpayer's house",
         [&] { return oldInvoiceVerdict(QStringLiteral("FW9001"), QStringLiteral("XM9001"), old, QStringLiteral("00000002"), QStringLiteral("1")); }},
        {"an old-system invoice registered for another house",
         [&] { return oldInvoiceVerdict(QStringLiteral("FW0301"), QStringLiteral("XM0003"), old, QStringLiteral("00000001"), QStringLiteral("1")); }},
        {"an on-line invoice removed as an old-system one",
         [&] {
             return oldInvoiceVerdict(QStringLiteral("FW0001"), QStringLiteral("XM0001"), QStringLiteral("233010000001"),
                                      QStringLiteral("00000001"), QStringLiteral("2"));
         }},
        {"a cost declaration of another taxpayer's project", [&] { return costVerdict(QStringLiteral("XM9001")); }},
        {"the houses of another taxpayer's project",
         [&] { return headVerdict<TReport_A131>("A131", [](TReport_A131 &r) { r.ProjectId = QStringLiteral("XM9001"); }); }},
        {"the cost history of another taxpayer's project",
         [&] {
             return headVerdict<TReport_A137>("A137", [](TReport_A137 &r) {
                 r.ProjectId = QStringLiteral("XM9001");
                 r.SetKeyCheck(false);
             });
         }},
    };
    // SCOPED_TRACE labels every failure of a pass with its case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = bureauState();
        const Verdict v = c.send();
        EXPECT_NE(v.code, ExchangeSuccess);
        EXPECT_FALSE(v.remark.isEmpty());
        EXPECT_EQ(bureauState(), before);
    }

    // What the same requests may do when they are the sender's and in order.
    EXPECT_EQ(issueVerdict(sale(QStringLiteral("00000010"), QStringLiteral("605000.00"))).code, ExchangeSuccess);
    EXPECT_EQ(issueVerdict(reversal(QStringLiteral("00000011"), QStringLiteral("-905000.00"),
                                    {QStringLiteral("00000001"), QStringLiteral("00000010")}))
                  .code,
              ExchangeSuccess);
    EXPECT_EQ(realty->houses(QStringLiteral("XM0001")).at(0).uninvoicePrice, QStringLiteral("905000.00"));
    // Voiding the reversal restores both sales, so nothing of the 905,000.00 stays uninvoiced.
    EXPECT_EQ(voidVerdict(QStringLiteral("00000011")).remark, QString());
    EXPECT_EQ(realty->houses(QStringLiteral("XM0001")).at(0).uninvoicePrice, QStringLiteral("0.00"));
}

TEST_F(BureauChecks, ABuyerUpdateKeepsTheInvoicingPointAndThePrice) {
    // FW0003 had no buyer or point; the update sets the sender's point "01", the buyer and the new
    // price.
    EXPECT_EQ(buyerVerdict(QStringLiteral("FW0003"), QStringLiteral("520000.50")).code, ExchangeSuccess);
    const auto h = realty->houses(QStringLiteral("XM0001")).at(2);
    EXPECT_EQ(h.houseId, QStringLiteral("FW0003"));
    EXPECT_EQ(h.cidCode, QStringLiteral("01"));
    EXPECT_EQ(h.buyerName, QStringLiteral("孙八"));
    EXPECT_EQ(h.totalPrice, QStringLiteral("520000.50"));
    // A house with 300,000.00 invoiced keeps that much invoiced under its new price.
    EXPECT_EQ(buyerVerdict(QStringLiteral("FW0001"), QStringLiteral("1000000.00")).code, ExchangeSuccess);
    EXPECT_EQ(realty->houses(QStringLiteral("XM0001")).at(0).uninvoicePrice, QStringLiteral("700000.00"));
}

TEST_F(BureauChecks, ListsHoldTheSendersRecordsOnly) {
    auto a130 = make<TReport_A130>("A130");
    a130->Head().PageRows = QStringLiteral("20");
    ASSERT_TRUE(send(*a130).ok);
    QStringList projects;
    for (const auto *p : a130->Answer()->ResultList().As<Rec_R_REALREG>()) projects << p->RRIR_ID;
    // XM9001 is missing from the sender's project list.
    EXPECT_EQ(projects, (QStringList{QStringLiteral("XM0001"), QStringLiteral("XM0003"), QStringLiteral("XM0004")}));
    // Asked for by its id, the other developer's project is not there either.
    auto byId = make<TReport_A134>("A134");
    byId->ProjectId = QStringLiteral("XM9001");
    ASSERT_TRUE(send(*byId).ok);
    // Asked for by its id, the foreign project gives an empty answer, not a refusal.
    EXPECT_TRUE(byId->Answer()->ResultList().As<T_R_REALREG_EXT>().empty());

    auto a132 = make<TReport_A132>("A132");
    a132->QueryType = QStringLiteral("4");
    ASSERT_TRUE(send(*a132).ok);
    QStringList numbers;
    for (const auto *i : a132->Answer()->ResultList().As<TCN_UPINVOICEINFO>()) numbers << i->CUL_STARTNUM;
    // The other developer's 00000050 is left out of the invoice query.
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("00000001"), QStringLiteral("00000002"), QStringLiteral("00000003")}));
}

TEST_F(BureauChecks, AnUnknownChannelOrTaxpayerIsRefusedForEveryMessage) {
    const QStringList before = bureauState();
    // Sends all twelve messages in the order of messages below and collects one code each, so the
    // two lists line up by index.
    auto all = [&] {
        QStringList codes;
        codes << issueVerdict(sale(QStringLiteral("00000010"), QStringLiteral("1000.00"))).code
              << voidVerdict(QStringLiteral("00000001")).code
              << buyerVerdict(QStringLiteral("FW0002"), QStringLiteral("880000.00")).code
              << oldInvoiceVerdict(QStringLiteral("FW0302"), QStringLiteral("XM0003"), QStringLiteral("23301"),
                                   QStringLiteral("00000002"), QStringLiteral("1"))
                     .code
              << costVerdict(QStringLiteral("XM0001")).code << headVerdict<TReport_A130>("A130").code
              << headVerdict<TReport_A131>("A131", [](TReport_A131 &r) { r.ProjectId = QStringLiteral("XM0001"); }).code
              << headVerdict<TReport_A132>("A132").code << headVerdict<TReport_A134>("A134").code
              << headVerdict<TReport_A137>("A137", [](TReport_A137 &r) {
                     r.ProjectId = QStringLiteral("XM0001");
                     r.SetKeyCheck(false);
                 }).code;
        // The password change answers an unknown operator in the document's head.
        auto a106 = make<TReport_A106>("A106");
        a106->MID = QStringLiteral("B0001");
        a106->MPWD = QStringLiteral("123456");
        a106->MPWDNEW = QStringLiteral("654321");
        const Sent changed = send(*a106);
        const QString head = a106->AnswerObject()->Head().Return;
        // A failed send gives "-", a refused head its code, and an accepted send the code from the
        // document's head.
        codes << (!changed.ok ? QStringLiteral("-") : changed.code != ExchangeSuccess ? changed.code : head);
        TReport_A135 login(QStringLiteral("A135"), trans->RTP_ID, point());
        login.UserId = QStringLiteral("B0001");
        login.Password = QStringLiteral("123456");
        const Sent s = send(login);
        // A login that succeeds reports through its LoginStatus, which must not read as success
        // either.
        codes << (s.ok && s.code == ExchangeSuccess ? login.Answer()->LoginStatus : s.code);
        return codes;
    };
    // The operator's account belongs to the sample taxpayer, so only the channel or the taxpayer
    // can cause the refusals.
    sim->setAccount(QStringLiteral("B0001"), QStringLiteral("123456"), taxpayer());

    const QStringList messages{"A101", "A102", "A104", "A105", "A107", "A130", "A131", "A132", "A134", "A137", "A106", "A135"};
    sim->setChannel(QStringLiteral("other"), QStringLiteral("secret"));
    QStringList codes = all();
    // The fixture's own channel is restored before the checks, so a failed ASSERT below does not
    // leave the other channel in place for the next part.
    sim->setChannel(QStringLiteral("bbscvs84"), QStringLiteral("vgnrkhpm"));
    ASSERT_EQ(codes.size(), messages.size());
    for (int i = 0; i < codes.size(); ++i) EXPECT_NE(codes[i], ExchangeSuccess) << messages[i].toStdString();
    EXPECT_EQ(bureauState(), before);

    // A taxpayer the bureau does not know, and the operator of another taxpayer.
    trans->SetRTP_ID(QStringLiteral("33099999"));
    key = QStringLiteral("33099999");
    codes = all();
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_NE(codes[i], ExchangeSuccess) << messages[i].toStdString() << " " << codes[i].toStdString();
    EXPECT_EQ(bureauState(), before);
    // The password is unchanged, proving the A106 request was refused and not merely answered.
    EXPECT_EQ(sim->accountPassword(QStringLiteral("B0001")), QStringLiteral("123456"));
}

TEST_F(BureauChecks, AMessageTheBureauRefusesAsAWholeChangesNothing) {
    const QStringList before = bureauState();
    // A head refusal on these three updates leaves the register as it was.
    sim->setFailure(QStringLiteral("10000099"), QStringLiteral("服务暂停"));
    EXPECT_NE(buyerVerdict(QStringLiteral("FW0002"), QStringLiteral("880000.00")).code, ExchangeSuccess);
    EXPECT_NE(oldInvoiceVerdict(QStringLiteral("FW0302"), QStringLiteral("XM0003"), QStringLiteral("23301"),
                                QStringLiteral("00000002"), QStringLiteral("1"))
                  .code,
              ExchangeSuccess);
    EXPECT_NE(costVerdict(QStringLiteral("XM0001")).code, ExchangeSuccess);
    EXPECT_EQ(bureauState(), before);
}
