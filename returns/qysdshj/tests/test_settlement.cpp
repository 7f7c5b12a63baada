// The annual settlement returns: the templates against the cells, names, markers and row
// statements the code relies on; the schedule list; the growable blocks; and the forms end to
// end (wizard, fill, blocks, check, save, reopen, print).
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/DataModules.h"
#include "qx/common/PrintPreview.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/qysdshj/Wizard.h"
#include "qx/testing/CellLook.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/Support.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <QTableWidget>
#include <gtest/gtest.h>

using namespace qx;
using namespace qx::qysdshj;

namespace {

const QString kTaxpayer = qx::testing::incomeTaxEnterprise().id;
const QString kBatch = qx::testing::incomeTaxEnterprise().batch;

using qx::testing::screenshot;

class Settlement : public qx::testing::ReturnFixture {
protected:
    void SetUp() override {
        ReturnFixture::SetUp();
        openReturnTaxpayer(qx::testing::incomeTaxEnterprise());
        trans->SetCYL(QStringLiteral("0"));
        trans->Setqysdshjlx(1);
        common::GsSBRQ = QStringLiteral("20095");
    }

    // Every row statement of the workbook parses against the schema and the tables the template
    // is configured with.
    void expectStatementsParse(cell::SheetOps &c, const QString &templateName) {
        QStringList tables;
        db::Query q(common::DM_DB->AC_CON(), QStringLiteral("select TABLENAME from Z_TBTOSHEET where CLLFILE=:C"));
        q.bind(QStringLiteral("C"), templateName).open();
        for (; !q.eof(); q.next()) tables << q.text(0);
        ASSERT_FALSE(tables.isEmpty());
        int statements = 0;
        for (int s = 0; s < c.GetTotalSheets(); ++s) {
            const int col = c.GetCols(s) - 1;
            for (int r = 1; r < c.GetRows(s); ++r) {
                const QString text = c.GetCellString(col, r, s);
                if (text.trimmed().isEmpty()) continue;
                ++statements;
                try {
                    const business::RowStatement st = business::parseRowStatement(common::DM_DB->AC_CON(), text, tables);
                    // The saver binds both to every row.
                    EXPECT_TRUE(st.parameters.contains(QStringLiteral("DT_ID")) &&
                                st.parameters.contains(QStringLiteral("ZBTAX_DATE")))
                        << "sheet " << s << " row " << r;
                    for (const QString &p : st.parameters)
                        EXPECT_TRUE(p == QLatin1String("DT_ID") || p == QLatin1String("ZBTAX_DATE") ||
                                    business::columnOfLetters(p) > 0)
                            << p.toStdString();
                } catch (const std::exception &e) {
                    ADD_FAILURE() << "sheet " << s << " row " << r << ": " << e.what();
                }
            }
        }
        EXPECT_GT(statements, 20);
    }

    template <class Form>
    Form *open(const QString &formClass, const QVariantMap &args) {
        common::OpenState s;
        s.trans = trans.get();
        s.args = args;
        common::FormCatalogue catalogue;
        registerForms(catalogue);
        QWidget *w = (*catalogue.find(formClass))(s);
        forms << w;
        return dynamic_cast<Form *>(w);
    }
    // A new return started from the wizard for the year 2008.
    TSettlementForm *throughWizard(const QString &bbType) {
        common::OpenState s;
        s.trans = trans.get();
        s.args = {{QStringLiteral("bbType"), bbType}, {QStringLiteral("sbfs"), QStringLiteral("0")}};
        common::FormCatalogue catalogue;
        registerForms(catalogue);
        (*catalogue.find(QStringLiteral("TFrm_Wizard_First")))(s);
        TFrm_Wizard_First *w = Frm_Wizard_First;
        EXPECT_TRUE(w);
        if (!w) return nullptr;
        w->FramFirst->dtkStart->setDate(QDate(2008, 1, 1));
        w->FramFirst->dtkEnd->setDate(QDate(2008, 12, 31));
        w->SPNextClick();
        EXPECT_EQ(w->Step(), 1);
        w->SPFinishClick();
        QApplication::processEvents();
        TSettlementForm *f = bbType == QLatin1String("0") ? static_cast<TSettlementForm *>(FrmQYSDSHJ)
                                                           : static_cast<TSettlementForm *>(frm_QYSDSHJB);
        forms << f;
        return f;
    }
    TSettlementForm *reopen(const QString &formClass, const QString &dtid) {
        common::D_TaxKindRec rec;
        rec.Btk_ID = QStringLiteral("51");
        EXPECT_TRUE(common::TCommonClass::fGetIfExp(dtid, rec));
        return open<TSettlementForm>(formClass, {{QStringLiteral("mode"), 1}, {QStringLiteral("fileName"), rec.UPLOADFILE},
                                                 {QStringLiteral("dtid"), rec.DT_ID}, {QStringLiteral("batchId"), rec.DT_BANCHID},
                                                 {QStringLiteral("sbfs"), rec.DH_SBFS},
                                                 {QStringLiteral("sendSign"), rec.DH_SENDSIGN},
                                                 {QStringLiteral("fillDate"), rec.ZBTAX_DATE},
                                                 {QStringLiteral("taxKind"), rec.Btk_ID}});
    }
    // Runs a check-and-save and answers the findings of the check dialog (empty when none opened).
    QStringList checkAndSave(TSettlementForm *f) {
        QStringList findings;
        qx::testing::withModal([&] { f->tbcheckClick(); },
                               [&](QDialog *dlg) {
                                   if (auto *t = dlg->findChild<QTreeWidget *>())
                                       for (QTreeWidgetItemIterator it(t); *it; ++it) findings << (*it)->text(0);
                               });
        return findings;
    }
};

TEST_F(Settlement, TemplateACarriesSheetsNamesMarkersAndStatements) {
    cell::WorkbookOps a;
    ASSERT_EQ(a.OpenFile(programPath(QStringLiteral("cll/QYSDSHJA.cll")), QString()), 1);
    ASSERT_EQ(a.GetTotalSheets(), 17);
    EXPECT_EQ(a.GetSheetLabel(0), QStringLiteral("主表"));
    EXPECT_EQ(a.GetSheetLabel(9), QStringLiteral("税收优惠明细表"));   // the check rules name it
    EXPECT_EQ(a.GetSheetLabel(16), settlement::versionSheetLabel());
    EXPECT_TRUE(settlement::hasVersionSheet(a));
    // Markers in the marker column at their template rows.
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(a, 10, QStringLiteral("cell_10_1")), 24);
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(a, 10, QStringLiteral("cell_10_2")), 39);
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(a, 15, QStringLiteral("cell_15_1")), 28);
    EXPECT_EQ(a.GetFormula(4, 39, 10).remove(QLatin1Char(' ')), QStringLiteral("SUM(D9:D38)"));
    EXPECT_EQ(a.GetFormula(18, 28, 15).remove(QLatin1Char(' ')), QStringLiteral("SUM(R10:R27)"));
    // The cells the save reads and the wizard writes.
    EXPECT_FALSE(a.GetFormula(6, 47, 0).isEmpty());
    for (int s = 1; s <= 14; ++s) EXPECT_NE(a.GetCellDateStyle(3, 5, s), 0) << s;
    EXPECT_NE(a.GetCellDateStyle(4, 5, 15), 0);
    // The formulas of every settlement type use only names the template defines.
    for (int type = 1; type <= 3; ++type) {
        cell::WorkbookOps w;
        ASSERT_EQ(w.OpenFile(programPath(QStringLiteral("cll/QYSDSHJA.cll")), QString()), 1);
        settlement::applyTypeFormulas(w, type);
        w.SetCellDouble(5, 33, 7, 100000);                // business entertainment spent
        w.SetCellDouble(4, 7, type, 2000000);             // sales of the type's income schedule
        w.SetCellDouble(6, 8, 0, 2000000);
        w.CalculateAll();
        EXPECT_DOUBLE_EQ(w.GetCellDouble(6, 33, 7), type == 3 ? 0.0 : 10000.0) << type;
        EXPECT_EQ(w.GetCellInput(6, 33, 7), 5);
        for (const auto &[c, r, s] : {std::tuple{4, 10, 12}, {7, 9, 7}, {8, 28, 7}, {6, 16, 0}})
            EXPECT_FALSE(w.GetCellString(c, r, s).startsWith(QLatin1Char('#'))) << type << " " << c << "," << r;
        if (type == 3) {
            EXPECT_EQ(w.GetFormula(6, 16, 0), QStringLiteral("fb1_3_R8_1"));
            EXPECT_TRUE(w.GetFormula(7, 9, 7).isEmpty());
            EXPECT_EQ(w.GetCellInput(8, 28, 7), 1);
        }
    }
    expectStatementsParse(a, QStringLiteral("QYSDSHJA.cll"));
}

// 附表二(1) (sheet 4): the heading lines add up their parts (1 = 2 + 7 + 12, 2 = 3 to 6, 7 = 8 to 11,
// 13 = 14 to 21, 22 = 23 to 25), take no typing and are shaded as computed cells; the parts take
// typing on white.
TEST_F(Settlement, CostScheduleHeadingLinesAddUpTheirParts) {
    cell::WorkbookOps w;
    ASSERT_EQ(w.OpenFile(programPath(QStringLiteral("cll/QYSDSHJA.cll")), QString()), 1);
    const int sheet = 4;
    const auto row = [](int line) { return line + 6; };   // line n sits in row n + 6
    const auto amount = [&](int line) { return w.GetCellDouble(4, row(line), sheet); };
    // The example: four parts of 12.00 each.
    for (int line : {3, 4, 5, 6}) w.SetCellDouble(4, row(line), sheet, 12);
    for (int line : {8, 9, 10, 11}) w.SetCellDouble(4, row(line), sheet, 10 * line);   // 80 + 90 + 100 + 110
    w.SetCellDouble(4, row(12), sheet, 5.5);
    for (int line = 14; line <= 21; ++line) w.SetCellDouble(4, row(line), sheet, line);  // 14 + … + 21 = 140
    for (int line : {23, 24, 25}) w.SetCellDouble(4, row(line), sheet, 100 * line);     // 2300 + 2400 + 2500
    w.SetCellDouble(4, row(26), sheet, 7);
    w.CalculateAll();
    EXPECT_DOUBLE_EQ(amount(2), 48);
    EXPECT_DOUBLE_EQ(amount(7), 380);
    EXPECT_DOUBLE_EQ(amount(1), 433.5);
    EXPECT_DOUBLE_EQ(amount(13), 140);
    EXPECT_DOUBLE_EQ(amount(22), 7200);
    EXPECT_DOUBLE_EQ(amount(26), 7);   // 四、投资损失 is typed
    const cell::Workbook &wb = w.workbook();
    for (int line = 1; line <= 26; ++line) {
        SCOPED_TRACE(line);
        const bool heading = line == 1 || line == 2 || line == 7 || line == 13 || line == 22;
        EXPECT_EQ(wb.inputRule(4, row(line), sheet).locked(), heading);
        EXPECT_EQ(wb.style(4, row(line), sheet).background != cell::kNoColor, heading);
    }
}

// How a line of a return's table is numbered: 1 "一、", 2 "（一）", 3 "1.", 4 "（1）", 0 none.
int numbering(const QString &label) {
    static const QRegularExpression depths[] = {
        QRegularExpression(QStringLiteral("^[一二三四五六七八九十]+、")),
        QRegularExpression(QStringLiteral("^[（(][一二三四五六七八九十]+[）)]")),
        QRegularExpression(QStringLiteral("^\\d+[.．]")),
        QRegularExpression(QStringLiteral("^[（(]\\d+[）)]"))};
    for (int d = 0; d < 4; ++d)
        if (depths[d].match(label).hasMatch()) return d + 1;
    return 0;
}

// A line the template names only by a running number ("…项目12"): what it adds to is not known.
bool standsIn(const QString &label) { return numbering(label) == 0 && !label.isEmpty() && label.back().isDigit(); }

// The lines (indexes into labels) each total line of a table adds up, as the form's numbering
// says: a numbered line over deeper-numbered lines adds up the next level below it, down to the
// next line numbered as high as it; a line without numbering closes the parts (a "小计" or a memo
// line), unless it stands for an unnamed line, which leaves the total to the operator. A bare
// "合计" adds up the "一、" lines above it, or, without those, the lines above it but the "其中".
QMap<int, QList<int>> totalsOf(const QStringList &labels) {
    QMap<int, QList<int>> totals;
    for (int i = 0; i < labels.size(); ++i) {
        const int depth = numbering(labels[i]);
        if (depth > 0) {
            QList<int> block;
            bool known = true;
            for (int j = i + 1; j < labels.size(); ++j) {
                const int d = numbering(labels[j]);
                if (d == 0) {
                    known = !standsIn(labels[j]);
                    break;
                }
                if (d <= depth) break;
                block << j;
            }
            if (!known || block.isEmpty()) continue;
            int top = 4;
            for (int j : block) top = std::min(top, numbering(labels[j]));
            for (int j : block)
                if (numbering(labels[j]) == top) totals[i] << j;
        } else if (labels[i] == QStringLiteral("合计")) {
            QList<int> firsts, others;
            bool known = true;
            for (int j = 0; j < i; ++j) {
                known = known && !standsIn(labels[j]);
                if (numbering(labels[j]) == 1) firsts << j;
                if (!labels[j].startsWith(QStringLiteral("其中"))) others << j;
            }
            if (known) totals[i] = firsts.isEmpty() ? others : firsts;
        }
    }
    return totals;
}

bool shaded(const cell::CellStyle &st) {
    return cell::hasColor(st.background) && (st.background & 0xFFFFFFu) != 0xFFFFFFu;
}

// Every income-tax template the generator writes, each sheet whose table has an item column and
// a line column: the total lines add up their parts in every amount column (a column of years
// stays blank), take no typing and are shaded; every other line takes typing on white, unless
// the template computes it or leaves it blank and shaded.
TEST_F(Settlement, EveryTotalLineOfTheIncomeTaxSheetsAddsUpItsParts) {
    int totalsSeen = 0, sheetsWithTotals = 0, typed = 0;
    for (const QString &name : {QStringLiteral("QYSDSHJA"), QStringLiteral("QYSDSHJB"), QStringLiteral("DEnterpriseCZ"),
                               QStringLiteral("D_EnterpriseHD")}) {
        cell::WorkbookOps w;
        ASSERT_EQ(w.OpenFile(programPath(QStringLiteral("cll/") + name + QStringLiteral(".cll")), QString()), 1);
        const cell::Workbook &wb = w.workbook();
        for (int s = 0; s < w.GetTotalSheets(); ++s) {
            // The table's head row: "项目" and, right of it, "行次"; the amount columns follow.
            int headRow = 0, itemCol = 0, lineCol = 0;
            for (int r = 1; r < w.GetRows(s) && !headRow; ++r)
                for (int c = 1; c < w.GetCols(s) - 2; ++c) {
                    const QString t = w.GetCellString(c, r, s).trimmed();
                    if (t == QStringLiteral("项目")) itemCol = c;
                    if (t == QStringLiteral("行次") && itemCol) lineCol = c, headRow = r;
                }
            if (!headRow) continue;
            QList<int> amountCols;
            for (int c = lineCol + 1; c < w.GetCols(s) - 2; ++c)
                if (!w.GetCellString(c, headRow, s).trimmed().isEmpty()) amountCols << c;
            QStringList labels;
            const int first = headRow + 1;
            while (!w.GetCellString(lineCol, first + labels.size(), s).trimmed().isEmpty())
                labels << w.GetCellString(itemCol, first + labels.size(), s).trimmed();
            const QMap<int, QList<int>> totals = totalsOf(labels);
            if (!totals.isEmpty()) ++sheetsWithTotals;

            // Type into every cell that takes typing, each a different amount.
            for (int i = 0; i < labels.size(); ++i)
                for (int c : amountCols)
                    if (!wb.inputRule(c, first + i, s).locked()) w.SetCellDouble(c, first + i, s, 3 * i + c + 0.25);
            w.CalculateAll();
            for (int i = 0; i < labels.size(); ++i) {
                const int r = first + i;
                for (int c : amountCols) {
                    SCOPED_TRACE((name + QStringLiteral(" sheet %1 line %2 %3 %4").arg(s).arg(i + 1)
                                  .arg(qx::testing::cellAddress(c, r), labels[i])).toStdString());
                    const bool locked = wb.inputRule(c, r, s).locked();
                    const bool grey = shaded(wb.style(c, r, s));
                    const QString formula = w.GetFormula(c, r, s);
                    if (totals.contains(i)) {
                        EXPECT_TRUE(locked);
                        EXPECT_TRUE(grey);
                        if (w.GetCellString(c, headRow, s).contains(QStringLiteral("年限"))) {
                            EXPECT_TRUE(formula.isEmpty());
                            EXPECT_TRUE(w.GetCellString(c, r, s).isEmpty());
                            continue;
                        }
                        ++totalsSeen;
                        EXPECT_FALSE(formula.isEmpty());
                        double sum = 0;
                        for (int j : totals[i]) sum += w.GetCellDouble(c, first + j, s);
                        EXPECT_NEAR(w.GetCellDouble(c, r, s), sum, 1e-6);
                    } else if (formula.isEmpty()) {
                        // Not a total and not computed: typed on white, unless the template
                        // shades it as a preset (a rate) or a blank beside a section's name.
                        EXPECT_EQ(grey, locked);
                        typed += !locked;
                    }
                }
            }
        }
    }
    // The walk reached the sheets: the cost and income schedules, the fair-value, depreciation
    // and impairment schedules and the relief lists have totals.
    EXPECT_GE(sheetsWithTotals, 8);
    EXPECT_GT(totalsSeen, 40);
    EXPECT_GT(typed, 500);
}

// 附表一(1) (sheet 1): lines 1, 2, 3, 8, 13 and 17 add up their parts, the investment income of
// the year (27) its dividends, interest and other income (28 to 30) without the loss (31).
TEST_F(Settlement, IncomeScheduleTotalsFollowTheirParts) {
    cell::WorkbookOps w;
    ASSERT_EQ(w.OpenFile(programPath(QStringLiteral("cll/QYSDSHJA.cll")), QString()), 1);
    const int sheet = 1;
    const auto row = [](int line) { return line + 6; };   // line n sits in row n + 6
    for (int line : {4, 5, 6, 7}) w.SetCellDouble(4, row(line), sheet, 100);
    for (int line : {9, 10, 11, 12}) w.SetCellDouble(4, row(line), sheet, 10);
    for (int line : {14, 15, 16}) w.SetCellDouble(4, row(line), sheet, 1000);
    for (int line = 18; line <= 26; ++line) w.SetCellDouble(4, row(line), sheet, 2);
    w.SetCellDouble(4, row(28), sheet, 30000);
    w.SetCellDouble(4, row(29), sheet, 4000);
    w.SetCellDouble(4, row(30), sheet, 500);
    w.SetCellDouble(4, row(31), sheet, 60);
    w.CalculateAll();
    const auto amount = [&](int line) { return w.GetCellDouble(4, row(line), sheet); };
    EXPECT_DOUBLE_EQ(amount(3), 400);
    EXPECT_DOUBLE_EQ(amount(8), 40);
    EXPECT_DOUBLE_EQ(amount(2), 440);
    EXPECT_DOUBLE_EQ(amount(13), 3000);
    EXPECT_DOUBLE_EQ(amount(1), 3440);
    EXPECT_DOUBLE_EQ(amount(17), 18);
    EXPECT_DOUBLE_EQ(amount(27), 34500);
    EXPECT_DOUBLE_EQ(amount(31), 60);   // typed
    const cell::Workbook &wb = w.workbook();
    for (int line = 1; line <= 31; ++line) {
        SCOPED_TRACE(line);
        const bool total = QList<int>{1, 2, 3, 8, 13, 17, 27}.contains(line);
        EXPECT_EQ(wb.inputRule(4, row(line), sheet).locked(), total);
        EXPECT_EQ(shaded(wb.style(4, row(line), sheet)), total);
    }
}

TEST_F(Settlement, TemplateBCarriesItsSheetsAndStatements) {
    cell::WorkbookOps b;
    ASSERT_EQ(b.OpenFile(programPath(QStringLiteral("cll/QYSDSHJB.cll")), QString()), 1);
    ASSERT_EQ(b.GetTotalSheets(), 4);
    EXPECT_FALSE(b.GetFormula(6, 26, 0).isEmpty());
    for (int row : {9, 11, 13}) EXPECT_EQ(b.GetCellDataType(6, row, 0), 2);
    expectStatementsParse(b, QStringLiteral("QYSDSHJB.cll"));
}

TEST(SettlementRules, ScheduleListFollowsTheSettlementType) {
    const auto two = settlement::scheduleList(settlement::profileA(), 2);
    ASSERT_EQ(two.sheets.size(), 13);
    EXPECT_EQ(two.captions[1], QStringLiteral("企业所得税年度纳税申报表附表一(2):金融企业收入明细表"));
    EXPECT_EQ(two.captions[2], QStringLiteral("企业所得税年度纳税申报表附表二(2):金融企业成本费用明细表"));
    EXPECT_EQ(two.captions[9], QStringLiteral("企业所得税年度纳税申报表附表九:资产折旧、摊销纳税调整明细表 "));
    EXPECT_EQ(settlement::storedSheets(two), (std::vector<int>{0, 2, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    const auto none = settlement::scheduleList(settlement::profileA(), 0);
    EXPECT_TRUE(none.sheets[1].isEmpty() && none.captions[2].isEmpty());
    EXPECT_EQ(settlement::storedSheets(none).size(), 11u);
    const auto b3 = settlement::scheduleList(settlement::profileB(), 3);
    EXPECT_EQ(b3.sheets, (QStringList{QStringLiteral("0"), QStringLiteral("3")}));
    EXPECT_EQ(b3.captions[1],
              QStringLiteral("企业所得税年度纳税申报表附表一(3):事业单位、社会团体、民办非企业单位收入明细表"));
    EXPECT_EQ(settlement::helpFileName(settlement::profileA(), 7, 2), QStringLiteral("cellhelp7_2.txt"));
    EXPECT_EQ(settlement::helpFileName(settlement::profileA(), 9, 2), QStringLiteral("cellhelp9.txt"));
    EXPECT_EQ(settlement::helpFileName(settlement::profileB(), 0, 1), QStringLiteral("cellhelpB.txt"));
    EXPECT_EQ(settlement::helpFileName(settlement::profileB(), 2, 1), QStringLiteral("cellhelpB2.txt"));
}

TEST(SettlementRules, WizardPeriod) {
    EXPECT_EQ(settlementPeriodError({2008, 3, 1}, {2008, 3, 1}), QStringLiteral("所得税属期起日必须小于所得税属期止日"));
    EXPECT_EQ(settlementPeriodError({2008, 7, 1}, {2009, 6, 30}), QStringLiteral("企业所得税汇缴属期年度必须相同"));
    EXPECT_TRUE(settlementPeriodError({2008, 1, 1}, {2008, 12, 31}).isEmpty());
}

TEST_F(Settlement, BlocksGrowAndShrinkWithTheirTotals) {
    cell::WorkbookOps w;
    ASSERT_EQ(w.OpenFile(programPath(QStringLiteral("cll/QYSDSHJA.cll")), QString()), 1);
    w.SetCurSheet(15);
    EXPECT_EQ(settlement::deleteBlockRow(w, settlement::Block::Schedule11),
              QStringLiteral("您不能再删除了,附表明细最小明细行数为18行"));
    ASSERT_TRUE(settlement::insertBlockRow(w, settlement::Block::Schedule11));
    ASSERT_TRUE(settlement::insertBlockRow(w, settlement::Block::Schedule11));
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(w, 15, QStringLiteral("cell_15_1")), 30);
    EXPECT_EQ(w.GetFormula(4, 30, 15).remove(QLatin1Char(' ')), QStringLiteral("SUM(D10:D29)"));
    EXPECT_EQ(w.GetFormula(18, 30, 15).remove(QLatin1Char(' ')), QStringLiteral("SUM(R10:R29)"));
    EXPECT_EQ(settlement::helpKeyRow(w, 15, 30), 28);
    EXPECT_EQ(settlement::helpKeyRow(w, 15, 12), 12);
    // A new detail row stores itself once it names its investee.
    w.SetCellString(3, 29, 15, QStringLiteral("泽尔巴投资有限公司"));
    w.SetCellDouble(4, 29, 15, 500);
    w.SetCellDouble(4, 10, 15, 100);
    w.CalculateAll();
    EXPECT_DOUBLE_EQ(w.GetCellDouble(4, 30, 15), 600);
    EXPECT_FALSE(w.GetCellString(20, 29, 15).isEmpty());
    EXPECT_TRUE(settlement::deleteBlockRow(w, settlement::Block::Schedule11).isEmpty());
    EXPECT_EQ(w.GetFormula(4, 29, 15).remove(QLatin1Char(' ')), QStringLiteral("SUM(D10:D28)"));
    // The foreign tax credit: direct and indirect blocks share one total row.
    w.SetCurSheet(10);
    ASSERT_TRUE(settlement::insertBlockRow(w, settlement::Block::Direct));
    ASSERT_TRUE(settlement::insertBlockRow(w, settlement::Block::Direct));
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(w, 10, QStringLiteral("cell_10_1")), 26);
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(w, 10, QStringLiteral("cell_10_2")), 41);
    EXPECT_EQ(w.GetFormula(19, 41, 10).remove(QLatin1Char(' ')), QStringLiteral("SUM(S9:S40)"));
    EXPECT_TRUE(w.GetFormula(11, 41, 10).isEmpty());   // column K is not summed
    EXPECT_TRUE(settlement::deleteBlockRow(w, settlement::Block::Indirect).isEmpty());
    EXPECT_TRUE(settlement::deleteBlockRow(w, settlement::Block::Direct).isEmpty());
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(w, 10, QStringLiteral("cell_10_2")), 39);
    EXPECT_EQ(w.GetFormula(4, 39, 10).remove(QLatin1Char(' ')), QStringLiteral("SUM(D9:D38)"));
    EXPECT_EQ(settlement::deleteBlockRow(w, settlement::Block::Indirect),
              QStringLiteral("您不能再删除了,间接减免明细最小行数为15行"));
    // The direct block still holds one extra row; with it gone both deletions are refused.
    EXPECT_TRUE(settlement::deleteBlockRow(w, settlement::Block::Direct).isEmpty());
    EXPECT_EQ(common::TCellControl::fiGetBottomMark(w, 10, QStringLiteral("cell_10_1")), 24);
    EXPECT_EQ(settlement::deleteBlockRow(w, settlement::Block::Direct),
              QStringLiteral("您不能再删除了,直接减免明细最小行数为15行"));
    EXPECT_FALSE(settlement::deleteBlockRow(w, settlement::Block::Indirect).isEmpty());
}

TEST_F(Settlement, WizardOpensTypeAWithThePeriodAndTheYears) {
    TSettlementForm *f = throughWizard(QStringLiteral("0"));
    ASSERT_TRUE(f);
    EXPECT_FALSE(Frm_Wizard_First);
    cell::SheetOps &c = *f->Cell_BB;
    EXPECT_EQ(f->fGetMode(), 0);
    EXPECT_EQ(f->notebookPage(), 1);
    EXPECT_TRUE(f->CoolBar1->isHidden());
    screenshot(f, QStringLiteral("settlement_a_navigation"));
    EXPECT_EQ(c.GetCellString(4, 4, 0), QStringLiteral("2008-01-01"));
    EXPECT_EQ(c.GetCellString(6, 4, 0), QStringLiteral("2008-12-31"));
    EXPECT_EQ(c.GetCellString(3, 2, 0), kTaxpayer);
    EXPECT_EQ(c.GetCellString(4, 2, 0), QStringLiteral("2009"));
    for (int i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(c.GetCellDouble(4, 36 - i, 15), 2008 - i);
    for (int i = 0; i <= 5; ++i) EXPECT_DOUBLE_EQ(c.GetCellDouble(4, 10 + i, 8), 2003 + i);
    EXPECT_EQ(f->cbBBSelect->count(), 13);
    EXPECT_EQ(f->NavLabels[1]->text(), QStringLiteral("企业所得税年度纳税申报表附表一(1):收入明细表"));
    f->lbfbClick(11);
    EXPECT_EQ(f->Cell_BB->GetCurSheet(), 15);
    EXPECT_EQ(f->notebookPage(), 0);
}

// The wizard proposes the whole of last year; its summary fills the grid's four rows from the top.
TEST_F(Settlement, WizardProposesLastYearAndSummarisesFromTheFirstRow) {
    common::OpenState s;
    s.trans = trans.get();
    s.args = {{QStringLiteral("bbType"), QStringLiteral("0")}, {QStringLiteral("sbfs"), QStringLiteral("0")}};
    common::FormCatalogue catalogue;
    registerForms(catalogue);
    (*catalogue.find(QStringLiteral("TFrm_Wizard_First")))(s);
    QPointer<TFrm_Wizard_First> w = Frm_Wizard_First;
    ASSERT_TRUE(w);
    const int lastYear = QDate::currentDate().year() - 1;
    EXPECT_EQ(w->FramFirst->dtkStart->date(), QDate(lastYear, 1, 1));
    EXPECT_EQ(w->FramFirst->dtkEnd->date(), QDate(lastYear, 12, 31));
    w->FramFirst->dtkStart->setDate(QDate(2008, 3, 1));
    w->FramFirst->dtkEnd->setDate(QDate(2008, 12, 31));
    w->SPNextClick();
    ASSERT_EQ(w->Step(), 1);
    const QTableWidget *grid = w->FramFinish->tsGrid1;
    ASSERT_EQ(grid->rowCount(), 4);
    const char *expected[4][2] = {{"纳税人识别号", nullptr}, {"纳税人名称", nullptr},
                                  {"企业所得税汇缴起日", "2008-03-01"}, {"企业所得税汇缴止日", "2008-12-31"}};
    const QString values[2] = {trans->GetSWDJZH(), trans->GetQYMC()};
    for (int r = 0; r < 4; ++r) {
        ASSERT_TRUE(grid->item(r, 0)) << r;
        EXPECT_EQ(grid->item(r, 0)->text(), QString::fromUtf8(expected[r][0])) << r;
        EXPECT_EQ(grid->item(r, 1)->text(), r < 2 ? values[r] : QString::fromUtf8(expected[r][1])) << r;
    }
    EXPECT_FALSE(values[0].isEmpty());
    screenshot(w, QStringLiteral("settlement_wizard_summary"));
    w->close();
    QApplication::processEvents();
}

// As the forms leave them on screen for each kind of taxpayer: every formula (also those the form
// sets by the kind) takes no typing, a cell that takes typing is white and a locked amount or
// empty framed cell is grey; a heading typed over keeps its text.
TEST_F(Settlement, EveryKindShowsWhereToType) {
    const struct {
        const char *bbType;
        int kind;
    } cases[] = {{"0", 1}, {"0", 2}, {"0", 3}, {"1", 1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string("type ") + k.bbType + " kind " + std::to_string(k.kind));
        trans->Setqysdshjlx(k.kind);
        TSettlementForm *f = throughWizard(QString::fromLatin1(k.bbType));
        ASSERT_TRUE(f);
        const QStringList faults = qx::testing::cellLookFaults(f->Cell_BB->workbook(), QStringLiteral("settlement"));
        EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 30).join(QLatin1Char('\n')).toStdString();
        f->show();
        f->Cell_BB->setFocus();
        f->Cell_BB->MoveToCell(2, 7);
        const QString heading = f->Cell_BB->GetCellString(2, 7, 0);
        ASSERT_FALSE(heading.isEmpty());
        QTest::keyClicks(f->Cell_BB, QStringLiteral("77"));
        f->Cell_BB->SaveEdit();
        EXPECT_EQ(f->Cell_BB->GetCellString(2, 7, 0), heading);
        f->close();
    }
}

TEST_F(Settlement, TypeAEndToEnd) {
    TSettlementForm *f = throughWizard(QStringLiteral("0"));
    ASSERT_TRUE(f);
    auto *a = dynamic_cast<TFrmQYSDSHJ *>(f);
    ASSERT_TRUE(a);
    f->SpeedButton1Click();
    cell::SheetOps &c = *f->Cell_BB;
    // The main table and two schedules.
    c.SetCellDouble(6, 8, 0, 5000000);     // line 1 revenue
    c.SetCellDouble(6, 9, 0, 3000000);     // line 2 cost
    c.SetCellDouble(6, 41, 0, 100000);     // line 34 prepaid
    c.SetCellDouble(4, 10, 1, 5000000);    // schedule 1 line 4, sales of goods: line 1 adds it up
    c.SetCellDouble(4, 9, 4, 3000000);     // schedule 2 line 3, cost of goods sold: line 1 adds it up
    c.CalculateAll();
    screenshot(f, QStringLiteral("settlement_a_main"));
    // Two rows into the schedule-11 block.
    f->cbBBSelect->setCurrentIndex(11);
    f->cbBBSelectChange();
    a->PopupMenu1Popup();
    EXPECT_TRUE(a->NInsert_Cell_15_1->isVisible());
    EXPECT_FALSE(a->NInsert_cell_10_1->isVisible());
    a->blockItemClick(settlement::Block::Schedule11, true);
    a->blockItemClick(settlement::Block::Schedule11, true);
    EXPECT_EQ(f->fiGetBottomMark(15, QStringLiteral("cell_15_1")), 30);
    EXPECT_EQ(c.GetFormula(4, 30, 15).remove(QLatin1Char(' ')), QStringLiteral("SUM(D10:D29)"));
    c.SetCellString(3, 29, 15, QStringLiteral("泽尔巴投资有限公司"));
    c.SetCellDouble(6, 29, 15, 800000);
    c.CalculateAll();
    screenshot(f, QStringLiteral("settlement_a_schedule11"));

    // A finding of the check: line 30 below zero.
    c.SetCellDouble(6, 35, 0, 2000000);    // line 28 relief larger than the tax
    QStringList findings = checkAndSave(f);
    EXPECT_TRUE(findings.contains(QStringLiteral("第30行应大于等于0"))) << findings.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    c.SetCellDouble(6, 35, 0, 0);
    findings = checkAndSave(f);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("校验并且保存成功!")) << dialogs.messages().join(QLatin1Char(0x7c)).toStdString();
    EXPECT_EQ(f->fGetMode(), 1);
    EXPECT_TRUE(f->tbPrint->isEnabled());

    const QString dtid = f->fGetdtid();
    const QVariantMap id{{QStringLiteral("D"), dtid}};
    EXPECT_EQ(scalar(QStringLiteral("select DH_DATE from D_TAXKIND where DT_ID=:D"), id).toString(), QStringLiteral("2008"));
    EXPECT_EQ(scalar(QStringLiteral("select UPLOADFILE from D_TAXKIND where DT_ID=:D"), id).toString(), QStringLiteral("51HJA.dat"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND where DT_ID=:D"), id).toDouble(), 400000.0);
    EXPECT_EQ(scalar(QStringLiteral("select DEA_YEAR from D_ENTERPRISEA where DT_ID=:D"), id).toString(), QStringLiteral("2009"));
    EXPECT_EQ(scalar(QStringLiteral("select RTP_ID from D_ENTERPRISEA where DT_ID=:D"), id).toString(), kTaxpayer);
    // Only the schedules of the settlement type are stored; the grown block's new row is.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D and BBXH in (2,3,5,6)"), id).toInt(), 0);
    EXPECT_GT(scalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D and BBXH=4"), id).toInt(), 20);
    EXPECT_EQ(scalar(QStringLiteral("select JE3 from D_ENTERPRISEMX where DT_ID=:D and BBXH=15 and XMMC=:N"),
                     {{QStringLiteral("D"), dtid}, {QStringLiteral("N"), QStringLiteral("泽尔巴投资有限公司")}})
                  .toDouble(),
              800000.0);
    f->close();

    // Reopened from its saved copy, in mode 1, with the grown block.
    auto *g = reopen(QStringLiteral("TFrmQYSDSHJ"), dtid);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->fGetMode(), 1);
    EXPECT_EQ(g->fiGetBottomMark(15, QStringLiteral("cell_15_1")), 30);
    EXPECT_DOUBLE_EQ(g->Cell_BB->GetCellDouble(6, 47, 0), 400000.0);
    EXPECT_TRUE(g->btnSave->isEnabled());
    // A second save replaces the rows under the same id.
    const int rows = scalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D"), id).toInt();
    g->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D"), id).toInt(), rows);
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);

    // Printed from the saved copy into a PDF: the grown schedule prints its two extra rows.
    // Kept beside the screenshots for review.
    const QString pdf = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots/settlement_a_schedule11.pdf"));
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    QFile::remove(pdf);
    qputenv("QX_PRINT_PDF", pdf.toUtf8());
    g->cbBBSelect->setCurrentIndex(11);
    g->cbBBSelectChange();
    const bool shown = qx::testing::withModal([&] { g->tbPrintClick(); }, [](QDialog *dlg) {
        if (auto *view = dynamic_cast<common::TFrm_BBView *>(dlg)) {
            if (view->CeLL_View->GetFileName().isEmpty()) view->FormActivate();
            view->btnPrintClick();
        }
    });
    qunsetenv("QX_PRINT_PDF");
    EXPECT_TRUE(shown);
    ASSERT_TRUE(QFile::exists(pdf)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const QString text = qx::testing::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("泽尔巴投资有限公司"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("合计")));
}

TEST_F(Settlement, UnsavableCopyKeepsTheModeAndTellsTheFailure) {
    TSettlementForm *f = throughWizard(QStringLiteral("0"));
    ASSERT_TRUE(f);
    // A folder where the saved copy should go makes the copy impossible to write.
    QDir().mkpath(programPath(QStringLiteral("OutFile/%1/%2/%3/51HJA.dat")
                                  .arg(kTaxpayer, f->FillDate.left(7), kBatch)));
    f->btnSaveClick();
    EXPECT_EQ(f->fGetMode(), 0);
    EXPECT_FALSE(f->tbPrint->isEnabled());
    EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!")));
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("数据保存错误")));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(count(QStringLiteral("D_ENTERPRISEMX")), 0);
}

// Type B holds the decimal-places rule for date-styled number cells too: refused and emptied.
TEST_F(Settlement, TypeBRefusesExtraDecimalsInADateStyledNumberCell) {
    TSettlementForm *f = throughWizard(QStringLiteral("1"));
    ASSERT_TRUE(f);
    cell::SheetOps &c = *f->Cell_BB;
    c.SetCurSheet(0);
    c.SetCellDateStyle(6, 8, 0, 1);
    ASSERT_NE(c.GetCellDateStyle(6, 8, 0), 0);
    ASSERT_EQ(c.GetCellDigital(6, 8, 0), 2);
    c.SetCellDouble(6, 8, 0, 1.234);
    dialogs.clear();
    int approve = -1;
    f->Cell_BBAllowMove(6, 8, 6, 9, approve);
    EXPECT_EQ(approve, 0);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("单元格小数长度为：2,而您输入的小数长度:3")});
    EXPECT_TRUE(c.GetCellString(6, 8, 0).isEmpty());
    // Two decimals pass.
    c.SetCellDouble(6, 8, 0, -1.23);
    f->Cell_BBAllowMove(6, 8, 6, 9, approve);
    EXPECT_EQ(approve, 1);
}

TEST_F(Settlement, TypeBEndToEnd) {
    trans->SetCYL(QStringLiteral("1"));
    trans->Setqysdshjlx(3);
    // The help of the main table comes from the file without a sheet number.
    QDir().mkpath(programPath(QStringLiteral("help/QYSDSHJB")));
    QFile h(programPath(QStringLiteral("help/QYSDSHJB/cellhelpB.txt")));
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write(gbk::encode(QStringLiteral("6【8【收入总额的填法\r\n")));
    h.close();
    TSettlementForm *f = throughWizard(QStringLiteral("1"));
    ASSERT_TRUE(f);
    EXPECT_TRUE(dynamic_cast<Tfrm_QYSDSHJB *>(f));
    EXPECT_EQ(f->cbBBSelect->count(), 2);
    EXPECT_EQ(f->SheetIndexList, (QStringList{QStringLiteral("0"), QStringLiteral("3")}));
    EXPECT_EQ(f->HelpKeyList, QStringList{QStringLiteral("6,8")});
    cell::SheetOps &c = *f->Cell_BB;
    EXPECT_EQ(c.GetCellString(6, 2, 0), QStringLiteral("1"));
    c.SetCellDouble(6, 8, 0, 1000000);
    c.SetCellDouble(6, 9, 0, 0.1);
    c.SetCellDouble(4, 7, 3, 1000000);   // schedule 1 (3), line 1: line 15 follows, the main table's income
    f->SpeedButton1Click();
    c.CalculateAll();
    screenshot(f, QStringLiteral("settlement_b_main"));
    EXPECT_TRUE(checkAndSave(f).isEmpty());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    const QVariantMap id{{QStringLiteral("D"), f->fGetdtid()}};
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND where DT_ID=:D"), id).toDouble(), 25000.0);
    EXPECT_EQ(scalar(QStringLiteral("select DEB_XZ from D_ENTERPRISEHD where DT_ID=:D"), id).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D and BBXH in (1,2)"), id).toInt(), 0);
    EXPECT_GT(scalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D and BBXH=3"), id).toInt(), 10);
}

}  // namespace
