// Importing an initialisation file with 5,000 partners, and packing / unpacking a 50 MB file
// container next to zlib alone on the same data.
#include "../tests/init_file_builder.h"
#include "qx/FileUtil.h"
#include "qx/common/DataModules.h"
#include "qx/common/FileContainer.h"
#include "qx/common/Trans.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <zlib.h>

using namespace qx::common;

static void BM_ImportInit5000Partners(benchmark::State &state) {
    qx::testing::TempProgramFolder folder;
    qx::ui::ScriptedDialogs dialogs;  // a re-import is confirmed with the default Yes
    TDM_DB dm;
    DM_DB = &dm;
    // The builder supplies a complete initialisation file, and the partner lines below are spliced
    // into its text.
    testing::InitFileBuilder b;
    // 5,000 more entries in the builder's PARTNER section.
    QStringList partners;
    for (int i = 0; i < 5000; ++i)
        partners << QStringLiteral("%1=1101011950%2,合伙人%1,0.02,0571-%1,中山路%1号,P%1,01").arg(i).arg(i, 8, 10, QLatin1Char('0'));
    const int at = b.ini.indexOf(QStringLiteral("[PARTNER]"));
    // Inserting at at + 1 + i puts the entries directly under the section header and keeps them in
    // counter order.
    for (int i = 0; i < partners.size(); ++i) b.ini.insert(at + 1 + i, partners[i]);
    const QString path = folder.file(QStringLiteral("A1000001_csh.dat"));
    b.write(path);
    TTrans trans;
    for (auto _ : state) {
        // The same file is imported again on every iteration, so after the first pass each run is
        // a re-import.
        if (!trans.GetCSH_DATA(path)) state.SkipWithError("import failed");
        if (trans.PartnerInfo.size() < 5000) state.SkipWithError("partners missing");
    }
    DM_DB = nullptr;
}
BENCHMARK(BM_ImportInit5000Partners)->Unit(benchmark::kMillisecond)->Iterations(5);

namespace {
constexpr int kContainerBytes = 50 * 1024 * 1024;

// Declaration-like text: numbered lines with codes, names and amounts.
const QByteArray &containerData() {
    // The static lambda builds the data once and shares it across the four container benchmarks,
    // so zlib and the container handle identical bytes.
    static const QByteArray data = [] {
        QByteArray d;
        // The extra 256 bytes leave room for the last line, which can run past the limit before
        // the loop condition stops it.
        d.reserve(kContainerBytes + 256);
        // A fixed seed makes the text, and therefore the compression ratio, the same on every run.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> amount(0, 99999999), item(0, 40);
        const QByteArray names[] = {"购销合同", "加工承揽合同", "建设工程勘察设计合同", "财产租赁合同", "借款合同"};
        for (int line = 0; d.size() < kContainerBytes; ++line) {
            d += '*';
            d += QByteArray::number(line);
            d += ',';
            // Contract names are stored GBK-encoded, as in declaration files, rather than as
            // UTF-8.
            d += qx::gbk::encode(QString::fromUtf8(names[item(rng) % 5]));
            d += ',';
            d += QByteArray::number(item(rng));
            d += ',';
            // Dividing by 100.0 and keeping two decimals turns 12345678 into "123456.78".
            d += QByteArray::number(amount(rng) / 100.0, 'f', 2);
            d += ',';
            d += QByteArray::number(amount(rng));
            d += '\n';
        }
        // The last line is cut off part-way, so the buffer is exactly 50 MiB.
        d.truncate(kContainerBytes);
        return d;
    }();
    return data;
}

struct ContainerFiles {
    // Each benchmark gets its own temporary directory, which QTemporaryDir removes when the
    // fixture is destroyed.
    QTemporaryDir dir;
    QString member, container, out;
    ContainerFiles() {
        member = dir.filePath(QStringLiteral("申报数据.dat"));
        container = dir.filePath(QStringLiteral("A1000001_trans.drg"));
        out = dir.filePath(QStringLiteral("out"));
        // A member that cannot be written would measure nothing.
        if (!qx::writeFileAtomic(member, containerData())) std::abort();
    }
};
}  // namespace

static void BM_ZlibCompress50MB(benchmark::State &state) {
    const QByteArray &data = containerData();
    // compressBound gives the worst-case output size, so compress2 cannot run out of buffer.
    std::vector<Bytef> out(compressBound(static_cast<uLong>(data.size())));
    for (auto _ : state) {
        // n must be reset on each pass, because compress2 replaces it with the compressed length.
        uLongf n = static_cast<uLongf>(out.size());
        compress2(out.data(), &n, reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()), 9);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ZlibCompress50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_Pack50MB(benchmark::State &state) {
    ContainerFiles files;
    for (auto _ : state)
        if (!container::pack({files.member}, files.container)) state.SkipWithError("pack failed");
}
BENCHMARK(BM_Pack50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_ZlibUncompress50MB(benchmark::State &state) {
    const QByteArray &data = containerData();
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(data.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    // The data is compressed once, outside the timed loop, so only decompression is measured.
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()), 9);
    // The output buffer is exactly the original size, which is all that uncompress needs here.
    std::vector<Bytef> out(static_cast<size_t>(data.size()));
    for (auto _ : state) {
        uLongf n = static_cast<uLongf>(out.size());
        uncompress(out.data(), &n, packed.data(), packedSize);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ZlibUncompress50MB)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_Unpack50MB(benchmark::State &state) {
    ContainerFiles files;
    // Packing happens before timing, and a failed pack aborts because unpacking would have no
    // input.
    if (!container::pack({files.member}, files.container)) std::abort();
    for (auto _ : state)
        if (!container::unpack(files.container, files.out)) state.SkipWithError("unpack failed");
}
BENCHMARK(BM_Unpack50MB)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
    // A platform that is already set is left alone; otherwise offscreen lets QApplication start
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
