#pragma once
// The real-estate forms' entry into the form catalogue.
namespace qx::common {
class FormCatalogue;
}

namespace qx::realty {
void registerForms(common::FormCatalogue &catalogue);
}
