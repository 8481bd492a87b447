// The receipt encoder's source compiled as a file of its own inside the printing benchmark, under
// another class name and with the library's position-independent code, so that one run measures
// the encoder as the library's unity batch built it and as the same source built alone.

#define EscPos EscPosOwnFile
#include "features/printing/esc_pos.cpp"
#undef EscPos

#include "receipt_layout.h"

#include <benchmark/benchmark.h>

namespace {
void textReceipt40LinesOwnFile(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(receipt40Lines<EscPosOwnFile>());
}
} // namespace
BENCHMARK(textReceipt40LinesOwnFile);
