// The statement forms: their templates against the positions the forms, the wizards and the check
// rules use; the cash-flow tip; fill, check, save, reopen and save again.
#include "CwbbFixture.h"

#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace qx;
using namespace qx::cwbb;

namespace {

// Opens a template from the program's cll folder in a standalone workbook. A failed open is
// reported with the template's name, and the book is still returned.
std::unique_ptr<cell::WorkbookOps> openTemplate(const QString &name) {
    auto book = std::make_unique<cell::WorkbookOps>();
    EXPECT_EQ(book->workbook().openFile(programPath(QStringLiteral("cll/") + name), QString()), 1) << name.toStdString();
    return book;
}

// Saves a 1280 by 800 grab of the widget into a screenshots folder beside the dist folder,
// creating that folder if needed.
void screenshot(QWidget &w, const QString &name) {
    const QString shots = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(shots);
    w.resize(1280, 800);
    w.grab().save(shots + QLatin1Char('/') + name);
}

}  // namespace

class Statements : public CwbbFixture {};

TEST_F(Statements, TemplatesHoldThePositionsTheFormsWizardsAndRulesUse) {
    // For each profile: the template has one sheet per chooser item and one title pair per sheet,
    // the labels stand at the title cells, and Z_BTKTOCELL maps the report type to this template.
    for (const StatementProfile &p : statementProfiles()) {
        SCOPED_TRACE(p.templateName.toStdString());
        const auto book = openTemplate(p.templateName);
        const cell::SheetOps &c = *book;
        ASSERT_EQ(c.GetTotalSheets(), p.sheets.size());
        ASSERT_EQ(int(p.titles.size()), p.sheets.size());
        for (const auto &t : p.titles) {
            EXPECT_EQ(c.GetCellString(t.name.col, t.name.row, t.name.sheet), QStringLiteral("纳税人名称："));
            EXPECT_EQ(c.GetCellString(t.period.col, t.period.row, t.period.sheet), QStringLiteral("报表属期："));
        }
        // The tables of the template's configuration, and every statement among them.
        QStringList tables;
        db::Query q(con(), QStringLiteral("select TABLENAME from Z_TBTOSHEET where CLLFILE=:F"));
        q.bind(QStringLiteral("F"), p.templateName).open();
        for (; !q.eof(); q.next()) tables << q.text(0);
        ASSERT_FALSE(tables.isEmpty());
        EXPECT_EQ(scalar(QStringLiteral("select ZB_INITFILENAME from Z_BTKTOCELL where BTK_ID='C' and DT_LEVYTYPE=:T"),
                         {{QStringLiteral("T"), p.reportType}})
                      .toString(),
                  p.templateName);
        // The same book is written through a non-const view to feed figures into it.
        auto &w = const_cast<cell::SheetOps &>(c);
        for (int sheet = 0; sheet < c.GetTotalSheets(); ++sheet) {
            // Row statements sit in each sheet's last column and are computed from the figures.
            // Input cells in columns 4, 5, 7, 8 and 9 therefore get 1, and the book is
            // recalculated before the statements are read.
            const int last = c.GetCols(sheet) - 1;
            // A figure on each statement row makes the row's statement appear.
            int statements = 0;
            for (int row = 1; row < c.GetRows(sheet); ++row)
                for (int col : {4, 5, 7, 8, 9})
                    if (c.workbook().cellInput(col, row, sheet) == 1) w.SetCellDouble(col, row, sheet, 1);
            w.CalculateAll();
            for (int row = 1; row < c.GetRows(sheet); ++row) {
                const QString stmt = c.GetCellString(last, row, sheet);
                if (stmt.isEmpty()) continue;
                ++statements;
                // Each statement must parse against the template's configured tables and carry a
                // DT_ID parameter.
                const business::RowStatement st = business::parseRowStatement(con(), stmt, tables);
                EXPECT_TRUE(st.parameters.contains(QStringLiteral("DT_ID")));
            }
            // Every sheet must yield at least one statement row.
            EXPECT_GT(statements, 0) << "sheet " << sheet;
        }
    }
    // Every line carries its caption, none a placeholder.
    for (const StatementProfile &p : statementProfiles()) {
        // No cell of any template may still end in the placeholder text 行项目.
        const auto book = openTemplate(p.templateName);
        for (int sheet = 0; sheet < book->GetTotalSheets(); ++sheet)
            for (int row = 1; row < book->GetRows(sheet); ++row)
                for (int col = 1; col < book->GetCols(sheet); ++col)
                    EXPECT_FALSE(book->GetCellString(col, row, sheet).endsWith(QStringLiteral("行项目")))
                        << p.templateName.toStdString() << " " << sheet << ":" << col << "," << row;
    }
    // The lines the check rules name stand where the rules look (line numbers in the line columns).
    struct Line {
        const char *tmpl;
        int sheet, lineCol, row, line;
    };
    // Each entry gives the template, sheet, line-number column, row and expected line number. For
    // example, row 66 of sheet 0 in the monthly template shows 47 in column 3 and 108 in column 7.
    const Line lines[] = {
        {"D_FinanceReport2009YB.cll", 0, 3, 16, 11},  {"D_FinanceReport2009YB.cll", 0, 3, 32, 27},
        {"D_FinanceReport2009YB.cll", 0, 3, 50, 45},  {"D_FinanceReport2009YB.cll", 0, 3, 66, 47},
        {"D_FinanceReport2009YB.cll", 0, 7, 13, 55},  {"D_FinanceReport2009YB.cll", 0, 7, 34, 76},
        {"D_FinanceReport2009YB.cll", 0, 7, 66, 108}, {"D_FinanceReport2009YB.cll", 1, 3, 10, 5},
        {"D_FinanceReport2009YB.cll", 1, 7, 26, 42},  {"D_FinanceReport2009NB.cll", 0, 7, 66, 108},
        {"D_commReport.cll", 0, 3, 31, 23},           {"D_commReport.cll", 0, 6, 31, 44},
        {"D_yuanquReport.cll", 0, 3, 42, 32},         {"D_yuanquReport.cll", 0, 6, 42, 66},
        {"D_FReport.cll", 0, 3, 52, 42},              {"D_FReport.cll", 0, 6, 52, 80},
        {"D_FinanceReportNewJB.cll", 0, 3, 43, 38},   {"D_FinanceReportNewJB.cll", 0, 3, 77, 72},
        {"D_FinanceReportNewJB.cll", 0, 7, 77, 144},  {"D_FinanceReportNewNB.cll", 1, 7, 30, 57},
    };
    for (const Line &l : lines) {
        const auto book = openTemplate(QString::fromLatin1(l.tmpl));
        EXPECT_EQ(book->GetCellString(l.lineCol, l.row, l.sheet), QString::number(l.line))
            << l.tmpl << " sheet " << l.sheet << " row " << l.row;
    }
}

TEST_F(Statements, CashFlowTipFollowsTheMonthAndIgnoresWhatIsNoMonth) {
    const QString quarter = QStringLiteral("提示：企业注册资本100万以上的企业必须填报上一季的现金流量表.");
    const QString plain = QStringLiteral("提示：企业注册资本100万以上的企业必须填报现金流量表.");
    // The cases follow cashFlowTip's branches: quarter-opening months, other months, a month
    // padded with spaces, and texts that are not a whole month in 1..12.
    const std::pair<const char *, QString> cases[] = {{"1", quarter}, {"4", quarter}, {"7", quarter}, {"10", quarter},
                                                       {"5", plain},   {"12", plain},  {" 2 ", plain}, {"abc", {}},
                                                       {"", {}},       {"13", {}},     {"4.5", {}}};
    for (const auto &[month, tip] : cases) EXPECT_EQ(cashFlowTip(QString::fromUtf8(month)), tip) << month;
}

TEST_F(Statements, EachFormOffersItsSheetsAndHelpPanel) {
    struct Case {
        const char *formClass, *levy;
        int sheets;
        bool help;
        const char *title;
    };
    const Case cases[] = {{"TFrm_CWBB1", "44", 4, true, "财务报表"},     {"TFrm_CWBB1", "50", 3, true, "财务报表"},
                          {"TFrm_YBCWBB", "45", 2, false, "一般财务报表申报"}, {"TFrm_YQCWBB", "46", 2, false, "园区财务报表申报"},
                          {"TFrm_SWCWBB", "47", 2, false, "涉外财务报表申报"}, {"TFrm_JRCWBB", "70", 2, false, "金融行业财务报表"},
                          {"TFrm_JRCWBB", "71", 3, false, "金融行业财务报表"}};
    // Each case opens a new statement through the catalogue and checks its sheet count, help
    // panel, caption and taxpayer cells.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.levy);
        TStatementForm *f = open(QString::fromLatin1(k.formClass), newState(QString::fromLatin1(k.levy)));
        ASSERT_NE(f, nullptr);
        ASSERT_FALSE(f->Cell_BB->GetFileName().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(f->reportType(), QString::fromLatin1(k.levy));
        EXPECT_EQ(f->cbBBSelect->count(), k.sheets);
        EXPECT_EQ(f->Cell_BB->GetTotalSheets(), k.sheets);
        // isVisibleTo judges the memo against the form, so the result does not depend on whether
        // the form is on screen.
        EXPECT_EQ(f->PMemo->isVisibleTo(f), k.help);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(k.title));
        EXPECT_EQ(f->Cell_BB->GetCellString(2, 2, 0), kTaxpayer);
        EXPECT_EQ(f->Cell_BB->GetCellString(3, 2, 0), QStringLiteral("泽尔巴报表测试有限公司"));
        // The annual 2009 statement always shows the plain tip, the other forms none.
        const bool annual2009 = QString::fromLatin1(k.levy) == QLatin1String("50");
        // On a new 44 form the month cell is still empty, so no tip is set. For 50, setTip always
        // writes the plain tip. The other forms never set one.
        EXPECT_EQ(f->LabelTip->text().isEmpty(), !annual2009);
        screenshot(*f, QStringLiteral("statement_%1.png").arg(QString::fromLatin1(k.levy)));
        f->close();
    }
}

TEST_F(Statements, MonthlyStatementChecksSavesReopensAndSavesAgain) {
    TStatementForm *f = open(QStringLiteral("TFrm_CWBB1"), newState(QStringLiteral("44")));
    ASSERT_NE(f, nullptr);
    cell::SheetOps &c = *f->Cell_BB;
    // Period start, end and month 4 go into sheet 0's hidden row 2. Month 4 yields the
    // previous-quarter tip after reopening.
    c.SetCellString(4, 2, 0, QStringLiteral("2010-01-01"));
    c.SetCellString(5, 2, 0, QStringLiteral("2010-01-31"));
    c.SetCellString(6, 2, 0, QStringLiteral("4"));

    // Empty: the rules find the missing totals and nothing is stored.
    QStringList findings;
    // The check with no figures opens a findings dialog. withModal handles that dialog and
    // collects the text of every item in its tree.
    EXPECT_TRUE(qx::testing::withModal([&] { f->tbcheck->click(); }, [&](QDialog *d) {
        if (auto *t = d->findChild<QTreeWidget *>())
            for (QTreeWidgetItemIterator it(t); *it; ++it) findings << (*it)->text(0);
    }));
    EXPECT_TRUE(findings.join(QLatin1Char('|')).contains(QStringLiteral("第47行不能为0")))
        << findings.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 0);

    // Filled so that every rule holds.
    for (int col : {4, 5}) {
        c.SetCellDouble(col, 66, 0, 500);       // line 47 assets total
        c.SetCellDouble(col + 4, 66, 0, 500);   // line 108
        c.SetCellDouble(col, 32, 0, 80);        // line 27
        c.SetCellDouble(col, 10, 1, 30);        // line 5
        c.SetCellDouble(col + 4, 26, 1, 20);    // line 42
    }
    // Sheet 3 is the monthly express report; its first line is stored in D_CWBB_KB.
    c.SetCellDouble(4, 6, 3, 12);               // express report line 1
    f->tbcheck->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 1);
    db::Query h(con(), QStringLiteral("select * from D_TAXKINDCWBB"));
    h.open();
    EXPECT_EQ(h.text(QStringLiteral("DT_LEVYTYPE")), QStringLiteral("44"));
    EXPECT_EQ(h.text(QStringLiteral("DH_NBYB")), QStringLiteral("0"));
    EXPECT_EQ(h.text(QStringLiteral("UPLOADFILE")), QStringLiteral("ZCFZB.dat"));
    EXPECT_EQ(h.text(QStringLiteral("DH_BEGINDATE")), QStringLiteral("2010-01-01"));
    EXPECT_EQ(h.text(QStringLiteral("DH_ENDDATE")), QStringLiteral("2010-01-31"));
    const QString dtid = h.text(QStringLiteral("DT_ID"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select CI_F3 from D_CWBB_ITEM where DT_ID=:D and CI_KEY='0:66'"),
                            {{QStringLiteral("D"), dtid}})
                         .toDouble(),
                     500);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select CK_F1 from D_CWBB_KB where DRZF_ID=1")).toDouble(), 12);
    // The item count is kept so the later save can be shown to replace rows instead of adding
    // them.
    const qint64 items = count(QStringLiteral("D_CWBB_ITEM"));
    EXPECT_GT(items, 0);
    EXPECT_TRUE(f->tbPrint->isEnabled());
    f->close();

    // Reopened: the saved figures and the previous-quarter tip of April.
    TStatementForm *again = open(QStringLiteral("TFrm_CWBB1"), savedState(QStringLiteral("44")));
    ASSERT_NE(again, nullptr);
    ASSERT_FALSE(again->Cell_BB->GetFileName().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(again->reportType(), QStringLiteral("44"));
    EXPECT_DOUBLE_EQ(again->Cell_BB->GetCellDouble(4, 66, 0), 500);
    EXPECT_EQ(again->LabelTip->text(), QStringLiteral("提示：企业注册资本100万以上的企业必须填报上一季的现金流量表."));
    // The opener, not opened for printing only, stored the reopened form in Frm_CWBB1.
    EXPECT_EQ(Frm_CWBB1, again);
    again->Cell_BB->SetCellDouble(4, 66, 0, 600);
    again->Cell_BB->SetCellDouble(8, 66, 0, 600);
    again->btnSave->click();
    // Saving again under the same declaration keeps one header, the same item count and the same
    // DT_ID.
    EXPECT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 1);
    EXPECT_EQ(count(QStringLiteral("D_CWBB_ITEM")), items);
    EXPECT_EQ(again->fGetdtid(), dtid);
    again->close();
    // Delivering the deferred delete posted on close destroys the form, and track then resets
    // Frm_CWBB1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Frm_CWBB1, nullptr);
}

TEST_F(Statements, SavedMonthThatIsNoNumberLeavesTheTipAndOpens) {
    TStatementForm *f = open(QStringLiteral("TFrm_CWBB1"), newState(QStringLiteral("44")));
    f->Cell_BB->SetCellString(4, 2, 0, QStringLiteral("2010-05-01"));
    f->Cell_BB->SetCellString(5, 2, 0, QStringLiteral("2010-05-31"));
    // 五 is not an integer, so cashFlowTip gives an empty tip and the label stays empty when the
    // statement is reopened.
    f->Cell_BB->SetCellString(6, 2, 0, QStringLiteral("五"));
    f->btnSave->click();
    ASSERT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 1);
    f->close();
    TStatementForm *again = open(QStringLiteral("TFrm_CWBB1"), savedState(QStringLiteral("44")));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->Cell_BB->GetFileName().isEmpty());
    EXPECT_TRUE(again->LabelTip->text().isEmpty());
}

TEST_F(Statements, GeneralAndFinancialStatementsSaveWithTheirReportTypes) {
    struct Case {
        const char *formClass, *levy, *file;
        int totalRow, leftCol, rightCol;
    };
    // Each case gives the total row and the two columns whose totals the rules compare on sheet 0.
    const Case cases[] = {{"TFrm_YBCWBB", "45", "YBCWBB.dat", 31, 4, 7},
                          {"TFrm_JRCWBB", "70", "JRCWBB.dat", 77, 5, 9}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.levy);
        TStatementForm *f = open(QString::fromLatin1(k.formClass), newState(QString::fromLatin1(k.levy)));
        cell::SheetOps &c = *f->Cell_BB;
        c.SetCellString(4, 2, 0, QStringLiteral("2010-01-01"));
        c.SetCellString(5, 2, 0, QStringLiteral("2010-03-31"));
        c.SetCellDouble(k.leftCol, k.totalRow, 0, 100);
        // With 100 against 90 the check refuses, and no header of this report type is stored.
        c.SetCellDouble(k.rightCol, k.totalRow, 0, 90);   // assets differ from liabilities and equity
        EXPECT_TRUE(qx::testing::withModal([&] { f->tbcheck->click(); }, [](QDialog *) {}));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_TAXKINDCWBB where DT_LEVYTYPE=:T"),
                         {{QStringLiteral("T"), QString::fromLatin1(k.levy)}})
                      .toInt(),
                  0);
        c.SetCellDouble(k.rightCol, k.totalRow, 0, 100);
        // Report type 70 also needs figures on further rows and on sheet 1 before its check
        // passes.
        if (QString::fromLatin1(k.levy) == QLatin1String("70")) {
            c.SetCellDouble(5, 43, 0, 10);   // line 38
            for (int row : {30, 31, 32}) c.SetCellDouble(9, row, 1, 5);
            for (int row : {30, 31, 32}) c.SetCellDouble(8, row, 1, 5);
            c.SetCellDouble(4, 43, 0, 10);
            c.SetCellDouble(8, 77, 0, 100);
            c.SetCellDouble(4, 77, 0, 100);
            c.SetCellDouble(4, 6, 1, 1);
        }
        f->tbcheck->click();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        db::Query h(con(), QStringLiteral("select * from D_TAXKINDCWBB where DT_LEVYTYPE=:T"));
        h.bind(QStringLiteral("T"), QString::fromLatin1(k.levy)).open();
        ASSERT_EQ(h.rowCount(), 1);
        EXPECT_EQ(h.text(QStringLiteral("UPLOADFILE")), QString::fromLatin1(k.file));
        EXPECT_EQ(h.text(QStringLiteral("DH_ENDDATE")), QStringLiteral("2010-03-31"));
        f->close();
        TStatementForm *again = open(QString::fromLatin1(k.formClass), savedState(QString::fromLatin1(k.levy)));
        // The reopened form shows the saved total of 100.
        EXPECT_DOUBLE_EQ(again->Cell_BB->GetCellDouble(k.leftCol, k.totalRow, 0), 100);
        again->close();
    }
}

namespace {
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    // An unreadable file gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST_F(Statements, MonthlyAndAnnualShareTheirFileSoOneBatchHoldsOnlyOne) {
    // The monthly statement saved first; its workbook is ZCFZB.dat of the batch's folder.
    TStatementForm *monthly = open(QStringLiteral("TFrm_CWBB1"), newState(QStringLiteral("44")));
    ASSERT_NE(monthly, nullptr);
    monthly->Cell_BB->SetCellString(4, 2, 0, QStringLiteral("2010-01-01"));
    monthly->Cell_BB->SetCellDouble(4, 66, 0, 700);
    monthly->btnSave->click();
    ASSERT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 1);
    // savedCopyPath gives where ZCFZB.dat was saved; its bytes are taken after the repeat save and
    // compared once the annual statement is refused.
    const QString path = *monthly->savedCopyPath(QStringLiteral("ZCFZB.dat"));
    // Saving it again (same declaration) is no conflict.
    monthly->btnSave->click();
    EXPECT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 1);
    const QByteArray before = fileBytes(path);
    monthly->close();

    // The annual statement of the same batch and month would overwrite it: refused, nothing written.
    dialogs.clear();
    TStatementForm *annual = open(QStringLiteral("TFrm_CWBB1"), newState(QStringLiteral("50")));
    ASSERT_NE(annual, nullptr);
    annual->Cell_BB->SetCellDouble(4, 66, 0, 900);
    // The check button runs savedFileFree too, so the one message is the refusal naming the
    // monthly statement and its file.
    annual->tbcheck->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("财务报表（2009版月报）"))) << dialogs.lastMessage().toStdString();
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("ZCFZB.dat")));
    EXPECT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 1);
    EXPECT_EQ(fileBytes(path), before);

    // In the next batch it saves.
    exec(QStringLiteral("update D_RTPBATCH set IFEXP='1'"));
    exec(QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,DH_DATE) values (:ID,'201002002','0','2010-02')"),
         {{QStringLiteral("ID"), kTaxpayer}});
    annual->btnSave->click();
    EXPECT_EQ(scalar(QStringLiteral("select DT_BANCHID from D_TAXKINDCWBB where DT_LEVYTYPE='50'")).toString(),
              QStringLiteral("201002002"));
}

// Whether the batch already holds the statement's file cannot be read: nothing is saved, and the
// operator reads the words and the cause, never the database's text.
TEST_F(Statements, AnUnreadableBatchSavesNothingAndNamesTheCause) {
    TStatementForm *form = open(QStringLiteral("TFrm_CWBB1"), newState(QStringLiteral("44")));
    ASSERT_NE(form, nullptr);
    form->Cell_BB->SetCellString(4, 2, 0, QStringLiteral("2010-01-01"));
    form->Cell_BB->SetCellDouble(4, 66, 0, 700);
    for (QPushButton *button : {form->btnSave, form->tbcheck}) {
        SCOPED_TRACE(button->text().toStdString());
        dialogs.clear();
        {
            // While it lives, the fault makes queries on D_TAXKINDCWBB fail as locked. hits
            // confirms that the file check reached the query.
            const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked,
                                                    QStringLiteral("select DT_LEVYTYPE from D_TAXKINDCWBB"));
            button->click();
            EXPECT_GT(locked.hits(), 0);
        }
        // For both buttons the operator sees the fixed text followed by a cause line, and no
        // header is stored.
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据库异常错误，报表未保存！\n原因：文件被其他程序占用")});
        EXPECT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 0);
    }
}
