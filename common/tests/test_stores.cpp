// The stores on their own: no form, only a connection.
#include "CommonFixture.h"
#include "test_invoice_fixture.h"

#include "qx/common/InvoiceClientStore.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/UserStore.h"

using namespace qx::common;

namespace {

using Users = CommonFixture;

// Writes <null> for a NULL name, so a NULL user name shows up in the comparison instead of passing
// as an empty string.
QStringList names(const std::vector<UserRec> &users) {
    QStringList out;
    for (const UserRec &u : users) out << u.U_USERNAME.value_or(QStringLiteral("<null>"));
    return out;
}

}  // namespace

TEST_F(Users, ManagedUsersRoundTripAndKeepNullsApart) {
    UserStore store(con());
    // The taxpayer's own user (no type) is not one of the managed users.
    exec(QStringLiteral("insert into U_USERS (U_USERNAME, RTP_ID) values ('admin', '3702')"));
    store.add({QStringLiteral("li"), QStringLiteral("3702"), QStringLiteral("Li"), QStringLiteral("--"),
               QStringLiteral("li@x"), QStringLiteral("")});
    // A managed user written by an older program, with NULL columns.
    exec(QStringLiteral("insert into U_USERS (U_USERNAME, U_USERTYPE) values ('old', '1')"));

    std::vector<UserRec> users = store.managedUsers();
    ASSERT_EQ(names(users), (QStringList{QStringLiteral("li"), QStringLiteral("old")}));
    // Users come back by ascending U_USERID. 'li' was inserted before 'old', so it has the lower
    // id.
    EXPECT_LT(users[0].U_USERID, users[1].U_USERID);
    EXPECT_EQ(users[0].U_NAME.value_or(QString()), QStringLiteral("Li"));
    ASSERT_TRUE(users[0].U_DEPARTMENT.has_value());  // entered empty: a value, not NULL
    EXPECT_TRUE(users[0].U_DEPARTMENT->isEmpty());
    EXPECT_FALSE(users[1].U_NAME.has_value());
    EXPECT_FALSE(users[1].U_USERSTATUS.has_value());
    // add stores type '1', the same type as the row written directly, which is why both count as
    // managed.
    EXPECT_EQ(scalar(QStringLiteral("select U_USERTYPE from U_USERS where U_USERNAME='li'")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(store.managedUserNames(), (QStringList{QStringLiteral("li"), QStringLiteral("old")}));

    // Names compare as the column does (without case), across every type of user.
    EXPECT_TRUE(store.nameTaken(QStringLiteral("LI")));
    EXPECT_TRUE(store.nameTaken(QStringLiteral("Admin")));
    // The second argument leaves out that user id, so a user being edited may keep its own name.
    // Another user's name still counts as taken.
    EXPECT_FALSE(store.nameTaken(QStringLiteral("li"), users[0].U_USERID));
    EXPECT_TRUE(store.nameTaken(QStringLiteral("old"), users[0].U_USERID));

    // change replaces the name and taxpayer of 'old', so it is now listed as 'wang' under 3703.
    store.change(users[1].U_USERID, {QStringLiteral("wang"), QStringLiteral("3703"), QStringLiteral("Wang"),
                                     QStringLiteral("1"), QStringLiteral("w@x"), QStringLiteral("D")});
    // setStatus writes both the status '1' and the password 'reset'.
    store.setStatus(users[1].U_USERID, QStringLiteral("1"), QStringLiteral("reset"));
    users = store.managedUsers();
    ASSERT_EQ(names(users), (QStringList{QStringLiteral("li"), QStringLiteral("wang")}));
    EXPECT_EQ(users[1].RTP_ID.value_or(QString()), QStringLiteral("3703"));
    EXPECT_EQ(users[1].U_USERSTATUS.value_or(QString()), QStringLiteral("1"));
    // The password is stored hashed; it is checked by taxpayer and user name.
    const QString reset = scalar(QStringLiteral("select U_PASSWD from U_USERS where U_USERNAME='wang'")).toString();
    EXPECT_TRUE(isOperatorPasswordHash(reset));
    EXPECT_TRUE(store.passwordMatches(QStringLiteral("3703"), QStringLiteral("wang"), QStringLiteral("reset")));
    // Giving the stored hash as the password fails, so only the plain text matches.
    EXPECT_FALSE(store.passwordMatches(QStringLiteral("3703"), QStringLiteral("wang"), reset));
    // The same name and password under another taxpayer, 3704, does not match.
    EXPECT_FALSE(store.passwordMatches(QStringLiteral("3704"), QStringLiteral("wang"), QStringLiteral("reset")));

    store.remove(users[0].U_USERID);
    EXPECT_EQ(names(store.managedUsers()), QStringList{QStringLiteral("wang")});
    // remove deletes only 'li'. 'admin' and 'wang' remain, making two rows.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from U_USERS")).toInt(), 2);
}

TEST_F(Users, ADatabaseWithoutTheTableRaises) {
    exec(QStringLiteral("drop table U_USERS"));
    UserStore store(con());
    // With the table gone, reads and writes both raise qx::db::Error instead of returning an empty
    // list.
    EXPECT_THROW(store.managedUsers(), qx::db::Error);
    EXPECT_THROW(store.add(UserEntry{}), qx::db::Error);
}

using ClientStore = InvoiceFixture;

TEST_F(ClientStore, ApprovalIsReadOnlyWhenItIsTheOnlyRowWithAnExactAmount) {
    InvoiceClientStore store(inv());
    // An empty CN_CONFIRMLIST gives no approval.
    EXPECT_FALSE(store.approval().has_value());
    // An amount that went through a floating value, and NULL texts.
    exec(QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID, RTP_NAME, INVOICE_LIMMIT, CCLS_SUMTOTAL) "
                        "values ('T1', NULL, '2012-06-30', 99999.99)"));
    std::optional<TConfirmRec> r = store.approval();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->RTP_ID, QStringLiteral("T1"));
    EXPECT_TRUE(r->RTP_NAME.isEmpty());
    EXPECT_EQ(r->INVOICE_LIMMIT, QStringLiteral("2012-06-30"));
    // Amounts are held as whole units, 10,000 per unit: 99999.99 gives 999999900, 250 gives
    // 2500000, and NULL gives 0.
    EXPECT_EQ(r->CCLS_SUMTOTAL.units, 999999900);
    exec(QStringLiteral("update CN_CONFIRMLIST set CCLS_SUMTOTAL=250"));
    EXPECT_EQ(store.approval()->CCLS_SUMTOTAL.units, 2500000);
    exec(QStringLiteral("update CN_CONFIRMLIST set CCLS_SUMTOTAL=NULL"));
    EXPECT_EQ(store.approval()->CCLS_SUMTOTAL.units, 0);
    // A second row, even with every other column NULL, leaves no approval.
    exec(QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID) values ('T2')"));
    EXPECT_FALSE(store.approval().has_value());
}

TEST_F(ClientStore, LockAndSellListsInUse) {
    InvoiceClientStore store(inv());
    // An empty CN_LOCKINVOICE gives no lock.
    EXPECT_FALSE(store.lock().has_value());
    exec(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS) "
                        "values ('2012-05-01', '0')"));
    exec(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS) "
                        "values ('2012-04-01', '1')"));
    ASSERT_TRUE(store.lock().has_value());
    // lock takes the first row stored, not the latest date or any chosen status.
    EXPECT_EQ(store.lock()->CUL_CURRENTUNLOCKDATE, QStringLiteral("2012-05-01"));  // the first row stored
    EXPECT_EQ(store.lock()->CNLI_UNLOCKSTATUS, QStringLiteral("0"));

    EXPECT_TRUE(store.sellListsInUse().empty());
    sellList(QStringLiteral("V2"), QStringLiteral("P1"), QStringLiteral("237001"), QStringLiteral("00000101"),
             QStringLiteral("00000200"), QStringLiteral("00000150"));
    sellList(QStringLiteral("V9"), QStringLiteral("P1"), QStringLiteral("237001"), QStringLiteral("00000201"),
             QStringLiteral("00000300"), QStringLiteral("00000201"), QStringLiteral("1"));  // not in use
    // A record comes back only while exactly one sell list is in use. Once 'V1' is added below,
    // there are two and it returns none.
    std::optional<TTInvoiceRec> only = store.onlySellListInUse();
    ASSERT_TRUE(only.has_value());
    EXPECT_EQ(only->CNSL_VOUCHERNUM, QStringLiteral("V2"));
    EXPECT_EQ(only->CNSL_CURRENTINVOICECODE, QStringLiteral("00000150"));
    EXPECT_EQ(only->CNSL_USESIGN, 2);  // stored as text, read as a number
    EXPECT_TRUE(only->CSEL_SELLTYPE.isEmpty());  // NULL

    sellList(QStringLiteral("V1"), QStringLiteral("P7"), QStringLiteral("237002"), QStringLiteral("00000001"),
             QStringLiteral("00000050"), QStringLiteral("00000001"), QStringLiteral("2"), QStringLiteral("7"));
    const std::vector<TTInvoiceRec> inUse = store.sellListsInUse();
    ASSERT_EQ(inUse.size(), 2u);
    EXPECT_EQ(inUse[0].CNSL_VOUCHERNUM, QStringLiteral("V2"));  // in the order stored
    EXPECT_EQ(inUse[1].CSEL_SELLTYPE, QStringLiteral("7"));
    EXPECT_FALSE(store.onlySellListInUse().has_value());

    exec(QStringLiteral("drop table CN_SELLLIST"));
    // With CN_SELLLIST dropped, the query raises qx::db::Error instead of reporting no lists.
    EXPECT_THROW(store.sellListsInUse(), qx::db::Error);
}
