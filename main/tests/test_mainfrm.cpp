// The main window: the pictures and their refusals, the exit question, the backup on exit and the
// About box.
#include "MainFixture.h"

#include "qx/common/InvoiceTrans.h"
#include "qx/FileUtil.h"
#include "qx/main/ExitBackup.h"
#include "qx/main/Edition.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/SysManaNav.h"
#include "qx/main/ShellHooks.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"
#include "qx/main/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <cerrno>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>

#include "qx/ui/AreaWindow.h"

using namespace qx::main;

using MainWindowTest = MainFixture;

TEST_F(MainWindowTest, InvoicePictureRefusalsAndPanels) {
    mainFrm->show();
    mainFrm->IsFPYH = false;
    mainFrm->Image3Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您不是发票企业不能开票！")});
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Warning);
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));

    mainFrm->IsFPYH = true;
    GUserRight->SetUSERTYPE(QStringLiteral("0"));
    dialogs.clear();
    mainFrm->Image3Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("系统管理员没有开票权限！")});
    EXPECT_TRUE(mainFrm->mdiArea->subWindowList().isEmpty());

    // An operator opens the panel; every click opens a new one.
    GUserRight->SetUSERTYPE(QStringLiteral("1"));
    dialogs.clear();
    mainFrm->Image3Click();
    mainFrm->Image8Click();
    mainFrm->Image8Click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    const auto subs = mainFrm->mdiArea->subWindowList();
    ASSERT_EQ(subs.size(), 3);
    auto *panel = qobject_cast<TFrm_InvoiceNav *>(subs[0]->widget());
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(qobject_cast<TFrm_SysManaNav *>(subs[2]->widget()), nullptr);
    // Its return button closes the panel's window.
    panel->btnReturn->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(mainFrm->mdiArea->subWindowList().size(), 2);
}

TEST_F(MainWindowTest, ExitQuestion) {
    mainFrm->show();
    dialogs.queueButton(qx::ui::No);
    mainFrm->Image9Click();
    EXPECT_TRUE(mainFrm->isVisible());
    EXPECT_FALSE(terminationRequested());
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("您确认退出系统吗？"));
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("确认退出"));
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Question);

    // Yes, then no backup: the window closes and the program ends.
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueButton(qx::ui::No);
    mainFrm->close();
    EXPECT_FALSE(mainFrm->isVisible());
    EXPECT_TRUE(terminationRequested());
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您确认退出系统吗？"), QStringLiteral("您确定要备份？")}));
    EXPECT_EQ(dialogs.records()[1].title, QStringLiteral("备份管理"));
}

// The program told to end while no loop runs (the login's refusal before the main window) keeps
// the loops started after it working: a question asked then still waits for its answer.
TEST_F(MainWindowTest, AnEndRequestedWithNoLoopRunningLeavesLaterLoopsWorking) {
    ASSERT_EQ(QThread::currentThread()->loopLevel(), 0);
    terminateApplication();
    EXPECT_TRUE(terminationRequested());
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

namespace {
// A form of the area holding typed input it cannot save, closing the way every form closes.
class TypedForm : public QWidget {
public:
    qx::ui::UnsavedInput &input() { return qx::ui::unsavedInputOf(this); }
};
}  // namespace

// Leaving the program closes the area's forms through their own closing step, so typed input is
// never dropped without a word; a form the operator keeps open keeps the program running.
TEST_F(MainWindowTest, ExitAsksAboutTypedInputOfOpenFormsAndStaysWhenOneIsKept) {
    mainFrm->show();
    GUserRight->SetUSERTYPE(QStringLiteral("1"));
    mainFrm->Image8Click();   // a panel, which closes without a word
    QPointer<TypedForm> form = new TypedForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    qx::ui::showInArea(*mainFrm->mdiArea, form.data(), true);
    form->input().typed();
    const QString dropQuestion = QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？");

    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);   // leave the program
    dialogs.queueButton(qx::ui::No);    // but keep the typed input
    mainFrm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您确认退出系统吗？"), dropQuestion}));
    EXPECT_TRUE(mainFrm->isVisible());
    EXPECT_FALSE(terminationRequested());
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());

    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);   // leave
    dialogs.queueButton(qx::ui::Yes);   // drop the input
    dialogs.queueButton(qx::ui::No);    // no backup
    mainFrm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("您确认退出系统吗？"), dropQuestion, QStringLiteral("您确定要备份？")}));
    EXPECT_FALSE(mainFrm->isVisible());
    EXPECT_TRUE(terminationRequested());
    EXPECT_TRUE(form.isNull());
}

class BackupTest : public MainFixture {
protected:
    void setBackupPath(const QVariant &path) {
        exec(mdb->AC_Sys(), QStringLiteral("delete from BkupInfo"));
        exec(mdb->AC_Sys(), QStringLiteral("insert into BkupInfo (BackupPath,DataBackupPath) values ('x',:P)"),
             {{QStringLiteral("P"), path}});
    }
    QString folderName() const { return QFileInfo(qx::programFolder()).fileName(); }
};

// While no folder is set, the backup goes to the folder "Backup" of the program folder.
TEST_F(BackupTest, WithoutAFolderTheCopyGoesToTheProgramFoldersBackup) {
    const QString fallback = qx::programPath(QStringLiteral("Backup"));
    EXPECT_EQ(qx::main::defaultDataBackupFolder(), fallback);
    for (const QVariant &path : {QVariant(QStringLiteral("unset")), QVariant(), QVariant(QStringLiteral("  "))}) {
        if (path.toString() == QStringLiteral("unset"))
            exec(mdb->AC_Sys(), QStringLiteral("delete from BkupInfo"));
        else
            setBackupPath(path);
        QDir(fallback).removeRecursively();
        dialogs.clear();
        dialogs.queueButton(qx::ui::Yes);
        backUpData();
        // The second build copies nothing until a folder is set.
        if (qx::main::currentEdition() == qx::main::Edition::Second) {
            EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您确定要备份？"), QStringLiteral("请先设置备份路径！")}));
            EXPECT_FALSE(QFileInfo::exists(fallback));
            continue;
        }
        EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您确定要备份？"), QStringLiteral("备份完毕，备份到：") + fallback + '/' + folderName()}));
        EXPECT_TRUE(QFileInfo::exists(fallback + '/' + folderName() + QStringLiteral("/DB/taxdb.db")));
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/") + folderName()));
}

TEST_F(BackupTest, CopiesClosedDatabasesAndSavedDeclarations) {
    QTemporaryDir backup;
    setBackupPath(backup.path());
    // Written just before the exit through the open connections.
    exec(dm->AC_CON(), QStringLiteral("insert into R_TAXPAYER (RTP_ID,RTP_NAME) values ('T7','备份前写入')"));
    makeInvoiceDb(QStringLiteral("T7"));
    invoiceCon.reset();
    dm->AC_Sys_InvoiceBeforeConnect(QStringLiteral("Tax_Invoice_T7.db"));
    exec(dm->AC_Sys_Invoice(), QStringLiteral("insert into CN_LASTLOGINUSER (U_USERID,ZBTAX_DATE) values ('admin','x')"));
    QDir().mkpath(qx::programPath(QStringLiteral("OutFile/T7/2024-05")));
    QFile saved(qx::programPath(QStringLiteral("OutFile/T7/2024-05/a.cll")));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write("saved");
    saved.close();

    dialogs.queueButton(qx::ui::Yes);
    backUpData();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您确定要备份？"), QStringLiteral("备份完毕，备份到：") + backup.path() + '/' + folderName()}));

    const QString target = backup.path() + '/' + folderName();
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/OutFile/T7/2024-05/a.cll")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/CurrentVersion.ini")));  // the folder has none
    qx::db::Connection copy;
    copy.open(target + QStringLiteral("/DB/taxdb.db"), qx::testing::TempProgramFolder::taxdbKey());
    EXPECT_EQ(scalar(copy, QStringLiteral("select RTP_NAME from R_TAXPAYER where RTP_ID='T7'")).toString(),
              QStringLiteral("备份前写入"));
    qx::db::Connection inv;
    inv.open(target + QStringLiteral("/DB/Tax_Invoice_T7.db"), qx::testing::TempProgramFolder::invoiceKey());
    EXPECT_EQ(scalar(inv, QStringLiteral("select count(*) from CN_LASTLOGINUSER")).toInt(), 1);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/DB/taxdb.db-journal")));

    // A second backup replaces the first copy.
    exec(dm->AC_CON(), QStringLiteral("update R_TAXPAYER set RTP_NAME='第二次' where RTP_ID='T7'"));
    QFile ver(qx::programPath(QStringLiteral("CurrentVersion.ini")));
    ASSERT_TRUE(ver.open(QIODevice::WriteOnly));
    ver.write("[CurrentVersion]\nvalue=3309\n");
    ver.close();
    copy.close();
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    backUpData();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("备份完毕，备份到：") + target);
    copy.open(target + QStringLiteral("/DB/taxdb.db"), qx::testing::TempProgramFolder::taxdbKey());
    EXPECT_EQ(scalar(copy, QStringLiteral("select RTP_NAME from R_TAXPAYER where RTP_ID='T7'")).toString(),
              QStringLiteral("第二次"));
    // The version file goes with the full build's backup only.
    EXPECT_EQ(QFileInfo::exists(target + QStringLiteral("/CurrentVersion.ini")),
              qx::main::currentEdition() == qx::main::Edition::Full);
}

// A backup over an earlier one that fails half way (the databases copied, a declaration refused)
// leaves the earlier backup whole: its databases and its declarations of one day, nothing beside.
TEST_F(BackupTest, AFailureHalfWayLeavesTheEarlierBackupWhole) {
    QTemporaryDir backup;
    setBackupPath(backup.path());
    const QString declaration = qx::programPath(QStringLiteral("OutFile/T7/2024-05/a.cll"));
    ASSERT_TRUE(qx::makePath(QFileInfo(declaration).absolutePath()));
    ASSERT_TRUE(qx::writeFileAtomic(declaration, "first day"));
    dialogs.queueButton(qx::ui::Yes);
    backUpData();
    const QString target = backup.path() + '/' + folderName();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("备份完毕，备份到：") + target);
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QByteArray firstDatabase = bytes(target + QStringLiteral("/DB/taxdb.db"));

    // What the operator put beside the copies stays with them.
    ASSERT_TRUE(qx::writeFileAtomic(target + QStringLiteral("/note.txt"), "the operator's"));
    exec(dm->AC_CON(), QStringLiteral("insert into R_TAXPAYER (RTP_ID,RTP_NAME) values ('T8','第二天')"));
    ASSERT_TRUE(qx::writeFileAtomic(declaration, "second day"));
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    {
        const qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("a.cll"));
        backUpData();
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("备份失败\n原因：磁盘空间不足"));
    EXPECT_NE(bytes(qx::programPath(QStringLiteral("DB/taxdb.db"))), firstDatabase);
    EXPECT_EQ(bytes(target + QStringLiteral("/DB/taxdb.db")), firstDatabase);
    EXPECT_EQ(bytes(target + QStringLiteral("/OutFile/T7/2024-05/a.cll")), QByteArray("first day"));
    EXPECT_EQ(QDir(backup.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{folderName()});

    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    backUpData();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("备份完毕，备份到：") + target);
    EXPECT_EQ(bytes(target + QStringLiteral("/OutFile/T7/2024-05/a.cll")), QByteArray("second day"));
    EXPECT_EQ(bytes(target + QStringLiteral("/note.txt")), QByteArray("the operator's"));
}

// The first exit backup killed at any file step: the folder of the program folder's name in the
// backup folder is not there, or holds the whole backup (never present and empty, which a restore
// would take for a backup).
TEST_F(BackupTest, AKilledFirstBackupLeavesNoFolderOrAWholeOne) {
    const QString target = qx::main::defaultDataBackupFolder() + QLatin1Char('/') + folderName();
    const QString database = target + QStringLiteral("/DB/taxdb.db");
    bool ended = false;
    int none = 0, whole = 0;
    for (size_t i = 0; !ended; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(QDir(qx::main::defaultDataBackupFolder()).removeRecursively());
        ended = !qx::testing::killedAtFileStep(i, [&] {
            static_cast<void>(qx::main::copyIntoBackup(target, {QStringLiteral("OutFile"), QStringLiteral("CurrentVersion.ini")}));
        });
        EXPECT_TRUE(qx::main::settleFolderCopy(target));
        if (QFileInfo::exists(target)) {
            EXPECT_TRUE(QFileInfo::exists(database)) << QDir(target).entryList().join(' ').toStdString();
            ++whole;
        } else {
            ++none;
        }
        ASSERT_LT(i, 500u);
    }
    EXPECT_GT(none, 3);
    EXPECT_GT(whole, 0);
}

// A backup that cannot make its folder or write its copies fails and names the cause.
TEST_F(BackupTest, AFolderThatCannotBeMadeFails) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setBackupPath(dir.path() + QStringLiteral("/file"));  // a file, not a folder
    dialogs.queueButton(qx::ui::Yes);
    backUpData();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("备份失败\n原因：文件夹不存在"));

    setBackupPath(dir.path() + QStringLiteral("/bak"));
    for (const int error : {ENOSPC, EROFS}) {
        dialogs.clear();
        dialogs.queueButton(qx::ui::Yes);
        {
            const qx::testing::FileFault fault(qx::FileStep::Write, error, dir.path() + QStringLiteral("/bak/"));
            backUpData();
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.lastMessage(), error == ENOSPC ? QStringLiteral("备份失败\n原因：磁盘空间不足")
                                                         : QStringLiteral("备份失败\n原因：介质只读，不能写入"));
    }
}

TEST_F(MainWindowTest, AboutBoxAndClock) {
    EXPECT_EQ(TAboutBox::versionText(QStringLiteral("1011")), QStringLiteral("1.0"));
    EXPECT_EQ(TAboutBox::versionText(QStringLiteral("3309")), QStringLiteral("3.3"));
    mainFrm->show();
    mainFrm->RzLabel2Click();
    auto *box = mainFrm->findChild<TAboutBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->versionLabel->text().endsWith(QStringLiteral("1.0")));

    EXPECT_EQ(TFrm_MainFrm::clockText(QDateTime(QDate(2024, 5, 3), QTime(9, 5, 6))), QStringLiteral("2024年5月3日 9:05:06"));
    EXPECT_EQ(mainFrm->windowTitle(), QStringLiteral("Zelbar地税纳税人客户端管理系统"));
}

TEST_F(MainWindowTest, ClosingAWindowReturnsToThePanelItWasOpenedFrom) {
    mainFrm->show();
    mainFrm->IsFPYH = true;
    GUserRight->SetUSERTYPE(QStringLiteral("1"));
    mainFrm->Image3Click();
    mainFrm->Image8Click();
    const auto panels = mainFrm->mdiArea->subWindowList();
    ASSERT_EQ(panels.size(), 2);
    auto *sysMana = qobject_cast<TFrm_SysManaNav *>(panels[1]->widget());
    ASSERT_NE(sysMana, nullptr);
    sysMana->historyExpClick();  // a window beside the panel
    QMdiSubWindow *opened = mainFrm->mdiArea->activeSubWindow();
    ASSERT_NE(opened, nullptr);
    ASSERT_FALSE(panels.contains(opened));
    opened->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(mainFrm->mdiArea->activeSubWindow(), panels[1]);
}
