#pragma once
// TFrm_QSQYSDS: the enterprise income tax liquidation return (QX_QYSDSQS), a stand-in form of an outside return library.
#include "qx/outside/OutsideReturn.h"

namespace qx::common {
class FormCatalogue;
}

namespace qx::qysdsqs {

class TFrm_QSQYSDS : public outside::TOutsideReturn {
    Q_OBJECT
public:
    explicit TFrm_QSQYSDS(QWidget *owner = nullptr, common::TTrans *trans = nullptr);
};

void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::qysdsqs
