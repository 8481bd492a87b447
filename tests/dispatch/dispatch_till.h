#pragma once

// A till for the dispatch board's tests: the sales till (branch 3 of "Front till", a menu of
// Margherita 100 and Cola 200 with delivery on), a board the fake service answers, its riders,
// failure reasons and riders' cash, and a pay sheet that only counts how often it opened.

#include "domain/cart_controller.h"
#include "features/dispatch/dispatch_screen_controller.h"
#include "features/pay_sheet/pay_sheet_opener.h"
#include "sales/sales_till.h"

#include <QTest>

struct DispatchTill : SalesTill {
    int sheets = 0;

    // On files of its own, or on those `kept` holds: a till started again.
    explicit DispatchTill(KeptTill *kept = nullptr) : SalesTill(true, kept) {
        service.on("GET", QStringLiteral("dispatch/riders"))
            .reply(200, {{"data", Json::array({{{"id", 8}, {"name", "Bilal Khan"}},
                                               {{"id", 9}, {"name", "Omar"}}})}});
        service.on("GET", QStringLiteral("delivery-failure-reasons"))
            .reply(200, {{"data", Json::array({{{"id", 3}, {"name", "No answer"}}})}});
        service.on("GET", QStringLiteral("dispatch/settlements"))
            .reply(200, {{"data", Json::array({run(8, "Bilal Khan")})}, {"meta", {{"enabled", true}}}});
        answerBoard(Json::array({row(55, "pending")}));
        registry->set(paySheetOpenerProvider,
                      PaySheetOpener([this](QQuickItem *, std::shared_ptr<const Menu>,
                                            std::optional<QString>) -> QCoro::Task<void> {
                          ++sheets;
                          co_return;
                      }));
    }

    // A delivery as the board lists it, with one Margherita.
    static Json row(std::int64_t id, const char *status) {
        return {
            {"id", id},
            {"order_no", "D-" + std::to_string(id)},
            {"type", "delivery"},
            {"dispatch_status", status},
            {"total", 850},
            {"customer", {{"name", "Sana"}, {"address", "12 Canal Road"}}},
            {"items", Json::array({{{"product_variant_id", 100}, {"quantity", 1}, {"name", "Margherita"}}})}};
    }

    static Json run(std::int64_t riderId, const char *name) {
        return {{"rider_id", riderId}, {"name", name}, {"delivered", 2}, {"cash", 1700}, {"settled", false}};
    }

    void answerBoard(Json rows, Json meta = {{"business_date", "2024-03-05"}, {"late", 1}}) {
        service.on("GET", QStringLiteral("dispatch/board"))
            .reply(200, {{"data", std::move(rows)}, {"meta", std::move(meta)}});
    }

    // A delivery parked on this till, confirmed.
    void parkDelivery(const QString &uuid) {
        const Json payload{{"branch_id", 3},
                           {"type", "delivery"},
                           {"status", "confirmed"},
                           {"customer", {{"name", "Sana"}}},
                           {"items", Json::array({{{"variant_id", 100}, {"quantity", 1}}})}};
        awaitTask(offline().parkTable(3, QStringLiteral("Asha"), uuid, clock->now(),
                                      QStringLiteral("FT-") + uuid, QStringLiteral("delivery"), payload,
                                      Json{{"items_total", 850}}, std::nullopt, std::nullopt));
    }

    // A controller whose pickers and first board are read.
    std::unique_ptr<DispatchScreenController> board() {
        auto controller = std::make_unique<DispatchScreenController>(registry.registry());
        awaitTask(controller->runPickers());
        awaitTask(controller->runLoad(false));
        return controller;
    }

    std::vector<DispatchEvent> queued() { return awaitTask(offline().dispatchEventsToPush()); }
    CartController &cart() { return registry->read(cartProvider); }
};
