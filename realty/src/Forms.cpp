#include "qx/realty/Forms.h"

#include "qx/common/FormCatalogue.h"
#include "qx/realty/RealExcelHouses.h"
#include "qx/realty/RealProject.h"

namespace qx::realty {

void registerForms(common::FormCatalogue &catalogue) {
    // Projects, houses and buyers.
    registerProjectForms(catalogue);
    // The buyer workbook: the house list of the buyer-data maintenance with its two buttons.
    useBuyerWorkbookHouseList();
}

}  // namespace qx::realty
