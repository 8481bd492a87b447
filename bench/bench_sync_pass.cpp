// The offline backlog going up against the local service program on loopback, paired, signed in
// and with the drawer open as a till on its first day. The service runs in its own process and
// keeps no state file, so its part is its pricing and answering, not rewriting a growing file.
//
// syncPassPerSale/N: one pass of up to 50 sales (the most a pass sends) with N sales waiting, timed
// per sale: the row marked as sent, one POST of a 20-item sale, the service pricing it against its
// demo menu and answering, and the row settled. The backlog is topped up to N before each pass.
//
// drainBacklog/N: N sales waiting when the link returns, sent by the outbox controller pass after
// pass until none waits. Its retry timer fires at once but tallies what it was asked to wait
// ("waited_s"); "drain_s" is the wall time plus that tally, the time the till would take.
//
// Under `valgrind --tool=callgrind --instr-atstart=no` only the passes of syncPassPerSale are
// counted, not the start, the topping up or the counting between them: instructions per sale are
// the total over the sales sent, whatever the machine's load.

#include "counting_secret_backend.h"
#include "features/outbox/background_sync.h"
#include "features/outbox/outbox_notifier.h"
#include "features/outbox/sync_service.h"
#include "support/await_task.h"
#include "support/local_service_process.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <iterator>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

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

// A till paired and signed in against the local service, its drawer up, and a sale's payload and
// the totals the service prices it at.
struct Backlog {
    QTemporaryDir dir;
    CountingBackend backend;
    SecureStore secure{backend};
    TavriloDatabase db{secure, dir.path()};
    SystemDeviceClock clock;
    OfflineStore store{db, clock};
    LocalServiceProcess service;
    TavriloApi api{secure};
    SyncService sync{api, store, clock};
    Json payload = twentyItems();
    Json totals;
    int serial = 0;

    // Empty when the till is ready; else why not.
    std::string start() {
        if (!service.start() || !api.setBaseUrl(service.baseUrl().toString()))
            return "the local service did not start";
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
            return failure.what();
        }
        return {};
    }

    // Stores `count` more sales, rung one second apart, in one transaction.
    void ring(std::int64_t count) {
        const QString text = QString::fromStdString(payload.dump());
        const QString quoted = QString::fromStdString(totals.dump());
        const UtcTime at = clock.now();
        const int first = serial;
        serial += int(count);
        awaitTask(db.transaction([=](SqlSession &s) {
            for (int i = first; i < first + int(count); ++i)
                s.insert(OutboxOrdersCompanion::insert(QStringLiteral("sale-%1").arg(i), 3,
                                                       at + std::chrono::milliseconds(i), text, quoted,
                                                       QStringLiteral("FT-%1").arg(i), at));
        }));
    }
    std::int64_t waiting() {
        return awaitTask(
            db.count<OutboxOrdersTable>(equals(&OutboxOrder::status, QStringLiteral("pending"))));
    }
};

void syncPassPerSale(benchmark::State &state) {
    Backlog b;
    if (const std::string why = b.start(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::int64_t backlog = state.range(0);
    const std::int64_t perPass = std::min<std::int64_t>(backlog, SyncService::maxSalesPerPass);
    std::int64_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.ring(backlog - b.waiting());
        state.ResumeTiming();
        CALLGRIND_START_INSTRUMENTATION;
        const SyncReport report = awaitTask(b.sync.run());
        CALLGRIND_STOP_INSTRUMENTATION;
        sent += report.sent;
        if (report.sent != perPass) state.SkipWithError("a sale did not go up");
    }
    state.counters["per_sale"] =
        benchmark::Counter(double(sent), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    awaitTask(b.db.close());
}

// The controller's timer, firing on the next turn of the event loop whatever it was asked, and
// adding up what it was asked.
class TallyTimer final : public RetryTimer {
public:
    explicit TallyTimer(std::chrono::milliseconds &waited) : m_waited(waited) {
        m_timer.setSingleShot(true);
        // Counted only when the shot fires: a pass started otherwise cancels it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_armed) m_waited += *m_armed;
            m_armed.reset();
            if (m_fire) m_fire();
        });
    }
    void start(std::chrono::milliseconds after, std::function<void()> fire) override {
        m_armed = after;
        m_fire = std::move(fire);
        m_timer.start(0);
    }
    void cancel() override {
        m_timer.stop();
        m_armed.reset();
    }
    bool isArmed() const override { return m_timer.isActive(); }

private:
    std::chrono::milliseconds &m_waited;
    std::optional<std::chrono::milliseconds> m_armed;
    std::function<void()> m_fire;
    QTimer m_timer;
};

void drainBacklog(benchmark::State &state) {
    Backlog b;
    if (const std::string why = b.start(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    NoBackgroundSync background;
    std::chrono::milliseconds waited{0};
    OutboxNotifier::Sources sources;
    sources.timer = std::make_unique<TallyTimer>(waited);
    OutboxNotifier outbox(b.sync, b.store, background, std::move(sources));
    double drained = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.ring(state.range(0));
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        awaitTask(outbox.sync());
        while (outbox.syncing() || outbox.isTimerArmed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        drained += double(wall.nsecsElapsed()) / 1e9;
        if (b.waiting() != 0) state.SkipWithError("sales were left waiting");
    }
    const double tally = double(waited.count()) / 1000;
    state.counters["waited_s"] = tally / double(state.iterations());
    state.counters["drain_s"] = (drained + tally) / double(state.iterations());
    awaitTask(b.db.close());
}

} // namespace

BENCHMARK(syncPassPerSale)->Arg(10)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(drainBacklog)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
