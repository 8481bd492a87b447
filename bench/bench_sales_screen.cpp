// "Sales on this till" on a busy offline day: the argument's number of sales (0, 1,000, 10,000)
// were rung while the service was out of reach and wait on the till, a third each dine-in, takeaway
// and delivery, twenty lines and a cash payment each, all of the open drawer. The service answers
// nothing; the day's list is the copy the till read before, three sales. On the fake service at
// 1366x768, headless on the software renderer as the tests draw.
// Goals: with 1,000 waiting the screen settles within 50 ms of an empty one, with 10,000 within
// 100 ms, and a rebuild of the board stays inside one 16 ms frame.
//
// "open": from the screen made to the end of the first frame that shows the lanes with their
// waiting sales and the drawer's figures, every read done.
// "rebuild": the cashier's name changed (which works the whole board out again) until the frame
// that shows it has been drawn.

#include "cart_lines.h"
#include "features/outbox/offline_sale.h"
#include "features/sales/sales_screen_controller.h"
#include "frame_timer.h"
#include "sales/sales_till.h"
#include "screen_loader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

namespace {
using Json = nlohmann::ordered_json;

constexpr std::array<const char *, 3> laneTypes{"dine_in", "takeaway", "delivery"};
constexpr int dayCopySales = 3;

// The cards a lane shows: eight and "Show n more" once it holds more than eight.
int cardsShown(int inLane) { return inLane > salesLaneCut ? salesLaneCut + 1 : inLane; }

struct SalesBench {
    SalesTill till;
    QmlHarness h;
    ScreenLoader screen{h, "SalesScreen {}"};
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

    // One transaction for them all: the sales are the ground, not what is measured.
    void hold(int waiting) {
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        SaleToTake sale{.branchId = 3,
                        .cart = cartOfLines(menu->products, 20),
                        .shiftClientUuid = QStringLiteral("d-11"),
                        .terminalName = QStringLiteral("Front till")};
        std::vector<OutboxOrdersCompanion> rows;
        const UtcTime now = till.clock->now();
        for (int i = 0; i < waiting; ++i) {
            sale.cart.orderType = QString::fromLatin1(laneTypes[std::size_t(i) % laneTypes.size()]);
            const double total = 850.0 + i % 40;
            sale.payments = {{QStringLiteral("cash"), total}};
            const UtcTime rung = now - std::chrono::seconds(i);
            const QString uuid = QStringLiteral("w-%1").arg(i);
            rows.push_back(OutboxOrdersCompanion::insert(
                uuid, 3, rung, QString::fromStdString(OfflineSale::payloadOf(sale).dump()),
                QString::fromStdString(
                    Json{{"items_total", total}, {"discount_amount", 0}, {"tax_amount", 0}, {"total", total}}
                        .dump()),
                QStringLiteral("FT-240305-%1").arg(i + 1, 5, 10, QLatin1Char('0')), now));
        }
        awaitTask(till.database->transaction([rows = std::move(rows)](SqlSession &s) {
            for (const OutboxOrdersCompanion &row : rows)
                s.insert(row);
        }));
    }

    bool open() {
        QObject *made = screen.open();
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
    SalesBench bench(int(state.range(0)));
    if (!bench.screen.ready()) {
        state.SkipWithError("the page did not load");
        return;
    }
    FrameTimer frames(bench.h.view());
    qint64 slowest = 0;
    for (auto _ : state) {
        frames.start([&] { return bench.settled(); });
        if (!bench.open()) {
            state.SkipWithError("the screen was not made");
            break;
        }
        const auto shown = frames.wait();
        if (!shown) {
            state.SkipWithError("the screen did not settle");
            break;
        }
        state.SetIterationTime(double(*shown) / 1e9);
        slowest = std::max(slowest, *shown);
        bench.controller = nullptr;
        bench.screen.close();
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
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
