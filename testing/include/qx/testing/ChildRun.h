#pragma once
// A call run in a child process of the test program, for the tests that bound what a call costs:
// its memory and its processor time are the child's alone.
#include <QString>
#include <functional>

namespace qx::testing {

struct ChildRun {
    bool ended = false;       // the call returned and the child ended normally
    QString answer;           // what the call answered
    qint64 memoryGrowthKiB = 0;  // the child's peak resident memory above what it held when the call began
    qint64 cpuMs = 0;         // processor time (user and system) the call took
};

// Runs `call` in a child process of this test program, which ends as soon as the call returns
// (nothing cleaned up, as with a kill); a call that never returns is ended with the test program,
// by the test runner's time limit. The child shares the files and databases of the test. Windows the call opens in the child
// are not painted (the child has none of the painting threads the parent may have started).
ChildRun runInChild(const std::function<QString()> &call);

}  // namespace qx::testing
