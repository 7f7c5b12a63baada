#pragma once
// What the code under test says through the dialogs service (a file refused, a value out of
// range), recorded instead of shown: a fuzz program has no application to show a message box on,
// and a refusal said to the operator is the reader's answer, not a finding.
#include "qx/ui/Dialogs.h"

// Installs the recording dialogs on the first call and forgets what the previous input had them
// record, so that a long run keeps no growing list.
inline void recordDialogs() {
    static qx::ui::ScriptedDialogs dialogs;
    dialogs.clear();
}
