// The yearly summary returns of one investor and their wizards: the templates against the cells
// the forms use, the wizard's pages, one saved file per investor, reopening from the wizard and
// from the declaration search.
#include "InvestorFixture.h"

#include <QPointer>

#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/grdzhhhqy/Summary.h"
#include "qx/common/PrintPreview.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Support.h"

#include <QDir>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

using namespace qx;
using namespace qx::grdzhhhqy;

namespace {
// The screenshot folder beside the dist folder, created on each call; pictures saved there are not
// checked.
QString shots() {
    const QString dir = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    return dir;
}
}  // namespace

// Adds to the fixture three helpers: making a summary wizard, running it from an investor choice
// to the opened summary, and counting saved headers per investor.
class InvestorSummary : public InvestorFixture {
protected:
    // A wizard as its opener makes it, on `today`.
    TSummaryWizard *wizard(const QString &wizardClass, QDate today = QDate(2010, 3, 1)) {
        // Any class name other than the sole proprietorship wizard's gives the partnership wizard.
        TSummaryWizard *wz = wizardClass == QLatin1String("TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB")
                                 ? static_cast<TSummaryWizard *>(new TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB)
                                 : new TFrm_Wiszard_First_HHQYTZZGRSDSHZ;
        // Deleted when closed; it is also kept in forms.
        wz->setAttribute(Qt::WA_DeleteOnClose);
        wz->Trans = trans.get();
        wz->Today = today;
        forms << wz;
        wz->show();
        return wz;
    }
    // The summary the wizard's "结束" opened for the investor in `row` of its list.
    TFrm_InvestorSummary *finishFor(TSummaryWizard *w, int row) {
        // Chooses the investor, moves to the finish page and finishes. opened gives null when no
        // summary opened, and only a non-null form goes into forms.
        w->first->ListBox1->setCurrentRow(row);
        w->SPNext->click();
        w->SPFinish->click();
        TFrm_InvestorSummary *f = w->opened();
        if (f) forms << f;
        return f;
    }
    int headers(const QString &rtn) {
        // Counts the header rows in D_TAXKIND for the return id rtn, bound as a parameter.
        return scalar(QStringLiteral("select count(*) from D_TAXKIND where RTN_ID=:R"), {{QStringLiteral("R"), rtn}}).toInt();
    }
};

// Checks each summary template against the configuration and against the cells the forms write,
// then traces the total line's formulas with set figures.
TEST_F(InvestorSummary, TemplatesAreInstalledUnderTheirNamesWithTheCellsTheFormsUse) {
    for (const SummaryProfile &p : summaryProfiles()) {
        SCOPED_TRACE(p.templateName.toStdString());
        // Exactly the capitalised name the form opens.
        ASSERT_TRUE(QFile::exists(programPath(QStringLiteral("cll/") + p.templateName)));
        // The configuration for tax kind 05 and the profile's report type names exactly this
        // template.
        EXPECT_EQ(scalar(QStringLiteral("select ZB_INITFILENAME from Z_BTKTOCELL where BTK_ID='05' and DT_LEVYTYPE=:T"),
                         {{QStringLiteral("T"), p.reportType}})
                      .toString(),
                  p.templateName);
        cell::WorkbookOps book;
        ASSERT_EQ(book.workbook().openFile(programPath(QStringLiteral("cll/") + p.templateName), QString()), 1);
        ASSERT_EQ(book.GetTotalSheets(), 1);
        // Every cell the wizard writes has its caption to the left (the investor number's row is hidden).
        using namespace summarycell;
        // At least one of the three cells to the left of each written cell holds a caption.
        for (const business::CellRef &at : {qybh, periodStart, name, certId, address, phone, enterpriseName})
            EXPECT_FALSE(book.GetCellString(at.col - 1, at.row, 0).isEmpty() &&
                         book.GetCellString(at.col - 2, at.row, 0).isEmpty() &&
                         book.GetCellString(at.col - 3, at.row, 0).isEmpty())
                << at.col << "," << at.row;
        EXPECT_EQ(book.GetCellString(periodEnd.col - 1, periodEnd.row, 0), QStringLiteral("至"));
        // The total line is the last, computed: income 60000 here, 40000 elsewhere, 35% less 6750,
        // so 28250 over both, 60% of it here is 16950, less 950 relief and 10000 paid.
        const int t = p.total.row;
        EXPECT_EQ(book.GetCellString(2, t, 0), QStringLiteral("应补（退）所得税额"));
        // Own income sits in row 10 for a sole proprietorship and in row 9 for a partnership, with
        // income from elsewhere in the next row.
        const int own = p.soleProprietorship ? 10 : 9;
        book.SetCellDouble(8, own, 0, 60000);
        book.SetCellDouble(8, own + 1, 0, 40000);
        book.SetCellDouble(8, t - 7, 0, 0.35);
        book.SetCellDouble(8, t - 6, 0, 6750);
        book.SetCellDouble(8, t - 2, 0, 950);
        book.SetCellDouble(8, t - 1, 0, 10000);
        book.CalculateAll();
        // Row t-8 sums both incomes: 60000 + 40000.
        EXPECT_DOUBLE_EQ(book.GetCellDouble(8, t - 8, 0), 100000);
        // Row t-4 is the own share: 60000 / 100000.
        EXPECT_DOUBLE_EQ(book.GetCellDouble(8, t - 4, 0), 0.6);
        // 100000 × 0.35 − 6750 = 28250; × 0.6 = 16950; − 950 − 10000 = 6000.
        EXPECT_DOUBLE_EQ(book.GetCellDouble(p.total.col, p.total.row, 0), 6000);
        // The rows' statements write only the tables the configuration lists for this template.
        QStringList tables;
        // The tables Z_TBTOSHEET lists for this template are the only ones the statements may
        // name.
        db::Query q(con(), QStringLiteral("select TABLENAME from Z_TBTOSHEET where CLLFILE=:F"));
        q.bind(QStringLiteral("F"), p.templateName).open();
        for (; !q.eof(); q.next()) tables << q.text(0);
        const int last = book.GetCols(0) - 1;
        // The last column of row 4 writes the head table; that of the total row writes the sum
        // table.
        EXPECT_EQ(business::parseRowStatement(con(), book.GetCellString(last, 4, 0), tables).table,
                  QStringLiteral("D_PINVEST_HEAD"));
        EXPECT_EQ(business::parseRowStatement(con(), book.GetCellString(last, t, 0), tables).table,
                  QStringLiteral("D_PINVEST_SUM"));
    }
}

// Walks the partnership wizard from the investor choice to a filled new summary, and checks that
// both wizards, opened by name, are modal and shown.
TEST_F(InvestorSummary, PartnershipWizardOffersLastYearAndFillsTheNewSummary) {
    partners(3);
    TSummaryWizard *w = wizard(QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("合伙企业投资者个人所得税汇总申报表填写向导"));
    EXPECT_EQ(w->GetLevyType(), QStringLiteral("9"));
    // Opened by its name (as the navigation does), each wizard is modal for the application.
    for (const char *name : {"TFrm_Wiszard_First_HHQYTZZGRSDSHZ", "TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB"}) {
        common::OpenState s;
        s.trans = trans.get();
        QPointer<QWidget> opened = (*catalogue.find(QString::fromLatin1(name)))(s);
        ASSERT_TRUE(opened) << name;
        EXPECT_EQ(opened->windowModality(), Qt::ApplicationModal) << name;
        EXPECT_TRUE(opened->isVisible()) << name;
        // Deleted here, so only the wizard made by wizard stays open.
        delete opened.data();
    }
    // The whole previous year, not to be changed; no month.
    EXPECT_EQ(w->first->cxSpinEdit1->value(), 2009);
    EXPECT_FALSE(w->first->cxSpinEdit1->isEnabled());
    EXPECT_TRUE(w->first->cxSpinEdit2->isHidden());
    EXPECT_TRUE(w->first->RzLabel7->isHidden());
    ASSERT_EQ(w->first->ListBox1->count(), 3);
    EXPECT_EQ(w->first->ListBox1->item(2)->text(), QStringLiteral("投资者3"));
    // The first investor is chosen beforehand.
    EXPECT_EQ(w->first->ListBox1->currentRow(), 0);
    w->grab().save(shots() + QStringLiteral("/wizard_summary_partner_1.png"));

    // Investor 2 is chosen; Next moves to step 1 and shows the finish button.
    w->first->ListBox1->setCurrentRow(1);
    w->SPNext->click();
    EXPECT_EQ(w->Step(), 1);
    EXPECT_FALSE(w->SPFinish->isHidden());
    // Seven rows for a partnership; the sole proprietorship wizard adds the enterprise name as an
    // eighth.
    ASSERT_EQ(w->finish->tsGrid1->rowCount(), 7);
    const QStringList heads{QStringLiteral("投资者身份证号码"), QStringLiteral("投资者姓名"), QStringLiteral("投资者经常居住地址"),
                            QStringLiteral("投资者电话"), QStringLiteral("纳税人编码"), QStringLiteral("申报开始日期"),
                            QStringLiteral("申报结束日期")};
    // Column 0 holds the headings, column 1 the values.
    for (int r = 0; r < 7; ++r) EXPECT_EQ(w->finish->cell(0, r), heads[r]);
    EXPECT_EQ(w->finish->cell(1, 1), QStringLiteral("投资者2"));
    EXPECT_EQ(w->finish->cell(1, 4), QStringLiteral("H5001"));
    EXPECT_EQ(w->finish->cell(1, 5), QStringLiteral("2009-01-01"));
    EXPECT_EQ(w->finish->cell(1, 6), QStringLiteral("2009-12-31"));
    w->grab().save(shots() + QStringLiteral("/wizard_summary_partner_2.png"));
    // Back to the choice and forward again.
    w->spPori->click();
    EXPECT_EQ(w->Step(), 0);
    TFrm_InvestorSummary *f = finishFor(w, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("合伙企业投资者个人所得税汇总申报"));
    // InvestorNo is the chosen investor's return id.
    EXPECT_EQ(f->InvestorNo, QStringLiteral("R2"));
    const cell::SheetOps &c = *f->Cell_BB;
    using namespace summarycell;
    EXPECT_EQ(c.GetCellString(investorNo.col, investorNo.row, 0), QStringLiteral("R2"));
    EXPECT_EQ(c.GetCellString(qybh.col, qybh.row, 0), QStringLiteral("H5001"));
    EXPECT_EQ(c.GetCellString(periodStart.col, periodStart.row, 0), QStringLiteral("2009-01-01"));
    EXPECT_EQ(c.GetCellString(periodEnd.col, periodEnd.row, 0), QStringLiteral("2009-12-31"));
    EXPECT_EQ(c.GetCellInput(periodStart.col, periodStart.row, 0), 5);
    EXPECT_EQ(c.GetCellInput(periodEnd.col, periodEnd.row, 0), 5);
    EXPECT_EQ(c.GetCellString(name.col, name.row, 0), QStringLiteral("投资者2"));
    // Investor 2's certificate number, padded by partners to 0002.
    EXPECT_EQ(c.GetCellString(certId.col, certId.row, 0), QStringLiteral("330101198001010002"));
    EXPECT_TRUE(c.GetCellString(enterpriseName.col, enterpriseName.row, 0).isEmpty());   // partnership: not written
    EXPECT_FALSE(f->Panel4->isVisibleTo(f));
    // FillDate is the wizard's Today.
    EXPECT_EQ(f->FillDate, QStringLiteral("2010-03-01"));
    f->resize(1100, 800);
    f->grab().save(shots() + QStringLiteral("/summary_partner.png"));
}

// Saves a summary for each of two investors and checks the header and sum rows per investor. Then
// reopens investor 2's summary through the wizard, saves it again, and checks how that reopening
// fails.
TEST_F(InvestorSummary, EachInvestorSavesHisOwnFileAndTheWizardReopensIt) {
    partners(2);
    struct Entry {
        int row;
        const char *rtn;
        double own, paid, total;
    };
    // 50000 at 35% less 6750 is 10750 each (the whole income is the own enterprise's), less what was paid.
    for (const Entry &e : {Entry{0, "R1", 50000, 750, 10000}, Entry{1, "R2", 50000, 10750, 0}}) {
        SCOPED_TRACE(e.rtn);
        TFrm_InvestorSummary *f = finishFor(wizard(QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ")), e.row);
        ASSERT_NE(f, nullptr);
        cell::SheetOps &c = *f->Cell_BB;
        // Rows 9, 13, 14 and 19 hold the own income, rate, quick deduction and tax paid. For R1,
        // 10750 − 750 = 10000; for R2, 10750 − 10750 = 0.
        c.SetCellDouble(8, 9, 0, e.own);
        c.SetCellDouble(8, 13, 0, 0.35);
        c.SetCellDouble(8, 14, 0, 6750);
        c.SetCellDouble(8, 19, 0, e.paid);
        f->tbcheck->click();   // the check rules of the summary run first
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(headers(QString::fromLatin1(e.rtn)), 1);
        db::Query h(con(), QStringLiteral("select * from D_TAXKIND where RTN_ID=:R"));
        h.bind(QStringLiteral("R"), QString::fromLatin1(e.rtn)).open();
        // Each investor gets a file of his own: D_INVESTHZ_ followed by his return id.
        EXPECT_EQ(h.text(QStringLiteral("UPLOADFILE")), QStringLiteral("D_INVESTHZ_%1.dat").arg(QString::fromLatin1(e.rtn)));
        EXPECT_EQ(h.text(QStringLiteral("DT_LEVYTYPE")), QStringLiteral("9"));
        EXPECT_EQ(h.text(QStringLiteral("DH_BEGINDATE")), QStringLiteral("2009-01-01"));
        EXPECT_EQ(h.text(QStringLiteral("DH_ENDDATE")), QStringLiteral("2009-12-31"));
        EXPECT_DOUBLE_EQ(h.number(QStringLiteral("DH_TOTAL")), e.total);
        // The saved copy of the workbook exists under that name.
        EXPECT_TRUE(QFile::exists(*f->savedCopyPath(f->savedFileName())));
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select PS_TOTAL from D_PINVEST_SUM S join D_TAXKIND T on S.DT_ID=T.DT_ID "
                                               "where T.RTN_ID=:R"),
                                {{QStringLiteral("R"), QString::fromLatin1(e.rtn)}})
                             .toDouble(),
                         e.total);
        f->close();
    }
    // One sum row per investor: two.
    EXPECT_EQ(count(QStringLiteral("D_PINVEST_SUM")), 2);
    // A year later the wizard still reopens investor 2's saved summary of the open batch.
    dialogs.clear();
    // Today 2011-02-01 would propose 2010, yet the wizard opens the saved 2009 summary in mode 1.
    TFrm_InvestorSummary *again = finishFor(wizard(QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ"), QDate(2011, 2, 1)), 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->fGetMode(), 1);
    EXPECT_EQ(again->InvestorNo, QStringLiteral("R2"));
    EXPECT_EQ(again->Cell_BB->GetCellString(6, 4, 0), QStringLiteral("2009-01-01"));
    EXPECT_DOUBLE_EQ(again->Cell_BB->GetCellDouble(8, 19, 0), 10750);
    // Saving it again replaces its rows, under the same file.
    again->Cell_BB->SetCellDouble(8, 19, 0, 10000);
    again->btnSave->click();
    // Still one header for R2 and two sum rows, so the save replaced its rows.
    EXPECT_EQ(headers(QStringLiteral("R2")), 1);
    EXPECT_EQ(count(QStringLiteral("D_PINVEST_SUM")), 2);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND where RTN_ID='R2'")).toDouble(), 750);
    EXPECT_EQ(scalar(QStringLiteral("select UPLOADFILE from D_TAXKIND where RTN_ID='R2'")).toString(),
              QStringLiteral("D_INVESTHZ_R2.dat"));
    again->close();
    // The open batch or the investor's saved summary unread: no summary opens, not even a new one.
    const auto finishing = [&] {
        dialogs.clear();
        EXPECT_EQ(finishFor(wizard(QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ")), 1), nullptr);
        return dialogs.messages();
    };
    const auto kept = [&] { return QStringList{QString::number(headers(QStringLiteral("R2")))}; };
    using qx::testing::DatabaseFault;
    // Each case makes one query fail as a locked database, matched by its text: either the open
    // batch lookup or the investor's saved summary lookup. Both expect 申报数据查询错误, with R2's header
    // count and the finishing step as the helper's inputs.
    const qx::testing::FailedRead unread[] = {
        {QStringLiteral("open batch"), DatabaseFault::Locked, QStringLiteral("select DH_BATCHID from D_RTPBATCH"),
         QStringLiteral("申报数据查询错误"), kept, finishing},
        {QStringLiteral("saved summary"), DatabaseFault::Locked, QStringLiteral("B.RTN_ID=:RTN"),
         QStringLiteral("申报数据查询错误"), kept, finishing},
    };
    for (const auto &r : unread) qx::testing::expectStopsWithCause(r);
    // Its saved workbook gone: the wizard says so and stays open.
    QFile::remove(*again->savedCopyPath(QStringLiteral("D_INVESTHZ_R2.dat")));
    dialogs.clear();
    TSummaryWizard *w = wizard(QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ"));
    TFrm_InvestorSummary *missing = finishFor(w, 1);
    // A summary still opens, and the last message is a template load error.
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("加载数据模板错误【"))) << dialogs.lastMessage().toStdString();
}

// Runs the sole proprietorship wizard with one investor and saves a summary carrying the
// enterprise name. Then previews it and reopens it from the saved header, as the declaration
// search does.
TEST_F(InvestorSummary, SoleProprietorshipSummaryCarriesTheEnterpriseAndReopensFromTheSearch) {
    partners(1);
    TSummaryWizard *w = wizard(QStringLiteral("TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("个人独资企业投资者个人所得税汇总申报"));
    EXPECT_EQ(w->GetLevyType(), QStringLiteral("8"));
    w->SPNext->click();
    // Eight rows; the fifth is the enterprise name.
    ASSERT_EQ(w->finish->tsGrid1->rowCount(), 8);
    EXPECT_EQ(w->finish->cell(0, 5), QStringLiteral("独资企业名称"));
    EXPECT_EQ(w->finish->cell(1, 5), QStringLiteral("泽尔巴合伙测试企业"));
    w->grab().save(shots() + QStringLiteral("/wizard_summary_sole.png"));
    w->SPFinish->click();
    TFrm_InvestorSummary *f = w->opened();
    ASSERT_NE(f, nullptr);
    forms << f;
    // The enterprise name goes to (4,7), which the partnership summary leaves empty.
    EXPECT_EQ(f->Cell_BB->GetCellString(4, 7, 0), QStringLiteral("泽尔巴合伙测试企业"));
    f->Cell_BB->SetCellDouble(8, 10, 0, 20000);
    f->Cell_BB->SetCellDouble(8, 17, 0, 0.2);
    // Own income 20000 in row 10, at 0.2 less 1250, gives 2750.
    f->Cell_BB->SetCellDouble(8, 18, 0, 1250);
    f->btnSave->click();
    f->resize(1100, 800);
    f->grab().save(shots() + QStringLiteral("/summary_sole.png"));
    db::Query h(con(), QStringLiteral("select * from D_TAXKIND"));
    h.open();
    ASSERT_FALSE(h.eof());
    // Sole proprietorship files start with D_PINVEHZ_, partnership ones with D_INVESTHZ_.
    EXPECT_EQ(h.text(QStringLiteral("UPLOADFILE")), QStringLiteral("D_PINVEHZ_R1.dat"));
    EXPECT_DOUBLE_EQ(h.number(QStringLiteral("DH_TOTAL")), 2750);
    // "打印" previews the investor's saved copy under the report type's name.
    QString previewed, title, key;
    // The print preview is a modal dialog; the handler only reads it.
    EXPECT_TRUE(qx::testing::withModal([&] { f->tbPrint->click(); }, [&](QDialog *d) {
        if (auto *v = qobject_cast<qx::common::TFrm_BBView *>(d)) {
            previewed = v->FileName;
            title = v->ReportName;
            key = v->ReportCode;
        }
    }));
    EXPECT_TRUE(previewed.endsWith(QStringLiteral("/D_PINVEHZ_R1.dat"))) << previewed.toStdString();
    EXPECT_EQ(title, QStringLiteral("个人独资企业投资者个人所得税汇总申报表"));
    // Report code 0580, with the report type's full title.
    EXPECT_EQ(key, QStringLiteral("0580"));
    // Reopened by the declaration search (the saved header only): the investor comes from (4,2).
    const QVariantMap saved = savedState(h);
    f->close();
    qx::common::OpenState s;
    s.trans = trans.get();
    s.args = saved;
    // Opened by the summary's class name with the header's arguments only; the form finds the
    // investor in its saved sheet.
    auto *re = qobject_cast<TFrm_InvestorSummary *>((*catalogue.find(QStringLiteral("TFrm_GRDZQYTZZGRSDSHZ")))(s));
    ASSERT_NE(re, nullptr);
    forms << re;
    EXPECT_EQ(re->InvestorNo, QStringLiteral("R1"));
    // Row 24 is the total row of the sole proprietorship template, still 2750.
    EXPECT_DOUBLE_EQ(re->Cell_BB->GetCellDouble(8, 24, 0), 2750);
    // Saving again keeps one header under the same file.
    re->btnSave->click();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select UPLOADFILE from D_TAXKIND")).toString(), QStringLiteral("D_PINVEHZ_R1.dat"));
}

TEST_F(InvestorSummary, InvestorNumberThatWouldLeaveTheFolderSavesNothing) {
    // The investor number comes from the bureau's file and becomes part of the saved file's name.
    partners(1);
    std::vector<qx::common::TPartner> list = trans->PartnerInfo;
    // A return id with a parent directory step would put the saved file outside OutFile.
    list[0].RTN_ID = QStringLiteral("../R1");
    trans->SetPartnerInfo(list);
    TFrm_InvestorSummary *f = finishFor(wizard(QStringLiteral("TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB")), 0);
    ASSERT_NE(f, nullptr);
    dialogs.clear();
    f->btnSave->click();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(count(QStringLiteral("D_PINVEST_SUM")), 0);
    // Some message is shown, and it is not the save confirmation.
    EXPECT_FALSE(dialogs.lastMessage().isEmpty());
    EXPECT_NE(dialogs.lastMessage(), QStringLiteral("数据保存成功!"));
    // No file ending in R1.dat anywhere under OutFile, subfolders included.
    QDirIterator it(programPath(QStringLiteral("OutFile")), {QStringLiteral("*R1.dat")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
}
