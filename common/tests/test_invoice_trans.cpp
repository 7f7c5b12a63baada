// The invoice context, its checks against a settable clock, the issue pre-check and the operator's rights.
#include "test_invoice_fixture.h"

#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/testing/FailedReads.h"

#include <QLabel>

using namespace qx::common;

namespace {

const QString kKind = QStringLiteral("P1111");
const QString kCode = QStringLiteral("144001100001");
// Number text in the account's stored form. The issue cases compare it with the literal
// '00000101', which stands one past a 1..100 list.
QString num8(int n) { return T_InvoiceAccount::toNumberText(n); }

// Writes the rows the invoice context loads. It also reads back the lock status that checks write.
class InvoiceContext : public InvoiceFixture {
protected:
    // Deletes first, so exactly one lock row exists. In the tests, status "1" shows as locked and
    // "2" as not locked.
    void lockRow(const QString &status) {
        exec(QStringLiteral("delete from CN_LOCKINVOICE"));
        exec(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS, CNLI_LOCKDATE) "
                            "values ('2012-04-01 08:00:00', :S, '2012-05-31')"),
             {{QStringLiteral("S"), status}});
    }
    // The deadline date becomes the context's INVOICE_LIMMIT at 23:59:59. Calling this twice
    // leaves two approval rows, and that makes the load fail.
    void approval(const QString &deadline = QStringLiteral("2012-05-31")) {
        exec(QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID, RTP_NAME, RTP_IDENTIFYID, INVOICE_DOT, BTO_ID, BTO_NAME, "
                            "BUYERNAME, BUYERID, INVOICE_LIMMIT, CCLS_SUMTOTAL, INVOICE_DOTNAME) values ('T0000001', "
                            "'某公司', '440100000000001', '0001', '24401', '某分局', '张三', '110101199003071234', :D, "
                            "10000.5, '总部')"),
             {{QStringLiteral("D"), deadline}});
    }
    // Seeds one approval with a deadline of 2012-05-31. It adds one selling list S1 (numbers
    // 1..100, current 1) fully covered by stock V1. The last-issue stamp of 2012-05-01 09:00:00 is
    // what a clock set earlier is refused against.
    void seed() {
        lockRow(QStringLiteral("2"));
        approval();
        exec(QStringLiteral("insert into ZN_TRADETYPE values ('01', '服务业'), ('02', '建筑业')"));
        exec(QStringLiteral("insert into ZN_ITEMTYPE values ('0101', '咨询')"));
        exec(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE) values "
                            "('P1111', '01', '0101', '0')"));
        exec(QStringLiteral("insert into CN_CONFIRMLISTSUB values ('P1111', '1', 30, '服务业发票', '')"));
        sellList(QStringLiteral("S1"), kKind, kCode, num8(1), num8(100), num8(1));
        stock(QStringLiteral("V1"), kKind, kCode, num8(1), num8(100), 100);
        exec(QStringLiteral("update CN_SYSPARAM set CST_DATE='2012-05-01 09:00:00' where CST_NAME='CUL_FILECODE'"));
    }
    QString lockStatus() { return scalar(QStringLiteral("select CNLI_UNLOCKSTATUS from CN_LOCKINVOICE")).toString(); }
};

}  // namespace

// Shows that each load step fills its part of the context from the seeded rows.
TEST_F(InvoiceContext, LoadsEveryStep) {
    seed();
    TInvoiceTrans t(*dm);  // no lock pane: the load goes on without one
    ASSERT_EQ(t.LoadFromDB(), 1);
    ASSERT_TRUE(t.LockInvoice);
    EXPECT_EQ(t.LockInvoice->CUL_CURRENTUNLOCKDATE, QStringLiteral("2012-04-01 08:00:00"));
    EXPECT_EQ(t.RTP_ID, taxpayer());
    EXPECT_EQ(t.BTO_NAME, QStringLiteral("某分局"));
    EXPECT_EQ(t.INVOICE_DOTNAME, QStringLiteral("总部"));
    // The stored date 2012-05-31 is widened to the last second of that day.
    EXPECT_EQ(t.INVOICE_LIMMIT, QDateTime(QDate(2012, 5, 31), QTime(23, 59, 59)));
    // 10000.5 is held as 100005000 units, that is four decimal places.
    EXPECT_EQ(t.CCLS_SUMTOTAL.units, 100005000);
    EXPECT_EQ(t.TradeTypeList.size(), 2u);
    EXPECT_EQ(t.ItemTypeList.size(), 1u);
    EXPECT_EQ(t.InvoiceWriteList.size(), 1u);
    ASSERT_EQ(t.SubConfirmList.size(), 1u);
    EXPECT_EQ(t.SubConfirmList[0].CCLS_MONTHNUM, 30);
    ASSERT_EQ(t.CurInUseSellList.size(), 1u);
    EXPECT_EQ(t.CurInUseSellList[0].CNSL_CURRENTINVOICECODE, num8(1));
    // With no settings stored, the page limit is 200 and the money type is 0.
    EXPECT_EQ(t.Max_Page, 200);
    EXPECT_EQ(t.MoneyType, 0);

    // A refresh does not pile the lists up.
    ASSERT_EQ(t.PRefresh(), 1);
    EXPECT_EQ(t.TradeTypeList.size(), 2u);
    EXPECT_EQ(t.CurInUseSellList.size(), 1u);
}

// The label is attached before loading, and each load or refresh repaints it from the lock row.
TEST_F(InvoiceContext, LockPaneShowsTheLockState) {
    seed();
    QLabel pane;
    TInvoiceTrans t(inv());
    t.SetLockLabel(&pane);
    ASSERT_EQ(t.LoadFromDB(), 1);
    EXPECT_EQ(pane.text(), QStringLiteral("发票信息未锁定"));
    EXPECT_EQ(pane.palette().color(QPalette::WindowText), QColor(Qt::blue));

    // A change in the database reaches the pane only through the refresh.
    exec(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='1'"));
    ASSERT_EQ(t.PRefresh(), 1);
    EXPECT_EQ(pane.text(), QStringLiteral("发票信息已锁定"));
    EXPECT_EQ(pane.palette().color(QPalette::WindowText), QColor(Qt::red));

    // With no lock row, LockInvoice is empty and the pane still reads as not locked, in blue.
    exec(QStringLiteral("delete from CN_LOCKINVOICE"));
    ASSERT_EQ(t.PRefresh(), 1);
    EXPECT_FALSE(t.LockInvoice);
    EXPECT_EQ(pane.text(), QStringLiteral("发票信息未锁定"));
    EXPECT_EQ(pane.palette().color(QPalette::WindowText), QColor(Qt::blue));
}

// A second approval row makes the load return 0 and leaves every field as it was built.
TEST_F(InvoiceContext, TwoApprovalRowsStopTheLoad) {
    seed();
    approval();
    TInvoiceTrans t(inv());
    EXPECT_EQ(t.LoadFromDB(), 0);
    EXPECT_TRUE(t.RTP_ID.isEmpty());
    EXPECT_TRUE(t.CurInUseSellList.empty());
    EXPECT_TRUE(t.SubConfirmList.empty());
    EXPECT_EQ(t.MoneyType, 0);
    EXPECT_EQ(t.Max_Page, 0);  // the defaults come only with the settings step
    EXPECT_EQ(t.IfLockInvoiceMakeout_WBZL, 0);
}

// Settings are written through the common class and take effect only at the next load or refresh.
TEST_F(InvoiceContext, SettingsAreTrimmedDefaultedOrRefused) {
    seed();
    TInvoiceTrans t(inv());
    // The surrounding spaces are trimmed, so " 300 " reads as 300.
    EXPECT_TRUE(TInvoiceCommonClass::SetSystemSetInfo(QStringLiteral("MAX_PAGE"), QStringLiteral(" 300 ")));
    EXPECT_TRUE(TInvoiceCommonClass::SetSystemSetInfo(QStringLiteral("IfLockInvoiceMakeout_WBZL"), QStringLiteral("1")));
    ASSERT_EQ(t.LoadFromDB(), 1);
    EXPECT_EQ(t.Max_Page, 300);
    EXPECT_EQ(t.IfLockInvoiceMakeout_WBZL, 1);

    EXPECT_TRUE(TInvoiceCommonClass::SetSystemSetInfo(QStringLiteral("MONEYTYPE"), QStringLiteral("2")));
    // One unreadable value makes the refresh return -1. The settings are then taken as a whole or
    // not at all, which is why MONEYTYPE "2" is not applied either.
    EXPECT_TRUE(TInvoiceCommonClass::SetSystemSetInfo(QStringLiteral("MAX_PAGE"), QStringLiteral("abc")));
    EXPECT_EQ(t.PRefresh(), -1);
    EXPECT_EQ(t.Max_Page, 300);  // all three keep their values
    EXPECT_EQ(t.MoneyType, 0);

    // An empty page limit falls back to 200. Because this refresh succeeds, the money type 2
    // written earlier now applies.
    EXPECT_TRUE(TInvoiceCommonClass::SetSystemSetInfo(QStringLiteral("MAX_PAGE"), QString()));
    ASSERT_EQ(t.PRefresh(), 1);
    EXPECT_EQ(t.Max_Page, 200);
    EXPECT_EQ(t.MoneyType, 2);
}

TEST_F(InvoiceContext, PrevCheckAgainstTheClock) {
    struct Check {
        const char *name;
        bool lockRow;
        QString status;
        QDateTime now;
        bool allowed;
        QString message;
        QString statusAfter;
    };
    // Equal to the loaded deadline 2012-05-31 23:59:59, so it is the last allowed moment.
    const QDateTime lastMoment(QDate(2012, 5, 31), QTime(23, 59, 59, 0));
    // The lock message wins over the deadline. A refusal past the deadline also writes status "1".
    const std::vector<Check> checks = {
        {"not initialised", false, {}, lastMoment, false, QStringLiteral("尚未初始化，不能冲销！"), {}},
        {"locked", true, QStringLiteral("1"), lastMoment, false, QStringLiteral("客户端已锁定，不能冲销！"), QStringLiteral("1")},
        {"locked and past the deadline: the lock message", true, QStringLiteral("1"), lastMoment.addDays(3), false,
         QStringLiteral("客户端已锁定，不能冲销！"), QStringLiteral("1")},
        {"the last moment of the deadline day", true, QStringLiteral("2"), lastMoment, true, {}, QStringLiteral("2")},
        {"one millisecond later locks the client", true, QStringLiteral("2"), lastMoment.addMSecs(1), false,
         QStringLiteral("当前日期大于客户端上传时限，不能冲销！"), QStringLiteral("1")},
    };
    // Each case rebuilds the approval and lock rows and loads a fresh context. The clock is moved
    // only after the load.
    for (const Check &c : checks) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from CN_LOCKINVOICE"));
        exec(QStringLiteral("delete from CN_CONFIRMLIST"));
        approval();
        if (c.lockRow) lockRow(c.status);
        TInvoiceTrans t(inv());
        ASSERT_EQ(t.LoadFromDB(), 1);
        setNow(c.now);
        // Starts as "old" so the allowed cases show that the message is cleared to empty.
        QString message = QStringLiteral("old");
        EXPECT_EQ(t.prevCheck(QStringLiteral("冲销"), message), c.allowed);
        EXPECT_EQ(message, c.message);
        if (c.lockRow) {
            EXPECT_EQ(lockStatus(), c.statusAfter);
        }
    }

    // The context does not see its own lock until refreshed: the same answer again, then the lock.
    exec(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='2'"));
    TInvoiceTrans t(inv());
    ASSERT_EQ(t.LoadFromDB(), 1);
    QString message;
    // Both calls refuse on the deadline, although the first one already wrote the lock, because
    // the loaded LockInvoice still says not locked.
    EXPECT_FALSE(t.prevCheck(QStringLiteral("作废"), message));
    EXPECT_FALSE(t.prevCheck(QStringLiteral("作废"), message));
    EXPECT_EQ(message, QStringLiteral("当前日期大于客户端上传时限，不能作废！"));
    t.PRefresh();
    EXPECT_FALSE(t.prevCheck(QStringLiteral("作废"), message));
    EXPECT_EQ(message, QStringLiteral("客户端已锁定，不能作废！"));
}

// Walks the refusals in the order the seeded data reaches them, each changing one thing from the
// seed.
TEST_F(InvoiceContext, IssuePrevCheck) {
    struct Issue {
        const char *name;
        std::function<void()> arrange;
        QDateTime now;
        bool allowed;
        QString message;
    };
    // The fixture's own clock, inside the deadline and after the last issue at 2012-05-01 09:00.
    const QDateTime day(QDate(2012, 5, 10), QTime(10, 0));
    const QString noList = QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！");
    // Unlike prevCheck's messages, the issue deadline message carries no exclamation mark. Kind
    // P7111 and sell type '7' are each refused with a pointer to another function.
    const std::vector<Issue> cases = {
        {"all in order", [] {}, day, true, {}},
        {"not initialised", [this] { exec(QStringLiteral("delete from CN_LOCKINVOICE")); }, day, false,
         QStringLiteral("尚未初始化，不能开票！")},
        {"locked", [this] { lockRow(QStringLiteral("1")); }, day, false,
         QStringLiteral("客户端已锁定，不能开票！")},
        {"past the upload deadline", [] {}, QDateTime(QDate(2012, 6, 1), QTime(0, 0)), false,
         QStringLiteral("当前日期大于客户端上传时限，不能开票")},
        {"clock earlier than the last issue", [] {}, QDateTime(QDate(2012, 5, 1), QTime(8, 59)), false,
         QStringLiteral("开票时间小于上次开票时间")},
        {"no selling list in use", [this] { exec(QStringLiteral("delete from CN_SELLLIST")); }, day,
         false, noList},
        {"hand-written service invoices",
         [this] { exec(QStringLiteral("update CN_SELLLIST set ZBI_INVOICECODE='P7111'")); }, day, false,
         QStringLiteral("当前启用号段是\"服务（百元）发票\",请使用\"手工发票录入\"功能开具发票！")},
        {"real-estate network invoices",
         [this] { exec(QStringLiteral("update CN_SELLLIST set CSEL_SELLTYPE='7'")); }, day, false,
         QStringLiteral("当前启用号段是\"销售不动产网络发票\",请使用\"网络发票开具\"功能开具发票！")},
        {"current number outside the list",
         [this] { exec(QStringLiteral("update CN_SELLLIST set CNSL_CURRENTINVOICECODE='00000101'")); },
         day, false, QStringLiteral("当前发票号码不在号段内，请在发票资源管理中重新设置！")},
        {"stock of the list used up", [this] { exec(QStringLiteral("delete from CN_STOREBOOK")); }, day,
         false, noList},
        {"the next list has no stock at its number",
         [this] {
             // S1 loses its stock. The new S2 list's current number 10 lies past its only stock
             // range 1..5, so the resources count as used up rather than absent.
             exec(QStringLiteral("delete from CN_STOREBOOK"));
             sellList(QStringLiteral("S2"), kKind, QStringLiteral("144001100002"), num8(1), num8(50), num8(10));
             stock(QStringLiteral("V2"), kKind, QStringLiteral("144001100002"), num8(1), num8(5), 5, 2);
         },
         day, false, QStringLiteral("发票资源已用完，不能开票")},
    };
    for (const Issue &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every seeded table so each case starts from seed() alone plus its own change.
        for (const char *table : {"CN_LOCKINVOICE", "CN_CONFIRMLIST", "ZN_TRADETYPE", "ZN_ITEMTYPE", "CN_INVOICEWRITE",
                                  "CN_CONFIRMLISTSUB", "CN_SELLLIST", "CN_STOREBOOK"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        seed();
        c.arrange();
        setNow(c.now);
        TInvoiceTrans t(inv());
        t.LoadFromDB();
        QString message = QStringLiteral("old");
        EXPECT_EQ(invoiceIssuePrevCheck(t, message), c.allowed);
        EXPECT_EQ(message, c.message);
    }
    // The list whose stock ran out is marked used up.
    EXPECT_EQ(scalar(QStringLiteral("select CNSL_USESIGN from CN_SELLLIST where CNSL_VOUCHERNUM='S1'")).toString(),
              QStringLiteral("3"));
}

// A failing statement is reported as a database error with its cause, not as a refusal about
// numbers.
TEST_F(InvoiceContext, IssuePrevCheckSaysADatabaseFailureIsOne) {
    seed();
    TInvoiceTrans t(inv());
    t.LoadFromDB();
    QString message;
    ASSERT_TRUE(invoiceIssuePrevCheck(t, message)) << message.toStdString();
    // The first check passed, so only the dropped table makes the second one fail.
    exec(QStringLiteral("drop table CN_STOREBOOK"));
    EXPECT_FALSE(invoiceIssuePrevCheck(t, message));
    EXPECT_EQ(message, QStringLiteral("数据库异常错误！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）"));
}

TEST_F(InvoiceContext, IssuePrevCheckMovesTheListOnAndLocksPastTheDeadline) {
    seed();
    exec(QStringLiteral("delete from CN_STOREBOOK"));
    // Stock starts at 5 while S1's current number is 1. A passing check moves the context's
    // current number up to 5.
    stock(QStringLiteral("V5"), kKind, kCode, num8(5), num8(100), 96);
    TInvoiceTrans t(inv());
    t.LoadFromDB();
    QString message;
    EXPECT_TRUE(invoiceIssuePrevCheck(t, message)) << message.toStdString();
    EXPECT_EQ(t.CurInUseSellList.at(0).CNSL_CURRENTINVOICECODE, num8(5));

    // The day after the deadline: the refusal also records status "1" in the database.
    setNow(QDateTime(QDate(2012, 6, 1), QTime(0, 0)));
    EXPECT_FALSE(invoiceIssuePrevCheck(t, message));
    EXPECT_EQ(lockStatus(), QStringLiteral("1"));
}

// Past the deadline the checks refuse; a lock the database does not take is said with its cause
// after the refusal, never dropped, and the next check takes it.
TEST_F(InvoiceContext, ALockPastTheDeadlineThatCannotBeRecordedIsSaid) {
    using qx::testing::DatabaseFault;
    // The issue check and the void check must behave alike when recording the lock fails.
    const struct {
        const char *name;
        std::function<bool(TInvoiceTrans &, QString &)> check;
        QString refusal;
    } checks[] = {
        {"issue", [](TInvoiceTrans &t, QString &m) { return invoiceIssuePrevCheck(t, m); },
         QStringLiteral("当前日期大于客户端上传时限，不能开票")},
        {"void", [](TInvoiceTrans &t, QString &m) { return t.prevCheck(QStringLiteral("作废"), m); },
         QStringLiteral("当前日期大于客户端上传时限，不能作废！")},
    };
    // One fault makes the status update fail on a full disk. The other makes the lock-row read
    // fail as locked. Each is matched by its statement's text.
    const struct {
        DatabaseFault::Kind kind;
        const char *statement;
    } faults[] = {{DatabaseFault::DiskFull, "update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS"},
                  {DatabaseFault::Locked, "select CUL_CURRENTUNLOCKDATE from CN_LOCKINVOICE order by"}};
    // Seeded once. Each iteration only resets the lock row, which the previous iteration left at
    // "1".
    seed();
    for (const auto &c : checks)
        for (const auto &f : faults) {
            SCOPED_TRACE(std::string(c.name) + " / " + f.statement);
            lockRow(QStringLiteral("2"));
            TInvoiceTrans t(inv());
            t.LoadFromDB();
            setNow(QDateTime(QDate(2012, 6, 1), QTime(0, 0)));
            QString message;
            {
                // The fault lasts only for this block and fires exactly once. The retry after the
                // block runs without it.
                const DatabaseFault fault(f.kind, QString::fromLatin1(f.statement));
                EXPECT_FALSE(c.check(t, message));
                EXPECT_EQ(fault.hits(), 1);
            }
            // The unsaved lock is appended to the refusal with its cause, and the status stays
            // "2".
            EXPECT_EQ(message, c.refusal + QStringLiteral("\n客户端锁定状态未能保存！\n原因：") +
                                   qx::testing::causeText(f.kind));
            EXPECT_EQ(lockStatus(), QStringLiteral("2"));
            // The same check again now records the lock and gives the bare refusal.
            EXPECT_FALSE(c.check(t, message));
            EXPECT_EQ(message, c.refusal);
            EXPECT_EQ(lockStatus(), QStringLiteral("1"));
        }
}

TEST_F(InvoiceContext, OperatorRights) {
    // Operator 001's password is stored hashed. Operator 002 has an empty password and no grants.
    exec(QStringLiteral("insert into U_USER (U_USERID, U_USERNAME, U_PASSWD, U_USERTYPE, U_USERSTATUS) values "
                        "('001', '李四', :P, '1', '0'), ('002', '王五', '', '1', '0')"),
         {{QStringLiteral("P"), hashOperatorPassword(QStringLiteral("Secret1"))}});
    // Grant 999 has no menu item, so it is dropped from MENU.
    exec(QStringLiteral("insert into U_RIGHT (U_USERID, U_MENUID) values ('001', '003'), ('001', '012'), ('001', '999')"));

    TUserRight right;
    ASSERT_TRUE(right.GetUserRightFromDB(inv(), QStringLiteral("001")));
    EXPECT_EQ(right.USERNAME, QStringLiteral("李四"));
    EXPECT_EQ(right.USERTYPE, QStringLiteral("1"));
    ASSERT_EQ(right.MENU.size(), 2u);  // a grant without a menu item is not listed
    EXPECT_EQ(right.MENU[0].U_MENUNAME, QStringLiteral("发票开具(&K)"));
    EXPECT_TRUE(right.IfHaveRight(QStringLiteral("012")));
    EXPECT_FALSE(right.IfHaveRight(QStringLiteral("015")));
    // The password comparison is case sensitive, and the stored text is not the plain password.
    EXPECT_TRUE(right.CheckPassword(QStringLiteral("Secret1")));
    EXPECT_FALSE(right.CheckPassword(QStringLiteral("secret1")));
    EXPECT_NE(right.PASSWORD, QStringLiteral("Secret1"));

    // An operator without grants still loads, with an empty MENU.
    ASSERT_TRUE(right.GetUserRightFromDB(inv(), QStringLiteral("002")));
    EXPECT_TRUE(right.MENU.empty());
    // The quotes are read as part of the id value, so no row matches and the read fails.
    EXPECT_FALSE(right.GetUserRightFromDB(inv(), QStringLiteral("' or '1'='1")));
}

// An operator whose row is not read (none there, or a read the database refuses) stands as an
// ordinary operator without any right: nothing of the administrator read before him stays.
TEST_F(InvoiceContext, AnOperatorNotReadKeepsNothingOfTheOneBefore) {
    // The administrator (type "0") with two grants is read first in every case, to show that
    // nothing of him carries over.
    exec(QStringLiteral("insert into U_USER (U_USERID, U_USERNAME, U_PASSWD, U_USERTYPE, U_USERSTATUS) values "
                        "('009', '管理员', :P, '0', '0'), ('001', '李四', '', '1', '0')"),
         {{QStringLiteral("P"), hashOperatorPassword(QStringLiteral("Secret1"))}});
    exec(QStringLiteral("insert into U_RIGHT (U_USERID, U_MENUID) values ('009', '003'), ('009', '012')"));
    struct Case {
        const char *what;
        QString id, refusedRead;
    };
    // An empty refusedRead means no fault is set and the id has no row. The others make the rights
    // read or the user read fail as locked.
    const Case cases[] = {
        {"no row", QStringLiteral("077"), QString()},
        {"the rights refused", QStringLiteral("001"), QStringLiteral("from U_RIGHT")},
        {"the row refused", QStringLiteral("001"), QStringLiteral("from U_USER")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TUserRight right;
        // Each case reuses one TUserRight, first filled as the administrator.
        ASSERT_TRUE(right.GetUserRightFromDB(inv(), QStringLiteral("009")));
        ASSERT_EQ(right.USERTYPE, QStringLiteral("0"));
        if (c.refusedRead.isEmpty()) {
            EXPECT_FALSE(right.GetUserRightFromDB(inv(), c.id));
        } else {
            // A refused read throws qx::db::Error instead of returning false. The fault may fire
            // more than once.
            const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, c.refusedRead);
            EXPECT_THROW((void)right.GetUserRightFromDB(inv(), c.id), qx::db::Error);
            EXPECT_GE(locked.hits(), 1);
        }
        // Whatever failed, the object keeps only the asked id, user type "1", and empty name,
        // password and menu.
        EXPECT_EQ(right.USERID, c.id);
        EXPECT_EQ(right.USERNAME, QString());
        EXPECT_EQ(right.USERTYPE, QStringLiteral("1"));
        EXPECT_EQ(right.PASSWORD, QString());
        EXPECT_TRUE(right.MENU.empty());
    }
}
