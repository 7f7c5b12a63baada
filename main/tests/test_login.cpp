// The login window: taxpayer list, operator names, the login decisions of both sides, the
// deletions and the buttons that open other forms.
#include "MainFixture.h"

#include <QTest>

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/main/Edition.h"
#include "qx/main/LoginChecks.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"

#include <QFileInfo>
#include <optional>
#include <utility>
#include <QFrame>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QCoreApplication>
#include "qx/Settings.h"

using namespace qx::main;

namespace {
const QString kT1 = QStringLiteral("T1");  // declaration side only, password "pw1"
const QString kT2 = QStringLiteral("T2");  // with an invoice database
const QString kT3 = QStringLiteral("T3");  // declaration side, no password ever set
}  // namespace

class LoginTest : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        addTaxpayer(kT1, QStringLiteral("一号商贸有限公司"), QStringLiteral("pw1"));
        addTaxpayer(kT2, QStringLiteral("二号发票企业"), QStringLiteral("pw2"));
        addTaxpayer(kT3, QStringLiteral("三号新户"), QVariant());
        makeInvoiceDb(kT2);
        addOperator(kT2, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("secret"), QStringLiteral("0"));
        addOperator(kT2, QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("secret"), QStringLiteral("1"));
        addOperator(kT2, QStringLiteral("003"), QStringLiteral("王五"), QStringLiteral("secret"), QStringLiteral("2"));
        addOperator(kT2, QStringLiteral("B01"), QStringLiteral("网络开票员"), QStringLiteral("net"), QStringLiteral("0"), QStringLiteral("2"));
        addOperator(QStringLiteral("T9"), QStringLiteral("004"), QStringLiteral("别家"), QStringLiteral("secret"), QStringLiteral("0"));
        invoiceCon.reset();
    }
};

TEST_F(LoginTest, DecisionTable) {
    // The full build's decisions (network operators, "b" users, two refusal texts); the second
    // build's are SecondLogin's.
    if (currentEdition() != Edition::Full) {
        GTEST_SKIP() << "full build's decisions";
    }
    struct Case {
        const char *what;
        QString taxpayer;  // empty: none chosen
        QString user, password;
        bool syncAnswer;
        bool loggedIn;
        QStringList messages;
        int syncs;
    };
    const QString q = QStringLiteral("x' or '1'='1");
    const std::vector<Case> cases = {
        // declaration side
        {"declaration admin", kT1, "admin", "pw1", true, true, {}, 0},
        {"declaration ADMIN any case", kT1, "ADMIN", "pw1", true, true, {}, 0},
        {"declaration wrong password", kT1, "admin", "pw2", true, false, {"用户名密码错误！"}, 0},
        {"declaration password case", kT1, "admin", "PW1", true, false, {"用户名密码错误！"}, 0},
        {"declaration quote", kT1, "admin", q, true, false, {"用户名密码错误！"}, 0},
        {"declaration quote as user", kT1, q, "pw1", true, false, {"用户名密码错误！"}, 0},
        {"declaration other user, right password", kT1, "zhang", "pw1", true, false, {"用户名密码错误！"}, 0},
        {"declaration empty fields", kT1, "", "", true, false, {"请输入用户名密码！"}, 0},
        {"declaration never set password", kT3, "admin", "", true, true, {}, 0},
        {"no taxpayer", "", "admin", "pw1", true, false, {"请选择纳税人编号！"}, 0},
        {"small b", kT2, "b01", "net", true, false, {"用户名不存在"}, 0},
        {"small b declaration", kT1, "b", "pw1", true, false, {"用户名不存在"}, 0},
        // invoice side
        {"invoice operator", kT2, "001", "secret", true, true, {}, 0},
        {"invoice administrator", kT2, "admin", "", true, true, {}, 0},
        {"invoice wrong password", kT2, "001", "Secret", true, false, {"密码错误！"}, 0},
        {"invoice quote", kT2, "001", q, true, false, {"密码错误！"}, 0},
        {"invoice quote as user", kT2, q, "secret", true, false, {"用户名不存在！"}, 0},
        {"invoice unknown", kT2, "009", "secret", true, false, {"用户名不存在！"}, 0},
        {"invoice other taxpayer's operator", kT2, "004", "secret", true, false, {"用户名不存在！"}, 0},
        {"invoice cancelled", kT2, "002", "secret", true, false, {"用户为注销状态，不能登陆！"}, 0},
        {"invoice other state", kT2, "003", "secret", true, false, {}, 0},
        {"invoice empty fields", kT2, "", "", true, false, {"请输入用户名密码！"}, 0},
        {"invoice declaration password", kT2, "admin", "pw2", true, false, {"密码错误！"}, 0},
        {"network operator synchronised", kT2, "B01", "net", true, true, {}, 1},
        {"network operator sync cancelled", kT2, "B01", "net", false, false, {}, 1},
        {"network operator wrong password", kT2, "B01", "x", true, false, {"密码错误！"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        newLoginWindow();
        mainFrm->hide();
        mainFrm->IsFPYH = !c.taxpayer.isEmpty() && c.taxpayer != kT2;  // the opposite of what a login sets
        if (c.taxpayer.isEmpty())
            login->FormActivate();
        else
            chooseTaxpayer(c.taxpayer);
        typeCredentials(c.user, c.password);
        syncAnswer = c.syncAnswer;
        syncs.clear();
        dialogs.clear();

        login->RzBitBtn1Click();

        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(login->loggedIn(), c.loggedIn);
        EXPECT_EQ(mainFrm->isVisible(), c.loggedIn);
        EXPECT_EQ(static_cast<int>(syncs.size()), c.syncs);
        if (c.syncs) {
            EXPECT_TRUE(syncs[0].fromLogin);
            EXPECT_EQ(syncs[0].taxpayerId, kT2);
            EXPECT_EQ(syncs[0].user, c.user);
            EXPECT_EQ(syncs[0].password, c.password);
        }
        if (c.loggedIn) {
            EXPECT_EQ(mainFrm->IsFPYH, c.taxpayer == kT2);
            EXPECT_EQ(GTrans->GetQYBH(), c.taxpayer);
            EXPECT_EQ(GTrans->GetUserID(), QStringLiteral("admin"));
        } else {
            EXPECT_TRUE(GTrans->GetQYBH().isEmpty());
        }
        if (!c.messages.isEmpty() && c.messages[0] == QStringLiteral("用户名不存在")) {
            EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
            EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Warning);
        }
    }
}

// A taxpayer whose data cannot be read is not logged in with a context read in part: the login
// window stays, says why, and the next login that reads it goes in.
TEST_F(LoginTest, ATaxpayerWhoseDataCannotBeReadIsNotLoggedIn) {
    for (const QString &id : {kT1, kT2}) {
        SCOPED_TRACE(id.toStdString());
        newLoginWindow();
        mainFrm->hide();
        chooseTaxpayer(id);
        typeCredentials(id == kT1 ? QStringLiteral("admin") : QStringLiteral("001"),
                        id == kT1 ? QStringLiteral("pw1") : QStringLiteral("secret"));
        dialogs.clear();
        {
            qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("from C_RTPSYSPARA"));
            login->RzBitBtn1Click();
            EXPECT_GT(locked.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("纳税人信息读取失败！\n原因：文件被其他程序占用")});
        EXPECT_FALSE(login->loggedIn());
        EXPECT_FALSE(mainFrm->isVisible());
        dialogs.clear();
        login->RzBitBtn1Click();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(login->loggedIn());
        EXPECT_EQ(GTrans->GetQYBH(), id);
    }
}

TEST_F(LoginTest, InvoiceLoginLoadsOperatorLastUserAndLockState) {
    chooseTaxpayer(kT2);
    EXPECT_EQ(login->Edt_User->text(), QStringLiteral("admin"));  // nobody logged in yet
    EXPECT_EQ(login->edt_UserName->text(), QStringLiteral("系统管理员"));
    typeCredentials(QStringLiteral("001"), QStringLiteral("secret"));
    login->RzBitBtn1Click();
    ASSERT_TRUE(login->loggedIn());
    EXPECT_EQ(GUserRight->USERID, QStringLiteral("001"));
    EXPECT_EQ(GUserRight->USERNAME, QStringLiteral("张三"));
    EXPECT_EQ(GUserRight->USERTYPE, QStringLiteral("1"));
    EXPECT_EQ(GTrans_Invoice->LockLabel.data(), mainFrm->RzStatusPane2);
    EXPECT_EQ(mainFrm->RzStatusPane2->text(), QStringLiteral("发票信息未锁定"));

    // The next start offers the operator who logged in last.
    qx::db::Connection c;
    c.open(qx::programPath(QStringLiteral("DB/Tax_Invoice_T2.db")), qx::testing::TempProgramFolder::invoiceKey());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from CN_LASTLOGINUSER")).toInt(), 1);
    EXPECT_TRUE(scalar(c, QStringLiteral("select ZBTAX_DATE from CN_LASTLOGINUSER")).toString().contains(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))));
    newLoginWindow();
    chooseTaxpayer(kT2);
    EXPECT_EQ(login->Edt_User->text(), QStringLiteral("001"));
    EXPECT_EQ(login->edt_UserName->text(), QStringLiteral("张三"));
    EXPECT_EQ(login->edt_UserName->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(login->stqymc->text(), QStringLiteral("二号发票企业"));
}

// Without the program's databases (the data module not made yet, or gone at the end) there is no
// operator to offer and none can be recorded: both answer so, and nothing is read.
TEST_F(LoginTest, WithoutTheDataModuleNoOperatorIsOfferedOrRecorded) {
    qx::common::TDM_DB *const held = std::exchange(qx::common::DM_DB, nullptr);
    const QString offered = LoadLastLoginUser();
    const bool recorded = SaveLastLoginUser(QStringLiteral("001"));
    qx::common::DM_DB = held;
    EXPECT_EQ(offered, QString());
    EXPECT_FALSE(recorded);
    // The database is untouched: the next choice still offers the default operator.
    chooseTaxpayer(kT2);
    EXPECT_EQ(login->Edt_User->text(), QStringLiteral("admin"));
}

TEST_F(LoginTest, TaxpayerListAndOperatorNames) {
    login->FormActivate();
    EXPECT_EQ(login->cxComboBox1->count(), 3);
    EXPECT_EQ(login->cxComboBox1->currentIndex(), -1);  // nothing chosen yet
    EXPECT_TRUE(login->Edt_User->text().isEmpty());

    chooseTaxpayer(kT1);
    EXPECT_EQ(login->stqymc->text(), QStringLiteral("一号商贸有限公司"));
    EXPECT_EQ(login->Edt_User->text(), QStringLiteral("admin"));
    EXPECT_EQ(login->edt_UserName->text(), QStringLiteral("系统管理员"));
    login->Edt_User->setText(QStringLiteral(" Admin "));
    login->Edt_UserExit();
    EXPECT_EQ(login->edt_UserName->text(), QStringLiteral("系统管理员"));
    login->Edt_User->setText(QStringLiteral("001"));
    login->Edt_UserExit();
    EXPECT_EQ(login->edt_UserName->text(), QStringLiteral("该操作员不存在"));
    EXPECT_EQ(login->edt_UserName->palette().color(QPalette::Text), QColor(Qt::red));

    chooseTaxpayer(kT2);
    login->Edt_User->setText(QStringLiteral("001 "));
    login->Edt_UserExit();
    EXPECT_EQ(login->edt_UserName->text(), QStringLiteral("张三"));
    login->Edt_User->setText(QStringLiteral("x' or '1'='1"));
    login->Edt_UserExit();
    EXPECT_EQ(login->edt_UserName->text(), QStringLiteral("该操作员不存在"));

    // A taxpayer id that could not name a file never reaches a path: no invoice database.
    exec(dm->AC_CON(), QStringLiteral("insert into R_TAXPAYER (RTP_ID,RTP_NAME) values ('../T2','坏编号')"));
    EXPECT_FALSE(hasInvoiceDb(QStringLiteral("../T2")));
    chooseTaxpayer(QStringLiteral("../T2"));
    EXPECT_EQ(login->Edt_User->text(), QStringLiteral("admin"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(LoginTest, DeleteInvoiceDatabase) {
    const QString file = qx::programPath(QStringLiteral("DB/Tax_Invoice_T2.db"));
    struct Step {
        const char *what;
        QString taxpayer, user, password;
        std::vector<int> answers;
        QStringList messages;
        bool gone;
        int refused = 0;  // what the system answers the move aside (0: it moves)
    };
    const std::vector<Step> steps = {
        {"no taxpayer", "", "admin", "", {}, {"请选择纳税人编号！"}, false},
        {"no invoice database", kT1, "admin", "pw1", {}, {"该纳税人的发票数据不存在！"}, false},
        {"not the administrator", kT2, "001", "secret", {}, {"只有系统操作员才能进行该删除操作！"}, false},
        // The full build's text for a wrong password; the second build has one for both refusals.
        {"wrong password", kT2, "admin", "bad", {},
         {currentEdition() == Edition::Full ? "密码错误！" : "用户名密码错误！"}, false},
        {"first question No", kT2, "admin", "", {qx::ui::No}, {"此删除操作是不可恢复的,是否确认删除发票信息？"}, false},
        {"second question No",
         kT2, "admin", "", {qx::ui::Yes, qx::ui::No},
         {"此删除操作是不可恢复的,是否确认删除发票信息？", "请您再次确认要删除发票信息吗？"}, false},
        {"the move refused",
         kT2, "admin", "", {qx::ui::Yes, qx::ui::Yes},
         {"此删除操作是不可恢复的,是否确认删除发票信息？", "请您再次确认要删除发票信息吗？", "发票数据删除失败！\n原因：没有写入权限"},
         false, EACCES},
        {"deleted",
         kT2, "admin", "", {qx::ui::Yes, qx::ui::Yes},
         {"此删除操作是不可恢复的,是否确认删除发票信息？", "请您再次确认要删除发票信息吗？", "发票数据删除成功！"}, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.taxpayer.isEmpty())
            login->FormActivate();
        else
            chooseTaxpayer(s.taxpayer);
        typeCredentials(s.user, s.password);
        dialogs.clear();
        for (int a : s.answers) dialogs.queueButton(a);
        {
            std::optional<qx::testing::FileFault> fault;
            if (s.refused) fault.emplace(qx::FileStep::Rename, s.refused, QStringLiteral("Tax_Invoice_T2_"));
            login->RzBitBtn6Click();
            if (fault) {
                EXPECT_GT(fault->hits(), 0);
            }
        }
        EXPECT_EQ(dialogs.messages(), s.messages);
        EXPECT_EQ(QFileInfo::exists(file), !s.gone);
    }
    // The database was set aside in DB/, not removed; the questions were titled "系统信息".
    EXPECT_EQ(QDir(qx::programPath(QStringLiteral("DB"))).entryList({QStringLiteral("Tax_Invoice_T2_*_admin.DEL")}).size(), 1);
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(login->cxComboBox1->currentIndex(), -1);  // the list was built again
}

TEST_F(LoginTest, DeleteInitialisationData) {
    chooseTaxpayer(kT1);
    typeCredentials(QStringLiteral("Admin"), QStringLiteral("pw1"));
    login->RzBitBtn4Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("只有系统操作员才能进行该删除操作！")});

    typeCredentials(QStringLiteral("admin"), QStringLiteral("nope"));
    dialogs.clear();
    login->RzBitBtn4Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("用户名密码错误！")});

    typeCredentials(QStringLiteral("admin"), QStringLiteral("pw1"));
    // A delete the database refuses keeps everything and names its cause.
    const qx::testing::StatementFailure refusals[] = {
        {"delete from R_TAXPAYER", qx::testing::DatabaseFault::DiskFull, "初始化文件删除失败！\n原因：磁盘空间不足"},
        {"delete from U_USERS", qx::testing::DatabaseFault::Locked, "初始化文件删除失败！\n原因：文件被其他程序占用"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.message);
        dialogs.clear();
        {
            const qx::testing::DatabaseFault fault(r.kind, QString::fromLatin1(r.statement));
            login->RzBitBtn4Click();
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{r.shown()});
        EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from R_TAXPAYER where RTP_ID='T1'")).toInt(), 1);
    }
    dialogs.clear();
    login->RzBitBtn4Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("初始化文件删除成功！")});
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from R_TAXPAYER where RTP_ID='T1'")).toInt(), 0);
    EXPECT_EQ(login->cxComboBox1->findText(kT1), -1);
    EXPECT_EQ(login->cxComboBox1->count(), 2);
}

TEST_F(LoginTest, ButtonsOpenImportAndSynchronisation) {
    // The import: the initialisation page; the window is activated again afterwards.
    login->openPackageImport = [this](QWidget *owner, PackageImportPage p) {
        EXPECT_EQ(owner, login.get());
        imports.push_back(p);
        addTaxpayer(QStringLiteral("T4"), QStringLiteral("导入的新户"), QStringLiteral("x"));
    };
    login->FormActivate();
    login->RzBitBtn3Click();
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0], PackageImportPage::Initialisation);
    EXPECT_GE(login->cxComboBox1->findText(QStringLiteral("T4")), 0);
    // The taxpayer the import added is chosen, as the operator would choose it: its name shown.
    EXPECT_EQ(login->cxComboBox1->currentText(), QStringLiteral("T4"));
    EXPECT_EQ(login->stqymc->text(), QStringLiteral("导入的新户"));
    // An import that adds none keeps the one chosen before, or chooses the first.
    login->openPackageImport = [this](QWidget *, PackageImportPage p) { imports.push_back(p); };
    login->cxComboBox1->setCurrentIndex(login->cxComboBox1->findText(kT2));
    login->RzBitBtn3Click();
    EXPECT_EQ(login->cxComboBox1->currentText(), kT2);
    login->cxComboBox1->setCurrentIndex(-1);
    login->RzBitBtn3Click();
    EXPECT_EQ(login->cxComboBox1->currentIndex(), 0);
    EXPECT_FALSE(login->stqymc->text().isEmpty());
    // The password button opens the import on its page for a forgotten password.
    login->RzBitBtn5Click();
    ASSERT_EQ(imports.size(), 4u);
    EXPECT_EQ(imports.back(), PackageImportPage::RetrievePassword);
    // Without an import form (none given to the window) the buttons open nothing and keep the
    // taxpayer chosen.
    login->openPackageImport = nullptr;
    login->cxComboBox1->setCurrentIndex(login->cxComboBox1->findText(kT2));
    login->RzBitBtn3Click();
    login->RzBitBtn5Click();
    EXPECT_EQ(login->cxComboBox1->currentText(), kT2);
    EXPECT_EQ(imports.size(), 4u);

    // The synchronisation button is the full build's (the second build's suite checks that it
    // has none).
    if (!login->btn_SynKPData) return;
    // No key: nothing opens.
    for (const QString &key : {QStringLiteral("NG"), QString()}) {
        keyId = key;
        dialogs.clear();
        login->btn_SynKPData->click();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请插入KEY!")});
        EXPECT_TRUE(syncs.empty());
    }
    // The key's taxpayer is synchronised by hand.
    keyId = QStringLiteral("T5");
    dialogs.clear();
    login->btn_SynKPData->click();
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].taxpayerId, QStringLiteral("T5"));
    EXPECT_FALSE(syncs[0].fromLogin);
    EXPECT_TRUE(syncs[0].user.isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// A taxpayer the import adds at the head of the list, or after the one chosen before, is chosen
// too, not the one chosen before.
TEST_F(LoginTest, ATaxpayerImportedAtTheHeadOrAfterTheOneChosenIsChosen) {
    login->FormActivate();
    for (const QString &added : {QStringLiteral("T0"), QStringLiteral("T4")}) {
        SCOPED_TRACE(added.toStdString());
        login->openPackageImport = [this, added](QWidget *, PackageImportPage p) {
            imports.push_back(p);
            addTaxpayer(added, QStringLiteral("导入的新户") + added, QStringLiteral("x"));
        };
        login->cxComboBox1->setCurrentIndex(login->cxComboBox1->findText(kT2));
        login->RzBitBtn3Click();
        ASSERT_GE(login->cxComboBox1->findText(added), 0);
        EXPECT_EQ(login->cxComboBox1->currentText(), added);
        EXPECT_EQ(login->stqymc->text(), QStringLiteral("导入的新户") + added);
    }
    EXPECT_EQ(login->cxComboBox1->findText(QStringLiteral("T0")), 0);
    EXPECT_GT(login->cxComboBox1->findText(QStringLiteral("T4")), login->cxComboBox1->findText(kT2));
}

// The login by the keys alone: Return on the button that has the focus presses it; Return in the
// password logs in once (no button is pressed after it); after the login the main window's keys
// start on its first entry.
TEST_F(LoginTest, ReturnPressesTheFocusedButtonAndLogsInOnceFromThePassword) {
    login->show();
    login->activateWindow();
    // Without an update host the update check ends at once and uncovers the window.
    qx::testing::waitUntil([&] { return !login->Panel1->isVisible(); });
    // The keys start on the window's first input, the taxpayer list, and it shows them.
    qx::testing::waitUntil([&] { return QApplication::focusWidget() == login->cxComboBox1; });
    login->RzBitBtn3->setFocus();
    QTest::keyClick(login->RzBitBtn3, Qt::Key_Return);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0], PackageImportPage::Initialisation);

    chooseTaxpayer(kT1);
    typeCredentials(QStringLiteral("admin"), QStringLiteral("pw2"));
    dialogs.clear();
    login->Edt_Pwd->setFocus();
    QTest::keyClick(login->Edt_Pwd, Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("用户名密码错误！")});
    EXPECT_EQ(imports.size(), 1u);
    EXPECT_FALSE(login->loggedIn());

    typeCredentials(QStringLiteral("admin"), QStringLiteral("pw1"));
    dialogs.clear();
    login->RzBitBtn1->setFocus();
    QTest::keyClick(login->RzBitBtn1, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(login->loggedIn());
    EXPECT_TRUE(mainFrm->isVisible());
    EXPECT_EQ(mainFrm->focusWidget(), mainFrm->Image2);
}

TEST_F(LoginTest, WindowIsLeftOnlyByLoginOrExit) {
    login->show();
    QCoreApplication::processEvents();
    // Without an update host the update check ends at once and uncovers the window.
    qx::testing::waitUntil([&] { return !login->Panel1->isVisible(); });
    EXPECT_FALSE(login->Panel1->isVisible());
    EXPECT_EQ(login->cxComboBox1->count(), 3);  // activated on its first showing
    EXPECT_FALSE(login->RzBitBtn5->isVisible());

    login->close();  // the window manager's close, Alt+F4
    login->reject();  // Esc
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(terminationRequested());

    login->RzBitBtn2Click();
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(login->loggedIn());
    EXPECT_TRUE(terminationRequested());
    EXPECT_FALSE(mainFrm->isVisible());
}

// An import after which the database cannot be connected ends the program: the closing window
// picks no taxpayer for the operator (and reads nothing for one).
TEST_F(LoginTest, AnImportAfterWhichTheDatabaseCannotBeConnectedPicksNoTaxpayer) {
    std::optional<qx::testing::ScopedSetting> wrongKey;
    login->openPackageImport = [&](QWidget *, PackageImportPage p) {
        imports.push_back(p);
        addTaxpayer(QStringLiteral("T4"), QStringLiteral("导入的新户"), QStringLiteral("x"));
        wrongKey.emplace(QStringLiteral("Database"), QStringLiteral("TaxdbPassword"), QStringLiteral("wrong"));
    };
    login->show();
    login->FormActivate();
    dialogs.clear();
    login->RzBitBtn3Click();
    wrongKey.reset();
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("--数据库联结错误!--\n原因：密码不能打开该文件")});
    EXPECT_TRUE(terminationRequested());
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(login->cxComboBox1->currentIndex(), -1);
    EXPECT_TRUE(login->stqymc->text().isEmpty());
    EXPECT_TRUE(login->Edt_User->text().isEmpty());
}

TEST_F(LoginTest, UnreadableMainDatabaseEndsTheProgram) {
    qx::Settings::setOverride(QStringLiteral("Database"), QStringLiteral("TaxdbPassword"), QStringLiteral("wrong"));
    login->show();
    login->PSetDB();
    // A key that opens no database: the database's failure, with its code (not a database).
    ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("--数据库联结错误!--\n原因：密码不能打开该文件")});
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Information);
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
    EXPECT_TRUE(terminationRequested());
    EXPECT_FALSE(login->isVisible());
}

// A taxpayer list that cannot be read on a connected database is said with its cause once the
// connection is checked, never left as an empty list for the operator to take as "no taxpayers";
// the next activation that reads it fills the list and says nothing.
TEST_F(LoginTest, ATaxpayerListThatCannotBeReadIsSaid) {
    dialogs.clear();
    {
        const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked,
                                                QStringLiteral("Select distinct RTP_ID from R_TAXPAYER"));
        login->FormActivate();
        EXPECT_EQ(locked.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("纳税人列表读取失败！\n原因：文件被其他程序占用")});
    EXPECT_EQ(login->cxComboBox1->count(), 0);
    EXPECT_FALSE(login->loggedIn());
    dialogs.clear();
    login->FormActivate();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_GT(login->cxComboBox1->count(), 0);
}
