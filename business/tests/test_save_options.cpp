// The saver's options: one table of cases over the ordinary return, the withholding report and
// the related-party report (their own option sets) (header date, the sheets stored, the form's own placeholders, error
// position, check path, closing texts), the print-range shifts, and the wizard base.
#include "BusinessFixture.h"

#include "qx/business/Kjqysdsbgb.h"
#include "qx/business/Qysdsgl.h"
#include "qx/business/WiszardParent.h"
#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"
#include "qx/common/CheckDialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

using namespace qx;
using namespace qx::business;

namespace {


// The option sets of the two reports of this library that save otherwise than the ordinary return,
// as the forms hand them to the saver (the related-party report stores the sheets of its chooser:
// here sheets 0 and 2 of three).
TWorkbookSaveOptions withholding() { return TFrm_KJQYSDSBGB::SaveOptions(); }
TWorkbookSaveOptions related(const QString &closing) { return TFrm_QYSDSGL::SaveOptions({0, 2}, closing); }

}  // namespace

class SaveOptions : public BusinessFixture {
protected:
    void SetUp() override {
        BusinessFixture::SetUp();
        exec(QStringLiteral("create table T_OPT (DT_ID TEXT, DEG_ID TEXT, ZBTAX_DATE TEXT, NAME TEXT)"));
        exec(QStringLiteral("insert into Z_TBTOSHEET (CLLFILE,cell_sheet,TABLENAME,KEYFIELD) values ('opt.cll',0,'T_OPT','DT_ID')"));
        cell = std::make_unique<cell::WorkbookOps>();
        EXPECT_TRUE(cell->workbook().insertSheets(1, 2, 9, 12));
    }
    void TearDown() override {
        cell.reset();
        BusinessFixture::TearDown();
    }
    // Row 2 of every sheet stores the sheet's name (column B) with the placeholders `own`.
    void fill(const QStringList &own) {
        QStringList values;
        for (const QString &p : own) values << QLatin1Char(':') + p;
        for (int s = 0; s < 3; ++s) {
            cell->SetCellString(2, 2, s, QStringLiteral("sheet%1").arg(s));
            cell->SetCellString(8, 2, s, QStringLiteral("insert into T_OPT(%1,NAME) values (%2,:B)")
                                             .arg(own.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
        }
        cell->SetCellString(4, 4, 0, QStringLiteral("2009-01-01"));
    }
    std::unique_ptr<cell::WorkbookOps> cell;
};

TEST_F(SaveOptions, CaseTable) {
    struct Case {
        const char *name;
        TWorkbookSaveOptions options;
        QStringList placeholders;  // those the row statements use
        bool check;
        const char *dhDate;        // expected DH_DATE; null: nothing saved
        const char *rows;          // expected names stored, in sheet order
        const char *idColumn;      // the column that carries the declaration id
        QString message;           // the last message
    };
    const QStringList plain{QStringLiteral("DT_ID"), QStringLiteral("ZBTAX_DATE")};
    const QStringList deg{QStringLiteral("DEG_ID"), QStringLiteral("ZBTAX_DATE")};
    TWorkbookSaveOptions settlementLike;
    settlementLike.headerDate = TWorkbookSaveOptions::HeaderDate::CellPrefix;
    settlementLike.checkedText = QStringLiteral("校验并且保存成功!");
    const std::vector<Case> cases{
        {"ordinary return: every sheet, month of the start date", TWorkbookSaveOptions(), plain, false, "2009-12",
         "sheet0,sheet1,sheet2", "DT_ID", QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!")},
        {"ordinary return checked (no rule class: warned, saved)", TWorkbookSaveOptions(), plain, true, "2009-12",
         "sheet0,sheet1,sheet2", "DT_ID", QStringLiteral("数据保存成功!")},
        {"withholding report: empty date, first sheet only, checked", withholding(), plain, true, "", "sheet0",
         "DT_ID", QStringLiteral("数据保存成功!")},
        {"related-party report: chooser sheets, DEG_ID", related(QStringLiteral("数据保存成功!")), deg, false, "",
         "sheet0,sheet2", "DEG_ID", QStringLiteral("数据保存成功!")},
        {"related-party report: check and save text", related(QStringLiteral("数据表单校验并保存成功!")), deg, true,
         "", "sheet0,sheet2", "DEG_ID", QStringLiteral("数据表单校验并保存成功!")},
        {"related-party options on statements that use DT_ID: refused, position named",
         related(QStringLiteral("x")), plain, false, nullptr, "", "DEG_ID", QStringLiteral("【报表:0;行:2数据保存错误】")},
        {"ordinary options on statements that use DEG_ID: refused", TWorkbookSaveOptions(), deg, false, nullptr, "",
         "DT_ID", QStringLiteral("【报表:0;行:2数据保存错误】")},
        {"settlement: first four characters of (4,4)", settlementLike, plain, true, "2009", "sheet0,sheet1,sheet2",
         "DT_ID", QStringLiteral("校验并且保存成功!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from T_OPT"));
        exec(QStringLiteral("delete from D_TAXKIND"));
        dialogs.clear();
        fill(c.placeholders);
        TWorkbookSave s(*cell, trans.get());
        s.Options = c.options;
        s.TaxKind = QStringLiteral("T9");
        s.FillDate = QStringLiteral("2009-12-31");
        s.SBFS = QStringLiteral("0");
        s.InitCellFile = s.FileName = QStringLiteral("opt.cll");
        common::D_TaxKindRec rec;
        rec.Btk_ID = QStringLiteral("T9");   // no check rules on either path
        rec.DT_LEVYTYPE = QStringLiteral("T9");
        rec.UPLOADFILE = QStringLiteral("opt.dat");
        rec.DH_BEGINDATE = QStringLiteral("2009-12-01");
        const bool ok = s.save(rec, c.check);
        EXPECT_EQ(dialogs.lastMessage(), c.message);
        if (!c.dhDate) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
            EXPECT_EQ(count(QStringLiteral("T_OPT")), 0);
            continue;
        }
        ASSERT_TRUE(ok) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select DH_DATE from D_TAXKIND")).toString(), QString::fromUtf8(c.dhDate));
        EXPECT_EQ(scalar(QStringLiteral("select group_concat(NAME) from (select NAME from T_OPT order by NAME)")).toString(),
                  QString::fromUtf8(c.rows));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_OPT where %1=:ID").arg(QString::fromUtf8(c.idColumn)),
                         {{QStringLiteral("ID"), s.Dtid}})
                      .toInt(),
                  QString::fromUtf8(c.rows).split(QLatin1Char(',')).size());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_OPT where ZBTAX_DATE='2009-12-31'")).toInt(),
                  QString::fromUtf8(c.rows).split(QLatin1Char(',')).size());
    }
}

TEST_F(SaveOptions, CellControlCheckPathShowsItsDialogAndSavesNothing) {
    auto routines = common::GetEitCheckRoutines();
    auto failing = routines;
    failing.checkSheet_51_34 = [](cell::SheetOps &, QStringList &errors) { errors << QStringLiteral("扣缴义务人名称不能为空"); };
    common::SetEitCheckRoutines(failing);
    fill({QStringLiteral("DT_ID"), QStringLiteral("ZBTAX_DATE")});
    TWorkbookSave s(*cell, trans.get());
    s.Options = withholding();
    s.TaxKind = QStringLiteral("51");
    s.FillDate = QStringLiteral("2009-12-31");
    s.InitCellFile = s.FileName = QStringLiteral("opt.cll");
    common::D_TaxKindRec rec;
    rec.Btk_ID = QStringLiteral("51");
    rec.DT_LEVYTYPE = QStringLiteral("34");
    rec.UPLOADFILE = QStringLiteral("opt.dat");
    QStringList tree;
    const bool shown = bt::withModal([&] { EXPECT_FALSE(s.save(rec, true)); },
                                     [&](QDialog *dlg) {
                                         auto *t = dlg->findChild<QTreeWidget *>();
                                         for (QTreeWidgetItemIterator it(t); *it; ++it) tree << (*it)->text(0);
                                     });
    common::SetEitCheckRoutines(routines);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(tree.contains(QStringLiteral("扣缴义务人名称不能为空"))) << tree.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(count(QStringLiteral("T_OPT")), 0);
}

TEST_F(SaveOptions, PrintRangeShiftsCountTheGrowthOfTheBlockOnce) {
    // Sheet 0: a block ending at its marker on row 9 inside the print range (template row 9);
    // sheet 1: the same block below a range that ends on row 6; sheet 2: no marker.
    const std::vector<PrintRangeShift> shifts{{PrintRangeShift::kAnySheet, QStringLiteral("cell_x_1"), 9}};
    for (int s : {0, 1, 2}) cell->workbook().setPrintRange(s, cell::Range(1, 1, 8, s == 1 ? 6 : 11));
    cell->SetCellString(7, 9, 0, QStringLiteral("CELL_X_1"));
    cell->SetCellString(7, 9, 1, QStringLiteral("cell_x_1"));
    for (int s : {0, 1}) cell->InsertRow(9, 2, s);   // two rows more in each block
    int c1, r1, c2, r2;
    shiftedPrintRange(*cell, 0, shifts, c1, r1, c2, r2);
    EXPECT_EQ(std::make_tuple(c1, r1, c2, r2), std::make_tuple(1, 1, 8, 13));   // moved with the rows, once
    shiftedPrintRange(*cell, 1, shifts, c1, r1, c2, r2);
    EXPECT_EQ(r2, 8);   // the range did not follow: the shift moves it
    shiftedPrintRange(*cell, 2, shifts, c1, r1, c2, r2);
    EXPECT_EQ(r2, 11);  // no marker: no shift
    shiftedPrintRange(*cell, 1, {{1, QString(), 0}}, c1, r1, c2, r2);
    EXPECT_EQ(r2, 6);   // an entry without a marker
}

// ---- the wizard base

namespace {

class TwoStepWizard : public TFrm_WiszardParent {
public:
    using TFrm_WiszardParent::TFrm_WiszardParent;
    void FormShow() override {
        ++shows;
        auto *first = new QLabel(QStringLiteral("first"));
        auto *last = new common::TFram_WizardFinish;
        SetStepFrames({first, last});
        PsetWizardStatu(0);
    }
    void SPNextClick() override { PsetWizardStatu(Step() + 1); }
    void FormClose() override { ++closes; }
    int shows = 0;
    int closes = 0;
};

}  // namespace

TEST_F(SaveOptions, WizardBaseStepsButtonsColoursAndClosing) {
    QPointer<TwoStepWizard> w = new TwoStepWizard;
    Frm_WiszardParent = w;
    w->setWindowTitle(QStringLiteral("测试导航"));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->size(), QSize(517, 353));
    EXPECT_EQ(w->RzPageControl1->tabText(0), QStringLiteral(" 测试导航"));
    w->show();
    w->hide();
    w->show();
    EXPECT_EQ(w->shows, 1);
    EXPECT_EQ(w->Step(), 0);
    EXPECT_TRUE(w->StepFrame(0)->isVisible());
    EXPECT_FALSE(w->StepFrame(1)->isVisible());
    EXPECT_TRUE(w->SPNext->isVisible());
    EXPECT_FALSE(w->SPFinish->isVisible());

    w->SPNext->click();
    EXPECT_EQ(w->Step(), 1);
    EXPECT_FALSE(w->StepFrame(0)->isVisible());
    EXPECT_TRUE(w->StepFrame(1)->isVisible());
    EXPECT_FALSE(w->SPNext->isVisible());
    EXPECT_TRUE(w->SPFinish->isVisible());
    w->spPori->click();
    EXPECT_EQ(w->Step(), 0);
    EXPECT_TRUE(w->SPNext->isVisible());

    w->WMActivate(true);
    EXPECT_EQ(w->pageColour(), QColor(0x00, 0x66, 0xCC));
    w->WMActivate(false);
    EXPECT_EQ(w->pageColour(), QColor(0xC0, 0xC0, 0xC0));

    // "上一步" at the first step closes; the wizard frees itself and the global is cleared.
    w->spPori->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(Frm_WiszardParent, nullptr);

    // The tab's close button and "取消" close at any step.
    QPointer<TwoStepWizard> v = new TwoStepWizard;
    v->show();
    v->SPNext->click();
    emit v->RzPageControl1->tabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(v.isNull());
    QPointer<TwoStepWizard> u = new TwoStepWizard;
    u->show();
    u->SpeedButton2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(u.isNull());
}
