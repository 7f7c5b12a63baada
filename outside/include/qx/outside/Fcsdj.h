#pragma once
// TFrm_FCXXYDJ: the house pre-registration (QX_FCSDJ), a stand-in form of an outside return library.
#include "qx/outside/OutsideReturn.h"

namespace qx::common {
class FormCatalogue;
}

namespace qx::fcsdj {

class TFrm_FCXXYDJ : public outside::TOutsideReturn {
    Q_OBJECT
public:
    explicit TFrm_FCXXYDJ(QWidget *owner = nullptr, common::TTrans *trans = nullptr);
};

void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::fcsdj
