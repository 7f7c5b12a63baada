#pragma once
// The forms of the business library that other windows open by name.
class QWidget;

namespace qx::common {
class FormCatalogue;
struct OpenState;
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

class TFrm_SingleParent;
// What every workbook return's opener does with those values, for the return libraries too:
// the opening state (before the initialiser), the print-only switches (after it), and showing the
// form as a maximised child window of the area (or a window of its own), freed when closed.
void applyOpeningState(TFrm_SingleParent &form, const common::OpenState &s);
void applyPrintOnly(TFrm_SingleParent &form, const common::OpenState &s);
QWidget *showReturnForm(TFrm_SingleParent *form, const common::OpenState &s);

}  // namespace qx::business
