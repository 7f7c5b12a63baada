// The real-estate rows of the failure-cause table: the pre-check of the on-line issue forms (its
// settings read among them) and the local booking of what the bureau issued.
#include "failure_causes.h"

#include "../../../realty/tests/RealInvoiceFixture.h"

#include "qx/realty/RealInvoice.h"

namespace {

using namespace qx::realty;
using causes::Case;

class RealtyCauses : public realtest::RealIssueFixture {
public:
    void TestBody() override {}
    void run() {
        SetUp();
        if (::testing::Test::IsSkipped()) return TearDown();
        // A settings read that fails is said as such, never taken for the taxpayer's record; a lot
        // list read again after the lot's current number was settled is no "no lot".
        const auto preCheck = [&] {
            QString message;
            Tfm_InvoiceMakeOut_Real::prevCheck(trans.get(), message);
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
        causes::runCase({QStringLiteral("real-estate local booking"),
                         {QStringLiteral("出库失败！"), QStringLiteral("出库异常！")}, false, nullptr, [&] {
                             dialogs.clear();
                             EXPECT_FALSE(form->RetryLocalBooking());
                             return dialogs.messages();
                         }});
        EXPECT_TRUE(form->PendingBooking);
        EXPECT_EQ(localState(), before);
        EXPECT_EQ(realty->issuedInvoices().size(), 1u);  // nothing was sent again
        form.reset();
        TearDown();
    }
};

const causes::Register realtyRows{{"real estate", [] { RealtyCauses().run(); }}};

}  // namespace
