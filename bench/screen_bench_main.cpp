// The entry point of the benchmarks that draw the till's screens: one GUI application, drawn by
// the software renderer so figures do not depend on the machine's graphics.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
