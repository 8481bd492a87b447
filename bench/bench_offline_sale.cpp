// Taking a paid sale into the outbox is the last step of a sale while the service is out of
// reach, and the cashier waits for it: the goal is under 0.5 ms for a 20-line sale, end to end
// through the database, with at most 2 disk flushes (the sale must survive a power cut).
//
// The cart holds 20 lines of a small menu, a third with a topping; the totals are the pricer's
// quote, made once before the timing. Every take is a new sale (a new client UUID), so each one
// numbers and stores a row.
//
// Beside the time, per sale: the bytes handed to write calls and those calls, the bytes sent on to
// the disk, and the processor time of every thread (the database's worker's included), all and in
// the kernel. Flushes are counted outside the program: with TAVRILO_TAKES=N in the environment it
// opens the database, takes N sales and ends, so
//     strace -f -c -e trace=fsync,fdatasync bench_offline_sale   (TAVRILO_TAKES=0, then =1000)
// gives the flushes of N sales as the difference. TAVRILO_JOURNAL=delete measures the same with
// the rollback journal, for comparison.

#include "cart_lines.h"
#include "domain/pricing/pricer.h"
#include "features/outbox/offline_sale.h"
#include "store_ground.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {
using Json = nlohmann::ordered_json;

Menu makeMenu() {
    Json products = Json::array();
    for (int p = 1; p <= 20; ++p) {
        Json toppings = Json::array();
        for (int m = 0; m < 3; ++m)
            toppings.push_back({{"id", 1000 + p * 10 + m},
                                {"modifier_group_id", p},
                                {"name", "Topping"},
                                {"price_delta", 40.5}});
        products.push_back(
            {{"id", p},
             {"name", "Item " + std::to_string(p)},
             {"category_id", p % 4},
             {"variants",
              Json::array({{{"id", p * 10}, {"product_id", p}, {"name", "Regular"}, {"price", 350.25}}})},
             {"modifier_groups", Json::array({{{"id", p}, {"name", "Toppings"}, {"modifiers", toppings}}})}});
    }
    return Menu::fromBundle(
        {{"products", products},
         {"taxes", Json::parse(R"([{"id": 1, "name": "GST", "rate_cash": 16, "rate_card": 5,
                                                        "applies_to": "all"}])")},
         {"branch", {{"id", 3}}}});
}

// The database open before anything is measured, and one sale as the pay sheet hands it over.
struct Ground : StoreGround {
    OfflineSale sales{store};
    Menu menu = makeMenu();
    SaleToTake sale;

    explicit Ground(bool rollbackJournal) {
        if (rollbackJournal) awaitTask(db.execute(QStringLiteral("PRAGMA journal_mode = DELETE")));
        const PaymentAmounts payments{{QStringLiteral("cash"), 5000}, {QStringLiteral("card"), 2000}};
        sale = {.paymentAccounts = {{QStringLiteral("card"), 4}},
                .branchId = 3,
                .cart = cartOfLines(menu.products, 20, 3),
                .payments = payments,
                .rungAt = LocalTime::fromUtc(clock.now()),
                .shiftClientUuid = QStringLiteral("d-1"),
                .cashTendered = 5000,
                .terminalName = QStringLiteral("Front till")};
        sale.quoted = QuotedTotals::of(Pricer(menu, 3).price(sale.cart, clock.now(), payments));
    }

    void takeOne() {
        sale.clientUuid = OfflineSale::newUuid();
        benchmark::DoNotOptimize(awaitTask(sales.take(sale)).localRef);
    }
};

bool rollbackJournal() {
    const char *journal = std::getenv("TAVRILO_JOURNAL");
    return journal && std::string(journal) == "delete";
}

// What the process has written so far, as the kernel counts it (/proc/self/io): the bytes handed
// to write calls ("wchar"), those calls ("syscw"), and the bytes sent on to the disk
// ("write_bytes"); and the processor time of all its threads, in the kernel and out of it.
struct Spent {
    double handed = 0;
    double calls = 0;
    double toDisk = 0;
    double userUs = 0;
    double kernelUs = 0;

    static Spent now() {
        Spent spent;
        std::ifstream io("/proc/self/io");
        std::string name;
        double value = 0;
        while (io >> name >> value) {
            if (name == "wchar:") spent.handed = value;
            if (name == "syscw:") spent.calls = value;
            if (name == "write_bytes:") spent.toDisk = value;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto us = [](const timeval &t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
        spent.userUs = us(usage.ru_utime);
        spent.kernelUs = us(usage.ru_stime);
        return spent;
    }
};

void offlineSale_take20Lines(benchmark::State &state) {
    Ground g(state.range(0) == 1);
    const Spent before = Spent::now();
    for (auto _ : state)
        g.takeOne();
    const Spent after = Spent::now();
    // Each per sale. The disk's bytes include the checkpoints that copy the log's pages into the
    // file, which come every so many sales.
    const auto perSale = [](double value) {
        return benchmark::Counter(value, benchmark::Counter::kAvgIterations);
    };
    state.counters["written_kB"] = perSale((after.handed - before.handed) / 1024);
    state.counters["writes"] = perSale(after.calls - before.calls);
    state.counters["disk_kB"] = perSale((after.toDisk - before.toDisk) / 1024);
    state.counters["cpu_us"] = perSale(after.userUs - before.userUs + after.kernelUs - before.kernelUs);
    state.counters["kernel_us"] = perSale(after.kernelUs - before.kernelUs);
}
} // namespace

// 0: the database as the till opens it (write-ahead log); 1: the rollback journal, for comparison.
BENCHMARK(offlineSale_take20Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (const char *takes = std::getenv("TAVRILO_TAKES")) {
        Ground g(rollbackJournal());
        for (int i = std::atoi(takes); i > 0; --i)
            g.takeOne();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
