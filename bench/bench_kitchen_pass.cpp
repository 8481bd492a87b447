// The kitchen pass banner alone, as the till places it over its own orders; see pass_screen.h.

#include "pass_screen.h"

namespace {
const QByteArray banner = "PassBanner { width: parent.width; branchId: \"3\"; mine: true }";

void openPass(benchmark::State &state) { pass_screen::open(state, "openPass", banner); }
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
