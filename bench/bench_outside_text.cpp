// The readers of outside text files (the line files, the initialisation file): a file of 16 MiB
// of empty lines, refused at the line past the bound, and a file with the most lines its format
// allows, full up to the size bound, read. Target: each < 0.1 s at twice the cores' load.
#include "qx/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_OutsideTextFile(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.dat"));
    QByteArray bytes;
    if (state.range(0) == 0) {
        bytes = QByteArray(16 * 1024 * 1024, '\n');
    } else {
        const QByteArray line = "*" + qx::gbk::encode(QString(82, QChar(0x4E2D))) + "\r\n";
        bytes = line.repeated(100000);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) state.SkipWithError("not written");
    f.write(bytes);
    f.close();
    int lines = 0;
    for (auto _ : state) {
        lines = 0;
        QString error;
        const bool read = qx::gbk::forEachLine(path, 100000, qx::gbk::FileUse::Import, [&lines](QString &&, int) {
            ++lines;
            return true;
        }, &error);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(error);
    }
    state.counters["lines"] = lines;
}
// 0: 16 MiB of empty lines (refused), 1: 100,000 full lines (read).
BENCHMARK(BM_OutsideTextFile)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
