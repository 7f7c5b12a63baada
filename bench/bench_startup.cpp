// The client's start to its login window drawn, beside the floor of any start: a minimal Qt
// program linking the same libraries that draws one window with the same font (StartupFloor.cpp).
// Each iteration starts both programs afresh, one after the other, the first of them taking turns,
// and takes from each the wall time from its start to the line it prints once its window is drawn
// (the client's "login-shown": its login window painted and its activation run). The client runs
// on a fresh program folder of its own each time (made outside the timing), with its databases'
// key derivation as a real folder has it.
//
// range(0): busy loops beside the starts, per core (0: none; 2: a loaded machine). The loops are
// threads of this program that spin for the whole benchmark.
//
// Counters: client_ms and floor_ms, the medians of the iterations; x_floor, their ratio (the
// target: at most 2, quiet and loaded); client_worst_ms and floor_worst_ms. With
// QX_BENCH_OTHER_CLIENT naming another build's client program, each iteration starts that one as
// well, in its turn (other_ms, x_other_floor): two builds compared side by side.
//
// Run: build/bench/bench_startup (on Qt's offscreen platform unless QT_QPA_PLATFORM names one;
// --benchmark_filter=/0 quiet only, /2 loaded only).
#include "qx/testing/ProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The wall time in ms from starting `program` to `mark` on its standard error; nothing when it
// ended without it.
std::optional<double> startToMark(const QString &program, const QProcessEnvironment &env, const QByteArray &mark) {
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer wall;
    wall.start();
    p.setReadChannel(QProcess::StandardError);
    p.start(program, {});
    QByteArray err;
    std::optional<double> ms;
    while (!ms) {
        if (!p.waitForReadyRead(30000) && p.state() == QProcess::NotRunning) break;
        err += p.readAllStandardError();
        if (err.contains(mark)) ms = double(wall.nsecsElapsed()) / 1e6;
        if (wall.elapsed() > 60000) break;
    }
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    return ms;
}

QProcessEnvironment childEnvironment(const QString &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QX_HOME"), home);
    env.insert(QStringLiteral("QX_STARTUP_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QX_EXIT_AFTER_LOGIN_SHOWN"), QStringLiteral("1"));
    return env;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Threads that spin until the object goes.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                unsigned long long spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++spins);
            });
    }
    ~BusyLoops() {
        stop_ = true;
        for (std::thread &t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

void BM_StartToWindow(benchmark::State &state) {
    const QString client = qx::testing::distDir() + QStringLiteral("/QxClient");
    const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_floor");
    const BusyLoops busy(int(state.range(0)) * int(std::max(1u, std::thread::hardware_concurrency())));
    const QString other = qEnvironmentVariable("QX_BENCH_OTHER_CLIENT");
    // The programs of an iteration, each with its mark and its times; the first to start takes turns.
    struct Program {
        QString path;
        QByteArray mark;
        std::vector<double> ms;
    };
    std::vector<Program> programs{{client, "login-shown", {}}, {floor, "window-drawn", {}}};
    if (!other.isEmpty()) programs.push_back({other, "login-shown", {}});
    size_t first = 0;
    std::string failure;
    for (auto _ : state) {
        for (size_t i = 0; i < programs.size(); ++i) {
            Program &program = programs[(first + i) % programs.size()];
            // A fresh program folder for each start, made outside the timing.
            const qx::testing::TempProgramFolder home;
            const std::optional<double> ms = startToMark(program.path, childEnvironment(home.path()), program.mark);
            if (!ms) {
                failure = ("no window drawn by " + program.path).toStdString();
                state.SkipWithError(failure.c_str());
                break;
            }
            program.ms.push_back(*ms);
        }
        first = (first + 1) % programs.size();
        if (state.error_occurred()) break;
        state.SetIterationTime(programs[0].ms.back() / 1000.0);
    }
    const std::vector<double> &clientMs = programs[0].ms, &floorMs = programs[1].ms;
    state.counters["busy_per_core"] = double(state.range(0));
    state.counters["client_ms"] = median(clientMs);
    state.counters["floor_ms"] = median(floorMs);
    state.counters["x_floor"] = median(floorMs) > 0 ? median(clientMs) / median(floorMs) : 0;
    state.counters["client_worst_ms"] = clientMs.empty() ? 0 : *std::max_element(clientMs.begin(), clientMs.end());
    state.counters["floor_worst_ms"] = floorMs.empty() ? 0 : *std::max_element(floorMs.begin(), floorMs.end());
    if (programs.size() > 2) {
        state.counters["other_ms"] = median(programs[2].ms);
        state.counters["x_other_floor"] = median(floorMs) > 0 ? median(programs[2].ms) / median(floorMs) : 0;
    }
}
BENCHMARK(BM_StartToWindow)->Arg(0)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
