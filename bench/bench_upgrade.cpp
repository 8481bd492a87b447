// The first start after an update on a till that has kept every sale of its life: the opening
// brings a file of schema 17 up to the current one, which reads each sale's payload for the
// columns kept beside it. Its argument is the number of sales the file holds (20,000 and
// 100,000: a year of a busy shop). Each iteration opens a fresh copy of the same file; the time is
// the opening's (key, upgrade, write-ahead log switch), "peak_MB" what the process's resident
// memory rose to over what it held before the opening (Linux: the peak is reset through
// /proc/self/clear_refs).

#include "counting_secret_backend.h"
#include "data/db/schema.h"
#include "data/db/tavrilo_database.h"
#include "support/await_task.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace {
const QString key = u"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"_s;

// A paid sale as the till stores it: a few lines with options, the drawer, the lane, two payments.
std::string salePayload(int n) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (int line = 0; line < 6; ++line)
        lines.push_back({{"variant_id", 1000 + line},
                         {"name", "Chicken tikka pizza, large " + std::to_string(line)},
                         {"qty", 1 + line % 3},
                         {"unit_price", 1250.5},
                         {"modifiers",
                          {{{"id", 7}, {"name", "Extra cheese"}, {"price", 150}},
                           {{"id", 8}, {"name", "Thin crust"}, {"price", 0}}}},
                         {"note", "no onions"}});
    return nlohmann::ordered_json{
        {"client_uuid", "sale-" + std::to_string(n)},
        {"shift_client_uuid", "drawer-" + std::to_string(n / 300)},
        {"type", n % 4 == 0 ? "delivery" : "takeaway"},
        {"customer", {{"name", "Walk-in"}, {"phone", nullptr}}},
        {"lines", lines},
        {"payments", {{{"method", "cash"}, {"amount", 5000}}, {{"method", "card"}, {"amount", 3003}}}},
        {"rung_at", "2024-03-05T14:07:09.000Z"}}
        .dump();
}

// A file as a till of schema 17 left it, holding `sales` sales: the current tables but for the
// sale's lane and payments columns, its menu copy unpacked, the read indexes and the counts by state.
void buildFileOf17(const QString &path, int sales) {
    auto c = SqlConnection::open(path);
    c->applyKey(key.toLatin1());
    for (const TableSpec *table : allSchemaEntities()) {
        if (table->name == u"bundle_snapshots"_s) {
            c->execute(
                u"CREATE TABLE \"bundle_snapshots\" (\"branch_id\" INTEGER NOT NULL, \"version\" TEXT NOT "
                u"NULL, \"generated_at\" TEXT NOT NULL, \"max_age_hours\" INTEGER NOT NULL DEFAULT 24, "
                u"\"payload\" TEXT NOT NULL, \"fetched_at\" TEXT NOT NULL, PRIMARY KEY (\"branch_id\"))"_s);
            continue;
        }
        TableSpec old = *table;
        std::erase_if(old.columns, [&](const ColumnSpec &column) {
            return table->name == u"outbox_orders"_s &&
                   (column.name == u"order_type"_s || column.name == u"payments"_s);
        });
        c->execute(old.createStatement());
    }
    c->execute(u"CREATE INDEX outbox_drawer ON outbox_orders (shift_client_uuid, status)"_s);
    c->execute(u"CREATE INDEX outbox_sent ON outbox_orders (status, synced_at)"_s);
    c->execute(u"CREATE INDEX outbox_rung ON outbox_orders (rung_at)"_s);
    keepOutboxTally(*c);
    c->transaction([&] {
        for (int n = 0; n < sales; ++n)
            c->execute(
                u"INSERT INTO outbox_orders (client_uuid, branch_id, rung_at, payload, quoted_totals, "
                u"local_ref, status, created_at, shift_client_uuid) VALUES (?, 3, "
                u"'2024-03-05T14:07:09.000Z', ?, '{}', 'T-1', 'synced', '2024-03-05T14:07:09.000Z', ?)"_s,
                {u"sale-%1"_s.arg(n), QString::fromStdString(salePayload(n)), u"drawer-%1"_s.arg(n / 300)});
    });
    c->execute(u"PRAGMA journal_mode = WAL"_s);
    c->execute(u"PRAGMA user_version = 17"_s);
}

// A status line of /proc/self/status, in kB.
long statusKb(const std::string &name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

void upgradeFrom17(benchmark::State &state) {
    const int sales = int(state.range(0));
    static std::map<int, std::unique_ptr<QTemporaryDir>> built;
    auto &source = built[sales];
    if (!source) {
        source = std::make_unique<QTemporaryDir>();
        buildFileOf17(source->filePath(u"tavrilo.db"_s), sales);
    }
    double peakMb = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString from = source->filePath(u"tavrilo.db"_s);
        for (const QString &ending : {u""_s, u"-wal"_s})
            if (QFile::exists(from + ending))
                QFile::copy(from + ending, dir.filePath(u"tavrilo.db"_s + ending));
        CountingBackend backend;
        backend.values.insert_or_assign(u"tavrilo.db.key"_s, key);
        SecureStore secure(backend);
        TavriloDatabase db(secure, dir.path());
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKb("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t held = awaitTask(db.count<OutboxOrdersTable>());
        const auto took = std::chrono::steady_clock::now() - start;
        peakMb = std::max(peakMb, double(statusKb("VmHWM") - before) / 1024.0);
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        if (held != sales) state.SkipWithError("the upgrade lost sales");
        awaitTask(db.close());
    }
    state.counters["peak_MB"] = peakMb;
}
} // namespace

BENCHMARK(upgradeFrom17)
    ->Arg(20'000)
    ->Arg(100'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
