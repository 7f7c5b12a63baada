// Every save, and every read a form depends on, against a full disk, a read-only medium, a locked
// database and a database that may not be written: the operator reads the form's message and the
// cause in plain words, never a database's text, a statement or a verdict the failure did not give.
#include "failure_causes.h"

TEST(FailureCauses, EverySaverAndEveryPreCheckReadNamesTheCause) {
    ASSERT_FALSE(causes::groups().empty());
    for (const causes::Group &g : causes::groups()) {
        SCOPED_TRACE(g.name);
        g.run();
    }
}
