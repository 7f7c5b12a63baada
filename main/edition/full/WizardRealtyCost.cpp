/*
 * Runs the start wizard for a real-estate project's quarterly cost declaration.
 * openRealtyCostWizard first asks pickRealtyCostProject for a project, then builds the wizard and
 * lets FormInit read that project's declaration history into costRecord_. FormShow builds the
 * period page and the summary page and preselects the previous quarter. SPNextClick checks the
 * chosen quarter against the history with CheckDate, writes the period into costRecord_ and fills
 * the summary. SPFinishClick hands the record to Tfm_RealtyCostReport and closes the wizard.
 * Without a record from FormInit, SPNextClick and SPFinishClick do nothing.
 */
#include "qx/main/WizardRealtyCost.h"
#include "qx/ui/AreaWindow.h"

#include "qx/business/Forms.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/realty/RealCost.h"
#include "qx/realty/RealProjectPick.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qx::main {

// Holds the wizard that openRealtyCostWizard last opened. The destructor clears it only when it
// still points at the closing instance, so an older wizard closing never resets a newer one.
TFrm_Wizard_First_REALTYCOST *Frm_Wizard_First_REALTYCOST = nullptr;

namespace {
QString costText(const char *text) { return QString::fromUtf8(text); }
QString isoDate(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// The first day of quarter `q` (0 .. 3) of `year`, and its last.
QDate quarterStart(int year, int q) { return QDate(year, q * 3 + 1, 1); }
// The end is the next quarter's first day minus one. For q = 3 in 2024, 2024-10-01 plus three
// months is 2025-01-01, which gives 2024-12-31 across the year change.
QDate quarterEnd(int year, int q) { return quarterStart(year, q).addMonths(3).addDays(-1); }
}  // namespace

// A replaceable std::function; openRealtyCostWizard checks that it is not empty before calling it.
std::function<bool(const common::OpenState &, QString &, QString &)> pickRealtyCostProject =
    [](const common::OpenState &state, QString &projectId, QString &projectName) {
        // The project picker of the real-estate library, modal, for the cost declaration.
        realty::RealPick pick;
        // Any result other than mrOk, such as a cancel or a failure, counts as no pick.
        if (realty::pickModal(state.owner, state.invoice, state.rights, realty::ProjectPickMode::CostDeclaration, pick) !=
            invoice::mrOk)
            return false;
        projectId = pick.project.RRIR_ID;
        projectName = pick.project.RRIR_NAME;
        // A picker that answered OK but returned an empty project id still counts as no project.
        return !projectId.isEmpty();
    };

// ---------------------------------------------------------------- the period page

TFram_WizardFirst_REALTYCOST::TFram_WizardFirst_REALTYCOST(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fram_WizardFirst_REALTYCOST"));
    // The period the statements open for: a choice, nothing kept.
    ui::notInput(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(costText("房地产开发企业成本费用申报属期设定："), this));
    Memo = new QTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setMaximumHeight(70);
    Memo->setPlainText(costText("房地产开发企业成本费用报表按季申报，报表属期默认为填报日期的上一季度，可以修改。"));
    v->addWidget(Memo);
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(costText("报表属期："), this));
    cxSpinEdit1 = new QSpinBox(this);
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    cxSpinEdit1->setRange(1900, 9999);
    period->addWidget(cxSpinEdit1);
    period->addWidget(new QLabel(costText("年"), this));
    cbb_J = new QComboBox(this);
    cbb_J->setObjectName(QStringLiteral("cbb_J"));
    cbb_J->addItems({costText("1月-3月"), costText("4月-6月"), costText("7月-9月"), costText("10月-12月")});
    period->addWidget(cbb_J);
    period->addStretch(1);
    v->addLayout(period);
    v->addStretch(1);
}

// ---------------------------------------------------------------- the wizard

TFrm_Wizard_First_REALTYCOST::TFrm_Wizard_First_REALTYCOST(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                           common::TUserRight *rights)
    : TFrm_WiszardParent(owner), invoiceTrans_(invoiceTrans), rights_(rights) {
    setObjectName(QStringLiteral("Frm_Wizard_First_REALTYCOST"));
    setWindowTitle(costText("企业成本费用填写向导"));
    btnPori = spPori;
    btnSPNext = SPNext;
    btn1 = SpeedButton2;
    btnSPFinish = SPFinish;
    pnlPFrame = PFrame;
    btnPori->setObjectName(QStringLiteral("btnPori"));
    btnSPNext->setObjectName(QStringLiteral("btnSPNext"));
    btn1->setObjectName(QStringLiteral("btn1"));
    btnSPFinish->setObjectName(QStringLiteral("btnSPFinish"));
    pnlPFrame->setObjectName(QStringLiteral("pnlPFrame"));
    // Centres the window on the primary screen; the move is skipped when there is no screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFrm_Wizard_First_REALTYCOST::~TFrm_Wizard_First_REALTYCOST() {
    if (Frm_Wizard_First_REALTYCOST == this) Frm_Wizard_First_REALTYCOST = nullptr;
}

realty::Tfm_RealtyCostReport *TFrm_Wizard_First_REALTYCOST::report() const {
    // report_ is a QPointer, so this is null once the declaration window is destroyed, and also
    // when the widget is not a cost report.
    return qobject_cast<realty::Tfm_RealtyCostReport *>(report_.data());
}

bool TFrm_Wizard_First_REALTYCOST::FormInit() {
    // Resets first, so a failed read leaves no stale record from an earlier call.
    costRecord_.reset();
    try {
        costRecord_ = common::TInvoiceCommonClass::getRrirIdHisData(ProjectId);
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(costText("读取项目成本费用申报记录失败！"), e), ui::titleSystemInfo());
        return false;
    }
    // The picked id and name overwrite the history record's, so the declaration carries the
    // project the operator chose.
    costRecord_->RRIR_ID = ProjectId;
    costRecord_->RRIR_NAME = ProjectName;
    return true;
}

void TFrm_Wizard_First_REALTYCOST::FormShow() {
    first = new TFram_WizardFirst_REALTYCOST;
    finish = new common::TFram_WizardFinish;
    // The period page comes first and the summary page last. ShowDate needs first to exist, so the
    // pages must be built before it runs.
    SetStepFrames({first, finish});
    ShowDate();
    PsetWizardStatu(0);
}

void TFrm_Wizard_First_REALTYCOST::ShowDate() {
    // Today 2024-02-10 gives q = 0, so the year is 2023 and index 3 ("10月-12月"). Today 2024-08-05
    // gives q = 2, so the year is 2024 and index 1 ("4月-6月").
    const int q = (Today.month() - 1) / 3;  // today's quarter, 0 .. 3
    first->cxSpinEdit1->setValue(q == 0 ? Today.year() - 1 : Today.year());
    first->cbb_J->setCurrentIndex(q == 0 ? 3 : q - 1);
}

void TFrm_Wizard_First_REALTYCOST::getLastSeason(QString &start, QString &end) const {
    const int q = (Today.month() - 1) / 3;
    const int year = q == 0 ? Today.year() - 1 : Today.year();
    const int last = q == 0 ? 3 : q - 1;
    start = isoDate(quarterStart(year, last));
    // Uses the same rule as ShowDate but reads only Today. The comparison in CheckDate therefore
    // does not depend on what the operator changed on the page.
    end = isoDate(quarterEnd(year, last));
}

void TFrm_Wizard_First_REALTYCOST::getSelSeason(QString &start, QString &end) const {
    const int q = first ? first->cbb_J->currentIndex() : -1;
    // With no page, or a combo index outside 0 .. 3, start and end stay as the caller passed them;
    // SPNextClick passes them empty.
    if (q < 0 || q > 3) return;
    const int year = first->cxSpinEdit1->value();
    start = isoDate(quarterStart(year, q));
    end = isoDate(quarterEnd(year, q));
}

bool TFrm_Wizard_First_REALTYCOST::IsInList(const QString &start, const QString &end) const {
    // Without a record or without a history list, no quarter counts as declared.
    if (!costRecord_ || !costRecord_->HISLIST) return false;
    for (const common::REALTY_COST_PERIOD &p : *costRecord_->HISLIST)
        if (p.BEGINDATE == start && p.ENDDATE == end) return true;
    return false;
}

bool TFrm_Wizard_First_REALTYCOST::CheckDate(const QString &start, const QString &end) {
    // Each check decides the repeat flag afresh: a "No" to the previous quarter followed by a
    // quarter never declared must not send that quarter as a repeated one.
    if (costRecord_) costRecord_->REPEATFLAG = 0;
    QString lastStart, lastEnd;
    getLastSeason(lastStart, lastEnd);
    const bool declared = IsInList(start, end);
    // A quarter other than the previous one may be declared only if it was never declared before.
    if (start != lastStart || end != lastEnd) {
        if (declared) {
            ui::dialogs().warn(costText("您申报的季度不是上一季度，且已申报过，不能在客户端重复申报，请到大厅申报！"),
                               ui::titleSystemInfo());
            return false;
        }
        return true;
    }
    if (!declared) return true;
    // The flag is set before asking. A "Yes" sends the quarter as a repeat; a "No" returns false,
    // and the next check clears the flag again.
    if (costRecord_) costRecord_->REPEATFLAG = 1;
    return ui::dialogs().askYesNo(costText("您要申报的季度已申报过，是否重复申报?"), ui::titleSystemInfo());
}

void TFrm_Wizard_First_REALTYCOST::SPNextClick() {
    if (!first || !costRecord_) return;
    QString start, end;
    getSelSeason(start, end);
    if (!CheckDate(start, end)) return;
    costRecord_->BEGINDATE = start;
    costRecord_->ENDDATE = end;
    pnlPFrame->setFocus();
    // The period is rewritten on every Next, but the page change and the summary happen only when
    // leaving step 0.
    if (Step() != 0) return;
    PsetWizardStatu(1);
    const QStringList labels{costText("纳税人识别号"), costText("纳税人名称"), costText("成本费用报表属期")};
    // Without invoiceTrans_, the taxpayer id and name in the summary stay empty.
    const QStringList values{invoiceTrans_ ? invoiceTrans_->RTP_IDENTIFYID : QString(),
                             invoiceTrans_ ? invoiceTrans_->RTP_NAME : QString(),
                             first->cxSpinEdit1->text() + costText("年") + first->cbb_J->currentText()};
    // Three rows, each holding labels[i] beside values[i].
    finish->tsGrid1->setRowCount(3);
    for (int i = 0; i < 3; ++i) {
        finish->setCell(0, i, labels[i]);
        finish->setCell(1, i, values[i]);
    }
}

void TFrm_Wizard_First_REALTYCOST::SPFinishClick() {
    if (!costRecord_) return;
    // The report gets no parent. If it does not open, it is deleted and the wizard still closes,
    // so no declaration opens.
    auto *form = new realty::Tfm_RealtyCostReport(nullptr, invoiceTrans_, rights_);
    form->SetCostRecord(costRecord_);
    form->PsetFormInit();
    if (!form->opened()) {
        delete form;
        close();
        return;
    }
    // Kept through a QPointer, so report() turns null when the declaration window goes away.
    report_ = form;
    common::OpenState where;
    where.area = Area;
    business::showReturnForm(form, where);
    close();
}

QWidget *openRealtyCostWizard(const common::OpenState &state) {
    QString projectId, projectName;
    if (!pickRealtyCostProject || !pickRealtyCostProject(state, projectId, projectName)) return nullptr;
    auto *wizard = new TFrm_Wizard_First_REALTYCOST(nullptr, state.invoice, state.rights);
    // The global is set before FormInit. If FormInit fails, the wizard is deleted and its
    // destructor clears the global again.
    Frm_Wizard_First_REALTYCOST = wizard;
    wizard->ProjectId = projectId;
    wizard->ProjectName = projectName;
    wizard->Area = state.area;
    if (!wizard->FormInit()) {
        delete wizard;
        return nullptr;
    }
    // Modal for the application while it is open; the window closes itself.
    wizard->setWindowModality(Qt::ApplicationModal);
    wizard->show();
    return wizard;
}

}  // namespace qx::main
