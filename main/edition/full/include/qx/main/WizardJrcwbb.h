#pragma once
// The financial-industry statement wizard (full build only): quarterly "70" / annual "71".
#include "qx/main/WizardCwbb.h"

namespace qx::main {

class TFrm_Wizard_First_JRCWBB : public TStatementWizard {
    Q_OBJECT
public:
    explicit TFrm_Wizard_First_JRCWBB(QWidget *owner = nullptr);
    ~TFrm_Wizard_First_JRCWBB() override;
    void FormShow() override;
    void ChangeShowType() override;

protected:
    QString periodSummary() const override;
    [[nodiscard]] bool openStatement() override;
};

extern TFrm_Wizard_First_JRCWBB *Frm_Wizard_First_JRCWBB;

}  // namespace qx::main
