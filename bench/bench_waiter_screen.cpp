// The waiter's screen (the menu, the order, the table and the pass of the waiter's whole branch
// at its top); see pass_screen.h.

#include "pass_screen.h"

namespace {
const QByteArray waiterScreen = "WaiterScreen {}";

void openWaiterScreen(benchmark::State &state) { pass_screen::open(state, "openWaiterScreen", waiterScreen); }
void pollWaiterScreen(benchmark::State &state) { pass_screen::poll(state, waiterScreen); }
} // namespace

BENCHMARK(openWaiterScreen)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(pollWaiterScreen)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
