// The whole-enterprise investor returns: their templates against the positions the forms and the
// check rules use; the investor sheet for 3, 5 and 7 investors with reliefs; header cells of a new
// return; fill, check, save and reopen.
#include "qx/ProgramFolder.h"
#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/grdzhhhqy/GrsdsBase.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/Faults.h"
#include "InvestorFixture.h"

#include <cerrno>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::grdzhhhqy;

using InvestorReturns = InvestorFixture;

// Checks each investor profile against its files: the print template and map exist, and each
// workbook has two sheets, five investor rows from 5 to 9 ending at the marker, a ratio sum in row
// 2, a computed total, and a row statement on the first investor row only.
TEST_F(InvestorReturns, TemplatesHoldThePositionsTheFormsAndRulesUse) {
    // The print templates and maps by the names the returns open, installed under those names.
    QStringList printFiles;
    for (const InvestorProfile &p : investorProfiles()) {
        printFiles << p.printTemplate + QLatin1Char('|') + p.printMap;
        EXPECT_TRUE(QFile::exists(programPath(QStringLiteral("cll/") + p.printTemplate))) << p.printTemplate.toStdString();
        EXPECT_TRUE(QFile::exists(qx::testing::distDir() + QLatin1Char('/') + p.printMap)) << p.printMap.toStdString();
    }
    // The comparison is ordered, so investorProfiles must list exactly these five pairs in this
    // order, with each map's extension in the case given.
    EXPECT_EQ(printFiles, (QStringList{QStringLiteral("D_PRINT_PINVESTDE.cll|D_PINVESTDE.ini"),
                                       QStringLiteral("D_PRINT_PINVESTCOM.cll|D_PINVESTCOM.INI"),
                                       QStringLiteral("D_PRINT_PINVESTHD.cll|D_PINVESTHD.ini"),
                                       QStringLiteral("D_PRINT_PINVESTCOMHJ.cll|D_PINVESTCOMHJ.INI"),
                                       QStringLiteral("D_PRINT_pineckonQS.cll|D_pineckonQS.INI")}));
    for (const InvestorProfile &p : investorProfiles()) {
        SCOPED_TRACE(p.templateName.toStdString());
        cell::WorkbookOps book;
        // openFile reports success as 1; the template is read from the cll directory of the
        // program folder.
        ASSERT_EQ(book.workbook().openFile(programPath(QStringLiteral("cll/") + p.templateName), QString()), 1);
        ASSERT_EQ(book.GetTotalSheets(), 2);
        // The investor rows end at the marker, and the ratio sum and the total stand in row 2.
        EXPECT_EQ(book.GetCellString(book.GetCols(1) - 2, 10, 1), QStringLiteral("cell_1_1"));
        // Each of the five investor rows has input state 1 in the certificate column.
        for (int r = 5; r <= 9; ++r) EXPECT_EQ(book.workbook().cellInput(p.certCol, r, 1), 1) << r;
        book.SetCellDouble(p.ratioCol, 5, 1, 0.4);
        book.SetCellDouble(p.ratioCol, 9, 1, 0.3);
        book.SetCellString(p.rtnCol, 5, 1, QStringLiteral("R1"));
        book.CalculateAll();
        // 0.4 in row 5 plus 0.3 in row 9 gives 0.7, so the row-2 sum spans all five rows.
        EXPECT_DOUBLE_EQ(book.GetCellDouble(p.ratioCol, 2, 1), 0.7);
        EXPECT_FALSE(book.GetFormula(p.total.col, p.total.row, 1).isEmpty());
        // The period cells carry their captions; the investor row's statement parses.
        EXPECT_FALSE(book.GetCellString(p.periodStart.col - 1, p.periodStart.row, 0).isEmpty());
        const QStringList tables{QStringLiteral("D_PINVEST_HEAD"), QStringLiteral("D_PINVEST_PARTNER")};
        // The last column of investor row 5 holds the statement. Parsing may name only the two
        // investor tables, and the statement must name the partner table.
        const business::RowStatement st =
            business::parseRowStatement(con(), book.GetCellString(book.GetCols(1) - 1, 5, 1), tables);
        EXPECT_EQ(st.table, QStringLiteral("D_PINVEST_PARTNER"));
        // Row 6 carries no statement, so only the first investor row describes how the rows are
        // saved.
        EXPECT_TRUE(book.GetCellString(book.GetCols(1) - 1, 6, 1).isEmpty());
        // The header sheet's statement sits in the last column of the period's row and is parsed
        // against the same two tables.
        business::parseRowStatement(con(), book.GetCellString(book.GetCols(0) - 1, p.periodStart.row, 0), tables);
    }
}

// Opens three returns, each with a different number of investors. Checks that rows fill from row
// 5, that reliefs match by return id, that empty rows are locked, and that the marker and ratio
// sum follow the count.
TEST_F(InvestorReturns, InvestorSheetForThreeFiveAndSevenInvestors) {
    struct Case {
        const char *form;
        // lockTo is the last column checked in the rows left empty.
        int investors, lockTo;
    };
    for (const Case &k : {Case{"TFrm_GRDZHHHQYGRSDSSB_CZ", 3, 17}, Case{"TFrm_GRDZHHHQYGRSDSSB_DE", 5, 13},
                          Case{"TFrm_GRDZHHHQYGRSDSSB_HD", 7, 13}}) {
        SCOPED_TRACE(k.form);
        // Each case replaces the investor list, so the cases do not add up.
        partners(k.investors);
        // Two reliefs for R2 and one for R99, which matches no investor.
        trans->SetEnsureInfo({{QStringLiteral("R2"), {}, {}, QStringLiteral("50"), {}},
                              {QStringLiteral("R2"), {}, {}, QStringLiteral("80"), {}},
                              {QStringLiteral("R99"), {}, {}, QStringLiteral("70"), {}}});
        TFrm_GRSDSBase *f = open(QString::fromLatin1(k.form));
        ASSERT_NE(f, nullptr);
        const InvestorProfile &p = f->profile();
        const cell::SheetOps &c = *f->Cell_BB;
        for (int i = 0; i < k.investors; ++i) {
            EXPECT_EQ(c.GetCellString(p.nameCol, 5 + i, 1), QStringLiteral("投资者%1").arg(i + 1));
            EXPECT_EQ(c.GetCellString(p.rtnCol, 5 + i, 1), QStringLiteral("R%1").arg(i + 1));
            EXPECT_DOUBLE_EQ(c.GetCellDouble(p.ratioCol, 5 + i, 1), 0.2);
        }
        // The later relief of investor R2 wins; one of no investor changes nothing.
        EXPECT_DOUBLE_EQ(c.GetCellDouble(p.reliefCol, 6, 1), 80);
        EXPECT_DOUBLE_EQ(c.GetCellDouble(p.reliefCol, 5, 1), 0);
        // Rows without an investor are locked; the marker follows the rows.
        for (int r = k.investors + 5; r <= 9; ++r)
            for (int col = 2; col <= k.lockTo; ++col) EXPECT_EQ(c.GetCellInput(col, r, 1), 5) << r << "," << col;
        if (k.investors <= 5) {
            EXPECT_EQ(c.GetCellInput(p.certCol, 5, 1), 1);
        }
        // The marker moves down only past five investors: 3 or 5 give row 10, 7 give row 12.
        EXPECT_EQ(f->fiGetBottomMark(1, QStringLiteral("cell_1_1")), std::max(10, k.investors + 5));
        // The sum is not capped at 1: seven investors at 0.2 give 1.4.
        EXPECT_NEAR(c.GetCellDouble(p.ratioCol, 2, 1), 0.2 * k.investors, 1e-9);
        // Closed before the next case, so each case opens a fresh form.
        f->close();
    }
}

// Builds each return directly, fixes Today before PsetFormInit, and checks the header cells of the
// first sheet against the taxpayer.
TEST_F(InvestorReturns, HeaderCellsOfANewReturnAndQuotaOnlyWhereTheReturnHasIt) {
    partners(1);
    struct Case {
        const char *form;
        // quota and rate tell whether the return shows the fixture's 30000 in (7,10) and 0.1 in
        // (7,16); where false, the cell reads 0.
        bool quota, rate;
        const char *start, *end;
    };
    for (const Case &k : {Case{"TFrm_GRDZHHHQYGRSDSSB_DE", true, true, "2010-01-01", "2010-01-31"},
                          Case{"TFrm_GRDZHHHQYGRSDSSB_HD", false, true, "2010-01-01", "2010-01-31"},
                          Case{"TFrm_GRDZHHHQYGRSDSSB_CZ", false, false, "2010-01-01", "2010-01-31"},
                          Case{"TFrm_GRDZHHQS", false, false, "2010-01-01", "2010-02-10"}}) {
        SCOPED_TRACE(k.form);
        const InvestorProfile &p = *investorProfile(QString::fromLatin1(k.form));
        // Created without the catalogue, so Today and FileName can be set before PsetFormInit
        // writes the header.
        TFrm_GRSDSBase *f = createInvestorReturn(p.formClass, trans.get());
        forms << f;
        f->Today = QDate(2010, 2, 10);
        f->FileName = p.templateName;
        f->PsetFormInit();
        const cell::SheetOps &c = *f->Cell_BB;
        EXPECT_EQ(c.GetCellString(p.periodStart.col, p.periodStart.row, 0), QString::fromLatin1(k.start));
        EXPECT_EQ(c.GetCellString(p.periodEnd.col, p.periodEnd.row, 0), QString::fromLatin1(k.end));
        EXPECT_EQ(c.GetCellString(p.name.col, p.name.row, 0), QStringLiteral("泽尔巴合伙测试企业"));
        EXPECT_EQ(c.GetCellString(p.address.col, p.address.row, 0), QStringLiteral("泽尔巴市一路1号"));
        // Every extra cell the profile lists for the taxpayer code repeats H5001.
        for (const CellRef &at : p.qybhAgain) EXPECT_EQ(c.GetCellString(at.col, at.row, 0), QStringLiteral("H5001"));
        EXPECT_DOUBLE_EQ(c.GetCellDouble(7, 10, 0), k.quota ? 30000 : 0);
        EXPECT_DOUBLE_EQ(c.GetCellDouble(7, 16, 0), k.rate ? 0.1 : 0);
        // Two entries in the sheet selector, one per sheet of the template.
        EXPECT_EQ(f->cbBBSelect->count(), 2);
        EXPECT_FALSE(f->PMemo->isVisibleTo(f));
    }
}

TEST_F(InvestorReturns, RatioThatIsNoNumberIsWrittenAsZeroWithOneMessage) {
    // Both investors get the ratio 三成 and R1 gets the relief abc: three values that are no
    // numbers.
    partners(2, QStringLiteral("三成"));
    trans->SetEnsureInfo({{QStringLiteral("R1"), {}, {}, QStringLiteral("abc"), {}}});
    TFrm_GRSDSBase *f = open(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_DE"));
    ASSERT_NE(f, nullptr);
    // Neither cell of the first investor row keeps a bad value; both read 0.
    EXPECT_DOUBLE_EQ(f->Cell_BB->GetCellDouble(5, 5, 1), 0);
    EXPECT_DOUBLE_EQ(f->Cell_BB->GetCellDouble(4, 5, 1), 0);
    // The three bad values together give one message, not one per value; on failure the joined
    // messages are shown.
    EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
}

// Fills investor 3 of five, checks and saves, then reopens the saved return through savedState
// after the investor list has changed.
TEST_F(InvestorReturns, AuditedReturnWithFiveInvestorsChecksSavesAndReopens) {
    partners(5);
    TFrm_GRSDSBase *f = open(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZ"), {{QStringLiteral("fillDate"), QStringLiteral("2010-02-10")}});
    ASSERT_NE(f, nullptr);
    cell::SheetOps &c = *f->Cell_BB;
    const InvestorProfile &p = f->profile();
    // Ratios add up to 1; investor 3 has taxable income.
    c.SetCellDouble(4, 7, 1, 10000);   // taxable income
    c.SetCellDouble(6, 7, 1, 0.2);     // rate
    c.SetCellDouble(7, 7, 1, 1250);    // quick deduction
    // Row 7 is investor 3: 10000 at 0.2 less 1250 gives 750 as the total.
    c.CalculateAll();
    const double total = c.GetCellDouble(p.total.col, p.total.row, 1);
    EXPECT_DOUBLE_EQ(total, 750);
    // tbcheck runs the check rules and saves when they pass, so the last message must be the save
    // confirmation.
    f->tbcheck->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND")).toDouble(), 750);
    // The header of this return is saved with levy type 6.
    EXPECT_EQ(scalar(QStringLiteral("select DT_LEVYTYPE from D_TAXKIND")).toString(), QStringLiteral("6"));
    // One partner row per investor, five in all, including those without figures.
    EXPECT_EQ(count(QStringLiteral("D_PINVEST_PARTNER")), 5);
    // R3's row carries the 750 of row 7.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select PP_TAX from D_PINVEST_PARTNER where PP_RTNID='R3'")).toDouble(), 750);
    db::Query h(con(), QStringLiteral("select * from D_TAXKIND"));
    h.open();
    // h stands on the only header row, so the map carries that header's file, id, batch, send sign
    // and fill date.
    const QVariantMap saved = savedState(h);
    f->close();
    // Reopened: shown as saved, even after the investors changed.
    partners(2);
    TFrm_GRSDSBase *again = open(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZ"), saved);
    ASSERT_FALSE(again->Cell_BB->GetFileName().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // Row 9 still shows investor 5, so the reopened sheet comes from the saved file, not from the
    // new list.
    EXPECT_EQ(again->Cell_BB->GetCellString(3, 9, 1), QStringLiteral("投资者5"));
    EXPECT_DOUBLE_EQ(again->Cell_BB->GetCellDouble(p.total.col, p.total.row, 1), 750);
    const QString shots = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(shots);
    again->resize(1280, 800);
    again->cbBBSelect->setCurrentIndex(1);
    // The change handler is called after setting the index, so the second sheet is shown before
    // the grab.
    again->cbBBSelectChange();
    // Saves a picture of the reopened sheet in a folder beside the dist folder; nothing checks it.
    again->grab().save(shots + QStringLiteral("/investor_cz_sheet1.png"));
}

// A period that is no date stops the save before any header row is written, and the message names
// the period.
TEST_F(InvestorReturns, LiquidationPeriodThatIsNoDateSavesNothing) {
    partners(1);
    TFrm_GRSDSBase *f = open(QStringLiteral("TFrm_GRDZHHQS"), {{QStringLiteral("fillDate"), QStringLiteral("2010-02-10")}});
    // Writes text that is no date into cell (4,4) of the first sheet.
    f->Cell_BB->SetCellString(4, 4, 0, QStringLiteral("二〇一〇年"));
    f->btnSave->click();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("税款所属期不是有效的日期")));
}

// ---------------------------------------------------------------- the settlement wizard

#include "qx/grdzhhhqy/WizardCzhj.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QTableWidget>

// Drives the settlement wizard with a stub in place of the return it opens, so the arguments it
// hands over can be read.
TEST_F(InvestorReturns, SettlementWizardChecksThePeriodAndOpensTheReturnByName) {
    // A return registered by the test records what the wizard hands over.
    common::FormCatalogue own;
    QVariantMap handed;
    // The stub copies the opening arguments and returns a plain widget tracked in forms.
    own.add(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZHJ"), [&](const common::OpenState &s) -> QWidget * {
        handed = s.args;
        auto *w = new QWidget;
        forms << w;
        return w;
    });
    auto *w = new TFrm_Wiszard_GRSDS_CZHJ;
    forms << w;
    w->Settrans(trans.get());
    w->Catalogue = &own;
    // With Today 2010-03-01, the wizard proposes the whole previous year, 2009-01-01 to
    // 2009-12-31.
    w->Today = QDate(2010, 3, 1);
    w->show();
    EXPECT_EQ(w->dtkStart->date(), QDate(2009, 1, 1));
    EXPECT_EQ(w->dtkEnd->date(), QDate(2009, 12, 31));
    EXPECT_TRUE(w->dtkStart->isVisible());
    EXPECT_TRUE(w->SPFinish->isHidden());
    EXPECT_FALSE(w->SPNext->isHidden());
    // End before start: the second message, nothing moves on; equal dates pass.
    w->dtkEnd->setDate(QDate(2008, 12, 31));
    // With the end 2008-12-31 before the start 2009-01-01, Next shows the message and the finish
    // button stays hidden.
    w->SPNext->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("【税款所属期限起】必须小于等于【税款所属期限止】！"));
    EXPECT_TRUE(w->SPFinish->isHidden());
    w->dtkEnd->setDate(QDate(2009, 1, 1));
    // Start and end both 2009-01-01 pass, so the rule allows equal dates.
    w->SPNext->click();
    EXPECT_FALSE(w->SPFinish->isHidden());
    // Grid row 3, column 1 shows the period end.
    EXPECT_EQ(w->CellInitData->item(3, 1)->text(), QStringLiteral("2009-01-01"));
    // Back, a period across two years, Next again: the grid follows, the year is the start's.
    w->spPori->click();
    EXPECT_TRUE(w->grpInitSheet->isHidden());
    w->dtkStart->setDate(QDate(2008, 7, 1));
    w->dtkEnd->setDate(QDate(2009, 6, 30));
    w->SPNext->click();
    // The grid rows: 0 is the enterprise name, 2 the start, 3 the end.
    EXPECT_EQ(w->CellInitData->item(0, 1)->text(), QStringLiteral("泽尔巴合伙测试企业"));
    EXPECT_EQ(w->CellInitData->item(2, 1)->text(), QStringLiteral("2008-07-01"));
    EXPECT_EQ(w->CellInitData->item(3, 1)->text(), QStringLiteral("2009-06-30"));
    EXPECT_TRUE(w->CellInitData->isVisible());
    const QString shots = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(shots);
    w->grab().save(shots + QStringLiteral("/wizard_grsds_czhj.png"));
    // Finish calls the stub and hides the wizard.
    w->SPFinish->click();
    // The levy year is the start's, 2008, though the period ends in 2009.
    EXPECT_EQ(handed.value(QStringLiteral("levyYear")).toString(), QStringLiteral("2008"));
    EXPECT_EQ(handed.value(QStringLiteral("beginDate")).toString(), QStringLiteral("2008-07-01"));
    EXPECT_EQ(handed.value(QStringLiteral("endDate")).toString(), QStringLiteral("2009-06-30"));
    EXPECT_EQ(handed.value(QStringLiteral("fileName")).toString(), QStringLiteral("D_PINVESTCOMHJ.cll"));
    // fillDate is the wizard's Today, not a date of the period.
    EXPECT_EQ(handed.value(QStringLiteral("fillDate")).toString(), QStringLiteral("2010-03-01"));
    EXPECT_TRUE(w->isHidden());
}

// Opens the wizard through the fixture's catalogue, so Finish creates the registered settlement
// return, whose cells must show the period and the investors.
TEST_F(InvestorReturns, SettlementWizardOpensTheRealReturnWithItsPeriod) {
    partners(2);
    common::OpenState s;
    s.trans = trans.get();
    QWidget *wizard = (*catalogue.find(QStringLiteral("TFrm_Wiszard_GRSDS_CZHJ")))(s);
    // The catalogue's entry must create the wizard class itself, or the test stops here.
    auto *w = qobject_cast<TFrm_Wiszard_GRSDS_CZHJ *>(wizard);
    ASSERT_NE(w, nullptr);
    w->dtkStart->setDate(QDate(2009, 1, 1));
    w->dtkEnd->setDate(QDate(2009, 12, 31));
    w->SPNext->click();
    w->SPFinish->click();
    // opened gives the form Finish created; the test takes it into forms.
    auto *f = qobject_cast<TFrm_GRDZHHHQYGRSDSSB_CZHJ *>(w->opened());
    ASSERT_NE(f, nullptr);
    forms << f;
    EXPECT_EQ(f->Cell_BB->GetCellString(4, 5, 0), QStringLiteral("2009-01-01"));
    EXPECT_EQ(f->Cell_BB->GetCellString(7, 5, 0), QStringLiteral("2009-12-31"));
    // The tax year in (3,2) is the start's year.
    EXPECT_EQ(f->Cell_BB->GetCellString(3, 2, 0), QStringLiteral("2009"));   // the tax year
    // With two investors in rows 5 and 6, row 7 stays empty.
    EXPECT_TRUE(f->Cell_BB->GetCellString(3, 7, 1).isEmpty());   // no third investor
    EXPECT_EQ(f->Cell_BB->GetCellString(3, 6, 1), QStringLiteral("投资者2"));
}

// ---------------------------------------------------------------- printing one investor per page

#include "qx/grdzhhhqy/PrintInvest.h"
#include "qx/testing/Support.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>

namespace {
// Copies the print cell maps of the build into the test's program folder.
void installMaps() {
    // QFile::copy does not replace an existing file, so a map already in the program folder, even
    // one a test rewrote, stays as it is.
    for (const char *name : {"D_PINVESTDE.ini", "D_PINVESTCOM.INI", "D_PINVESTHD.ini", "D_PINVESTCOMHJ.INI", "D_pineckonQS.INI"})
        QFile::copy(qx::testing::distDir() + QLatin1Char('/') + QString::fromLatin1(name), programPath(QString::fromLatin1(name)));
}
}  // namespace

// Saves a return of five with tax on investor 3, then prints all investors. Expects one
// single-page PDF per investor, each holding only that investor's name.
TEST_F(InvestorReturns, ContinuousPrintGivesOnePagePerInvestorWithItsRow) {
    installMaps();
    for (const InvestorProfile &p : investorProfiles())
        EXPECT_TRUE(QFile::exists(programPath(p.printMap))) << p.printMap.toStdString();
    partners(5);
    TFrm_GRSDSBase *f = open(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZ"), {{QStringLiteral("fillDate"), QStringLiteral("2010-02-10")}});
    // 10000 at 0.2 with no quick deduction gives 2000 in row 7, investor 3.
    f->Cell_BB->SetCellDouble(4, 7, 1, 10000);
    f->Cell_BB->SetCellDouble(6, 7, 1, 0.2);
    f->btnSave->click();
    ASSERT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    // One print job per investor, each a file of the folder.
    QTemporaryDir out;
    // While to lives, QX_PRINT_PDF points at the temporary folder, and each print job is expected
    // there as a PDF.
    qx::testing::ScopedEnv to("QX_PRINT_PDF", QFile::encodeName(out.path()));
    QStringList names;
    // withModal runs the click and hands each modal dialog to the second lambda. Other dialogs are
    // ignored; for the print dialog, its investors are read and Button2 prints them all.
    EXPECT_TRUE(qx::testing::withModal([&] { f->tbPrint->click(); }, [&](QDialog *d) {
        auto *set = qobject_cast<TFrm_PrintSet *>(d);
        if (!set) return;
        for (int i = 0; i < set->ComboBox1->count(); ++i) names << set->ComboBox1->itemText(i);
        EXPECT_EQ(set->Label1->text(), QStringLiteral("请选择投资人"));
        set->Button2->click();
    }));
    EXPECT_EQ(names.size(), 5);
    // Sorted by name, so file i is taken to belong to investor i+1.
    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 5) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const QString shots = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
    for (int i = 0; i < 5; ++i) {
        const QString pdf = QDir(out.path()).filePath(files[i]);
        EXPECT_EQ(qx::testing::pdfPages(pdf), 1);
        const QString text = qx::testing::pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("泽尔巴合伙测试企业")));
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(text.contains(QStringLiteral("投资者%1").arg(j)), j == i + 1) << i << " " << j << text.toStdString();
        // Only the third investor owes tax: 10000 at 20%.
        EXPECT_EQ(text.contains(QRegularExpression(QStringLiteral("应补（退）税额\\s+2,?000"))), i == 2) << text.toStdString();
        // Removed first because QFile::copy would not replace a copy left by an earlier run.
        QFile::remove(shots + QStringLiteral("/investor_print_%1.pdf").arg(i + 1));
        QFile::copy(pdf, shots + QStringLiteral("/investor_print_%1.pdf").arg(i + 1));
    }
}

// "单个打印" of the second investor: the preview of his page alone, printed from the preview.
TEST_F(InvestorReturns, SinglePrintShowsAndPrintsTheChosenInvestorOnly) {
    installMaps();
    partners(3);
    TFrm_GRSDSBase *f = open(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZ"), {{QStringLiteral("fillDate"), QStringLiteral("2010-02-10")}});
    f->btnSave->click();
    ASSERT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    QTemporaryDir out;
    qx::testing::ScopedEnv to("QX_PRINT_PDF", QFile::encodeName(out.path()));
    // The preview comes up as a second modal window once the choice is made.
    bool previewed = false;
    // The preview opens as a modal inside the print dialog's own modal loop, so withModal's
    // handler cannot reach it. A 5 ms timer fires inside those loops and finds the preview as the
    // active modal widget.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *view = qobject_cast<TFrm_GRSDS_BBView *>(QApplication::activeModalWidget());
        if (!view) return;
        poll.stop();
        previewed = true;
        EXPECT_FALSE(view->CeLL_View->GetFileName().isEmpty());
        // Prints the previewed page, then closes the preview so both modal loops can return.
        view->btnPrintClick();
        view->close();
    });
    EXPECT_TRUE(qx::testing::withModal([&] { f->tbPrint->click(); }, [&](QDialog *d) {
        auto *set = qobject_cast<TFrm_PrintSet *>(d);
        ASSERT_NE(set, nullptr);
        // Index 1 is the second investor.
        set->ComboBox1->setCurrentIndex(1);
        // Started before Button1, so the timer is already running when the preview blocks in its
        // loop.
        poll.start();
        set->Button1->click();
    }));
    // Stopped again in case no preview came.
    poll.stop();
    EXPECT_TRUE(previewed);
    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const QString text = qx::testing::pdfText(QDir(out.path()).filePath(files[0]));
    EXPECT_TRUE(text.contains(QStringLiteral("泽尔巴合伙测试企业"))) << text.toStdString();
    // Only investor 2 appears in the single PDF.
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(text.contains(QStringLiteral("投资者%1").arg(j)), j == 2) << j << text.toStdString();
}

// "全部打印" that cannot print: a map that cannot be read prints nothing, a saved return that cannot
// be read prints no page without its figures, and a map value that is no cell ends the print; each
// is said with its cause.
TEST_F(InvestorReturns, APrintThatCannotGoOnSaysWhyAndPrintsNothing) {
    installMaps();
    partners(2);
    TFrm_GRSDSBase *f = open(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZ"), {{QStringLiteral("fillDate"), QStringLiteral("2010-02-10")}});
    f->btnSave->click();
    ASSERT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    // The saved workbook file of this profile, refused in the second case.
    const QString saved = f->profile().savedFile;
    QTemporaryDir out;
    qx::testing::ScopedEnv to("QX_PRINT_PDF", QFile::encodeName(out.path()));
    // printAll clears the recorded messages and chooses Button2 in the print dialog whenever one
    // opens.
    const auto printAll = [&] {
        dialogs.clear();
        qx::testing::withModal([&] { f->tbPrint->click(); }, [&](QDialog *d) {
            if (auto *set = qobject_cast<TFrm_PrintSet *>(d)) set->Button2->click();
        });
    };
    {
        // The fault is scoped: reads of that file fail with EACCES only inside this block, and
        // hits counts them.
        const qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("D_PINVESTCOM.INI"));
        dialogs.clear();
        // Called directly rather than through a click.
        f->tbPrintClick();  // no dialog opens: the map is refused first
        EXPECT_EQ(refused.hits(), 1);
    }
    // The message names the map and gives the EACCES cause.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("映射文件【D_PINVESTCOM.INI】不能读取！\n原因：没有读取权限")});
    {
        const qx::testing::FileFault refused(qx::FileStep::Read, EACCES, saved);
        printAll();
        // At least one read was refused; the file may be read more than once.
        EXPECT_GE(refused.hits(), 1);
    }
    // Each is a warning under the system's title, never a plain box.
    const auto warned = [&] {
        ASSERT_FALSE(dialogs.records().empty());
        EXPECT_EQ(dialogs.records().back().icon, qx::ui::Icon::Warning);
        EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统信息"));
    };
    // Each is named as the template loaders name a file that does not open, with the cause.
    const auto unreadable = [](const QString &file) {
        return QStringList{QStringLiteral("加载数据模板错误【%1】\n原因：没有读取权限").arg(QFileInfo(file).fileName())};
    };
    EXPECT_EQ(dialogs.messages(), unreadable(saved));
    warned();
    // No PDF is left in the folder after the refused read.
    EXPECT_TRUE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    // The print template that cannot be read prints no page either.
    {
        const qx::testing::FileFault refused(qx::FileStep::Read, EACCES, f->profile().printTemplate);
        printAll();
        EXPECT_GE(refused.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), unreadable(f->profile().printTemplate));
    warned();
    EXPECT_TRUE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());

    QFile m(programPath(QStringLiteral("D_PINVESTCOM.INI")));
    ASSERT_TRUE(m.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A source entry whose value 1_x_5 is no cell, paired with a valid target.
    m.write("[Source]\na=1_x_5\n[Target]\na=0_3_3\n");
    m.close();
    printAll();
    // The message quotes the whole entry, key and value.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("打印失败\n原因：“a=1_x_5”不是打印位置表中的单元格")});
    warned();
    EXPECT_TRUE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}

// Each map case, including no map at all, stops the print with one fixed message before any dialog
// opens.
TEST_F(InvestorReturns, UnbalancedOrMissingMapPrintsNothing) {
    partners(2);
    struct Case {
        const char *content;   // nothing: no map file
        const char *message;
    };
    const Case cases[] = {{nullptr, "请检查映射目录文件是否存在！"},
                          {"[Source]\na=0_3_6\nb=1_2\n[Target]\na=0_3_3\n", "请检查您的映射文件是否正确"},
                          {"[Source]\n[Target]\n", "请检查您的映射文件是否正确"}};
    for (const Case &k : cases) {
        // Removed first so each case starts from no map; a null content leaves it that way.
        QFile::remove(programPath(QStringLiteral("D_PINVESTDE.ini")));
        if (k.content) {
            QFile m(programPath(QStringLiteral("D_PINVESTDE.ini")));
            ASSERT_TRUE(m.open(QIODevice::WriteOnly));
            // The file is closed when m goes out of scope, before the form opens.
            m.write(k.content);
        }
        TFrm_GRSDSBase *f = open(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_DE"));
        dialogs.clear();
        f->tbPrintClick();   // no dialog opens: the map is refused first
        // Exactly one message, the case's own.
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(k.message)});
        // Closed so the next case opens a fresh form.
        f->close();
    }
}
