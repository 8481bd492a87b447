// A keystroke in the till's product search over the large shop's menu, the way the browser takes
// it: the visible products worked out for the chosen category and the text, handed to the
// browser's model as one reset with each product's tile fields and closed reason, and the first
// screenful of tiles read from the model. The menu has 500, 5,000 or 50,000 products (the
// argument). Goal: under 3 ms a keystroke at 50,000.

#include "domain/menu.h"
#include "domain/pricing/availability_clock.h"
#include "features/menu_browser/menu_browser_controller.h"
#include "features/menu_browser/product_browser_model.h"
#include "large_menu.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>

namespace {
using Json = nlohmann::ordered_json;

// The grid of a 1366-wide till shows four columns of a few rows; a reused view reads no more.
constexpr int screenfulOfTiles = 24;

std::shared_ptr<const Menu> menuOf(std::int64_t productCount) {
    static std::map<std::int64_t, std::shared_ptr<const Menu>> made;
    auto &menu = made[productCount];
    if (!menu)
        menu = std::make_shared<const Menu>(Menu::fromBundle(Json::parse(large_menu::bytes(productCount))));
    return menu;
}

int readScreenful(const ProductBrowserModel &model) {
    int read = 0;
    for (int row = 0; row < std::min(model.rowCount(), screenfulOfTiles); ++row) {
        const QModelIndex at = model.index(row);
        for (const int role : {int(ProductBrowserModel::NameRole), int(ProductBrowserModel::InitialsRole),
                               int(ProductBrowserModel::PriceRole), int(ProductBrowserModel::TagRole),
                               int(ProductBrowserModel::ClosedReasonRole)})
            read += model.data(at, role).isValid() ? 1 : 0;
    }
    return read;
}

void runKeystrokes(benchmark::State &state, std::optional<std::int64_t> category, const QString (&typed)[5]) {
    const std::shared_ptr<const Menu> menu = menuOf(state.range(0));
    ProductBrowserModel model;
    const ClosedReasons reasons{.menu = menu, .moment = UtcTime::fromMilliseconds(1'700'000'000'000)};
    model.setClosedReasons([reasons](const Product &product) { return reasons(product); });
    std::size_t turn = 0;
    int shown = 0;
    for (auto _ : state) {
        const QString &text = typed[turn++ % 5];
        model.setProducts(menu, menu->visibleProducts(category, text));
        shown = model.rowCount();
        benchmark::DoNotOptimize(readScreenful(model));
    }
    state.counters["shown"] = shown;
}

// Typing a word letter by letter over every category: the first letters still match thousands.
void keystrokeTypingAWord(benchmark::State &state) {
    const QString typed[5] = {QStringLiteral("p"), QStringLiteral("pi"), QStringLiteral("piz"),
                              QStringLiteral("pizz"), QStringLiteral("pizza")};
    runKeystrokes(state, std::nullopt, typed);
}

// The worst keystroke: the search emptied, so every product comes back.
void keystrokeClearingTheSearch(benchmark::State &state) {
    const QString typed[5] = {QString(), QString(), QString(), QString(), QString()};
    runKeystrokes(state, std::nullopt, typed);
}

// Digits typed into one category, as a scanner's digits would be if typed slowly.
void keystrokeDigitsInACategory(benchmark::State &state) {
    const QString typed[5] = {QStringLiteral("4"), QStringLiteral("40"), QStringLiteral("400"),
                              QStringLiteral("4001"), QStringLiteral("40012")};
    runKeystrokes(state, 7, typed);
}
} // namespace

BENCHMARK(keystrokeTypingAWord)
    ->ArgsProduct({large_menu::scales})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(keystrokeClearingTheSearch)
    ->ArgsProduct({large_menu::scales})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(keystrokeDigitsInACategory)
    ->ArgsProduct({large_menu::scales})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
