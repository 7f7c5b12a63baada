#pragma once
// A save killed at a chosen step, for the tests of saves that must leave the old state or the new
// one (see qx/db/PendingSave.h).
#include <functional>

namespace qx::testing {

// Runs `save` in a child process of this test program that ends at once, as a kill would (no
// roll-back, no clean-up, nothing flushed), when the save reaches its `occurrence`-th step named
// `step` (see qx::db::saveStep). Answers whether the child ended there; false also when the save
// ran to its end without reaching the step. The child shares the files and databases of the test.
[[nodiscard]] bool killedAt(const char *step, const std::function<void()> &save, int occurrence = 1);

}  // namespace qx::testing
