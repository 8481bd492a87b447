#pragma once

// A till for the open-orders tests: the sales till (branch 3, a menu of Margherita 100 and Cola
// 200, dine-in, takeaway and delivery), with helpers that park tables here, remember the service's
// orders and answer the open-orders read, and a manager PIN dialog the test scripts.

#include "domain/cart_controller.h"
#include "domain/menu.h"
#include "features/auth/session.h"
#include "features/sales/tables_screen_controller.h"
#include "sales/sales_till.h"

#include <QTest>

struct TablesTill : SalesTill {
    // What the scripted PIN dialog answers, and how often it was asked, with what purpose.
    std::optional<Approval> approval{};
    int pinAsked = 0;
    QString pinReason{};

    TablesTill() { signIn(QStringLiteral("cashier")); }

    void signIn(const std::optional<QString> &role) {
        std::optional<Session> session;
        if (role) {
            session.emplace();
            session->userName = QStringLiteral("Asha");
            session->role = *role;
        }
        registry->set(sessionProvider, session);
    }

    // The parts the controller is made with: the PIN dialog is this till's script.
    TablesScreenParts parts() {
        return {.askApproval = [this](ApprovalAction, std::int64_t,
                                      QString reason) -> QCoro::Task<std::optional<Approval>> {
            ++pinAsked;
            pinReason = reason;
            co_return approval;
        }};
    }

    // A dine-in table parked on this till with `lines` of Margherita.
    void park(const QString &uuid, const QString &table, int units = 1) {
        const Json payload{{"branch_id", 3},
                           {"type", "dine_in"},
                           {"table_number", table.toStdString()},
                           {"items", Json::array({{{"variant_id", 100}, {"quantity", units}}})}};
        awaitTask(offline().parkTable(3, QStringLiteral("Asha"), uuid, clock->now(),
                                      QStringLiteral("FT-") + uuid, QStringLiteral("dine_in"), payload,
                                      Json{{"items_total", 850 * units}}, std::nullopt, table));
    }

    // A held order as the service lists it.
    static Json held(int id, const char *type, std::optional<const char *> table,
                     const char *status = "held") {
        Json order{
            {"id", id},
            {"order_no", "A-" + std::to_string(id)},
            {"type", type},
            {"status", status},
            {"client_uuid", "c-" + std::to_string(id)},
            {"cashier", "Bilal"},
            {"total", 970},
            {"lines_version", "2"},
            {"items", Json::array({{{"product_variant_id", 100}, {"quantity", 1}, {"name", "Margherita"}},
                                   {{"product_variant_id", 200}, {"quantity", 1}, {"name", "Cola"}}})}};
        order["table_number"] = table ? Json(*table) : Json();
        return order;
    }

    void answerOpenOrders(Json list) {
        service.on("GET", QStringLiteral("orders")).reply(200, {{"data", std::move(list)}});
    }

    CartController &cart() { return registry->read(cartProvider); }

    // Adds units of a menu variant to the cart, as a tap on its tile does.
    void addToCart(std::int64_t variantId) {
        const std::shared_ptr<const Menu> menu = registry->read(menuProvider).value();
        const std::optional<MenuMatch> found = MenuLookup::byVariantId(*menu, variantId);
        if (!found) qFatal("no such variant on the test menu");
        cart().add(std::shared_ptr<const Product>(menu, found->product), *found->variant);
    }
};
