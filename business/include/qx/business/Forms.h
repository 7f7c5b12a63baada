#pragma once
// The forms of the business library that other windows open by name.
namespace qx::common {
class FormCatalogue;
}

namespace qx::business {

// Adds the business library's forms to the catalogue. The grid and workbook returns add
// themselves here as they come; the two form bases are not opened by name.
//
// The workbook returns (TFrm_KJQYSDSBGB, TFrm_QYSDSGL) take these opening values: "mode" (0 new,
// 1 saved), "fileName" (template or saved file), "fillDate", "sbfs"; for a saved return also
// "dtid", "taxKind", "batchId", "sendSign"; and "printOnly" (true: saving off, printing on). They
// show themselves as maximised child windows of the opener's area. TFrm_WiszardGL (the start of a
// new related-party report) shows itself as a window of its own.
void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::business
