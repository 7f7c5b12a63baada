// The real-estate rows of the failure-cause table: the pre-check of the on-line issue forms (its
// settings read among them), the local booking of what the bureau issued, and the exchange of each
// request with the bureau (issue, reversal, void and stub re-entry): kept before it is sent, its
// request's files written before the post and its answer's after the bureau recorded it.
#include "failure_causes.h"

#include "../../../realty/tests/online_fixture.h"

#include "qx/realty/RealInvoice.h"
#include "qx/realty/RealReverse.h"

namespace {

using namespace qx::realty;
using causes::Case;

class RealtyCauses : public OnlineFixture {
public:
    void TestBody() override {}

    // The exchanges of one kind of request: `ready` brings a form to the point of saving a new
    // request (the one a fault left pending settled first) and answers what saves it.
    struct Exchange {
        const char *name;
        std::function<std::function<void()>()> ready;
    };

    // Settles with the bureau the request a fault left pending on `f`, as 本地入账 does.
    void settle(Tfm_InvoiceMakeOut_Real *f) {
        if (!f || !f->PendingBooking) return;
        realtest::PaperPrompt paper(false);
        EXPECT_TRUE(f->RetryLocalBooking());
        EXPECT_FALSE(f->PendingBooking) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    }
    // Settles what a fault left pending on any form, the oldest request first.
    void settleAll() {
        settle(form.get());
        for (const auto &w : forms) settle(dynamic_cast<Tfm_InvoiceMakeOut_Real *>(w.get()));
    }
    // A form of the list of kind `listKind` on a sale invoice of house FW0002 issued earlier as
    // number `n`, what fault left pending settled first.
    template <class Form>
    Form *formOfEarlier(const char *listKind, int n) {
        settleAll();
        const QByteArray number = RealtyCauses::number(n).toLatin1();
        issuedEarlier(number.constData(), "2000.00", QStringLiteral("FW0002"));
        return openForm<Form>(listed(listKind, number.constData()));
    }
    static QString number(int n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); }

    void run() {
        SetUp();
        if (::testing::Test::IsSkipped()) return TearDown();
        // A settings read that fails is said as such, never taken for the taxpayer's record; a lot
        // list read again after the lot's current number was settled is no "no lot".
        const auto preCheck = [&] {
            QString message;
            (void)Tfm_InvoiceMakeOut_Real::prevCheck(trans.get(), message);  // the message is compared
            return message.isEmpty() ? QStringList{} : QStringList{message};
        };
        const Case preChecks[] = {
            {QStringLiteral("real-estate pre-check"),
             {QStringLiteral("读取开票设置失败，不能开票！"), QStringLiteral("数据库异常错误！")}, true, nullptr, preCheck},
            {QStringLiteral("real-estate pre-check's lot list"), {QStringLiteral("数据库异常错误！")}, true, nullptr, preCheck,
             QStringLiteral("CNSL_OPERATESTYLE='0'")},
        };
        for (const Case &c : preChecks) causes::runCase(c);

        // The bureau issues, the local booking fails: it waits for 本地入账.
        auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
        ASSERT_TRUE(sale);
        fillSale(QStringLiteral("FW0001"), 905000);
        exec(QStringLiteral("create trigger stop_house before insert on R_REALREG_HOUSESSUB begin "
                            "select raise(abort, 'refused'); end"));
        {
            realtest::PaperPrompt paper;
            sale->btnSave->click();
        }
        exec(QStringLiteral("drop trigger stop_house"));
        ASSERT_TRUE(form->PendingBooking);
        const QStringList before = localState();
        const auto retry = [&] {
            dialogs.clear();
            EXPECT_FALSE(form->RetryLocalBooking());
            // The failure comes first, with its cause; the note of what is left to do follows.
            EXPECT_TRUE(dialogs.messages().value(0).contains(QStringLiteral("\n原因："))) << dialogs.messages().join('|').toStdString();
            return dialogs.messages();
        };
        const Case bookings[] = {
            {QStringLiteral("real-estate local booking"), {QStringLiteral("出库失败！"), QStringLiteral("出库异常！")}, false,
             nullptr, retry},
            // Only the stock book fails: the take-out cannot be written.
            {QStringLiteral("real-estate local booking's take-out"),
             {QStringLiteral("系统出库错误！"), QStringLiteral("库存台帐不存在！"), QStringLiteral("出库异常！")}, false, nullptr, retry,
             QStringLiteral("CN_STOREBOOK")},
        };
        for (const Case &c : bookings) causes::runCase(c);
        EXPECT_TRUE(form->PendingBooking);
        EXPECT_EQ(localState(), before);
        EXPECT_EQ(realty->issuedInvoices().size(), 1u);  // nothing was sent again
        settle(form.get());

        // Each request with the bureau: the earlier invoices a reversal or a void takes are issued
        // anew for each attempt, as a request the bureau recorded cannot be made twice.
        int earlier = 10, stub = 70;
        const Exchange exchanges[] = {
            {"issue",
             [&]() -> std::function<void()> {
                 settleAll();
                 auto *f = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
                 if (!f) return {};
                 fillSale(QStringLiteral("FW0002"), 1000);
                 return [f] { f->btnSave->click(); };
             }},
            {"reversal",
             [&]() -> std::function<void()> {
                 auto *f = formOfEarlier<Tfm_InvoiceRealChargeOff>("1", ++earlier);
                 f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
                 f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPE"), QStringLiteral("1"));
                 return [f] { f->btnSaveClick(); };
             }},
            {"void",
             [&]() -> std::function<void()> {
                 auto *f = formOfEarlier<Tfm_InvoiceRealDisable>("2", ++earlier);
                 return [f] { f->btnSaveClick(); };
             }},
            {"stub re-entry",
             [&]() -> std::function<void()> {
                 settleAll();
                 auto *f = stubForm();
                 const QString n = number(++stub);
                 for (qx::common::TCellPos *p : {&*f->PosMap, &*f->PosMapAgain}) p->SetCellString(QStringLiteral("CULSTARTNUM"), n);
                 return [f] { f->btnSaveClick(); };
             }},
        };
        for (const Exchange &e : exchanges) {
            std::function<void()> save;
            const auto saving = [&] {
                dialogs.clear();
                {
                    realtest::PaperPrompt paper(false);
                    if (save) save();
                }
                return dialogs.messages();
            };
            const auto ready = [&] {
                save = e.ready();
                ASSERT_TRUE(save);
            };
            const QString name = QString::fromLatin1(e.name);
            const QStringList exchangeFailed{QStringLiteral("获取报文信息失败:报文临时文件不能写入")};
            const Case cases[] = {
                // The database and the disk both fail: the request cannot be kept, nothing is sent.
                {name + QStringLiteral(" kept before it is sent"),
                 {QStringLiteral("发票代码【"), QStringLiteral("读取开票设置失败，不能开票！"), QStringLiteral("数据库异常错误！"),
                  QStringLiteral("发票校验出错：")},
                 false, ready, saving},
                // Kept, its request's files cannot be written: it is not sent.
                {name + QStringLiteral(", its request's files"), exchangeFailed, false, ready, saving, {}, qx::FileStep::Write},
                // Recorded by the bureau, the file its answer is opened from cannot be written.
                {name + QStringLiteral(", its answer's files"), exchangeFailed, false, ready, saving, {}, qx::FileStep::Write,
                 QStringLiteral("DummyFileName")},
            };
            for (const Case &c : cases) causes::runCase(c);
        }
        settleAll();
        form.reset();
        forms.clear();
        TearDown();
    }
};

const causes::Register realtyRows{{"real estate", [] { RealtyCauses().run(); }}};

}  // namespace
