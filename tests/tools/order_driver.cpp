// A till reduced to its order paths, for the test that kills it: on its data folder, it pairs with
// the demo shop once, puts back what a killed pass left half-sent (as the till does at boot), sends
// what earlier runs left, and then works one order path from a number on, running the passes as it
// goes; or it only runs passes until nothing is left to send.
//
//     tools_order_driver <service base URL> <data folder> <path> <first> <count> [key...]
//     tools_order_driver <service base URL> <data folder> drain
//
// The paths: "tables" holds tables, each with a round; "pay" holds tables and pays them from the pay
// sheet; "waiter" sends tables from the waiter's screen, a dish and then a drink; "dispatch" places
// deliveries and takes each through the board's steps. A path first finishes what an earlier start
// left of it, so a run with count 0 finishes the work. It prints "pass" when it starts the passes,
// a line for each thing done (see each path), and after a path "left <what>=<count> ..." for what
// the till still holds, the keys given counted under "unknown" when a write of theirs is still of
// unknown outcome; "drained" when a drain found nothing left. Each line is flushed at once. A
// refusal of the service is tapped again, as a cashier would. Exit status 0 when done, 1 on an
// error, 2 on a wrong command line.
//
// The "drawers" path opens drawers one after another, sells under each and counts it.
// "queued" gives held tables rounds from the cart, the first while the service is out of reach, and
// pays them on the pay sheet (see order_driver_queued.cpp).
// "accepts" places call-centre orders as the service's operator and answers them from the incoming
// banner, printing kitchen tickets on the printer at TAVRILO_KITCHEN_PRINTER_PORT.

#include "order_driver.h"

#include "core/file_secret_backend.h"
#include "core/json_values.h"
#include "core/secure_store.h"
#include "data/db/tavrilo_database.h"
#include "data/db/unknown_outcomes.h"
#include "domain/terminal_notifier.h"
#include "features/holds/hold_service.h"
#include "features/outbox/offline_sale.h"
#include "support/driver_failure.h"
#include "support/patience.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace order_driver {

void say(const QString &line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QCoro::Task<> until(std::function<bool()> done, const char *what) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(patient(60'000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) throw std::runtime_error(what);
        co_await QCoro::sleepFor(20ms);
    }
}

QCoro::Task<> pass(Registry &registry) {
    say(u"pass"_s);
    auto passing = order_run::passUntilEmpty(registry);
    if (!co_await passing) throw std::runtime_error("the outbox did not empty");
}

QCoro::Task<std::vector<Json>> openOrders(TavriloApi &api) {
    auto listing = tapping([&] { return api.getObject(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}}); });
    const Json listed = co_await listing;
    const Json &rows = json_values::at(listed, "data");
    co_return rows.is_array() ? std::vector<Json>(rows.begin(), rows.end()) : std::vector<Json>{};
}

QCoro::Task<std::int64_t> orderIdOf(TavriloApi &api, QString key) {
    auto listing = openOrders(api);
    for (const Json &order : co_await listing)
        if (order.value("client_uuid", std::string()) == key.toStdString())
            co_return order.value("id", std::int64_t(0));
    co_return 0;
}

QCoro::Task<QString> holdTable(Registry &registry, QString table, std::vector<CartLine> lines) {
    HoldService holds(registry);
    Cart cart;
    cart.orderType = u"dine_in"_s;
    cart.tableNumber = table;
    cart.lines = std::move(lines);
    cart.saleUuid = OfflineSale::newUuid();
    auto holding = tapping([&] { return holds.holdOrder(cart); });
    co_await holding;
    say(u"held %1 %2"_s.arg(table, *cart.saleUuid));
    co_return *cart.saleUuid;
}

QCoro::Task<> holdTables(Registry &registry, int first, int count) {
    HoldService holds(registry);
    TavriloApi &api = registry.read(apiProvider);
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    for (int t = first; t < first + count; ++t) {
        const QString table = u"K%1"_s.arg(t);
        auto holding = holdTable(registry, table, {*order_run::lineOf(menu, order_run::zinger, 1)});
        const QString key = co_await holding;
        auto passing = pass(registry);
        co_await passing;

        auto finding = orderIdOf(api, key);
        const std::int64_t id = co_await finding;
        if (id == 0) throw std::runtime_error("a held table is not on the service");
        auto reading = tapping([&] { return api.get(u"orders/%1"_s.arg(id)); });
        const Json order = co_await reading;
        Cart again = order_run::recalled(menu, order.value("data", Json()));
        again.lines.push_back(*order_run::lineOf(menu, order_run::water, 1));
        auto sending = tapping([&] { return holds.sendRound(again); });
        co_await sending;
        say(u"round %1"_s.arg(table));
        auto after = pass(registry);
        co_await after;
    }
}

} // namespace order_driver

namespace {

using namespace order_driver;

QCoro::Task<> setUp(Registry &registry) {
    SecureStore &secure = registry.read(secureStoreProvider);
    auto finding = secure.deviceToken();
    if (!co_await finding) {
        auto pairing = tapping([&] {
            return order_run::pairAndSignIn(registry.read(apiProvider), secure, u"win-killed-run"_s);
        });
        const Json terminal = co_await pairing;
        auto keeping = secure.setTerminal(QString::fromStdString(terminal.dump()));
        co_await keeping;
    }
    auto loading = registry.read(terminalProvider).loadCached();
    co_await loading;
    BundleHolder &bundle = registry.read(bundleProvider);
    MenuHolder &menu = registry.read(menuProvider);
    // Only a read that ended counts as a tap: on a busy machine one read may take seconds.
    for (int tap = 0; !menu.value();) {
        if (bundle.status() != LoadStatus::loading && menu.status() != LoadStatus::loading) {
            if (++tap > order_run::tries) throw std::runtime_error("the menu did not load");
            bundle.refresh();
        }
        co_await QCoro::sleepFor(50ms);
    }
}

// What the till still holds after a path, for the test to find nothing there.
QCoro::Task<> tellWhatIsLeft(Registry &registry, QStringList keys) {
    OfflineStore &store = registry.read(offlineStoreProvider);
    auto counting = store.outboxCounts();
    const OutboxCounts outbox = co_await counting;
    auto holding = store.localHolds();
    const std::size_t holds = (co_await holding).size();
    auto rounding = store.pendingRounds();
    const std::size_t rounds = (co_await rounding).size();
    auto stepping = store.dispatchEventsToPush();
    const std::size_t steps = (co_await stepping).size();
    const std::optional<TerminalInfo> terminal = registry.read(terminalProvider).terminal();
    auto remembering = store.rememberedHolds(terminal ? terminal->branchId : 0);
    const std::size_t remembered = (co_await remembering).size();
    int unknown = 0;
    for (const QString &key : keys) {
        auto finding = registry.read(unknownOutcomesProvider).find(u"parked_completion:"_s + key);
        if (co_await finding) ++unknown;
    }
    say(u"left unsent=%1 rejected=%2 discrepancy=%3 holds=%4 rounds=%5 steps=%6 remembered=%7 unknown=%8"_s
            .arg(outbox.unsent)
            .arg(outbox.rejected)
            .arg(outbox.discrepancy)
            .arg(holds)
            .arg(rounds)
            .arg(steps)
            .arg(remembered)
            .arg(unknown));
}

QCoro::Task<> runPath(Registry &registry, QStringList args) {
    const QString path = args.at(3);
    const int first = args.at(4).toInt();
    const int count = args.at(5).toInt();
    if (path == u"tables") {
        auto running = holdTables(registry, first, count);
        co_await running;
    } else if (path == u"pay") {
        auto running = payTables(registry, first, count);
        co_await running;
    } else if (path == u"waiter") {
        auto running = waiterTables(registry, first, count);
        co_await running;
    } else if (path == u"queued") {
        auto running = queuedTables(registry, first, count);
        co_await running;
    } else if (path == u"drawers") {
        auto running = drawersTill(registry, first, count);
        co_await running;
    } else if (path == u"accepts") {
        auto running = answerCallCentre(registry, QUrl(args.at(1)), first, count);
        co_await running;
    } else {
        auto running = dispatchOrders(registry, first, count);
        co_await running;
    }
    auto telling = tellWhatIsLeft(registry, args.mid(6));
    co_await telling;
}

QCoro::Task<> drive(QStringList args, int &status) {
    const QString folder = args.at(2);
    TestRegistry registry;
    registry->put(secretBackendProvider, std::unique_ptr<SecretBackend>(std::make_unique<FileSecretBackend>(
                                             folder + u"/secure/secrets.json"_s)));
    TavriloDatabase &db = registry->put(
        databaseProvider, std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider), folder));
    TavriloApi &api = registry->read(apiProvider);
    api.setBaseUrl(args.at(1));
    api.setTimeouts({.connect = 2'000ms, .receive = 2'000ms});
    std::exception_ptr error;
    try {
        auto settingUp = setUp(registry.registry());
        co_await settingUp;
        auto recovering = registry->read(offlineStoreProvider).recoverInterrupted();
        co_await recovering;
        auto leftOver = pass(registry.registry());
        co_await leftOver;
        if (args.at(3) == u"drain") {
            say(u"drained"_s);
        } else {
            auto running = runPath(registry.registry(), args);
            co_await running;
        }
    } catch (...) {
        error = std::current_exception();
    }
    auto closing = db.close();
    co_await closing;
    if (error) {
        reportDriverFailure("order driver", error);
        status = 1;
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList paths{u"tables"_s,  u"pay"_s,     u"waiter"_s, u"dispatch"_s,
                            u"drawers"_s, u"accepts"_s, u"queued"_s};
    const bool path = args.size() >= 6 && paths.contains(args.at(3));
    const bool drain = args.size() >= 4 && args.at(3) == u"drain";
    if (!path && !drain) {
        std::fputs("usage: tools_order_driver <base URL> <data folder> "
                   "tables|pay|waiter|dispatch|drawers|accepts|queued "
                   "<first> <count> [key...] | drain\n",
                   stderr);
        return 2;
    }
    int status = 0;
    QTimer::singleShot(0, &app, [&] {
        [](QStringList args, int &status) -> QCoro::Task<> {
            auto driving = drive(std::move(args), status);
            co_await driving;
            QCoreApplication::exit(status);
        }(args, status);
    });
    return app.exec();
}
