// Benchmarks of a process's first time: the work runs in a child process started afresh from this
// program, so that it meets a heap, a page cache of its own code and libraries, and memory that
// nothing of the process has touched yet, as the operator's first use of the client does.
//
// A benchmark registers its child's run under a command-line option at static initialisation;
// main (ProgramBenchMain.cpp) hands the option's argument to that run instead of running the
// benchmarks, and the run prints its costs on one line of its standard output.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qx::bench {

using FreshRun = int (*)(const QString &argument);

// Registers `run` for `option` (such as "--fresh-process-export="); answers true, so that it can
// initialise a namespace-scope constant.
bool registerFreshRun(const char *option, FreshRun run);

// When argv is this program started for a registered run, the run's exit code.
std::optional<int> freshRunOf(int argc, char **argv);

// Starts this program again for the run of `option` with `argument` and answers the fields of the
// line it printed; nothing when the child failed or printed nothing.
std::optional<QStringList> runFresh(const char *option, const QString &argument);

// CPU time of the calling thread, its system CPU time (page faults, mappings) and the process's
// page faults: what a child reports of its first run.
double threadCpuMs();
double threadSystemMs();
long pageFaults();

}  // namespace qx::bench
