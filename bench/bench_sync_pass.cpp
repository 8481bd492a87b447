// One sync pass of 50 pending sales (the most a pass sends) against the local service program on
// loopback, paired, signed in and with the drawer open as a till on its first day: per sale, the
// row marked as sent, the pending count read, one POST of a 20-item sale, the service pricing it
// against its demo menu and answering, and the row settled. The service runs in its own process
// and keeps no state file, so its part is its pricing and answering, not rewriting a growing file.

#include "counting_secret_backend.h"
#include "features/outbox/sync_service.h"
#include "support/await_task.h"
#include "support/local_service_process.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <iterator>

namespace {

using Json = nlohmann::ordered_json;

// Twenty items of the demo menu, as the cart's payload names them.
Json twentyItems() {
    constexpr std::int64_t variants[] = {101, 102, 111, 112, 121, 122, 123};
    Json items = Json::array();
    for (int i = 0; i < 20; ++i)
        items.push_back({{"variant_id", variants[i % std::size(variants)]},
                         {"quantity", 1 + i % 3},
                         {"note", "no onions"}});
    return {{"type", "takeaway"},
            {"items", items},
            {"payments", {{{"method", "cash"}, {"amount", 100000}}}},
            {"shift_client_uuid", "drawer-1"}};
}

// The bodies and answers of the first day, built outside the coroutine below: GCC 12 cannot keep
// string literals of a braced initialiser in a coroutine frame.
Json registration() {
    return {{"name", "Bench till"}, {"pairing_code", "DEMOAUTO"}, {"device_serial", "bench-serial-1"}};
}
Json cashier() { return {{"email", "cashier@demo.tavrilo.test"}, {"password", "Cashier-demo-2024"}}; }
Json opening(const QDateTime &openedAt) {
    return {{"client_uuid", "drawer-1"},
            {"opening_float", 5000},
            {"opened_at", openedAt.toString(Qt::ISODateWithMs).toStdString()}};
}
QString textOf(const Json &answer, const char *key) {
    return QString::fromStdString(answer.at(key).get<std::string>());
}
std::int64_t dataId(const Json &answer) { return answer.at("data").at("id").get<std::int64_t>(); }

// Pairs the till with a code the demo shop approves at once, signs the demo cashier in and opens
// the drawer "drawer-1" on the service; answers the service's id of the drawer.
QCoro::Task<std::int64_t> firstDay(TavriloApi &api, SecureStore &secure, QDateTime openedAt) {
    const Json paired = co_await api.post(QStringLiteral("terminals/register"), registration());
    co_await secure.setDeviceToken(textOf(paired, "device_token"));
    const Json signedIn = co_await api.post(QStringLiteral("auth/login"), cashier());
    co_await secure.setSessionToken(textOf(signedIn, "token"));
    const Json drawer = co_await api.post(QStringLiteral("shifts/open"), opening(openedAt));
    co_return dataId(drawer);
}

void syncPassOf50(benchmark::State &state) {
    QTemporaryDir dir;
    CountingBackend backend;
    SecureStore secure{backend};
    TavriloDatabase db{secure, dir.path()};
    SystemDeviceClock clock;
    OfflineStore store{db, clock};
    LocalServiceProcess service;
    TavriloApi api{secure};
    if (!service.start() || !api.setBaseUrl(service.baseUrl().toString())) {
        state.SkipWithError("the local service did not start");
        return;
    }
    SyncService sync{api, store, clock};
    const Json payload = twentyItems();
    Json totals;
    try {
        const std::int64_t drawerId = awaitTask(firstDay(api, secure, QDateTime::currentDateTimeUtc()));
        // The drawer is up already, as it is after its first sale: no opening goes before each sale.
        auto drawer = LocalShiftsCompanion::insert(QStringLiteral("drawer-1"), 3, 7, clock.now());
        drawer.serverId = drawerId;
        drawer.openSynced = true;
        awaitTask(store.saveShift(drawer));
        // The till quotes what the service prices: one held order of the same items tells the total.
        Json held = payload;
        held.erase("payments");
        held["hold"] = true;
        const Json quoted = awaitTask(api.post(QStringLiteral("orders"), held));
        totals = {{"total", quoted.at("data").at("total")}};
    } catch (const std::exception &failure) {
        state.SkipWithError(failure.what());
        return;
    }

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
