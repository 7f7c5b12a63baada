/*
 * Builds a two-step wizard that opens an enterprise financial statement. The first page picks the
 * kind (monthly or quarterly, or yearly) and the period, and the finish page echoes the taxpayer
 * id, name and chosen period. TStatementWizard holds the shared flow: FormShow builds both pages,
 * SPNextClick fills the summary and SPFinishClick closes only when the subclass's openStatement
 * returns true. TFrm_Wizard_First_CWBB keeps dateShowType_ and levyType_ in step with the radio
 * buttons, then creates the form, writes the period and titles into its cells and shows it.
 * FormShow must run before the handlers that read `first` and its widgets.
 */
#include "qx/main/WizardCwbb.h"
#include "qx/ui/AreaWindow.h"

#include "qx/business/Forms.h"
#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/Trans.h"
#include "qx/cwbb/Cwbb.h"
#include "qx/ui/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qx::main {

// Global handle to the enterprise wizard; the destructor clears it only while it still points at
// that instance.
TFrm_Wizard_First_CWBB *Frm_Wizard_First_CWBB = nullptr;

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
QString iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// Built once; calendar order lets combo index 0..3 stand for quarters one to four.
const QStringList &quarters() {
    static const QStringList q{s("1月-3月"), s("4月-6月"), s("7月-9月"), s("10月-12月")};
    return q;
}
}  // namespace

// ---------------------------------------------------------------- the period page

TFram_WizardFirst_CWBB::TFram_WizardFirst_CWBB(bool quarterly, QWidget *parent) : QWidget(parent) {
    setObjectName(quarterly ? QStringLiteral("Fram_WizardFirst_JRCWBB") : QStringLiteral("Fram_WizardFirst_CWBB"));
    // The kind and period the statements open for: a choice, nothing kept.
    ui::notInput(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(s("财务报表属期设定："), this));
    Memo = new QTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setMaximumHeight(70);
    Memo->setPlainText(quarterly ? s("按季申报的财务报表属期默认为填报日期的上一季度，可以修改；按年申报的财务报表属期默认为上一年度。")
                                 : s("按月申报的财务报表属期默认为填报日期的上一月份，可以修改；按年申报的财务报表属期默认为上一年度，不能修改。"));
    v->addWidget(Memo);
    auto *kinds = new QHBoxLayout;
    RadioGroup1 = new QButtonGroup(this);
    rbFirst = new QRadioButton(quarterly ? s("按季申报") : s("按月申报"), this);
    rbSecond = new QRadioButton(s("按年申报"), this);
    RadioGroup1->addButton(rbFirst, 0);
    RadioGroup1->addButton(rbSecond, 1);
    kinds->addWidget(rbFirst);
    kinds->addWidget(rbSecond);
    v->addLayout(kinds);
    auto *period = new QHBoxLayout;
    Label1 = new QLabel(s("报表属期："), this);
    cxSpinEdit1 = new QSpinBox(this);
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    // Year limits; QSpinBox clamps any value set outside 1900..9999.
    cxSpinEdit1->setRange(1900, 9999);
    period->addWidget(Label1);
    period->addWidget(cxSpinEdit1);
    period->addWidget(new QLabel(s("年"), this));
    // Only one set of period widgets is created: cbb_J for the quarterly page, or cxSpinEdit2 and
    // RzLabel7 for the monthly one. Code that touches the month widgets must therefore run only on
    // the monthly page.
    if (quarterly) {
        cbb_J = new QComboBox(this);
        cbb_J->setObjectName(QStringLiteral("cbb_J"));
        cbb_J->addItems(quarters());
        period->addWidget(cbb_J);
    } else {
        cxSpinEdit2 = new QSpinBox(this);
        cxSpinEdit2->setObjectName(QStringLiteral("cxSpinEdit2"));
        cxSpinEdit2->setRange(1, 12);
        RzLabel7 = new QLabel(s("月"), this);
        period->addWidget(cxSpinEdit2);
        period->addWidget(RzLabel7);
    }
    period->addStretch(1);
    v->addLayout(period);
    v->addStretch(1);
}

// Ids are 0 for rbFirst and 1 for rbSecond as added above; checkedId gives -1 while neither is
// checked.
int TFram_WizardFirst_CWBB::itemIndex() const { return RadioGroup1->checkedId(); }
// Any index other than 0 checks the yearly button, so setItemIndex(5) selects rbSecond.
void TFram_WizardFirst_CWBB::setItemIndex(int index) { (index == 0 ? rbFirst : rbSecond)->setChecked(true); }

// ---------------------------------------------------------------- what both wizards share

TStatementWizard::TStatementWizard(bool quarterly, QWidget *owner) : TFrm_WiszardParent(owner), quarterly_(quarterly) {
    setWindowTitle(s("财务报表填写向导"));
    // Centres the window on the primary screen's available area, and is skipped when no screen is
    // reported.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

cwbb::TStatementForm *TStatementWizard::statement() const {
    // Null when statement_ holds nothing or an object of another class.
    return qobject_cast<cwbb::TStatementForm *>(statement_.data());
}

void TStatementWizard::FormShow() {
    first = new TFram_WizardFirst_CWBB(quarterly_);
    finish = new common::TFram_WizardFinish;
    SetStepFrames({first, finish});
    connect(first->RadioGroup1, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });
    // setChecked does not emit idClicked, so RadioGroup1Click does not run here and dateShowType_
    // is set by hand to match the first button.
    first->setItemIndex(0);
    dateShowType_ = QStringLiteral("0");
}

void TStatementWizard::RadioGroup1Click() {
    // The ids 0 and 1 become "0" and "1"; ChangeShowType then resets the period fields for that
    // kind.
    dateShowType_ = QString::number(first->itemIndex());
    ChangeShowType();
}

void TStatementWizard::SPNextClick() {
    // Next acts only on the first step and only after FormShow has built the pages.
    if (Step() != 0 || !first) return;
    PFrame->setFocus();
    PsetWizardStatu(1);
    const QStringList labels{s("纳税人识别号"), s("纳税人名称"), s("企业财务报表所属日期")};
    // Without Trans, the id and name rows are left empty.
    const QStringList values{Trans ? Trans->GetSWDJZH() : QString(), Trans ? Trans->GetQYMC() : QString(),
                             periodSummary()};
    finish->tsGrid1->setRowCount(3);
    for (int i = 0; i < 3; ++i) {
        finish->setCell(0, i, labels[i]);
        finish->setCell(1, i, values[i]);
    }
}

void TStatementWizard::SPFinishClick() {
    if (!first) return;
    if (!openStatement()) return;   // the wizard stays open after an unusable entry
    close();
}

cwbb::TStatementForm *TStatementWizard::createForm(const QString &kind) {
    cwbb::TStatementForm *form = cwbb::createStatement(kind, Trans);
    if (!form) return nullptr;
    // Mode and Trans are set before initStatement runs; FillDate is written after it as today's
    // date in yyyy-MM-dd.
    form->SetSBFS(QStringLiteral("0"));
    form->FileName = form->profile().templateName;
    form->PSetMode(0);
    form->Trans = Trans;
    cwbb::initStatement(*form);
    form->FillDate = iso(Today);
    return form;
}

void TStatementWizard::showForm(cwbb::TStatementForm *form) {
    // Keeps the shown form so that statement() can return it later.
    statement_ = form;
    common::OpenState where;
    where.area = Area;
    business::showReturnForm(form, where);
}

// ---------------------------------------------------------------- enterprise statements

TFrm_Wizard_First_CWBB::TFrm_Wizard_First_CWBB(QWidget *owner) : TStatementWizard(false, owner) {
    setObjectName(QStringLiteral("Frm_Wizard_First_CWBB"));
}

TFrm_Wizard_First_CWBB::~TFrm_Wizard_First_CWBB() {
    if (Frm_Wizard_First_CWBB == this) Frm_Wizard_First_CWBB = nullptr;
}

void TFrm_Wizard_First_CWBB::FormShow() {
    TStatementWizard::FormShow();
    // The 2009 statements start monthly with levyType_ "44"; ChangeShowType switches it to "50"
    // when yearly is chosen.
    if (isCWBB2009_) {
        levyType_ = QStringLiteral("44");
        ChangeShowType();
    } else {
        // The park and foreign-related statements are always monthly.
        ChangeShowType();
        // With both buttons disabled the page stays on the monthly kind set by FormShow.
        first->rbFirst->setEnabled(false);
        first->rbSecond->setEnabled(false);
    }
    PsetWizardStatu(0);
}

void TFrm_Wizard_First_CWBB::ChangeShowType() {
    first->Label1->setText(s("报表属期："));
    if (dateShowType_ == QLatin1String("0")) {
        // Monthly default is the previous month. When Today falls in January, this gives December
        // of the year before, so both spin boxes change.
        const QDate last = Today.addMonths(-1);
        first->cxSpinEdit1->setValue(last.year());
        first->cxSpinEdit2->setValue(last.month());
        first->cxSpinEdit1->setEnabled(true);
        first->cxSpinEdit2->setVisible(true);
        first->RzLabel7->setVisible(true);
        if (isCWBB2009_) levyType_ = QStringLiteral("44");
    } else {
        // Yearly is fixed to the previous year: the year box is locked and the month widgets are
        // hidden.
        first->cxSpinEdit1->setValue(Today.addYears(-1).year());
        first->cxSpinEdit1->setEnabled(false);
        first->cxSpinEdit2->setVisible(false);
        first->RzLabel7->setVisible(false);
        if (isCWBB2009_) levyType_ = QStringLiteral("50");
    }
}

QString TFrm_Wizard_First_CWBB::periodSummary() const {
    // Yearly gives the year text plus 年; monthly also appends the month text plus 月.
    if (dateShowType_ != QLatin1String("0")) return first->cxSpinEdit1->text() + s("年");
    return first->cxSpinEdit1->text() + s("年") + first->cxSpinEdit2->text() + s("月");
}

bool TFrm_Wizard_First_CWBB::openStatement() {
    const bool monthly = dateShowType_ == QLatin1String("0");
    bool okYear = false, okMonth = true;
    // The year and month are parsed back from the boxes' text. A failed parse or an impossible
    // date warns and returns false, so the wizard stays open.
    const int year = first->cxSpinEdit1->text().trimmed().toInt(&okYear);
    // Yearly uses month 1 and leaves okMonth true.
    const int month = monthly ? first->cxSpinEdit2->text().trimmed().toInt(&okMonth) : 1;
    const QDate begin(year, monthly ? month : 1, 1);
    if (!okYear || !okMonth || !begin.isValid()) {
        ui::dialogs().warn(s("报表属期不是有效的年月"), ui::titleSystemInfo());
        return false;
    }
    // A month ends the day before the next month starts; in a leap year, a February begin gives an
    // end on the 29th.
    const QDate end = monthly ? begin.addMonths(1).addDays(-1) : QDate(year, 12, 31);
    const QString label = monthly ? QString::number(year) + s("年") + QString::number(month) + s("月")
                                  : QString::number(year) + s("年");
    const cwbb::StatementProfile *profile = cwbb::profileOfReportType(levyType_);
    // With no profile, or a TFrm_JRCWBB profile, the result is true, so the wizard closes without
    // opening a form.
    if (!profile || profile->formClass == QLatin1String("TFrm_JRCWBB")) return true;   // nothing to open
    cwbb::TStatementForm *form = createForm(levyType_);
    // A kind that createStatement cannot build also closes the wizard.
    if (!form) return true;
    cell::SheetOps &cell = *form->Cell_BB;
    // Cells are written only when the form's sheet has a file loaded; the form is shown either
    // way.
    if (!cell.GetFileName().isEmpty()) {
        using C = cwbb::StatementCells;
        cell.SetCellString(C::periodStart.col, C::periodStart.row, 0, iso(begin));
        cell.SetCellString(C::periodEnd.col, C::periodEnd.row, 0, iso(end));
        const auto &t = profile->titles;
        // Both title texts take their prefix from the first title entry on sheet 0, so titles must
        // hold at least one entry. Each title pair is then overwritten on its own sheet.
        const QString name = cell.GetCellString(t[0].name.col, t[0].name.row, 0) + (Trans ? Trans->GetQYMC() : QString());
        const QString period = cell.GetCellString(t[0].period.col, t[0].period.row, 0) + label;
        for (const auto &c : t) {
            cell.SetCellString(c.name.col, c.name.row, c.name.sheet, name);
            cell.SetCellString(c.period.col, c.period.row, c.period.sheet, period);
        }
        // Only kind "44" writes the month cell, which reads cxSpinEdit2; the form's tip is then
        // rebuilt from that cell.
        if (levyType_ == QLatin1String("44")) {
            cell.SetCellString(C::month.col, C::month.row, 0, first->cxSpinEdit2->text());
            form->LabelTip->setText(cwbb::cashFlowTip(cell.GetCellString(C::month.col, C::month.row, 0)));
        }
        // The code cell gets "C" plus the kind, such as "C44" or "C50".
        cell.SetCellString(C::code.col, C::code.row, 0, QStringLiteral("C") + levyType_);
    }
    showForm(form);
    return true;
}

}  // namespace qx::main
