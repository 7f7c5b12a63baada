#pragma once
// TFrm_GroundReg: the land pre-registration (QX_TDSDJ), a stand-in form of an outside return library.
#include "qx/outside/OutsideReturn.h"

namespace qx::common {
class FormCatalogue;
}

namespace qx::tdsdj {

class TFrm_GroundReg : public outside::TOutsideReturn {
    Q_OBJECT
public:
    explicit TFrm_GroundReg(QWidget *owner = nullptr, common::TTrans *trans = nullptr);
};

void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::tdsdj
