// The entry point of the benchmarks that draw nothing: an event loop for the till's tasks, and
// the benchmark library's own arguments.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
