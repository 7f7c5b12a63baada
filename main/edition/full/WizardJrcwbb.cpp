// The financial-industry statement wizard of the full build.
#include "qx/main/WizardJrcwbb.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/Trans.h"
#include "qx/cwbb/Cwbb.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QSpinBox>

namespace qx::main {

// Points at the one open wizard, if any; the destructor clears it only when it still points at the
// instance being destroyed.
TFrm_Wizard_First_JRCWBB *Frm_Wizard_First_JRCWBB = nullptr;

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
QString iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

// ---------------------------------------------------------------- financial industry

TFrm_Wizard_First_JRCWBB::TFrm_Wizard_First_JRCWBB(QWidget *owner) : TStatementWizard(true, owner) {
    setObjectName(QStringLiteral("Frm_Wizard_First_JRCWBB"));
}

TFrm_Wizard_First_JRCWBB::~TFrm_Wizard_First_JRCWBB() {
    if (Frm_Wizard_First_JRCWBB == this) Frm_Wizard_First_JRCWBB = nullptr;
}

void TFrm_Wizard_First_JRCWBB::FormShow() {
    TStatementWizard::FormShow();
    // Quarterly is set first; ChangeShowType switches it to "71" when dates are shown by year.
    levyType_ = QStringLiteral("70");
    ChangeShowType();
    PsetWizardStatu(0);
}

void TFrm_Wizard_First_JRCWBB::ChangeShowType() {
    first->Label1->setText(s("报表属期："));
    // Any show type other than "0" means an annual statement: last year, fixed, with the quarter
    // box hidden.
    if (dateShowType_ != QLatin1String("0")) {
        first->cxSpinEdit1->setValue(Today.year() - 1);
        first->cxSpinEdit1->setEnabled(false);
        first->cbb_J->setVisible(false);
        levyType_ = QStringLiteral("71");
        return;
    }
    // The quarter before today's.
    const int q = (Today.month() - 1) / 3;   // 0 .. 3, today's quarter
    // Worked cases: in February q is 0, which gives last year and index 3, the fourth quarter; in
    // August q is 2, which gives this year and index 1, the second quarter.
    first->cxSpinEdit1->setValue(q == 0 ? Today.year() - 1 : Today.year());
    first->cbb_J->setCurrentIndex(q == 0 ? 3 : q - 1);
    first->cxSpinEdit1->setEnabled(true);
    first->cbb_J->setVisible(true);
    levyType_ = QStringLiteral("70");
}

QString TFrm_Wizard_First_JRCWBB::periodSummary() const {
    if (dateShowType_ != QLatin1String("0")) return first->cxSpinEdit1->text() + s("年");
    return first->cxSpinEdit1->text() + s("年") + first->cbb_J->currentText();
}

bool TFrm_Wizard_First_JRCWBB::openStatement() {
    bool ok = false;
    const int year = first->cxSpinEdit1->text().trimmed().toInt(&ok);
    // The year is checked before any QDate is built from it, so an empty or non-numeric entry
    // warns and leaves no form open.
    if (!ok || year < 1 || year > 65535 || !QDate(year, 1, 1).isValid()) {
        ui::dialogs().warn(s("报表属期不是有效的年份"), ui::titleSystemInfo());
        return false;
    }
    const bool annual = levyType_ == QLatin1String("71");
    QString begin, end, period;
    if (annual) {
        begin = iso(QDate(year, 1, 1));
        end = iso(QDate(year, 12, 31));
        period = s("报表属期：") + QString::number(year) + s("年");
    } else {
        const int q = first->cbb_J->currentIndex();
        if (q >= 0) {
            // Index i starts at month 3i+1. For index 1 the period runs from April 1 to July 1
            // minus one day, that is, June 30. With no quarter chosen (index -1), the dates stay
            // empty.
            const QDate from(year, q * 3 + 1, 1);
            begin = iso(from);
            end = iso(from.addMonths(3).addDays(-1));
        }
        period = first->cxSpinEdit1->text() + s("年") + first->cbb_J->currentText();
    }
    cwbb::TStatementForm *form = createForm(annual ? QStringLiteral("71") : QStringLiteral("70"));
    // A form that could not be created is not reported as a failure.
    if (!form) return true;
    cell::SheetOps &cell = *form->Cell_BB;
    if (!cell.GetFileName().isEmpty()) {
        using C = cwbb::StatementCells;
        cell.SetCellString(C::periodStart.col, C::periodStart.row, 0, begin);
        cell.SetCellString(C::periodEnd.col, C::periodEnd.row, 0, end);
        const auto &t = form->profile().titles;
        // The first title's cell text is prefixed to the company name, and that one name is
        // written into every title.
        const QString name = cell.GetCellString(t[0].name.col, t[0].name.row, 0) + (Trans ? Trans->GetQYMC() : QString());
        for (const auto &c : t) {
            cell.SetCellString(c.name.col, c.name.row, c.name.sheet, name);
            cell.SetCellString(c.period.col, c.period.row, c.period.sheet, period);
            // The quarter is fixed once chosen.
            if (!annual) cell.SetCellInput(c.period.col, c.period.row, c.period.sheet, 5);
        }
    }
    showForm(form);
    return true;
}

}  // namespace qx::main
