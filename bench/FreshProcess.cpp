// Children started afresh for the benchmarks of a process's first time (FreshProcess.h).
#include "FreshProcess.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <sys/resource.h>

namespace qx::bench {
namespace {
// A function-local static is built on first call, so registrations made during static
// initialisation of other files find the map ready, whatever order those files initialise in.
std::map<std::string, FreshRun> &freshRuns() {
    static std::map<std::string, FreshRun> runs;
    return runs;
}
}  // namespace

// A second registration under the same option replaces the first.
bool registerFreshRun(const char *option, FreshRun run) {
    freshRuns()[option] = run;
    return true;
}

std::optional<int> freshRunOf(int argc, char **argv) {
    if (argc != 2) return std::nullopt;
    // The option is matched as a prefix, and the rest of argv[1] is the run's argument:
    // "--fresh-process-export=100000" hands "100000" to the export run.
    for (const auto &[option, run] : freshRuns())
        if (std::strncmp(argv[1], option.c_str(), option.size()) == 0)
            return run(QString::fromLocal8Bit(argv[1] + option.size()));
    return std::nullopt;
}

std::optional<QStringList> runFresh(const char *option, const QString &argument) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(option) + argument});
    // Waits with no timeout; a crash, a signal or a nonzero exit code gives nothing.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    const QString line = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    if (line.isEmpty()) return std::nullopt;
    // The fields are split on single spaces, so "12.5 3.1 400" gives three.
    return line.split(QLatin1Char(' '));
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // For example, 1 s and 500,000 ns give 1000.5 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double threadSystemMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3;
}

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Minor faults (pages mapped without reading the disk) are added to major ones.
    return usage.ru_minflt + usage.ru_majflt;
}

}  // namespace qx::bench

