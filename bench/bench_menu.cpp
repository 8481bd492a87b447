// The menu on a large shop: 5,000 products with 20,000 variants, 500 modifier groups and 40
// categories. Reading the bundle's bytes into the till's menu happens on every fetch and must be
// done in well under a quarter of a second; narrowing the product browser by the search text
// happens on every keystroke and must answer within a few milliseconds.

#include "domain/menu.h"
#include "large_menu.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>

namespace {
using Json = nlohmann::ordered_json;
using large_menu::bytes;

void bytesToMenu(benchmark::State &state) {
    bytes(); // made before the timing
    for (auto _ : state) {
        const Menu menu = Menu::fromBundle(Json::parse(bytes()));
        benchmark::DoNotOptimize(menu.products.data());
    }
    state.counters["MB"] = double(bytes().size()) / 1e6;
}

void parseOnly(benchmark::State &state) {
    bytes();
    for (auto _ : state) {
        const Json data = Json::parse(bytes());
        benchmark::DoNotOptimize(&data);
    }
}

void readOnly(benchmark::State &state) {
    const Json data = Json::parse(bytes());
    for (auto _ : state) {
        const Menu menu = Menu::fromBundle(data);
        benchmark::DoNotOptimize(menu.products.data());
    }
}

void searchKeystroke(benchmark::State &state) {
    const Menu menu = Menu::fromBundle(Json::parse(bytes()));
    const QString typed[] = {QStringLiteral("pi"), QStringLiteral("ur"), QStringLiteral("sk"),
                             QStringLiteral("45")};
    std::size_t turn = 0, shown = 0;
    for (auto _ : state) {
        const auto visible = menu.visibleProducts(std::nullopt, typed[turn++ % 4]);
        shown = visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    if (shown == 0) state.SkipWithError("the search found nothing");
}
} // namespace

BENCHMARK(bytesToMenu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(searchKeystroke)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
