#include "features/sales/order_route.h"

#include "core/registry.h"
#include "features/sales/order_detail_controller.h"
#include "screen_kit/qml_page.h"

#include <functional>
#include <memory>

QCoro::Task<bool> openOrder(QQuickItem *context, nlohmann::ordered_json order, QString symbol) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) co_return false;
    // The page and its state are gone when it closes; what went through is told here first.
    auto changed = std::make_shared<bool>(false);
    // Named, not a temporary of the co_await: this compiler destroys such a temporary's captures twice.
    std::function<std::unique_ptr<QObject>()> makePage = [registry, &order, &symbol, changed] {
        auto page = std::make_unique<OrderDetailController>(*registry, std::move(order), std::move(symbol));
        QObject::connect(&page->state(), &OrderDetailState::orderChanged, page.get(),
                         [changed] { *changed = true; });
        return std::unique_ptr<QObject>(std::move(page));
    };
    co_await showQmlPage(context, QStringLiteral("features/sales/OrderRoute.qml"), "the order page",
                         std::move(makePage));
    co_return *changed;
}
