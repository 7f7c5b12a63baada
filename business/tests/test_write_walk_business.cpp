// The business library's saves walked through their forms: the grid returns' line files, the
// head office's allocation table, a workbook return with an investee added through its dialog, and
// the print preview's margins. Every statement of a clean run is failed in turn (a write as on a
// full disk, a read as on a database another program holds locked), and so is every step of a file
// (a write, a sync, a rename, as on a full disk). Each run ends, once the data are opened again,
// with everything landed as in the clean run and success said (or the failure of a file put in
// place only by that opening said with its cause), or with the databases and the files as they
// were and the failure said with its cause. The line files are judged by their bytes: a failed run
// leaves the earlier files, a landed one the new.
#include "GridFixture.h"
#include "ReportsFixture.h"

#include "qx/business/Allocation.h"
#include "qx/business/Cwbb.h"
#include "qx/business/Dwtzb.h"
#include "qx/business/Kjqysdsbgb.h"
#include "qx/business/Qysdsgl.h"
#include "qx/business/SimpleReturns.h"
#include "qx/business/StampTax.h"
#include "qx/business/WiszardGL.h"
#include "qx/common/PrintPreview.h"
#include "qx/db/PendingSave.h"
#include "qx/testing/WriteWalk.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <iostream>
#include <set>

using namespace qx;
using namespace qx::business;

namespace business_walk {

class BusinessWriteWalk;

using Operation = walk::TableRow<BusinessWriteWalk>;

const std::vector<Operation> &operations();

class BusinessWriteWalk : public ReportsFixtureOver<GridFixture>, public ::testing::WithParamInterface<walk::Slice> {
public:
    static void SetUpTestSuite() { operationsWalked = stepsWalked = 0; }
    static void TearDownTestSuite() {
        std::cout << "walked " << operationsWalked << " operations, " << stepsWalked << " statements and file steps"
                  << std::endl;
    }

    // ---- the operations' set-up, used from the table
    // A form of the operation shown as its opener shows it, in place of the one the run before
    // opened.
    template <class Form>
    Form *shown(Form *f) {
        delete current.data();
        current = f;
        f->resize(1280, 760);
        f->show();
        return f;
    }
    template <class Form>
    Form *gridForm() {
        return shown(new Form(nullptr, trans.get()));
    }
    using GridFixture::type;
    using GridFixture::writeOut;
    using ReportsFixtureOver::fillWithholding;
    using ReportsFixtureOver::newState;
    using ReportsFixtureOver::savedState;
    // A form of the catalogue opened as its opener opens it, in place of the one the run before
    // opened.
    template <class Form>
    Form *fromCatalogue(const char *formClass, const QVariantMap &args) {
        delete current.data();
        Form *f = open<Form>(formClass, args);
        current = f;
        return f;
    }
    common::TTrans &context() { return *trans; }
    // The related-party report as its wizard opens it.
    TFrm_QYSDSGL *relatedPartyReport() {
        delete current.data();
        auto *w = new TFrm_WiszardGL;
        w->Trans = trans.get();
        w->show();
        w->basic->edtTEL->setText(QStringLiteral("0571-88886666"));
        w->basic->edtFDDB->setText(QStringLiteral("张三"));
        w->basic->redtAddr->setPlainText(QStringLiteral("杭州市西湖区文三路 1 号"));
        w->basic->rdtSBRQ->setDate(QDate(2009, 5, 20));
        w->basic->sedtYear->setValue(2008);
        w->SPNext->click();
        w->SPFinish->click();
        TFrm_QYSDSGL *report = w->report();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        current = report;
        return report;
    }
    // The preview of the saved copy of the test return, with the margins the operator typed.
    common::TFrm_BBView *preview(int left, int top) {
        delete current.data();
        auto *view = new common::TFrm_BBView;
        current = view;
        view->FileName = savedPath();
        view->StartCol = view->StartRow = 1;
        view->EndCol = 13;
        view->EndRow = 20;
        view->ReportCode = QStringLiteral("02660");
        view->ReportName = QStringLiteral("营业税差额征税扣除项目明细申报表");
        view->FormActivate();
        view->edtLeft->setValue(left);
        view->edtTop->setValue(top);
        return view;
    }
    bt::TFrm_TestReturn *savedTestReturn() {
        auto *f = openNew();
        fillRow(*f->Cell_BB, 10, QStringLiteral("支付境外代理费"), 2468.25);
        EXPECT_TRUE(f->fbSaveData(f->record(), false));
        return f;
    }
    // The next opening of the data: it finishes the saves whose rows committed.
    void reopenData() { db::finishPendingSaves(con()); }

protected:
    void TearDown() override {
        delete current.data();
        ReportsFixtureOver::TearDown();
    }
    // The databases' rows and, by their bytes, the line files of the taxpayer's folder (the files
    // below it, a saved workbook among them, by their size through the kept folder).
    QStringList content() { return walk::contentOf(con()) + walk::bytesOfFiles(outDir()); }

    QPointer<QWidget> current;
    static int operationsWalked, stepsWalked;
};

int BusinessWriteWalk::operationsWalked = 0;
int BusinessWriteWalk::stepsWalked = 0;

TEST_P(BusinessWriteWalk, EachStatementAndFileStepFailedEndsLandedOrUnchangedWithItsCause) {
    const Operation &op = operations().at(GetParam().operation);
    if (op.ready) op.ready(*this);
    delete current.data();
    reopenData();  // what the set-up saved is settled before the files are kept
    QDir().mkpath(outDir());
    walk::Operation walked{op.success, [this, &op] { return op.open(*this); }, op.ownedElsewhere};
    walked.fileSteps = true;
    walked.slice = GetParam().slice;
    walked.slices = op.slices;
    const size_t steps = walk::walkOver(
        op.id, walked, {common::taxdbPath(), outDir() + QLatin1Char('/')}, [this] { dm->closeAll(); }, [this] { con(); },
        [this] { return content(); }, &con(), [](QStringList lines) { return lines; }, [this] { reopenData(); });
    if (!steps) return;
    if (GetParam().slice == 0) ++operationsWalked;
    stepsWalked += int(steps);
}

INSTANTIATE_TEST_SUITE_P(Operations, BusinessWriteWalk, ::testing::ValuesIn(walk::slicesOf(operations())),
                         [](const ::testing::TestParamInfo<walk::Slice> &info) { return walk::sliceName(operations(), info.param); });

// The operations this suite walks are the ones the invoice suite's check of the sources counts as
// walked here, and each is still found in the sources.
TEST(BusinessWriteWalkTable, WalksTheOperationsItIsCountedFor) {
    const std::set<QString> walked = walk::drivenAndFound(operations(), QStringLiteral(QX_SOURCE_DIR));
    const QStringList &counted = walk::walkedInTheBusinessSuite();
    EXPECT_EQ(walked, std::set<QString>(counted.begin(), counted.end()));
}

// ---------------------------------------------------------------- the table

// The house tax return of a domestic enterprise with its first rows typed.
std::function<void()> houseTax(BusinessWriteWalk &w, const QString &value, const QString &area) {
    w.context().SetQYLX(QStringLiteral("1"));
    auto *f = w.gridForm<TFrm_FCSSB>();
    BusinessWriteWalk::type(f->tgBB, 3, 1, value);
    BusinessWriteWalk::type(f->tgBB, 3, 2, area);
    return [f] { f->btnSaveClick(); };
}

// The business tax return of a domestic enterprise with two items, its first amounts typed.
std::function<void()> businessTax(BusinessWriteWalk &w, const QString &amount) {
    w.context().SetQYLX(QStringLiteral("1"));
    w.context().ESaleNames = {QStringLiteral("服务业"), QStringLiteral("建筑业")};
    auto *f = w.gridForm<TFrm_YYSSB>();
    BusinessWriteWalk::type(f->tgBB, 3, 1, amount);
    BusinessWriteWalk::type(f->tgBB, 4, 1, QStringLiteral("200.5"));
    return [f] { f->btnSaveClick(); };
}

void stampTaxItems(BusinessWriteWalk &w, const char *mode) {
    common::TTrans &t = w.context();
    t.SetYHSSBFS(QString::fromLatin1(mode));
    const QStringList hd[9] = {{"01"}, {"购销合同"}, {"0101"}, {"销售收入"}, {"0.8"}, {"0102"}, {"采购支出"}, {"0.5"}, {"0.001"}};
    for (int i = 0; i < 9; ++i) t.StampHD[i] = hd[i];
    t.StampHZ[0] = {"1600150000", "1600050000", "1600010000"};
    t.StampHZ[1] = {"权利许可证照", "营业账簿", "购销合同"};
    t.StampHZ[2] = {"5", "0.0005", "0.0003"};
}

// The stamp-tax return with an aggregated row (and, when assessed, its assessed row) typed.
std::function<void()> stampTax(BusinessWriteWalk &w, const char *mode, const QString &amount) {
    stampTaxItems(w, mode);
    auto *f = w.gridForm<TFrmYHSSB>();
    if (!f->gbhdsbb->isHidden()) {
        BusinessWriteWalk::type(f->tsHDSBB, 3, 1, amount);
        BusinessWriteWalk::type(f->tsHDSBB, 7, 1, QStringLiteral("500"));
    }
    f->N1Click();
    const int r = f->tsHZSBB->rowCount();
    BusinessWriteWalk::type(f->tsHZSBB, 1, r, r == 1 ? QStringLiteral("购销合同") : QStringLiteral("营业账簿"));
    BusinessWriteWalk::type(f->tsHZSBB, 3, r, QStringLiteral("2"));
    BusinessWriteWalk::type(f->tsHZSBB, 4, r, amount);
    return [f] { f->btnSaveClick(); };
}

// The allocation table of a head office with two branches.
std::function<void()> allocation(BusinessWriteWalk &w, const QString &assets) {
    auto *f = w.gridForm<TFrm_HZNSFZJG>();
    const QStringList branches[2] = {{"330100000000002", "杭州分公司", "300", "50", assets},
                                     {"330100000000003", "宁波分公司", "100", "50", "100"}};
    for (const QStringList &b : branches) {
        f->ToolButton1Click();
        const int r = f->tgfzjg->rowCount();
        for (int c = 0; c < b.size(); ++c) BusinessWriteWalk::type(f->tgfzjg, c + 1, r, b[c]);
    }
    f->dtfpblqr->setDate(QDate(2009, 1, 1));
    f->dtfpblzr->setDate(QDate(2009, 12, 31));
    return [f] { f->btnSaveClick(); };
}

// The financial statements of a domestic enterprise: an income and a balance sheet that balances.
std::function<void()> statements(BusinessWriteWalk &w, const QString &income, const QString &assets) {
    w.context().SetQYLX(QStringLiteral("1"));
    auto *f = w.gridForm<TFrm_CWBB>();
    BusinessWriteWalk::type(f->tgBB, 3, 1, income);
    BusinessWriteWalk::type(f->tsZCFZB, 3, 1, assets);
    BusinessWriteWalk::type(f->tsZCFZB, 3, 24, assets);
    return [f] { f->btnSaveClick(); };
}

// A head office with the prepayment return of the month saved (its 48th line is the tax shared).
void headOffice(BusinessWriteWalk &w) {
    w.context().SetCYL(QStringLiteral("0"));
    w.context().Setqysdssblx(1);
    QStringList qysds;
    for (int i = 0; i < 60; ++i) qysds << QString::number(i);
    qysds[47] = QStringLiteral("1000");
    w.writeOut(QStringLiteral("qysds20095.dat"), qysds);
}

const std::vector<Operation> &operations() {
    static const std::vector<Operation> table{
        {"LayoutReturnOverEarlierFiles",
         {QStringLiteral("form TFrm_Prent"), QStringLiteral("writeLineFiles"), QStringLiteral("TFrm_LayoutReturn::btnSaveClick")},
         [](BusinessWriteWalk &w) { houseTax(w, QStringLiteral("400000"), QStringLiteral("80"))(); },
         [](BusinessWriteWalk &w) { return houseTax(w, QStringLiteral("500000"), QStringLiteral("120")); },
         QStringLiteral("保存成功")},
        {"BusinessTaxOverEarlierFiles",
         {QStringLiteral("form TFrm_Prent"), QStringLiteral("writeLineFiles"), QStringLiteral("TFrm_YYSSB::btnSaveClick")},
         [](BusinessWriteWalk &w) { businessTax(w, QStringLiteral("1000"))(); },
         [](BusinessWriteWalk &w) { return businessTax(w, QStringLiteral("3000")); },
         QStringLiteral("保存成功")},
        {"StampTaxAssessedAndAggregated",
         {QStringLiteral("form TFrmYHSSB"), QStringLiteral("writeLineFiles"), QStringLiteral("TFrmYHSSB::btnSaveClick")},
         [](BusinessWriteWalk &w) { stampTax(w, "1", QStringLiteral("1000"))(); },
         [](BusinessWriteWalk &w) { return stampTax(w, "1", QStringLiteral("2000")); },
         QStringLiteral("保存成功!")},
        {"StampTaxAggregatedOnly",
         {QStringLiteral("form TFrmYHSSB"), QStringLiteral("TFrmYHSSB::btnSaveClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return stampTax(w, "0", QStringLiteral("2000")); },
         QStringLiteral("保存成功!")},
        {"FinancialStatementsOverEarlierFiles",
         {QStringLiteral("form TFrm_Prent"), QStringLiteral("writeLineFiles"), QStringLiteral("TFrm_CWBB::btnSaveClick")},
         [](BusinessWriteWalk &w) { statements(w, QStringLiteral("5000"), QStringLiteral("100"))(); },
         [](BusinessWriteWalk &w) { return statements(w, QStringLiteral("6000"), QStringLiteral("120")); },
         QStringLiteral("保存成功")},
        {"BranchAllocation",
         {QStringLiteral("form TFrm_HZNSFZJG"), QStringLiteral("TFrm_HZNSFZJG::btnSaveClick")},
         [](BusinessWriteWalk &w) {
             headOffice(w);
             allocation(w, QStringLiteral("0"))();
         },
         [](BusinessWriteWalk &w) {
             headOffice(w);
             return allocation(w, QStringLiteral("50"));
         },
         QStringLiteral("保存成功!")},
        {"RelatedPartyReportWithAnInvestee",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("form TFrm_DWTZB"), QStringLiteral("TFrm_QYSDSGL::btnSaveClick")},
         nullptr,
         [](BusinessWriteWalk &w) {
             TFrm_QYSDSGL *report = w.relatedPartyReport();
             return [report] {
                 // "新增" in the investee dialog, the company and its number, "保存"; then the
                 // report's "保存".
                 TFrm_QYSDSGL::showInvesteeDialog = [](TFrm_QYSDSGL &f) {
                     TFrm_DWTZB d;
                     d.Cell = f.Cell_BB;
                     d.FormActivate();
                     d.btnnewClick();
                     d.edtQYMC->setText(QStringLiteral("甲投资有限公司"));
                     d.edtNSRSBH->setText(QStringLiteral("330100999999999"));
                     d.btnSaveClick();
                 };
                 report->btnfb8Click();
                 TFrm_QYSDSGL::showInvesteeDialog = [](TFrm_QYSDSGL &f) {
                     TFrm_DWTZB d;
                     d.Cell = f.Cell_BB;
                     d.exec();
                 };
                 report->btnSaveClick();
             };
         },
         QStringLiteral("数据保存成功!"),
         {},
         2},
        {"WithholdingReportSavedAgain",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TFrm_KJQYSDSBGB::btnSaveClick")},
         [](BusinessWriteWalk &w) {
             auto *form = w.fromCatalogue<TFrm_KJQYSDSBGB>("TFrm_KJQYSDSBGB", BusinessWriteWalk::newState(TFrm_KJQYSDSBGB::kTemplate));
             BusinessWriteWalk::fillWithholding(*form->Cell_BB);
             form->btnSave->click();
         },
         [](BusinessWriteWalk &w) {
             auto *form = w.fromCatalogue<TFrm_KJQYSDSBGB>("TFrm_KJQYSDSBGB", w.savedState(QStringLiteral("34")));
             form->Cell_BB->SetCellDouble(8, 26, 0, 2000);
             form->Cell_BB->CalculateAll();
             return [form] { form->btnSave->click(); };
         },
         QStringLiteral("数据保存成功!"),
         {},
         2},
        {"PrintMarginsOfASavedReturn",
         {QStringLiteral("form TFrm_BBView"), QStringLiteral("TFrm_BBView::btnSaveClick")},
         [](BusinessWriteWalk &w) { w.savedTestReturn(); },
         [](BusinessWriteWalk &w) {
             common::TFrm_BBView *view = w.preview(150, 120);
             return [view] { view->btnSaveClick(); };
         },
         QStringLiteral("打印设置保存成功!")},
        {"PrintMarginsKeptBeforeChanged",
         {QStringLiteral("form TFrm_BBView"), QStringLiteral("TFrm_BBView::btnSaveClick")},
         [](BusinessWriteWalk &w) {
             w.savedTestReturn();
             w.preview(100, 100)->btnSaveClick();
         },
         [](BusinessWriteWalk &w) {
             common::TFrm_BBView *view = w.preview(150, 120);
             return [view] { view->btnSaveClick(); };
         },
         QStringLiteral("打印设置保存成功!")},
    };
    return table;
}

}  // namespace business_walk
