// The stand-in forms of the outside return libraries: each template carries the cells its form
// writes and reads; a new return takes the taxpayer's data and saves its header, rows and copy;
// the saved one reopens for editing (saved again under its id) and for printing.
#include "qx/ProgramFolder.h"
#include "qx/business/CheckCell.h"
#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/outside/Fcsdj.h"
#include "qx/outside/Qysdsqs.h"
#include "qx/outside/Tdsdj.h"
#include "qx/outside/Yyssb.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/Support.h"

#include <QComboBox>
#include <QDialog>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QFile>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::outside;

namespace {

// These are the taxpayer id and name that SetUp gives the transaction; the filled texts in cases()
// repeat them.
const QString kTaxpayer = QStringLiteral("Z0000001");
const QString kName = QStringLiteral("泽尔巴测试商贸有限公司");

// A detail a test fills into a new return, and the table and column where the save puts it.
struct Detail {
    // The detail's cell on sheet `sheet`; `table` and `column` name where the saved value is
    // looked up by DT_ID.
    SheetCell at;
    const char *value;
    const char *table, *column;
    int sheet = 0;
    const char *stored = nullptr;  // what the table holds, when not the value itself
};
// Whether a cell shows `value` (a number by its value, a text as it stands).
bool shows(cell::SheetOps &c, const Detail &d, const QString &value) {
    // A value that parses as a number is compared with the cell's number rather than its text, so
    // "8000" matches a cell holding 8000; any other value must match the text exactly.
    bool number = false;
    const double v = value.toDouble(&number);
    return number ? c.GetCellDouble(d.at.col, d.at.row, d.sheet) == v : c.GetCellString(d.at.col, d.at.row, d.sheet) == value;
}
// Each case fills its details into a new return and lists what that return shows before any edit.
struct Case {
    const char *formClass;
    std::vector<Detail> details;
    std::vector<std::pair<SheetCell, const char *>> filled;  // what the new return shows
};

// The liquidation's filled cells follow the transaction: declaration kind 1 becomes "1" at (2, 2)
// and the branch flag "01" at (3, 2). Its detail lies on sheet 1 and is checked through the stored
// total, 8000 × 0.25 = 2000. The house and land id texts differ by the blank that their profile
// prefixes carry.
const std::vector<Case> &cases() {
    static const std::vector<Case> list{
        {"TFrm_ESale_BalanceLevy",
         {{{2, 10}, "建筑业", "D_ESALE_BALANCELEVY", "EBL_YSXM"}, {{7, 10}, "450", "D_ESALE_BALANCELEVY", "EBL_XMJE"}},
         {{{3, 4}, "泽尔巴测试商贸有限公司"}, {{3, 5}, "Z0000001"}}},
        {"TFrm_QSQYSDS",
         // A disposal gain of 8,000 on schedule 1: the tax at 25 % is the total.
         {{{4, 4}, "8000", "D_TAXKIND", "DH_TOTAL", 1, "2000"}},
         {{{3, 4}, "Z0000001"}, {{3, 5}, "泽尔巴测试商贸有限公司"}, {{2, 2}, "1"}, {{3, 2}, "01"}}},
        {"TFrm_FCXXYDJ",
         {{{2, 7}, "泽尔巴路1号", "R_HOUSEREG", "RHR_ZL"}, {{10, 7}, "880000", "R_HOUSEREG", "RHR_YZ"}},
         {{{2, 4}, "微机编码：Z0000001"}, {{5, 4}, "纳税人名称：泽尔巴测试商贸有限公司"}, {{17, 3}, ""}}},
        {"TFrm_GroundReg",
         {{{2, 7}, "泽尔巴路2号", "R_GROUNDREG", "RGR_ZL"}, {{8, 7}, "320", "R_GROUNDREG", "RGR_MJ"}},
         {{{2, 4}, "微机编码： Z0000001"}, {{5, 4}, "纳税人名称：泽尔巴测试商贸有限公司"}, {{16, 3}, ""}}},
    };
    return list;
}

class OutsideForms : public qx::testing::ClientFixture {
protected:
    // Templates are installed so the cll files the profiles name are present.
    OutsideForms() : ClientFixture(qx::testing::ClientSetup().withTemplates().withCodeLists()) {}

    // The transaction's values are the ones a new return copies into its cells; all four forms are
    // registered so any case can open.
    void SetUp() override {
        ClientFixture::SetUp();
        trans = std::make_unique<common::TTrans>();
        trans->SetQYBH(kTaxpayer);
        trans->SetQYMC(kName);
        trans->SetUserID(QStringLiteral("admin"));
        trans->SetCYL(QStringLiteral("0"));
        trans->Setqysdssblx(1);
        trans->SetEXISTFZJG(QStringLiteral("01"));
        yyssb::registerForms(catalogue);
        qysdsqs::registerForms(catalogue);
        fcsdj::registerForms(catalogue);
        tdsdj::registerForms(catalogue);
    }
    void TearDown() override {
        // QPointer becomes null when a form is destroyed earlier, so only live forms are deleted.
        // The transaction is reset after them because each form holds a raw pointer to it.
        for (auto &f : forms)
            if (f) delete f.data();
        trans.reset();
        ClientFixture::TearDown();
    }
    TOutsideReturn *open(const char *formClass, const QVariantMap &args) {
        common::OpenState s;
        s.trans = trans.get();
        s.args = args;
        const common::FormOpener *opener = catalogue.find(QString::fromLatin1(formClass));
        // EXPECT rather than ASSERT because gtest's ASSERT needs a void function; callers assert
        // on the returned pointer instead.
        EXPECT_TRUE(opener) << formClass;
        // qobject_cast gives null when the opener returns something other than a TOutsideReturn;
        // null entries are kept in forms and skipped by TearDown.
        auto *f = opener ? qobject_cast<TOutsideReturn *>((*opener)(s)) : nullptr;
        forms << f;
        return f;
    }
    TOutsideReturn *reopen(const OutsideReturnProfile &p, const QString &dtid, bool print) {
        common::D_TaxKindRec rec;
        // Reads the stored header by id, then opens mode 1 with its file, ids, dates and tax kind;
        // `print` chooses the print-only opening.
        EXPECT_TRUE(common::TCommonClass::fGetIfExp(dtid, rec));
        return open(p.formClass, {{QStringLiteral("mode"), 1}, {QStringLiteral("fileName"), rec.UPLOADFILE},
                                  {QStringLiteral("dtid"), rec.DT_ID}, {QStringLiteral("batchId"), rec.DT_BANCHID},
                                  {QStringLiteral("sbfs"), rec.DH_SBFS}, {QStringLiteral("sendSign"), rec.DH_SENDSIGN},
                                  {QStringLiteral("fillDate"), rec.ZBTAX_DATE}, {QStringLiteral("taxKind"), rec.Btk_ID},
                                  {QStringLiteral("printOnly"), print}});
    }

    common::FormCatalogue catalogue;
    std::unique_ptr<common::TTrans> trans;
    QList<QPointer<QWidget>> forms;
};

// The positions the forms use are cells of their templates: the sheet the check rules name, the
// row statements in the last column, the taxpayer cells and the sample marks a new return clears.
TEST_F(OutsideForms, TemplatesCarryTheCellsTheFormsUse) {
    // For each profile, its template must open, the configuration must map its tax kind and levy
    // type back to it, and every cell the form writes must lie inside it.
    for (const OutsideReturnProfile &p : outsideReturnProfiles()) {
        SCOPED_TRACE(p.formClass);
        cell::WorkbookOps book;
        ASSERT_EQ(book.OpenFile(programPath(QStringLiteral("cll/") + QLatin1String(p.templateName)), QString()), 1);
        QString configured;
        ASSERT_TRUE(common::TCommonClass::fGetCellFileNmae(QLatin1String(p.taxKind), QLatin1String(p.levyType), configured));
        EXPECT_EQ(configured, QLatin1String(p.templateName));
        // Columns run from 1 to GetCols - 1, so this is the sheet's last column.
        const int last = book.GetCols(0) - 1;
        // Row statements (or the formulas that make them) stand in the last column only.
        int statements = 0;
        // Row 0 is skipped; a statement counts whether it is typed as text or produced by a
        // formula.
        for (int r = 1; r < book.GetRows(0); ++r)
            if (book.GetCellString(last, r, 0).startsWith(QStringLiteral("insert into")) ||
                book.GetFormula(last, r, 0).contains(QStringLiteral("insert into")))
                ++statements;
        EXPECT_GT(statements, 0);
        for (const NewCell &c : p.newCells) {
            // The cell must lie strictly left of the statement column, so filling taxpayer data
            // never overwrites a row statement.
            EXPECT_LT(c.at.col, last);
            if (c.what == NewCell::Clear) {
                // A Clear cell must hold text in the template, or clearing it would change
                // nothing.
                EXPECT_FALSE(book.GetCellString(c.at.col, c.at.row, 0).isEmpty());
            }
            if (c.keepText) {
                // A keepText cell must already carry the name label, because PsetFormInit appends
                // the name after it.
                EXPECT_EQ(book.GetCellString(c.at.col, c.at.row, 0), QStringLiteral("纳税人名称："));
            }
        }
        if (p.total.col) {
            // The total must be a formula, since the header's DH_TOTAL is read from its calculated
            // value.
            EXPECT_FALSE(book.GetFormula(p.total.col, p.total.row, 0).isEmpty());
        }
        for (SheetCell c : {p.begin, p.end})
            if (c.col) {
                EXPECT_EQ(book.GetCellInput(c.col, c.row, 0), 1); // an editable date
            }
    }
    // The liquidation template has four sheets; the label of its last sheet is checked by its
    // text.
    cell::WorkbookOps qs;
    ASSERT_EQ(qs.OpenFile(programPath(QStringLiteral("cll/D_ENTERPRISEQS.cll")), QString()), 1);
    ASSERT_EQ(qs.GetTotalSheets(), 4);
    EXPECT_EQ(qs.GetSheetLabel(3), QStringLiteral("剩余财产计算和分配明细表"));
}

TEST_F(OutsideForms, NewReturnSavesAndReopensForEditingAndPrinting) {
    for (const Case &c : cases()) {
        const OutsideReturnProfile &p = outsideReturnProfile(c.formClass);
        SCOPED_TRACE(c.formClass);
        // The navigation may spell the template otherwise: the form opens its own.
        TOutsideReturn *f = open(c.formClass, {{QStringLiteral("mode"), 0},
                                               {QStringLiteral("fileName"), QString::fromLatin1(p.templateName).toUpper()},
                                               {QStringLiteral("fillDate"), QStringLiteral("2009-05-20")}});
        // The upper-cased file name passed above differs from the profile's spelling;
        // openOutsideReturn replaces it, so the template still opens.
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(p.caption));
        EXPECT_EQ(f->cbBBSelect->count(), f->Cell_BB->GetTotalSheets());
        for (const auto &[at, text] : c.filled) EXPECT_EQ(f->Cell_BB->GetCellString(at.col, at.row, 0), QString::fromUtf8(text));
        for (const Detail &d : c.details) f->Cell_BB->SetCellString(d.at.col, d.at.row, d.sheet, QString::fromUtf8(d.value));
        if (p.begin.col) {
            f->Cell_BB->SetCellString(p.begin.col, p.begin.row, 0, QStringLiteral("2009-04-01"));
            f->Cell_BB->SetCellString(p.end.col, p.end.row, 0, QStringLiteral("2009-04-30"));
        }
        // Nothing is saved yet, so printing is not offered; after the first save it is.
        EXPECT_FALSE(f->tbPrint->isEnabled());
        qx::testing::screenshot(f, QStringLiteral("outside_") + QLatin1String(c.formClass));
        f->btnSaveClick();   // without the check rules
        // The saved header is found by tax kind and levy type; when the id is empty, the last
        // dialog message is printed to explain the failure.
        const QString dtid = scalar(QStringLiteral("select DT_ID from D_TAXKIND where BTK_ID=:K and DT_LEVYTYPE=:L"),
                                    {{QStringLiteral("K"), QLatin1String(p.taxKind)}, {QStringLiteral("L"), QLatin1String(p.levyType)}})
                                 .toString();
        ASSERT_FALSE(dtid.isEmpty()) << dialogs.lastMessage().toStdString();
        EXPECT_TRUE(f->tbPrint->isEnabled());
        for (const Detail &d : c.details) {
            const QVariant v = scalar(QStringLiteral("select %1 from %2 where DT_ID=:D").arg(QLatin1String(d.column), QLatin1String(d.table)),
                                      {{QStringLiteral("D"), dtid}});
            // A detail whose table holds a derived value compares against `stored`: the
            // liquidation's gain of 8000 is stored as DH_TOTAL 2000.
            EXPECT_EQ(v.toString(), QString::fromUtf8(d.stored ? d.stored : d.value)) << d.column;
        }
        if (p.begin.col) {
            EXPECT_EQ(scalar(QStringLiteral("select DH_ENDDATE from D_TAXKIND where DT_ID=:D"), {{QStringLiteral("D"), dtid}}).toString(),
                      QStringLiteral("2009-04-30"));
        }
        common::D_TaxKindRec rec;
        ASSERT_TRUE(common::TCommonClass::fGetIfExp(dtid, rec));
        // The saved copy's path is built from the taxpayer, fill date, batch id and upload file
        // name recorded in the header.
        const auto copy = business::savedReturnPath(kTaxpayer, rec.ZBTAX_DATE, rec.DT_BANCHID, rec.UPLOADFILE);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(QFile::exists(*copy));
        // The liquidation keeps the declaration kind it was saved with, which the reopening checks.
        business::TCheckCell check;
        // Expected to hold for every case, not only the liquidation.
        EXPECT_TRUE(check.fCheckExistData(trans.get(), QLatin1String(p.taxKind), QLatin1String(p.levyType), dtid));
        f->close();

        // Editing: the saved copy with its values; saving again keeps the one declaration.
        TOutsideReturn *g = reopen(p, dtid, false);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->fGetMode(), 1);
        const Detail &first = c.details.front();
        EXPECT_TRUE(shows(*g->Cell_BB, first, QString::fromUtf8(first.value)));
        EXPECT_TRUE(g->btnSave->isEnabled());
        // Changes the first detail and saves again; the header count and id that follow show the
        // save updated the declaration rather than adding one.
        g->Cell_BB->SetCellString(first.at.col, first.at.row, first.sheet, QStringLiteral("99"));
        g->btnSaveClick();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_TAXKIND where DT_LEVYTYPE=:L"), {{QStringLiteral("L"), QLatin1String(p.levyType)}}).toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("select DT_ID from D_TAXKIND where DT_LEVYTYPE=:L"), {{QStringLiteral("L"), QLatin1String(p.levyType)}}).toString(), dtid);

        // Printing: only printing and closing stay usable.
        TOutsideReturn *h = reopen(p, dtid, true);
        ASSERT_TRUE(h);
        // The print-only opening disables saving but keeps printing, and it shows the value from
        // the second save.
        EXPECT_FALSE(h->btnSave->isEnabled());
        EXPECT_TRUE(h->tbPrint->isEnabled());
        EXPECT_TRUE(shows(*h->Cell_BB, first, QStringLiteral("99")));
    }
}

TEST_F(OutsideForms, CheckAndSaveRefusesAnIncompleteDeductionDetail) {
    TOutsideReturn *f = open("TFrm_ESale_BalanceLevy", {{QStringLiteral("mode"), 0}, {QStringLiteral("fillDate"), QStringLiteral("2009-05-20")}});
    ASSERT_TRUE(f);
    // isHidden reflects the constructor's setVisible call; isVisible would be false for any child
    // of a form that was never shown.
    EXPECT_FALSE(f->tbcheck->isHidden());
    // Fills one cell of the first detail row and leaves the rest of the row empty.
    f->Cell_BB->SetCellString(2, 10, 0, QStringLiteral("建筑业"));
    QStringList findings;
    // withModal runs the click and hands over the dialog it raises; every item of its tree, nested
    // ones included, adds its first-column text to findings.
    EXPECT_TRUE(qx::testing::withModal([&] { f->tbcheckClick(); }, [&](QDialog *dlg) {
        if (auto *t = dlg->findChild<QTreeWidget *>())
            for (QTreeWidgetItemIterator it(t); *it; ++it) findings << (*it)->text(0);
    }));
    EXPECT_TRUE(findings.contains(QStringLiteral("明细信息的第1行的[扣除项目]为必录项目，不能为空")));
    // There is no header row, so a check that finds errors saves nothing.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 0);
    // The stand-ins without rules of their own offer no check.
    TOutsideReturn *land = open("TFrm_GroundReg", {{QStringLiteral("mode"), 0}});
    EXPECT_TRUE(land->tbcheck->isHidden());
}

TEST_F(OutsideForms, SavedCopyMissingIsTheFormsOwnError) {
    const OutsideReturnProfile &p = outsideReturnProfile("TFrm_GroundReg");
    // Mode 1 names a saved copy that this fresh fixture never wrote, so the workbook fails to
    // open.
    TOutsideReturn *f = open(p.formClass, {{QStringLiteral("mode"), 1}, {QStringLiteral("fileName"), QStringLiteral("15TDDJ.dat")},
                                           {QStringLiteral("dtid"), QStringLiteral("1")}, {QStringLiteral("batchId"), QStringLiteral("9")},
                                           {QStringLiteral("fillDate"), QStringLiteral("2009-05-20")}});
    ASSERT_TRUE(f);
    // The message begins with OpenFailureText's default words, so the failure was reported through
    // the sheet's opening text.
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("加载数据模板错误")));
    // PsetFormInit stops when no file is open, which leaves the selector empty.
    EXPECT_EQ(f->cbBBSelect->count(), 0);
}

}  // namespace
