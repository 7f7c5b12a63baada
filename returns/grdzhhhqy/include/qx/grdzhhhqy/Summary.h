#pragma once
// The yearly summary returns of one investor each (tax kind "05") and their start wizards. Every
// investor has a saved workbook of his own ("<prefix>_<investor number>.dat"), and the header row
// of each saved summary carries the investor (RTN_ID):
//   TFrm_GRDZQYTZZGRSDSHZ  investor of a sole proprietorship  "8"  D_PINVEHZ.CLL
//   TFrm_HHQYTZZGRSDSHZ    investor of a partnership          "9"  D_INVESTHZ.CLL
// The wizards pick the investor and open (or reopen, when the open batch holds his summary) that
// investor's summary:
//   TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB  opens TFrm_GRDZQYTZZGRSDSHZ
//   TFrm_Wiszard_First_HHQYTZZGRSDSHZ     opens TFrm_HHQYTZZGRSDSHZ
// The two forms and the two wizards are twins: one profile each, the behaviour once.
#include "qx/business/SingleParent.h"
#include "qx/business/WiszardParent.h"
#include "qx/business/WorkbookSave.h"
#include "qx/common/Trans.h"

#include <QDate>
#include <QPointer>

class QLabel;
class QListWidget;
class QMdiArea;
class QSpinBox;

namespace qx::common {
class FormCatalogue;
class TFram_WizardFinish;
}

namespace qx::grdzhhhqy {

struct SummaryProfile {
    QString formClass, wizardClass;
    QString reportType;
    QString caption, wizardCaption;
    QString templateName;   // opened and listed in the configuration under exactly this name
    QString savedPrefix;    // saved file: prefix + "_" + investor number + ".dat"
    QString policyDir;
    QString sheetCaption;
    business::CellRef total;
    bool soleProprietorship = false;   // also writes the enterprise name, one more summary row
};

const std::vector<SummaryProfile> &summaryProfiles();
const SummaryProfile *summaryProfile(const QString &formClassOrWizard);

// Sheet 0 cells the forms and wizards use.
namespace summarycell {
constexpr business::CellRef investorNo{4, 2, 0};
constexpr business::CellRef qybh{3, 4, 0};
constexpr business::CellRef periodStart{6, 4, 0};
constexpr business::CellRef periodEnd{9, 4, 0};
constexpr business::CellRef name{4, 5, 0};
constexpr business::CellRef certId{10, 5, 0};
constexpr business::CellRef address{4, 6, 0};
constexpr business::CellRef phone{10, 6, 0};
constexpr business::CellRef enterpriseName{4, 7, 0};
}  // namespace summarycell

class TFrm_InvestorSummary : public business::TFrm_SingleParent {
    Q_OBJECT
public:
    TFrm_InvestorSummary(QWidget *owner, common::TTrans *trans, const SummaryProfile &profile);

    void PsetFormInit() override;
    void PsetListValue();
    // The base's opening; a saved summary then gives back its investor number from (4,2).
    void PcellInit();
    void cbBBSelectChange() override;
    void btnSaveClick() override;
    void tbcheckClick() override;
    void tbPrintClick() override;

    // The investor (RTN_ID) this summary is for.
    QString InvestorNo;
    QString savedFileName() const;
    common::D_TaxKindRec record() const;
    const SummaryProfile &profile() const { return *profile_; }

private:
    const SummaryProfile *profile_;
};

class TFrm_GRDZQYTZZGRSDSHZ : public TFrm_InvestorSummary {
    Q_OBJECT
public:
    TFrm_GRDZQYTZZGRSDSHZ(QWidget *owner, common::TTrans *trans);
};
class TFrm_HHQYTZZGRSDSHZ : public TFrm_InvestorSummary {
    Q_OBJECT
public:
    TFrm_HHQYTZZGRSDSHZ(QWidget *owner, common::TTrans *trans);
};

// Creates the summary form of a class name (not yet initialised); null for another name.
TFrm_InvestorSummary *createSummary(const QString &formClass, common::TTrans *trans);

// The choice page of both wizards: the investor list and the year (the month box stays hidden).
class TFram_WizardFirst_GRDZQYTZZGRSDSHZSB : public QWidget {
    Q_OBJECT
public:
    explicit TFram_WizardFirst_GRDZQYTZZGRSDSHZSB(QWidget *parent = nullptr);
    QLabel *Label2 = nullptr;        // "请选择投资者:"
    QListWidget *ListBox1 = nullptr;
    QLabel *Label1 = nullptr;        // "报表属期："
    QSpinBox *cxSpinEdit1 = nullptr; // year
    QLabel *RzLabel6 = nullptr;      // "年"
    QSpinBox *cxSpinEdit2 = nullptr; // month 1 .. 12
    QLabel *RzLabel7 = nullptr;      // "月"
};
using TFram_Wiszard_First_HHQYTZZGRSDSHZ = TFram_WizardFirst_GRDZQYTZZGRSDSHZSB;

class TSummaryWizard : public business::TFrm_WiszardParent {
    Q_OBJECT
public:
    TSummaryWizard(const SummaryProfile &profile, QWidget *owner);

    void SetLevyType(const QString &v) { levyType_ = v; }
    QString GetLevyType() const { return levyType_; }
    void SetSBFS(const QString &v) { sbfs_ = v; }
    QString GetSBFS() const { return sbfs_; }

    void FormShow() override;
    void SPNextClick() override;
    void SPFinishClick() override;
    void FormClose() override;

    common::TTrans *Trans = nullptr;   // written by the opener; not owned
    QMdiArea *Area = nullptr;          // where the summary opens (a window of its own without)
    QDate Today = QDate::currentDate();

    TFram_WizardFirst_GRDZQYTZZGRSDSHZSB *first = nullptr;
    common::TFram_WizardFinish *finish = nullptr;
    // The summary "结束" opened (until it closes).
    TFrm_InvestorSummary *opened() const;
    const SummaryProfile &profile() const { return *profile_; }

private:
    const common::TPartner *selected() const;
    int year() const;
    const SummaryProfile *profile_;
    QString levyType_, sbfs_;
    QPointer<QWidget> opened_;
};

class TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB : public TSummaryWizard {
    Q_OBJECT
public:
    explicit TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB(QWidget *owner = nullptr);
};
class TFrm_Wiszard_First_HHQYTZZGRSDSHZ : public TSummaryWizard {
    Q_OBJECT
public:
    explicit TFrm_Wiszard_First_HHQYTZZGRSDSHZ(QWidget *owner = nullptr);
};

// Adds the two summary forms (reopened by the declaration search) and the two wizards (opened by
// the navigation) to the catalogue.
void registerSummaryForms(common::FormCatalogue &catalogue);

}  // namespace qx::grdzhhhqy
