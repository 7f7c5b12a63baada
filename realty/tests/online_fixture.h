#pragma once
// The on-line screens against the bureau's exchange service: the developer's program folder of
// the real-estate invoice tests (RealInvoiceFixture) on 2012-05-20, with the dictionaries the
// queries name codes with, two real-estate operators, and invoices issued at the bureau directly.
#include "qx/testing/Support.h"
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/CellPos.h"
#include "qx/realty/RealOnlineList.h"
#include "qx/realty/RealStub.h"
#include "RealInvoiceFixture.h"

#include <memory>

class OnlineFixture : public realtest::RealIssueFixture {
protected:
    static QString taxpayer() { return realtest::kTaxpayer; }

    void SetUp() override {
        RealIssueFixture::SetUp();
        setNow(QDateTime(QDate(2012, 5, 20), QTime(15, 30, 0)));
        // The dictionaries the queries name codes with (kept when seeded already).
        const QList<QVariantList> dict{{"dict_invoicetype", "0", "正常发票", 1}, {"dict_invoicetype", "1", "冲销发票", 2},
                                       {"dict_invoicetype", "2", "作废发票", 3}, {"dict_pricetype", "1", "1.首付款", 1},
                                       {"dict_pricetype", "2", "2.按揭款", 2},   {"dict_pricetype", "5", "4.其他(违约金)", 5},
                                       {"dict_realpaytype", "01", "现金", 1},   {"dict_areatype", "1", "建筑面积", 1}};
        for (const QVariantList &d : dict)
            exec(inv(),
                 QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID, DICTID, DICTNAME, STATUS, SORTNO) select :T, :I, "
                                ":N, 1, :S where not exists (select 1 from SYS_DICT_ENTRY where DICTTYPEID=:T and DICTID=:I)"),
                 {{"T", d[0]}, {"I", d[1]}, {"N", d[2]}, {"S", d[3]}});
        // The two real-estate operators the invoice query offers.
        insert(inv(), QStringLiteral("U_USER"), {"U_USERID", "U_USERNAME", "U_PASSWD", "U_USERTYPE", "U_USERSTATUS", "RTP_ID"},
               {{"B0001", "网络开票员", "", "2", "0", taxpayer()}, {"B0002", "第二开票员", "", "2", "0", taxpayer()}});
    }

    // Issues invoices at the bureau directly (as an earlier session of the client did): `count`
    // sale invoices of house FW0001 numbered from `first`, dated `date`.
    void issueAtBureau(int count, int first = 1, const QDateTime &date = QDateTime(QDate(2012, 5, 10), QTime(10, 20, 30)),
                       const QString &user = QStringLiteral("B0001")) {
        std::unique_ptr<qx::common::BaseReport> made = qx::common::T_ReportFactory::GetReport(QStringLiteral("A101"), trans.get());
        auto *a101 = dynamic_cast<qx::common::TReport_A101 *>(made.get());
        ASSERT_NE(a101, nullptr);
        for (int i = 0; i < count; ++i) a101->RequestList().Add(invoiceRecord(first + i, date, user));
        a101->initData();
        QString code, message, error;
        ASSERT_TRUE(a101->Send(code, message, error)) << error.toStdString();
        ASSERT_EQ(code, qx::common::ExchangeSuccess);
    }

    // One sale invoice as the issue form sends it (a liquidated-damages one when `house` is empty).
    static qx::common::TCN_UPINVOICEINFO invoiceRecord(int number, const QDateTime &date, const QString &user,
                                                       const QString &code = QStringLiteral("233010000001"),
                                                       const QString &house = QStringLiteral("FW0001"),
                                                       const QString &priceType = QStringLiteral("1")) {
        qx::common::TCN_UPINVOICEINFO inv;
        inv.CUL_INVOICEDATE = date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        inv.ZBI_INVOICECODE = QStringLiteral("P7111");
        inv.ZIC_INVOICECODE = code;
        inv.CUL_STARTNUM = QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
        inv.CUL_PAYNAME = QStringLiteral("张三");
        inv.CUL_PAYCODE = QStringLiteral("330100197001010011");
        inv.CUL_RECVNAME = QStringLiteral("示范房地产开发有限公司");
        inv.CUL_INVOICETYPE = QStringLiteral("0");
        inv.CUL_TID = QStringLiteral("036");
        inv.CUL_INVOICEUSER = user;
        inv.CUL_INVOICEUSERNAME = user == QLatin1String("B0001") ? QStringLiteral("网络开票员") : QStringLiteral("第二开票员");
        inv.CUL_TOTALRMB = inv.CUL_SUMRMB = QStringLiteral("%1.00").arg(1000 * number);
        inv.CUL_IFPATCHINVOICE = QStringLiteral("4");
        inv.CUL_MODELTYPE = QStringLiteral("020");
        inv.OLDINVOICEFLAG = QStringLiteral("1");
        qx::common::TCN_UPINVOICEINFO_ITEM item;
        item.IT_CODE = QStringLiteral("0157");
        item.CULS_PRICE = QStringLiteral("100.00");
        item.CULS_FOOTSUMRMB = inv.CUL_SUMRMB;
        item.RRIR_NAME = QStringLiteral("滨江花园");
        item.RRIR_ID = QStringLiteral("XM0001");
        item.RRIRH_HOUSEID = house;
        item.RRIRH_DOORID = house.isEmpty() ? QStringLiteral("违约金") : QStringLiteral("1-101");
        item.RRIRH_AREATYPE = house.isEmpty() ? QString() : QStringLiteral("1");
        item.RRIRH_AREA = house.isEmpty() ? QStringLiteral("0.00") : QStringLiteral("90.50");
        item.RRIRH_PRICETYPE = priceType;
        item.RRIRH_CONTRACTNO = QStringLiteral("HT-%1").arg(number);
        item.RRIR_SUBID = QStringLiteral("330101");
        item.RRIR_SUBNAME = QStringLiteral("第一税务所");
        inv.Items.push_back(item);
        return inv;
    }

    // The records a list of query kind `kind` receives (of that number only, when one is given).
    std::vector<qx::common::TCN_UPINVOICEINFO> listed(const char *kind, const char *number = "") {
        qx::realty::OnlineInvoiceFilter f;
        f.queryType = QString::fromLatin1(kind);
        f.numberFrom = f.numberTo = QString::fromLatin1(number);
        std::vector<qx::common::TCN_UPINVOICEINFO> out;
        qx::common::THeadNode head;
        EXPECT_TRUE(qx::realty::fetchInvoices(trans.get(), f, 1, out, head));
        return out;
    }
    // An invoice form as a list opens it, with the invoices chosen there.
    template <class Form>
    Form *openForm(const std::vector<qx::common::TCN_UPINVOICEINFO> &chosen) {
        auto *f = new Form(nullptr, trans.get(), &user);
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->SourceInvoices = chosen;
        f->ModelType = QStringLiteral("020");
        f->PsetFormInit();
        forms.emplace_back(f);
        return f;
    }
    // A stub of house FW0001 for 9050 yuan as the operator keys it on the first sheet, and the
    // cells keyed again below (the contract number as `contractAgain`).
    static void keyStub(qx::realty::Tfm_InvoiceStubRealBase &stub, const QString &contractAgain = QStringLiteral("HT-77")) {
        qx::common::TCellPos &a = *stub.PosMap;
        a.SetCellDateTime(QStringLiteral("INVOICEDATE"), QStringLiteral("2012-04-01 09:00:00"));
        const std::pair<const char *, const char *> texts[] = {
            {"RRIRHCONTRACTNO", "HT-77"},  {"PAYTYPENAME", "现金"},          {"PAYTYPEID", "01"},
            {"ZICINVOICECODE", "133010000001"}, {"CULSTARTNUM", "00000077"}, {"PAYNAME", "王五"},
            {"PAYID", "330102198001010099"}, {"RRIRNAME", "滨江花园"},       {"RRIRID", "XM0001"},
            {"RRIRHDOORID", "1-101"},       {"RRIRHAREATYPENAME", "建筑面积"}, {"RRIRHAREATYPE", "1"},
            {"RRIRHPRICETYPENAME", "1.首付款"}, {"RRIRHPRICETYPE", "1"},      {"USERNAME", "网络开票员"},
            {"USERID", "B0001"},            {"RECVNAME", "老开发商"}};
        for (const auto &[name, text] : texts) a.SetCellString(QString::fromLatin1(name), QString::fromUtf8(text));
        a.SetCellDouble(QStringLiteral("RRIRHAREA"), 90.5);
        a.SetCellDouble(QStringLiteral("CULSPRICE"), 100);
        a.SetCellDouble(QStringLiteral("CULSFOOTSUMRMB"), 9050);
        qx::common::TCellPos &b = *stub.PosMapAgain;
        for (const QString &name : qx::realty::Tfm_InvoiceStubRealBase::keyedTwice())
            if (name != QLatin1String("CULSFOOTSUMRMB")) b.SetCellString(name, a.GetCellString(name));
        b.SetCellDouble(QStringLiteral("CULSFOOTSUMRMB"), 9050);
        b.SetCellString(QStringLiteral("RRIRHCONTRACTNO"), contractAgain);
    }

    // The code of the invoices issued in an earlier session.
    static QString earlierCode() { return QStringLiteral("233010000009"); }
    // A sale invoice of house FW0001 issued on line earlier (another code than the lot's) and
    // booked on the house, as an earlier session left it.
    void issuedEarlier(const char *number, const char *amount, const QString &house = QStringLiteral("FW0001")) {
        issuedEarlier(QString::fromLatin1(number).toInt(), QString::fromLatin1(amount), house);
    }
    void issuedEarlier(int number, const QString &amount, const QString &house = QStringLiteral("FW0001")) {
        qx::common::TCN_UPINVOICEINFO r = invoiceRecord(number, QDateTime(QDate(2012, 5, 8), QTime(9, 0)),
                                                        QStringLiteral("B0001"), earlierCode(), house);
        r.CUL_TOTALRMB = r.CUL_SUMRMB = r.Items[0].CULS_FOOTSUMRMB = amount;
        ASSERT_EQ(sendDirectly("A101", r), qx::common::ExchangeSuccess);
        ASSERT_TRUE(qx::common::TInvoiceCommonClass::SetHasInvoice(house, earlierCode(), r.CUL_STARTNUM,
                                                                   QStringLiteral("0"), r.CUL_SUMRMB, QStringLiteral("2"),
                                                                   r.CUL_INVOICEDATE, QStringLiteral("0")));
    }
    // A stub re-entry form of a house (FW0001 unless named) as the house list opens it.
    std::unique_ptr<qx::realty::Tfm_InvoiceStubRealNormal> newStubForm(const QString &house = QStringLiteral("FW0001")) {
        auto f = std::make_unique<qx::realty::Tfm_InvoiceStubRealNormal>(nullptr, trans.get(), &user);
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->ModelType = QStringLiteral("020");
        f->HouseId = house;
        f->ProjectIndexId = QStringLiteral("100001");
        f->SubId = QStringLiteral("330101");
        f->SubName = QStringLiteral("第一税务分局");
        f->PsetFormInit();
        return f;
    }
    // The same form kept in `forms`, keyed as keyStub keys it.
    qx::realty::Tfm_InvoiceStubRealNormal *stubForm(const QString &house = QStringLiteral("FW0001")) {
        auto *f = newStubForm(house).release();
        forms.emplace_back(f);
        keyStub(*f);
        return f;
    }

    // The forms openForm opened.
    std::vector<std::unique_ptr<QWidget>> forms;

    // The leaf fields of the last request's first TaxInfo.
    QString lastField(const char *name) const { return sim->requests().back().field(QString::fromLatin1(name)); }
};
