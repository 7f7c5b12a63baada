// What the second build does otherwise than the full build: the login without network invoicing
// and with one answer for an unknown operator and a wrong password, the update hand-over and the
// version label, the exit backup that needs its folder, the whole program version for invoice
// purchase files, the four statement types of the settings sheet, the statement-type check of the
// declaration search, the navigation panels, and the export to a mounted volume.
#include "../test_nav_fixture.h"
#include "../test_update_fixture.h"
#include "shell/EditionSeam.h"

#include "qx/Settings.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/invoice/Operators.h"
#include "qx/main/DeclExportForm.h"
#include "qx/main/DeclNav.h"
#include "qx/main/Edition.h"
#include "qx/main/ExitBackup.h"
#include "qx/main/ExportVolumes.h"
#include "qx/main/ImpResult.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/LoginChecks.h"
#include "qx/main/Retrieve.h"
#include "qx/main/SysManaNav.h"
#include "qx/main/SysSettings.h"
#include "qx/main/UpdateCheck.h"
#include "qx/main/WizardCwbb.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>

using namespace qx::main;

namespace {

// Makes the parent folders first, so that deep paths such as OutFile/T1/2024-03/b/r.cll need no
// setup by the caller. A failed open ends only this helper, because gtest's fatal assertions
// return from the function they are in, and the file is then left unwritten.
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

}  // namespace

// Every other test in this file relies on this: the binary under test reports the second edition.
TEST(SecondEdition, IsTheSecondBuild) { EXPECT_EQ(currentEdition(), Edition::Second); }

// ---------------------------------------------------------------- login

class SecondLogin : public MainFixture {
protected:
    // Sets up two taxpayers. T1 has no invoice database. T2 has an invoice database and five
    // operators whose last field, judged by the cases below, sets the outcome: "0" logs in, "1"
    // gives the cancelled-user message and "2" refuses without a word.
    void SetUp() override {
        MainFixture::SetUp();
        addTaxpayer(QStringLiteral("T1"), QStringLiteral("一号商贸有限公司"), QStringLiteral("pw1"));
        addTaxpayer(QStringLiteral("T2"), QStringLiteral("二号发票企业"), QStringLiteral("pw2"));
        makeInvoiceDb(QStringLiteral("T2"));
        addOperator(QStringLiteral("T2"), QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("secret"), QStringLiteral("0"));
        addOperator(QStringLiteral("T2"), QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("secret"), QStringLiteral("1"));
        addOperator(QStringLiteral("T2"), QStringLiteral("003"), QStringLiteral("王五"), QStringLiteral("secret"), QStringLiteral("2"));
        addOperator(QStringLiteral("T2"), QStringLiteral("B01"), QStringLiteral("网络开票员"), QStringLiteral("net"), QStringLiteral("0"));
        addOperator(QStringLiteral("T2"), QStringLiteral("b02"), QStringLiteral("小写"), QStringLiteral("low"), QStringLiteral("0"));
        // The setup's own connection to the invoice database is released before any login runs.
        invoiceCon.reset();
    }
};

TEST_F(SecondLogin, OneAnswerForUnknownOperatorAndWrongPasswordAndNoSynchronisation) {
    // Quotes and an always-true condition must count as a plain wrong value, whether in the user
    // field or the password field.
    const QString quote = QStringLiteral("x' or '1'='1");
    struct Case {
        const char *what;
        QString taxpayer, user, password;
        bool loggedIn;
        QStringList messages;
    };
    // Each row gives a taxpayer, the typed credentials, whether the login succeeds and the exact
    // messages shown. An unknown operator ("009") and a wrong password ("Secret") get the same
    // single message, so the answer never tells which field was wrong. "B01" logs in like any
    // operator, and "b" fails on the declaration side.
    const std::vector<Case> cases = {
        {"invoice operator", "T2", "001", "secret", true, {}},
        {"wrong password", "T2", "001", "Secret", false, {"用户名密码错误！"}},
        {"unknown operator", "T2", "009", "secret", false, {"用户名密码错误！"}},
        {"quote as password", "T2", "001", quote, false, {"用户名密码错误！"}},
        {"quote as user", "T2", quote, "secret", false, {"用户名密码错误！"}},
        {"cancelled, right password", "T2", "002", "secret", false, {"用户为注销状态，不能登陆！"}},
        {"cancelled, wrong password", "T2", "002", "x", false, {"用户名密码错误！"}},
        {"other state", "T2", "003", "secret", false, {}},
        {"network operator logs in directly", "T2", "B01", "net", true, {}},
        {"small b is an ordinary operator", "T2", "b02", "low", true, {}},
        {"small b on the declaration side", "T1", "b", "pw1", false, {"用户名密码错误！"}},
        {"declaration admin", "T1", "admin", "pw1", true, {}},
        {"empty fields", "T2", "", "", false, {"请输入用户名密码！"}},
    };
    // The synchronisation button exists neither as a member nor as a child widget found by name.
    EXPECT_EQ(login->btn_SynKPData, nullptr);
    EXPECT_EQ(login->findChild<QPushButton *>(QStringLiteral("btn_SynKPData")), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh login window, so no taxpayer choice or typed text carries over
        // from the previous case.
        newLoginWindow();
        mainFrm->hide();
        chooseTaxpayer(c.taxpayer);
        typeCredentials(c.user, c.password);
        // Both recorders are emptied just before the click, so the checks see only this case. The
        // sync list must stay empty even after a successful login.
        syncs.clear();
        dialogs.clear();
        login->RzBitBtn1Click();
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(login->loggedIn(), c.loggedIn);
        EXPECT_TRUE(syncs.empty());
        if (c.loggedIn) {
            // The invoice-user flag follows the taxpayer: it is set for T2, which has an invoice
            // database, and clear for T1's admin.
            EXPECT_EQ(mainFrm->IsFPYH, c.taxpayer == QLatin1String("T2"));
        }
    }
}

// ---------------------------------------------------------------- update

// The update check's fixture: version 3309 installed, the update host, a backup folder.
class SecondUpdate : public UpdateCheckTest {};

TEST_F(SecondUpdate, VersionLabelAndTheUpdaterStartsWhenTheMessageArrives) {
    // The label is the first digit, a dot, then the rest: "3309" gives "3.30", "3310" gives
    // "3.31", "33" gives "3.3", and empty input gives empty output.
    for (const auto &[version, label] : std::vector<std::pair<QString, QString>>{
             {"3309", "3.30"}, {"3310", "3.31"}, {"33", "3.3"}, {"", ""}})
        EXPECT_EQ(versionLabel(version), label) << version.toStdString();

    // The updater writes a marker; it runs before the program has ended.
    const QString marker = folder->file(QStringLiteral("updater-ran"));
    // The updater is a shell script that only creates the marker file; the next call adds
    // owner-execute so that it can be started.
    writeFile(folder->file(QStringLiteral("bin/QxRenew")), "#!/bin/sh\ntouch \"" + marker.toUtf8() + "\"\n");
    QFile::setPermissions(folder->file(QStringLiteral("bin/QxRenew")),
                          QFile::permissions(folder->file(QStringLiteral("bin/QxRenew"))) | QFileDevice::ExeOwner);
    // The ini names the updater by its path relative to the data folder, which is the path the log
    // line at the end repeats.
    writeFile(folder->file(QStringLiteral("updateExeName.ini")), "[UpdateExeName]\nvalue=bin/QxRenew\n");
    // Of the two packages offered, only 3310 is newer than the installed 3309, so p.zip is
    // downloaded and old.zip is not.
    serveList("3310,p.zip;3308,old.zip");
    host.setFile(QStringLiteral("/update/p.zip"), goodPackage());
    login->show();
    // The program must ask to end before the test waits for the marker, which means the updater
    // was started by the update hand-over itself.
    waitFor([&] { return terminationRequested(); });
    waitFor([&] { return QFile::exists(marker); });
    EXPECT_TRUE(QFile::exists(folder->file(QStringLiteral("download/p.zip"))));
    EXPECT_FALSE(QFile::exists(folder->file(QStringLiteral("download/old.zip"))));
    // The label shows the installed version 3309, not the offered 3310.
    EXPECT_EQ(login->Lab_Ver->text(), QStringLiteral("3.30"));
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(logTexts(folder->path()).contains(QStringLiteral("执行升级程序:bin/QxRenew")));
}

// ---------------------------------------------------------------- exit backup

TEST_F(SecondUpdate, ExitBackupNeedsItsFolderAndCopiesTheDataFolders) {
    // A saved file under OutFile lets the test check that the data folders are copied, not just
    // the database.
    writeFile(folder->file(QStringLiteral("OutFile/T1/2024-03/b/r.cll")), "saved");
    QTemporaryDir target;
    struct Case {
        const char *what;
        bool row;
        QString path;
        QString message;
    };
    // A missing BkupInfo row and a blank path both get the set-the-path message. A real folder is
    // copied into target/<name of the data folder>, and the message names that full path.
    const Case cases[] = {
        {"no row", false, QString(), QStringLiteral("请先设置备份路径！")},
        {"empty path", true, QStringLiteral("  "), QStringLiteral("请先设置备份路径！")},
        {"a folder", true, target.path(),
         QStringLiteral("备份完毕，备份到：") + target.path() + '/' + QFileInfo(folder->path()).fileName()},
    };
    const QString name = QFileInfo(folder->path()).fileName();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new connection and an emptied BkupInfo, so the row from the
        // previous case cannot count.
        dm->reconnectAC_CON();
        exec(dm->AC_CON(), QStringLiteral("delete from BkupInfo"));
        if (c.row)
            exec(dm->AC_CON(), QStringLiteral("insert into BkupInfo (DataBackupPath) values (:P)"), {{QStringLiteral("P"), c.path}});
        dialogs.clear();
        // The first message, answered by the queued Yes, is dropped by mid(1), so only the outcome
        // message is compared.
        dialogs.queueButton(qx::ui::Yes);
        backUpData();
        EXPECT_EQ(dialogs.messages().mid(1), QStringList{c.message});
    }
    // Only the third case copies anything. The database and the OutFile tree arrive under the
    // target, and CurrentVersion.ini stays behind.
    EXPECT_TRUE(QFile::exists(target.path() + '/' + name + QStringLiteral("/DB/taxdb.db")));
    EXPECT_TRUE(QFile::exists(target.path() + '/' + name + QStringLiteral("/OutFile/T1/2024-03/b/r.cll")));
    EXPECT_FALSE(QFile::exists(target.path() + '/' + name + QStringLiteral("/CurrentVersion.ini")));
}

// ---------------------------------------------------------------- bureau package

class SecondPackage : public qx::testing::ClientFixture {
protected:
    // The client reports version 3309; each purchase file is compared with this exact string.
    SecondPackage() : ClientFixture(qx::testing::ClientSetup().withCertificates().withVersion(QStringLiteral("3309"))) {}
    void SetUp() override {
        ClientFixture::SetUp();
        // Both import pauses are set to zero, so the imports below run without waiting.
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
        window = std::make_unique<TFrmRetrieve>();
        // The result window is replaced by a no-op, so an import never stops on a window of its
        // own.
        window->showResult = [](Tfm_ImpResult &) {};
    }
    void TearDown() override {
        // The retrieval window is destroyed before the client fixture takes down what it set up.
        window.reset();
        ClientFixture::TearDown();
    }
    std::unique_ptr<TFrmRetrieve> window;
    QTemporaryDir packages;
};

TEST_F(SecondPackage, TheInvoicePurchaseFileMustCarryTheWholeProgramVersion) {
    const QString q = QStringLiteral("C1000001");
    const QDateTime batch(QDate(2012, 5, 1), QTime(8, 0, 0));
    const QString refused = QStringLiteral("4|spt您发票领购信息版本号与客户端版本号不一致，不能导入！");
    // An older version, a three-digit prefix and a longer string that begins with 3309 are all
    // refused. The check is whole-string equality, not a prefix match or a numeric at-least test.
    for (const QString &version : {QStringLiteral("3308"), QStringLiteral("330"), QStringLiteral("33091")}) {
        SCOPED_TRACE(version.toStdString());
        // The written package path is queued as the answer of the file dialog that btnImportClick
        // opens.
        dialogs.queueFile(qx::bureau::writePackage(qx::bureau::sampleDescription(q, version, batch), bureau(), packages.path()));
        window->btnImportClick();
        EXPECT_TRUE(window->lastErrors().contains(refused)) << window->lastErrors().join(';').toStdString();
        // A refused file creates no invoice database, so the accepted import below is the first to
        // create one for this client.
        EXPECT_FALSE(hasInvoiceDb(q));
    }
    dialogs.queueFile(qx::bureau::writePackage(qx::bureau::sampleDescription(q, QStringLiteral("3309"), batch), bureau(),
                                               packages.path()));
    window->btnImportClick();
    EXPECT_TRUE(window->lastErrors().isEmpty()) << window->lastErrors().join(';').toStdString();
    EXPECT_TRUE(hasInvoiceDb(q));
}

// ---------------------------------------------------------------- settings sheet

class SecondSettings : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        // Copies the distribution's settings sheet into the data folder, where the settings form
        // reads it.
        QDir().mkpath(folder->file(QStringLiteral("cll")));
        ASSERT_TRUE(QFile::copy(qx::testing::distDir() + QStringLiteral("/cll/systemParameter.cll"),
                                folder->file(QStringLiteral("cll/systemParameter.cll"))));
        addTaxpayer(QStringLiteral("T1"), QStringLiteral("甲公司"), QString());
        // The transfer object points at T1, so the form reads and writes that taxpayer's row.
        trans.SetQYBH(QStringLiteral("T1"));
    }
    void TearDown() override {
        delete form;
        MainFixture::TearDown();
    }
    // The fixture owns the form through a raw pointer. Reopening deletes the old form first, and
    // TearDown deletes the last one.
    TFrm_Mana &open() {
        delete form;
        form = new TFrm_Mana(nullptr, nullptr, nullptr, &trans);
        form->FormShow();
        return *form;
    }
    QString stored() {
        return scalar(dm->AC_CON(), QStringLiteral("select RTP_CWBBTYPE from R_TAXPAYER where RTP_ID='T1'")).toString();
    }
    qx::common::TTrans trans;
    TFrm_Mana *form = nullptr;
};

TEST_F(SecondSettings, FourStatementTypesAndNoSuccessWithoutTheTaxpayer) {
    // "5" has no name, so it is not one of the offered types. The financial-industry name maps to
    // "0", the code that is stored for "not set".
    EXPECT_EQ(statementTypeName(QStringLiteral("4")), QStringLiteral("涉外财务报表"));
    EXPECT_EQ(statementTypeName(QStringLiteral("5")), QString());
    EXPECT_EQ(statementTypeCode(QStringLiteral("金融行业财务报表")), QStringLiteral("0"));

    // A stored type "5" reads as not set, and the sheet offers the four types only.
    exec(dm->AC_CON(), QStringLiteral("update R_TAXPAYER set RTP_CWBBTYPE='5', RTP_CWBBTYPE_NEW='0' where RTP_ID='T1'"));
    TFrm_Mana &f = open();
    qx::cellview::TCell &cell = *f.systemParameter;
    // Cell (5,11) of the first sheet holds the type; a stored "5" shows as the not-set entry.
    EXPECT_EQ(cell.GetCellString(5, 11, 0), QStringLiteral("未设定"));
    const qx::cell::Cell *typeCell = cell.workbook().sheet(0).cell(5, 11);
    ASSERT_NE(typeCell, nullptr);
    // The drop list holds the four types plus the not-set entry; the financial-industry type is
    // absent.
    EXPECT_EQ(typeCell->input()->dropItems,
              (QStringList{QStringLiteral("2009版财务报表"), QStringLiteral("一般财务报表"), QStringLiteral("园区财务报表"),
                           QStringLiteral("涉外财务报表"), QStringLiteral("未设定")}));
    dialogs.clear();
    // Saving the not-set entry stores "0" and reports success once.
    f.btnSaveClick();
    EXPECT_EQ(stored(), QStringLiteral("0"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("保存成功!")});

    // Choosing the foreign-type entry stores its code "4".
    cell.SetCellString(5, 11, 0, QStringLiteral("涉外财务报表"));
    f.btnSaveClick();
    EXPECT_EQ(stored(), QStringLiteral("4"));

    // Without the taxpayer's row: the refusal alone.
    exec(dm->AC_CON(), QStringLiteral("delete from R_TAXPAYER"));
    // With no R_TAXPAYER row left, the save shows the refusal and no success message.
    dialogs.clear();
    f.btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("不存在初始化信息!")});
}

// ---------------------------------------------------------------- declaration search

TEST(SecondTaxSearch, StatementTypeMustFitTheSavedStatement) {
    qx::ui::ScriptedDialogs dialogs;
    qx::common::TTrans trans;
    const QString mismatch = QStringLiteral("您设定的企业财务报表类型和您录入的企业财务报表类型不同请您重新设定您的财务报表类型");
    const QString unset = QStringLiteral("请在【系统设置】设定企业财务报表类型");
    struct Case {
        const char *type, *kind, *levy;
        bool opens;
        QString message;
    };
    // Each row gives the statement type, the statement kind, the levy type, whether reopening is
    // allowed and the expected message. For kind "C": type "2" with levy 44 gives the mismatch
    // message, type "1" opens with 50 or 44, and type "0" gives the not-set message. Type "7"
    // refuses 70 silently and opens 45. Kind "02" refuses 66 silently and opens 65.
    const Case cases[] = {
        {"2", "C", "44", false, mismatch}, {"1", "C", "50", true, {}},    {"1", "C", "44", true, {}},
        {"0", "C", "45", false, unset},    {"0", "C", "70", false, unset}, {"3", "C", "46", true, {}},
        {"4", "C", "46", false, mismatch}, {"1", "C", "70", false, mismatch}, {"7", "C", "70", false, {}},
        {"7", "C", "45", true, {}},        {"0", "02", "66", false, {}},  {"0", "02", "65", true, {}},
        {"0", "51", "13", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.kind + "/" + c.levy);
        trans.SetCWBBLX(QString::fromLatin1(c.type));
        dialogs.clear();
        // The function returns whether the declaration may reopen, and it shows at most one
        // message, which is checked next.
        EXPECT_EQ(edition::mayReopenDeclaration(&trans, QString::fromLatin1(c.kind), QString::fromLatin1(c.levy)), c.opens);
        EXPECT_EQ(dialogs.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

// ---------------------------------------------------------------- navigation

namespace {
class SecondNav : public NavFixture {};
}  // namespace

TEST_F(SecondNav, InvoicePanelHasFourGroupsAndChecksBeforeItsSettings) {
    invoiceTaxpayer();
    // With only rights 001 and 012, two groups of the invoice panel are visible.
    operatorWith(QStringLiteral("1"), {QStringLiteral("001"), QStringLiteral("012")});
    mainFrm->Image3Click();
    auto *panel = last<TFrm_InvoiceNav>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(visibleGroups(*panel), (QStringList{QStringLiteral("发票基础信息维护"), QStringLiteral("查询")}));

    // Network invoicing and real estate do not exist, whatever the rights; deduction invoices do.
    QStringList all;
    // arg(r, 3, 10, '0') pads to three digits, so 1 gives "001" and 14 gives "014". With 501 to
    // 510 and 022 to 024 added, the operator holds 27 rights.
    for (int r = 1; r <= 14; ++r) all << QStringLiteral("%1").arg(r, 3, 10, QLatin1Char('0'));
    for (int r = 501; r <= 510; ++r) all << QString::number(r);
    all << QStringLiteral("022") << QStringLiteral("023") << QStringLiteral("024");
    operatorWith(QStringLiteral("1"), all);
    mainFrm->Image3Click();
    panel = last<TFrm_InvoiceNav>();
    EXPECT_EQ(visibleGroups(*panel), (QStringList{QStringLiteral("发票基础信息维护"), QStringLiteral("发票开具"),
                                                  QStringLiteral("发票信息配置"), QStringLiteral("查询")}));
    // Only 16 of the 27 rights have a panel item; codes whose items do not exist in this build are
    // dropped.
    EXPECT_EQ(panel->RightMap.size(), 16);
    EXPECT_EQ(enabledItems(*panel, QStringLiteral("发票开具")).size(), 7);
    EXPECT_TRUE(panel->itemOfRight(QStringLiteral("008"))->isEnabled());
    EXPECT_EQ(panel->itemOfRight(QStringLiteral("023"))->text(), QStringLiteral("外部资料开具默认行业分类-品目设定"));

    // A locked client: the settings items refuse with the context's reason.
    execInv(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='1'"));
    // The lock flag takes effect only after the invoice context reloads, and the reload must
    // report 1.
    ASSERT_EQ(GTrans_Invoice->PRefresh(), 1);
    // Each settings item shows its own locked-client refusal, in click order, and none of them
    // opens a window.
    const int before = windows().size();
    dialogs.clear();
    panel->invoiceMgrClick();
    panel->printSetClick();
    panel->kpsjImportClick();
    panel->kpsjMgrClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("客户端已锁定，不能发票资源管理！"),
                                               QStringLiteral("客户端已锁定，不能发票打印参数设置！"),
                                               QStringLiteral("客户端已锁定，不能外部资料导入！"),
                                               QStringLiteral("客户端已锁定，不能外部资料维护！")}));
    EXPECT_EQ(windows().size(), before);
}

TEST_F(SecondNav, TheRightsFormDoesNotOfferTheHandWrittenInvoiceEntry) {
    invoiceTaxpayer();
    // The rights below are written straight into U_USER and U_RIGHT, the way a full-program
    // database would hold them.
    operatorWith(QStringLiteral("0"), {});
    // An operator whose grants came from a database of the full program.
    execInv(QStringLiteral("insert into U_USER (U_USERID,U_USERNAME,U_PASSWD,U_USERTYPE,U_USERSTATUS,RTP_ID) "
                           "values ('001','张三','','1','0',:R)"),
            {{QStringLiteral("R"), qybh()}});
    execInv(QStringLiteral("insert into U_RIGHT (U_USERID,U_MENUID) values ('001','003'),('001','024')"));
    mainFrm->Image8Click();
    auto *panel = last<TFrm_SysManaNav>();
    ASSERT_NE(panel, nullptr);
    QStringList listed;
    // Runs rightsClick and handles the modal rights form it raises. The form's menu entries are
    // listed, then RzBitBtn3Click saves without any change.
    EXPECT_TRUE(qx::testing::withModal([&] { panel->rightsClick(); },
                                       [&](QDialog *d) {
                                           auto *form = qobject_cast<qx::invoice::TFrm_InvMana_QXGL *>(d);
                                           if (form) {
                                               for (int i = 0; i < form->CList_Menu->count(); ++i)
                                                   listed << form->CList_Menu->item(i)->text();
                                               // Saved as listed: the grant the form does not show stays.
                                               form->RzBitBtn3Click();
                                           }
                                       }));
    EXPECT_FALSE(listed.contains(QStringLiteral("手工发票录入")));
    EXPECT_TRUE(listed.contains(QStringLiteral("发票开具(&K)")));
    EXPECT_TRUE(listed.contains(QStringLiteral("抵扣发票录入")));
    // The ordered sub-select makes group_concat give "003,024". Saving the form keeps both grants
    // it started with.
    EXPECT_EQ(scalar(dm->AC_Sys_Invoice(), QStringLiteral("select group_concat(U_MENUID) from "
                                                          "(select U_MENUID from U_RIGHT where U_USERID='001' order by U_MENUID)"))
                  .toString(),
              QStringLiteral("003,024"));
}

TEST_F(SecondNav, IssueOpensWithoutTradeDefaultsOrVehicleItemTestAndTheQueryWithoutThePoint) {
    invoiceTaxpayer();
    // One template is offered and trade and item defaults are stored, so that the issue form can
    // show that it ignores them.
    offerTemplates({QStringLiteral("001")});
    defaultTradeAndItem();
    operatorWith(QStringLiteral("1"), {QStringLiteral("003"), QStringLiteral("012")});
    mainFrm->Image3Click();
    auto *panel = last<TFrm_InvoiceNav>();
    ASSERT_NE(panel, nullptr);
    dialogs.clear();
    panel->makeOutClick();
    auto *form = last<qx::invoice::Tfm_InvoiceMakeOut>();
    ASSERT_NE(form, nullptr) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(form->ModelType, QStringLiteral("001"));
    // No default trade class or item is written into the sheet.
    EXPECT_EQ(form->Cell_BB->GetCellString(7, 6, 0), QString());
    EXPECT_EQ(form->Cell_BB->GetCellString(2, 11, 0), QString());
    // The vehicle-trade template opens although the lot's items lack the vehicle item.
    // Only the vehicle-trade template is offered now, so no choice comes up.
    execInv(QStringLiteral("delete from CN_INVOICECODETOCELL"));
    execInv(QStringLiteral("delete from CN_HISTORYINVOICENAME"));
    offerTemplates({QStringLiteral("022")});
    // Picked again while it is open, the issue form would only come to the front: it is closed
    // first, so that the pick opens it anew.
    windows().last()->close();
    settle();
    dialogs.clear();
    panel->makeOutClick();
    // No choice and no complaint about a missing vehicle item comes up.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
    form = last<qx::invoice::Tfm_InvoiceMakeOut>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ModelType, QStringLiteral("022"));
    // The issued-invoice query gets no invoicing point's name: its column stays empty.
    GTrans_Invoice->SetINVOICE_DOTNAME(QStringLiteral("本部开票点"));
    panel->issuedQueryClick();
    auto *query = last<qx::invoice::TFrm_IssuedInvoice_Query>();
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->InvoiceDotName.isEmpty());
}

TEST_F(SecondNav, DeclarationPanelAndStatementTypes) {
    // No initialisation test at the declarations icon.
    GTrans->QYLX = QStringLiteral("9");
    addBatch(QStringLiteral("000000000000009"), QStringLiteral("2024-3"));
    mainFrm->Image2Click();
    auto *panel = last<TFrm_Nav>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    for (const char *shown : {"个人所得税申报", "房产税申报", "车船税申报", "土地税申报"})
        EXPECT_FALSE(panel->groupBar->item(QStringLiteral(" 申 报 表"), QString::fromUtf8(shown))->isHidden()) << shown;
    for (const char *shown : {"土地情况登记", "房产情况登记"})
        EXPECT_FALSE(panel->groupBar->item(QStringLiteral(" 预登记表"), QString::fromUtf8(shown))->isHidden()) << shown;
    // The item for business tax on the difference does not exist at all; it is not merely hidden.
    EXPECT_EQ(panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("营业税差额征税扣除项目明细申报")), nullptr);

    struct Case {
        const char *typeNew, *type, *savedLevy, *target, *levy;
        QString message;
    };
    // Each row gives the new type, the old type, the saved levy, the expected window and the
    // expected levy. Types 0 and 5 get the not-set message. Type 1 opens the wizard in 2009 mode.
    // New type 1 with a saved 44 opens TFrm_CWBB1. New type 3 opens TFrm_YQCWBB if 46 is saved,
    // and the wizard otherwise. New type 5 is refused.
    const Case cases[] = {
        {"0", "0", "", "", "", QStringLiteral("您尚未设定财务报表类型，请在系统设置里设定！")},
        {"0", "5", "", "", "", QStringLiteral("您尚未设定财务报表类型，请在系统设置里设定！")},
        {"0", "1", "", "TFrm_Wizard_First_CWBB", "50", {}},
        {"1", "", "44", "TFrm_CWBB1", "44", {}},
        {"0", "2", "", "TFrm_Wizard_First_CWBB", "45", {}},
        {"3", "1", "46", "TFrm_YQCWBB", "46", {}},
        {"3", "1", "", "TFrm_Wizard_First_CWBB", "46", {}},
        {"5", "1", "", "", "", QStringLiteral("税务机关核定的财务报表类型本版本不提供！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typeNew) + "/" + c.type + "/" + c.savedLevy);
        // The saved statements are cleared on every case; a row is added only when the case names
        // a saved levy.
        exec(dm->AC_CON(), QStringLiteral("delete from D_TAXKINDCWBB"));
        if (*c.savedLevy)
            addSaved(QStringLiteral("000000000000060"), QStringLiteral("C"), QString::fromLatin1(c.savedLevy),
                     QStringLiteral("cw.cll"), QStringLiteral("000000000000009"));
        GTrans->CWBBLX_NEW = QString::fromLatin1(c.typeNew);
        GTrans->CWBBLX = QString::fromLatin1(c.type);
        dialogs.clear();
        const int before = windows().size();
        panel->cwbbClick();
        const QString target = QString::fromLatin1(c.target), levy = QString::fromLatin1(c.levy);
        // A saved statement's form says its copy is missing in this test; that is its own affair.
        if (!target.startsWith(QLatin1String("TFrm_CWBB1")) && !target.startsWith(QLatin1String("TFrm_YQCWBB"))) {
            EXPECT_EQ(dialogs.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        }
        // A refusal opens no window and leaves the wizard pointer null.
        if (target.isEmpty()) {
            EXPECT_EQ(windows().size(), before);
            EXPECT_EQ(Frm_Wizard_First_CWBB, nullptr);
        } else if (target == QLatin1String("TFrm_Wizard_First_CWBB")) {
            ASSERT_NE(Frm_Wizard_First_CWBB, nullptr);
            // For levy 50 the wizard runs in 2009 mode and reports levy 44; for other levies, such
            // as 45 or 46, the levy is reported as given.
            const bool family2009 = levy == QLatin1String("50");
            EXPECT_EQ(Frm_Wizard_First_CWBB->GetIsCWBB2009(), family2009);
            EXPECT_EQ(Frm_Wizard_First_CWBB->GetLevyType(), family2009 ? QStringLiteral("44") : levy);
            // The last case expects the wizard pointer to be null again after the seventh case's
            // wizard is deleted here.
            delete Frm_Wizard_First_CWBB;
        } else {
            EXPECT_EQ(lastTarget(), target);
            // The opened statement window is closed, so the next case's window count starts clean.
            if (QWidget *w = lastForm()) windowOfForm(w)->close();
            settle();
        }
    }
}

// ---------------------------------------------------------------- export destination

TEST(SecondExport, RemovableVolumesComeFirstOnce) {
    // The input mixes fixed and removable volumes, with STICK listed twice. Removable roots come
    // first in input order, and the second STICK is dropped; the fixed roots follow in input
    // order.
    const std::vector<ExportVolume> ordered = orderExportVolumes(
        {{"/", "/", false}, {"/media/u/STICK/", "STICK", true}, {"/data/", "data", false}, {"/media/u/STICK/", "again", true},
         {"/mnt/card/", "card", true}});
    QStringList roots;
    for (const ExportVolume &v : ordered) roots << v.root;
    EXPECT_EQ(roots, (QStringList{"/media/u/STICK/", "/mnt/card/", "/", "/data/"}));
}

TEST_F(SecondSettings, ExportWritesToTheRootOfTheChosenVolume) {
    // The export form has the drive combo and neither a folder field nor a select button. The
    // combo sits in a group box with the given title.
    TFrm_CurrentTransDataExp form(nullptr, nullptr, nullptr, &trans);
    ASSERT_NE(form.dcbDrive, nullptr);
    EXPECT_EQ(form.edt_DirPath, nullptr);
    EXPECT_EQ(form.btnSelect, nullptr);
    ASSERT_NE(form.dcbDrive->parentWidget(), nullptr);
    EXPECT_EQ(qobject_cast<QGroupBox *>(form.dcbDrive->parentWidget())->title(), QStringLiteral("申报输出盘符"));
    // Every volume offered is a mount point ending in "/"; the first one is chosen.
    for (const ExportVolume &v : exportVolumes()) EXPECT_TRUE(v.root.endsWith('/')) << v.root.toStdString();
    if (form.dcbDrive->count() > 0) {
        EXPECT_EQ(form.targetFolder(), exportVolumes().front().root);
    }
    QTemporaryDir medium;
    // A folder without a trailing slash gets one, and "/" stays "/" rather than becoming "//".
    form.setTargetFolder(medium.path());
    EXPECT_EQ(form.targetFolder(), medium.path() + '/');
    form.setTargetFolder(QStringLiteral("/"));
    EXPECT_EQ(form.targetFolder(), QStringLiteral("/"));
}
