#pragma once

// What the fault runs over the till's order paths share: a till paired with the local service
// through the fault proxy, the run's seed and size from the environment (TAVRILO_FAULT_SEED replays
// a run, TAVRILO_FAULT_TABLES sizes it), and readings of the service's state file.

#include "core/api_failure.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/holds/hold_service.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/shift_service.h"
#include "local_service/local_service.h"
#include "local_service/service_state.h"
#include "support/await_task.h"
#include "support/fake_service_till.h"
#include "support/fault_proxy.h"
#include "support/order_run.h"
#include "support/patience.h"

#include <QTest>

#include <memory>
#include <random>

namespace fault_run {

using namespace Qt::StringLiterals;
using namespace order_run;
using Json = nlohmann::ordered_json;

inline quint32 seedOfThisRun() {
    bool given = false;
    const quint32 seed = qEnvironmentVariable("TAVRILO_FAULT_SEED").toUInt(&given);
    return given ? seed : std::random_device{}();
}

inline int tablesOfThisRun() {
    bool given = false;
    const int tables = qEnvironmentVariable("TAVRILO_FAULT_TABLES").toInt(&given);
    return given && tables > 0 ? tables : 12;
}

// Asks for the menu bundle and waits until the menu is read; stops the run when it is not.
inline void loadMenu(Registry &registry) {
    BundleHolder &bundle = registry.read(bundleProvider);
    MenuHolder &menu = registry.read(menuProvider);
    bundle.refresh();
    if (!QTest::qWaitFor(
            [&] { return bundle.status() != LoadStatus::loading && menu.status() != LoadStatus::loading; },
            patient(60'000)) ||
        !menu.value())
        qFatal("the menu did not load");
}

// Rings a unit of the product's first variant into the till's cart, as a tap on its tile does.
inline void ringProduct(Registry &registry, std::int64_t productId) {
    const std::shared_ptr<const Menu> shown = registry.read(menuProvider).value();
    for (const Product &product : shown->products)
        if (product.id == productId) {
            registry.read(cartProvider)
                .add(std::shared_ptr<const Product>(shown, &product), product.variants.at(0));
            return;
        }
    qFatal("no such product on the menu");
}

// A till paired with the local service and signed in as its cashier, its drawer open, whose
// service address is the fault proxy's.
struct FaultRunTill : FakeServiceTill {
    std::unique_ptr<local_service::LocalService> central;
    std::unique_ptr<FaultProxy> proxy;
    // The service without the proxy, for what the test reads itself.
    TavriloApi direct{registry->read(secureStoreProvider)};
    HoldService holds{registry.registry()};
    LocalShift drawer;

    FaultRunTill(quint32 seed, const QString &stateFile) {
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        options.stateFile = stateFile;
        central = std::make_unique<local_service::LocalService>(std::move(options));
        if (central->listenOnLoopback(0) == 0) qFatal("the local service could not listen");
        join(central->baseUrl(), seed, u"win-fault-run"_s);
    }
    // Another till of the same shop, on the service at `service` (another till's `central`), through
    // a proxy of its own; `serial` tells it from the other tills.
    FaultRunTill(quint32 seed, const QUrl &service, const QString &serial) { join(service, seed, serial); }
    ~FaultRunTill() {
        awaitTask(database->close());
        database = nullptr;
    }

    std::int64_t branch() { return registry->read(terminalProvider).terminal()->branchId; }
    std::int64_t terminalId() { return registry->read(terminalProvider).terminal()->id; }
    std::shared_ptr<const Menu> menu() { return registry->read(menuProvider).value(); }

    void ring(std::int64_t productId) { ringProduct(registry.registry(), productId); }

    CartLine line(std::int64_t productId, std::int64_t quantity) {
        const std::optional<CartLine> rung = lineOf(menu(), productId, quantity);
        if (!rung) qFatal("no such product on the menu");
        return *rung;
    }

    QCoro::Task<bool> passUntilEmpty() { return order_run::passUntilEmpty(registry.registry()); }

private:
    void join(const QUrl &service, quint32 seed, const QString &serial) {
        proxy = std::make_unique<FaultProxy>(service, seed);
        if (!proxy->listen()) qFatal("the proxy could not listen");
        proxy->setFaulting(false);
        TavriloApi &api = registry->read(apiProvider);
        if (!api.setBaseUrl(proxy->baseUrl().toString()) || !direct.setBaseUrl(service.toString()))
            qFatal("the till refused the service's address");
        // Setting up is no part of the run: a busy machine is given time.
        const std::chrono::milliseconds setUp(patient(10'000));
        api.setTimeouts({.connect = setUp, .receive = setUp});

        pair(awaitTask(pairAndSignIn(api, registry->read(secureStoreProvider), serial)));
        loadMenu(registry.registry());
        ShiftService shifts(api, store(), *clock);
        drawer = awaitTask(shifts.open(branch(), u"Cara"_s, terminalId(), u"Front till"_s, 1000));
        registry->read(currentShiftProvider).replace(drawer);
        api.setTimeouts(
            {.connect = std::chrono::milliseconds(2000), .receive = std::chrono::milliseconds(2000)});
        proxy->setFaulting(true);
    }
};

// The cart held on the service, tapped again while the service refuses, as a cashier would; false
// when it never went.
inline bool heldTapping(FaultRunTill &till, const Cart &cart) {
    for (int tap = 0; tap < tries; ++tap) {
        try {
            awaitTask(till.holds.holdOrder(cart));
            return true;
        } catch (const ApiFailure &) {
        }
    }
    return false;
}

// The id of the open order the service lists under `key`, read without the proxy; 0 when none.
// The list gives the newest 50 unless asked for more: a run holding more tables than that at once
// would not find its oldest. 200 is the most the service lists.
inline std::int64_t openOrderIdOf(FaultRunTill &till, const QString &key) {
    const Json answer = awaitTask(
        till.direct.get(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}, {u"per_page"_s, u"200"_s}}));
    for (const Json &order : answer.value("data", Json::array()))
        if (order.value("client_uuid", std::string()) == key.toStdString()) return order.value("id", 0);
    return 0;
}

inline local_service::ServiceState stateIn(const QString &stateFile) {
    return local_service::StateStore(stateFile).open();
}

inline void tellFaults(const FaultProxy &proxy) {
    for (const auto &[fault, count] : proxy.counts())
        qInfo("%s: %d", proxyFaultName(fault), count);
}

} // namespace fault_run
