#pragma once

// A waiter's device for the waiter screen's tests: the sales till's menu (Margherita, variant
// 100 at 850, and Cola, variant 200 at 120), no drawer, and Walt signed in as a waiter of branch 3.
// The fake service's answers are the test's to set.

#include "core/link_monitor.h"
#include "domain/cart_controller.h"
#include "domain/menu.h"
#include "features/auth/session.h"
#include "sales/sales_till.h"

struct WaiterTill : SalesTill {
    WaiterTill() : SalesTill(false) { signIn(3); }

    void signIn(std::optional<std::int64_t> branchId) {
        Session session;
        session.userName = QStringLiteral("Walt");
        session.role = QStringLiteral("waiter");
        session.branchId = branchId;
        registry->set(sessionProvider, std::optional<Session>(session));
    }

    CartController &cart() { return registry->read(cartProvider); }

    // Rings a unit of a menu variant, as a tap on its tile does.
    void ring(std::int64_t variantId) {
        const std::shared_ptr<const Menu> menu = registry->read(menuProvider).value();
        const std::optional<MenuMatch> found = MenuLookup::byVariantId(*menu, variantId);
        if (!found) qFatal("no such variant on the test menu");
        cart().add(std::shared_ptr<const Product>(menu, found->product), *found->variant);
    }

    void setOnline(bool online) { registry->read(linkProvider).saw(online); }

    // An order as the service answers a send or lists it.
    static Json order(std::int64_t id, const char *number, const char *table, int items,
                      const char *type = "dine_in") {
        Json list = Json::array();
        for (int i = 0; i < items; ++i)
            list.push_back({{"product_variant_id", i % 2 ? 200 : 100}, {"quantity", 1}});
        return {{"id", id},
                {"order_no", number},
                {"type", type},
                {"status", "confirmed"},
                {"table_number", table},
                {"items", list}};
    }
};
