// What printing costs the till: laying out a 40-line text receipt as ESC/POS bytes (goal: under
// 50 µs; "textReceipt40LinesOwnFile" is the same layout by the same source built alone), and
// handing 64 KiB to a network printer on loopback, where the socket, not the till, should set the
// pace.

#include "features/printing/esc_pos.h"
#include "features/printing/network_transport.h"
#include "receipt_layout.h"
#include "support/await_task.h"
#include "support/fake_printer.h"

#include <benchmark/benchmark.h>

namespace {

// The encoder as the library builds it (in its folder's unity batch); esc_pos_own_file.cpp measures
// the same source built alone.
void textReceipt40Lines(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(receipt40Lines<EscPos>());
}
BENCHMARK(textReceipt40Lines);

void send64KiBOnLoopback(benchmark::State &state) {
    fake_printer::FakePrinter printer;
    if (!printer.listen()) {
        state.SkipWithError("no loopback port");
        return;
    }
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), printer.port());
    const QByteArray bytes(64 * 1024, '\x1b');
    for (auto _ : state) {
        awaitTask(transport.send(bytes, 1));
        printer.clear();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(send64KiBOnLoopback)->Unit(benchmark::kMicrosecond);

} // namespace
