#pragma once
// The investor income tax returns of sole proprietorships and partnerships (tax kind "05") that
// cover the enterprise and all its investors in one workbook: sheet 0 the return with the
// enterprise's data, sheet 1 one row per investor from row 5 (investor i at row i + 5). The five
// forms differ only in their profile (template, report type, header cells, investor columns);
// TFrm_GRSDSBase holds the behaviour once:
//   TFrm_GRDZHHHQYGRSDSSB_DE    fixed-quota return             "5"
//   TFrm_GRDZHHHQYGRSDSSB_CZ    return by audit                "6"
//   TFrm_GRDZHHHQYGRSDSSB_HD    assessed return                "7"
//   TFrm_GRDZHHHQYGRSDSSB_CZHJ  annual settlement by audit     "23"
//   TFrm_GRDZHHQS               liquidation income             "41"
#include "qx/business/SingleParent.h"
#include "qx/business/WorkbookSave.h"

#include <QDate>
#include <optional>

namespace qx::common {
class FormCatalogue;
}

namespace qx::grdzhhhqy {

using business::CellRef;

struct InvestorProfile {
    QString shortName;     // DE, CZ, HD, CZHJ, QS
    QString formClass;
    QString reportType;
    QString caption;
    QString templateName;
    QString sheet0, sheet1;   // the chooser's items
    QString savedFile;
    QString printTemplate, printMap;
    // Sheet 0 (column, row; 0 when the return has no such cell).
    CellRef qybh, declType, taxYear, periodStart, periodEnd, fillDate;
    std::vector<CellRef> qybhAgain;
    CellRef name, swdjzh, industry, phone, address, quota, rate;
    QString declTypeCode;   // written into declType
    // Sheet 1: the investor columns (relief 0: none) and the columns locked in rows without one.
    int certCol, nameCol, ratioCol, reliefCol, rtnCol, certTypeCol, lockFrom, lockTo;
    CellRef total;          // DH_TOTAL, on sheet 1
    bool periodAsDate = false;   // the period texts are read as dates (liquidation)
};

const std::vector<InvestorProfile> &investorProfiles();
const InvestorProfile *investorProfile(const QString &formClass);

// The first row of the investors and the template's count of investor rows.
constexpr int kFirstInvestorRow = 5;
constexpr int kTemplateInvestorRows = 5;

// A number from a text of the database; nothing for a text that is no number.
[[nodiscard]] std::optional<double> numberOf(const QString &text);

class TFrm_GRSDSBase : public business::TFrm_SingleParent {
    Q_OBJECT
public:
    TFrm_GRSDSBase(QWidget *owner, common::TTrans *trans, const InvestorProfile &profile);

    void PsetFormInit() override;
    void PsetListValue();
    void PcellInit();
    // The investor sheet; answers false when the rows could not be made (no marker).
    [[nodiscard]] bool PsetPartnerInfo();

    void btnSaveClick() override;
    void tbcheckClick() override;
    void tbPrintClick() override;
    void Cell_BBSelChanged(int, int, int, int) override {}
    // Prints the saved return one investor at a time through the print template and its map.
    void fbPrintDataPersonInvest(const QString &taxKind, const QString &reportType, const QString &dataFile,
                                 const QString &printTemplate, const QString &mapFile);
    void Cell_BBSheetChanged();

    const InvestorProfile &profile() const { return *profile_; }
    common::D_TaxKindRec record() const;

    // The computer's clock for the default period and the fill date (tests set it).
    QDate Today = QDate::currentDate();

private:
    const InvestorProfile *profile_;
};

class TFrm_GRDZHHHQYGRSDSSB_DE : public TFrm_GRSDSBase {
    Q_OBJECT
public:
    TFrm_GRDZHHHQYGRSDSSB_DE(QWidget *owner, common::TTrans *trans);
};
class TFrm_GRDZHHHQYGRSDSSB_CZ : public TFrm_GRSDSBase {
    Q_OBJECT
public:
    TFrm_GRDZHHHQYGRSDSSB_CZ(QWidget *owner, common::TTrans *trans);
};
class TFrm_GRDZHHHQYGRSDSSB_HD : public TFrm_GRSDSBase {
    Q_OBJECT
public:
    TFrm_GRDZHHHQYGRSDSSB_HD(QWidget *owner, common::TTrans *trans);
};
class TFrm_GRDZHHHQYGRSDSSB_CZHJ : public TFrm_GRSDSBase {
    Q_OBJECT
public:
    TFrm_GRDZHHHQYGRSDSSB_CZHJ(QWidget *owner, common::TTrans *trans);
    void SetbeginDate(const QString &v) { beginDate = v; }
    void SetendDate(const QString &v) { endDate = v; }
    void SetlevyYear(const QString &v) { levyYear = v; }
    QString beginDate, endDate, levyYear;
};
class TFrm_GRDZHHQS : public TFrm_GRSDSBase {
    Q_OBJECT
public:
    TFrm_GRDZHHQS(QWidget *owner, common::TTrans *trans);
};

// Creates the form of a class name (not yet initialised); null for another name.
TFrm_GRSDSBase *createInvestorReturn(const QString &formClass, common::TTrans *trans);

void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::grdzhhhqy
