// The menu of a shop of 500, 5,000 and 50,000 products (the argument), four variants each.
// Reading the bundle's bytes into the till's menu happens on every fetch, off the screen's thread,
// and must take under 600 ms at 50,000; narrowing the product browser by the search text happens
// on every keystroke and must answer within 2 ms at 50,000.

#include "core/bounded_json.h"
#include "core/tavrilo_api.h"
#include "domain/menu.h"
#include "domain/menu_bundle.h"
#include "large_menu.h"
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
#include <QHostAddress>
#include <QJsonDocument>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>
#include <string>

namespace {
using Json = nlohmann::ordered_json;

#ifdef TAVRILO_BENCH_SIMDJSON
// simdjson's tree copied into nlohmann's, which everything in the till reads: whether a faster
// parser in front of the same tree would make the till's reading faster.
Json copied(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::ARRAY: {
        Json out(Json::value_t::array);
        auto &elements = out.get_ref<Json::array_t &>();
        const simdjson::dom::array array = element.get_array().value_unsafe();
        elements.reserve(array.size());
        for (const simdjson::dom::element entry : array)
            elements.push_back(copied(entry));
        return out;
    }
    case element_type::OBJECT: {
        Json out(Json::value_t::object);
        auto &fields = out.get_ref<Json::object_t &>();
        const simdjson::dom::object object = element.get_object().value_unsafe();
        fields.reserve(object.size());
        for (const simdjson::dom::key_value_pair field : object)
            fields.emplace(std::string(field.key), copied(field.value));
        return out;
    }
    case element_type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
    case element_type::INT64:
        return Json(element.get_int64().value_unsafe());
    case element_type::UINT64:
        return Json(element.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return Json(element.get_double().value_unsafe());
    case element_type::BOOL:
        return Json(element.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        return Json(nullptr);
    }
    return Json();
}
#endif

// The second argument picks how the bytes become the tree the menu is read from: 0 the till's
// reader (nlohmann's parser under the depth bound), 1 simdjson's parse copied into nlohmann's tree.
Json readWith(std::int64_t reader, const std::string &bytes) {
#ifdef TAVRILO_BENCH_SIMDJSON
    if (reader == 1) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(bytes).get(root)) return Json();
        return copied(root);
    }
#endif
    return reader == 0 ? bounded_json::read(bytes).value : Json();
}

const char *readerName(std::int64_t reader) { return reader == 0 ? "till" : "simdjson into nlohmann"; }

void bytesToMenu(benchmark::State &state) {
    const std::string &bytes = large_menu::bytes(state.range(0)); // made before the timing
    for (auto _ : state) {
        // The till keeps the bundle's tree beside its menu: its end is not part of the reading.
        auto data = std::make_unique<Json>(readWith(state.range(1), bytes));
        auto menu = std::make_unique<Menu>(Menu::fromBundle(*data));
        benchmark::DoNotOptimize(menu->products.data());
        state.PauseTiming();
        data.reset();
        menu.reset();
        state.ResumeTiming();
    }
    state.SetLabel(readerName(state.range(1)));
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void parseOnly(benchmark::State &state) {
    const std::string &bytes = large_menu::bytes(state.range(0));
    for (auto _ : state) {
        auto data = std::make_unique<Json>(readWith(state.range(1), bytes));
        if (!data->is_object()) state.SkipWithError("not parsed");
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.SetLabel(readerName(state.range(1)));
}

void readOnly(benchmark::State &state) {
    const Json data = Json::parse(large_menu::bytes(state.range(0)));
    for (auto _ : state) {
        const Menu menu = Menu::fromBundle(data);
        benchmark::DoNotOptimize(menu.products.data());
    }
}

// The parsers at hand, each reading the whole bundle, for the choice of the till's reader: how
// long nlohmann's own parser takes only to walk the text (a menu built straight from its events
// could be no faster), Qt's, and simdjson's and RapidJSON's trees.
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

// The longest the screen's thread goes without running a timer of 1 ms, from `start` to `stop`.
class ScreenThreadGap {
public:
    ScreenThreadGap() {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(1);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_ticks.start();
    }
    double stopMs() {
        tick();
        m_ticks.stop();
        return double(m_longest) / 1e6;
    }

private:
    void tick() {
        m_longest = std::max(m_longest, m_since.nsecsElapsed());
        m_since.start();
    }
    QTimer m_ticks;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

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

// Answers every request with one answer made before the timing, from a thread of its own. The
// tests' fake service answers on the thread it was made on, here the screen's: its writing of tens
// of megabytes would be counted as the till's.
class AnswerThread {
public:
    explicit AnswerThread(const QByteArray &body)
        : m_answer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body) {
        QSemaphore listening;
        m_thread.reset(QThread::create([this, &listening] {
            QTcpServer server;
            if (!server.listen(QHostAddress::LocalHost)) qFatal("the answering thread could not listen");
            m_port = server.serverPort();
            QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
                while (QTcpSocket *socket = server.nextPendingConnection())
                    serve(socket);
            });
            listening.release();
            QEventLoop().exec();
        }));
        m_thread->start();
        listening.acquire();
    }
    ~AnswerThread() {
        m_thread->quit();
        m_thread->wait();
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(m_port); }

private:
    // A kept-alive connection carries one request after another; each (a GET, without a body)
    // ends with an empty line.
    void serve(QTcpSocket *socket) {
        auto heard = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, heard] {
            heard->append(socket->readAll());
            for (qsizetype end = heard->indexOf("\r\n\r\n"); end >= 0; end = heard->indexOf("\r\n\r\n")) {
                heard->remove(0, end + 4);
                socket->write(m_answer);
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    const QByteArray m_answer;
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
};

// Waits on the screen's thread, running its events, until `done` or a minute has passed.
template <class Done> bool runEventsUntil(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 60'000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
    return true;
}

// From a refresh of the bundle to its menu, through the till's own holders and database, the
// answer coming from another thread: the time, and the longest stretch the screen's thread was
// busy. The holder's own first fetch (which also opens the database) is over before the timing.
void fetchToMenu(benchmark::State &state) {
    AnswerThread service(answerBytes(state.range(0)));
    FakeServiceTill till;
    if (!till.registry->read(apiProvider).setBaseUrl(service.baseUrl())) qFatal("the address was refused");
    till.pair(Json{{"id", 1}, {"branch_id", 3}});
    MenuHolder &menu = till.registry->read(menuProvider);
    if (!runEventsUntil([&] { return menu.status() != LoadStatus::loading; }) ||
        menu.status() != LoadStatus::value) {
        state.SkipWithError("no first menu");
        return;
    }
    ScreenThreadGap gap;
    double longestGap = 0;
    for (auto _ : state) {
        const std::shared_ptr<const Menu> before = menu.value();
        gap.start();
        refreshMenu(till.registry.registry());
        // The whole way takes seconds at 50,000: a minute is the bound.
        const bool settled = runEventsUntil([&] {
            return menu.status() == LoadStatus::failure ||
                   (menu.status() == LoadStatus::value && menu.value() != before);
        });
        longestGap = std::max(longestGap, gap.stopMs());
        if (!settled || menu.status() != LoadStatus::value) state.SkipWithError("no menu");
    }
    state.counters["screen_busy_ms"] = longestGap;
}

// What the till did before on the screen's thread between the answer's bytes and its menu, in its
// two stretches (the kept copy was written in between): the answer parsed, its "data" copied out,
// into the bundle and into the copy to keep (twice, the last into the database's job); then the
// picture addresses gathered and the menu read. The time is the two stretches' (freeing the copies,
// which the screen's thread did as well, left out); the longest is how long the screen stood.
void screenThreadBefore(benchmark::State &state) {
    const QByteArray &bytes = answerBytes(state.range(0));
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer stretch;
        stretch.start();
        const Json answer = bounded_json::read(bytes).value;
        const Json data = answer["data"];
        const Json bundled = data;
        const Json kept = data;
        const Json job = kept;
        const double first = double(stretch.nsecsElapsed()) / 1e9;
        stretch.start();
        const QStringList urls = menuImageUrls(bundled);
        const Menu read = Menu::fromBundle(bundled);
        benchmark::DoNotOptimize(read.products.data());
        const double second = double(stretch.nsecsElapsed()) / 1e9;
        longest = std::max({longest, first * 1e3, second * 1e3});
        state.SetIterationTime(first + second);
    }
    state.counters["screen_busy_ms"] = longest;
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

#ifdef TAVRILO_BENCH_SIMDJSON
const std::vector<std::int64_t> readers{0, 1};
#else
const std::vector<std::int64_t> readers{0};
#endif
BENCHMARK(bytesToMenu)
    ->ArgsProduct({large_menu::scales, readers})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(parseOnly)
    ->ArgsProduct({large_menu::scales, readers})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(readOnly)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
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
BENCHMARK(fetchToMenu)->ArgsProduct({large_menu::scales})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(screenThreadBefore)
    ->ArgsProduct({large_menu::scales})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(searchKeystroke)
    ->ArgsProduct({large_menu::scales, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
