#include "features/sales/order_route.h"

#include "core/registry.h"
#include "features/sales/order_detail_controller.h"
#include "screen_kit/qml_page.h"

QCoro::Task<> openOrder(QQuickItem *context, nlohmann::ordered_json order, QString symbol) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) co_return;
    co_await showQmlPage(context, QStringLiteral("features/sales/OrderRoute.qml"), "the order page",
                         [registry, &order, &symbol]() -> std::unique_ptr<QObject> {
                             return std::make_unique<OrderDetailController>(*registry, std::move(order),
                                                                            std::move(symbol));
                         });
}
