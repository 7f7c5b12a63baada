#pragma once
// The statements' entry into the form catalogue: TFrm_CWBB1, TFrm_YBCWBB, TFrm_YQCWBB,
// TFrm_SWCWBB and TFrm_JRCWBB, opened new (mode 0, "fileName" the template; "levyType" picks the
// report type where the template does not) or saved (mode 1 with the stored header's values,
// "printOnly" for printing).
namespace qx::common {
class FormCatalogue;
}

namespace qx::cwbb {
void registerForms(common::FormCatalogue &catalogue);
}
