#pragma once
// The forms of the invoice library that other windows open by name.
namespace qx::common {
class FormCatalogue;
}

namespace qx::invoice {

// Adds the issue form and the reversal, void and reprint lists to the catalogue.
void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::invoice
