// End to end on the client's own forms, opened through the program's form catalogue: a partnership
// of five investors that came from the bureau's package files its investors' audited annual
// return and prints it one investor per page, then one investor's summary; and the financial
// statements of a January batch (monthly, general and financial-industry quarterly) are filled,
// checked, saved, reopened and exported, the annual one in the next batch.
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/business/CheckCell.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/FileContainer.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/cwbb/Cwbb.h"
#include "qx/grdzhhhqy/GrsdsBase.h"
#include "qx/grdzhhhqy/PrintInvest.h"
#include "qx/grdzhhhqy/Summary.h"
#include "qx/grdzhhhqy/WizardCzhj.h"
#include "qx/main/BatchExport.h"
#include "qx/main/DeclNav.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/Retrieve.h"
#include "qx/main/WizardCwbb.h"
#include "qx/main/WizardJrcwbb.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/Support.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qx;

namespace {

const QString kPartnership = QStringLiteral("H5000001");

// Screenshots go to a folder beside the program folder that qx::testing::distDir() returns. Both
// tests write their captures there.
QString shots() { return QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots")); }

// Each test starts from a client that has certificates, templates and code lists, runs as version
// 3309, and shares the taxpayer context and open windows through the two fields at the bottom.
class InvestorsAndStatementsE2e : public qx::testing::ClientFixture {
protected:
    InvestorsAndStatementsE2e()
        : ClientFixture(qx::testing::ClientSetup().withCertificates().withTemplates().withCodeLists().withVersion(
              QStringLiteral("3309"))) {}
    // Widgets are tracked through QPointer, so one that has already been destroyed reads as null
    // and is skipped. Only widgets still alive are deleted here.
    void TearDown() override {
        for (auto &w : windows)
            if (w) delete w.data();
        // The taxpayer context was loaded through the fixture's database, so it is released before
        // the fixture's own teardown runs.
        trans.reset();
        ClientFixture::TearDown();
    }

    // The partnership's package as the bureau makes it (qx_mkpackage's description), imported
    // through the import window; then the taxpayer context loaded from the database.
    void importPartnership() {
        // Both import pauses are overridden to 0, so the import runs without waiting.
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
        // The package is dated today at 08:00, so a later batch search from yesterday to tomorrow
        // covers it.
        qx::bureau::PackageDescription d = qx::bureau::sampleDescription(
            kPartnership, QStringLiteral("3309"), QDateTime(QDate::currentDate(), QTime(8, 0, 0)));
        d.init->QYMC = QStringLiteral("泽尔巴五人合伙会计师事务所");
        QStringList &ini = d.init->ini;
        ini << QStringLiteral("[PERSONINVEST]") << QStringLiteral("LEVYTYPE=01") << QStringLiteral("RATION=")
            << QStringLiteral("RATE=0.1") << QStringLiteral("[PARTNER]");
        // Each partner line is built from its index. For i = 3 it reads
        // 3=330101197001010003,丙合伙人,0.2,0571-8880003,泽尔巴市合伙路3号,T3,01. The five ratios of 0.2 add
        // up to 1, and the investor numbers run from T1 to T5.
        const char *names[] = {"甲合伙人", "乙合伙人", "丙合伙人", "丁合伙人", "戊合伙人"};
        for (int i = 1; i <= 5; ++i)
            ini << QStringLiteral("%1=33010119700101%2,%3,0.2,0571-888%4,泽尔巴市合伙路%1号,T%1,01")
                       .arg(i)
                       .arg(i, 4, 10, QLatin1Char('0'))
                       .arg(QString::fromUtf8(names[i - 1]))
                       .arg(i, 4, 10, QLatin1Char('0'));
        // The single [ENSURE] entry names investor T3 with 100. The return later expects 100 in
        // investor 3's row.
        ini << QStringLiteral("[ENSURE]") << QStringLiteral("1=T3,2010-01-01,2010-12-31,100");
        QTemporaryDir packages;
        // The package file is written into a temporary folder that lives until this method
        // returns, which is long enough for the import below to read it.
        const QString package = qx::bureau::writePackage(d, bureau(), packages.path());
        qx::main::TFrmRetrieve window;
        // Replacing showResult with a no-op keeps the import from showing its result window.
        window.showResult = [](qx::main::Tfm_ImpResult &) {};
        // The queued file answers the file dialog that the import button opens, so the click
        // imports this package without any input.
        dialogs.queueFile(package);
        window.btnImportClick();
        ASSERT_TRUE(window.lastErrors().isEmpty()) << window.lastErrors().join(QStringLiteral("; ")).toStdString();
        // A fresh context is loaded from the database after the import. It therefore reflects what
        // the import stored, including the five partners checked below.
        trans = std::make_unique<common::TTrans>();
        trans->GetCSH_DATAFromDB(kPartnership);
        ASSERT_EQ(trans->GetQYMC(), QStringLiteral("泽尔巴五人合伙会计师事务所"));
        trans->SetUserID(QStringLiteral("admin"));
        ASSERT_EQ(trans->PartnerInfo.size(), 5u);
    }
    // Looks up a form class in the program's catalogue and opens it with the test's context and
    // the given arguments. A missing class fails the test and returns nullptr. Every opened widget
    // is recorded so TearDown can delete it.
    QWidget *openByName(const QString &formClass, const QVariantMap &args = {}) {
        const common::FormOpener *opener = qx::main::formCatalogue().find(formClass);
        EXPECT_NE(opener, nullptr) << formClass.toStdString();
        if (!opener) return nullptr;
        common::OpenState s;
        s.trans = trans.get();
        s.args = args;
        QWidget *w = (*opener)(s);
        windows << w;
        return w;
    }
    // The opening state the declaration search gives a saved declaration.
    QVariantMap savedState(const QString &table, const QString &where, const QVariantMap &params) {
        // The table name and where clause are pasted into the text, and only the values are bound.
        // Callers must therefore pass trusted table and column names.
        db::Query q(con(), QStringLiteral("select * from %1 where %2").arg(table, where));
        for (auto it = params.begin(); it != params.end(); ++it) q.bind(it.key(), it.value());
        q.open();
        // Exactly one saved declaration must match; the map is built from the current row either
        // way.
        EXPECT_EQ(q.rowCount(), 1) << where.toStdString();
        // Mode 1 together with the saved file, declaration id, batch, send sign, filing way, fill
        // date and levy type is the argument set a reopened form receives.
        QVariantMap m{{QStringLiteral("mode"), 1},
                      {QStringLiteral("fileName"), q.text(QStringLiteral("UPLOADFILE"))},
                      {QStringLiteral("dtid"), q.text(QStringLiteral("DT_ID"))},
                      {QStringLiteral("batchId"), q.text(QStringLiteral("DT_BANCHID"))},
                      {QStringLiteral("sendSign"), q.text(QStringLiteral("DH_SENDSIGN"))},
                      {QStringLiteral("sbfs"), q.text(QStringLiteral("DH_SBFS"))},
                      {QStringLiteral("fillDate"), q.text(QStringLiteral("ZBTAX_DATE"))},
                      {QStringLiteral("levyType"), q.text(QStringLiteral("DT_LEVYTYPE"))}};
        // Rows of D_TAXKINDCWBB are statements and always carry tax kind C. Other tables take
        // theirs from BTK_ID. This C is the one the export log lines below contain.
        m.insert(QStringLiteral("taxKind"), table == QLatin1String("D_TAXKINDCWBB") ? QStringLiteral("C")
                                                                                  : q.text(QStringLiteral("BTK_ID")));
        return m;
    }
    // Exports the open batch through the export window into the given folder. It then unpacks
    // <partnership>_trans.drg and returns each member file's bytes by name.
    std::map<QString, QByteArray> exportBatch(const QString &folder) {
        qx::main::TFrm_TRANSDATAEXPTMP form(nullptr, trans.get());
        form.setTargetFolder(folder);
        QStringList findings;
        // Check findings are collected instead of being shown, so they can be printed if the
        // export fails.
        form.showCheckError = [&](QStringList &l) { findings << l; };
        // A window from yesterday to tomorrow finds the batch started today whatever the time of
        // day.
        form.dtpBegin->setDate(QDate::currentDate().addDays(-1));
        form.dtpEnd->setDate(QDate::currentDate().addDays(1));
        form.btnSearchClick();
        // The row whose fourth column reads 0 is taken as the open batch. If several rows match,
        // the last one wins; if none does, the EXPECT fails.
        int open = -1;
        for (int r = 0; r < form.tgMain->rowCount(); ++r)
            if (form.tgMain->item(r, 3)->text() == QLatin1String("0")) open = r;
        EXPECT_GE(open, 0);
        form.tgMain->setCurrentCell(open, 0);
        // Messages are cleared first, so the export's success message must be the only one.
        dialogs.clear();
        form.btnexpClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功")}) << findings.join(QLatin1Char('|')).toStdString();
        std::map<QString, QByteArray> out;
        QTemporaryDir dir;
        EXPECT_TRUE(common::container::unpack(folder + QLatin1Char('/') + kPartnership + QStringLiteral("_trans.drg"), dir.path()));
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) out[name] = f.readAll();
        }
        return out;
    }
    // The tests rely on the real date, so periods are computed relative to the current year.
    int year() const { return QDate::currentDate().year(); }

    std::unique_ptr<common::TTrans> trans;
    QList<QPointer<QWidget>> windows;
};

// Five investors each own 20 percent. Their return is filed, printed one page per investor, and
// investor 3's summary is saved and reopened.
TEST_F(InvestorsAndStatementsE2e, PartnershipFilesItsAuditedReturnPrintsPerInvestorAndOneSummary) {
    importPartnership();
    ASSERT_TRUE(qx::main::startDeclarationBatch(kPartnership, year(), QDate::currentDate().month()));
    // The initial-data check is run for the same 23 that the saved return later records as
    // D_TAXKIND's levy type.
    EXPECT_TRUE(business::TCheckCell().fCheckCSHData(trans.get(), QStringLiteral("05"), QStringLiteral("23")));

    // ---- the audited annual return from its wizard: last year
    auto *wizard = qobject_cast<grdzhhhqy::TFrm_Wiszard_GRSDS_CZHJ *>(openByName(QStringLiteral("TFrm_Wiszard_GRSDS_CZHJ")));
    ASSERT_NE(wizard, nullptr);
    wizard->SPNext->click();
    EXPECT_EQ(wizard->CellInitData->item(0, 1)->text(), QStringLiteral("泽尔巴五人合伙会计师事务所"));
    qx::testing::screenshot(wizard, QStringLiteral("e2e_wizard_czhj"));
    wizard->SPFinish->click();
    // The wizard hands over the return it opened. A null result means it refused, and the
    // collected messages explain why.
    auto *hj = qobject_cast<grdzhhhqy::TFrm_GRDZHHHQYGRSDSSB_CZHJ *>(wizard->opened());
    ASSERT_NE(hj, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    windows << hj;
    cell::SheetOps &c = *hj->Cell_BB;
    const QString last = QString::number(year() - 1);
    // The return's period starts on January 1 of last year.
    EXPECT_EQ(c.GetCellString(4, 5, 0), last + QStringLiteral("-01-01"));
    // Investor k (row k + 4) earned 10000 k at 20% less 1250; investor 3 has a relief of 100.
    for (int k = 1; k <= 5; ++k) {
        const int r = k + 4;
        // Rows 5 to 9 list the partners in the order the context holds them, starting with
        // investor 1 in row 5.
        EXPECT_EQ(c.GetCellString(3, r, 1), trans->PartnerInfo[size_t(k - 1)].RP_NAME);
        c.SetCellDouble(6, r, 1, 10000.0 * k);
        c.SetCellDouble(7, r, 1, 0.2);
        c.SetCellDouble(8, r, 1, 1250);
    }
    // Recalculation fills the relief, ratio total and tax cells read below.
    c.CalculateAll();
    EXPECT_DOUBLE_EQ(c.GetCellDouble(4, 7, 1), 100);
    EXPECT_DOUBLE_EQ(c.GetCellDouble(5, 2, 1), 1);   // the ratios add up to 1
    // Investor 3 owes 30000 × 0.2 − 1250 = 4750, less the relief of 100, which gives 4650.
    EXPECT_DOUBLE_EQ(c.GetCellDouble(14, 7, 1), 4650);
    // The total is the sum of every investor's tax: 23650.
    EXPECT_DOUBLE_EQ(c.GetCellDouble(14, 2, 1), 750 + 2750 + 4650 + 6750 + 8750);
    // The check button also saves, and the last message must be the save confirmation.
    hj->tbcheck->click();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select DT_LEVYTYPE from D_TAXKIND where RTP_ID=:R"), {{QStringLiteral("R"), kPartnership}})
                  .toString(),
              QStringLiteral("23"));
    // One partner row is saved per investor.
    EXPECT_EQ(count(QStringLiteral("D_PINVEST_PARTNER")), 5);
    // Setting the index does not run the handler, so it is called explicitly to switch the shown
    // sheet.
    hj->cbBBSelect->setCurrentIndex(1);
    hj->cbBBSelectChange();
    qx::testing::screenshot(hj, QStringLiteral("e2e_return_czhj"));

    // ---- continuous print: one page per investor, each with his own row
    // The print cell maps lie in the program folder, as the build lays them out.
    const QDir dist(qx::testing::distDir());
    // Both letter cases are matched, because names are case sensitive on some file systems.
    for (const QString &map : dist.entryList({QStringLiteral("D_*.ini"), QStringLiteral("D_*.INI")}, QDir::Files))
        QFile::copy(dist.filePath(map), programPath(map));
    QTemporaryDir out;
    {
        // The environment variable is set only inside this block. Printing in this window sends
        // PDF files to the temporary folder instead of a printer.
        qx::testing::ScopedEnv to("QX_PRINT_PDF", QFile::encodeName(out.path()));
        // withModal clicks print and answers the modal dialog that opens. If it is the print
        // settings dialog, Button2 is pressed.
        EXPECT_TRUE(qx::testing::withModal([&] { hj->tbPrint->click(); }, [&](QDialog *d) {
            if (auto *set = qobject_cast<grdzhhhqy::TFrm_PrintSet *>(d)) set->Button2->click();
        }));
    }
    // The files are sorted by name, and the test takes the k-th file as investor k's page.
    const QStringList pdfs = QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 5) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const QString tax[] = {QStringLiteral("750"), QStringLiteral("2750"), QStringLiteral("4650"), QStringLiteral("6750"),
                           QStringLiteral("8750")};
    for (int k : {1, 3, 5}) {
        SCOPED_TRACE(k);
        const QString pdf = QDir(out.path()).filePath(pdfs[k - 1]);
        EXPECT_EQ(qx::testing::pdfPages(pdf), 1);
        // Commas are removed, so an amount printed with a thousands separator still matches the
        // plain figure.
        const QString text = qx::testing::pdfText(pdf).remove(QLatin1Char(','));
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(text.contains(trans->PartnerInfo[size_t(j - 1)].RP_NAME), j == k) << text.toStdString();
        EXPECT_TRUE(text.contains(trans->PartnerInfo[size_t(k - 1)].RP_CERTID));
        EXPECT_TRUE(text.contains(QStringLiteral("泽尔巴五人合伙会计师事务所")));
        EXPECT_TRUE(text.contains(tax[k - 1])) << text.toStdString();
        QDir().mkpath(shots());
        // Each checked page is also rendered as a single PNG at 60 dpi for the screenshots.
        qx::testing::runTool(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"),
                              pdf, shots() + QStringLiteral("/e2e_print_investor_%1").arg(k)});
    }

    // ---- the summary of investor 3 from the partnership's wizard, saved and reopened
    auto *sw = qobject_cast<grdzhhhqy::TSummaryWizard *>(openByName(QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ")));
    ASSERT_NE(sw, nullptr);
    // Row 2 is the third investor, 丙合伙人, whose number is T3.
    sw->first->ListBox1->setCurrentRow(2);
    qx::testing::screenshot(sw, QStringLiteral("e2e_wizard_summary_choice"));
    sw->SPNext->click();
    EXPECT_EQ(sw->finish->cell(1, 1), QStringLiteral("丙合伙人"));
    qx::testing::screenshot(sw, QStringLiteral("e2e_wizard_summary_finish"));
    sw->SPFinish->click();
    grdzhhhqy::TFrm_InvestorSummary *summary = sw->opened();
    ASSERT_NE(summary, nullptr);
    windows << summary;
    // The summary is keyed by investor number rather than by name.
    EXPECT_EQ(summary->InvestorNo, QStringLiteral("T3"));
    cell::SheetOps &s = *summary->Cell_BB;
    s.SetCellDouble(8, 9, 0, 30000);    // this partnership's share
    s.SetCellDouble(8, 10, 0, 20000);   // another enterprise
    s.SetCellDouble(8, 13, 0, 0.35);
    s.SetCellDouble(8, 14, 0, 6750);
    s.SetCellDouble(8, 19, 0, 4650);
    summary->tbcheck->click();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // 50000 at 35% less 6750 is 10750; 60% of it is 6450, less the 4650 paid.
    EXPECT_DOUBLE_EQ(s.GetCellDouble(8, 20, 0), 1800);
    qx::testing::screenshot(summary, QStringLiteral("e2e_summary_partner"));
    // The saved summary is found by investor number in D_TAXKIND, and its file name carries that
    // number.
    const QVariantMap saved = savedState(QStringLiteral("D_TAXKIND"), QStringLiteral("RTN_ID=:R"), {{QStringLiteral("R"), QStringLiteral("T3")}});
    EXPECT_EQ(saved.value(QStringLiteral("fileName")).toString(), QStringLiteral("D_INVESTHZ_T3.dat"));
    summary->close();
    // Reopening with the saved state shows the stored name and result without re-entry.
    auto *again = qobject_cast<grdzhhhqy::TFrm_InvestorSummary *>(openByName(QStringLiteral("TFrm_HHQYTZZGRSDSHZ"), saved));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->InvestorNo, QStringLiteral("T3"));
    EXPECT_EQ(again->Cell_BB->GetCellString(4, 5, 0), QStringLiteral("丙合伙人"));
    EXPECT_DOUBLE_EQ(again->Cell_BB->GetCellDouble(8, 20, 0), 1800);
}

// All of the statements are made on a fixed January day. The monthly one takes ZCFZB.dat, so the
// annual one must wait for the next batch.
TEST_F(InvestorsAndStatementsE2e, JanuaryStatementsAreFilledCheckedSavedReopenedAndExported) {
    importPartnership();
    // The batch is for month 1, which matches the January day the wizards are given.
    ASSERT_TRUE(qx::main::startDeclarationBatch(kPartnership, year(), 1));
    const QDate january(year(), 1, 15);
    // With a January day, the monthly period is December of the previous year.
    const QString december = QString::number(year() - 1) + QStringLiteral("-12");

    // A wizard of the given kind, shown on a January day, finished into its statement.
    const auto fromWizard = [&](qx::main::TStatementWizard *w, const char *shot) -> cwbb::TStatementForm * {
        windows << w;
        w->Trans = trans.get();
        // The fixed day makes each wizard pick last year's periods whatever the real date is.
        w->Today = january;
        w->show();
        w->SPNext->click();
        qx::testing::screenshot(w, QString::fromLatin1(shot));
        w->SPFinish->click();
        // statement() returns null when the wizard opened nothing, and such a null is not
        // recorded.
        cwbb::TStatementForm *f = w->statement();
        if (f) windows << f;
        return f;
    };

    // Monthly 2009 statement: last December.
    auto *mw = new qx::main::TFrm_Wizard_First_CWBB(nullptr);
    mw->SetIsCWBB2009(true);
    cwbb::TStatementForm *monthly = fromWizard(mw, "e2e_wizard_cwbb_monthly");
    ASSERT_NE(monthly, nullptr);
    EXPECT_EQ(monthly->reportType(), QStringLiteral("44"));
    EXPECT_EQ(monthly->Cell_BB->GetCellString(4, 2, 0), december + QStringLiteral("-01"));
    EXPECT_EQ(monthly->Cell_BB->GetCellString(2, 6, 0), QStringLiteral("货币资金"));
    EXPECT_EQ(monthly->Cell_BB->GetCellString(2, 66, 0), QStringLiteral("资产总计"));
    {
        cell::SheetOps &c = *monthly->Cell_BB;
        for (int col : {4, 5}) {
            c.SetCellDouble(col, 6, 0, 300000);       // line 1 cash
            c.SetCellDouble(col, 32, 0, 200000);      // line 27 fixed assets
            c.SetCellDouble(col, 66, 0, 500000);      // line 47 total assets
            c.SetCellDouble(col + 4, 66, 0, 500000);  // line 108
            c.SetCellDouble(col, 6, 1, 80000);        // line 1 revenue
            c.SetCellDouble(col, 10, 1, 4000);        // line 5 business taxes
            c.SetCellDouble(col + 4, 26, 1, 9000);    // line 42 net profit
        }
        // The revenue on sheet 3 repeats sheet 1's 80000.
        c.SetCellDouble(4, 6, 3, 80000);   // express report: revenue
        monthly->tbcheck->click();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        qx::testing::screenshot(monthly, QStringLiteral("e2e_statement_44"));
    }

    // General statement (the older format) of last December.
    auto *gw = new qx::main::TFrm_Wizard_First_CWBB(nullptr);
    gw->SetIsCWBB2009(false);
    // The older format needs its levy type set explicitly; 45 is the general statement.
    gw->SetLevyType(QStringLiteral("45"));
    cwbb::TStatementForm *general = fromWizard(gw, "e2e_wizard_cwbb_general");
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->reportType(), QStringLiteral("45"));
    general->Cell_BB->SetCellDouble(4, 31, 0, 120000);   // line 23 total assets
    general->Cell_BB->SetCellDouble(7, 31, 0, 120000);   // line 44
    general->tbcheck->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    qx::testing::screenshot(general, QStringLiteral("e2e_statement_45"));

    // Financial-industry quarterly statement: the last quarter of last year.
    cwbb::TStatementForm *bank = fromWizard(new qx::main::TFrm_Wizard_First_JRCWBB(nullptr), "e2e_wizard_jrcwbb");
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->reportType(), QStringLiteral("70"));
    // The quarterly statement of a January day starts on October 1 of last year.
    EXPECT_EQ(bank->Cell_BB->GetCellString(4, 2, 0), QString::number(year() - 1) + QStringLiteral("-10-01"));
    {
        cell::SheetOps &c = *bank->Cell_BB;
        for (int col : {4, 5}) {
            c.SetCellDouble(col, 43, 0, 10);       // line 38 fixed assets
            c.SetCellDouble(col, 77, 0, 900);      // line 72 total assets
            c.SetCellDouble(col + 4, 77, 0, 900);  // line 144
        }
        for (int row : {30, 31, 32})
            for (int col : {8, 9}) c.SetCellDouble(col, row, 1, 5);   // lines 57 to 59
        c.SetCellDouble(4, 6, 1, 1);
        bank->tbcheck->click();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        qx::testing::screenshot(bank, QStringLiteral("e2e_statement_70"));
    }

    // The annual 2009 statement would overwrite the monthly one's file in this batch: refused.
    auto *aw = new qx::main::TFrm_Wizard_First_CWBB(nullptr);
    aw->SetIsCWBB2009(true);
    windows << aw;
    aw->Trans = trans.get();
    aw->Today = january;
    aw->show();
    // The second radio button chooses the annual statement, report type 50.
    aw->first->rbSecond->click();
    aw->SPNext->click();
    qx::testing::screenshot(aw, QStringLiteral("e2e_wizard_cwbb_annual"));
    aw->SPFinish->click();
    // The form is held through a QPointer, because the test keeps using it after the batch
    // changes.
    QPointer<cwbb::TStatementForm> annual = aw->statement();
    ASSERT_NE(annual, nullptr);
    windows << annual.data();
    EXPECT_EQ(annual->reportType(), QStringLiteral("50"));
    for (int col : {4, 5}) {
        annual->Cell_BB->SetCellDouble(col, 32, 0, 250000);
        annual->Cell_BB->SetCellDouble(col, 66, 0, 640000);
        annual->Cell_BB->SetCellDouble(col + 4, 66, 0, 640000);
        annual->Cell_BB->SetCellDouble(col, 10, 1, 5000);
        annual->Cell_BB->SetCellDouble(col + 4, 26, 1, 70000);
    }
    dialogs.clear();
    annual->tbcheck->click();
    // The refusal message names the file it would overwrite.
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("ZCFZB.dat"))) << dialogs.lastMessage().toStdString();
    qx::testing::screenshot(annual.data(), QStringLiteral("e2e_statement_50"));

    // Reopened as the declaration search does: each shows what was saved.
    struct Saved {
        // Each entry gives a levy type, the form class that reopens it, and one cell with the
        // value saved there.
        const char *levy, *formClass;
        int col, row, sheet;
        double value;
    };
    for (const Saved &k : {Saved{"44", "TFrm_CWBB1", 4, 66, 0, 500000}, Saved{"45", "TFrm_YBCWBB", 4, 31, 0, 120000},
                           Saved{"70", "TFrm_JRCWBB", 5, 77, 0, 900}}) {
        SCOPED_TRACE(k.levy);
        // Statements are looked up in D_TAXKINDCWBB by levy type; each type has one saved row in
        // this batch.
        QVariantMap st = savedState(QStringLiteral("D_TAXKINDCWBB"), QStringLiteral("DT_LEVYTYPE=:T"),
                                    {{QStringLiteral("T"), QString::fromLatin1(k.levy)}});
        auto *f = qobject_cast<cwbb::TStatementForm *>(openByName(QString::fromLatin1(k.formClass), st));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->reportType(), QString::fromLatin1(k.levy));
        EXPECT_DOUBLE_EQ(f->Cell_BB->GetCellDouble(k.col, k.row, k.sheet), k.value);
        f->close();
    }

    // The batch goes out with the three statements' workbooks.
    QTemporaryDir target;
    // Only three statements were saved in this batch, so only their workbooks go out, next to the
    // log and trans.dat.
    auto members = exportBatch(target.path());
    for (const char *file : {"ZCFZB.dat", "YBCWBB.dat", "JRCWBB.dat", "FILELOG.dat", "trans.dat"})
        EXPECT_EQ(members.count(QString::fromLatin1(file)), 1u) << file;
    // The log holds one line per statement, with kind C and the statement's levy type.
    const QString log = QString::fromLatin1(members[QStringLiteral("FILELOG.dat")]);
    for (const char *line : {",C,44,", ",C,45,", ",C,70,"}) EXPECT_TRUE(log.contains(QLatin1String(line))) << log.toStdString();

    // The next batch takes the annual statement; it saves, reopens and goes out in its batch.
    ASSERT_TRUE(qx::main::startDeclarationBatch(kPartnership, year(), 2));
    annual->tbcheck->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    annual->close();
    auto *reopened = qobject_cast<cwbb::TStatementForm *>(
        openByName(QStringLiteral("TFrm_CWBB1"), savedState(QStringLiteral("D_TAXKINDCWBB"), QStringLiteral("DT_LEVYTYPE='50'"), {})));
    ASSERT_NE(reopened, nullptr);
    EXPECT_DOUBLE_EQ(reopened->Cell_BB->GetCellDouble(4, 66, 0), 640000);
    QTemporaryDir second;
    members = exportBatch(second.path());
    EXPECT_EQ(members.count(QStringLiteral("ZCFZB.dat")), 1u);
    // The second export's log records the annual statement.
    EXPECT_TRUE(QString::fromLatin1(members[QStringLiteral("FILELOG.dat")]).contains(QLatin1String(",C,50,")));
}

}  // namespace
