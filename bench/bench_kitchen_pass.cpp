// The kitchen pass banner alone, as the till places it over its own orders; see pass_screen.h.

#include "pass_screen.h"

#include <QGuiApplication>

namespace {
const QByteArray banner = "PassBanner { width: parent.width; branchId: \"3\"; mine: true }";

void openPass(benchmark::State &state) { pass_screen::open(state, banner); }
void pollPass(benchmark::State &state) { pass_screen::poll(state, banner); }
} // namespace

BENCHMARK(openPass)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(pollPass)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

int main(int argc, char **argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
