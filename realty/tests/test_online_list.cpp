// The on-line invoice list: the bureau's pages of 20, the single selection, and what the operator
// is told when the exchange fails.
#include "online_fixture.h"

#include "qx/realty/RealOnlineList.h"
#include "query_walk.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qx::realty;

TEST(OnlinePaging, PageTotalAndMoves) {
    struct Total {
        const char *rows, *size;
        int total;
    };
    for (const Total &t : {Total{"41", "20", 3}, Total{"40", "20", 2}, Total{"1", "20", 1}, Total{"0", "20", 0},
                           Total{"5", "0", 0}, Total{"5", "x", 0}, Total{"", "20", 0}})
        EXPECT_EQ(OnlinePaging::pageTotal(QString::fromLatin1(t.rows), QString::fromLatin1(t.size)), t.total)
            << t.rows << "/" << t.size;

    struct Move {
        int page, total, previous, next, typed;
    };
    for (const Move &m : {Move{2, 3, 1, 3, 2}, Move{5, 3, 3, 3, 3}, Move{0, 3, 1, 1, 1}, Move{-4, 3, 1, 1, 1},
                          Move{3, 3, 2, 4, 3}})
        EXPECT_EQ((std::array<int, 3>{OnlinePaging::previous(m.page, m.total), OnlinePaging::next(m.page, m.total),
                                      OnlinePaging::typed(m.page, m.total)}),
                  (std::array<int, 3>{m.previous, m.next, m.typed}))
            << m.page << " of " << m.total;
}

// Each test gets a fresh on-line list. SetUp builds it through the manager's factory with the
// fixture's trans and user, initialises it and sets query type "3". TearDown deletes it before the
// fixture's own teardown, the reverse of the order of SetUp.
class OnlineList : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        list = qx::invoice::Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceBaseQueryList>(nullptr, trans.get(), &user);
        list->FormInit();
        // This is set after FormInit, and it is the value the first query must send as queryType.
        list->QueryType = QStringLiteral("3");
    }
    void TearDown() override {
        delete list;
        OnlineFixture::TearDown();
    }
    // Which of "首页", "上一页", "下一页", "末页" are enabled.
    std::array<bool, 4> pageButtons() const {
        // The order is first, previous, next and last page. Note that btn_Last is the
        // previous-page button: pressing it on page 3 shows page 2.
        return {list->btn_first->isEnabled(), list->btn_Last->isEnabled(), list->btn_Next->isEnabled(),
                list->btn_End->isEnabled()};
    }
    // The fixture owns this raw pointer and deletes it in TearDown.
    Tfm_InvoiceBaseQueryList *list = nullptr;
};

// The 41 invoices in the month make 3 pages of 20, 20 and 1. The extra invoice dated before the
// month must not be counted.
TEST_F(OnlineList, PagesOfTwentyFromTheFirstOfTheMonth) {
    issueAtBureau(41, 1);
    // Issued last month: outside the list.
    issueAtBureau(1, 100, QDateTime(QDate(2012, 4, 30), QTime(23, 59, 59)));

    list->btn_QryClick();
    // The request carries the query type and a date range from the first of the month. PageRows is
    // 20, and with 41 rows in range the total label shows 3 pages.
    EXPECT_EQ(lastField("queryType"), QStringLiteral("3"));
    EXPECT_EQ(lastField("culInvoicedateQ"), QStringLiteral("2012-05-01 00:00:00.0 CST"));
    EXPECT_EQ(lastField("culInvoicedateZ"), QStringLiteral("2012-05-20 15:30:00.0 CST"));
    EXPECT_EQ(sim->requests().back().head.at(QStringLiteral("PageRows")), QStringLiteral("20"));
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("3"));
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("1"));
    ASSERT_EQ(list->rowCount(), 20);
    // Invoices holds only the records of the page shown, not all 41.
    EXPECT_EQ(list->Invoices.size(), 20u);
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colNumber), QStringLiteral("00000001"));
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colInvoiceCode), QStringLiteral("233010000001"));
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colContractNo), QStringLiteral("HT-1"));
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colDoorId), QStringLiteral("1-101"));
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colModelType), QStringLiteral("020"));
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colTotal), QStringLiteral("1000.00"));
    // The first row comes back selected, which is why the operation button is enabled without any
    // click.
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colSelect), QStringLiteral("1"));
    EXPECT_TRUE(list->btn_DOIT->isEnabled());
    EXPECT_EQ(pageButtons(), (std::array<bool, 4>{false, false, true, true}));
    qx::testing::screenshot(list, QStringLiteral("realty_online_list"));

    // The last page holds one row, number 41, which is 2 × 20 + 1. The next and last buttons
    // switch off there.
    list->btn_EndClick();
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("3"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colNumber), QStringLiteral("00000041"));
    EXPECT_EQ(pageButtons(), (std::array<bool, 4>{true, true, false, false}));

    // From page 3, previous goes to page 2, whose first number is 21. On a middle page all four
    // buttons are enabled.
    list->btn_LastClick();
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("2"));
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceBaseQueryList::colNumber), QStringLiteral("00000021"));
    EXPECT_EQ(pageButtons(), (std::array<bool, 4>{true, true, true, true}));

    // A page typed beyond the total asks for the last page.
    list->edt_CurNum->setText(QStringLiteral("9"));
    // The typed 9 is beyond the 3 pages, so the request asks for page 3 and the edit is rewritten
    // to 3.
    list->edt_CurNumKeyDown(Qt::Key_Return);
    EXPECT_EQ(sim->requests().back().head.at(QStringLiteral("CurrentPage")), QStringLiteral("3"));
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("3"));

    // The filters of the last query go with every page.
    list->edt_RRIRH_CONTRACTNO->setText(QStringLiteral("HT-7"));
    // A new query sends the contract filter. The single match fits on one page, so every page
    // button goes off.
    list->btn_QryClick();
    EXPECT_EQ(lastField("rrirhContractno"), QStringLiteral("HT-7"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("1"));
    EXPECT_EQ(pageButtons(), (std::array<bool, 4>{false, false, false, false}));
}

// An empty answer is not an error. The list shows page 0 of 0, gives no message, and disables the
// page buttons and the operation.
TEST_F(OnlineList, EmptyAnswerShowsPageZeroOfZero) {
    list->btn_QryClick();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("0"));
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("0"));
    EXPECT_EQ(pageButtons(), (std::array<bool, 4>{false, false, false, false}));
    EXPECT_FALSE(list->btn_DOIT->isEnabled());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(OnlineList, OneRowSelectedAtATime) {
    issueAtBureau(3);
    list->btn_QryClick();
    list->setSelected(0, true);
    list->setSelected(2, true);
    // Selecting row 2 cleared row 0. The text in column 1 reads "1" only on the row most recently
    // selected.
    EXPECT_EQ(list->cellText(0, 1), QStringLiteral("1"));
    EXPECT_EQ(list->cellText(2, 1), QStringLiteral("0"));
}

TEST_F(OnlineList, FailuresLeaveTheGridAndSayWhy) {
    issueAtBureau(2);
    list->btn_QryClick();
    ASSERT_EQ(list->rowCount(), 2);

    // The bureau refuses the message: its text, as a plain message.
    sim->setFailure(QStringLiteral("10000002"), QStringLiteral("纳税人不存在"));
    list->btn_NextClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("纳税人不存在"));
    EXPECT_EQ(dialogs.records().back().icon, qx::ui::Icon::None);  // a plain message
    EXPECT_EQ(list->rowCount(), 2);
    sim->clearFailure();

    // A malformed answer and a time-out fail the exchange.
    sim->setFault(qx::bureau::Fault::NotXml);
    list->btn_firstClick();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("获取报文信息失败:"))) << dialogs.lastMessage().toStdString();
    sim->setFault(qx::bureau::Fault::None);
    {
        // The bureau holds its answer until the client has given up.
        qx::testing::ScopedSetting timeout(QStringLiteral("Exchange"), QStringLiteral("TimeoutMs"), QStringLiteral("300"));
        qx::bureau::HeldAnswers held(*sim);
        dialogs.clear();
        list->btn_firstClick();
        EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("获取报文信息失败:"))) << dialogs.lastMessage().toStdString();
    }

    // The service is down.
    sim->stop();
    dialogs.clear();
    list->btn_QryClick();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("获取报文信息失败:")));
    EXPECT_EQ(list->rowCount(), 2);
    // After the service stops, query and close stay enabled so the operator can retry or leave.
    EXPECT_TRUE(list->btn_Qry->isEnabled());
    EXPECT_TRUE(list->btn_close->isEnabled());
}

// The invoice query: each statement and each file step of its request failed in turn leaves the
// grid as it was and says why.
TEST_F(OnlineList, EachStatementAndFileStepOfTheQueryFailedLeavesTheGridAndSaysItsCause) {
    // The row count is the state walkQuery compares after each failed step, starting from a list
    // just initialised.
    issueAtBureau(2);
    // From an empty list: a query that went through lists the two.
    realtest::walkQuery(
        "the invoice query", inv(), dialogs, [this] { list->FormInit(); }, [this] { list->btn_Qry->click(); },
        [this] { return QStringList{QString::number(list->rowCount())}; });
}

TEST_F(OnlineList, RecordWithoutItemsEndsTheList) {
    std::vector<qx::common::TCN_UPINVOICEINFO> records{invoiceRecord(1, QDateTime::currentDateTime(), "B0001"),
                                                       invoiceRecord(2, QDateTime::currentDateTime(), "B0001"),
                                                       invoiceRecord(3, QDateTime::currentDateTime(), "B0001")};
    // The middle record loses its items, so refreshList must stop at it.
    records[1].Items.clear();
    qx::common::THeadNode head;
    head.RowCount = QStringLiteral("3");
    head.PageRows = QStringLiteral("20");
    list->edt_CurNum->setText(QStringLiteral("1"));
    list->refreshList(head, records);
    // The list keeps only the row before the bad record and names that record's code and number.
    // It sets the total to 0 even though the head claims 3 rows, and the operation stays off.
    EXPECT_EQ(dialogs.lastMessage(),
              QStringLiteral("发票代码为:233010000001 发票号码为:00000002没有项目明细,数据错误"));
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_FALSE(list->btn_DOIT->isEnabled());
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("0"));
}
