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
#include "qx/cwbb/Cwbb.h"
#include "qx/cwbb/Forms.h"
#include "qx/db/PendingSave.h"
#include "qx/grdzhhhqy/GrsdsBase.h"
#include "qx/grdzhhhqy/Summary.h"
#include "qx/outside/OutsideReturn.h"
#include "qx/outside/Yyssb.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/qysdshj/Wizard.h"
#include "qx/qysdsyj/Prepayment.h"
#include "qx/testing/WriteWalk.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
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
    using ReportsFixtureOver::fillRow;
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
    // The form a window of the catalogue opened (a wizard's return), in place of that window.
    template <class Form>
    Form *keep(Form *f) {
        QPointer<QWidget> opener = current;
        current = f;
        if (opener && opener.data() != f) delete opener.data();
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
    void SetUp() override {
        ReportsFixtureOver::SetUp();
        // The workbook returns of the libraries built on this one, saved through the same save.
        qx::yyssb::registerForms(catalogue);
        qx::qysdsyj::registerForms(catalogue);
        qx::grdzhhhqy::registerForms(catalogue);
        qx::cwbb::registerForms(catalogue);
        qx::qysdshj::registerForms(catalogue);
        declarationMonth = common::GsSBRQ;
    }
    void TearDown() override {
        delete current.data();
        common::GsSBRQ = declarationMonth;
        ReportsFixtureOver::TearDown();
    }
    // The databases' rows and, by their bytes, the line files of the taxpayer's folder (the files
    // below it, a saved workbook among them, by their size through the kept folder).
    QStringList content() { return walk::contentOf(con()) + walk::bytesOfFiles(outDir()); }

    QPointer<QWidget> current;
    QString declarationMonth;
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

// The power going at any file call of each operation: the folders, as the disk then holds them and
// opened again, hold what they held before the operation or what it left, and never less than
// the operator was told (its success) before the power went.
TEST_P(BusinessWriteWalk, APowerCutAtAnyFileCallEndsLandedOrUnchanged) {
    const Operation &op = operations().at(GetParam().operation);
    if (op.ready) op.ready(*this);
    delete current.data();
    reopenData();
    QDir().mkpath(outDir());
    walk::Operation walked{op.success, [this, &op] { return op.open(*this); }, {}};
    walked.slice = GetParam().slice;
    walked.slices = op.slices;
    const size_t looked = walk::powerCutOver(walked, {QFileInfo(common::taxdbPath()).absolutePath(), outDir()},
                                             [this] { dm->closeAll(); }, [this] { reopenData(); }, [this] { return content(); });
    RecordProperty("cutsLookedAt", int(looked));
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

// How a run is judged whose failed point is the sync of a folder after a file took its place there:
// the file landed, so the run must say its success with the doubt about the disk beside it, once;
// a failure said over the landed file, a success without the doubt, or a doubt left unsaid when
// the action ended is a fault. A run that failed before its file took its place keeps the old
// state and says its failure with its cause.
TEST(WriteWalkVerdict, AFileLandedBeforeItsFolderSyncWasRefusedIsSaidSavedWithTheDoubt) {
    const QString success = QStringLiteral("保存成功!");
    const QString doubt = QStringLiteral("数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘空间不足");
    const QString failure = QStringLiteral("保存失败!\n原因：磁盘空间不足");
    const struct {
        const char *name;
        bool landed;
        QStringList said;
        bool doubtLeft;
        bool passes;
    } cases[] = {
        {"landed, its success with the doubt", true, {success + QLatin1Char('\n') + doubt}, false, true},
        {"landed, said failed", true, {failure}, false, false},
        {"landed, its success without the doubt", true, {success}, false, false},
        {"landed, its success and the doubt left unsaid", true, {success}, true, false},
        {"landed, its success with the doubt and a failure", true, {failure, success + QLatin1Char('\n') + doubt}, false, false},
        {"the old state kept, said failed", false, {failure}, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        walk::Verdict v;
        v.reached = true;
        v.folderSyncFailed = true;
        v.refusedCause = QStringLiteral("磁盘空间不足");
        v.success = success;
        v.landed = c.landed;
        v.unchanged = !c.landed;
        v.messages = c.said;
        v.doubtLeft = c.doubtLeft;
        v.successSaid = c.said.contains(success);
        for (const QString &m : c.said) v.causeSaid = v.causeSaid || m.endsWith(QStringLiteral("\n原因：磁盘空间不足"));
        EXPECT_EQ(v.fault().isEmpty(), c.passes) << v.fault().toStdString();
    }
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

// A new return of the catalogue's `formClass` filled in on 2009-05-20.
QVariantMap newReturn() {
    return {{QStringLiteral("mode"), 0}, {QStringLiteral("fillDate"), QStringLiteral("2009-05-20")}};
}

// The deduction detail of the business tax (a return of the outside forms) with one item typed;
// its save pressed.
std::function<void()> deductionDetail(BusinessWriteWalk &w) {
    auto *f = w.fromCatalogue<qx::outside::TOutsideReturn>("TFrm_ESale_BalanceLevy", newReturn());
    BusinessWriteWalk::fillRow(*f->Cell_BB, 10, QStringLiteral("支付境外代理费"), 2468.25);
    return [f] { f->btnSave->click(); };
}

// The income tax prepayment of a single enterprise (list A) or of one assessed (list B), its
// amounts typed.
void prepaymentTaxpayer(BusinessWriteWalk &w, const char *assessed) {
    common::TTrans &t = w.context();
    t.SetCYL(QString::fromLatin1(assessed));
    t.SetSDSSBFS(QStringLiteral("0"));
    t.Setqysdssblx(0);
    common::GsSBRQ = QStringLiteral("20095");
}
std::function<void()> prepaymentA(BusinessWriteWalk &w) {
    prepaymentTaxpayer(w, "0");
    auto *f = w.fromCatalogue<qx::qysdsyj::TFrm_QYSDSYJ>("TFrm_QYSDSYJ", newReturn());
    for (int col : {5, 6}) f->Cell_BB->SetCellDouble(col, 11, 0, 180000);
    return [f] { f->btnSave->click(); };
}
std::function<void()> prepaymentB(BusinessWriteWalk &w) {
    prepaymentTaxpayer(w, "1");
    auto *f = w.fromCatalogue<qx::qysdsyj::TFrm_QYSDSYJB>("TFrm_QYSDSYJB", newReturn());
    f->Cell_BB->SetCellDouble(5, 9, 0, 200000);
    f->Cell_BB->SetCellDouble(6, 9, 0, 200000);
    f->Cell_BB->SetCellDouble(6, 13, 0, 0.1);
    f->Cell_BB->CalculateAll();
    return [f] { f->btnSave->click(); };
}

// The balance sheet of the financial statements filled so that every rule holds; its save or its
// check pressed.
std::function<void()> balanceSheet(BusinessWriteWalk &w, bool checked) {
    auto *f = w.fromCatalogue<qx::cwbb::TStatementForm>(
        "TFrm_CWBB1", {{QStringLiteral("mode"), 0}, {QStringLiteral("levyType"), QStringLiteral("44")},
                       {QStringLiteral("fillDate"), QStringLiteral("2009-05-20")}, {QStringLiteral("sbfs"), QStringLiteral("0")}});
    cell::SheetOps &c = *f->Cell_BB;
    for (int col : {4, 5}) {
        c.SetCellDouble(col, 66, 0, 500);      // line 47, the assets' total
        c.SetCellDouble(col + 4, 66, 0, 500);  // line 108
        c.SetCellDouble(col, 32, 0, 80);       // line 27
        c.SetCellDouble(col, 10, 1, 30);       // line 5
        c.SetCellDouble(col + 4, 26, 1, 20);   // line 42
    }
    c.SetCellDouble(4, 6, 3, 12);  // the express report's line 1
    c.SetCellString(4, 2, 0, QStringLiteral("2009-04-01"));  // the period of April
    c.SetCellString(5, 2, 0, QStringLiteral("2009-04-30"));
    if (checked) return [f] { f->tbcheck->click(); };
    return [f] { f->btnSave->click(); };
}

// A partnership of three investors; the audited income tax return of its investors, its taxable
// income typed; its save or its check pressed.
void partnership(BusinessWriteWalk &w) {
    common::TTrans &t = w.context();
    t.SetQYDZ(QStringLiteral("泽尔巴市一路1号"));
    t.SetQYHYLB(QStringLiteral("商业"));
    t.SetQYDH(QStringLiteral("0571-1234567"));
    t.SetGRDZHHHQYGRSDSSRZE(QStringLiteral("30000"));
    t.SetGRDZHHHQYGRSDSYSSDL(QStringLiteral("0.1"));
    std::vector<common::TPartner> partners;
    for (int i = 1; i <= 3; ++i)
        partners.push_back({QStringLiteral("33010119800101%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("投资者%1").arg(i),
                            QStringLiteral("0.2"), {}, {}, t.GetQYBH(), QStringLiteral("R%1").arg(i), QStringLiteral("身份证")});
    t.SetPartnerInfo(partners);
}
std::function<void()> investorReturn(BusinessWriteWalk &w, bool checked) {
    partnership(w);
    auto *f = w.fromCatalogue<qx::grdzhhhqy::TFrm_GRSDSBase>("TFrm_GRDZHHHQYGRSDSSB_CZ",
                                                         {{QStringLiteral("mode"), 0}, {QStringLiteral("fillDate"), QStringLiteral("2010-02-10")}});
    f->Cell_BB->SetCellDouble(4, 7, 1, 10000);  // the taxable income
    f->Cell_BB->SetCellDouble(6, 7, 1, 0.2);    // the rate
    f->Cell_BB->SetCellDouble(7, 7, 1, 1250);   // the quick deduction
    f->Cell_BB->CalculateAll();
    if (checked) return [f] { f->tbcheck->click(); };
    return [f] { f->btnSave->click(); };
}

// The income tax settlement of an assessed enterprise (list B) for 2008, started from its wizard,
// its income and its rate typed; its save or its check pressed.
std::function<void()> assessedSettlement(BusinessWriteWalk &w, bool checked) {
    common::TTrans &t = w.context();
    t.SetCYL(QStringLiteral("1"));
    t.Setqysdshjlx(3);
    common::GsSBRQ = QStringLiteral("20095");
    w.fromCatalogue<QWidget>("TFrm_Wizard_First", {{QStringLiteral("bbType"), QStringLiteral("1")}, {QStringLiteral("sbfs"), QStringLiteral("0")}});
    qx::qysdshj::TFrm_Wizard_First *wizard = qx::qysdshj::Frm_Wizard_First;
    wizard->FramFirst->dtkStart->setDate(QDate(2008, 1, 1));
    wizard->FramFirst->dtkEnd->setDate(QDate(2008, 12, 31));
    wizard->SPNextClick();
    wizard->SPFinishClick();
    QApplication::processEvents();
    qx::qysdshj::TSettlementForm *f = w.keep<qx::qysdshj::TSettlementForm>(qx::qysdshj::frm_QYSDSHJB);
    cell::SheetOps &c = *f->Cell_BB;
    c.SetCellDouble(6, 8, 0, 1000000);
    c.SetCellDouble(6, 9, 0, 0.1);
    c.SetCellDouble(4, 7, 3, 1000000);  // schedule 1, line 1
    f->SpeedButton1Click();
    c.CalculateAll();
    if (checked) return [f] { f->tbcheck->click(); };
    return [f] { f->btnSave->click(); };
}

// The 2009 summary of the partnership's second investor, started from its wizard, his income, rate
// and what he paid typed; its save or its check pressed.
std::function<void()> investorSummary(BusinessWriteWalk &w, bool checked) {
    partnership(w);
    auto *wizard = new qx::grdzhhhqy::TFrm_Wiszard_First_HHQYTZZGRSDSHZ;
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->Trans = &w.context();
    wizard->Today = QDate(2010, 3, 1);
    w.shown(wizard);
    wizard->first->ListBox1->setCurrentRow(1);
    wizard->SPNext->click();
    wizard->SPFinish->click();
    qx::grdzhhhqy::TFrm_InvestorSummary *f = w.keep(wizard->opened());
    cell::SheetOps &c = *f->Cell_BB;
    c.SetCellDouble(8, 9, 0, 50000);
    c.SetCellDouble(8, 13, 0, 0.35);
    c.SetCellDouble(8, 14, 0, 6750);
    c.SetCellDouble(8, 19, 0, 750);
    if (checked) return [f] { f->tbcheck->click(); };
    return [f] { f->btnSave->click(); };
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
        // The related-party report of the wizard, checked and saved.
        {"RelatedPartyReportChecked",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TFrm_QYSDSGL::tbcheckClick")},
         nullptr,
         [](BusinessWriteWalk &w) {
             TFrm_QYSDSGL *report = w.relatedPartyReport();
             return [report] { report->tbcheck->click(); };
         },
         QStringLiteral("数据表单校验并保存成功!"),
         {},
         2},
        {"OutsideReturnSaved",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TOutsideReturn::btnSaveClick")},
         nullptr,
         deductionDetail,
         QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!")},
        {"PrepaymentListA",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TFrm_QYSDSYJ::btnSaveClick")},
         nullptr,
         prepaymentA,
         QStringLiteral("数据保存成功!")},
        {"PrepaymentListB",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TFrm_QYSDSYJB::btnSaveClick")},
         nullptr,
         prepaymentB,
         QStringLiteral("数据保存成功!")},
        {"BalanceSheetSaved",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TStatementForm::btnSaveClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return balanceSheet(w, false); },
         QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!")},
        {"BalanceSheetChecked",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TStatementForm::tbcheckClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return balanceSheet(w, true); },
         QStringLiteral("数据保存成功!")},
        {"InvestorReturnSaved",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TFrm_GRSDSBase::btnSaveClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return investorReturn(w, false); },
         QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!")},
        {"InvestorReturnChecked",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TFrm_GRSDSBase::tbcheckClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return investorReturn(w, true); },
         QStringLiteral("数据保存成功!")},
        {"InvestorSummarySaved",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TFrm_InvestorSummary::btnSaveClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return investorSummary(w, false); },
         QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!")},
        {"InvestorSummaryChecked",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TFrm_InvestorSummary::tbcheckClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return investorSummary(w, true); },
         QStringLiteral("数据保存成功!")},
        {"AssessedSettlementSaved",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TSettlementForm::btnSaveClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return assessedSettlement(w, false); },
         QStringLiteral("保存成功!")},
        {"AssessedSettlementChecked",
         {QStringLiteral("form TFrm_SingleParent"), QStringLiteral("TSettlementForm::tbcheckClick")},
         nullptr,
         [](BusinessWriteWalk &w) { return assessedSettlement(w, true); },
         QStringLiteral("保存成功!")},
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
