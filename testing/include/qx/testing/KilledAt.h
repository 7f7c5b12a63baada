#pragma once
// A save killed at a chosen step, for the tests of saves that must leave the old state or the new
// one (see qx/db/PendingSave.h).
#include "qx/WriteFailure.h"

#include <QString>
#include <functional>

namespace qx::testing {

// Runs `save` in a child process of this test program that ends at once, as a kill would (no
// roll-back, no clean-up, nothing flushed), when the save reaches its `occurrence`-th step named
// `step` (see qx::db::saveStep). Answers whether the child ended there; false also when the save
// ran to its end without reaching the step. The child shares the files and databases of the test.
[[nodiscard]] bool killedAt(const char *step, const std::function<void()> &save, int occurrence = 1);

// The same, ended just before the `index`-th (from 0) file step that changes the disk (a write, a
// rename or removal, a sync: see qx/WriteFailure.h) would happen. `answer`, when given, is asked,
// for each step before it, and its system error number makes the step fail as the fault-injection hook
// does (0: none). False also when the call ran to its end with fewer steps.
bool killedAtFileStep(size_t index, const std::function<void()> &call,
                      const std::function<int(qx::FileStep step, const QString &path)> &answer = {});

}  // namespace qx::testing
