#include "features/sales/tables_route.h"

#include "app/qml_module.h"
#include "app/registry.h"
#include "app/sheet_end.h"
#include "features/sales/tables_screen_controller.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

QCoro::Task<> openTables(QQuickItem *context, std::shared_ptr<const Menu> menu) {
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Registry *registry = Registry::currentOrNull();
    if (!engine || !context->window() || !registry || registry->isTornDown()) co_return;
    auto *controller = new TablesScreenController(*registry, {.menu = std::move(menu)});
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    QQmlComponent component(engine, qmlModuleUrl(QStringLiteral("features/sales/TablesRoute.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())},
         {QStringLiteral("controller"), QVariant::fromValue(controller)}},
        qmlContext(context));
    if (!made) {
        qWarning("the open-orders screen could not be made: %s", qPrintable(component.errorString()));
        delete controller;
        co_return;
    }
    QPointer<QObject> page(made);
    controller->setParent(made);
    page->setParent(context->window()->contentItem());
    co_await openUntilEnded(made);
    if (page) page->deleteLater();
}

void TablesScreens::openTables(QQuickItem *context) { auto showing = ::openTables(context); }
