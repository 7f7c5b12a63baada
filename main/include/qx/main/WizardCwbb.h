#pragma once
// The start wizards of the financial statements. Each asks for the statement's period on its first
// page, shows a summary (common::TFram_WizardFinish) on the second and, on "结束", opens the
// statement form on its empty template with the period, the enterprise name and (2009 family) the
// statement code written into the workbook, then closes.
//   TFrm_Wizard_First_CWBB    the enterprise statements: 2009 monthly "44" / annual "50", and the
//                             general "45", park "46" and foreign-related "47" statements
//   TFrm_Wizard_First_JRCWBB  the financial-industry statements: quarterly "70" / annual "71"
//                             (full build only: WizardJrcwbb.h of the full edition)
// Both are borderless windows that stay on top, dragged by their tab strip (TFrm_WiszardParent).
#include "qx/business/WiszardParent.h"

#include <QDate>
#include <QPointer>

class QComboBox;
class QLabel;
class QMdiArea;
class QRadioButton;
class QButtonGroup;
class QSpinBox;
class QTextEdit;

namespace qx::common {
class TFram_WizardFinish;
class TTrans;
}
namespace qx::cwbb {
class TStatementForm;
}

namespace qx::main {

// The period page shared by both wizards: the kind (radio group of two items), the year and either
// the month (statements) or the quarter list (financial industry).
class TFram_WizardFirst_CWBB : public QWidget {
    Q_OBJECT
public:
    // `quarterly`: the financial-industry page ("按季申报", quarter list) instead of the month.
    TFram_WizardFirst_CWBB(bool quarterly, QWidget *parent = nullptr);
    int itemIndex() const;          // the radio group's item index
    void setItemIndex(int index);
    QButtonGroup *RadioGroup1 = nullptr;
    QRadioButton *rbFirst = nullptr, *rbSecond = nullptr;
    QTextEdit *Memo = nullptr;
    QLabel *Label1 = nullptr;
    QSpinBox *cxSpinEdit1 = nullptr;   // year
    QSpinBox *cxSpinEdit2 = nullptr;   // month 1 .. 12 (statements)
    QLabel *RzLabel7 = nullptr;        // "月"
    QComboBox *cbb_J = nullptr;        // quarters (financial industry)
};
using TFram_WizardFirst_JRCWBB = TFram_WizardFirst_CWBB;

// What the two wizards share: pages, summary, opening the statement.
class TStatementWizard : public business::TFrm_WiszardParent {
    Q_OBJECT
public:
    explicit TStatementWizard(bool quarterly, QWidget *owner = nullptr);

    void SetSBFS(const QString &v) { sbfs_ = v; }
    QString GetSBFS() const { return sbfs_; }
    void SetLevyType(const QString &v) { levyType_ = v; }
    QString GetLevyType() const { return levyType_; }
    void SetDateShowType(const QString &v) { dateShowType_ = v; }
    QString GetDateShowType() const { return dateShowType_; }

    common::TTrans *Trans = nullptr;   // written by the opener; not owned
    QMdiArea *Area = nullptr;          // where the statement opens (a window of its own without)
    QDate Today = QDate::currentDate(); // the fill date and the base of the default period

    void FormShow() override;
    void SPNextClick() override;
    void SPFinishClick() override;
    void RadioGroup1Click();
    virtual void ChangeShowType() = 0;

    TFram_WizardFirst_CWBB *first = nullptr;
    common::TFram_WizardFinish *finish = nullptr;
    // The statement "结束" opened (until it closes).
    cwbb::TStatementForm *statement() const;

protected:
    // The period text of the summary.
    virtual QString periodSummary() const = 0;
    // Opens and fills the statement; false (after a message) when the entries are unusable.
    [[nodiscard]] virtual bool openStatement() = 0;
    // Creates and initialises the statement of `kind`, fill date today.
    cwbb::TStatementForm *createForm(const QString &kind);
    void showForm(cwbb::TStatementForm *form);
    bool quarterly_;
    QString sbfs_, levyType_, dateShowType_ = QStringLiteral("0");
    QPointer<QWidget> statement_;
};

class TFrm_Wizard_First_CWBB : public TStatementWizard {
    Q_OBJECT
public:
    explicit TFrm_Wizard_First_CWBB(QWidget *owner = nullptr);
    ~TFrm_Wizard_First_CWBB() override;
    void SetIsCWBB2009(bool v) { isCWBB2009_ = v; }
    [[nodiscard]] bool GetIsCWBB2009() const { return isCWBB2009_; }
    void FormShow() override;
    void ChangeShowType() override;

protected:
    QString periodSummary() const override;
    [[nodiscard]] bool openStatement() override;

private:
    bool isCWBB2009_ = true;
};

extern TFrm_Wizard_First_CWBB *Frm_Wizard_First_CWBB;

}  // namespace qx::main
