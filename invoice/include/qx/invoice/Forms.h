#pragma once
// The forms of the invoice library that other windows open by name.
namespace qx::common {
class FormCatalogue;
}

namespace qx::invoice {

// Adds the issue form, the reversal, void and reprint lists, and the settings windows (operators,
// rights, password change, dictionary, default templates and items) to the catalogue.
void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::invoice
