// The menu of a shop of 500, 5,000 and 50,000 products (the argument), four variants each.
// Reading the bundle's bytes into the till's menu happens on every fetch, off the screen's thread,
// and must take under 600 ms at 50,000; narrowing the product browser by the search text happens
// on every keystroke and must answer within 2 ms at 50,000.

#include "domain/menu.h"
#include "large_menu.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>

namespace {
using Json = nlohmann::ordered_json;

void bytesToMenu(benchmark::State &state) {
    const std::string &bytes = large_menu::bytes(state.range(0)); // made before the timing
    for (auto _ : state) {
        const Menu menu = Menu::fromBundle(Json::parse(bytes));
        benchmark::DoNotOptimize(menu.products.data());
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void parseOnly(benchmark::State &state) {
    const std::string &bytes = large_menu::bytes(state.range(0));
    for (auto _ : state) {
        const Json data = Json::parse(bytes);
        benchmark::DoNotOptimize(&data);
    }
}

void readOnly(benchmark::State &state) {
    const Json data = Json::parse(large_menu::bytes(state.range(0)));
    for (auto _ : state) {
        const Menu menu = Menu::fromBundle(data);
        benchmark::DoNotOptimize(menu.products.data());
    }
}

// One term typed again and again (the second argument picks it): a name's letters, a SKU's, the
// "SKU-" every variant has, and digits that barcodes and SKUs share.
void searchKeystroke(benchmark::State &state) {
    const Menu menu = Menu::fromBundle(Json::parse(large_menu::bytes(state.range(0))));
    const QString terms[] = {QStringLiteral("pi"), QStringLiteral("ur"), QStringLiteral("sk"),
                             QStringLiteral("45")};
    const QString &typed = terms[state.range(1)];
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto visible = menu.visibleProducts(std::nullopt, typed);
        shown = visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    if (shown == 0) state.SkipWithError("the search found nothing");
    state.SetLabel(typed.toStdString());
    state.counters["shown"] = double(shown);
}
} // namespace

BENCHMARK(bytesToMenu)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(parseOnly)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readOnly)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(searchKeystroke)
    ->ArgsProduct({large_menu::scales, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
