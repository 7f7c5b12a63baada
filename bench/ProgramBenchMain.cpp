// The main of the benchmarks that open the program's databases: they open them with the
// program's connection settings (its page cache), as the client does. Benchmarks of windows
// (QX_BENCH_WINDOWS) run under a QApplication, on the offscreen platform unless one is named.
// A program started afresh for a benchmark's child run (FreshProcess.h) does that run alone. A
// benchmark linking this main links the client's heap as well (qx_heap).
#include "FreshProcess.h"
#include "qx/common/DataModules.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#ifdef QX_BENCH_WINDOWS
#include <QApplication>
#endif

int main(int argc, char **argv) {
#ifdef QX_BENCH_WINDOWS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    qx::common::applyConnectionSettings();
    if (const std::optional<int> rc = qx::bench::freshRunOf(argc, argv)) return *rc;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
