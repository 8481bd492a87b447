// "Sales on this till" on a busy offline day: the argument's number of sales (0, 1,000, 10,000)
// were rung while the service was out of reach and wait on the till, a third each dine-in, takeaway
// and delivery, twenty lines and a cash payment each, all of the open drawer, each taken into the
// outbox as the pay sheet takes it. The service answers nothing; the day's list is the copy the
// till read before, three sales. On the fake service at 1366x768, headless on the software
// renderer as the tests draw, opened over the till screen as its rail opens it (till_places.h).
// Goals: with 1,000 waiting the screen settles within 50 ms of an empty one, with 10,000 within
// 100 ms, the first opening of a process as well (and under 100 ms), and a rebuild of the board
// stays inside one 16 ms frame.
//
// "open": from the screen made to the end of the first frame that shows the lanes with their
// waiting sales and the drawer's figures, every read done; the first opening of a process beside
// the warm ones (screen_openings.h).
// "rebuild": the cashier's name changed (which works the whole board out again) until the frame
// that shows it has been drawn.

#include "cart_lines.h"
#include "features/outbox/offline_sale.h"
#include "features/sales/sales_screen_controller.h"
#include "frame_timer.h"
#include "sales/sales_till.h"
#include "screen_openings.h"
#include "till_places.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace {
using Json = nlohmann::ordered_json;

constexpr std::array<const char *, 3> laneTypes{"dine_in", "takeaway", "delivery"};
constexpr int dayCopySales = 3;

// The cards a lane shows: eight and "Show n more" once it holds more than eight.
int cardsShown(int inLane) { return inLane > salesLaneCut ? salesLaneCut + 1 : inLane; }

struct SalesBench {
    SalesTill till;
    QmlHarness h;
    TillPlaces screen{h};
    SalesScreenController *controller = nullptr;
    // The takeaway lane's cards once every read is in.
    int takeawayCards = 0;

    explicit SalesBench(int waiting) {
        Json day = Json::array();
        for (int i = 0; i < dayCopySales; ++i)
            day.push_back(SalesTill::sale(i + 1, laneTypes[std::size_t(i) % laneTypes.size()], 11));
        awaitTask(till.offline().rememberRead(QStringLiteral("sales:7:2024-03-05"), day));
        till.service.otherwise().drop();
        hold(waiting);
        int takeaway = 0;
        for (int i = 0; i < waiting; ++i)
            takeaway += i % 3 == 1;
        takeawayCards = cardsShown(takeaway + 1);
    }

    // Taken one by one as the pay sheet takes them while the service is out of reach, rung 8 s
    // apart up to now: the rows, their numbering and the counts kept beside them are the till's own.
    void hold(int waiting) {
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        OfflineSale sales(till.offline());
        SaleToTake sale{.branchId = 3,
                        .cart = cartOfLines(menu->products, 20),
                        .shiftClientUuid = QStringLiteral("d-11"),
                        .terminalName = QStringLiteral("Front till")};
        const UtcTime now = till.clock->now();
        for (int i = 0; i < waiting; ++i) {
            sale.clientUuid = OfflineSale::newUuid();
            sale.cart.orderType = QString::fromLatin1(laneTypes[std::size_t(i) % laneTypes.size()]);
            const double total = 850.0 + i % 40;
            sale.payments = {{QStringLiteral("cash"), total}};
            sale.quoted = {.itemsTotal = total, .total = total};
            sale.rungAt = LocalTime::fromUtc(now - std::chrono::seconds(8 * (waiting - i)));
            awaitTask(sales.take(sale));
        }
    }

    bool open() {
        QObject *made = screen.open(QStringLiteral("sales"), QStringLiteral("sales-screen"));
        controller = made ? made->property("controller").value<SalesScreenController *>() : nullptr;
        return controller != nullptr;
    }
    // Every read is in and the lanes show what it found.
    bool settled() const {
        if (!controller || controller->reading() || controller->figures().isEmpty()) return false;
        const SalesCardsModel *takeaway = controller->lanes()->cardsOf(QStringLiteral("takeaway"));
        return takeaway && int(takeaway->rows().size()) == takeawayCards;
    }
};

void openSalesScreen(benchmark::State &state) {
    screen_openings::Openings openings(state, "openSalesScreen", state.range(0));
    SalesBench bench(int(state.range(0)));
    if (!bench.screen.ready()) {
        state.SkipWithError("the till screen did not show");
        return;
    }
    FrameTimer frames(bench.h.view());
    openings.run([&](std::string &failure) -> std::optional<qint64> {
        frames.start([&] { return bench.settled(); });
        if (!bench.open()) {
            failure = "the screen was not made";
            return std::nullopt;
        }
        const auto shown = frames.wait();
        if (!shown) failure = "the screen did not settle";
        bench.controller = nullptr;
        bench.screen.close();
        return shown;
    });
}

void rebuildBoard(benchmark::State &state) {
    SalesBench bench(int(state.range(0)));
    if (!bench.screen.ready() || !bench.open() || !waitFor([&] { return bench.settled(); })) {
        state.SkipWithError("the screen did not settle");
        return;
    }
    FrameTimer frames(bench.h.view());
    qint64 slowest = 0;
    int round = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("Asha %1").arg(++round);
        frames.start([&] { return bench.controller->cashierName() == name; });
        bench.till.registry->set(cashierNameProvider, std::optional<QString>(name));
        const auto shown = frames.wait();
        if (!shown) {
            state.SkipWithError("the rebuilt board drew no frame");
            break;
        }
        state.SetIterationTime(double(*shown) / 1e9);
        slowest = std::max(slowest, *shown);
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
}
} // namespace

BENCHMARK(openSalesScreen)
    ->Arg(0)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(rebuildBoard)
    ->Arg(0)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
