/*
 * Tells whether an entry marked Both, FullOnly or SecondOnly shows in the given edition; any other
 * value shows nowhere.
 */
#include "qx/main/Edition.h"

namespace qx::main {

bool shownIn(InEdition entry, Edition edition) {
    switch (entry) {
    case InEdition::Both: return true;
    case InEdition::FullOnly: return edition == Edition::Full;
    case InEdition::SecondOnly: return edition == Edition::Second;
    }
    return false;
}

}  // namespace qx::main
