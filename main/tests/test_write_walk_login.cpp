// The login window's writes walked statement by statement: the record of the operator who logged
// in, and the opening of an older main or invoice database, which upgrades it. Each run with one
// statement failed ends with everything landed and nothing said against it, or with the databases
// as they were and the failure said with its cause; a failed upgrade is made at the next opening.
#include "MainFixture.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceSchema.h"
#include "qx/common/TaxdbSchema.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/SysManaNav.h"
#include "qx/testing/Faults.h"
#include "qx/testing/WriteWalk.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTimer>

namespace login_walk {

// The operations found in the sources that these walks go through.
QStringList driven() {
    return {QStringLiteral("SaveLastLoginUser"), QStringLiteral("upgradeInvoiceDatabase"),
            QStringLiteral("upgradeTaxDatabase"), QStringLiteral("TfrmMain::RzBitBtn1Click")};
}

const QString kTaxpayer = QStringLiteral("T2");

class LoginWriteWalk : public InvoicingTaxpayerFixture {
protected:
    LoginWriteWalk() : InvoicingTaxpayerFixture(kTaxpayer, QStringLiteral("二号发票企业"), QStringLiteral("pw2")) {}
    void SetUp() override {
        InvoicingTaxpayerFixture::SetUp();
        setNow(QDateTime(QDate(2024, 3, 20), QTime(9, 30, 0)));  // the login's stamp alike in every run
    }

    void closeAll() { closeAllConnections(); }
    // What a database file holds, read through a connection of its own that never upgrades it:
    // its rows, its schema and its revision.
    static QStringList fileContent(const QString &path, const QString &key) {
        qx::db::Connection c;
        c.open(path, key);
        QStringList out = walk::contentOf(c);
        out << QStringLiteral("revision|") + qx::db::Query(c, QStringLiteral("pragma user_version")).scalar().toString();
        qx::db::Query schema(c, QStringLiteral("select type, name, sql from sqlite_master order by name"));
        for (schema.open(); !schema.eof(); schema.next())
            out << QStringLiteral("schema|%1|%2|%3").arg(schema.text(0), schema.text(1), schema.text(2));
        return out;
    }
    QStringList content() {
        return fileContent(qx::common::taxdbPath(), qx::common::taxdbKey()) +
               fileContent(invoicePath(), qx::common::invoiceDbKey());
    }
    static qint64 revisionOf(qx::db::Connection &c) {
        return qx::db::Query(c, QStringLiteral("pragma user_version")).scalar().toLongLong();
    }

    // A login window as the program starts it, the taxpayer chosen in its list without the choice's
    // own reading (which would open the invoice database before the walked step).
    void freshWindowWithTaxpayer() {
        qx::main::clearTerminationRequest();
        newLoginWindow();
        mainFrm->hide();
        login->Sel_TID();
        const QSignalBlocker quiet(login->cxComboBox1);
        login->cxComboBox1->setCurrentIndex(login->cxComboBox1->findText(kTaxpayer));
    }

    // The main database as a client of an earlier revision left it: without the update state.
    void olderMainDatabase() {
        exec(dm->AC_CON(), QStringLiteral("drop table UpStatus"));
        exec(dm->AC_CON(), QStringLiteral("pragma user_version=0"));
        invoiceCon.reset();
        closeAll();
    }

    // The invoice database as a client of an earlier revision left it: without the indexes and
    // the table the upgrade makes, a batch stamp in its older form, the declaration right missing.
    void olderInvoiceDatabase() {
        qx::db::Connection &c = *invoiceCon;
        for (const char *index : {"IX_CN_UPINVOICEINFO_BATCH", "IX_CN_UPINVOICEINFODK_BATCH", "IX_CN_UPINVOICEINFO_DATE",
                                  "IX_CN_UPINVOICEINFO_NUMBERDATE", "IX_CN_UPINVOICEINFO_REVERSAL",
                                  "IX_CN_UPINVOICEINFO_QUERY"})
            exec(c, QStringLiteral("drop index if exists ") + QLatin1String(index));
        exec(c, QStringLiteral("drop table if exists ZN_DEDUCTIONLIMITEDINFO"));
        exec(c, QStringLiteral("delete from U_MENU where U_MENUID='020'"));
        exec(c, QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, CUL_CURRENTUNLOCKDATE) "
                               "values ('000000000000001', '2024-3-1 9:05:00')"));
        exec(c, QStringLiteral("pragma user_version=0"));
        invoiceCon.reset();
        closeAll();
    }
};

// "登 录" of an operator of the invoice database: the check reads the operator, the login records
// him as the last user, then loads the contexts. A record that cannot be written is said with its
// cause and the login goes on.
TEST_F(LoginWriteWalk, TheLoginOfAnInvoiceOperator) {
    invoiceCon.reset();
    const std::function<std::function<void()>()> opened = [this]() -> std::function<void()> {
        freshWindowWithTaxpayer();
        typeCredentials(QStringLiteral("001"), QStringLiteral("secret"));
        return [this] { login->RzBitBtn1Click(); };
    };
    walk::Operation op{QString(), opened, {}};
    op.windowClosesOnRefusal = "the login went through and its window closed logged in; the record of its user "
                               "that fails after it changes nothing the login needs";
    walk::walkOver("InvoiceOperatorLogin", op, {qx::common::taxdbPath(), invoicePath()},
                   [this] { closeAll(); }, [] {}, [this] { return content(); }, nullptr);
}

// A login whose taxpayer cannot be read stays at the login window: nothing is opened on a context
// that was not read. One whose operator rights or invoice data cannot be read goes on to the main
// window, as the login always does, and says which it could not read. Each is said with its cause.
// An operator (here an ordinary one) whose rights or row could not be read is never taken for the
// administrator: the system settings stay his.
TEST_F(LoginWriteWalk, AContextTheLoginCannotReadIsSaid) {
    invoiceCon.reset();
    const struct {
        qx::testing::StatementFailure failure;
        bool loggedIn;
    } cases[] = {
        {{"select RTP_ID,RTP_NAME,RTP_IDENTIFYID,IF_PURERATE", qx::testing::DatabaseFault::Locked,
          "纳税人信息读取失败！\n原因：文件被其他程序占用"},
         false},
        {{"from U_RIGHT a, U_MENU b", qx::testing::DatabaseFault::Locked, "操作员权限读取失败！\n原因：文件被其他程序占用"},
         true},
        {{"select * from U_USER where", qx::testing::DatabaseFault::Locked, "操作员权限读取失败！\n原因：文件被其他程序占用"},
         true},
        {{"from ZN_TRADETYPE", qx::testing::DatabaseFault::Locked, "发票信息读取失败！\n原因：文件被其他程序占用"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure.statement);
        freshWindowWithTaxpayer();
        typeCredentials(QStringLiteral("001"), QStringLiteral("secret"));
        dialogs.clear();
        {
            const qx::testing::DatabaseFault fault(c.failure.kind, QString::fromLatin1(c.failure.statement), 0);
            login->RzBitBtn1Click();
            EXPECT_EQ(fault.hits(), 1);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{c.failure.shown()});
        EXPECT_EQ(login->loggedIn(), c.loggedIn);
        if (!c.loggedIn) continue;
        dialogs.clear();
        qx::main::TFrm_SysManaNav nav(nullptr, nullptr, qx::main::GUserRight, nullptr);
        nav.manaClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("该功能只有系统管理员（admin）可以维护！")});
    }
}

// The operator's name that cannot be read is said with its cause, never shown as an operator who
// does not exist.
TEST_F(LoginWriteWalk, AnOperatorNameThatCannotBeReadIsSaid) {
    invoiceCon.reset();
    freshWindowWithTaxpayer();
    dialogs.clear();
    {
        const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked,
                                                QStringLiteral("select U_USERNAME from U_USER"), 0);
        login->cxComboBox1Change();
        EXPECT_EQ(locked.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("操作员信息读取失败！\n原因：文件被其他程序占用")});
    EXPECT_TRUE(login->edt_UserName->text().isEmpty());
}

// Choosing a taxpayer whose invoice database an earlier revision left opens and upgrades it: the
// upgrade lands whole, or the database stays as it was and the choice says why.
TEST_F(LoginWriteWalk, ChoosingATaxpayerUpgradesHisOlderInvoiceDatabase) {
    olderInvoiceDatabase();
    const std::function<std::function<void()>()> opened = [this]() -> std::function<void()> {
        freshWindowWithTaxpayer();
        return [this] { login->cxComboBox1Change(); };
    };
    walk::walkOver("OlderInvoiceDatabaseOpened", {QString(), opened, {}}, {qx::common::taxdbPath(), invoicePath()},
                   [this] { closeAll(); }, [] {}, [this] { return content(); }, nullptr);
}

// An upgrade that failed is made at the next opening, also through the connection that failed.
TEST_F(LoginWriteWalk, AFailedUpgradeOfTheInvoiceDatabaseIsMadeAtTheNextOpening) {
    olderInvoiceDatabase();
    freshWindowWithTaxpayer();
    dialogs.clear();
    {
        // The revision is written by a script, which the database refuses as one another program holds.
        const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("pragma user_version="));
        // The operator of the taxpayer shown before goes with the choice that failed.
        login->Edt_User->setText(QStringLiteral("u9"));
        login->edt_UserName->setText(QStringLiteral("上一户的操作员"));
        login->cxComboBox1Change();
        EXPECT_EQ(locked.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("该纳税人的发票数据读取失败！\n原因：文件被其他程序占用")});
    // A plain message, as every failure of the choice is: no warning icon of its own.
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::None);
    EXPECT_TRUE(login->Edt_User->text().isEmpty());
    EXPECT_TRUE(login->edt_UserName->text().isEmpty());
    EXPECT_EQ(fileContent(invoicePath(), qx::common::invoiceDbKey()).filter(QStringLiteral("revision|")),
              QStringList{QStringLiteral("revision|0")});
    // The same connection, asked again, upgrades the database instead of working on the older one.
    EXPECT_EQ(revisionOf(dm->AC_Sys_Invoice()), qx::common::kInvoiceSchemaRevision);
    EXPECT_EQ(scalar(dm->AC_Sys_Invoice(), QStringLiteral("select CUL_CURRENTUNLOCKDATE from CN_UPINVOICEINFO")).toString(),
              QStringLiteral("2024-03-01 09:05:00"));
    dialogs.clear();
    login->cxComboBox1Change();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(login->Edt_User->text(), QStringLiteral("admin"));
}

// Opening the declaration side (the login window's activation) on a main database an earlier
// revision left: the upgrade lands whole, or the database stays as it was and the opening says
// "--数据库联结错误!--" with the cause.
TEST_F(LoginWriteWalk, OpeningAnOlderMainDatabaseUpgradesIt) {
    olderMainDatabase();
    const std::function<std::function<void()>()> opened = [this]() -> std::function<void()> {
        qx::main::clearTerminationRequest();
        newLoginWindow();
        mainFrm->hide();
        return [this] { login->PSetDB(); };
    };
    walk::Operation op{QString(), opened, {}};
    // The database the program starts on cannot be opened: the program ends, as its start does,
    // before the operator typed anything.
    op.windowClosesOnRefusal = "the program's start: a main database that cannot be opened ends the program";
    walk::walkOver("OlderMainDatabaseOpened", op, {qx::common::taxdbPath(), invoicePath()},
                   [this] { closeAll(); }, [] {}, [this] { return content(); }, nullptr);
}

TEST_F(LoginWriteWalk, AFailedUpgradeOfTheMainDatabaseIsMadeAtTheNextOpening) {
    olderMainDatabase();
    dialogs.clear();
    {
        const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("INSERT INTO UpStatus"));
        login->PSetDB();
        EXPECT_EQ(locked.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("--数据库联结错误!--\n原因：文件被其他程序占用")});
    EXPECT_TRUE(qx::main::terminationRequested());
    EXPECT_EQ(fileContent(qx::common::taxdbPath(), qx::common::taxdbKey()).filter(QStringLiteral("revision|")),
              QStringList{QStringLiteral("revision|0")});
    qx::main::clearTerminationRequest();
    newLoginWindow();
    dialogs.clear();
    login->PSetDB();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(revisionOf(dm->AC_CON()), qx::common::kTaxdbSchemaRevision);
    EXPECT_EQ(count(dm->AC_CON(), QStringLiteral("UpStatus")), 1);
}

}  // namespace login_walk
