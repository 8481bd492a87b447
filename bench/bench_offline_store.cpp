// The two outbox calls on the till's hot path: storing a sale when it is paid (one transaction that
// must reach the disk, synchronous FULL), and choosing the next sale to send while thousands of
// rows sit in the table (the "outbox_pending" index should answer it without a sort).

#include "counting_secret_backend.h"
#include "data/db/offline_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <unistd.h>

#include <exception>
#include <optional>

namespace {
// Runs the event loop until the task ends; its failure is rethrown.
template <class T> T wait(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = run();
    if (!done) loop.exec();
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A store over a fresh database file, opened before the timing starts.
struct Bench {
    QTemporaryDir dir;
    CountingBackend backend;
    SecureStore secure{backend};
    TavriloDatabase db{secure, dir.path()};
    SystemDeviceClock clock;
    OfflineStore store{db, clock};

    Bench() { wait(db.count<OutboxOrdersTable>()); }
    ~Bench() { wait(db.close()); }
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
        wait(b.store.holdSale(3, QUuid::createUuid().toString(QUuid::WithoutBraces),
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
    wait(std::move(filling));
    const QString expected = QStringLiteral("sale-%1").arg(mostlySent ? 9'950 : 0);
    for (auto _ : state) {
        const auto next = wait(b.store.nextToSync());
        if (next.size() != 1 || next.front().clientUuid != expected) {
            state.SkipWithError("nextToSync chose the wrong sale");
            break;
        }
    }
}
} // namespace

BENCHMARK(oneFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(holdSale)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(nextToSync)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
