// A tap on a product tile of the till screen until the frame that shows the new cart line and the
// new amount to pay has been drawn: the whole till (menu browser, cart panel, totals, top bar and
// rail) on the demo menu at 1366x768, headless on the software renderer as the tests draw, the
// cashier's tap delivered as a mouse press and release on the tile. Goal: within one 16 ms frame.
//
// Each round starts from an empty cart whose frame has been drawn, so every tap rings a new line.

#include "demo_till.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace {
using namespace demo_till;

void tapToLineOnScreen(benchmark::State &state) {
    auto menu = demoMenu();
    if (!menu) {
        state.SkipWithError("the demo data could not be read");
        return;
    }
    DemoTill till(std::move(*menu));
    if (!till.h.loadSource(tillPage) || !waitFor([&] { return till.h.findVisible(waterTile) != nullptr; })) {
        state.SkipWithError("the till did not show the tile");
        return;
    }
    QQuickWindow &window = till.h.view();
    CartController &cart = till.registry->read(cartProvider);

    // The frame that shows the tap's outcome: one line in the panel and the water's price to pay.
    const auto lineShown = [&] {
        QQuickItem *lines = till.h.findVisible(QStringLiteral("cart-lines"));
        QQuickItem *toPay = till.h.findVisible(QStringLiteral("totals-to-pay-amount"));
        return lines && lines->property("count").toInt() == 1 && toPay &&
               toPay->property("amount").toDouble() == 80.0;
    };
    QElapsedTimer timer;
    qint64 shownAfter = -1;
    bool emptyDrawn = false;
    QObject::connect(
        &window, &QQuickWindow::afterFrameEnd, &window,
        [&] {
            if (!timer.isValid()) {
                emptyDrawn = cart.cart().lines.empty();
                return;
            }
            if (shownAfter < 0 && lineShown()) shownAfter = timer.nsecsElapsed();
        },
        Qt::DirectConnection);

    qint64 slowest = 0;
    for (auto _ : state) {
        timer.invalidate();
        emptyDrawn = false;
        cart.clear();
        window.update();
        if (!waitFor([&] { return emptyDrawn; })) {
            state.SkipWithError("the emptied cart drew no frame");
            break;
        }
        shownAfter = -1;
        timer.start();
        if (!till.h.click(QString::fromLatin1(waterTile)) || !waitFor([&] { return shownAfter >= 0; })) {
            state.SkipWithError("the tap drew no line");
            break;
        }
        state.SetIterationTime(double(shownAfter) / 1e9);
        slowest = std::max(slowest, shownAfter);
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
}
} // namespace

BENCHMARK(tapToLineOnScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
