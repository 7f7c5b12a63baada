#pragma once
// Work run in a child process of the test program, for tests that bound the memory a step takes.
#include <QString>
#include <functional>

namespace qx::testing {

struct ChildRun {
    bool ran = false;            // the child ended normally and reported
    QString answer;              // what the work answered
    qint64 peakGrowthKiB = -1;   // how far the child's peak resident memory rose while it worked
};

// Runs `work` in a child process of this test program and answers what it answered with how far
// the child's peak resident memory (VmHWM) rose above what it held at its start: a figure the
// test can bound, whatever this process used before. The child shares the files and databases of
// the test; what it changes in memory stays in it.
ChildRun runInChild(const std::function<QString()> &work);

}  // namespace qx::testing
