// Time from the start of the QxClient process to its login window on screen, on a fresh program
// folder each time (the client's own start-up trace reports the time).
#include "qx/testing/ProgramFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

// Each iteration starts the client on a new temporary program folder and times it by the figure
// the client itself reports, not by this process's clock.
static void BM_StartToLoginWindow(benchmark::State &state) {
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qx::testing::TempProgramFolder home;
        state.ResumeTiming();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QX_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QX_STARTUP_TRACE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QX_EXIT_AFTER_LOGIN_SHOWN"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(qx::testing::distDir() + QStringLiteral("/QxClient"), {});
        // The client leaves by itself once the login window shows (QX_EXIT_AFTER_LOGIN_SHOWN); one
        // that runs past 30 s ends the loop with an error instead of a time.
        if (!p.waitForFinished(30000)) {
            state.SkipWithError("the client did not end");
            break;
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The start-up trace prints this line on stderr, so "login-shown 812 ms since process
        // start" yields 812.
        const auto m = QRegularExpression(QStringLiteral("login-shown (\\d+) ms since process start")).match(err);
        if (!m.hasMatch()) {
            state.SkipWithError("no login window");
            break;
        }
        const double ms = m.captured(1).toDouble();
        total += ms;
        // Manual time: 812 ms becomes 0.812 s for this iteration, which leaves out launching and
        // waiting.
        state.SetIterationTime(ms / 1000.0);
    }
    // kAvgIterations divides the sum by the iterations run, so ten runs summing 8120 ms report
    // 812.
    state.counters["login_shown_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
