#pragma once
// TFrm_ESale_BalanceLevy: the business-tax deduction items of taxpayers levied on the difference (QX_YYSSB), a stand-in form of an outside return library.
#include "qx/outside/OutsideReturn.h"

namespace qx::common {
class FormCatalogue;
}

namespace qx::yyssb {

class TFrm_ESale_BalanceLevy : public outside::TOutsideReturn {
    Q_OBJECT
public:
    explicit TFrm_ESale_BalanceLevy(QWidget *owner = nullptr, common::TTrans *trans = nullptr);
};

void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::yyssb
