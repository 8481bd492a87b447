/*
 * Shows the order page and suspends until it closes, then reports whether the order changed
 * meanwhile. The page's state signals each change, and a flag shared with this coroutine records
 * it, so the result can still be read once the page is destroyed.
 */
#include "features/sales/order_route.h"

#include "core/registry.h"
#include "features/sales/order_detail_controller.h"
#include "screen_kit/qml_page.h"

#include <memory>

QCoro::Task<bool> openOrder(QQuickItem *context, nlohmann::ordered_json order, QString symbol) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) co_return false;
    // The page and its state are gone when it closes; what went through is told here first.
    auto changed = std::make_shared<bool>(false);
    auto showing = showQmlPage(context, QStringLiteral("features/sales/OrderRoute.qml"), "the order page",
                               [registry, &order, &symbol, changed]() -> std::unique_ptr<QObject> {
                                   // `order` and `symbol` are moved out of this coroutine's
                                   // parameters, which live until it ends; the factory can
                                   // therefore build only one page properly.
                                   auto page = std::make_unique<OrderDetailController>(
                                       *registry, std::move(order), std::move(symbol));
                                   QObject::connect(&page->state(), &OrderDetailState::orderChanged,
                                                    page.get(), [changed] { *changed = true; });
                                   return page;
                               });
    co_await showing;
    co_return *changed;
}
