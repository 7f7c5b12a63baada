// Online filing: the links to the bureau's filing pages, the checks before them, the export mark,
// and the browser loading the simulator's pages.
#include "qx/testing/Support.h"
#include "test_decl_export_fixture.h"
#include "test_filing_support.h"

#include "qx/bureau/FilingPages.h"
#include "qx/main/OnlineFiling.h"
#include "qx/main/WebPage.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/Faults.h"
#include "qx/testing/WriteWalk.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

using namespace qx::main;

TEST(OnlineFilingLink, RulesByDeclaration) {
    TOnlineLink base;
    base.levyPage = QStringLiteral("http://b/levy");
    base.qybh = QStringLiteral("3301000001");
    base.cellPath = QStringLiteral("/p/OutFile/a b.cll");
    base.dhDate = QStringLiteral("2024-03");
    base.version = QStringLiteral("1.0");
    base.today = QDate(2024, 1, 10);
    struct Case {
        const char *kind, *type, *sdssbfs, *rtn, *expectedTail;
    };
    const Case cases[] = {
        {"51", "13", "0", "", "&&cellPath=%2Fp%2FOutFile%2Fa%20b.cll&&levyYear=2024&&CurrentVersion=1.0"},
        // A monthly prepayment declarant files the month before today (across the year).
        {"51", "37", "1", "", "&&cellPath=%2Fp%2FOutFile%2Fa%20b.cll&&levyYear=2023&&levyMonth=12&&CurrentVersion=1.0"},
        {"51", "38", "0", "", "&&cellPath=%2Fp%2FOutFile%2Fa%20b.cll&&levyYear=2024&&levyMonth=03&&CurrentVersion=1.0"},
        {"05", "8", "0", "T&1", "&&rtnId=T%261&&cellPath=%2Fp%2FOutFile%2Fa%20b.cll&&levyYear=2024&&levyMonth=03&&CurrentVersion=1.0"},
        {"05", "23", "0", "T1", "&&cellPath=%2Fp%2FOutFile%2Fa%20b.cll&&levyYear=2024&&levyMonth=03&&CurrentVersion=1.0"},
    };
    for (const Case &c : cases) {
        TOnlineLink l = base;
        l.taxKind = QString::fromLatin1(c.kind);
        l.levyType = QString::fromLatin1(c.type);
        l.sdssbfs = QString::fromLatin1(c.sdssbfs);
        l.rtnId = QString::fromLatin1(c.rtn);
        const QString head = QStringLiteral("http://b/levy?rtpId=3301000001&&levyType=") + l.taxKind + l.levyType;
        EXPECT_EQ(onlineFilingLink(l), head + QString::fromLatin1(c.expectedTail)) << c.kind << "/" << c.type;
    }
    // The bureau reads back exactly what the client meant, also a value holding "&&".
    TOnlineLink l = base;
    l.taxKind = QStringLiteral("C");
    l.levyType = QStringLiteral("44");
    l.cellPath = QStringLiteral("/x/报表&&rtpId=evil.cll");
    const QString url = onlineFilingLink(l);
    const auto pairs = qx::bureau::parseFilingQuery(url.mid(url.indexOf(QLatin1Char('?')) + 1));
    EXPECT_EQ(pairs.at(QStringLiteral("rtpId")), QStringLiteral("3301000001"));
    EXPECT_EQ(pairs.at(QStringLiteral("levyType")), QStringLiteral("C44"));
    EXPECT_EQ(pairs.at(QStringLiteral("cellPath")), QStringLiteral("/x/报表&&rtpId=evil.cll"));
}

class OnlineFilingTest : public ExportFixture {
protected:
    void SetUp() override {
        // The browser's sandbox refuses to run as root (the test machines run as root).
        if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        ExportFixture::SetUp();
        port = pages.start();
        execMain(QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='UPLOADINDEX'"),
                 {{QStringLiteral("V"), QStringLiteral("http://127.0.0.1:%1/online/index").arg(port)}});
        execMain(QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='LEVYPAGE'"),
                 {{QStringLiteral("V"), QStringLiteral("http://127.0.0.1:%1/online/levy").arg(port)}});
        execMain(QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,SBFS) values "
                                "(:R,'000000000000001','0','2024-03-15','0'),(:R,'000000000000002','0','2024-03-16','0')"),
                 {{QStringLiteral("R"), qybh()}});
        markForCheck(QStringLiteral("51"), QStringLiteral("34"));
        markForCheck(QStringLiteral("C"), QStringLiteral("44"));
        addReturn(QStringLiteral("11"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("kj.cll"),
                  QStringLiteral("000000000000001"), {QStringLiteral("扣缴")});
        addReturn(QStringLiteral("12"), QStringLiteral("C"), QStringLiteral("44"), QStringLiteral("cw.cll"),
                  QStringLiteral("000000000000001"), {QStringLiteral("资产负债表")});
        // Not marked for online filing: not listed.
        execMain(QStringLiteral("update Z_BTKTOCELL set ZB_IFNETSEND='0' where BTK_ID='51' and DT_LEVYTYPE='35'"));
        markForCheck(QStringLiteral("51"), QStringLiteral("35"));
        execMain(QStringLiteral("update Z_BTKTOCELL set ZB_IFNETSEND='0' where BTK_ID='51' and DT_LEVYTYPE='35'"));
        addReturn(QStringLiteral("13"), QStringLiteral("51"), QStringLiteral("35"), QStringLiteral("gl.cll"),
                  QStringLiteral("000000000000001"), {QStringLiteral("关联")});
        form = new TFrm_Online(nullptr, &trans);
        form->dtStart->setDate(QDate(2024, 3, 1));
        form->dtend->setDate(QDate(2024, 3, 31));
        form->btnSearchClick();
    }
    void TearDown() override {
        delete form.data();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TFrm_OnLineLevy")) delete w;
        pages.stop();
        ExportFixture::TearDown();
    }
    QString ifexp(const QString &batch) {
        return scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH where DH_BATCHID=:B"), {{QStringLiteral("B"), batch}})
            .toString();
    }
    qx::bureau::FilingPages pages;
    int port = 0;
    QPointer<TFrm_Online> form;
};

// A browser library that cannot be loaded, or a library without the browser, gives no page and
// says why, naming the file.
TEST(WebPageLibrary, ALibraryThatCannotGiveTheBrowserSaysWhy) {
    const QString missing = qx::testing::distDir() + QStringLiteral("/no-such-folder/libQX_WebPage.so");
    const QString other = qx::testing::distDir() + QStringLiteral("/libqx_core.so");
    for (const QString &path : {missing, other}) {
        SCOPED_TRACE(path.toStdString());
        QString cause;
        QWidget parent;
        EXPECT_EQ(qx::main::makeWebPageFrom(path, &parent, {}, &cause), nullptr);
        EXPECT_TRUE(cause.contains(QFileInfo(path).fileName())) << cause.toStdString();
    }
    // The library beside the main library gives the browser.
    QString cause;
    QWidget parent;
    EXPECT_NE(qx::main::makeWebPage(&parent, {}, &cause), nullptr) << cause.toStdString();
    EXPECT_TRUE(cause.isEmpty());
}

TEST_F(OnlineFilingTest, FilesTheBatchAndTheBrowserLoadsTheBureauPage) {
    ASSERT_EQ(form->tgMain->rowCount(), 2);
    ASSERT_EQ(form->tgsub->rowCount(), 2);
    EXPECT_TRUE(form->btnexp->isEnabled());
    EXPECT_EQ(form->tgsub->item(1, 0)->text(), QStringLiteral("财务报表"));

    installBuiltVersion();
    form->btnexpClick();
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("1"));
    EXPECT_EQ(ifexp(QStringLiteral("000000000000002")), QStringLiteral("0"));
    EXPECT_EQ(form->tgMain->item(0, 2)->text(), QStringLiteral("已导出"));
    TFrm_OnLineLevy *browser = form->lastBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->UrlList.size(), 2);
    EXPECT_EQ(browser->UrlLabels.size(), 2u);
    EXPECT_EQ(browser->UrlCaptions[0], QStringLiteral("企业所得税(扣缴企业所得税报告表)  "));
    EXPECT_TRUE(browser->UrlCaptions[1].startsWith(QStringLiteral("财务报表(")));
    const QString link = browser->UrlList[0];
    const auto query = qx::bureau::parseFilingQuery(link.mid(link.indexOf(QLatin1Char('?')) + 1));
    EXPECT_EQ(query.at(QStringLiteral("levyType")), QStringLiteral("5134"));
    EXPECT_EQ(query.at(QStringLiteral("cellPath")), outFolder + QStringLiteral("/2024-03/000000000000001/kj.cll"));
    EXPECT_EQ(query.at(QStringLiteral("levyYear")), QStringLiteral("2024"));
    EXPECT_EQ(query.at(QStringLiteral("CurrentVersion")), programVersion());

    // The browser: the start page, then the first declaration's page with its query.
    auto waitLoaded = [&](const QString &path) { return waitForFilingRequest(pages, path); };
    waitLoaded(QStringLiteral("/online/index"));
    browser->urlClick(0);
    waitLoaded(QStringLiteral("/online/levy"));
    const QStringList log = pages.requestLog();
    const QString levyLine = *std::find_if(log.begin(), log.end(), [](const QString &l) { return l.startsWith("GET /online/levy"); });
    EXPECT_EQ(levyLine, QStringLiteral("GET /online/levy ") + link.mid(link.indexOf(QLatin1Char('?')) + 1));
    // Once the page is in, its title is the bureau's.
    qx::testing::waitUntil([&] { return browser->WebBrowser->property("title").toString() == QStringLiteral("申报数据"); });
    // The status line speaks the operator's language once the page is in.
    qx::testing::waitUntil([&] { return browser->lbStatus->text() == QStringLiteral("网页已打开"); });

    // Filed again: no second update (the batch keeps its mark), the links open again.
    execMain(QStringLiteral("update D_RTPBATCH set OPER_ID='other'"));
    form->btnexpClick();
    EXPECT_EQ(scalarMain(QStringLiteral("select OPER_ID from D_RTPBATCH where DH_BATCHID='000000000000001'")).toString(),
              QStringLiteral("other"));
}

TEST_F(OnlineFilingTest, FailedChecksMarkNothingAndOpenNothing) {
    // Findings of the rules.
    declarationCheckHooks().checkCellData = [](qx::common::TTrans &, int, int, const QString &, const QString &,
                                               qx::cell::SheetOps &, QStringList &findings) {
        findings << QStringLiteral("1/表一第3行不平");
        return false;
    };
    QStringList shown;
    form->showCheckError = [&](QStringList &f) { shown = f; };
    form->btnexpClick();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("0"));
    EXPECT_EQ(form->lastBrowser(), nullptr);

    // A rule that fails to run is no clean check.
    declarationCheckHooks().checkCellData = [](qx::common::TTrans &, int, int, const QString &, const QString &,
                                               qx::cell::SheetOps &, QStringList &) -> bool {
        throw std::runtime_error("rule broken");
    };
    form->btnexpClick();
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("申报数据校验错误")));
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("0"));
    EXPECT_EQ(form->lastBrowser(), nullptr);

    // A rule whose read the database refused: the operator's words and the cause, never the
    // database's own text.
    declarationCheckHooks().checkCellData = [](qx::common::TTrans &, int, int, const QString &, const QString &,
                                               qx::cell::SheetOps &, QStringList &) -> bool {
        throw qx::db::Error(QStringLiteral("database table is locked: D_TAXKIND"), 6);
    };
    form->btnexpClick();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("申报数据校验错误：数据库异常错误！\n原因：文件被其他程序占用"));
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("0"));
    EXPECT_EQ(form->lastBrowser(), nullptr);

    // A saved copy that is gone.
    declarationCheckHooks().checkCellData = [](qx::common::TTrans &, int, int, const QString &, const QString &,
                                               qx::cell::SheetOps &, QStringList &) { return true; };
    QFile::remove(outFolder + QStringLiteral("/2024-03/000000000000001/cw.cll"));
    form->btnexpClick();
    EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("加载数据模板错误【")));
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("0"));
}

// The bureau's addresses or the program's version that cannot be read mark nothing and open
// nothing; a list that cannot be read is emptied and its export disabled, never shown as it was.
// Each is said with its cause.
TEST_F(OnlineFilingTest, UnreadAddressesAndListsAreSaidNeverTakenForAnswers) {
    using qx::testing::DatabaseFault;
    const QString cause = QStringLiteral("\n原因：文件被其他程序占用");
    dialogs.clear();
    {
        DatabaseFault locked(DatabaseFault::Locked, QStringLiteral("from C_SYSPARA"));
        form->btnexpClick();
        EXPECT_GT(locked.hits(), 0);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("网上申报地址读取失败！") + cause});
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("0"));
    EXPECT_EQ(form->lastBrowser(), nullptr);

    // A version file that holds no version, which every link carries, is said with its name.
    writeVersion(QStringLiteral("33O9"));
    dialogs.clear();
    form->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("版本文件【CurrentVersion.ini】不能读取！\n原因：文件内容已损坏")});
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("0"));
    EXPECT_EQ(form->lastBrowser(), nullptr);
    installBuiltVersion();

    const struct {
        const char *statement;
        bool batchesListed;
    } lists[] = {{"from D_RTPBATCH", false}, {"union all", true}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.statement);
        form->btnSearchClick();
        ASSERT_GT(form->tgsub->rowCount(), 0);
        dialogs.clear();
        {
            DatabaseFault locked(DatabaseFault::Locked, QString::fromLatin1(l.statement));
            form->btnSearchClick();
            EXPECT_GT(locked.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据查询失败！") + cause});
        EXPECT_EQ(form->tgsub->rowCount(), 0);
        EXPECT_EQ(form->tgMain->rowCount() > 0, l.batchesListed);
        EXPECT_FALSE(form->btnexp->isEnabled());
    }
}

TEST_F(OnlineFilingTest, AMarkThatFailsLeavesTheBatchOpenForTheNextFiling) {
    // The database refuses the mark; the operator is told why and the links open all the same.
    dialogs.clear();
    {
        const qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update D_RTPBATCH"));
        form->btnexpClick();
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("本批申报数据的导出标记未能保存，下次网上申报时将再次标记！\n原因：磁盘空间不足")});
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("0"));
    EXPECT_EQ(form->tgMain->item(0, 2)->text(), QStringLiteral("未导出"));
    EXPECT_EQ(form->tgMain->item(0, 3)->text(), QStringLiteral("0"));
    EXPECT_NE(form->lastBrowser(), nullptr);

    // Filed again from the same listing once the database takes it: the mark is made now.
    dialogs.clear();
    form->btnexpClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(ifexp(QStringLiteral("000000000000001")), QStringLiteral("1"));
    EXPECT_EQ(form->tgMain->item(0, 2)->text(), QStringLiteral("已导出"));
    EXPECT_EQ(form->tgMain->item(0, 3)->text(), QStringLiteral("1"));
}

namespace online_walk {

// The operations found in the sources that the online filing's walk goes through.
QStringList driven() { return {QStringLiteral("markBatchExported"), QStringLiteral("TFrm_Online::btnexpClick")}; }

}  // namespace online_walk

// The filing of a batch walked statement by statement: the checks' reads, the batch's mark and the
// reads of the links. Each run ends with the batch marked and the links open without a message,
// or with the batch as it was and the failure said with its cause.
TEST_F(OnlineFilingTest, EachStatementFailedEndsMarkedOrUnchangedWithItsCause) {
    const std::function<std::function<void()>()> opened = [this]() -> std::function<void()> {
        delete form.data();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TFrm_OnLineLevy")) delete w;
        form = new TFrm_Online(nullptr, &trans);
        form->dtStart->setDate(QDate(2024, 3, 1));
        form->dtend->setDate(QDate(2024, 3, 31));
        form->btnSearchClick();
        TFrm_Online *f = form;
        return [f] { f->btnexpClick(); };
    };
    walk::walkOver("OnlineFiling", {QString(), opened, {}}, {qx::common::taxdbPath()}, [this] { dm->closeAll(); },
                   [this] { con(); }, [this] { return walk::contentOf(con()); }, &con());
}
