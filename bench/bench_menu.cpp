// The menu of a shop of 500, 5,000 and 50,000 products (the argument), four variants each.
// Reading the bundle's bytes into the till's menu happens on every fetch, off the screen's thread,
// and must take under 600 ms at 50,000; narrowing the product browser by the search text happens
// on every keystroke and must answer within 2 ms at 50,000; a scanned or typed code, within 10 µs.
// A whole refresh with the till screen shown on a category must end within 1 s at 50,000, no
// stretch of the screen's thread over one 16 ms frame.

#include "callgrind_marks.h"
#include "core/bounded_json.h"
#include "core/image_store.h"
#include "core/stored_image_provider.h"
#include "core/tavrilo_api.h"
#include "data/db/tavrilo_database.h"
#include "demo_till.h"
#include "domain/bundle_answer.h"
#include "domain/menu.h"
#include "domain/menu_bundle.h"
#include "event_wait.h"
#include "features/menu_browser/menu_browser_controller.h"
#include "large_menu.h"
#include "support/answering_thread.h"
#include "support/fake_service_till.h"

#include <benchmark/benchmark.h>
#ifdef TAVRILO_BENCH_SIMDJSON
#include <simdjson.h>
#endif
#ifdef TAVRILO_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <ctime>
#include <future>
#include <glib.h>
#include <map>
#include <memory>
#include <string>

namespace {
using Json = nlohmann::ordered_json;

// The service's answer to the bundle's fetch, as it comes over the wire.
const QByteArray &answerBytes(std::int64_t productCount) {
    static std::map<std::int64_t, QByteArray> made;
    auto found = made.find(productCount);
    if (found == made.end())
        found = made.emplace(productCount,
                             QByteArray::fromStdString(R"({"data":)" + large_menu::bytes(productCount) + "}"))
                    .first;
    return found->second;
}

// Runs `job` on the menus' thread, behind what is queued there, and waits for its result. A
// QFuture's own wait would take a job that has not started and run it on the waiting thread.
template <class Job> auto onMenuThread(Job job) {
    std::packaged_task<decltype(job())()> task(std::move(job));
    auto result = task.get_future();
    menuThread().start([&task] { task(); });
    return result.get();
}

// The answer's bytes read into the menu as the till reads them once they have arrived, on the
// menus' thread: the bundle with its menu (`readBundleAnswer`).
void bytesToMenu(benchmark::State &state) {
    const QByteArray &bytes = answerBytes(state.range(0)); // made before the timing
    for (auto _ : state) {
        auto read = onMenuThread([&bytes] { return std::make_unique<ReadBundle>(readBundleAnswer(bytes)); });
        benchmark::DoNotOptimize(read->menu->products.data());
        // The till keeps the bundle beside its menu: their end, queued on the same thread, is not
        // part of the reading.
        state.PauseTiming();
        read.reset();
        onMenuThread([] {});
        state.ResumeTiming();
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

// The parsers at hand, each reading the whole bundle: the till's own tree (nlohmann's parser
// under the depth bound), nlohmann's events alone (a menu built straight from them could be no
// faster), Qt's, and simdjson's and RapidJSON's trees where they are installed.
void parseTill(benchmark::State &state) {
    const std::string &bytes = large_menu::bytes(state.range(0));
    for (auto _ : state) {
        auto data = std::make_unique<Json>(bounded_json::read(bytes).value);
        if (!data->is_object()) state.SkipWithError("not parsed");
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
}

struct NoOpEvents : nlohmann::json_sax<Json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t &) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
        return false;
    }
};

void parseNlohmannEvents(benchmark::State &state) {
    const std::string &bytes = large_menu::bytes(state.range(0));
    for (auto _ : state) {
        NoOpEvents events;
        if (!Json::sax_parse(bytes, &events)) state.SkipWithError("not parsed");
    }
}

void parseQt(benchmark::State &state) {
    const QByteArray bytes = QByteArray::fromStdString(large_menu::bytes(state.range(0)));
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        if (!document.isObject()) state.SkipWithError("not parsed");
    }
}

#ifdef TAVRILO_BENCH_SIMDJSON
void parseSimdjson(benchmark::State &state) {
    const std::string &bytes = large_menu::bytes(state.range(0));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(bytes).get(root)) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(&root);
    }
}
#endif

#ifdef TAVRILO_BENCH_RAPIDJSON
void parseRapidjson(benchmark::State &state) {
    const std::string &bytes = large_menu::bytes(state.range(0));
    for (auto _ : state) {
        rapidjson::Document document;
        if (document.Parse(bytes.data(), bytes.size()).HasParseError()) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(&document);
    }
}
#endif

// The menu read from a ready tree.
void readOnly(benchmark::State &state) {
    const Json data = Json::parse(large_menu::bytes(state.range(0)));
    for (auto _ : state) {
        const Menu menu = Menu::fromBundle(data);
        benchmark::DoNotOptimize(menu.products.data());
    }
}

// Watches the screen's thread from each `start` to its `stop`, over a whole run: the longest it
// went without running a timer of 1 ms (`gapMs`), the longest stretch it spent between two waits
// for events (`workMs`), and the processor time it used (`cpuMs`). A gap longer than any stretch of
// work is time the thread lay in its wait past the timer's due time, until the machine ran it. The
// wait watched is glib's poll of the thread's main context, on which Qt's event loop runs.
class ScreenThreadWatch {
public:
    ScreenThreadWatch() {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(1);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { tick(); });
        s_longestWork = 0;
        s_poll = g_main_context_get_poll_func(nullptr);
        g_main_context_set_poll_func(nullptr, &ScreenThreadWatch::poll);
    }
    ~ScreenThreadWatch() { g_main_context_set_poll_func(nullptr, s_poll); }
    ScreenThreadWatch(const ScreenThreadWatch &) = delete;
    ScreenThreadWatch &operator=(const ScreenThreadWatch &) = delete;

    void start() {
        m_cpuAtStart = threadCpuNs();
        m_since.start();
        s_working.start();
        m_ticks.start();
    }
    void stop() {
        tick();
        m_ticks.stop();
        s_longestWork = std::max(s_longestWork, s_working.nsecsElapsed());
        s_working.invalidate();
        m_cpuNs += threadCpuNs() - m_cpuAtStart;
    }
    double gapMs() const { return double(m_longestGap) / 1e6; }
    double workMs() const { return double(s_longestWork) / 1e6; }
    double cpuMs() const { return double(m_cpuNs) / 1e6; }

private:
    static qint64 threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    void tick() {
        m_longestGap = std::max(m_longestGap, m_since.nsecsElapsed());
        m_since.start();
    }
    static gint poll(GPollFD *fds, guint count, gint timeout) {
        if (s_working.isValid()) s_longestWork = std::max(s_longestWork, s_working.nsecsElapsed());
        const gint ready = s_poll(fds, count, timeout);
        if (s_working.isValid()) s_working.start();
        return ready;
    }

    QTimer m_ticks;
    QElapsedTimer m_since;
    qint64 m_longestGap = 0;
    qint64 m_cpuAtStart = 0;
    qint64 m_cpuNs = 0;
    // glib's poll function takes no context of ours: one watch at a time.
    static inline GPollFunc s_poll = nullptr;
    static inline QElapsedTimer s_working;
    static inline qint64 s_longestWork = 0;
};

// The screen's thread over a run, as counters beside its time.
void reportScreenThread(benchmark::State &state, const ScreenThreadWatch &watch) {
    state.counters["screen_gap_ms"] = watch.gapMs();
    state.counters["screen_work_ms"] = watch.workMs();
    state.counters["screen_cpu_ms"] = watch.cpuMs() / double(state.iterations());
}

constexpr int twoMinutes = 120'000;

// From a refresh of the bundle to its menu, through the till's own holders and database, the
// answer coming from another thread: the time, and what the screen's thread did meanwhile. The
// holder's own first fetch (which also opens the database) is over before the timing.
void fetchToMenu(benchmark::State &state) {
    AnsweringThread service(answerBytes(state.range(0)));
    FakeServiceTill till;
    if (!till.registry->read(apiProvider).setBaseUrl(service.baseUrl())) qFatal("the address was refused");
    till.pair(Json{{"id", 1}, {"branch_id", 3}});
    MenuHolder &menu = till.registry->read(menuProvider);
    if (!waitFor([&] { return menu.status() != LoadStatus::loading; }, twoMinutes) ||
        menu.status() != LoadStatus::value) {
        state.SkipWithError("no first menu");
        return;
    }
    ScreenThreadWatch watch;
    for (auto _ : state) {
        const std::shared_ptr<const Menu> before = menu.value();
        watch.start();
        refreshMenu(till.registry.registry());
        const bool settled = waitFor(
            [&] {
                return menu.status() == LoadStatus::failure ||
                       (menu.status() == LoadStatus::value && menu.value() != before);
            },
            twoMinutes);
        watch.stop();
        if (!settled || menu.status() != LoadStatus::value) state.SkipWithError("no menu");
    }
    reportScreenThread(state, watch);
}

// The kept copy's time of issue, read on the database's thread; none before the first copy. A
// bundle without one is filed under its time of fetch. The column comes before the bundle's text,
// so reading it does not read the text (a later one would make every question read megabytes).
std::optional<QString> keptAt(TavriloDatabase &database) {
    auto reading = database.run([](SqlSession &s) -> std::optional<QString> {
        const auto rows = s.query(QStringLiteral("SELECT generated_at FROM bundle_snapshots"));
        if (rows.empty()) return std::nullopt;
        return sqlValueText(rows.front().values().front());
    });
    std::optional<std::optional<QString>> read;
    auto waiting = [&]() -> QCoro::Task<> { read = co_await reading; };
    auto task = waiting();
    if (!waitFor([&] { return read.has_value(); }, twoMinutes)) qFatal("the database did not answer");
    return *read;
}

// The till screen shown over the till's registry, its product grid on one category (the seventh of
// the forty, 1/40 of the products), as a cashier has it while a refresh runs; none without a window.
std::unique_ptr<QmlHarness> showTillScreen() {
    auto screen = std::make_unique<QmlHarness>(QSize(1366, 768));
    screen->engine().addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
    if (!screen->loadSource(demo_till::tillPage) ||
        !waitFor([&] { return screen->findVisible(QStringLiteral("product-grid")) != nullptr; }, twoMinutes))
        return nullptr;
    auto *browser = screen->find<QObject>(QStringLiteral("menu-browser"));
    auto *controller = browser ? browser->property("controller").value<MenuBrowserController *>() : nullptr;
    if (!controller) return nullptr;
    // The view hands a category's id over as text; any other value picks none and leaves "All".
    controller->selectCategory(QStringLiteral("7"));
    if (controller->selectedCategory().toString() != QStringLiteral("7")) return nullptr;
    // Product 6 is the category's first.
    if (!waitFor([&] { return screen->findVisible(QStringLiteral("product-tile-6")) != nullptr; },
                 twoMinutes))
        return nullptr;
    return screen;
}

// The whole refresh, as the till does it after a sign-in or a tap on refresh: from the request to
// the new menu published and its kept copy written for offline use; the time, and what the screen's
// thread did over all of it. The clock moves a second between refreshes so that each copy is told
// from the last by its time. The second argument: 1 with the till screen shown (showTillScreen),
// which takes each new menu in on the screen's thread; 0 without a window.
void wholeRefresh(benchmark::State &state) {
    // The pictures are kept already, as on every refresh but a till's first: none is downloaded.
    QTemporaryDir pictures;
    for (const QString &url : readBundleAnswer(answerBytes(state.range(0))).imageUrls) {
        QFile file(pictures.path() + QLatin1Char('/') + ImageStore::fileNameFor(url));
        if (!file.open(QIODevice::WriteOnly) || file.write("picture") != 7) qFatal("no picture file");
    }
    awaitTask(ImageStore::init(pictures.path()));
    AnsweringThread service(answerBytes(state.range(0)), "pos/offline-bundle");
    FakeServiceTill till;
    if (!till.registry->read(apiProvider).setBaseUrl(service.baseUrl())) qFatal("the address was refused");
    till.pair(Json{{"id", 1}, {"branch_id", 3}});
    MenuHolder &menu = till.registry->read(menuProvider);
    TavriloDatabase &database = *till.database;
    const auto firstKept = [&] { return keptAt(database).has_value(); };
    if (!waitFor([&] { return menu.status() != LoadStatus::loading; }, twoMinutes) ||
        menu.status() != LoadStatus::value || !waitFor(firstKept, twoMinutes)) {
        state.SkipWithError("no first menu");
        return;
    }
    std::unique_ptr<QmlHarness> screen;
    if (state.range(1) == 1 && !(screen = showTillScreen())) {
        state.SkipWithError("the till screen did not show the category");
        return;
    }
    ScreenThreadWatch watch;
    // Under callgrind with --instr-atstart=no, the refreshes alone are profiled.
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        state.PauseTiming();
        till.clock->advance(Microseconds(1'000'000));
        const std::shared_ptr<const Menu> before = menu.value();
        const std::optional<QString> keptBefore = keptAt(database);
        state.ResumeTiming();
        watch.start();
        refreshMenu(till.registry.registry());
        const bool published = waitFor(
            [&] {
                return menu.status() == LoadStatus::failure ||
                       (menu.status() == LoadStatus::value && menu.value() != before);
            },
            twoMinutes);
        // The copy is asked for between waits of a few milliseconds: each question is a short job.
        const auto newCopy = [&] {
            QEventLoop pause;
            QTimer::singleShot(5, &pause, &QEventLoop::quit);
            pause.exec();
            return keptAt(database) != keptBefore;
        };
        const bool kept = published && waitFor(newCopy, twoMinutes);
        watch.stop();
        if (!kept || menu.status() != LoadStatus::value) state.SkipWithError("no menu kept");
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    reportScreenThread(state, watch);
}

// A scan at the till: the barcode of a variant near the menu's end (the slowest to find by a walk),
// then a code typed as an SKU in another case, each looked up as the scanner hands it over.
void barcodeScan(benchmark::State &state) {
    const Menu menu = Menu::fromBundle(Json::parse(large_menu::bytes(state.range(0))));
    const Variant &last = menu.products.back().variants.back();
    const QString barcode = last.barcode.value_or(QString());
    for (auto _ : state) {
        const auto found = menu.byBarcode(barcode);
        if (!found || found->variant != &last) state.SkipWithError("the scan found another variant");
        benchmark::DoNotOptimize(found);
    }
}

void typedCode(benchmark::State &state) {
    const Menu menu = Menu::fromBundle(Json::parse(large_menu::bytes(state.range(0))));
    const Variant &last = menu.products.back().variants.back();
    const QString typed = last.sku.value_or(QString()).toLower();
    for (auto _ : state) {
        const auto found = menu.byCode(typed);
        if (!found || found->variant != &last) state.SkipWithError("the code found another variant");
        benchmark::DoNotOptimize(found);
    }
}

// One term typed again and again (the second argument picks it): a name's letters, a SKU's, the
// "SKU-" every variant has, and digits that barcodes and SKUs share.
void searchKeystroke(benchmark::State &state) {
    const Menu menu = Menu::fromBundle(Json::parse(large_menu::bytes(state.range(0))));
    const QString terms[] = {QStringLiteral("pi"), QStringLiteral("ur"), QStringLiteral("sk"),
                             QStringLiteral("45")};
    const QString &typed = terms[state.range(1)];
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto visible = menu.visibleProducts(std::nullopt, typed);
        shown = visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    if (shown == 0) state.SkipWithError("the search found nothing");
    state.SetLabel(typed.toStdString());
    state.counters["shown"] = double(shown);
}
} // namespace

BENCHMARK(bytesToMenu)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fetchToMenu)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(wholeRefresh)
    ->ArgsProduct({{5'000, 50'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);
BENCHMARK(parseTill)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(parseNlohmannEvents)
    ->ArgsProduct({large_menu::scales})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(parseQt)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TAVRILO_BENCH_SIMDJSON
BENCHMARK(parseSimdjson)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
#ifdef TAVRILO_BENCH_RAPIDJSON
BENCHMARK(parseRapidjson)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(readOnly)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(barcodeScan)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(typedCode)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(searchKeystroke)
    ->ArgsProduct({large_menu::scales, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
