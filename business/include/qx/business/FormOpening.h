#pragma once
// Opening a workbook return from the form catalogue: the named values of the opening state (as
// the navigation and the declaration search pass them) written into the form before its
// initialiser runs, and the print-only switch after it.
//   "mode" 0 new / 1 saved, "fileName", "fillDate", "sbfs", and for a saved return "dtid",
//   "batchId", "sendSign", "taxKind"; "qysdssbfs" the declaration kind some forms keep;
//   "printOnly" true: only printing and closing stay usable.
namespace qx::common {
struct OpenState;
}

namespace qx::business {

class TFrm_SingleParent;

void applyOpenState(TFrm_SingleParent &form, const common::OpenState &state);
// After the initialiser: a print-only opening leaves "打印" and "退出" usable, nothing else.
void finishOpenState(TFrm_SingleParent &form, const common::OpenState &state);

}  // namespace qx::business
