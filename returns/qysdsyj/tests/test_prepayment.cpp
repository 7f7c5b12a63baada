// The prepayment returns: period and instalment rules, the template against the cells the forms
// use, the branch allocation sheet, and saving and reopening through the forms.
#include "qx/ProgramFolder.h"
#include "qx/business/CheckCell.h"
#include "qx/cell/SheetOps.h"
#include "qx/cellview/TCell.h"
#include "qx/common/DataModules.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/PrintPreview.h"
#include "qx/common/Trans.h"
#include "qx/qysdsyj/Prepayment.h"
#include "qx/testing/CellLook.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/Support.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

#include <functional>

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::qysdsyj;

namespace {

// The fixture enterprise's taxpayer number contains letters, so the A form keeps it as text in
// (5,2).
const QString kTaxpayer = qx::testing::incomeTaxEnterprise().id;
const QString kBatch = qx::testing::incomeTaxEnterprise().batch;

using qx::testing::screenshot;

// Runs `print` (the form's print button), which shows the print preview of the saved copy
// modally, and prints from the preview into `pdf`. True when the preview came up.
bool printPreviewToPdf(const std::function<void()> &print, const QString &pdf) {
    // The old PDF is removed so that the existence check after printing sees only this run's file.
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    QFile::remove(pdf);
    // The variable is set only around this print, so no later print is redirected.
    qputenv("QX_PRINT_PDF", pdf.toUtf8());
    const bool shown = qx::testing::withModal(print, [](QDialog *dlg) {
        // Only the report view is driven: its sheet is loaded when it has no file yet, and then it
        // prints.
        if (auto *view = dynamic_cast<common::TFrm_BBView *>(dlg)) {
            if (view->CeLL_View->GetFileName().isEmpty()) view->FormActivate();
            view->btnPrintClick();
        }
    });
    qunsetenv("QX_PRINT_PDF");
    return shown;
}

// Monthly returns take the month before today, crossing the year in January and giving 28 days for
// February 2009. Any method other than "0", the empty one included, ends on March 31 for January
// to June, on June 30 for July to September and on September 30 after; the June 30 / July 1 and
// September 30 / October 1 boundaries are checked on both sides.
TEST(PrepaymentRules, PeriodOfANewReturn) {
    struct Case {
        QDate today;
        const char *method;
        QDate start, end;
    } cases[] = {
        {{2009, 1, 15}, "0", {2008, 12, 1}, {2008, 12, 31}},
        {{2009, 3, 31}, "0", {2009, 2, 1}, {2009, 2, 28}},
        {{2009, 1, 2}, "1", {2009, 1, 1}, {2009, 3, 31}},
        {{2009, 6, 30}, "1", {2009, 1, 1}, {2009, 3, 31}},
        {{2009, 7, 1}, "1", {2009, 1, 1}, {2009, 6, 30}},
        {{2009, 9, 30}, "", {2009, 1, 1}, {2009, 6, 30}},
        {{2009, 10, 1}, "1", {2009, 1, 1}, {2009, 9, 30}},
        {{2009, 12, 31}, "1", {2009, 1, 1}, {2009, 9, 30}},
    };
    for (const Case &c : cases) {
        const auto [s, e] = prepayment::periodFor(c.today, QString::fromLatin1(c.method));
        EXPECT_EQ(s, c.start) << c.today.toString().toStdString();
        EXPECT_EQ(e, c.end) << c.today.toString().toStdString();
    }
}

TEST(PrepaymentRules, InstalmentRoundsHalfAwayFromZero) {
    EXPECT_DOUBLE_EQ(*prepayment::instalment(QStringLiteral("1000.00"), true), 83.33);
    EXPECT_DOUBLE_EQ(*prepayment::instalment(QStringLiteral("1000.00"), false), 250.00);
    EXPECT_DOUBLE_EQ(*prepayment::instalment(QStringLiteral("1000.06"), true), 83.34);   // 83.33833..
    EXPECT_DOUBLE_EQ(*prepayment::instalment(QStringLiteral("0.18"), false), 0.05);     // 0.045 is a tie
    // Ties and near-ties at the ten-thousandth are rounded once, at the hundredth.
    EXPECT_DOUBLE_EQ(*prepayment::instalment(QStringLiteral("0.0198"), false), 0.00);   // 0.00495
    EXPECT_DOUBLE_EQ(*prepayment::instalment(QStringLiteral("0.0599"), true), 0.00);    // 0.0049916..
    EXPECT_DOUBLE_EQ(*prepayment::instalment(QStringLiteral("0.0200"), false), 0.01);   // 0.005 is a tie
    EXPECT_DOUBLE_EQ(*prepayment::instalment(QStringLiteral("-0.18"), false), -0.05);
    // Text that is not an amount, and an empty text, give no instalment.
    EXPECT_FALSE(prepayment::instalment(QStringLiteral("一千"), true));
    EXPECT_FALSE(prepayment::instalment(QString(), true));
}

// The saved total of two computed cells is rounded once, at the hundredth: a sum in
// [x.xx495, x.xx500) stays down although at four decimals it would be a tie.
TEST(PrepaymentRules, Round2RoundsTheSumOnceAtTheHundredth) {
    // The 1.004951 + 1.0 and 0.004949 + 0.000001 cases are the near-ties the comment above
    // describes. 1.005 and -1.005 round away from zero even though their nearest doubles lie just
    // below the tie in size; 1234.5649999 stays at .56.
    const std::pair<double, double> cases[] = {
        {1.004951 + 1.0, 2.00}, {0.014951, 0.01}, {-0.014951, -0.01}, {0.004949 + 0.000001, 0.00},
        {1.005, 1.01},          {-1.005, -1.01},  {0.125, 0.13},      {1234.5649999, 1234.56},
    };
    for (const auto &[v, rounded] : cases) EXPECT_DOUBLE_EQ(prepayment::round2(v), rounded) << v;
}

class PrepaymentForms : public qx::testing::ReturnFixture {
protected:
    // Every form test starts from a monthly return with ratios of 25, 25 and 50 percent, which the
    // A form writes as 0.25, 0.25 and 0.5. The declaration date's first four characters give the B
    // form's year 2009.
    void SetUp() override {
        ReturnFixture::SetUp();
        openReturnTaxpayer(qx::testing::incomeTaxEnterprise());
        trans->SetCYL(QStringLiteral("0"));
        trans->SetSDSSBFS(QStringLiteral("0"));
        trans->SetQYSDSYJ_ZJGYFTBL(25);
        trans->SetQYSDSYJ_ZYCZJZFPBL(25);
        trans->SetQYSDSYJ_FJJGFTBL(50);
        common::GsSBRQ = QStringLiteral("20095");
    }

    // Makes the taxpayer a head office with `branches` branches, numbered from 100 upward in their
    // identification numbers and named in order.
    void headOffice(int branches) {
        trans->Setqysdssblx(1);
        trans->SetEXISTFZJG(QStringLiteral("01"));
        trans->SubOrgs.clear();
        for (int i = 0; i < branches; ++i)
            trans->SubOrgs.push_back({QStringLiteral("33010000000%1").arg(100 + i), QStringLiteral("第%1分公司").arg(i + 1)});
    }

    // A fresh catalogue for each call opens the form the way the program does; a null result means
    // the opener built another class. Each widget is kept in `forms`.
    template <class Form>
    Form *open(const QString &formClass, const QVariantMap &args) {
        common::OpenState s;
        s.trans = trans.get();
        s.args = args;
        common::FormCatalogue catalogue;
        registerForms(catalogue);
        auto *w = (*catalogue.find(formClass))(s);
        auto *f = dynamic_cast<Form *>(w);
        forms << w;
        return f;
    }
    TFrm_QYSDSYJ *openA(const QVariantMap &extra = {}) {
        QVariantMap args{{QStringLiteral("mode"), 0}, {QStringLiteral("fillDate"), QStringLiteral("2009-05-20")}};
        // QVariantMap::insert of a map replaces keys already present, so `extra` can also override
        // the mode or the date.
        args.insert(extra);
        return open<TFrm_QYSDSYJ>(QStringLiteral("TFrm_QYSDSYJ"), args);
    }
    template <class Form>
    Form *reopen(const QString &formClass, const QString &dtid) {
        common::D_TaxKindRec rec;
        rec.Btk_ID = QStringLiteral("51");
        EXPECT_TRUE(common::TCommonClass::fGetIfExp(dtid, rec));
        return open<Form>(formClass, {{QStringLiteral("mode"), 1}, {QStringLiteral("fileName"), rec.UPLOADFILE},
                                      {QStringLiteral("dtid"), rec.DT_ID}, {QStringLiteral("batchId"), rec.DT_BANCHID},
                                      {QStringLiteral("sbfs"), rec.DH_SBFS}, {QStringLiteral("sendSign"), rec.DH_SENDSIGN},
                                      {QStringLiteral("fillDate"), rec.ZBTAX_DATE}, {QStringLiteral("taxKind"), rec.Btk_ID}});
    }
    // Levy type 37 is the A form and 38 the B form, as their saves set them.
    QString onlyDtid(const QString &levy) {
        return scalar(QStringLiteral("select DT_ID from D_TAXKIND where DT_LEVYTYPE=:L"), {{QStringLiteral("L"), levy}})
            .toString();
    }
};

// The cells the forms write and read are where the template has them.
TEST_F(PrepaymentForms, TemplatesCarryTheCellsTheFormsUse) {
    // Ties the template to what the code relies on: the sheet labels match the captions, the
    // marker sits in column 11 at kTemplateMarkerRow, and the computed cells the form locks carry
    // formulas.
    cell::WorkbookOps a;
    ASSERT_EQ(a.OpenFile(programPath(QStringLiteral("cll/DEnterpriseCZ.cll")), QString()), 1);
    ASSERT_EQ(a.GetTotalSheets(), 3);
    EXPECT_EQ(a.GetSheetLabel(0), QStringLiteral("企业所得税预缴申报表(A类)"));
    EXPECT_EQ(a.GetSheetLabel(1), QStringLiteral("企业所得税汇总纳税分支机构分配表"));
    EXPECT_EQ(a.GetSheetLabel(2), QStringLiteral("企业所得税备案类减免项目表"));
    // The marker column is the column count minus 2, the marker below the 19 template rows.
    EXPECT_EQ(a.GetCols(1) - 2, 11);
    EXPECT_EQ(a.GetCellString(11, prepayment::kTemplateMarkerRow, 1), QLatin1String(prepayment::kMarker));
    EXPECT_EQ(a.GetFormula(9, 12, 1).isEmpty(), false);
    EXPECT_TRUE(a.GetCellString(12, 12, 1).isEmpty());   // an empty branch row stores nothing
    // The settings row, the instalment and the total rows of the main sheet.
    EXPECT_EQ(a.GetCols(0) - 1, 8);
    // Cell (8,2) of the settings row holds the insert statement for the main record.
    EXPECT_TRUE(a.GetCellString(8, 2, 0).startsWith(QStringLiteral("insert into D_ENTERPRISECZ")));
    for (const auto &[c, r] : {std::pair{5, 13}, {6, 16}, {5, 26}, {6, 28}, {5, 30}, {5, 32}})
        EXPECT_FALSE(a.GetFormula(c, r, 0).isEmpty()) << c << "," << r;
    // The template computes (5,14); the form clears this formula only for returns without
    // instalments.
    EXPECT_FALSE(a.GetFormula(5, 14, 0).isEmpty());
    EXPECT_EQ(a.GetCellDataType(5, 23, 0), 2);
    EXPECT_EQ(a.GetCellDataType(6, 8, 1), 2);

    cell::WorkbookOps b;
    ASSERT_EQ(b.OpenFile(programPath(QStringLiteral("cll/D_EnterpriseHD.cll")), QString()), 1);
    ASSERT_EQ(b.GetTotalSheets(), 1);
    EXPECT_EQ(b.GetSheetLabel(0), QStringLiteral("企业所得税预缴申报表(B类)"));
    // (6,27) is the total the B form saves.
    EXPECT_FALSE(b.GetFormula(6, 27, 0).isEmpty());
    for (int row : {9, 13, 16}) EXPECT_EQ(b.GetCellDataType(6, row, 0), 2) << row;
    EXPECT_FALSE(b.GetFormula(6, 14, 0).isEmpty());
    EXPECT_FALSE(b.GetFormula(6, 17, 0).isEmpty());
}

TEST_F(PrepaymentForms, HeadOfficeBranchBlockFollowsTheBranchCount) {
    // 0 branches empties the whole block, 19 fill the template's rows exactly, and 20 need one
    // inserted row, which moves the marker from 31 to 32.
    for (int n : {0, 19, 20}) {
        headOffice(n);
        TFrm_QYSDSYJ *f = openA();
        ASSERT_TRUE(f);
        cell::SheetOps &c = *f->Cell_BB;
        EXPECT_EQ(f->cbBBSelect->count(), 3);
        const int marker = f->fiGetBottomMark(1, QLatin1String(prepayment::kMarker));
        EXPECT_EQ(marker, n > 19 ? 31 + (n - 19) : 31) << n;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(c.GetCellString(2, 12 + i, 1), trans->SubOrgs[size_t(i)].RTP_ORGIDENTIFYID);
            EXPECT_EQ(c.GetCellString(3, 12 + i, 1), trans->SubOrgs[size_t(i)].RTP_ORGNAME);
            EXPECT_EQ(c.GetCellInput(2, 12 + i, 1), 5);
        }
        // Rows below the last branch are emptied and locked: no share formula, no statement and no
        // ratio typing.
        for (int r = 12 + n; r < marker; ++r) {
            EXPECT_TRUE(c.GetFormula(9, r, 1).isEmpty()) << n << " row " << r;
            EXPECT_TRUE(c.GetCellString(12, r, 1).isEmpty());
            EXPECT_EQ(c.GetCellInput(8, r, 1), 5);
        }
        EXPECT_EQ(c.GetCellString(4, 5, 1), trans->GetSWDJZH());
        // The totals of the marker row cover every branch row.
        EXPECT_EQ(c.GetFormula(8, marker, 1).remove(QLatin1Char(' ')),
                  QStringLiteral("SUM(H12:H%1)").arg(marker - 1));
        if (n == 20) {
            f->cbBBSelect->setCurrentIndex(1);
            f->cbBBSelectChange();
            screenshot(f, QStringLiteral("prepayment_a_allocation"));
        }
        f->close();
    }
}

TEST_F(PrepaymentForms, BranchRowDeletionStopsAtTheTemplateSize) {
    headOffice(2);
    TFrm_QYSDSYJ *f = openA();
    // The allocation sheet is made current first, because the menu handlers act on the current
    // sheet.
    f->cbBBSelect->setCurrentIndex(1);
    f->cbBBSelectChange();
    // With two branches the block is still at its template size, so this delete is refused with
    // the message. The insert and delete that follow move the marker from 31 to 32 and back.
    f->NDel_Cell_1_1Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("已经到达最小行数，不能再继续删除！"));
    f->NInsert_Cell_1_1Click();
    EXPECT_EQ(f->fiGetBottomMark(1, QLatin1String(prepayment::kMarker)), 32);
    f->NDel_Cell_1_1Click();
    EXPECT_EQ(f->fiGetBottomMark(1, QLatin1String(prepayment::kMarker)), 31);
}

TEST_F(PrepaymentForms, BranchEntersItsShare) {
    // Kind 2 with flag 01 is a branch: it lists the main and allocation sheets but no relief
    // schedule.
    trans->Setqysdssblx(2);
    trans->SetEXISTFZJG(QStringLiteral("01"));
    trans->MainOrg = {QStringLiteral("330100000000999"), QStringLiteral("泽尔巴总公司")};
    TFrm_QYSDSYJ *f = openA();
    EXPECT_EQ(f->cbBBSelect->count(), 2);   // the main sheet and the allocation sheet
    cell::SheetOps &c = *f->Cell_BB;
    EXPECT_EQ(c.GetCellString(4, 5, 1), QStringLiteral("330100000000999"));
    EXPECT_EQ(c.GetCellString(2, 12, 1), trans->GetSWDJZH());
    EXPECT_EQ(c.GetCellInput(6, 8, 1), 2);
    c.SetCellDouble(6, 8, 1, 1000);
    c.SetCellDouble(8, 12, 1, 0.3333);
    c.CalculateAll();
    // ROUND(F8*H12,2): 1000 × 0.3333 = 333.3, which is 333.30.
    EXPECT_DOUBLE_EQ(c.GetCellDouble(9, 12, 1), 333.30);
    EXPECT_TRUE(c.GetCellString(2, 13, 1).isEmpty());
    // A branch types row 30 of the main sheet, with its formula removed.
    EXPECT_EQ(c.GetCellInput(5, 30, 0), 2);
    EXPECT_TRUE(c.GetFormula(5, 30, 0).isEmpty());
}

TEST_F(PrepaymentForms, HeadOfficeSavesItsBranchesAndReopens) {
    headOffice(2);
    TFrm_QYSDSYJ *f = openA();
    cell::SheetOps &c = *f->Cell_BB;
    // Factors of 1200 and 1300 in columns 5-7, and ratios of 0.4 and 0.6, for the two branches.
    for (int r : {12, 13})
        for (int col : {5, 6, 7}) c.SetCellDouble(col, r, 1, 100.0 * r);
    c.SetCellDouble(8, 12, 1, 0.4);
    c.SetCellDouble(8, 13, 1, 0.6);
    c.SetCellDouble(5, 9, 0, 1000000);
    c.SetCellDouble(5, 11, 0, 100000);
    c.SetCellDouble(6, 11, 0, 100000);
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const QString dtid = onlyDtid(QStringLiteral("37"));
    const QVariantMap id{{QStringLiteral("D"), dtid}};
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_ENTERPRISEFZJG where DT_ID=:D"), id).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_ENTERPRISEZJG where DT_ID=:D"), id).toInt(), 0);
    // The head office's total: its own share and the central treasury's, of the cumulative column.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND where DT_ID=:D"), id).toDouble(), 12500.0);
    business::TCheckCell check;
    EXPECT_TRUE(check.fCheckExistData(trans.get(), QStringLiteral("51"), QStringLiteral("37"), dtid));
    // fCheckExistData holds while the saved branches match the taxpayer's and fails once the
    // taxpayer has one branch fewer than the return.
    trans->SubOrgs.pop_back();
    EXPECT_FALSE(check.fCheckExistData(trans.get(), QStringLiteral("51"), QStringLiteral("37"), dtid));
}

// A head office of three branches, monthly and quarterly: the branch shares follow the ratios and
// the totals row sums them, the instalment is a twelfth or a quarter of the yearly amount, and the
// saved return prints its allocation sheet.
TEST_F(PrepaymentForms, HeadOfficeOfThreeBranchesAllocatesAndPrints) {
    // 83.33 is 1000.00 over 12 and 250.00 is 1000.00 over 4, each rounded to cents.
    struct Case {
        const char *method;
        double instalment;
    } cases[] = {{"0", 83.33}, {"1", 250.00}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.method);
        headOffice(3);
        trans->SetSDSSBFS(QString::fromLatin1(k.method));
        trans->SetSDSYJBZ(QStringLiteral("1"));
        trans->SetSDSYJJE(QStringLiteral("1000.00"));
        TFrm_QYSDSYJ *f = openA();
        ASSERT_TRUE(f);
        cell::SheetOps &c = *f->Cell_BB;
        EXPECT_DOUBLE_EQ(c.GetCellDouble(5, 23, 0), k.instalment);
        const int marker = f->fiGetBottomMark(1, QLatin1String(prepayment::kMarker));
        ASSERT_EQ(marker, 31);
        c.SetCellDouble(5, 9, 0, 1000000);
        c.SetCellDouble(5, 11, 0, 100000);
        c.SetCellDouble(6, 11, 0, 100000);
        const double ratios[] = {0.2, 0.3, 0.5};
        for (int i = 0; i < 3; ++i) {
            // The factor of branch i in column col is 1000·(i+1)+col, so column 5 totals
            // 1005+2005+3005 = 6015: the 6000+3·col checked below and the figure printed on the
            // allocation sheet.
            for (int col : {5, 6, 7}) c.SetCellDouble(col, 12 + i, 1, 1000.0 * (i + 1) + col);
            c.SetCellDouble(8, 12 + i, 1, ratios[i]);
        }
        c.CalculateAll();
        const double toAllocate = c.GetCellDouble(6, 8, 1);
        EXPECT_GT(toAllocate, 0);
        double shares = 0;
        for (int i = 0; i < 3; ++i) {
            // Each share is the amount to allocate times the ratio, rounded to cents.
            EXPECT_NEAR(c.GetCellDouble(9, 12 + i, 1), qRound64(toAllocate * ratios[i] * 100) / 100.0, 1e-9) << i;
            shares += c.GetCellDouble(9, 12 + i, 1);
        }
        for (int col : {5, 6, 7})
            EXPECT_DOUBLE_EQ(c.GetCellDouble(col, marker, 1), 6000.0 + 3 * col) << col;
        EXPECT_DOUBLE_EQ(c.GetCellDouble(8, marker, 1), 1.0);
        EXPECT_NEAR(c.GetCellDouble(9, marker, 1), shares, 1e-9);
        // Three shares, each rounded by at most half a cent, may miss the amount to allocate by up
        // to 0.015.
        EXPECT_NEAR(shares, toAllocate, 0.015);

        f->btnSaveClick();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!"));
        const QString dtid = onlyDtid(QStringLiteral("37"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_ENTERPRISEFZJG where DT_ID=:D"), {{QStringLiteral("D"), dtid}})
                      .toInt(),
                  3);
        // Only the quarterly case prints, so the main sheet shows 250.00.
        if (QLatin1String(k.method) == QLatin1String("1")) {
            // Printed into a PDF from the saved copy, kept beside the screenshots for review.
            auto *g = reopen<TFrm_QYSDSYJ>(QStringLiteral("TFrm_QYSDSYJ"), dtid);
            ASSERT_TRUE(g);
            const std::pair<int, const char *> pages[] = {{0, "prepayment_a_main"}, {1, "prepayment_a_allocation"}};
            for (const auto &[sheet, name] : pages) {
                const QString pdf = QDir(qx::testing::distDir())
                                        .absoluteFilePath(QStringLiteral("../screenshots/%1.pdf").arg(QLatin1String(name)));
                // The chosen combo entry decides which sheet the preview prints, as the expected
                // texts for each sheet show.
                g->cbBBSelect->setCurrentIndex(sheet);
                g->cbBBSelectChange();
                EXPECT_TRUE(printPreviewToPdf([&] { g->tbPrintClick(); }, pdf));
                ASSERT_TRUE(QFile::exists(pdf)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
                const QString text = qx::testing::pdfText(pdf);
                // The main sheet shows the quarterly instalment, the allocation sheet the branches and totals.
                const QStringList expectedTexts = sheet == 0 ? QStringList{QStringLiteral("250.00")}
                                                             : QStringList{QStringLiteral("第3分公司"), QStringLiteral("6015.00")};
                for (const QString &expected : expectedTexts)
                    EXPECT_TRUE(text.contains(expected)) << name << ": " << text.toStdString();
            }
        }
        // Clearing the returns lets the next case's onlyDtid find its own single return, and the
        // forms are deleted before the next opening.
        exec(QStringLiteral("delete from D_TAXKIND"));
        for (auto &w : forms)
            if (w) delete w.data();
        forms.clear();
    }
}

TEST_F(PrepaymentForms, HeadOfficeWithoutBranchRowSavesNothing) {
    // With no branches the first identification cell stays empty, so the save stops at the warning
    // and writes no header.
    headOffice(0);
    TFrm_QYSDSYJ *f = openA();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("你没有填写总分支机构分配表！"));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
}

TEST_F(PrepaymentForms, InstalmentSavedAndReopened) {
    // A single enterprise paying monthly instalments of a 1000.00 yearly amount: 83.33 goes to
    // (5,23) and is also the saved total.
    trans->SetSDSYJBZ(QStringLiteral("1"));
    trans->SetSDSYJJE(QStringLiteral("1000.00"));
    TFrm_QYSDSYJ *f = openA();
    cell::SheetOps &c = *f->Cell_BB;
    EXPECT_EQ(f->cbBBSelect->count(), 2);   // single enterprise: main sheet and relief schedule
    EXPECT_DOUBLE_EQ(c.GetCellDouble(5, 23, 0), 83.33);
    // A taxpayer number with letters stays text; the flag and the kind are numbers.
    EXPECT_EQ(c.GetCellString(5, 2, 0), kTaxpayer);
    // The flag "1" becomes the number 1 through wholeNumber.
    EXPECT_DOUBLE_EQ(c.GetCellDouble(3, 2, 0), 1);
    // 25 percent is written as 0.25, and in this case it is locked.
    EXPECT_DOUBLE_EQ(c.GetCellDouble(5, 25, 0), 0.25);
    EXPECT_EQ(c.GetCellInput(5, 25, 0), 5);
    EXPECT_EQ(c.GetCellInput(5, 14, 0), 5);   // with instalments the relief stays computed
    // The fixture's method "0" gives last month, computed from today just as the form computes it.
    const auto [start, end] = prepayment::periodFor(QDate::currentDate(), QStringLiteral("0"));
    EXPECT_EQ(c.GetCellString(4, 4, 0), start.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(c.GetCellString(6, 4, 0), end.toString(QStringLiteral("yyyy-MM-dd")));

    screenshot(f, QStringLiteral("prepayment_a_main"));
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!"));
    const QString dtid = onlyDtid(QStringLiteral("37"));
    ASSERT_FALSE(dtid.isEmpty());
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND")).toDouble(), 83.33);
    EXPECT_EQ(scalar(QStringLiteral("select SDSSBBZ from D_ENTERPRISECZ where DT_ID=:D"), {{QStringLiteral("D"), dtid}})
                  .toString(),
              QStringLiteral("1"));
    EXPECT_GT(scalar(QStringLiteral("select count(*) from D_ENTERPRISEMX where DT_ID=:D"), {{QStringLiteral("D"), dtid}})
                  .toInt(),
              20);
    EXPECT_TRUE(f->tbPrint->isEnabled());
    f->close();

    // The stored settings match the taxpayer's, so the return may be reopened.
    business::TCheckCell check;
    EXPECT_TRUE(check.fCheckExistData(trans.get(), QStringLiteral("51"), QStringLiteral("37"), dtid));
    // Reopened, it shows the instalment of the current amount but keeps its saved cells.
    trans->SetSDSYJJE(QStringLiteral("1200.00"));
    auto *g = reopen<TFrm_QYSDSYJ>(QStringLiteral("TFrm_QYSDSYJ"), dtid);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->fGetMode(), 1);
    EXPECT_DOUBLE_EQ(g->Cell_BB->GetCellDouble(5, 23, 0), 100.00);
    EXPECT_EQ(g->Cell_BB->GetCellString(4, 4, 0), start.toString(QStringLiteral("yyyy-MM-dd")));
    // Saving the reopened return keeps a single header with the same DT_ID.
    g->btnSaveClick();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    EXPECT_EQ(onlyDtid(QStringLiteral("37")), dtid);
}

// Without instalments the relief of row 7 is typed by the operator. What was saved is what a
// reopened return shows, what it prints and what the search lists as its total.
TEST_F(PrepaymentForms, ReopenedReturnShowsAndPrintsWhatWasSaved) {
    // Without the instalment flag, PSetCellInitFormula leaves (5,14) open with no formula.
    TFrm_QYSDSYJ *f = openA();
    ASSERT_TRUE(f);
    cell::SheetOps &c = *f->Cell_BB;
    EXPECT_EQ(c.GetCellInput(5, 14, 0), 2);
    EXPECT_TRUE(c.GetFormula(5, 14, 0).isEmpty());
    for (int col : {5, 6}) {
        c.SetCellDouble(col, 11, 0, 180000);
        c.SetCellDouble(col, 14, 0, -500);
    }
    f->btnSaveClick();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // Row 9 = row 6 - row 7 - row 8 = 45000 - (-500) - 0.
    EXPECT_DOUBLE_EQ(c.GetCellDouble(5, 16, 0), 45500.0);
    const QString dtid = onlyDtid(QStringLiteral("37"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND where DT_ID=:D"), {{QStringLiteral("D"), dtid}})
                         .toDouble(),
                     45500.0);
    f->close();

    // The same saved return is opened once for editing and once print-only. Both must show the
    // typed relief and its effect, and (5,14) still takes typing because PcellInit applies the
    // case rules again on reopening.
    for (const bool printOnly : {false, true}) {
        SCOPED_TRACE(printOnly ? "print" : "edit");
        auto *g = open<TFrm_QYSDSYJ>(QStringLiteral("TFrm_QYSDSYJ"),
                                     [&] {
                                         common::D_TaxKindRec rec;
                                         rec.Btk_ID = QStringLiteral("51");
                                         EXPECT_TRUE(common::TCommonClass::fGetIfExp(dtid, rec));
                                         return QVariantMap{{QStringLiteral("mode"), 1},
                                                            {QStringLiteral("fileName"), rec.UPLOADFILE},
                                                            {QStringLiteral("dtid"), rec.DT_ID},
                                                            {QStringLiteral("batchId"), rec.DT_BANCHID},
                                                            {QStringLiteral("fillDate"), rec.ZBTAX_DATE},
                                                            {QStringLiteral("taxKind"), rec.Btk_ID},
                                                            {QStringLiteral("printOnly"), printOnly}};
                                     }());
        ASSERT_TRUE(g);
        cell::SheetOps &r = *g->Cell_BB;
        for (int col : {5, 6}) {
            EXPECT_DOUBLE_EQ(r.GetCellDouble(col, 14, 0), -500.0) << col;
            EXPECT_DOUBLE_EQ(r.GetCellDouble(col, 16, 0), 45500.0) << col;
        }
        EXPECT_EQ(r.GetCellInput(5, 14, 0), 2);
        if (!printOnly) continue;
        const QString pdf = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots/prepayment_a_relief.pdf"));
        EXPECT_TRUE(printPreviewToPdf([&] { g->tbPrintClick(); }, pdf));
        ASSERT_TRUE(QFile::exists(pdf));
        const QString text = qx::testing::pdfText(pdf);
        // The PDF must carry the typed relief, the result of row 9 and the 45000 of row 6.
        for (const char *expected : {"-500.00", "45500.00", "45000.00"})
            EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << ": " << text.toStdString();
    }
}

TEST_F(PrepaymentForms, TypeBWritesTheYearAndSavesItsTotal) {
    trans->SetCYL(QStringLiteral("1"));
    auto *f = open<TFrm_QYSDSYJB>(QStringLiteral("TFrm_QYSDSYJB"),
                                  {{QStringLiteral("mode"), 0}, {QStringLiteral("fillDate"), QStringLiteral("2009-05-20")}});
    ASSERT_TRUE(f);
    cell::SheetOps &c = *f->Cell_BB;
    // "20095" from the fixture gives the year 2009.
    EXPECT_EQ(c.GetCellString(3, 2, 0), QStringLiteral("2009"));
    EXPECT_EQ(c.GetCellString(2, 2, 0), kTaxpayer);
    EXPECT_TRUE(f->Panel4->isHidden());
    c.SetCellDouble(5, 9, 0, 200000);
    c.SetCellDouble(6, 9, 0, 200000);
    // With a rate of 0.1 at (6,13), the template's (6,27) comes to the 5000 saved as DH_TOTAL.
    c.SetCellDouble(6, 13, 0, 0.1);
    c.CalculateAll();
    screenshot(f, QStringLiteral("prepayment_b"));
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND where DT_LEVYTYPE='38'")).toDouble(), 5000.0);
    // A rate beyond 1 is a finding of the check rules, and nothing is saved again.
    c.SetCellDouble(6, 13, 0, 1.5);
    QStringList findings;
    // The check rules answer this save with a dialog whose tree lists findings, and the first
    // column of every item is collected. The unchanged total then shows that nothing was saved
    // again.
    const bool shown = qx::testing::withModal([&] { f->btnSaveClick(); }, [&](QDialog *dlg) {
        if (auto *t = dlg->findChild<QTreeWidget *>())
            for (QTreeWidgetItemIterator it(t); *it; ++it) findings << (*it)->text(0);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(findings.join(QLatin1Char('|')).contains(QStringLiteral("税务机关核定的应税所得率"))) << findings.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND where DT_LEVYTYPE='38'")).toDouble(), 5000.0);
}

TEST_F(PrepaymentForms, PrintOpeningLeavesOnlyPrintAndClose) {
    // A print-only opening disables save and leaves print and close enabled.
    auto *f = openA({{QStringLiteral("printOnly"), true}});
    EXPECT_FALSE(f->btnSave->isEnabled());
    EXPECT_TRUE(f->tbPrint->isEnabled());
    EXPECT_TRUE(f->btnClose->isEnabled());
}

}  // namespace

// Whatever the taxpayer's case, an amount cell of the main sheet that takes no typing is grey like
// the computed cells, and one that takes typing is white: the 本期 cell of row 8 (实际已预缴)
// takes none when the period's relief is typed. The allocation sheet follows the same rule as the
// form leaves it: the amount to allocate is white where the branch types it and grey where it is
// computed, the branch rows grey where the form wrote them or emptied them, white where the
// operator types; every sheet's texts and formulas take no typing, and a label typed over keeps
// its text.
TEST_F(PrepaymentForms, ACellThatTakesNoInputLooksLikeTheComputedOnes) {
    const cell::Rgb grey = cell::rgb(0xE0, 0xE0, 0xE0);
    // The cases cover every taxpayer case, with and without instalments, and head offices with no,
    // two and 20 branches.
    const struct {
        const char *name;
        int kind;
        const char *branchFlag, *instalments;
        int branches;
    } cases[] = {{"single enterprise", 0, "", "0", 0},
                 {"single enterprise in instalments", 0, "", "1", 0},
                 {"head office", 1, "01", "0", 2},
                 {"head office without branches", 1, "01", "0", 0},
                 {"head office of 20 branches", 1, "01", "1", 20},
                 {"branch", 2, "01", "0", 0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // headOffice sets the branch list first and the kind and flag are overridden after it, so
        // the other cases carry branches that only a head office fills in.
        headOffice(k.branches);
        trans->Setqysdssblx(k.kind);
        trans->SetEXISTFZJG(QString::fromLatin1(k.branchFlag));
        trans->SetSDSYJBZ(QString::fromLatin1(k.instalments));
        trans->SetSDSYJJE(QStringLiteral("1200.00"));
        trans->MainOrg = {QStringLiteral("330100000000999"), QStringLiteral("泽尔巴总公司")};
        TFrm_QYSDSYJ *f = openA();
        ASSERT_TRUE(f);
        const cell::Workbook &wb = f->Cell_BB->workbook();
        int locked = 0, open = 0;
        // These are the columns 5-6 and rows 8-32 that shadeByInput covers on the main sheet. Each
        // cell must be grey when its mode is 5 and have no colour otherwise; the -1 shadeByInput
        // gives appears as kNoColor.
        for (int col : {5, 6})
            for (int row = 8; row <= 32; ++row) {
                const bool takesInput = f->Cell_BB->GetCellInput(col, row, 0) != 5;
                (takesInput ? open : locked)++;
                EXPECT_EQ(wb.style(col, row, 0).background, takesInput ? cell::kNoColor : grey)
                    << "cell " << col << "," << row << (takesInput ? " takes input" : " takes none");
            }
        // At least six of each, so the check cannot pass on a sheet that is all one way.
        EXPECT_GT(open, 5);
        EXPECT_GT(locked, 5);
        // A single enterprise without instalments has (5,15) locked by PSetCellInitFormula, and it
        // must look like the computed (5,13).
        if (k.kind == 0 && *k.instalments == '0') {
            EXPECT_EQ(f->Cell_BB->GetCellInput(5, 15, 0), 5);
            EXPECT_EQ(wb.style(5, 15, 0).background, wb.style(5, 13, 0).background);
        }
        const QStringList faults = qx::testing::cellLookFaults(wb, QString::fromLatin1(k.name));
        EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 30).join(QLatin1Char('\n')).toStdString();

        const int s = prepayment::kAllocationSheet;
        const bool branch = k.kind == 2;
        // Only a branch types the amount to allocate at (6,8).
        EXPECT_EQ(f->Cell_BB->GetCellInput(6, 8, s) != 5, branch);
        EXPECT_EQ(wb.style(6, 8, s).background, branch ? cell::kNoColor : grey);
        if (k.kind == 1) {
            const int firstEmpty = prepayment::kFirstBranchRow + k.branches;
            if (k.branches > 0) {
                EXPECT_EQ(wb.style(2, prepayment::kFirstBranchRow, s).background, grey);   // written by the form
                EXPECT_EQ(wb.style(5, prepayment::kFirstBranchRow, s).background, cell::kNoColor);   // typed
            }
            // With 20 branches the first row after them is the moved marker row, so this check
            // runs only for smaller blocks: row 14 for two branches, row 12 for none.
            if (firstEmpty < prepayment::kTemplateMarkerRow) {
                for (int col = 2; col <= 9; ++col) EXPECT_EQ(wb.style(col, firstEmpty, s).background, grey) << col;
            }
        }
        if (k.kind != 0) {
            // Typed over through the sheet, a heading keeps its text; the amount to allocate takes
            // what a branch types.
            f->show();
            // The allocation sheet is combo entry 1 for both a head office and a branch.
            f->cbBBSelect->setCurrentIndex(1);
            f->cbBBSelectChange();
            // Types through the focused cell view, as an operator would, so the view's own input
            // rules decide what is kept.
            const auto typeInto = [&](int col, int row, const QString &typed) {
                f->Cell_BB->setFocus();
                f->Cell_BB->MoveToCell(col, row);
                QTest::keyClicks(f->Cell_BB, typed);
                f->Cell_BB->SaveEdit();   // ends the typing without moving on
            };
            // (2,10) is a heading; typing into it must leave its text.
            typeInto(2, 10, QStringLiteral("77"));
            EXPECT_EQ(f->Cell_BB->GetCellString(2, 10, s), QStringLiteral("分支机构纳税人识别号"));
            typeInto(6, 8, QStringLiteral("1000"));
            // Only a branch, whose (6,8) takes typing, keeps the 1000.
            EXPECT_EQ(f->Cell_BB->GetCellDouble(6, 8, s) == 1000, branch);
            if (k.branches == 2) screenshot(f, QStringLiteral("prepayment_a_allocation_shading"));
            // The answer is queued so that the prompt raised by closing after a branch's typing
            // does not hold up the test.
            if (branch) dialogs.queueButton(ui::No);   // the typed amount is dropped on closing
        }
        f->close();
    }
}
