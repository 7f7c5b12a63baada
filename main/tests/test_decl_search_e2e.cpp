// The declaration search from end to end with the real return forms: returns saved in two
// batches are found by date, reopened for editing and for printing, one is deleted, and the other
// batch is filed on line in the embedded browser against the bureau's filing pages.
#include "test_filing_support.h"
#include "test_nav_fixture.h"

#include "qx/bureau/FilingPages.h"
#include "qx/business/WorkbookSave.h"
#include "qx/cellview/TCell.h"
#include "qx/common/PrintPreview.h"
#include "qx/main/DeclExport.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/OnlineFiling.h"
#include "qx/main/TaxSearch.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/qysdshj/Wizard.h"
#include "qx/qysdsyj/Prepayment.h"
#include "qx/testing/Support.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

using namespace qx::main;

// Runs the real return forms inside NavFixture's main window with templates and code lists. A
// local server stands in for the bureau's filing pages.
class DeclSearchEndToEnd : public NavFixture {
protected:
    DeclSearchEndToEnd() : NavFixture(qx::testing::ClientSetup().withTemplates().withCodeLists()) {}
    void SetUp() override {
        // The browser's sandbox refuses to run as root (the test machines run as root).
        if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        NavFixture::SetUp();
        // Code lists are loaded after the base SetUp.
        dm->LoadCodeLists();
        GTrans->CYL = QStringLiteral("1");   // prepayment and settlement of type B
        GTrans->Setqysdshjlx(3);
        GTrans->SetCWBBLX(QStringLiteral("2"));  // general statements, as the saved one is
        GTrans->SWDJZH = QStringLiteral("330100000000001");
        // `start` answers the port the local server listens on. The address below is built from
        // that port.
        port = pages.start();
        for (const auto &[name, path] : {std::pair{"UPLOADINDEX", "/online/index"}, std::pair{"LEVYPAGE", "/online/levy"}})
            exec(dm->AC_CON(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME=:N"),
                 {{QStringLiteral("V"), QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path))},
                  {QStringLiteral("N"), QLatin1String(name)}});
    }
    void TearDown() override {
        // `search` and `online` are QPointers, so a form that is already gone reads as null here,
        // and deleting null does nothing.
        delete search.data();
        delete online.data();
        // The browser windows are top-level widgets that neither pointer tracks, so they are found
        // by object name.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TFrm_OnLineLevy")) delete w;
        // The server stops before the base teardown.
        pages.stop();
        NavFixture::TearDown();
    }
    void openBatch(const QString &id, const QString &day) {
        exec(dm->AC_CON(),
             QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,EXP_MONTH,SBFS) values (:R,:B,'0',:D,:M,'0')"),
             {{QStringLiteral("R"), qybh()}, {QStringLiteral("B"), id}, {QStringLiteral("D"), day}, {QStringLiteral("M"), day.left(7)}});
    }
    QWidget *openNew(const QString &formClass, const QVariantMap &args) {
        qx::common::OpenState s;
        s.trans = GTrans;
        s.area = mainFrm->mdiArea;
        s.args = args;
        // The catalogue maps a form's class name to a factory, and the factory opens the form in
        // the main window's MDI area with `args`.
        return (*formCatalogue().find(formClass))(s);
    }
    QString dtidOf(const QString &table, const QString &levy) {
        // Answers the DT_ID of the row with levy type `levy`, and relies on each levy type having
        // one saved return in the table.
        return mainScalar(QStringLiteral("select DT_ID from %1 where DT_LEVYTYPE=:L").arg(table), {{QStringLiteral("L"), levy}})
            .toString();
    }
    QString copyOf(const QString &dtid, bool statement = false) {
        qx::common::D_TaxKindRec rec;
        // For a financial statement, the record's kind is set to "C" before the lookup.
        if (statement) rec.Btk_ID = QStringLiteral("C");
        EXPECT_TRUE(qx::common::TCommonClass::fGetIfExp(dtid, rec));
        // An empty string means no saved-copy path could be built from the record.
        return qx::business::savedReturnPath(qybh(), rec.ZBTAX_DATE, rec.DT_BANCHID, rec.UPLOADFILE).value_or(QString());
    }
    // Runs `show`; a modal dialog it opens (the findings of a check) is closed, and answers the
    // lines of its tree ("(dialog)" for one without).
    static QStringList closeModal(const std::function<void()> &show) {
        QStringList found;
        // The timer fires inside the modal loop that `show` enters, checks for an active modal
        // dialog every 20 ms, reads the dialog's tree and closes it. If no dialog ever opens, the
        // list stays empty.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg) return;
            if (auto *t = dlg->findChild<QTreeWidget *>())
                for (int i = 0; i < t->topLevelItemCount(); ++i) found << t->topLevelItem(i)->text(0);
            if (found.isEmpty()) found << QStringLiteral("(dialog)");
            dlg->close();
        });
        poll.start();
        show();
        return found;
    }
    void waitLoaded(const QString &path) { waitForFilingRequest(pages, path); }

    qx::bureau::FilingPages pages;
    int port = 0;
    QPointer<TFrm_TaxSearch> search;
    QPointer<TFrm_Online> online;
};

TEST_F(DeclSearchEndToEnd, SaveFindReopenPrintDeleteAndFileOnLine) {
    // Two batch ids, one for the February batch and one for the March batch.
    const QString first = QStringLiteral("000000000000001"), second = QStringLiteral("000000000000002");

    // February's batch: a prepayment return and a statement, saved by their forms, then exported.
    openBatch(first, QStringLiteral("2024-02-05"));
    // Mode 0 opens a new return on the given fill date.
    auto *prepayment = qobject_cast<qx::qysdsyj::TFrm_QYSDSYJB *>(
        openNew(QStringLiteral("TFrm_QYSDSYJB"), {{QStringLiteral("mode"), 0}, {QStringLiteral("fillDate"), QStringLiteral("2024-02-05")}}));
    ASSERT_TRUE(prepayment);
    prepayment->Cell_BB->SetCellDouble(5, 9, 0, 200000);
    prepayment->Cell_BB->SetCellDouble(6, 9, 0, 200000);
    prepayment->Cell_BB->SetCellDouble(6, 13, 0, 0.1);
    prepayment->btnSaveClick();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!"));
    prepayment->close();

    auto *statement = qobject_cast<qx::business::TFrm_SingleParent *>(
        openNew(QStringLiteral("TFrm_YBCWBB"), {{QStringLiteral("mode"), 0}, {QStringLiteral("levyType"), QStringLiteral("45")},
                                                 {QStringLiteral("fillDate"), QStringLiteral("2024-02-06")}}));
    ASSERT_TRUE(statement);
    statement->Cell_BB->SetCellString(4, 2, 0, QStringLiteral("2024-01-01"));
    statement->Cell_BB->SetCellString(5, 2, 0, QStringLiteral("2024-01-31"));
    statement->Cell_BB->SetCellDouble(4, 31, 0, 100);
    statement->Cell_BB->SetCellDouble(7, 31, 0, 100);
    // The statement is saved through its check button, as the assert on the save message below
    // shows.
    statement->tbcheck->click();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!"));
    statement->close();
    // The February batch is marked exported directly, so the search later shows it as exported.
    ASSERT_TRUE(markBatchExported(qybh(), first, QStringLiteral("admin")));

    // March's batch: an annual settlement started from its wizard, checked and saved.
    openBatch(second, QStringLiteral("2024-03-04"));
    openNew(QStringLiteral("TFrm_Wizard_First"), {{QStringLiteral("bbType"), QStringLiteral("1")}, {QStringLiteral("sbfs"), QStringLiteral("0")}});
    // Opening the wizard sets this global pointer. The settlement form below is reached the same
    // way.
    qx::qysdshj::TFrm_Wizard_First *wizard = qx::qysdshj::Frm_Wizard_First;
    ASSERT_TRUE(wizard);
    wizard->FramFirst->dtkStart->setDate(QDate(2023, 1, 1));
    wizard->FramFirst->dtkEnd->setDate(QDate(2023, 12, 31));
    wizard->SPNextClick();
    wizard->SPFinishClick();
    settle();
    qx::qysdshj::Tfrm_QYSDSHJB *settlement = qx::qysdshj::frm_QYSDSHJB;
    ASSERT_TRUE(settlement);
    settlement->Cell_BB->SetCellDouble(6, 8, 0, 1000000);
    settlement->Cell_BB->SetCellDouble(6, 9, 0, 0.1);
    settlement->Cell_BB->SetCellDouble(4, 7, 3, 1000000);
    settlement->SpeedButton1Click();
    // An empty list means the check opened no dialog of findings.
    const QStringList findings = closeModal([&] { settlement->tbcheckClick(); });
    ASSERT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    settlement->close();
    settle();

    // Each return is found by its levy type; the statement is found in its own table.
    const QString prepaymentId = dtidOf(QStringLiteral("D_TAXKIND"), QStringLiteral("38"));
    const QString settlementId = dtidOf(QStringLiteral("D_TAXKIND"), QStringLiteral("14"));
    const QString statementId = dtidOf(QStringLiteral("D_TAXKINDCWBB"), QStringLiteral("45"));
    const QString prepaymentCopy = copyOf(prepaymentId), statementCopy = copyOf(statementId, true),
                  settlementCopy = copyOf(settlementId);
    // All three returns must have a saved copy on disk before the search reopens them or deletes
    // one.
    for (const QString &copy : {prepaymentCopy, statementCopy, settlementCopy}) ASSERT_TRUE(QFile::exists(copy)) << copy.toStdString();

    // The search by date finds both batches; February's holds the return and the statement.
    search = new TFrm_TaxSearch(nullptr, GTrans, mainFrm->mdiArea);
    search->dtStart->setDate(QDate(2024, 2, 1));
    search->dtend->setDate(QDate(2024, 3, 31));
    search->btnSearchClick();
    // One row per batch. The first row is the February batch, and the detail grid shows that
    // batch's two returns.
    ASSERT_EQ(search->tgMain->rowCount(), 2);
    EXPECT_EQ(search->tgMain->item(0, 2)->text(), QStringLiteral("已导出"));
    ASSERT_EQ(search->tgsub->rowCount(), 2);
    // Column 9 of the detail grid holds the DT_ID.
    EXPECT_EQ(search->tgsub->item(0, 9)->text(), prepaymentId);
    EXPECT_EQ(search->tgsub->item(1, 0)->text(), QStringLiteral("财务报表"));

    // "修改" opens the prepayment return on its saved copy, ready to save again.
    search->tgsub->setCurrentCell(0, 0);
    search->btnEditClick();
    auto *edited = last<qx::qysdsyj::TFrm_QYSDSYJB>();
    ASSERT_TRUE(edited);
    // Mode 1 opens the return on its saved copy for editing. Saving stays possible and printing is
    // off.
    EXPECT_EQ(edited->fGetMode(), 1);
    EXPECT_EQ(edited->fGetdtid(), prepaymentId);
    EXPECT_DOUBLE_EQ(edited->Cell_BB->GetCellDouble(6, 13, 0), 0.1);
    EXPECT_TRUE(edited->btnSave->isEnabled());
    EXPECT_FALSE(edited->tbPrint->isEnabled());

    // "打印" opens the statement for printing only; its print goes to a PDF.
    search->tgsub->setCurrentCell(1, 0);
    search->btnPrintClick();
    auto *printed = qobject_cast<qx::business::TFrm_SingleParent *>(lastForm());
    ASSERT_TRUE(printed);
    EXPECT_FALSE(printed->btnSave->isEnabled());
    ASSERT_TRUE(printed->tbPrint->isEnabled());
    QTemporaryDir pdfDir;
    const QString pdf = pdfDir.filePath(QStringLiteral("statement.pdf"));
    {
        // The environment variable sends the print to this PDF file. It is set only inside this
        // block.
        qx::testing::ScopedEnv printTo("QX_PRINT_PDF", QFile::encodeName(pdf));
        EXPECT_TRUE(qx::testing::withModal([&] { printed->tbPrint->click(); }, [](QDialog *dlg) {
            if (auto *view = qobject_cast<qx::common::TFrm_BBView *>(dlg)) {
                // The preview's own activation runs only if the view has not loaded a file yet, so
                // the print has a loaded report to work from.
                if (view->CeLL_View->GetFileName().isEmpty()) view->FormActivate();
                view->btnPrintClick();
            }
        }));
    }
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = qx::testing::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("资产负债表")) && text.contains(QStringLiteral("100.00"))) << text.toStdString();

    // "删除" takes the statement's rows, header and saved copy; nothing else changes.
    const int prepaymentRows = mainScalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D"),
                                          {{QStringLiteral("D"), prepaymentId}}).toInt();
    ASSERT_GT(prepaymentRows, 0);
    ASSERT_GT(mainScalar(QStringLiteral("select count(*) from D_CWBB_ITEM where DT_ID=:D"), {{QStringLiteral("D"), statementId}}).toInt(), 0);
    search->tgsub->setCurrentCell(1, 0);
    // The queued Yes answers the delete's confirmation prompt.
    dialogs.queueButton(qx::ui::Yes);
    search->btnDelClick();
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKINDCWBB")).toInt(), 0);
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_CWBB_ITEM where DT_ID=:D"), {{QStringLiteral("D"), statementId}}).toInt(), 0);
    EXPECT_FALSE(QFile::exists(statementCopy));
    // The two D_TAXKIND returns, the prepayment and the settlement, stay. Only the statement's
    // header, rows and saved copy go.
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 2);
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D"), {{QStringLiteral("D"), prepaymentId}}).toInt(),
              prepaymentRows);
    EXPECT_TRUE(QFile::exists(prepaymentCopy));
    EXPECT_TRUE(QFile::exists(settlementCopy));
    EXPECT_EQ(search->tgsub->rowCount(), 1);

    // March's batch filed on line: checked, marked exported, and the browser loads the bureau's
    // page of the settlement with its query.
    online = new TFrm_Online(nullptr, GTrans, mainFrm->mdiArea);
    online->dtStart->setDate(QDate(2024, 2, 1));
    online->dtend->setDate(QDate(2024, 3, 31));
    online->btnSearchClick();
    ASSERT_EQ(online->tgMain->rowCount(), 2);
    // Row 1 is the March batch, which holds only the settlement.
    online->tgMain->setCurrentCell(1, 0);
    ASSERT_EQ(online->tgsub->rowCount(), 1);
    online->btnexpClick();
    // Filing online marks the batch exported before the browser opens.
    EXPECT_EQ(mainScalar(QStringLiteral("select IFEXP from D_RTPBATCH where DH_BATCHID=:B"), {{QStringLiteral("B"), second}}).toString(),
              QStringLiteral("1"));
    TFrm_OnLineLevy *browser = online->lastBrowser();
    ASSERT_TRUE(browser) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(browser->UrlList.size(), 1);
    const QString link = browser->UrlList[0];
    // The query is everything after the '?'. Without a '?', indexOf gives −1, +1 makes 0, and the
    // whole link is taken.
    const QString query = link.mid(link.indexOf(QLatin1Char('?')) + 1);
    const auto pairs = qx::bureau::parseFilingQuery(query);
    EXPECT_EQ(pairs.at(QStringLiteral("rtpId")), qybh());
    EXPECT_EQ(pairs.at(QStringLiteral("levyType")), QStringLiteral("5114"));
    EXPECT_EQ(pairs.at(QStringLiteral("cellPath")), settlementCopy);
    // The browser's first load must reach the index page before the link is clicked. The click
    // must then send the levy page request with exactly the same query.
    waitLoaded(QStringLiteral("/online/index"));
    browser->urlClick(0);
    waitLoaded(QStringLiteral("/online/levy"));
    const QStringList log = pages.requestLog();
    EXPECT_TRUE(log.contains(QStringLiteral("GET /online/levy ") + query)) << log.join(QLatin1Char('\n')).toStdString();
}
