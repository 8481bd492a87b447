/*
 * Builds the screen's controller on the current registry and hands it to a QML page, whose showing
 * the coroutine awaits. With no usable registry it completes at once and no page opens.
 */
#include "features/sales/tables_route.h"

#include "screen_kit/qml_page.h"
#include "core/registry.h"
#include "features/sales/tables_screen_controller.h"

QCoro::Task<> openTables(QQuickItem *context, std::shared_ptr<const Menu> menu) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) co_return;
    co_await showQmlPage(context, QStringLiteral("features/sales/TablesRoute.qml"), "the open-orders screen",
                         [registry, &menu]() -> std::unique_ptr<QObject> {
                             return std::make_unique<TablesScreenController>(
                                 *registry, TablesScreenParts{.menu = std::move(menu)});
                         });
}

// The leading `::` picks the free function; without it the name would find this method itself.
void TablesScreens::openTables(QQuickItem *context) { auto showing = ::openTables(context); }
