#pragma once
// The start wizard of the quarterly development cost declaration of a real-estate project
// ("企业成本费用填写向导"): the operator picks the quarter, the wizard refuses a quarter that was
// declared before (unless it is the previous quarter, which it may declare again after asking),
// shows a summary and on "结束" opens the cost declaration (realty::Tfm_RealtyCostReport) with the
// project, the period and the project's cost record, then closes.
//
// The opener sets ProjectId and ProjectName (the project the operator picked), calls FormInit and
// shows the wizard (or closes it when FormInit could not read the project's history). Window behaviour as every start wizard (TFrm_WiszardParent).
#include "qx/business/WiszardParent.h"
#include "qx/common/InvoiceRecords.h"

#include <QDate>
#include <QPointer>

#include <memory>

class QComboBox;
class QMdiArea;
class QSpinBox;
class QTextEdit;

namespace qx::common {
class TFram_WizardFinish;
class TInvoiceTrans;
class TUserRight;
struct OpenState;
}
namespace qx::realty {
class Tfm_RealtyCostReport;
}

namespace qx::main {

// The period page: the year and the quarter.
class TFram_WizardFirst_REALTYCOST : public QWidget {
    Q_OBJECT
public:
    explicit TFram_WizardFirst_REALTYCOST(QWidget *parent = nullptr);
    QTextEdit *Memo = nullptr;
    QSpinBox *cxSpinEdit1 = nullptr;  // year
    QComboBox *cbb_J = nullptr;       // "1月-3月" .. "10月-12月"
};

class TFrm_Wizard_First_REALTYCOST : public business::TFrm_WiszardParent {
    Q_OBJECT
public:
    TFrm_Wizard_First_REALTYCOST(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *rights);
    ~TFrm_Wizard_First_REALTYCOST() override;

    QString ProjectId, ProjectName;    // set by the opener before FormInit
    QMdiArea *Area = nullptr;          // where the declaration opens (a window of its own without)
    QDate Today = QDate::currentDate(); // the date the default and the previous quarter follow

    // The project's cost record, with the project's id and name. When the project's earlier
    // declarations cannot be read, says so with the cause and answers false (no record: the wizard
    // declares nothing on an unread history).
    [[nodiscard]] bool FormInit();
    std::shared_ptr<common::REALTY_COST> CostRecord() const { return costRecord_; }

    // Preselects the quarter before today's.
    void ShowDate();
    // The previous quarter and the chosen one as "yyyy-mm-dd" texts; without a chosen quarter the
    // texts stay as they were.
    void getLastSeason(QString &start, QString &end) const;
    void getSelSeason(QString &start, QString &end) const;
    // Whether the quarter may be declared here (asks about a previous quarter declared before).
    [[nodiscard]] bool CheckDate(const QString &start, const QString &end);
    // Whether the quarter is among the project's earlier declarations.
    [[nodiscard]] bool IsInList(const QString &start, const QString &end) const;

    void FormShow() override;
    void SPNextClick() override;
    void SPFinishClick() override;
    void btnSPNextClick() { SPNextClick(); }
    void btnSPFinishClick() { SPFinishClick(); }
    void btnPoriClick() { spPoriClick(); }
    void btn1Click() { SpeedButton2Click(); }

    TFram_WizardFirst_REALTYCOST *first = nullptr;
    common::TFram_WizardFinish *finish = nullptr;
    // The names the form gives its buttons and page panel.
    QPushButton *btnPori = nullptr, *btnSPNext = nullptr, *btn1 = nullptr, *btnSPFinish = nullptr;
    QWidget *pnlPFrame = nullptr;

    // The declaration "结束" opened (until it closes).
    realty::Tfm_RealtyCostReport *report() const;

private:
    common::TInvoiceTrans *invoiceTrans_;
    common::TUserRight *rights_;
    std::shared_ptr<common::REALTY_COST> costRecord_;
    QPointer<QWidget> report_;
};

extern TFrm_Wizard_First_REALTYCOST *Frm_Wizard_First_REALTYCOST;

// What the navigation item does: the project picker first (a project confirmed: its id and name),
// then the wizard for that project, shown application-modal. Null when no project was picked.
QWidget *openRealtyCostWizard(const common::OpenState &state);
// The project picker the navigation item asks first (the real-estate library's picker); tests
// replace it. False when the operator picked no project.
extern std::function<bool(const common::OpenState &state, QString &projectId, QString &projectName)> pickRealtyCostProject;

}  // namespace qx::main
