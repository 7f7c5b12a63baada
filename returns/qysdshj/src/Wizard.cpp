/*
 * Runs the settlement wizard and opens the return it leads to. FormShow builds the period page and
 * the finish page and proposes last calendar year. SPNextClick checks the period and fills the
 * summary. SPFinishClick creates the type A or type B form from bbType, starts it as a new return
 * with the period written into its cells, and closes the wizard. Frm_Wizard_First points at the
 * live wizard, which keeps to one open at a time.
 */
#include "qx/qysdshj/Wizard.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/Trans.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTextEdit>

namespace qx::qysdshj {

TFrm_Wizard_First *Frm_Wizard_First = nullptr;

namespace {
const QString kIso = QStringLiteral("yyyy-MM-dd");
const QString kPeriodTitle = QStringLiteral("所得税属期错误");
}  // namespace

TFram_WizardFirst::TFram_WizardFirst(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fram_WizardFirst"));
    // The period the return opens for: a choice, nothing kept.
    ui::notInput(this);
    auto *g = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("汇缴属期设定："), this);
    g->addWidget(Label1, 0, 0, 1, 4);
    Memo1 = new QTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setPlainText(QStringLiteral(
        "　　“税款所属期间”：正常经营的纳税人，填报公历当年1月1日至12月31日；纳税人年度中间开业的，填报实际生产经营之日的"
        "当月1日至同年12月31日；纳税人年度中间发生合并、分立、破产、停业等情况的，填报公历当年1月1日至实际停业或法院裁定并宣告"
        "破产之日的当月月末；纳税人年度中间开业且年度中间又发生合并、分立、破产、停业等情况的，填报实际生产经营之日的当月1日至"
        "实际停业或法院裁定并宣告破产之日的当月月末。"));
    g->addWidget(Memo1, 1, 0, 1, 4);
    dtkStart = new QDateEdit(this);
    dtkStart->setObjectName(QStringLiteral("dtkStart"));
    dtkEnd = new QDateEdit(this);
    dtkEnd->setObjectName(QStringLiteral("dtkEnd"));
    for (QDateEdit *d : {dtkStart, dtkEnd}) {
        d->setDisplayFormat(kIso);
        d->setCalendarPopup(true);
    }
    g->addWidget(new QLabel(QStringLiteral("所属时间起："), this), 2, 0);
    g->addWidget(dtkStart, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("所属时间止："), this), 2, 2);
    g->addWidget(dtkEnd, 2, 3);
}

// Checks only the order of the dates; the same-year rule lives in settlementPeriodError.
void TFram_WizardFirst::SpeedButton3Click() {
    if (dtkEnd->date() <= dtkStart->date())
        ui::dialogs().info(QStringLiteral("所得税属期起日必须小于之日"), kPeriodTitle);
}

// Returns an empty string when the period passes. The end must come after the start, so an equal
// day fails, and both dates must fall in one year; 2008-07-01 to 2009-06-30 fails the second rule.
QString settlementPeriodError(const QDate &start, const QDate &end) {
    if (end <= start) return QStringLiteral("所得税属期起日必须小于所得税属期止日");
    if (start.year() != end.year()) return QStringLiteral("企业所得税汇缴属期年度必须相同");
    return {};
}

TFrm_Wizard_First::TFrm_Wizard_First(QWidget *owner) : TFrm_WiszardParent(owner) {
    Frm_Wizard_First = this;
    setObjectName(QStringLiteral("Frm_Wizard_First"));
    setWindowTitle(QStringLiteral("企业所得税汇缴向导"));
    resize(545, 349);
}

TFrm_Wizard_First::~TFrm_Wizard_First() {
    if (Frm_Wizard_First == this) Frm_Wizard_First = nullptr;
}

void TFrm_Wizard_First::FormShow() {
    FramFirst = new TFram_WizardFirst;
    FramFinish = new common::TFram_WizardFinish;
    // Proposes the whole of last year; run in 2009, the dates are 2008-01-01 to 2008-12-31.
    const int lastYear = QDate::currentDate().year() - 1;
    FramFirst->dtkStart->setDate(QDate(lastYear, 1, 1));
    FramFirst->dtkEnd->setDate(QDate(lastYear, 12, 31));
    SetStepFrames({FramFirst, FramFinish});
    PsetWizardStatu(0);
}

void TFrm_Wizard_First::SPNextClick() {
    // Acts only on the first step, and only after FormShow has built the pages.
    if (Step() != 0 || !FramFirst) return;
    PFrame->setFocus();
    const QDate start = FramFirst->dtkStart->date(), end = FramFirst->dtkEnd->date();
    const QString error = settlementPeriodError(start, end);
    if (!error.isEmpty()) {
        ui::dialogs().info(error, kPeriodTitle);
        return;
    }
    PsetWizardStatu(1);
    const QString rows[4][2] = {{QStringLiteral("纳税人识别号"), Trans ? Trans->GetSWDJZH() : QString()},
                                {QStringLiteral("纳税人名称"), Trans ? Trans->GetQYMC() : QString()},
                                {QStringLiteral("企业所得税汇缴起日"), start.toString(kIso)},
                                {QStringLiteral("企业所得税汇缴止日"), end.toString(kIso)}};
    // Column 0 takes the caption and column 1 the value, in rows 0 to 3. Without a transaction the
    // taxpayer values are empty.
    for (int r = 0; r < 4; ++r) {
        FramFinish->setCell(0, r, rows[r][0]);
        FramFinish->setCell(1, r, rows[r][1]);
    }
}

void TFrm_Wizard_First::SPFinishClick() {
    // Without the period page, a transaction, or a bbType of "0" or "1", the wizard closes and
    // opens nothing.
    if (!FramFirst || !Trans || (bbType_ != QLatin1String("0") && bbType_ != QLatin1String("1"))) {
        close();
        return;
    }
    const QDate today = QDate::currentDate();
    TSettlementForm *form = nullptr;
    if (bbType_ == QLatin1String("0")) form = new TFrmQYSDSHJ(nullptr, Trans);
    else form = new Tfrm_QYSDSHJB(nullptr, Trans);
    form->FileName = form->profile().templateName;
    form->TaxKind = QStringLiteral("51");
    form->FillDate = today.toString(kIso);
    // Mode 0 is set before PsetFormInit, so the form starts as a new return from the template
    // named above.
    form->PSetMode(0);
    form->PsetFormInit();
    // The wizard's cells are written only when the template loaded, then recalculated so the
    // totals take in the period and the years.
    if (!form->Cell_BB->GetFileName().isEmpty())
        settlement::writeWizardCells(*form->Cell_BB, form->profile(), FramFirst->dtkStart->date(),
                                     FramFirst->dtkEnd->date(), *Trans, today);
    form->Cell_BB->CalculateAll();
    form->SetSBFS(sbfs_);
    // The return opens on its navigation page with the toolbar hidden.
    form->tbwizardClick();
    // Type A goes into the main window's area when one was given; type B, or type A without an
    // area, opens maximized on its own.
    if (Area && form->profile().full) {
        ui::showInArea(*Area, form, true);
    } else {
        form->showMaximized();
    }
    OpenedReturn = form;
    close();
}

}  // namespace qx::qysdshj
