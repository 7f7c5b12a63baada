// Operators, their rights and the password change: the forms driven through their handlers, the
// rows they leave in the invoice and main databases, and the change at the bureau's simulator.
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/testing/Support.h"
#include "qx/common/ExchangeReport.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/ConvertError.h"
#include "qx/invoice/Operators.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Picks.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace qx::invoice;
using qx::common::hashOperatorPassword;
using qx::common::isOperatorPasswordHash;
using qx::common::verifyOperatorPassword;

namespace {

// Runs the step with the statement named (none: nothing refused) refused as locked, and expects
// the step to have met the refusal.
void withStatementLocked(const char *statement, const std::function<void()> &step) {
    std::unique_ptr<qx::testing::DatabaseFault> fault;
    if (statement)
        fault = std::make_unique<qx::testing::DatabaseFault>(qx::testing::DatabaseFault::Locked,
                                                             QString::fromLatin1(statement));
    step();
    if (fault) {
        EXPECT_GT(fault->hits(), 0);
    }
}

class OperatorsTest : public qx::testing::ClientFixture {
protected:
    static QString taxpayer() { return QStringLiteral("T0000001"); }

    OperatorsTest()
        : ClientFixture(qx::testing::ClientSetup()
                            .withCertificates()
                            .withInvoiceDb(taxpayer())
                            .at(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0)))
                            .statementsOn(qx::testing::Database::Invoice)) {}

    void SetUp() override {
        ClientFixture::SetUp();
        trans = std::make_unique<qx::common::TInvoiceTrans>(inv());
        trans->RTP_ID = taxpayer();
        trans->RTP_NAME = QStringLiteral("示例商贸");
        exec(QStringLiteral("update U_USER set RTP_ID=:R where U_USERID='admin'"), {{QStringLiteral("R"), taxpayer()}});
    }
    void TearDown() override {
        trans.reset();
        ClientFixture::TearDown();
    }

    void addUser(const QString &id, const QString &type, const QString &password) {
        insert(QStringLiteral("U_USER"),
               {QStringLiteral("U_USERID"), QStringLiteral("U_USERNAME"), QStringLiteral("U_PASSWD"), QStringLiteral("U_USERTYPE"),
                QStringLiteral("U_USERSTATUS"), QStringLiteral("RTP_ID")},
               {{id, QStringLiteral("用户") + id, password, type, QStringLiteral("0"), taxpayer()}});
    }
    QString stored(const QString &id) {
        return scalar(QStringLiteral("select U_PASSWD from U_USER where U_USERID=:I"), {{QStringLiteral("I"), id}}).toString();
    }
    QStringList grantsOf(const QString &id) { return OperatorStore(inv()).grants(id); }
    static int rowOf(QTableWidget *grid, const QString &text) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == text) return r;
        return -1;
    }
    // Adds an operator through the form; answers his id.
    QString addThroughForm(TFrm_InvMana_CZYWH &form, const QString &name, const QString &password) {
        form.RzBitBtn4Click();
        const QString id = form.Edt_unam->text();
        form.Edt_nam->setText(name);
        form.edt_PASS->setText(password);
        form.edt_PASSAGAIN->setText(password);
        form.RzBitBtn5Click();
        return id;
    }
    void grant(const QString &id, const QStringList &codes) {
        TFrm_InvMana_QXGL rights(nullptr, trans.get(), &user);
        for (int r = 0; r < rights.DBGrid1->rowCount(); ++r) {
            rights.DBGrid1->setCurrentCell(r, 0);
            if (rights.currentUserId() == id) break;
        }
        ASSERT_EQ(rights.currentUserId(), id);
        rights.DBGrid1CellClick();
        rights.RzBitBtn2Click();
        for (const QString &c : codes) rights.CList_Menu->item(rights.menuCodes.indexOf(c))->setCheckState(Qt::Checked);
        rights.RzBitBtn3Click();
    }

    std::unique_ptr<qx::common::TInvoiceTrans> trans;
    qx::common::TUserRight user;
};

TEST_F(OperatorsTest, AddChangeAndDeleteAnOperator) {
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    form.FormShow();
    EXPECT_EQ(form.DBGrid2->rowCount(), 1);  // the administrator
    EXPECT_EQ(form.DBGrid2->item(0, 6)->text(), QStringLiteral("系统管理员"));

    // The password is kept with its blanks, hashed; the form is ready for the next operator.
    EXPECT_EQ(addThroughForm(form, QStringLiteral("张三"), QStringLiteral(" pw'1 ")), QStringLiteral("001"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("添加成功！")});
    EXPECT_FALSE(form.Pal_Add->isHidden());
    EXPECT_EQ(form.Edt_unam->text(), QStringLiteral("002"));
    form.RzBitBtn6Click();
    EXPECT_TRUE(isOperatorPasswordHash(stored(QStringLiteral("001"))));
    EXPECT_TRUE(verifyOperatorPassword(stored(QStringLiteral("001")), QStringLiteral(" pw'1 ")));
    EXPECT_EQ(scalar(QStringLiteral("select U_USERTYPE||U_USERSTATUS||U_MOBIL||U_DEPARTMENT from U_USER where U_USERID='001'"))
                  .toString(),
              QStringLiteral("10--示例商贸"));

    // A change shows no stored hash; left untouched, the password stays as it was.
    const QString before = stored(QStringLiteral("001"));
    form.DBGrid2->setCurrentCell(rowOf(form.DBGrid2, QStringLiteral("001")), 0);
    form.RzBitBtn8Click();
    EXPECT_FALSE(form.DBGrid2->isEnabled());
    EXPECT_NE(form.edt_PASS->text(), before);
    form.Edt_tel->setText(QStringLiteral("13800000000"));
    dialogs.clear();
    form.RzBitBtn5Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("修改成功！")});
    EXPECT_EQ(stored(QStringLiteral("001")), before);
    EXPECT_TRUE(form.DBGrid2->isEnabled());
    // A typed one replaces it.
    form.RzBitBtn8Click();
    form.edt_PASS->setText(QStringLiteral("neu2"));
    form.edt_PASSAGAIN->setText(QStringLiteral("neu2"));
    form.RzBitBtn5Click();
    EXPECT_TRUE(verifyOperatorPassword(stored(QStringLiteral("001")), QStringLiteral("neu2")));

    // Deleted with his grants: the next operator takes the id "001" and none of the rights.
    grant(QStringLiteral("001"), {QStringLiteral("003")});
    EXPECT_EQ(grantsOf(QStringLiteral("001")), QStringList{QStringLiteral("003")});
    form.RzPageControl1Change();
    form.DBGrid2->setCurrentCell(rowOf(form.DBGrid2, QStringLiteral("001")), 0);
    dialogs.queueButton(qx::ui::Yes);
    form.RzBitBtn7Click();
    EXPECT_EQ(count(QStringLiteral("U_USER")), 1);
    EXPECT_TRUE(grantsOf(QStringLiteral("001")).isEmpty());
    EXPECT_EQ(addThroughForm(form, QStringLiteral("李四"), QStringLiteral("x")), QStringLiteral("001"));
    EXPECT_TRUE(grantsOf(QStringLiteral("001")).isEmpty());
}

// The new operator typed with the keys alone: Return in the name and the password moves on to the
// next box, and Return in the repeated password presses 确定; where the panel is closed Return
// presses nothing.
TEST_F(OperatorsTest, ReturnInTheRepeatedPasswordPressesConfirm) {
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    QTest::keyClick(form.DBGrid2, Qt::Key_Return);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("U_USER")), 1);

    form.RzBitBtn4Click();
    form.Edt_nam->setFocus();
    QTest::keyClicks(form.Edt_nam, "wang");
    QTest::keyClick(form.Edt_nam, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form.edt_PASS);
    QTest::keyClicks(form.edt_PASS, "pw1");
    QTest::keyClick(form.edt_PASS, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form.edt_PASSAGAIN);
    QTest::keyClicks(form.edt_PASSAGAIN, "pw1");
    QTest::keyClick(form.edt_PASSAGAIN, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("添加成功！")});
    EXPECT_TRUE(verifyOperatorPassword(stored(QStringLiteral("001")), QStringLiteral("pw1")));
    EXPECT_EQ(count(QStringLiteral("U_USER")), 2);
    form.RzBitBtn6Click();
    form.close();
}

TEST_F(OperatorsTest, ConfirmRefusesIncompleteInput) {
    struct Case {
        const char *name, *pass, *again, *message;
    };
    const Case cases[] = {
        {" ", "a", "a", "用户姓名不能为空！"},
        {"王", "  ", "  ", "用户密码不能为空！"},
        {"王", "a", "", "再次输入密码不能为空！"},
        {"王", "a ", "a", "两次输入的密码不一致！"},
    };
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    form.FormShow();
    form.RzBitBtn4Click();
    for (const Case &c : cases) {
        dialogs.clear();
        form.Edt_nam->setText(QString::fromUtf8(c.name));
        form.edt_PASS->setText(QString::fromUtf8(c.pass));
        form.edt_PASSAGAIN->setText(QString::fromUtf8(c.again));
        form.RzBitBtn5Click();
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.message;
    }
    EXPECT_EQ(count(QStringLiteral("U_USER")), 1);
}

TEST_F(OperatorsTest, AdministratorAndNetworkOperatorsAreNotKeptHere) {
    addUser(QStringLiteral("B0001"), QStringLiteral("2"), hashOperatorPassword(QStringLiteral("123456")));
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    form.FormShow();
    const struct {
        const char *id, *kind;
    } users[] = {{"admin", "系统管理员"}, {"B0001", "网络开票操作员"}};
    for (const auto &u : users) {
        form.DBGrid2->setCurrentCell(rowOf(form.DBGrid2, QString::fromUtf8(u.id)), 0);
        dialogs.clear();
        form.RzBitBtn8Click();
        form.RzBitBtn7Click();
        form.RzBitBtn9Click();
        const QString kind = QString::fromUtf8(u.kind);
        // Refused before any question.
        EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("该用户是%1，不允许修改！").arg(kind),
                                                   QStringLiteral("该用户是%1，不允许删除！").arg(kind),
                                                   QStringLiteral("该用户是%1，不允许注销！").arg(kind)}));
    }
    EXPECT_EQ(count(QStringLiteral("U_USER")), 2);
    // The next id leaves both kinds out.
    EXPECT_EQ(form.GetPrimKey(), QStringLiteral("001"));
}

TEST_F(OperatorsTest, AnOperatorWhoIssuedIsKeptButCanBeCancelled) {
    addUser(QStringLiteral("001"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("a")));
    addUser(QStringLiteral("002"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("a")));
    addUser(QStringLiteral("003"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("a")));
    exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, CUL_INVOICEUSER) values ('1', '001')"));
    // The deduction invoice's operator is CUL_OTPID; its CUL_INVOICEUSER names the issuer of the
    // deducted invoice, who is no operator of ours.
    exec(QStringLiteral("insert into CN_UPINVOICEINFODK (CULD_FILECODE, CUL_OTPID, CUL_INVOICEUSER) values ('1', '002', '003')"));
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    EXPECT_TRUE(form.IsUserUsed(QStringLiteral("001")));
    EXPECT_TRUE(form.IsUserUsed(QStringLiteral("002")));
    EXPECT_FALSE(form.IsUserUsed(QStringLiteral("003")));

    form.FormShow();
    form.DBGrid2->setCurrentCell(rowOf(form.DBGrid2, QStringLiteral("001")), 0);
    dialogs.queueButton(qx::ui::Yes);
    form.RzBitBtn7Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("该用户已开票，不允许删除！"));
    EXPECT_EQ(count(QStringLiteral("U_USER")), 4);

    // Whether an operator issued cannot be told while it cannot be read: neither "已开票" nor a
    // deletion, but the failure and its cause.
    const qx::testing::FailedRead unread{
        QStringLiteral("operator's invoices unread"), qx::testing::DatabaseFault::Locked,
        QStringLiteral("CUL_INVOICEUSER=:ID"), QStringLiteral("删除用户失败！"),
        [&] { return QStringList{QString::number(count(QStringLiteral("U_USER")))}; },
        [&] {
            dialogs.clear();
            form.DBGrid2->setCurrentCell(rowOf(form.DBGrid2, QStringLiteral("003")), 0);
            dialogs.queueButton(qx::ui::Yes);
            form.RzBitBtn7Click();
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);

    form.DBGrid2->setCurrentCell(rowOf(form.DBGrid2, QStringLiteral("001")), 0);
    form.DBGrid2CellClick();
    EXPECT_EQ(form.RzBitBtn9->text(), QStringLiteral("注销"));
    dialogs.queueButton(qx::ui::Yes);
    form.RzBitBtn9Click();
    EXPECT_EQ(scalar(QStringLiteral("select U_USERSTATUS from U_USER where U_USERID='001'")).toString(), QStringLiteral("1"));
    EXPECT_EQ(form.RzBitBtn9->text(), QStringLiteral("恢复"));
    EXPECT_EQ(form.DBGrid2->item(form.DBGrid2->currentRow(), 7)->text(), QStringLiteral("注销"));
    dialogs.queueButton(qx::ui::Yes);
    form.RzBitBtn9Click();
    EXPECT_EQ(scalar(QStringLiteral("select U_USERSTATUS from U_USER where U_USERID='001'")).toString(), QStringLiteral("0"));
}

// Whatever makes another operator current while the list is browsed (here the program, as the keys
// do) shows what may be done to him: 注销 for an operator in service, 恢复 for a cancelled one.
TEST_F(OperatorsTest, TheCancelButtonFollowsTheOperatorMadeCurrent) {
    addUser(QStringLiteral("001"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("a")));
    addUser(QStringLiteral("002"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("a")));
    exec(QStringLiteral("update U_USER set U_USERSTATUS='1' where U_USERID='002'"));
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    form.FormShow();
    for (const auto &[id, text] : {std::pair{"001", "注销"}, std::pair{"002", "恢复"}, std::pair{"001", "注销"}}) {
        form.DBGrid2->setCurrentCell(rowOf(form.DBGrid2, QString::fromUtf8(id)), 0);
        EXPECT_EQ(form.RzBitBtn9->text(), QString::fromUtf8(text)) << id;
        EXPECT_TRUE(form.RzBitBtn9->isEnabled()) << id;
    }
}

// With no operator listed (none stored, or the list could not be read) only 增加 is offered: the
// buttons that act on a row stay off, also after an add was begun and cancelled.
TEST_F(OperatorsTest, NoOperatorListedOffersOnlyTheAdd) {
    const struct {
        const char *name;
        const char *statementFailing;
    } cases[] = {{"none stored", nullptr}, {"the list not read", "order by a.rowid"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.statementFailing) exec(QStringLiteral("delete from U_USER"));
        TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
        withStatementLocked(c.statementFailing, [&] { form.FormShow(); });
        ASSERT_EQ(form.DBGrid2->rowCount(), 0);
        const auto expectOnlyAdd = [&](const char *when) {
            EXPECT_TRUE(form.RzBitBtn4->isEnabled()) << when;
            for (QPushButton *b : {form.RzBitBtn7, form.RzBitBtn8, form.RzBitBtn9})
                EXPECT_FALSE(b->isEnabled()) << when << ' ' << b->text().toStdString();
        };
        expectOnlyAdd("shown");
        form.RzBitBtn4Click();
        form.RzBitBtn6Click();
        expectOnlyAdd("after a cancelled add");
        dialogs.clear();
    }
}

TEST_F(OperatorsTest, NextIdAfterTheLastThreeDigitId) {
    OperatorStore store(inv());
    addUser(QStringLiteral("003"), QStringLiteral("1"), QString());
    EXPECT_EQ(store.nextId(), QStringLiteral("004"));
    addUser(QStringLiteral("998"), QStringLiteral("1"), QString());
    EXPECT_EQ(store.nextId(), QStringLiteral("999"));
    addUser(QStringLiteral("999"), QStringLiteral("1"), QString());
    EXPECT_EQ(store.nextId(), QString());
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    form.FormShow();
    form.RzBitBtn4Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("操作员编号已用完（最大为999），不能再增加操作员！"));
    // A highest id that is no number gives no id, and the form says why: "001" again would name
    // two operators.
    addUser(QStringLiteral("X01"), QStringLiteral("1"), QString());
    EXPECT_THROW(store.nextId(), qx::common::ConvertError);
    dialogs.clear();
    EXPECT_EQ(form.GetPrimKey(), QString());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据库异常错误！\n原因：最大的操作员编号【X01】不是数字")});
    EXPECT_TRUE(form.Pal_Add->isHidden());
    EXPECT_TRUE(form.RzBitBtn4->isEnabled());
}

TEST_F(OperatorsTest, RightsKeepTheBureausGrants) {
    {
        // Only the administrator: nothing to save.
        TFrm_InvMana_QXGL rights(nullptr, trans.get(), &user);
        EXPECT_EQ(rights.DBGrid1->rowCount(), 0);
        EXPECT_FALSE(rights.RzBitBtn3->isEnabled());
    }
    addUser(QStringLiteral("001"), QStringLiteral("1"), QString());
    addUser(QStringLiteral("B0001"), QStringLiteral("2"), QString());
    exec(QStringLiteral("insert into U_RIGHT (U_USERID, U_MENUID) values ('B0001', '501'), ('B0001', '003'), ('B0001', '777')"));
    TFrm_InvMana_QXGL rights(nullptr, trans.get(), &user);
    ASSERT_EQ(rights.DBGrid1->rowCount(), 2);
    ASSERT_EQ(rights.CList_Menu->count(), int(rights.menuCodes.size()));
    const int i501 = int(rights.menuCodes.indexOf(QStringLiteral("501")));
    EXPECT_FALSE(rights.CList_Menu->item(i501)->flags() & Qt::ItemIsEnabled);

    rights.DBGrid1->setCurrentCell(1, 0);
    rights.DBGrid1CellClick();
    EXPECT_EQ(rights.CList_Menu->item(i501)->checkState(), Qt::Checked);
    rights.RzBitBtn2Click();  // unticks what may be changed only
    EXPECT_EQ(rights.CList_Menu->item(i501)->checkState(), Qt::Checked);
    rights.RzBitBtn1Click();
    rights.RzBitBtn3Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("权限信息保存成功！"));
    const QStringList saved = grantsOf(QStringLiteral("B0001"));
    EXPECT_TRUE(saved.contains(QStringLiteral("501")));
    EXPECT_TRUE(saved.contains(QStringLiteral("024")));
    EXPECT_FALSE(saved.contains(QStringLiteral("502")));
    EXPECT_FALSE(saved.contains(QStringLiteral("777")));  // not a grantable item
    EXPECT_EQ(rights.currentUserId(), QStringLiteral("B0001"));
    EXPECT_TRUE(grantsOf(QStringLiteral("001")).isEmpty());
}

// Whatever makes another operator current, with real keys and clicks, shows his own rights; ticks
// changed for the operator shown are asked about first (取消 keeps him and the ticks, 否 drops
// them, 是 saves them as his), and a click on the operator shown keeps them without a question.
TEST_F(OperatorsTest, TheRightsShownAreThoseOfTheOperatorPicked) {
    insert(QStringLiteral("U_USER"),
           {QStringLiteral("U_USERID"), QStringLiteral("U_USERNAME"), QStringLiteral("U_PASSWD"), QStringLiteral("U_USERTYPE"),
            QStringLiteral("U_USERSTATUS"), QStringLiteral("RTP_ID")},
           {{QStringLiteral("001"), QStringLiteral("张三"), QString(), QStringLiteral("1"), QStringLiteral("0"), taxpayer()},
            {QStringLiteral("002"), QStringLiteral("李四"), QString(), QStringLiteral("1"), QStringLiteral("0"), taxpayer()}});
    QStringList all;
    for (const MenuItem &m : OperatorStore(inv()).menus())
        if (m.U_MENUID.toInt() < 500) all << m.U_MENUID;
    ASSERT_GE(all.size(), 3);
    for (const QString &menu : all)
        exec(QStringLiteral("insert into U_RIGHT (U_USERID, U_MENUID) values ('001', :M)"), {{QStringLiteral("M"), menu}});

    TFrm_InvMana_QXGL rights(nullptr, trans.get(), &user);
    rights.show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(&rights));
    QTableWidget *grid = rights.DBGrid1;
    const int zhang = rowOf(grid, QStringLiteral("张三")), li = rowOf(grid, QStringLiteral("李四"));
    ASSERT_EQ(li, zhang + 1);
    const auto ticked = [&] {
        QStringList out;
        for (int i = 0; i < rights.CList_Menu->count(); ++i)
            if (rights.CList_Menu->item(i)->checkState() == Qt::Checked) out << rights.menuCodes.value(i);
        return out;
    };
    const auto at = [&](int row) { return grid->visualItemRect(grid->item(row, 0)).center(); };
    const QStringList question{QStringLiteral("是否保存录入的数据？")};
    // The operator unticks the first right with Space.
    const QStringList changed = all.mid(1);
    const auto untickFirst = [&] {
        rights.CList_Menu->setFocus();
        rights.CList_Menu->setCurrentRow(int(rights.menuCodes.indexOf(all.first())));
        QTest::keyClick(rights.CList_Menu, Qt::Key_Space);
        ASSERT_EQ(ticked(), changed);
        grid->setFocus();
        dialogs.clear();
    };

    grid->setCurrentCell(zhang, 0);  // the program's pick shows his rights too
    EXPECT_EQ(ticked(), all);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(rights.currentUserId(), QStringLiteral("002"));
    EXPECT_EQ(ticked(), QStringList());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(zhang));
    EXPECT_EQ(ticked(), all);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    untickFirst();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(zhang));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(ticked(), changed);

    dialogs.queueButton(qx::ui::Cancel);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(dialogs.messages(), question);
    EXPECT_EQ(rights.currentUserId(), QStringLiteral("001"));
    EXPECT_EQ(ticked(), changed);

    dialogs.clear();
    dialogs.queueButton(qx::ui::No);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(dialogs.messages(), question);
    EXPECT_EQ(rights.currentUserId(), QStringLiteral("002"));
    EXPECT_EQ(ticked(), QStringList());
    EXPECT_EQ(grantsOf(QStringLiteral("001")), all);

    // Back by the first letter of his name; then dragged down to 李四 and saved as 张三's.
    QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_unknown, QStringLiteral("张"), Qt::NoModifier);
    EXPECT_EQ(rights.currentUserId(), QStringLiteral("001"));
    EXPECT_EQ(ticked(), all);
    untickFirst();
    dialogs.queueButton(qx::ui::Yes);
    qx::testing::dragInView(grid, at(zhang), at(li));
    EXPECT_EQ(dialogs.messages(), (QStringList{question.first(), QStringLiteral("权限信息保存成功！")}));
    EXPECT_EQ(rights.currentUserId(), QStringLiteral("002"));
    EXPECT_EQ(ticked(), QStringList());
    EXPECT_EQ(grantsOf(QStringLiteral("001")), changed);
    EXPECT_TRUE(grantsOf(QStringLiteral("002")).isEmpty());

    // Rights that cannot be read are said, and the ticks shown cannot be saved as his.
    {
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("from U_RIGHT"));
        dialogs.clear();
        QTest::keyClick(grid, Qt::Key_Up);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("原因："))) << dialogs.lastMessage().toStdString();
    }
    EXPECT_FALSE(rights.RzBitBtn3->isEnabled());
    EXPECT_EQ(grantsOf(QStringLiteral("001")), changed);
}

// ---------------------------------------------------------------- the password change

TEST_F(OperatorsTest, PasswordChangeOfAnInvoiceOperator) {
    // A row from before hashing compares exactly and is hashed by the change.
    addUser(QStringLiteral("001"), QStringLiteral("1"), QStringLiteral("old1"));
    addUser(QStringLiteral("b001"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("k")));
    ASSERT_TRUE(user.GetUserRightFromDB(inv(), QStringLiteral("001")));
    Tfm_MDFPS form(nullptr, trans.get(), &user);
    form.Edt_unam->setText(QStringLiteral("001"));
    struct Case {
        const char *old, *fresh, *again, *message;
    };
    const Case refusals[] = {
        {"", "n", "n", "请输入旧密码！"},
        {"OLD1", "n", "n", "旧密码不正确！"},
        {"old1", "", "", "请输入新密码！"},
        {"old1", "n ", "n", "两次输入新密码不一致！"},
    };
    for (const Case &c : refusals) {
        dialogs.clear();
        form.edt_oldpass->setText(QString::fromUtf8(c.old));
        form.edt_PASS->setText(QString::fromUtf8(c.fresh));
        form.edt_PASSAGAIN->setText(QString::fromUtf8(c.again));
        form.RzBitBtn5Click();
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.message;
        EXPECT_EQ(stored(QStringLiteral("001")), QStringLiteral("old1"));
    }
    dialogs.clear();
    form.edt_oldpass->setText(QStringLiteral("old1"));
    form.edt_PASS->setText(QStringLiteral(" new "));
    form.edt_PASSAGAIN->setText(QStringLiteral(" new "));
    form.RzBitBtn5Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("密码修改成功！")});
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(verifyOperatorPassword(stored(QStringLiteral("001")), QStringLiteral(" new ")));
    // The rights object holds the new stored form: the operation lock takes the new password.
    EXPECT_EQ(user.PASSWORD, stored(QStringLiteral("001")));
    EXPECT_TRUE(user.CheckPassword(QStringLiteral(" new ")));
    EXPECT_FALSE(user.CheckPassword(QStringLiteral("old1")));

    // A small "b" is a local operator: no message goes to the bureau (none is reachable here).
    ASSERT_TRUE(user.GetUserRightFromDB(inv(), QStringLiteral("b001")));
    Tfm_MDFPS local(nullptr, trans.get(), &user);
    local.Edt_unam->setText(QStringLiteral("b001"));
    local.edt_oldpass->setText(QStringLiteral("k"));
    local.edt_PASS->setText(QStringLiteral("k2"));
    local.edt_PASSAGAIN->setText(QStringLiteral("k2"));
    dialogs.clear();
    local.RzBitBtn5Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("密码修改成功！")});
    EXPECT_TRUE(verifyOperatorPassword(stored(QStringLiteral("b001")), QStringLiteral("k2")));
}

// A password change the database refuses keeps the form open with what was typed: the operator
// tries again or leaves it.
TEST_F(OperatorsTest, ARefusedPasswordChangeKeepsTheFormAndWhatWasTyped) {
    addUser(QStringLiteral("001"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("old1")));
    ASSERT_TRUE(user.GetUserRightFromDB(inv(), QStringLiteral("001")));
    const QString before = stored(QStringLiteral("001"));
    Tfm_MDFPS form(nullptr, trans.get(), &user);
    form.Edt_unam->setText(QStringLiteral("001"));
    form.show();
    for (auto [edit, text] : {std::pair{form.edt_oldpass, QStringLiteral("old1")}, std::pair{form.edt_PASS, QStringLiteral("new1")},
                              std::pair{form.edt_PASSAGAIN, QStringLiteral("new1")}}) {
        edit->setFocus();
        qx::testing::typeText(edit, text);
    }
    {
        qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update U_USER"));
        form.RzBitBtn5Click();
        EXPECT_GT(full.hits(), 0);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("密码修改失败！\n原因：磁盘空间不足")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(form.edt_PASS->text(), QStringLiteral("new1"));
    EXPECT_EQ(stored(QStringLiteral("001")), before);
    EXPECT_TRUE(user.CheckPassword(QStringLiteral("old1")));
    // Again, it lands and the form goes.
    dialogs.clear();
    form.RzBitBtn5Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("密码修改成功！")});
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(user.CheckPassword(QStringLiteral("new1")));
}

TEST_F(OperatorsTest, PasswordChangeOfTheDeclarationSideUser) {
    // Two users of the taxpayer; the stored passwords are in the clear, as older folders keep them.
    exec(con(), QStringLiteral("insert into U_USERS (U_USERNAME, U_PASSWD, RTP_ID) values ('admin', 'Old1', :R), "
                               "('wang', 'Old1', :R)"),
         {{QStringLiteral("R"), taxpayer()}});
    Tfm_MDFPS form(nullptr, trans.get(), &user);
    form.IsInvoiceLogin = false;
    form.Edt_unam->setText(taxpayer());
    form.DeclarationUser = QStringLiteral("admin");
    form.edt_oldpass->setText(QStringLiteral("old1"));
    form.edt_PASS->setText(QStringLiteral("New1"));
    form.edt_PASSAGAIN->setText(QStringLiteral("New1"));
    form.RzBitBtn5Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("旧密码不正确！"));
    form.edt_oldpass->setText(QStringLiteral("Old1"));
    form.RzBitBtn5Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("密码修改成功！"));
    const auto pwd = [&](const char *name) {
        return scalar(con(), QStringLiteral("select U_PASSWD from U_USERS where U_USERNAME=:N"),
                      {{QStringLiteral("N"), QString::fromUtf8(name)}})
            .toString();
    };
    EXPECT_TRUE(isOperatorPasswordHash(pwd("admin")));
    EXPECT_TRUE(verifyOperatorPassword(pwd("admin"), QStringLiteral("New1")));
    EXPECT_EQ(pwd("wang"), QStringLiteral("Old1"));
}

// The network-invoicing operator B0001 changes his password at the bureau first.
class BureauPasswordTest : public OperatorsTest {
protected:
    void SetUp() override {
        OperatorsTest::SetUp();
        restart(true);
        qx::common::BaseReport::SetKeyReader([] { return taxpayer(); });
        addUser(QStringLiteral("B0001"), QStringLiteral("2"), hashOperatorPassword(QStringLiteral("123456")));
        ASSERT_TRUE(user.GetUserRightFromDB(inv(), QStringLiteral("B0001")));
    }
    // A fresh bureau, knowing B0001 with the password "123456" when asked.
    void restart(bool withAccount) {
        sim = std::make_unique<qx::bureau::ExchangeSimulator>(bureau());
        sim->start();
        exec(con(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='serveraddress'"),
             {{QStringLiteral("V"), sim->url()}});
        if (withAccount) sim->setAccount(QStringLiteral("B0001"), QStringLiteral("123456"));
    }
    void TearDown() override {
        qx::common::BaseReport::SetKeyReader(nullptr);
        sim.reset();
        OperatorsTest::TearDown();
    }
    // Runs the change from "123456" to "654321"; answers the messages shown.
    QStringList change() {
        dialogs.clear();
        Tfm_MDFPS form(nullptr, trans.get(), &user);
        form.Edt_unam->setText(QStringLiteral("B0001"));
        form.edt_oldpass->setText(QStringLiteral("123456"));
        form.edt_PASS->setText(QStringLiteral("654321"));
        form.edt_PASSAGAIN->setText(QStringLiteral("654321"));
        form.show();
        form.RzBitBtn5Click();
        // A change that did not land leaves the form open with what was typed.
        stayedOpen = form.isVisible() && form.edt_PASS->text() == QStringLiteral("654321");
        return dialogs.messages();
    }
    std::unique_ptr<qx::bureau::ExchangeSimulator> sim;
    bool stayedOpen = false;
};

TEST_F(BureauPasswordTest, AcceptedAtTheBureauThenStoredHere) {
    EXPECT_EQ(change(), QStringList{QStringLiteral("密码修改成功！")});
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(sim->accountPassword(QStringLiteral("B0001")), QStringLiteral("654321"));
    // The bureau was sent the old password as typed, never the stored hash.
    const auto requests = sim->requests();
    ASSERT_FALSE(requests.empty());
    const auto &request = requests.back();
    EXPECT_EQ(request.serviceId, QStringLiteral("A106"));
    EXPECT_EQ(request.field(QStringLiteral("MPWD")), QStringLiteral("123456"));
    EXPECT_EQ(request.field(QStringLiteral("MID")), QStringLiteral("B0001"));
    EXPECT_EQ(request.field(QStringLiteral("RTPID")), taxpayer());
    EXPECT_TRUE(verifyOperatorPassword(stored(QStringLiteral("B0001")), QStringLiteral("654321")));
    EXPECT_TRUE(user.CheckPassword(QStringLiteral("654321")));
}

TEST_F(BureauPasswordTest, RefusedOrUnreachableLeavesThePasswordAsItWas) {
    const QString before = stored(QStringLiteral("B0001"));
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        // The bureau holds another password: refused in the result record.
        {"result", [&] { sim->setAccount(QStringLiteral("B0001"), QStringLiteral("other")); }, {QStringLiteral("保存失败")}},
        // The bureau knows no such operator: refused in the head.
        {"head", [&] { restart(false); }, {QStringLiteral("该操作员不存在")}},
        // A failure of the whole exchange.
        {"envelope", [&] { sim->setFailure(QStringLiteral("10000009"), QStringLiteral("系统维护中")); },
         {QStringLiteral("系统维护中")}},
        // An answer without result records: refused without a message.
        {"empty", [&] { sim->setWithoutRecords(QStringLiteral("B106")); }, {}},
        {"unreachable", [&] { sim->stop(); }, {QStringLiteral("获取报文信息失败:网络通讯失败\n原因：无法连接到服务器")}},
    };
    for (const Case &c : cases) {
        restart(true);
        c.arrange();
        EXPECT_EQ(change(), c.messages) << c.what;
        EXPECT_TRUE(stayedOpen) << c.what;
        EXPECT_EQ(stored(QStringLiteral("B0001")), before) << c.what;
        EXPECT_TRUE(user.CheckPassword(QStringLiteral("123456"))) << c.what;
    }
}

// The change sends the program's version to the bureau: a version file that holds none stops the
// change before anything is sent, said with the file's name and why; the password stays as it was.
TEST_F(BureauPasswordTest, AVersionFileThatHoldsNoVersionStopsTheChange) {
    const QString before = stored(QStringLiteral("B0001"));
    writeVersion(QStringLiteral("abcd"));
    QStringList shown;
    EXPECT_NO_THROW(shown = change());
    EXPECT_EQ(shown, QStringList{QStringLiteral("获取报文信息失败:版本文件【CurrentVersion.ini】不能读取！\n原因：文件内容已损坏")});
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_EQ(sim->accountPassword(QStringLiteral("B0001")), QStringLiteral("123456"));
    EXPECT_EQ(stored(QStringLiteral("B0001")), before);
    EXPECT_TRUE(user.CheckPassword(QStringLiteral("123456")));
}

}  // namespace

// An operator being added, his name and password typed: Esc, "退出" and the window's close button
// each ask first (取消 keeps the window and what was typed); 是 adds him and the window goes.
TEST_F(OperatorsTest, AnOperatorBeingAddedIsAskedAboutOnEveryClosePath) {
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    form.FormShow();
    form.show();
    form.RzBitBtn4Click();
    const QString id = form.Edt_unam->text();
    for (auto [edit, text] : {std::pair{form.Edt_nam, QStringLiteral("李四")}, std::pair{form.edt_PASS, QStringLiteral("pw")},
                              std::pair{form.edt_PASSAGAIN, QStringLiteral("pw")}}) {
        edit->setFocus();
        qx::testing::typeText(edit, text);
    }
    const QString ask = QStringLiteral("是否保存录入的数据？");
    const qx::testing::ClosePaths paths{
        {"Esc", [&form] { QTest::keyClick(form.Edt_nam, Qt::Key_Escape); }},
        {"退出", [&form] { QTest::mouseClick(form.btn_exit, Qt::LeftButton); }},
        {"the window's close button", [&form] { form.close(); }},
    };
    qx::testing::expectEveryCloseAsks(dialogs, paths, [&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.Edt_nam->text(), QStringLiteral("李四"));
    });
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    form.close();
    EXPECT_EQ(dialogs.messages(), (QStringList{ask, QStringLiteral("添加成功！")}));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(verifyOperatorPassword(stored(id), QStringLiteral("pw")));
}

// While an operator is being added the list decides nothing by itself: whatever makes another
// operator current (a click, a key, the program) asks first. 取消 keeps the operator typed, with
// the buttons that would act on a row off; 否 drops him and shows the row picked; 是 adds him,
// then shows the row. 修改 then changes the row shown, never the operator that was typed.
TEST_F(OperatorsTest, AnOperatorBeingAddedIsAskedAboutBeforeTheListShowsAnother) {
    insert(QStringLiteral("U_USER"),
           {QStringLiteral("U_USERID"), QStringLiteral("U_USERNAME"), QStringLiteral("U_PASSWD"), QStringLiteral("U_USERTYPE"),
            QStringLiteral("U_USERSTATUS"), QStringLiteral("RTP_ID")},
           {{QStringLiteral("001"), QStringLiteral("张三"), QString(), QStringLiteral("1"), QStringLiteral("0"), taxpayer()}});
    TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
    form.show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(&form));
    QTableWidget *grid = form.DBGrid2;
    const int admin = rowOf(grid, QStringLiteral("admin")), zhang = rowOf(grid, QStringLiteral("001"));
    ASSERT_GE(admin, 0);
    ASSERT_GE(zhang, 0);
    const QString ask = QStringLiteral("是否保存录入的数据？");
    const auto at = [&](int row) { return grid->visualItemRect(grid->item(row, 0)).center(); };
    const auto typeWangWu = [&] {
        grid->setCurrentCell(admin, 0);
        form.RzBitBtn4Click();
        ASSERT_EQ(form.Edt_unam->text(), QStringLiteral("002"));
        for (auto [edit, text] : {std::pair{form.Edt_nam, QStringLiteral("王五")}, std::pair{form.edt_PASS, QStringLiteral("pw")},
                                  std::pair{form.edt_PASSAGAIN, QStringLiteral("pw")}}) {
            edit->setFocus();
            qx::testing::typeText(edit, text);
        }
        dialogs.clear();
    };
    const struct {
        const char *path;
        std::function<void()> move;
    } moves[] = {
        {"click", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(zhang)); }},
        {"key",
         [&] {
             grid->setFocus();
             QTest::keyClick(grid, zhang > admin ? Qt::Key_Down : Qt::Key_Up);
         }},
        {"program", [&] { grid->setCurrentCell(zhang, 0); }},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.path);
        ASSERT_NO_FATAL_FAILURE(typeWangWu());
        dialogs.queueButton(qx::ui::Cancel);
        m.move();
        EXPECT_EQ(dialogs.messages(), QStringList{ask});
        EXPECT_EQ(form.currentRow()->U_USERID, QStringLiteral("admin"));
        EXPECT_EQ(form.Edt_nam->text(), QStringLiteral("王五"));
        EXPECT_FALSE(form.Pal_Add->isHidden());
        for (QPushButton *b : {form.RzBitBtn4, form.RzBitBtn7, form.RzBitBtn8, form.RzBitBtn9}) EXPECT_FALSE(b->isEnabled());
        // The step that was refused ends before the operator's next one.
        QCoreApplication::processEvents();

        dialogs.clear();
        dialogs.queueButton(qx::ui::No);
        m.move();
        EXPECT_EQ(dialogs.messages(), QStringList{ask});
        EXPECT_EQ(form.currentRow()->U_USERID, QStringLiteral("001"));
        EXPECT_TRUE(form.Pal_Add->isHidden());
        EXPECT_EQ(count(QStringLiteral("U_USER")), 2);
        ASSERT_TRUE(form.RzBitBtn8->isEnabled());
        form.RzBitBtn8Click();
        EXPECT_EQ(form.Edt_unam->text(), QStringLiteral("001"));
        EXPECT_EQ(form.Edt_nam->text(), QStringLiteral("张三"));
        form.RzBitBtn6Click();
    }

    // Another column of the operator shown is no other operator: nothing is asked, nothing ends.
    ASSERT_NO_FATAL_FAILURE(typeWangWu());
    // Nor a click on it: the buttons that act on a row stay off while he is typed.
    grid->setCurrentCell(admin, 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(admin, 1)).center());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_FALSE(form.Pal_Add->isHidden());
    EXPECT_EQ(form.Edt_nam->text(), QStringLiteral("王五"));
    for (QPushButton *b : {form.RzBitBtn4, form.RzBitBtn7, form.RzBitBtn8, form.RzBitBtn9}) EXPECT_FALSE(b->isEnabled());
    form.RzBitBtn6Click();

    ASSERT_NO_FATAL_FAILURE(typeWangWu());
    dialogs.queueButton(qx::ui::Yes);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(rowOf(grid, QStringLiteral("001"))));
    EXPECT_EQ(dialogs.messages(), (QStringList{ask, QStringLiteral("添加成功！")}));
    EXPECT_EQ(form.currentRow()->U_USERID, QStringLiteral("001"));
    EXPECT_TRUE(form.Pal_Add->isHidden());
    EXPECT_TRUE(verifyOperatorPassword(stored(QStringLiteral("002")), QStringLiteral("pw")));
    EXPECT_EQ(scalar(QStringLiteral("select U_USERNAME from U_USER where U_USERID='001'")).toString(), QStringLiteral("张三"));
}

// The list loaded again after an add keeps the panel open for the next operator while the add's
// message is read over it: the load picks no operator itself, also when the rows moved under the
// one shown (another hand removed an operator above him) or could not be read again.
TEST_F(OperatorsTest, TheListLoadedAfterAnAddLeavesThePanelForTheNextOperator) {
    // Sees the form as the operator does at each message the form says.
    class Watching : public qx::ui::ScriptedDialogs {
    public:
        std::function<void(const QString &)> seen;
        int message(const QString &text, const QString &title, qx::ui::Icon icon, int buttons, int defaultButton) override {
            if (seen) seen(text);
            return ScriptedDialogs::message(text, title, icon, buttons, defaultButton);
        }
    };
    const struct {
        const char *name;
        std::function<void()> meanwhile;   // between the start of the add and its 确定
        const char *statementFailing;     // a look-up that fails during the 确定, or none
        const char *shownAfter;           // the operator the list shows after the add
    } cases[] = {
        {"an operator above the one shown removed by another hand",
         [this] { exec(QStringLiteral("delete from U_USER where U_USERID='001'")); }, nullptr, "002"},
        {"the list not read again", [] {}, "order by a.rowid", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from U_USER where U_USERID<>'admin'"));
        addUser(QStringLiteral("001"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("a")));
        addUser(QStringLiteral("002"), QStringLiteral("1"), hashOperatorPassword(QStringLiteral("a")));
        TFrm_InvMana_CZYWH form(nullptr, trans.get(), &user);
        form.FormShow();
        form.DBGrid2->setCurrentCell(rowOf(form.DBGrid2, QStringLiteral("002")), 0);
        form.RzBitBtn4Click();
        ASSERT_EQ(form.Edt_unam->text(), QStringLiteral("003"));
        form.Edt_nam->setText(QStringLiteral("王五"));
        form.edt_PASS->setText(QStringLiteral("pw"));
        form.edt_PASSAGAIN->setText(QStringLiteral("pw"));
        c.meanwhile();

        Watching watching;
        int checked = 0;
        watching.seen = [&](const QString &text) {
            if (text != QStringLiteral("添加成功！")) return;
            ++checked;
            EXPECT_FALSE(form.Pal_Add->isHidden());
            for (QPushButton *b : {form.RzBitBtn4, form.RzBitBtn7, form.RzBitBtn8, form.RzBitBtn9})
                EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        };
        withStatementLocked(c.statementFailing, [&] { form.RzBitBtn5Click(); });
        EXPECT_EQ(checked, 1) << watching.messages().join('|').toStdString();
        EXPECT_TRUE(verifyOperatorPassword(stored(QStringLiteral("003")), QStringLiteral("pw")));
        if (c.shownAfter) {
            EXPECT_EQ(form.currentRow()->U_USERID, QString::fromLatin1(c.shownAfter));
        }
        // The panel stands ready for the operator after him.
        EXPECT_FALSE(form.Pal_Add->isHidden());
        EXPECT_EQ(form.Edt_unam->text(), QStringLiteral("004"));
        EXPECT_TRUE(form.Edt_nam->text().isEmpty());
    }
}
