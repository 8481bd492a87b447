// The long day: a till that keeps selling while the service is out of reach, then gets its link
// back. N sales (10,000) are taken one by one through the till's own offline hold (numbered and
// stored in one transaction, as the pay sheet hands them over), then drained by the till's own
// outbox (pass after pass against the local service program on loopback), then the reads that
// look at what the day left: the sales screen's waiting sales when its copy is older than every
// send, the drawer's sales as its close reads them and the outbox's counts.
//
// It prints a line every 1,000 sales: the mean and the slowest sale of those 1,000, the heap in
// use (malloc's count of the bytes handed out, those of every arena and those of blocks it maps on
// their own) and, beside it, the resident memory of the process, which also holds what malloc keeps
// free, the libraries and what is allocated outside malloc (the database's pages among them). A hold
// whose cost grows with the sales kept shows as a mean that climbs line after line.
//
// The counters: the first and the last thousand's mean sale, the drain per sale, the three reads
// and the memory after each step.

#include "cart_lines.h"
#include "domain/pricing/pricer.h"
#include "features/outbox/background_sync.h"
#include "features/outbox/offline_sale.h"
#include "features/outbox/outbox_notifier.h"
#include "local_service_till.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {
using Json = nlohmann::ordered_json;

// The heap in use, the resident memory and the most the process has had resident, in MB.
struct Memory {
    double heapMb = 0;
    double residentMb = 0;
    double peakMb = 0;

    static Memory now() {
        Memory m;
        // Large blocks are mapped on their own and count apart from the arenas' chunks.
        const struct mallinfo2 heap = mallinfo2();
        m.heapMb = double(heap.uordblks + heap.hblkhd) / 1e6;
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return m;
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2) continue;
            if (fields[0] == "VmRSS:") m.residentMb = fields[1].toDouble() * 1024 / 1e6;
            if (fields[0] == "VmHWM:") m.peakMb = fields[1].toDouble() * 1024 / 1e6;
        }
        return m;
    }
};

std::optional<Menu> demoMenu() {
    QFile file(QStringLiteral(TAVRILO_DEMO_DATA));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Menu::fromBundle(Json::parse(file.readAll().toStdString()).at("menu"));
}

// Twenty lines of the demo menu's products that take no choices (a burger, colas, water); empty
// when the menu has not got them.
Cart twentyLines(const Menu &menu) {
    std::vector<Product> plain;
    for (const std::int64_t id : {20, 30, 31}) {
        const auto product = std::ranges::find(menu.products, id, &Product::id);
        if (product == menu.products.end()) return {};
        plain.push_back(*product);
    }
    return cartOfLines(plain, 20);
}

double msSince(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Runs `read` once and answers its wall time in ms.
template <class Read> double timed(Read read) {
    QElapsedTimer timer;
    timer.start();
    read();
    return msSince(timer);
}

void longDay(benchmark::State &state) {
    LocalServiceTill till;
    const std::optional<Menu> menu = demoMenu();
    if (!menu) {
        state.SkipWithError("the demo menu could not be read");
        return;
    }
    if (const std::string why = till.start(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    OfflineSale sales(till.store);
    SaleToTake sale{.branchId = 3,
                    .cart = twentyLines(*menu),
                    .rungAt = LocalTime::fromUtc(till.clock.now()),
                    .shiftClientUuid = QStringLiteral("drawer-1"),
                    .terminalName = QStringLiteral("Front till")};
    const double total = Pricer(*menu, 3).price(sale.cart, till.clock.now(), {}).total;
    sale.payments = {{QStringLiteral("cash"), total}};
    sale.cashTendered = total;
    sale.quoted = QuotedTotals::of(Pricer(*menu, 3).price(sale.cart, till.clock.now(), sale.payments));
    // The sales screen's copy of the day, made before the link went down.
    const UtcTime copiedAt = till.clock.now();

    const std::int64_t count = state.range(0);
    constexpr std::int64_t step = 1'000;
    double firstStepMs = 0, lastStepMs = 0;
    for (auto _ : state) {
        std::printf("%8s %12s %12s %10s %12s\n", "sales", "mean ms", "slowest ms", "heap MB", "resident MB");
        double stepMs = 0, slowest = 0;
        for (std::int64_t n = 1; n <= count; ++n) {
            sale.clientUuid = OfflineSale::newUuid();
            sale.rungAt = LocalTime::fromUtc(till.clock.now());
            const double ms = timed([&] { benchmark::DoNotOptimize(awaitTask(sales.take(sale)).localRef); });
            stepMs += ms;
            slowest = std::max(slowest, ms);
            if (n % step != 0) continue;
            const Memory m = Memory::now();
            std::printf("%8lld %12.3f %12.3f %10.1f %12.1f\n", static_cast<long long>(n), stepMs / step,
                        slowest, m.heapMb, m.residentMb);
            std::fflush(stdout);
            if (n == step) firstStepMs = stepMs / step;
            lastStepMs = stepMs / step;
            stepMs = slowest = 0;
        }

        NoBackgroundSync background;
        OutboxNotifier::Sources sources;
        std::chrono::milliseconds waited{0};
        sources.timer = std::make_unique<TallyTimer>(waited);
        OutboxNotifier outbox(till.sync, till.store, background, std::move(sources));
        QElapsedTimer drain;
        drain.start();
        awaitTask(outbox.sync());
        while (outbox.syncing() || outbox.isTimerArmed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double drainMs = msSince(drain) + double(waited.count());
        const Memory drained = Memory::now();
        const OutboxCounts counts = awaitTask(till.store.outboxCounts());
        std::printf("drained: %.1f s, %.3f ms a sale; %lld unsent, %lld refused, %lld priced differently; "
                    "heap %.1f MB, resident %.1f MB\n",
                    drainMs / 1000, drainMs / double(count), static_cast<long long>(counts.unsent),
                    static_cast<long long>(counts.rejected), static_cast<long long>(counts.discrepancy),
                    drained.heapMb, drained.residentMb);
        if (counts.unsent != 0) state.SkipWithError("sales were left waiting");

        const double waitingMs = timed(
            [&] { benchmark::DoNotOptimize(awaitTask(till.store.heldForSales(StoredDateTime(copiedAt)))); });
        const double drawerMs = timed([&] {
            benchmark::DoNotOptimize(awaitTask(till.store.drawerSaleFigures(QStringLiteral("drawer-1"))));
        });
        const double countsMs =
            timed([&] { benchmark::DoNotOptimize(awaitTask(till.store.outboxCounts())); });
        const Memory read = Memory::now();
        // What malloc keeps of the freed rows: handed back, the resident memory is the heap's again.
        ::malloc_trim(0);
        const Memory trimmed = Memory::now();
        std::printf("reads: waiting %.1f ms, drawer %.1f ms, counts %.2f ms; heap %.1f MB, resident %.1f MB "
                    "(peak %.1f MB, %.1f MB before the reads), %.1f MB once malloc hands back what is free\n",
                    waitingMs, drawerMs, countsMs, read.heapMb, read.residentMb, read.peakMb, drained.peakMb,
                    trimmed.residentMb);

        state.counters["sale_ms_first_1k"] = firstStepMs;
        state.counters["sale_ms_last_1k"] = lastStepMs;
        state.counters["drain_ms_a_sale"] = drainMs / double(count);
        state.counters["waiting_ms"] = waitingMs;
        state.counters["drawer_ms"] = drawerMs;
        state.counters["counts_ms"] = countsMs;
        state.counters["heap_mb_sold"] = drained.heapMb;
        state.counters["resident_mb_sold"] = drained.residentMb;
        state.counters["heap_mb_read"] = read.heapMb;
        state.counters["resident_mb_read"] = read.residentMb;
        state.counters["peak_mb_read"] = read.peakMb;
        state.counters["resident_mb_trimmed"] = trimmed.residentMb;
    }
}
} // namespace

BENCHMARK(longDay)->Arg(10'000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
