// Projects, houses and buyers against the bureau's exchange service on 127.0.0.1: the download
// (twice: one copy kept; a save that rolls back is a failure), the bureau's list by pages, the
// local lists and the pickers, the buyer data kept by hand and the old-system invoices of a house.
#include "projects_fixture.h"
#include "query_walk.h"

#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/ExchangeReport.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/RealtyStore.h"
#include "qx/realty/RealBuyer.h"
#include "qx/realty/RealHouse.h"
#include "qx/realty/RealOldInvoice.h"
#include "qx/realty/RealProject.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>

using namespace qx::realty;
using qx::common::TInvoiceTrans;

namespace {

// This finds the first visible top-level widget of type W, or returns nullptr. The pickers are
// reached this way from inside timers while a modal loop runs. Hidden widgets are skipped, so a
// form already closed but not yet deleted is not found.
template <class W>
W *topLevel() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *typed = qobject_cast<W *>(w); typed && typed->isVisible()) return typed;
    return nullptr;
}

}  // namespace

TEST_F(RealProjects, DownloadTwiceKeepsOneCopyOfEverything) {
    // Downloading both projects sends one A131 and one A137 request for each project, as the
    // counts below confirm.
    ASSERT_TRUE(download({QStringLiteral("XM0001"), QStringLiteral("XM0003")})) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("下载成功！"));
    const QStringList first = tableDump();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG")), 2);
    // Four houses are stored across the two projects. FW0302 of XM0003 also brings one old-system
    // invoice row.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG_HOUSES")), 4);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG_HOUSESSUB where RRIRH_HOUSEID='FW0302'")), 1);
    // The former taxpayer with his name and number, and every declared quarter's latest.
    EXPECT_EQ(scalar(QStringLiteral("select RRIRG_RTPID||'/'||RRIRG_IDENTIFYID||'/'||RRIRG_RTPNAME from R_REALREG_OLDRTP "
                                    "where RRIR_INDEXID='100003'")).toString(),
              QStringLiteral("33019001/330100000009001/原江南置业有限公司"));
    // Only each declared period's latest record is kept, so the maximum end date is the project's
    // latest period.
    EXPECT_EQ(scalar(QStringLiteral("select max(ENDDATE) from R_REALTYCOST where RRIR_ID='XM0003'")).toString(),
              QStringLiteral("2011-06-30"));
    EXPECT_EQ(requestsOf(QStringLiteral("A131")), 2);
    EXPECT_EQ(requestsOf(QStringLiteral("A137")), 2);

    // A second download replaces the rows rather than adding to them, so every table dumps exactly
    // as after the first.
    ASSERT_TRUE(download({QStringLiteral("XM0001"), QStringLiteral("XM0003")}));
    EXPECT_EQ(tableDump(), first);

    // The cost history's first record names every declared period.
    auto report = qx::common::T_ReportFactory::GetReport(QStringLiteral("A137"), trans.get());
    auto *a137 = dynamic_cast<qx::common::TReport_A137 *>(report.get());
    ASSERT_NE(a137, nullptr);
    a137->ProjectId = QStringLiteral("XM0003");
    ASSERT_TRUE(qx::common::TRealtyStore::ExchangeUnchecked(*a137));
    const auto *latest = a137->Answer()->ResultList().Item<qx::common::REALTY_COST>(0);
    ASSERT_TRUE(latest && latest->HISLIST);
    ASSERT_EQ(latest->HISLIST->size(), 2u);
    EXPECT_EQ(latest->HISLIST->at(0).BEGINDATE, QStringLiteral("2011-01-01"));
    EXPECT_EQ(latest->HISLIST->at(1).ENDDATE, QStringLiteral("2011-06-30"));
}

TEST_F(RealProjects, ADownloadThatIsNotKeptIsNoSuccess) {
    // The first project is kept; the second's statements fail on its second house and roll back.
    exec(QStringLiteral("create trigger refuse_house before insert on R_REALREG_HOUSES when new.RRIRH_HOUSEID='FW0302' "
                        "begin select raise(abort, 'disk full'); end"));
    EXPECT_FALSE(download({QStringLiteral("XM0001"), QStringLiteral("XM0003")}));
    EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("下载成功！")));
    // The failure is said in the operator's words, never with the database's own text.
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("数据库错误！\n原因：数据库操作失败（错误代码 19：constraint failed）"))) << dialogs.messages().join('|').toStdString();
    EXPECT_FALSE(dialogs.messages().join('\n').contains(QStringLiteral("disk full")));
    // XM0001 stays, and XM0003 is rolled back whole: its project row, its houses and its former
    // taxpayer are all gone.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG where RRIR_ID='XM0001'")), 1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG where RRIR_ID='XM0003'")), 0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG_HOUSES where RRIR_ID='XM0003'")), 0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG_OLDRTP")), 0);
}

// A project whose cost history was not kept, or that the bureau refused, keeps the houses just
// downloaded (they can be invoiced); the history's failure is said and "下载成功！" is not, and
// the next project is still downloaded.
TEST_F(RealProjects, ACostHistoryNotKeptOrRefusedKeepsTheHousesWithoutSuccess) {
    // The fault lives in this pointer, so the first case's arrange can create it. It is reset
    // right after the download, so only the download runs under it.
    std::unique_ptr<qx::testing::DatabaseFault> fault;
    const struct {
        const char *name;
        std::function<void()> arrange;
        QStringList messages;
    } cases[] = {
        {"the history not kept on a full disk",
         [&] { fault = std::make_unique<qx::testing::DatabaseFault>(qx::testing::DatabaseFault::DiskFull, QStringLiteral("R_REALTYCOST")); },
         {QStringLiteral("项目XM0001的成本费用信息保存失败！\n原因：磁盘空间不足"),
          QStringLiteral("项目XM0003的成本费用信息保存失败！\n原因：磁盘空间不足")}},
        {"the history refused by the bureau",
         [&] {
             // Every A137 request gets a B137 refusal. Each of the two projects then shows the
             // exchange-failure prefix followed by the bureau's remark.
             sim->setHandler(QStringLiteral("A137"), [](const qx::bureau::ExchangeRequest &) {
                 return qx::bureau::ExchangeSimulator::refusal(QStringLiteral("B137"), QStringLiteral("10000099"),
                                                               QStringLiteral("成本费用服务暂停"));
             });
         },
         QStringList(2, QStringLiteral("获取报文信息失败:成本费用服务暂停"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every table is emptied first, so each case downloads into an empty store.
        for (const char *table : {"R_REALREG", "R_REALREG_HOUSES", "R_REALREG_HOUSESSUB", "R_REALREG_OLDRTP", "R_REALTYCOST"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        dialogs.clear();
        c.arrange();
        EXPECT_FALSE(download({QStringLiteral("XM0001"), QStringLiteral("XM0003")}));
        // The fault is reset before the checks, so the count on R_REALTYCOST below is not itself
        // faulted.
        fault.reset();
        EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("下载成功！")));
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALTYCOST")), 0);
        // Both projects, their houses, the houses' invoices and the former taxpayer are kept.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG")), 2);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG_HOUSES where RRIR_ID='XM0003'")), 2);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG_HOUSESSUB where RRIRH_HOUSEID='FW0302'")), 1);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG_OLDRTP where RRIR_INDEXID='100003'")), 1);
    }
    // With the history back, the download keeps it and says its success.
    realty = std::make_unique<qx::bureau::RealtyExchange>(*sim);  // the bureau's own handlers again
    qx::bureau::addRealtySampleData(*realty);
    dialogs.clear();
    EXPECT_TRUE(download({QStringLiteral("XM0003")}));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("下载成功！")});
    EXPECT_EQ(scalar(QStringLiteral("select max(ENDDATE) from R_REALTYCOST where RRIR_ID='XM0003'")).toString(),
              QStringLiteral("2011-06-30"));
}

// A project downloaded before keeps its whole earlier copy when its new download fails before its
// houses are kept: the bureau refuses the project, or its statements roll back.
TEST_F(RealProjects, AFailedNewDownloadKeepsTheEarlierCopyWhole) {
    ASSERT_TRUE(download({QStringLiteral("XM0003")}));
    // The operator's buyer data on the earlier copy, which the bureau's copy would replace.
    exec(QStringLiteral("update R_REALREG_HOUSES set RRIRH_BUYERNAME='王五' where RRIRH_HOUSEID='FW0301'"));
    const QStringList earlier = tableDump();
    const struct {
        const char *name;
        std::function<void()> arrange;
    } cases[] = {
        {"the project refused",
         [&] {
             // The refusal comes at the project request itself, before any house is touched.
             sim->setHandler(QStringLiteral("A131"), [](const qx::bureau::ExchangeRequest &) {
                 return qx::bureau::ExchangeSimulator::refusal(QStringLiteral("B131"), QStringLiteral("10000099"),
                                                               QStringLiteral("项目服务暂停"));
             });
         }},
        {"a house that cannot be kept",
         [&] {
             // The new exchange undoes the first case's refusal handler, so this case fails only
             // on the trigger, at the second house.
             realty = std::make_unique<qx::bureau::RealtyExchange>(*sim);
             qx::bureau::addRealtySampleData(*realty);
             exec(QStringLiteral("create trigger refuse_house before insert on R_REALREG_HOUSES when "
                                 "new.RRIRH_HOUSEID='FW0302' begin select raise(abort, 'disk full'); end"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        c.arrange();
        EXPECT_FALSE(download({QStringLiteral("XM0003")}));
        EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("下载成功！")));
        EXPECT_FALSE(dialogs.messages().isEmpty());
        // The dump is unchanged in both cases, including the operator's buyer name.
        EXPECT_EQ(tableDump(), earlier);
    }
}

TEST_F(RealProjects, TheDownloadNeedsTheTaxpayersKeyAndAChoice) {
    struct Case {
        QString key;
        bool tick;
        QString message;
    } cases[] = {{QString(), true, QStringLiteral("请插入KEY!")},
                 {QStringLiteral("NG"), true, QStringLiteral("请插入KEY!")},
                 {QStringLiteral("33019999"), true, QStringLiteral("不是该纳税人的KEY!")},
                 {kTaxpayer, false, QStringLiteral("请选择您要维护的购房人信息！")}};
    for (const Case &c : cases) {
        // The press under test is the download. Swapping the key after the list is fetched means
        // only the download's key check sees the bad key.
        auto form = downloadForm();  // the list is fetched with the right key
        key = c.key;
        // The last case ticks nothing with the right key, so only the missing choice can be
        // refused.
        if (c.tick) tick(*form, QStringLiteral("XM0001"));
        EXPECT_FALSE(form->btn_UnSelAllClick());
        EXPECT_EQ(dialogs.messages().last(), c.message);
        // The right key is restored so the next case's list can be fetched.
        key = kTaxpayer;
    }
    // No case sends a project request or keeps a project.
    EXPECT_EQ(requestsOf(QStringLiteral("A131")), 0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG")), 0);
}

// 38 more projects at the bureau: with those of the sample, 41 make pages of 20, 20 and 1.
static void threePagesOfProjects(qx::bureau::RealtyExchange &realty) {
    // The project ids run XP0000 to XP0037, zero-padded to width 4, with index ids from 200000
    // upward.
    for (int i = 0; i < 38; ++i) {
        qx::bureau::RealtyProject p;
        p.indexId = QString::number(200000 + i);
        p.id = QStringLiteral("XP%1").arg(i, 4, 10, QLatin1Char('0'));
        p.name = QStringLiteral("项目%1").arg(i);
        p.rtpId = QStringLiteral("33010001");
        p.status = QStringLiteral("1");
        realty.addProject(p);
    }
}

TEST_F(RealProjects, TheBureausListGoesByPagesOfTwenty) {
    threePagesOfProjects(*realty);
    auto form = downloadForm();
    EXPECT_EQ(form->lbTotal->text(), QStringLiteral("3"));
    EXPECT_EQ(form->rowCount(), 20);
    // On page 1 of 3 only next and last are enabled, and btn_Last is the previous-page button.
    // From the last page, previous returns to a full page 2.
    EXPECT_FALSE(form->btn_first->isEnabled());
    EXPECT_FALSE(form->btn_Last->isEnabled());
    EXPECT_TRUE(form->btn_Next->isEnabled());
    form->btn_End->click();
    EXPECT_EQ(form->edt_CurNum->text(), QStringLiteral("3"));
    EXPECT_EQ(form->rowCount(), 1);
    EXPECT_FALSE(form->btn_Next->isEnabled());
    EXPECT_FALSE(form->btn_End->isEnabled());
    EXPECT_TRUE(form->btn_Last->isEnabled());
    form->btn_Last->click();
    EXPECT_EQ(form->edt_CurNum->text(), QStringLiteral("2"));
    EXPECT_EQ(form->rowCount(), 20);
    // Several projects may be chosen for a download.
    form->setTicked(0, true);
    form->setTicked(1, true);
    EXPECT_EQ(form->tickedRows().size(), 2);
}

// The bureau's project list and each of its page moves: each statement and each file step of the
// request failed in turn leaves the page shown as it was and says why.
TEST_F(RealProjects, EachStatementAndFileStepOfAPageAskedForFailedLeavesThePageAndSaysItsCause) {
    threePagesOfProjects(*realty);
    auto form = downloadForm();
    // The list on its second page of three, asked for afresh (a failed move leaves the page
    // buttons off until the next query).
    const auto secondPage = [&form] {
        // Each walk starts from a fresh query moved on to page 2. A failed move leaves the page
        // buttons off, so each walk must re-query first.
        form->btn_Qry->click();
        form->btn_Next->click();
    };
    // The rows shown (the page edit keeps what was asked for, as the operator may have typed it).
    const auto shown = [&form] {
        QStringList out;
        // Column 2 holds the rows compared before and after each failed request.
        for (int row = 0; row < form->rowCount(); ++row) out << form->cellText(row, 2);
        return out;
    };
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"查询", [&form] { form->btn_Qry->click(); }},
        {"首页", [&form] { form->btn_first->click(); }},
        {"上一页", [&form] { form->btn_Last->click(); }},
        {"下一页", [&form] { form->btn_Next->click(); }},
        {"末页", [&form] { form->btn_End->click(); }},
        {"page typed", [&form] {
             // A typed page is submitted by emitting returnPressed directly.
             form->edt_CurNum->setText(QStringLiteral("3"));
             emit form->edt_CurNum->returnPressed();
         }}};
    for (const auto &[name, move] : moves) realtest::walkQuery(name, inv(), dialogs, secondPage, move, shown);
}

TEST_F(RealProjects, LocalListsBindTheirFiltersAndThePickerOffersProjectsInWork) {
    ASSERT_TRUE(download({QStringLiteral("XM0001"), QStringLiteral("XM0003"), QStringLiteral("XM0004")}));
    std::unique_ptr<Tfm_RealRegMgr1> list(new Tfm_RealRegMgr1(nullptr, trans.get(), nullptr));
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->FormInit();
    qx::testing::screenshot(list.get(), QStringLiteral("realty_projects"));
    EXPECT_EQ(list->rowCount(), 3);
    // The 3 projects fit in one page.
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("1"));
    // One row chosen at a time.
    list->setTicked(0, true);
    list->setTicked(1, true);
    // Ticking row 1 unticks row 0.
    EXPECT_EQ(list->tickedRows(), QList<int>{1});

    struct Filter {
        QString id, name;
        int rows;
    } filters[] = {{QString(), QStringLiteral("江南"), 1},        {QStringLiteral("0003"), QString(), 1},
                   {QString(), QStringLiteral("%"), 0},            {QStringLiteral("_M0001"), QString(), 0},
                   {QString(), QStringLiteral("' or '1'='1"), 0}, {QString(), QString(), 3}};
    for (const Filter &f : filters) {
        list->edt_XMDJDH->setText(f.id);
        list->edt_XMMC->setText(f.name);
        list->btn_Qry->click();
        EXPECT_EQ(list->rowCount(), f.rows) << f.id.toStdString() << "/" << f.name.toStdString();
    }

    // A list that cannot be read is said with its cause, never shown as an empty one.
    const qx::testing::FailedRead listUnread{
        QStringLiteral("project list"), qx::testing::DatabaseFault::Locked, QStringLiteral("count("),
        QStringLiteral("数据查询失败！"), nullptr, [&] {
            dialogs.clear();
            list->btn_Qry->click();
            // Under the locked count, the grid is cleared to 0 rows and a total of 0 rather than
            // keeping the earlier rows. The messages returned are what the failed-read check
            // compares with its expected cause.
            EXPECT_EQ(list->rowCount(), 0);
            EXPECT_EQ(list->lbTotal->text(), QStringLiteral("0"));
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(listUnread);

    // "维护" opens the house list of a project kept here, and refuses one that is not (any more).
    list->btn_Qry->click();
    tick(*list, QStringLiteral("XM0003"));
    // The press returns the house list it opened, held in a QPointer. The test deletes it itself.
    QPointer<Tfm_RealReg_HousesMgr> houses = list->btn_SelAllClick();
    ASSERT_TRUE(houses);
    EXPECT_EQ(houses->edt_XMMC->text(), QStringLiteral("江南名苑"));
    EXPECT_EQ(houses->rowCount(), 2);
    delete houses.data();
    // Whether it is kept cannot be told while that cannot be read: no house list, and no
    // "还没有下载" either.
    const qx::testing::FailedRead unread{
        QStringLiteral("project kept?"), qx::testing::DatabaseFault::Locked, QStringLiteral("count(RRIR_ID)"),
        QStringLiteral("不动产项目信息查询失败！"), nullptr, [&] {
            dialogs.clear();
            EXPECT_EQ(list->btn_SelAllClick(), nullptr);
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
    // The grid still shows XM0003 after its row is deleted here, so the press finds it no longer
    // kept and says it must be downloaded first.
    exec(QStringLiteral("delete from R_REALREG where RRIR_ID='XM0003'"));
    EXPECT_EQ(list->btn_SelAllClick(), nullptr);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("该不动产项目信息还没有下载,请先下载不动产项目信息！"));

    std::unique_ptr<Tfm_RealRegMgr3> picker(new Tfm_RealRegMgr3(nullptr, trans.get(), nullptr));
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    picker->FormInit();
    QStringList ids;
    // Column 2 holds the project id. Only XM0001 of the three downloaded projects is offered.
    for (int r = 0; r < picker->rowCount(); ++r) ids << picker->cellText(r, 2);
    EXPECT_EQ(ids, QStringList{QStringLiteral("XM0001")});  // XM0004 is of state 5
}

TEST_F(RealProjects, HouseListFiltersBySaleState) {
    ASSERT_TRUE(download({QStringLiteral("XM0003")}));
    Tfm_RealReg_HousesMgr list(nullptr, trans.get(), nullptr);
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    // The project id and name must be set before FormInit, which reads the houses of that project.
    list.ProjectId = QStringLiteral("XM0003");
    list.ProjectName = QStringLiteral("江南名苑");
    list.FormInit();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.cellText(0, Tfm_RealReg_HousesMgr::colBuyerType), QStringLiteral("个人"));
    EXPECT_EQ(list.cellText(1, Tfm_RealReg_HousesMgr::colSaleStatusName), QStringLiteral("在售"));
    EXPECT_EQ(list.cellText(1, Tfm_RealReg_HousesMgr::colUninvoiced), QStringLiteral("700000.00"));
    // The combo has 4 entries, and three of them are checked here with their row counts.
    EXPECT_EQ(list.cmb_salestatu->count(), 4);
    for (const auto &[state, count] : {std::pair{"在售", 1}, std::pair{"售完", 0}, std::pair{"全部", 2}}) {
        list.cmb_salestatu->setCurrentText(QString::fromUtf8(state));
        list.btn_Qry->click();
        EXPECT_EQ(list.rowCount(), count) << state;
    }
    // The old-invoice button looks at the flag before anything else.
    std::vector<std::pair<QString, QString>> opened;
    // OpenDetail is replaced, so the presses record the house and mode instead of opening forms.
    list.OpenDetail = [&](const QString &house, const QString &mode) { opened.emplace_back(house, mode); };
    tick(list, QStringLiteral("FW0301"));
    // FW0301 is not flagged as having old-system invoices, so nothing opens and only the message
    // is shown.
    list.btn_oldInvoice->click();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("当前房屋的登记信息中的【是否有老系统已开具发票】为“是”时才能维护！"));
    list.setTicked(0, false);
    tick(list, QStringLiteral("FW0302"));
    list.btn_oldInvoice->click();
    // Opening the detail re-reads the list, which drops the tick, so FW0302 is ticked again before
    // the second press.
    tick(list, QStringLiteral("FW0302"));  // the list was read again
    list.btn_HousesMgr->click();
    EXPECT_EQ(opened, (std::vector<std::pair<QString, QString>>{{QStringLiteral("FW0302"), QStringLiteral("1")},
                                                               {QStringLiteral("FW0302"), QStringLiteral("0")}}));
}

TEST_F(RealProjects, SaleInvoicePickReturnsTheProjectAndAHouseOfThisPoint) {
    ASSERT_TRUE(download({QStringLiteral("XM0001"), QStringLiteral("XM0003")}));
    // FW0001 belongs to point '02' and FW0002 to no point. Neither is offered to this point.
    exec(QStringLiteral("update R_REALREG_HOUSES set RRIRH_CIDCODE='02' where RRIRH_HOUSEID='FW0001'"));
    exec(QStringLiteral("update R_REALREG_HOUSES set RRIRH_CIDCODE='' where RRIRH_HOUSEID='FW0002'"));
    std::vector<RealPick> picks;
    QWidget owner;
    Tfm_RealRegMgr3 *picker = openProjectPicker(&owner, trans.get(), nullptr, ProjectPickMode::SaleInvoice,
                                                [&](const RealPick &p) { picks.push_back(p); });
    // XM0001's houses are another point's or nobody's: its house picker lists none.
    tick(*picker, QStringLiteral("XM0001"));
    picker->btn_SelAll->click();
    auto *houses = topLevel<Tfm_RealReg_HousesMgr2>();
    ASSERT_NE(houses, nullptr);
    EXPECT_EQ(houses->rowCount(), 0);
    EXPECT_FALSE(houses->btn_HousesMgr->isEnabled());
    // processEvents lets the closed house picker go before the next lookup by type.
    houses->btn_Exit->click();
    QApplication::processEvents();

    picker = openProjectPicker(&owner, trans.get(), nullptr, ProjectPickMode::SaleInvoice,
                               [&](const RealPick &p) { picks.push_back(p); });
    tick(*picker, QStringLiteral("XM0003"));
    picker->btn_SelAll->click();
    houses = topLevel<Tfm_RealReg_HousesMgr2>();
    ASSERT_NE(houses, nullptr);
    ASSERT_EQ(houses->rowCount(), 2);
    tick(*houses, QStringLiteral("FW0301"));
    houses->btn_HousesMgr->click();
    // The callback runs once with the project's index, id and branch name. It also receives the
    // chosen house, whose uninvoiced price has two decimals and whose RRIR_ID is left empty.
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].project.RRIR_INDEXID, QStringLiteral("100003"));
    EXPECT_EQ(picks[0].project.RRIR_ID, QStringLiteral("XM0003"));
    EXPECT_EQ(picks[0].project.RRIR_SUBNAME, QStringLiteral("第二税务分局"));
    EXPECT_EQ(picks[0].house.RRIRH_HOUSEID, QStringLiteral("FW0301"));
    EXPECT_EQ(picks[0].house.RRIRH_BUYERNAME, QStringLiteral("王五"));
    EXPECT_EQ(picks[0].house.RRIRH_UNINVOICEPRICE, QStringLiteral("1200000.00"));
    EXPECT_TRUE(picks[0].house.RRIR_ID.isEmpty());
}

TEST_F(RealProjects, HousePickerRefusesHousesWithoutAPriceOrLeftToInvoice) {
    ASSERT_TRUE(download({QStringLiteral("XM0003")}));
    struct Case {
        const char *set;
        QString message;
    } cases[] = {{"RRIRH_TOTALPRICE=0", QStringLiteral("该房屋销售明细登记不全，请先进行购房人信息维护，然后再开具发票。")},
                 {"RRIRH_UNINVOICEPRICE=0", QStringLiteral("该房屋已开票完毕不能开票！")}};
    for (const Case &c : cases) {
        // Each case zeroes one column of FW0301. The update at the end of the loop restores both
        // prices for the next case.
        exec(QStringLiteral("update R_REALREG_HOUSES set %1 where RRIRH_HOUSEID='FW0301'").arg(QLatin1String(c.set)));
        Tfm_RealReg_HousesMgr2 houses(nullptr, trans.get(), nullptr);
        houses.setAttribute(Qt::WA_DeleteOnClose, false);
        houses.ProjectId = QStringLiteral("XM0003");
        houses.FormInit();
        tick(houses, QStringLiteral("FW0301"));
        EXPECT_FALSE(houses.copyChosen());
        EXPECT_EQ(dialogs.messages().last(), c.message);
        exec(QStringLiteral("update R_REALREG_HOUSES set RRIRH_TOTALPRICE=1200000, RRIRH_UNINVOICEPRICE=1200000 "
                            "where RRIRH_HOUSEID='FW0301'"));
    }
}

TEST_F(RealProjects, ModalPicksForTheStubReentryAndTheCostDeclaration) {
    ASSERT_TRUE(download({QStringLiteral("XM0003")}));
    // Cost declaration: the project alone; the caller's other fields are kept.
    RealPick pick;
    // This field must survive, because CostDeclaration copies only the project it picked.
    pick.project.RRIR_ADDRESS = QStringLiteral("kept");
    // A zero timer fires once pickModal's modal loop is running, so the picker can be found and
    // driven.
    QTimer::singleShot(0, [&] {
        auto *picker = topLevel<Tfm_RealRegMgr3>();
        ASSERT_NE(picker, nullptr);
        // In this mode OK2 is the confirm button and the select-all button is hidden.
        EXPECT_TRUE(picker->btn_OK2->isVisible());
        EXPECT_FALSE(picker->btn_SelAll->isVisible());
        picker->btn_OK2->click();  // nothing chosen: refused, the picker stays
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("请选择您要申报的项目信息！"));
        tick(*picker, QStringLiteral("XM0003"));
        picker->btn_OK2->click();
    });
    // A confirmed pick returns 1 and fills the project only, leaving the house empty.
    EXPECT_EQ(pickModal(nullptr, trans.get(), nullptr, ProjectPickMode::CostDeclaration, pick), 1);
    EXPECT_EQ(pick.project.RRIR_ID, QStringLiteral("XM0003"));
    EXPECT_EQ(pick.project.RRIR_ADDRESS, QStringLiteral("kept"));
    EXPECT_TRUE(pick.house.RRIRH_HOUSEID.isEmpty());

    // Stub re-entry: the project, then the house in a second modal picker.
    RealPick stub;
    QTimer::singleShot(0, [&] {
        auto *picker = topLevel<Tfm_RealRegMgr3>();
        ASSERT_NE(picker, nullptr);
        tick(*picker, QStringLiteral("XM0003"));
        // The inner timer is armed before btnNext2 opens the modal house picker, so it fires
        // inside that second loop.
        QTimer::singleShot(0, [&] {
            auto *houses = topLevel<Tfm_RealReg_HousesMgr2>();
            ASSERT_NE(houses, nullptr);
            // In stub re-entry the house is confirmed with btn_houseok, and btn_HousesMgr is
            // hidden.
            EXPECT_FALSE(houses->btn_HousesMgr->isVisible());
            tick(*houses, QStringLiteral("FW0302"));
            houses->btn_houseok->click();
        });
        picker->btnNext2->click();
    });
    EXPECT_EQ(pickModal(nullptr, trans.get(), nullptr, ProjectPickMode::StubReentry, stub), 1);
    EXPECT_EQ(stub.project.RRIR_INDEXID, QStringLiteral("100003"));
    EXPECT_EQ(stub.house.RRIRH_HOUSEID, QStringLiteral("FW0302"));
    EXPECT_EQ(stub.house.RRIRH_UNINVOICEPRICE, QStringLiteral("700000.00"));

    // "退出" cancels and leaves the buffers as they were.
    RealPick untouched;
    // The exit button cancels. pickModal returns 2 and leaves the buffer untouched.
    QTimer::singleShot(0, [&] { topLevel<Tfm_RealRegMgr3>()->btn_DOIT->click(); });
    EXPECT_EQ(pickModal(nullptr, trans.get(), nullptr, ProjectPickMode::CostDeclaration, untouched), 2);
    EXPECT_TRUE(untouched.project.RRIR_ID.isEmpty());
}

TEST_F(RealBuyers, BuyerKeptByHandIsRegisteredThenStoredAndThePickerOffersTheHouse) {
    // Clearing the point code and total price makes FW0001 open to maintenance here.
    exec(QStringLiteral("update R_REALREG_HOUSES set RRIRH_CIDCODE='', RRIRH_TOTALPRICE=0 where RRIRH_HOUSEID='FW0001'"));
    auto form = detail(QStringLiteral("FW0001"));
    EXPECT_EQ(form->edt_RRIRHHOUSEUSENAME->text(), QStringLiteral("住宅"));
    EXPECT_FALSE(form->pnl_OldInvoice->isVisibleTo(form.get()));
    fill(*form);
    ASSERT_TRUE(form->btn_SelAllClick()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("保存成功!"));
    // The save stores the buyer, the total price and an equal uninvoiced amount. It also stamps
    // point code '01' and sale state 0.
    EXPECT_EQ(scalar(QStringLiteral("select RRIRH_BUYERNAME||'/'||RRIRH_BUYERTYPE||'/'||RRIRH_BUYERCERTTYPE||'/'||"
                                    "RRIRH_TOTALPRICE||'/'||RRIRH_UNINVOICEPRICE||'/'||RRIRH_CIDCODE||'/'||RRIRH_SALESTATUS "
                                    "from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0001'")).toString(),
              QStringLiteral("李四/1/01/880000/880000/01/0"));
    const auto house = realty->houses(QStringLiteral("XM0001")).at(0);
    EXPECT_EQ(house.buyerName, QStringLiteral("李四"));
    EXPECT_EQ(house.totalPrice, QStringLiteral("880000"));
    // The bureau's copy gets the same buyer and price, sent with updateType "1".
    EXPECT_EQ(sim->requests().back().field(QStringLiteral("updateType")), QStringLiteral("1"));

    Tfm_RealReg_HousesMgr2 houses(nullptr, trans.get(), nullptr);
    houses.setAttribute(Qt::WA_DeleteOnClose, false);
    houses.ProjectId = QStringLiteral("XM0001");
    houses.FormInit();
    tick(houses, QStringLiteral("FW0001"));
    // Once a price is kept, the house picker accepts FW0001.
    EXPECT_TRUE(houses.copyChosen());
}

TEST_F(RealBuyers, BuyerDataIsCheckedBeforeAnythingIsSent) {
    struct Case {
        std::function<void(Tfm_RealReg_HousesDetail &)> change;
        QString message;
    } cases[] = {
        {[](auto &f) { f.edt_RRIRHCONTRACTNO->setText(QStringLiteral("201-0000101")); }, QStringLiteral("合同号格式必须为XXXX-XXXXXXX格式!")},
        {[](auto &f) { f.edt_RRIRHCONTRACTNO->setText(QStringLiteral("2012-000010")); }, QStringLiteral("合同号格式必须为XXXX-XXXXXXX格式!")},
        {[](auto &f) {
             f.cmb_RRIRHBUYERCERTTYPE->addItem(QStringLiteral("纳税人识别号"));
             f.cmb_RRIRHBUYERCERTTYPE->setCurrentText(QStringLiteral("纳税人识别号"));
         },
         QStringLiteral("购房人类型为个人时不能选择组织机构代码证和纳税人识别号!")},
        {[](auto &f) {
             f.cmb_RRIRHBUYERTYPE->setCurrentText(QStringLiteral("企业"));
             f.cmb_RRIRHBUYERCERTTYPE->addItem(QStringLiteral("身份证"));
             f.cmb_RRIRHBUYERCERTTYPE->setCurrentText(QStringLiteral("身份证"));
         },
         QStringLiteral("购房人类型为企业时只能选择组织机构代码证和纳税人识别号!")},
        {[](auto &f) { f.edt_RRIRHBUYERCERTNO->setText(QStringLiteral("33010619800101")); }, QStringLiteral("购房人证照号码长度必须为15至18位!")},
        {[](auto &f) { f.edt_RRIRHBUYERCERTNO->setText(QStringLiteral("3301061980010100130")); }, QStringLiteral("购房人证照号码长度必须为15至18位!")},
        {[](auto &f) { f.edt_RRIRHBUYERCERTNO->setText(QStringLiteral("330106198013010013")); }, QStringLiteral("身份证号码格式不对！")},
        {[](auto &f) { f.edt_RRIRHTOTALPRICE->setText(QStringLiteral("88万")); }, QStringLiteral("总房款不合法!")},
        {[](auto &f) { f.CidCode = QStringLiteral("02"); }, QStringLiteral("该房屋已经在02开票点维护过，不能进行维护！")},
    };
    const int before = requestsOf(QStringLiteral("A104"));
    for (const Case &c : cases) {
        // Each case starts from a freshly filled form, so only its one change can be refused.
        auto form = detail(QStringLiteral("FW0002"));
        fill(*form);
        c.change(*form);
        EXPECT_FALSE(form->btn_SelAllClick());
        EXPECT_EQ(dialogs.messages().last(), c.message);
    }
    // No A104 was sent and the buyer name is still empty, so every check runs before the exchange.
    EXPECT_EQ(requestsOf(QStringLiteral("A104")), before);
    EXPECT_TRUE(scalar(QStringLiteral("select RRIRH_BUYERNAME from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0002'"))
                    .toString().isEmpty());
    // An empty contract number is accepted.
    auto form = detail(QStringLiteral("FW0002"));
    fill(*form);
    form->edt_RRIRHCONTRACTNO->clear();
    EXPECT_TRUE(form->btn_SelAllClick());
}

// What the bureau refuses of data the client's own checks let through: the form shows its code and
// remark and nothing is kept locally.
TEST_F(RealBuyers, TheBureausRefusalsAreShownAndKeepNothing) {
    // Another session registered an old-system invoice of 200,000.00 for FW0301 at the bureau.
    auto a105 = qx::common::T_ReportFactory::GetReport(QStringLiteral("A105"), trans.get());
    // The A105 report registers invoice 00000002 for FW0301 at the bureau only. The baselines
    // below are taken after it.
    auto *reg = dynamic_cast<qx::common::TReport_A105 *>(a105.get());
    ASSERT_NE(reg, nullptr);
    reg->HouseId = QStringLiteral("FW0301");
    reg->ProjectId = QStringLiteral("XM0003");
    reg->InvoiceCode = QStringLiteral("23301");
    reg->InvoiceNumber = QStringLiteral("00000002");
    reg->OptType = QStringLiteral("1");
    reg->initData();
    QString code, message, error;
    ASSERT_TRUE(reg->Send(code, message, error)) << error.toStdString();
    const auto houseRow = [&] {
        return scalar(QStringLiteral("select RRIRH_BUYERNAME||'/'||RRIRH_TOTALPRICE||'/'||RRIRH_UNINVOICEPRICE "
                                     "from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0301'")).toString();
    };
    const auto oldRows = [&] { return rows(QStringLiteral("select count(*) from R_REALREG_HOUSESSUB")); };
    const QString house = houseRow();
    const int invoices = oldRows();

    // A total price below what the bureau holds as invoiced.
    auto form = detail(QStringLiteral("FW0301"));
    fill(*form);
    // The price of 150000 is below the 200000 the bureau holds as invoiced. The bureau refuses
    // with code 10000010, and the form shows that code and the remark.
    form->edt_RRIRHTOTALPRICE->setText(QStringLiteral("150000"));
    EXPECT_FALSE(form->btn_SelAllClick());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("保存失败,错误原因:[10000010]总房款小于已开票金额"));
    // An old-system invoice the bureau holds for another house.
    Tfm_TmpValue entry(nullptr, trans.get(), nullptr);
    entry.HouseId = QStringLiteral("FW0301");
    entry.ProjectId = QStringLiteral("XM0003");
    entry.SetformInit();
    // Invoice 00000001 is held by the bureau for another house, so the bureau refuses it.
    entry.setEntry(0, QStringLiteral("23301"), QStringLiteral("00000001"));
    EXPECT_FALSE(entry.btn_SelAllClick());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("发票代码:23301,发票号码:00000001保存失败,错误原因:[10000010]该发票已登记"));
    EXPECT_EQ(houseRow(), house);
    EXPECT_EQ(oldRows(), invoices);
}

// The names and codes of the dictionaries (sale states, buyer and certificate types, invoice
// codes) that cannot be read stop what needs them: no list of houses without their names, no
// buyer form, no buyer sent with an empty code, no old-invoice entry without its codes.
TEST_F(RealBuyers, DictionariesThatCannotBeReadStopWhatNeedsThem) {
    using qx::testing::DatabaseFault;
    // The observed state is the number of A104 requests and every house's buyer name and type.
    // None of the failed reads may change it.
    const auto kept = [&] {
        return QStringList{QString::number(requestsOf(QStringLiteral("A104"))),
                           scalar(QStringLiteral("select group_concat(RRIRH_BUYERNAME||'/'||RRIRH_BUYERTYPE) from "
                                                 "R_REALREG_HOUSES")).toString()};
    };
    Tfm_RealReg_HousesMgr list(nullptr, trans.get(), nullptr);
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.ProjectId = QStringLiteral("XM0003");
    list.FormInit();
    ASSERT_EQ(list.rowCount(), 2);
    // Each action picks a sale state, queries under the fault and expects a row count. The first
    // keeps the 2 rows shown, and the second clears the list rather than showing houses without
    // their names.
    const auto query = [&](const char *state, int rows) {
        return [&list, state, rows, this] {
            dialogs.clear();
            list.cmb_salestatu->setCurrentText(QString::fromUtf8(state));
            list.btn_Qry->click();
            EXPECT_EQ(list.rowCount(), rows);
            return dialogs.messages();
        };
    };
    // The form is opened and filled before any fault, so only its save reads the dictionaries
    // under the buyer's-codes fault.
    auto form = detail(QStringLiteral("FW0001"));
    fill(*form);
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("code of the state chosen"), DatabaseFault::Locked,
         QStringLiteral("from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTNAME"), QStringLiteral("数据查询失败！"), kept,
         query("在售", 2)},
        {QStringLiteral("names of the houses' codes"), DatabaseFault::Locked,
         QStringLiteral("from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTID"), QStringLiteral("数据查询失败！"), kept,
         query("全部", 0)},
        {QStringLiteral("buyer form's choices"), DatabaseFault::Locked, QStringLiteral("from SYS_DICT_ENTRY"),
         QStringLiteral("读取房屋信息失败！"), kept,
         [&] {
             dialogs.clear();
             Tfm_RealReg_HousesDetail other(nullptr, trans.get(), nullptr);
             other.HouseId = QStringLiteral("FW0001");
             other.Mode = QStringLiteral("0");
             other.InitForm();
             // A buyer form whose choices could not be read keeps its save button disabled.
             EXPECT_FALSE(other.btn_SelAll->isEnabled());
             return dialogs.messages();
         }},
        {QStringLiteral("buyer's codes"), DatabaseFault::Locked, QStringLiteral("from SYS_DICT_ENTRY"),
         QStringLiteral("保存购房人异常!"), kept,
         [&] {
             dialogs.clear();
             EXPECT_FALSE(form->btn_SelAllClick());
             return dialogs.messages();
         }},
        {QStringLiteral("invoice codes of the old-invoice entry"), DatabaseFault::Locked, QStringLiteral("from SYS_DICT_ENTRY"),
         QStringLiteral("读取老系统发票代码失败！"), kept,
         [&] {
             dialogs.clear();
             Tfm_TmpValue entry(nullptr, trans.get(), nullptr);
             entry.SetformInit();
             EXPECT_FALSE(entry.btn_SelAll->isEnabled());
             return dialogs.messages();
         }},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
}

TEST_F(RealBuyers, OldSystemInvoiceRecordedWithTheBureausAmountAndRemoved) {
    Tfm_TmpValue entry(nullptr, trans.get(), nullptr);
    entry.HouseId = QStringLiteral("FW0302");
    entry.ProjectId = QStringLiteral("XM0003");
    entry.SetformInit();
    // The entry offers these two invoice codes, and 00000002 is registered for FW0302.
    EXPECT_EQ(entry.Codes, (QStringList{QStringLiteral("23301"), QStringLiteral("23302")}));
    entry.setEntry(0, QStringLiteral("23301"), QStringLiteral("00000002"));
    ASSERT_TRUE(entry.btn_SelAllClick()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("保存老发票成功!"));
    // The amount and date come from the bureau's answer. The uninvoiced price falls from 700000 by
    // 200000 to 500000, and the sale state becomes 1.
    EXPECT_EQ(scalar(QStringLiteral("select CUL_SUMRMB||'/'||CUL_INVOICEDATE||'/'||CUL_INVOICESOURCE||'/'||CUL_INVOICETYPE "
                                    "from R_REALREG_HOUSESSUB where CUL_STARTNUM='00000002'")).toString(),
              QStringLiteral("200000/2009-10-20/1/0"));
    EXPECT_EQ(scalar(QStringLiteral("select RRIRH_UNINVOICEPRICE||'/'||RRIRH_SALESTATUS from R_REALREG_HOUSES "
                                    "where RRIRH_HOUSEID='FW0302'")).toString(),
              QStringLiteral("500000/1"));

    // An invoice already kept is refused before any message; one the bureau registers without an
    // amount and date is kept all the same (the bureau refuses it a second time), counting nothing.
    const int sent = requestsOf(QStringLiteral("A105"));
    Tfm_TmpValue again(nullptr, trans.get(), nullptr);
    again.HouseId = QStringLiteral("FW0302");
    again.ProjectId = QStringLiteral("XM0003");
    again.SetformInit();
    // Invoice 00000001 is already kept locally from the download, so it is refused without an A105
    // request.
    again.setEntry(0, QStringLiteral("23301"), QStringLiteral("00000001"));
    EXPECT_FALSE(again.btn_SelAllClick());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("发票代码:23301,发票号码:00000001的老发票已存在,不能再次录入!"));
    EXPECT_EQ(requestsOf(QStringLiteral("A105")), sent);
    // One that cannot be looked for is neither said to exist nor sent to the bureau.
    again.setEntry(0, QStringLiteral("23302"), QStringLiteral("00000098"));
    // If the local lookup cannot run, the entry sends no A105 and adds no row.
    const qx::testing::FailedRead unread{
        QStringLiteral("old invoice kept?"), qx::testing::DatabaseFault::Locked,
        QStringLiteral("count(0) as num from R_REALREG_HOUSESSUB"), QStringLiteral("新增老系统发票异常!"),
        [&] {
            return QStringList{QString::number(requestsOf(QStringLiteral("A105"))),
                               scalar(QStringLiteral("select count(*) from R_REALREG_HOUSESSUB")).toString()};
        },
        [&] {
            dialogs.clear();
            EXPECT_FALSE(again.btn_SelAllClick());
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
    // The bureau registers 00000099 without an amount or date. It is kept with 0 and a zero date,
    // and the uninvoiced price stays 500000.
    again.setEntry(0, QStringLiteral("23302"), QStringLiteral("00000099"));
    EXPECT_TRUE(again.btn_SelAllClick()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select cast(CUL_SUMRMB as text)||'/'||CUL_INVOICEDATE||'/'||CUL_INVOICESOURCE "
                                    "from R_REALREG_HOUSESSUB where CUL_STARTNUM='00000099'")).toString(),
              QStringLiteral("0/0000-00-00/1"));
    EXPECT_EQ(scalar(QStringLiteral("select RRIRH_UNINVOICEPRICE from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0302'")).toString(),
              QStringLiteral("500000"));
    Tfm_TmpValue retry(nullptr, trans.get(), nullptr);
    retry.HouseId = QStringLiteral("FW0302");
    retry.ProjectId = QStringLiteral("XM0003");
    retry.SetformInit();
    // With the local row gone, the local check passes, and the bureau refuses the second
    // registration.
    exec(inv(), QStringLiteral("delete from R_REALREG_HOUSESSUB where CUL_STARTNUM='00000099'"));
    retry.setEntry(0, QStringLiteral("23302"), QStringLiteral("00000099"));
    EXPECT_FALSE(retry.btn_SelAllClick());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("发票代码:23302,发票号码:00000099保存失败,错误原因:[10000010]该发票已登记"));

    // Removed through the buyer form of the house (mode "1").
    auto form = detail(QStringLiteral("FW0302"), QStringLiteral("1"));
    qx::testing::screenshot(form.get(), QStringLiteral("realty_old_invoices"));
    // Mode "1" shows the old-invoice panel with a read-only buyer and both kept invoices.
    EXPECT_TRUE(form->pnl_OldInvoice->isVisibleTo(form.get()));
    EXPECT_TRUE(form->edt_RRIRHBUYERNAME->isReadOnly());
    ASSERT_EQ(form->tgOldInvoice->rowCount(), 2);
    // Removing with nothing checked is refused.
    EXPECT_FALSE(form->RzBitBtn2Click());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("请选择您要删除的老系统发票！"));
    form->tgOldInvoice->item(1, 0)->setCheckState(Qt::Checked);
    // The queued Yes answers the confirmation.
    dialogs.queueButton(qx::ui::Yes);
    ASSERT_TRUE(form->RzBitBtn2Click()) << dialogs.messages().join('\n').toStdString();
    // The removal is sent with optType "2". It drops 00000002 and returns its 200000 to the
    // uninvoiced price, which goes back to 700000.
    EXPECT_EQ(sim->requests().back().field(QStringLiteral("optType")), QStringLiteral("2"));
    EXPECT_EQ(form->tgOldInvoice->rowCount(), 1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from R_REALREG_HOUSESSUB where CUL_STARTNUM='00000002'")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select RRIRH_UNINVOICEPRICE from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0302'")).toString(),
              QStringLiteral("700000"));
}

// The buyer form never shows a house it could not read (or the names of its codes, or the lists
// to choose them from) as an empty one, nor a partial list of old invoices as the whole, and the
// old-invoice entry no empty list of codes: each says its failure with the cause, and a house not
// read keeps nothing.
TEST_F(RealBuyers, TheBuyerFormSaysAHouseOrItsOldInvoicesThatCannotBeRead) {
    // The form is held here, so the failed open lambdas and the check at the end can all reach it.
    std::unique_ptr<Tfm_RealReg_HousesDetail> form;
    const auto opened = [&] {
        dialogs.clear();
        form = detail(QStringLiteral("FW0302"));
        return dialogs.messages();
    };
    const qx::testing::FailedRead reads[] = {
        {QStringLiteral("house"), qx::testing::DatabaseFault::Locked, QStringLiteral("select * from R_REALREG_HOUSES t"),
         QStringLiteral("读取房屋信息失败！"), nullptr, opened},
        {QStringLiteral("names of its codes"), qx::testing::DatabaseFault::Locked,
         QStringLiteral("select DICTNAME from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTID"),
         QStringLiteral("读取房屋信息失败！"), nullptr, opened},
        {QStringLiteral("lists to choose from"), qx::testing::DatabaseFault::Locked,
         QStringLiteral("select DICTNAME from SYS_DICT_ENTRY where DICTTYPEID=:TYPE order by"),
         QStringLiteral("读取房屋信息失败！"), nullptr, opened},
        {QStringLiteral("codes of the old-invoice entry"), qx::testing::DatabaseFault::Locked,
         QStringLiteral("select DICTID from SYS_DICT_ENTRY where DICTTYPEID=:TYPE order by"),
         QStringLiteral("读取老系统发票代码失败！"), nullptr,
         [&] {
             dialogs.clear();
             Tfm_TmpValue entry(nullptr, trans.get(), nullptr);
             entry.HouseId = QStringLiteral("FW0302");
             entry.SetformInit();
             EXPECT_FALSE(entry.btn_SelAll->isEnabled());
             return dialogs.messages();
         }},
        {QStringLiteral("old invoices"), qx::testing::DatabaseFault::Locked,
         QStringLiteral("select * from R_REALREG_HOUSESSUB t"), QStringLiteral("读取老系统发票失败！"), nullptr,
         [&] {
             dialogs.clear();
             form = detail(QStringLiteral("FW0302"), QStringLiteral("1"));
             return dialogs.messages();
         }},
    };
    for (const qx::testing::FailedRead &r : reads) qx::testing::expectStopsWithCause(r);
    // The house not read: its edits are empty and nothing can be saved from them.
    form = nullptr;
    {
        // The house read is locked only while the form opens. Afterwards its edits are empty and
        // its save is disabled.
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("select * from R_REALREG_HOUSES t"));
        form = detail(QStringLiteral("FW0302"));
    }
    EXPECT_TRUE(form->edt_RRIRID->text().isEmpty());
    EXPECT_FALSE(form->btn_SelAll->isEnabled());
}
