// A till reduced to its order paths, for the test that kills it: on its data folder, it pairs with
// the demo shop once, puts back what a killed pass left half-sent (as the till does at boot), sends
// what earlier runs left, and then holds tables from a number on, each with a round, running the
// passes after each; or it only runs passes until nothing is left to send.
//
//     tools_order_driver <service base URL> <data folder> tables <first> <count>
//     tools_order_driver <service base URL> <data folder> drain
//
// It prints "held <table> <client UUID>" once a hold has returned, "round <table>" once its round
// has, "pass" when it starts the passes and "drained" when nothing is left; each line is flushed
// at once. A refusal of the service is tapped again, as a cashier would. Exit status 0 when done,
// 1 on an error, 2 on a wrong command line.

#include "core/file_secret_backend.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/tavrilo_database.h"
#include "domain/terminal_notifier.h"
#include "features/holds/hold_service.h"
#include "features/outbox/offline_sale.h"
#include "support/driver_failure.h"
#include "support/order_run.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

void say(const QString &line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Runs `attempt` until it ends without a refusal of the service.
template <typename Attempt> auto tapping(Attempt attempt) -> decltype(attempt()) {
    for (int tap = 1;; ++tap) {
        try {
            auto trying = attempt();
            co_return co_await trying;
        } catch (const ApiFailure &) {
            if (tap >= order_run::tries) throw;
        }
    }
}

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
    for (int tap = 0; !menu.value(); ++tap) {
        if (tap >= order_run::tries) throw std::runtime_error("the menu did not load");
        if (bundle.status() != LoadStatus::loading) bundle.refresh();
        co_await QCoro::sleepFor(50ms);
    }
}

QCoro::Task<std::int64_t> orderIdOf(TavriloApi &api, QString key) {
    for (int tap = 0; tap < order_run::tries; ++tap) {
        try {
            auto listing = api.get(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}});
            const Json listed = co_await listing;
            for (const Json &order : listed.value("data", Json::array()))
                if (order.value("client_uuid", std::string()) == key.toStdString())
                    co_return order.value("id", std::int64_t(0));
            co_return 0;
        } catch (const ApiFailure &) {
        }
    }
    co_return 0;
}

QCoro::Task<> pass(Registry &registry) {
    say(u"pass"_s);
    auto passing = order_run::passUntilEmpty(registry);
    if (!co_await passing) throw std::runtime_error("the outbox did not empty");
}

QCoro::Task<> holdTables(Registry &registry, int first, int count) {
    HoldService holds(registry);
    TavriloApi &api = registry.read(apiProvider);
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    for (int t = first; t < first + count; ++t) {
        const QString table = u"K%1"_s.arg(t);
        Cart cart;
        cart.orderType = u"dine_in"_s;
        cart.tableNumber = table;
        cart.lines = {*order_run::lineOf(menu, order_run::zinger, 1)};
        cart.saleUuid = OfflineSale::newUuid();
        auto holding = tapping([&] { return holds.holdOrder(cart); });
        co_await holding;
        say(u"held %1 %2"_s.arg(table, *cart.saleUuid));
        auto passing = pass(registry);
        co_await passing;

        auto finding = orderIdOf(api, *cart.saleUuid);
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
        if (args.at(3) == u"tables") {
            auto holding = holdTables(registry.registry(), args.at(4).toInt(), args.at(5).toInt());
            co_await holding;
        } else {
            say(u"drained"_s);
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
    const bool tables = args.size() >= 6 && args.at(3) == u"tables";
    const bool drain = args.size() >= 4 && args.at(3) == u"drain";
    if (!tables && !drain) {
        std::fputs("usage: tools_order_driver <base URL> <data folder> tables <first> <count> | drain\n",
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
