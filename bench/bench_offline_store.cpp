// The outbox calls on the till's hot path: storing a sale when it is paid (one transaction that
// must reach the disk, synchronous FULL), choosing the next sale to send while thousands of rows
// sit in the table (the "outbox_pending" index should answer it without a sort), and reading the
// outbox's picture (after every pass, for the held-sales screen) as sales that went up pile up:
// every row as it was read before ("outboxPictureAllRows"), the counts and one page as it is
// read now ("outboxPicturePage"). Their argument is the number of sales that went up; ten more wait.
//
// What the sales the till keeps cost the calls that should not look at them, at 0 to 100,000 kept
// sales that went up (a year of a shop of 300 sales a day, 300 rung each earlier day):
// - numberedHold/N/0: a sale numbered and stored, the day's serial taken in the same transaction,
//   the day's 101st onwards; numberedHold/N/1: each hold the first of its day.
// - drawerRead/N: the close's read of its drawer's 100 sales, the other N of earlier drawers;
// - waitingRead/N: the sales screen's read of the sales not gone up (10) and those sent since its
//   copy, made before the last 100 were sent;
// - countsRead/N: the outbox's counts by state.
// Under `valgrind --tool=callgrind --instr-atstart=no` only the timed calls are counted, not the
// filling, so the instructions of one call are the total over the iterations; TAVRILO_HOLDS=N in
// the environment makes that N holds at each size (100 by default, 10 at 100,000).

#include "callgrind_marks.h"
#include "features/outbox/offline_sale.h"
#include "store_ground.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {
using Bench = StoreGround;

const nlohmann::ordered_json payload{
    {"branch_id", 3},
    {"order_type", "takeaway"},
    {"lines",
     {{{"item_id", 11}, {"qty", 2}, {"unit_price", 4.5}}, {{"item_id", 12}, {"qty", 1}, {"unit_price", 7}}}},
    {"payments", {{{"method", "cash"}, {"amount", 16}}}}};
const nlohmann::ordered_json totals{{"subtotal", 16}, {"tax", 0}, {"total", 16}};

// The yardstick for holdSale: one page written to a file in the same kind of folder and synced.
void oneFsync(benchmark::State &state) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page")));
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("the file could not be opened");
        return;
    }
    const QByteArray page(4096, 'x');
    for (auto _ : state) {
        file.seek(0);
        file.write(page);
        file.flush();
        ::fsync(file.handle());
    }
}

void holdSale(benchmark::State &state) {
    Bench b;
    for (auto _ : state) {
        awaitTask(b.store.holdSale(3, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                   QStringLiteral("T1-0001"), payload, totals, b.clock.now(), std::nullopt,
                                   std::nullopt));
    }
}

// 10,000 sales. Range 0: every one still pending. Range 1: 9,900 went up, and of the 100 pending
// the 50 oldest wait for their parked order, so the answer is the 51st row of the index.
void nextToSync(benchmark::State &state) {
    Bench b;
    const bool mostlySent = state.range(0) == 1;
    const UtcTime start = b.clock.now();
    auto filling = b.db.transaction([=](SqlSession &s) {
        for (int i = 0; i < 10'000; ++i) {
            auto sale = OutboxOrdersCompanion::insert(
                QStringLiteral("sale-%1").arg(i), 3, start + std::chrono::seconds(i),
                QString::fromStdString(payload.dump()), QString::fromStdString(totals.dump()),
                QStringLiteral("L"), start);
            const int pendingFrom = mostlySent ? 9'900 : 0;
            if (i < pendingFrom) sale.status = QStringLiteral("synced");
            if (mostlySent && i >= pendingFrom && i < pendingFrom + 50)
                sale.settlesHoldUuid = QStringLiteral("hold");
            s.insert(sale);
        }
    });
    awaitTask(std::move(filling));
    const QString expected = QStringLiteral("sale-%1").arg(mostlySent ? 9'950 : 0);
    for (auto _ : state) {
        const auto next = awaitTask(b.store.nextToSync());
        if (next.size() != 1 || next.front().clientUuid != expected) {
            state.SkipWithError("nextToSync chose the wrong sale");
            break;
        }
    }
}
// A twenty-line sale's payload, about the size a till stores.
QString twentyLines() {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (int i = 0; i < 20; ++i)
        lines.push_back({{"variant_id", 100 + i},
                         {"quantity", 1 + i % 3},
                         {"unit_price", 4.5},
                         {"name", "Grilled halloumi wrap with extra sauce"},
                         {"note", "no onions"},
                         {"modifiers", {{{"id", 7}, {"name", "Extra cheese"}, {"price", 0.5}}}}});
    nlohmann::ordered_json sale = payload;
    sale["items"] = lines;
    sale["shift_client_uuid"] = "drawer-1";
    return QString::fromStdString(sale.dump());
}

// `sent` sales that went up and ten that wait, in one transaction.
void fillOutbox(Bench &b, std::int64_t sent) {
    const UtcTime start = b.clock.now();
    awaitTask(b.db.transaction([=, text = twentyLines()](SqlSession &s) {
        for (std::int64_t i = 0; i < sent + 10; ++i) {
            auto sale = OutboxOrdersCompanion::insert(
                QStringLiteral("sale-%1").arg(i), 3, start + std::chrono::seconds(i), text,
                QString::fromStdString(totals.dump()), QStringLiteral("FT-%1").arg(i), start);
            if (i < sent) {
                sale.status = QStringLiteral("synced");
                sale.syncedAt = StoredDateTime(start + std::chrono::seconds(i + 1));
            }
            s.insert(sale);
        }
    }));
}

void outboxPictureAllRows(benchmark::State &state) {
    Bench b;
    fillOutbox(b, state.range(0));
    for (auto _ : state) {
        const auto rows = awaitTask(b.store.allHeld());
        benchmark::DoNotOptimize(rows.data());
    }
}

void outboxPicturePage(benchmark::State &state) {
    Bench b;
    fillOutbox(b, state.range(0));
    for (auto _ : state) {
        const OutboxCounts counts = awaitTask(b.store.outboxCounts());
        const auto rows = awaitTask(b.store.heldPage(50));
        if (counts.unsent != 10 ||
            rows.size() != std::size_t(std::min<std::int64_t>(50, state.range(0) + 10))) {
            state.SkipWithError("the picture is wrong");
            break;
        }
    }
}
// What a sync pass paid before every sale to tell the service how many wait behind it, and now pays
// once a pass: the count of unsent records, with that many sales waiting.
void pendingCount(benchmark::State &state) {
    Bench b;
    const UtcTime start = b.clock.now();
    awaitTask(b.db.transaction([=, n = state.range(0), text = twentyLines()](SqlSession &s) {
        for (std::int64_t i = 0; i < n; ++i)
            s.insert(OutboxOrdersCompanion::insert(
                QStringLiteral("sale-%1").arg(i), 3, start + std::chrono::seconds(i), text,
                QString::fromStdString(totals.dump()), QStringLiteral("L"), start));
    }));
    for (auto _ : state)
        if (awaitTask(b.store.pendingCount()) != state.range(0)) {
            state.SkipWithError("the count is wrong");
            break;
        }
}

// `kept` sales that went up, rung 300 a day on the days before `today` under their days'
// references, the newest `lastDrawer` of them in the drawer "drawer-now", the others in a drawer
// of their day; ten more wait. Sent a second after each was rung. Written 10,000 to a transaction.
void keepHistory(Bench &b, std::int64_t kept, UtcTime today, std::int64_t lastDrawer = 0) {
    constexpr std::int64_t perDay = 300;
    constexpr std::int64_t perTransaction = 10'000;
    const QString text = twentyLines();
    for (std::int64_t from = 0; from < kept + 10; from += perTransaction) {
        awaitTask(b.db.transaction([=](SqlSession &s) {
            for (std::int64_t i = from; i < std::min(from + perTransaction, kept + 10); ++i) {
                // Counted back from the newest: 300 to each earlier day, a second apart.
                const std::int64_t back = i < kept ? kept - i : 0;
                const UtcTime rung = back == 0
                                         ? today + std::chrono::seconds(i - kept)
                                         : today - std::chrono::hours(24) * ((back + perDay - 1) / perDay) +
                                               std::chrono::seconds(perDay - 1 - (back - 1) % perDay);
                const LocalTime local = LocalTime::fromUtc(rung);
                const bool sent = i < kept;
                QString payload = text;
                const QString drawer = sent && i < kept - lastDrawer
                                           ? QStringLiteral("drawer-") + OfflineSale::dayTag(local)
                                           : QStringLiteral("drawer-now");
                payload.replace(QStringLiteral("drawer-1"), drawer);
                auto sale = OutboxOrdersCompanion::insert(
                    QStringLiteral("kept-%1").arg(i), 3, rung, payload, QString::fromStdString(totals.dump()),
                    OfflineSale::localRef(QStringLiteral("Front till"), local,
                                          back == 0 ? 0 : perDay - (back - 1) % perDay),
                    rung);
                if (sent) {
                    sale.status = QStringLiteral("synced");
                    sale.syncedAt = StoredDateTime(rung + std::chrono::seconds(1));
                }
                s.insert(sale);
            }
        }));
    }
}

void numberedHold(benchmark::State &state) {
    Bench b;
    const UtcTime today = b.clock.now();
    keepHistory(b, state.range(0), today);
    const bool newDays = state.range(1) == 1;
    const QString text = twentyLines();
    const nlohmann::ordered_json sale = nlohmann::ordered_json::parse(text.toStdString());
    NumberedSale numbered{.branchId = 3, .payload = sale, .quotedTotals = totals};
    // The day's first hundred, outside the timing.
    auto hold = [&](int n) {
        const LocalTime rung = LocalTime::fromUtc(today + std::chrono::hours(newDays ? 24 * (n + 1) : 0));
        numbered.clientUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        numbered.rungAt = rung.instant();
        numbered.dayTag = OfflineSale::dayTag(rung);
        numbered.reference = [rung](std::int64_t serial) {
            return OfflineSale::localRef(QStringLiteral("Front till"), rung, serial);
        };
        return awaitTask(b.store.holdNumberedSale(numbered));
    };
    int n = 0;
    if (!newDays)
        for (; n < 100; ++n)
            hold(n);
    for (auto _ : state) {
        CALLGRIND_START_INSTRUMENTATION;
        benchmark::DoNotOptimize(hold(n++));
        CALLGRIND_STOP_INSTRUMENTATION;
    }
}

void drawerRead(benchmark::State &state) {
    Bench b;
    keepHistory(b, state.range(0) + 100, b.clock.now(), 100);
    for (auto _ : state) {
        CALLGRIND_START_INSTRUMENTATION;
        const auto rows = awaitTask(b.store.drawerSaleFigures(QStringLiteral("drawer-now")));
        CALLGRIND_STOP_INSTRUMENTATION;
        if (rows.size() != 110) {
            state.SkipWithError("the drawer's sales are wrong");
            break;
        }
    }
}

void waitingRead(benchmark::State &state) {
    Bench b;
    const UtcTime today = b.clock.now();
    keepHistory(b, state.range(0), today);
    // The copy was made half a second before the 100th last sent went up.
    const StoredDateTime copiedAt(today - std::chrono::hours(24) + std::chrono::milliseconds(200'500));
    for (auto _ : state) {
        CALLGRIND_START_INSTRUMENTATION;
        const auto rows = awaitTask(b.store.heldForSales(copiedAt));
        CALLGRIND_STOP_INSTRUMENTATION;
        if (rows.size() != std::size_t(10 + std::min<std::int64_t>(100, state.range(0)))) {
            state.SkipWithError("the waiting sales are wrong");
            break;
        }
    }
}

void countsRead(benchmark::State &state) {
    Bench b;
    keepHistory(b, state.range(0), b.clock.now());
    for (auto _ : state) {
        CALLGRIND_START_INSTRUMENTATION;
        const OutboxCounts counts = awaitTask(b.store.outboxCounts());
        CALLGRIND_STOP_INSTRUMENTATION;
        if (counts.unsent != 10 || counts.all != state.range(0) + 10) {
            state.SkipWithError("the counts are wrong");
            break;
        }
    }
}
} // namespace

BENCHMARK(oneFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(holdSale)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(nextToSync)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(outboxPictureAllRows)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(pendingCount)->Arg(10)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(outboxPicturePage)->Arg(10)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
const int holds = [] {
    const char *given = std::getenv("TAVRILO_HOLDS");
    return given ? std::max(1, std::atoi(given)) : 0;
}();
BENCHMARK(numberedHold)
    ->ArgsProduct({{0, 1'000, 10'000}, {0, 1}})
    ->Iterations(holds > 0 ? holds : 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Fewer at 100,000, where a hold that reads every kept sale takes seconds.
BENCHMARK(numberedHold)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Iterations(holds > 0 ? holds : 10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The reads at 0, 10,000 and 100,000 sales kept.
void historySizes(benchmark::internal::Benchmark *b) {
    b->Arg(0)->Arg(10'000)->Arg(100'000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(drawerRead)->Apply(historySizes);
BENCHMARK(waitingRead)->Apply(historySizes);
BENCHMARK(countsRead)->Apply(historySizes);
