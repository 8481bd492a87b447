// One sync pass of 50 pending sales (the most a pass sends) against the fake service on loopback:
// per sale, the row marked as sent, the pending count read, one POST of a 20-line sale and its
// answer, and the row settled. The service answers at once, so what is measured is the till's
// own part and the loopback round trips.

#include "counting_secret_backend.h"
#include "features/outbox/sync_service.h"
#include "support/await_task.h"
#include "support/fake_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

nlohmann::ordered_json twentyLines() {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (int i = 0; i < 20; ++i)
        lines.push_back({{"variant_id", 100 + i},
                         {"qty", 1 + i % 3},
                         {"unit_price", 4.5 + i},
                         {"modifiers", nlohmann::ordered_json::array({{{"id", 7}, {"price", 0.5}}})},
                         {"note", "no onions"}});
    return {{"type", "takeaway"},
            {"lines", lines},
            {"payments", {{{"method", "cash"}, {"amount", 400}}}},
            {"shift_client_uuid", "drawer-1"}};
}

void syncPassOf50(benchmark::State &state) {
    QTemporaryDir dir;
    CountingBackend backend;
    SecureStore secure{backend};
    TavriloDatabase db{secure, dir.path()};
    SystemDeviceClock clock;
    OfflineStore store{db, clock};
    FakeService service;
    TavriloApi api{secure};
    if (!api.setBaseUrl(service.baseUrl())) {
        state.SkipWithError("the fake service's address was refused");
        return;
    }
    SyncService sync{api, store, clock};
    service.on("POST", QStringLiteral("orders")).handle([next = 1](const ReceivedRequest &) mutable {
        return FakeReply::json(201, {{"data", {{"id", next++}, {"order_no", "A-1"}, {"total", 250}}}});
    });
    // The drawer is up already, as it is after its first sale: no opening goes before each sale.
    auto drawer = LocalShiftsCompanion::insert(QStringLiteral("drawer-1"), 3, 7, clock.now());
    drawer.serverId = 41;
    drawer.openSynced = true;
    awaitTask(store.saveShift(drawer));

    const nlohmann::ordered_json payload = twentyLines();
    const nlohmann::ordered_json totals{{"total", 250}};
    int serial = 0;
    std::int64_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < SyncService::maxSalesPerPass; ++i, ++serial)
            awaitTask(store.holdSale(3, QStringLiteral("sale-%1").arg(serial),
                                     QStringLiteral("FT-%1").arg(serial), payload, totals, clock.now(),
                                     std::nullopt, std::nullopt));
        state.ResumeTiming();
        const SyncReport report = awaitTask(sync.run());
        sent += report.sent;
        if (report.sent != SyncService::maxSalesPerPass) state.SkipWithError("a sale did not go up");
    }
    state.counters["sales"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
    awaitTask(db.close());
}

} // namespace

BENCHMARK(syncPassOf50)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
