// Cold start of the whole host program to its first frame, headless: the process starts, loads
// data/app.so, builds the first generation and leaves as soon as the first frame is on screen.

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
void coldStartToFirstFrame(benchmark::State &state) {
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVRILO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    for (auto _ : state) {
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(TAVRILO_HOST_PROGRAM), {});
        if (!host.waitForFinished(10000) || host.exitCode() != 0) {
            state.SkipWithError("the host did not reach its first frame");
            break;
        }
    }
}
} // namespace

BENCHMARK(coldStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_MAIN();
