#pragma once
// The program's one form catalogue: every form another window opens by class name. The libraries
// fill it once, on its first use (the client asks for it at start-up).
#include "qx/common/FormCatalogue.h"

namespace qx::main {

common::FormCatalogue &formCatalogue();

// Adds the main library's own forms that the navigation panels open.
void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::main
