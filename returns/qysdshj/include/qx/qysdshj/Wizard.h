#pragma once
// TFrm_Wizard_First "企业所得税汇缴向导": the two steps that start a new annual settlement return.
// Step 0 asks for the settlement period (TFram_WizardFirst), step 1 shows the taxpayer and the
// period (the common finish frame); "结束" opens a new return of type A ("0") or B ("1") with the
// period and the taxpayer written in, on its navigation page.
#include "qx/business/WiszardParent.h"

#include <QDate>
#include <QString>

class QDateEdit;
class QLabel;
class QMdiArea;
class QTextEdit;

namespace qx::common {
class TFram_WizardFinish;
class TTrans;
}  // namespace qx::common

namespace qx::qysdshj {

class TSettlementForm;

class TFram_WizardFirst : public QWidget {
    Q_OBJECT
public:
    explicit TFram_WizardFirst(QWidget *parent = nullptr);
    // Refuses an end date that is not after the start date (bound to no control).
    void SpeedButton3Click();

    QLabel *Label1 = nullptr;
    QTextEdit *Memo1 = nullptr;
    QDateEdit *dtkStart = nullptr, *dtkEnd = nullptr;
};

// Why a period cannot be settled ("" when it can): an end not after the start, or two years.
QString settlementPeriodError(const QDate &start, const QDate &end);

class TFrm_Wizard_First : public business::TFrm_WiszardParent {
    Q_OBJECT
public:
    explicit TFrm_Wizard_First(QWidget *owner = nullptr);
    ~TFrm_Wizard_First() override;

    void SetBBtype(const QString &v) { bbType_ = v; }
    QString GetBBType() const { return bbType_; }
    void SetSBFS(const QString &v) { sbfs_ = v; }
    QString GetSBFS() const { return sbfs_; }

    void FormShow() override;
    void SPNextClick() override;
    void SPFinishClick() override;

    common::TTrans *Trans = nullptr;   // the logged-in taxpayer, set by the opener
    QMdiArea *Area = nullptr;          // where the return opens (none: a window of its own)

    TFram_WizardFirst *FramFirst = nullptr;
    common::TFram_WizardFinish *FramFinish = nullptr;
    // The return "结束" opened (tests look at it).
    TSettlementForm *OpenedReturn = nullptr;

private:
    QString bbType_, sbfs_;
};
extern TFrm_Wizard_First *Frm_Wizard_First;

}  // namespace qx::qysdshj
