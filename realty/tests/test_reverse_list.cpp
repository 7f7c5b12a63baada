// The reversal, void and reprint lists: which invoices a choice stands for, the refusals in their
// order, the settlement test on the house's local invoice rows, and the query run again after an
// operation the form confirmed.
#include "online_fixture.h"

#include "qx/ProgramFolder.h"
#include "qx/realty/RealReverseList.h"
#include "qx/testing/FailedReads.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

using namespace qx::realty;

namespace {
// A list whose invoice form is replaced by a recorder answering `answer`.
template <class List>
class Recording : public List {
public:
    using List::List;
    std::vector<std::vector<QString>> opened;  // the numbers handed over, per opening
    QString templateNo;
    int answer = qx::invoice::mrOk;

protected:
    int openInvoiceForm(const std::vector<qx::common::TCN_UPINVOICEINFO> &chosen, const QString &no) override {
        std::vector<QString> numbers;
        for (const auto &c : chosen) numbers.push_back(c.CUL_STARTNUM);
        opened.push_back(numbers);
        templateNo = no;
        return answer;
    }
};
}  // namespace

class ReverseLists : public OnlineFixture {
protected:
    template <class List>
    std::unique_ptr<Recording<List>> open() {
        std::unique_ptr<Recording<List>> l(new Recording<List>(nullptr, trans.get(), &user));
        l->ensureCreated();
        l->FormInit();
        l->btn_QryClick();
        return l;
    }
    // The house's local invoice rows: number, settle flag.
    void houseRows(const QList<std::pair<const char *, const char *>> &rows) {
        for (const auto &[number, settled] : rows)
            insert(inv(), QStringLiteral("R_REALREG_HOUSESSUB"),
                   {"RRIRH_HOUSEID", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_INVOICETYPE", "CUL_SUMRMB", "CUL_INVOICESOURCE",
                    "SETTLEFLAG"},
                   {{"FW0001", "233010000001", number, "0", 1000, "2", settled}});
    }
};

TEST_F(ReverseLists, ReversalTakesTheSelectedInvoicesOfOneHouse) {
    issueAtBureau(3);
    auto list = open<Tfm_RealQryListChargeOff>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("销售不动产冲销"));
    EXPECT_EQ(list->btn_DOIT->text(), QStringLiteral("冲销"));
    EXPECT_EQ(lastField("queryType"), QStringLiteral("1"));
    ASSERT_EQ(list->rowCount(), 3);

    list->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择您要冲销的发票！"));

    list->setSelected(0, true);
    list->setSelected(2, true);
    EXPECT_TRUE(list->isSelected(0));  // several rows stay selected
    const size_t requests = sim->requests().size();
    list->btn_DOITClick();
    ASSERT_EQ(list->opened.size(), 1u);
    EXPECT_EQ(list->opened[0], (std::vector<QString>{"00000001", "00000003"}));
    EXPECT_EQ(list->templateNo, QStringLiteral("020"));
    // The form confirmed: the list asks the bureau again.
    EXPECT_EQ(sim->requests().size(), requests + 1);
    EXPECT_TRUE(list->btn_DOIT->isEnabled());
}

TEST_F(ReverseLists, RefusalsComeInTheirOrder) {
    issueAtBureau(2);
    auto list = open<Tfm_RealQryListChargeOff>();
    ASSERT_EQ(list->rowCount(), 2);
    // Another house: refused before the section in use is looked at.
    list->Invoices[1].Items[0].RRIRH_HOUSEID = QStringLiteral("FW0002");
    trans->CurInUseSellList.clear();
    list->setSelected(0, true);
    list->setSelected(1, true);
    list->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("所选择发票不是同一房屋的发票,不能同时冲销！"));
    // One house, no section in use.
    list->setSelected(1, false);
    list->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！"));
    // No template number.
    list->tgBB->item(0, Tfm_InvoiceBaseQueryList::colModelType - 1)->setText(QStringLiteral(" "));
    list->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("找不到该发票的模板类型！"));
    // A template number without a template file.
    list->tgBB->item(0, Tfm_InvoiceBaseQueryList::colModelType - 1)->setText(QStringLiteral("099"));
    trans->PRefresh();
    list->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("现在尚不存在此类模板！请联系所在分局"));
    EXPECT_TRUE(list->opened.empty());
    for (const auto &r : dialogs.records()) EXPECT_EQ(r.title, QStringLiteral("系统信息"));
}

TEST_F(ReverseLists, SettledInvoiceDecidesWhatMayBeVoidedOrReversed) {
    issueAtBureau(2);
    houseRows({{"00000001", "0"}, {"00000002", "1"}});  // the second one settled the house

    auto voids = open<Tfm_RealQryListDisable>();
    EXPECT_EQ(lastField("queryType"), QStringLiteral("2"));
    voids->setSelected(0, true);
    voids->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请先作废或冲销已款项结清的不动产发票!"));
    EXPECT_TRUE(voids->opened.empty());
    // The settled one may be voided; the single selection keeps the last row chosen.
    voids->setSelected(1, true);
    EXPECT_FALSE(voids->isSelected(0));
    voids->btn_DOITClick();
    ASSERT_EQ(voids->opened.size(), 1u);
    EXPECT_EQ(voids->opened[0], (std::vector<QString>{"00000002"}));

    // Reversing the unsettled one together with the settled one is allowed, alone it is not.
    auto reversal = open<Tfm_RealQryListChargeOff>();
    reversal->setSelected(0, true);
    reversal->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请先作废或冲销已款项结清的不动产发票!"));
    reversal->setSelected(1, true);
    reversal->btn_DOITClick();
    ASSERT_EQ(reversal->opened.size(), 1u);
    EXPECT_EQ(reversal->opened[0], (std::vector<QString>{"00000001", "00000002"}));

    // Whether the house holds a settled invoice cannot be told: nothing is voided, and the
    // operator reads why.
    const qx::testing::FailedRead unread{
        QStringLiteral("settlement of the house"), qx::testing::DatabaseFault::Locked, QStringLiteral("SETTLEFLAG"),
        QStringLiteral("读取发票结算信息失败！"), [&] { return QStringList{QString::number(voids->opened.size())}; }, [&] {
            dialogs.clear();
            voids->setSelected(0, true);
            voids->btn_DOITClick();
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
}

TEST_F(ReverseLists, ReprintChecksNoSettlementAndDoesNotQueryAgain) {
    issueAtBureau(2);
    houseRows({{"00000001", "0"}, {"00000002", "1"}});
    auto list = open<Tfm_RealQryListReprint>();
    EXPECT_EQ(list->btn_DOIT->text(), QStringLiteral("补打"));
    list->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择您要补打的发票！"));
    list->setSelected(0, true);
    const size_t requests = sim->requests().size();
    list->btn_DOITClick();
    ASSERT_EQ(list->opened.size(), 1u);
    EXPECT_EQ(list->opened[0], (std::vector<QString>{"00000001"}));
    EXPECT_EQ(sim->requests().size(), requests);
}
