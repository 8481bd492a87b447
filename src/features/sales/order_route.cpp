#include "features/sales/order_route.h"

#include "app/qml_module.h"
#include "app/registry.h"
#include "app/sheet_end.h"
#include "features/sales/order_detail_controller.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {
Q_LOGGING_CATEGORY(lcOrderRoute, "tavrilo.sales.orderroute")
}

QCoro::Task<> openOrder(QQuickItem *context, nlohmann::ordered_json order, QString symbol) {
    Registry *registry = Registry::currentOrNull();
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!registry || registry->isTornDown() || !engine || !context->window()) co_return;
    QQmlComponent component(engine, qmlModuleUrl(QStringLiteral("features/sales/OrderRoute.qml")));
    // Qt 6.4 crashes when a component that did not load is asked to create with initial properties.
    if (!component.isReady()) {
        qCWarning(lcOrderRoute) << "the order page could not be made:" << component.errorString();
        co_return;
    }
    auto controller = std::make_unique<OrderDetailController>(*registry, std::move(order), std::move(symbol));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())},
         {QStringLiteral("controller"), QVariant::fromValue(controller.get())}},
        qmlContext(context));
    if (!made) {
        qCWarning(lcOrderRoute) << "the order page could not be made:" << component.errorString();
        co_return;
    }
    QPointer<QObject> page(made);
    page->setParent(context->window()->contentItem());
    // The page owns its logic: closing it drops the shown order and every late answer with it.
    OrderDetailController *logic = controller.release();
    logic->setParent(made);
    QQmlEngine::setObjectOwnership(logic, QQmlEngine::CppOwnership);
    co_await openUntilEnded(made);
    if (page) page->deleteLater();
}
