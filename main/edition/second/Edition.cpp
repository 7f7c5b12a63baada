// The second build of the main library: without network invoicing, real estate and the
// financial-industry statements.
#include "qx/main/Edition.h"

namespace qx::main {

Edition currentEdition() { return Edition::Second; }

}  // namespace qx::main
