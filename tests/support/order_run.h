#pragma once

// What a run of the till's order paths against the local service does on the till's side, shared
// by the fault run and the till it kills: pairing with the demo shop's code, ringing its menu,
// reading a held order back into a cart, and the passes the till's timer runs.

#include "core/registry.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "domain/cart.h"
#include "domain/cart_recall.h"
#include "domain/menu_bundle.h"
#include "features/outbox/sync_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

namespace order_run {

inline constexpr std::int64_t zinger = 20;
inline constexpr std::int64_t water = 31;
// Their one variant each, as the service's order lists its lines.
inline constexpr std::int64_t zingerVariant = 201;
inline constexpr std::int64_t waterVariant = 311;
// How often a cashier taps again, or the till passes, before the run gives up.
inline constexpr int tries = 40;

// Pairs with the demo shop's code under `serial` and signs its cashier in; gives the terminal
// record. A failure of the service reaches the caller.
inline QCoro::Task<nlohmann::ordered_json> pairAndSignIn(TavriloApi &api, SecureStore &secure,
                                                         QString serial) {
    using Json = nlohmann::ordered_json;
    auto registering =
        api.post(QStringLiteral("terminals/register"), Json{{"pairing_code", "DEMOAUTO"},
                                                            {"device_serial", serial.toStdString()},
                                                            {"name", "Front till"},
                                                            {"platform", "windows"},
                                                            {"device_serial_source", "windows_machine"},
                                                            {"device_label", "Test PC"}});
    const Json paired = co_await registering;
    auto keeping = secure.setDeviceToken(QString::fromStdString(paired["device_token"].get<std::string>()));
    co_await keeping;
    auto signing =
        api.post(QStringLiteral("auth/pin"), Json{{"email", "cashier@demo.tavrilo.test"}, {"pin", "1234"}});
    const Json session = co_await signing;
    auto opening = secure.setSessionToken(QString::fromStdString(session["token"].get<std::string>()));
    co_await opening;
    co_return paired["terminal"];
}

// A line of `quantity` of the product's first variant; none when the menu lacks the product.
inline std::optional<CartLine> lineOf(const std::shared_ptr<const Menu> &menu, std::int64_t productId,
                                      std::int64_t quantity) {
    static int keys = 0;
    for (const Product &product : menu->products)
        if (product.id == productId) {
            const auto shared = std::make_shared<const Product>(product);
            return CartLine({.key = QStringLiteral("run-%1").arg(++keys),
                             .product = shared,
                             .variant = shared->variants.at(0),
                             .quantity = quantity});
        }
    return std::nullopt;
}

// A held order of the service read back into a cart, as a recall from the open orders does.
inline Cart recalled(const std::shared_ptr<const Menu> &menu, const nlohmann::ordered_json &order) {
    static int keys = 0;
    const Cart current;
    return recallHeld(order, {.menu = menu,
                              .current = current,
                              .nextKey = [] { return QStringLiteral("recall-%1").arg(++keys); }})
        .cart;
}

// The quantities of an order's lines by variant, as the service lists them.
inline std::map<std::int64_t, std::int64_t> linesByVariant(const nlohmann::ordered_json &order) {
    std::map<std::int64_t, std::int64_t> quantities;
    for (const nlohmann::ordered_json &item : order.value("items", nlohmann::ordered_json::array()))
        quantities[item.value("product_variant_id", std::int64_t(0))] +=
            item.value("quantity", std::int64_t(0));
    return quantities;
}

// The till's passes, as its timer runs them, until nothing waits to go up; false when something
// still waits after `tries` passes.
inline QCoro::Task<bool> passUntilEmpty(Registry &registry) {
    SyncService &sync = registry.read(syncServiceProvider);
    OfflineStore &store = registry.read(offlineStoreProvider);
    for (int pass = 0; pass < tries; ++pass) {
        auto running = sync.run();
        co_await running;
        auto counting = store.pendingCount();
        auto holding = store.holdsToPush();
        auto rounding = store.pendingRounds();
        auto stepping = store.dispatchEventsToPush();
        if (co_await counting == 0 && (co_await holding).empty() && (co_await rounding).empty() &&
            (co_await stepping).empty())
            co_return true;
    }
    co_return false;
}

} // namespace order_run
