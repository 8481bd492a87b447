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

#include "callgrind_marks.h"
#include "features/outbox/background_sync.h"
#include "features/outbox/outbox_notifier.h"
#include "local_service_till.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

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

// The till of the first day, with a sale's payload and the total the service prices it at.
struct Backlog : LocalServiceTill {
    Json payload = twentyItems();
    Json totals;
    int serial = 0;

    // Empty when the till is ready; else why not.
    std::string start() {
        if (std::string why = LocalServiceTill::start(); !why.empty()) return why;
        try {
            totals = {{"total", quote(payload)}};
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
