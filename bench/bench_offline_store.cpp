// The outbox calls on the till's hot path: storing a sale when it is paid (one transaction that
// must reach the disk, synchronous FULL), choosing the next sale to send while thousands of rows
// sit in the table (the "outbox_pending" index should answer it without a sort), and reading the
// outbox's picture (after every pass, for the held-sales screen) as sales that went up pile up:
// every row as it was read before ("outboxPictureAllRows"), the counts and one page as it is
// read now ("outboxPicturePage"). Their argument is the number of sales that went up; ten more wait.

#include "counting_secret_backend.h"
#include "data/db/offline_store.h"
#include "support/await_task.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <unistd.h>

namespace {
// A store over a fresh database file, opened before the timing starts.
struct Bench {
    QTemporaryDir dir;
    CountingBackend backend;
    SecureStore secure{backend};
    TavriloDatabase db{secure, dir.path()};
    SystemDeviceClock clock;
    OfflineStore store{db, clock};

    Bench() { awaitTask(db.count<OutboxOrdersTable>()); }
    ~Bench() { awaitTask(db.close()); }
};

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

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
