#pragma once

// The till screen (`PosScreen`) over the small shop of scan_menu.h on the fake service, in a window
// of the size a test gives, with the notices' host beside it: the ground of the till screen's tests.

#include "core/app_state.h"
#include "data/db/offline_store.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/auth/session.h"
#include "features/outbox/outbox_notifier.h"
#include "features/shifts/current_shift.h"
#include "pos/scan_menu.h"
#include "support/await_task.h"
#include "support/qml_harness.h"

#include <QColor>
#include <QTest>

#include <nlohmann/json.hpp>

namespace pos_till {
using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

inline constexpr auto page = R"(
import QtQuick
import Tavrilo
Rectangle {
    property int signedOut: 0
    color: TavriloTheme.tokens.background
    PosScreen { anchors.fill: parent; onSignedOut: parent.signedOut += 1 }
    NoticeHost {}
}
)";

struct PosTill : scan_menu::Till {
    QmlHarness h;

    explicit PosTill(QSize size = {1366, 768}, Json settings = Json::object())
        : scan_menu::Till(std::move(settings)), h(size) {
        service.on("POST", u"auth/logout"_s).reply(200, Json::object());
    }
    bool load() { return h.loadSource(page); }

    QString text(const QString &name) const {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("text").toString() : u"<hidden>"_s;
    }
    bool visible(const QString &name) const { return h.findVisible(name) != nullptr; }
    QObject *pos() const { return h.find<QObject>(u"pos-screen"_s); }
    int depth() const { return h.find<QObject>(u"pos-navigator"_s)->property("depth").toInt(); }

    void signIn(bool offline = false, const QString &role = u"cashier"_s) {
        Session session;
        session.userName = u"Cara Cashier"_s;
        session.roleLabel = u"Cashier"_s;
        session.role = role;
        session.branchName = u"Mall Road"_s;
        session.isOffline = offline;
        registry->set(sessionProvider, std::optional(session));
    }
    // `units` of Cola by the can, as one line.
    void ring(std::int64_t units) {
        const auto cola = product(1);
        registry->read(cartProvider).add(cola, cola->variants.front(), LineChoice{.quantity = units});
    }
    const Cart &cart() { return registry->read(cartProvider).cart(); }
    // Three sales held on the till, `refused` of them refused by the service and the next
    // `pricedApart` taken by it at another total; the outbox loaded.
    void holdSales(int refused, int pricedApart = 0) {
        OfflineStore &store = registry->read(offlineStoreProvider);
        for (int i = 1; i <= 3; ++i)
            awaitTask(store.holdSale(3, u"s%1"_s.arg(i), u"FT-0%1"_s.arg(i), Json{{"type", "takeaway"}},
                                     Json{{"total", 10}}, clock->now(), std::nullopt, std::nullopt));
        const auto rows = awaitTask(store.allHeld());
        for (int i = 0; i < refused; ++i)
            awaitTask(store.markRejected(rows.at(i).id, u"Refused."_s));
        for (int i = refused; i < refused + pricedApart; ++i)
            awaitTask(store.markDiscrepancy(rows.at(i).id, u"A-%1"_s.arg(i), 900 + i, Json{{"total", 12}}));
        awaitTask(registry->read(outboxProvider).load());
    }
    // The demo shop's two announcements, a long one and a short one.
    void announceTwo() {
        service.on("GET", u"announcements"_s)
            .reply(200,
                   {{"data",
                     {{{"id", 1},
                       {"title", "Stock count tonight"},
                       {"message", "Count the freezer and the dry store before closing; the sheet is by the "
                                   "office door."},
                       {"tone", "warning"}},
                      {{"id", 2},
                       {"title", nullptr},
                       {"message", "New card machine on till 2."},
                       {"tone", "info"}}}}});
    }
    // More lines than the cart shows at once.
    void fillCart() {
        CartController &cart = registry->read(cartProvider);
        for (const std::int64_t id : {1, 2, 3}) {
            const auto p = product(id);
            for (const Variant &variant : p->variants)
                cart.add(p, variant, LineChoice{});
        }
        const auto pizza = product(4);
        for (const Modifier &sauce : pizza->modifierGroups.front().modifiers)
            cart.add(pizza, pizza->variants.front(), LineChoice{.modifiers = {sauce}, .quantity = 2});
    }
    int signedOut() const { return h.root()->property("signedOut").toInt(); }
    QColor colorOf(const QString &name) const { return h.find(name)->property("color").value<QColor>(); }
};

// A shop that offers an owner every place: drawers, deliveries.
inline Json everyPlace() {
    return Json{{"shifts.required", true}, {"order.enabled_types", {"dine_in", "takeaway", "delivery"}}};
}

inline LocalShift openDrawer(double openingFloat) {
    return LocalShift{.clientUuid = u"d1"_s,
                      .branchId = 3,
                      .terminalId = 1,
                      .openingFloat = openingFloat,
                      .status = u"open"_s};
}
} // namespace pos_till
