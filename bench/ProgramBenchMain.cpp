// The main of the benchmarks that open the program's databases: they open them with the
// program's connection settings (its page cache), as the client does.
#include "qx/common/DataModules.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    qx::common::applyConnectionSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
