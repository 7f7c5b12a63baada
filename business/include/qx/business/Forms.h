#pragma once
// The forms of the business library that other windows open by name.
namespace qx::common {
class FormCatalogue;
}

namespace qx::business {

// Adds the business library's forms to the catalogue. The grid and workbook returns add
// themselves here as they come; the two form bases are not opened by name.
void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::business
