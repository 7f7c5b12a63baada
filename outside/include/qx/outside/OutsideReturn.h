#pragma once
// The least stand-in of the four outside return libraries (business-tax deduction items, income
// tax liquidation, house and land registration): one workbook return form over a profile. What the
// client needs of them is the opening protocol of every workbook return: a new return opens its
// template and receives the taxpayer's data, a saved one opens its saved copy for editing (saved
// again under the same declaration) or for printing. Their own sheets and rules are the outside
// libraries' business; the templates here carry a minimal layout with the rows the save stores.
#include "qx/business/SingleParent.h"
#include "qx/common/CommonClass.h"

#include <vector>

namespace qx::common {
struct OpenState;
}

namespace qx::outside {

// A cell of sheet 0 ("col" 0: none).
struct SheetCell {
    int col = 0, row = 0;
};

// What a new return writes into sheet 0 once its template is open.
struct NewCell {
    enum What { TaxpayerId, TaxpayerName, DeclarationKind, BranchFlag, Clear };
    SheetCell at;
    What what;
    const char *prefix = "";   // written before the value
    bool keepText = false;     // the value goes after the cell's present text
};

struct OutsideReturnProfile {
    const char *formClass;
    const char *caption;
    const char *templateName;  // cll/<name>; also the name of its delete configuration
    const char *taxKind, *levyType;
    const char *savedFile;     // the saved copy's file name
    const char *policyDir;     // help/<dir>, policy/<dir>
    SheetCell begin, end, total;   // period start, period end and total of the header
    bool runChecks;            // "表单校验并保存" runs the pair's check rules before saving
    std::vector<NewCell> newCells;
};
const std::vector<OutsideReturnProfile> &outsideReturnProfiles();
const OutsideReturnProfile &outsideReturnProfile(const char *formClass);

class TOutsideReturn : public business::TFrm_SingleParent {
    Q_OBJECT
public:
    TOutsideReturn(QWidget *owner, common::TTrans *trans, const OutsideReturnProfile &profile);

    const OutsideReturnProfile &Profile;

    // Template or saved copy, the sheet list, and for a new return the taxpayer's cells.
    void PsetFormInit() override;
    // "保存": saves without the check rules; "表单校验并保存": checks, then saves.
    void btnSaveClick() override;
    void tbcheckClick() override;
    void tbPrintClick() override;
    // The header the save writes: the pair, the saved file, period and total of sheet 0.
    common::D_TaxKindRec headerRecord() const;
};

// Creates `Form` in the opening state of `state` and runs its initialiser (not shown yet).
QWidget *openOutsideReturn(TOutsideReturn *form, const common::OpenState &state);

}  // namespace qx::outside
