// The full build of the main library.
#include "qx/main/Edition.h"

namespace qx::main {

Edition currentEdition() { return Edition::Full; }

}  // namespace qx::main
