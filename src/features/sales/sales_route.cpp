/*
 * Shows the sales page over the caller's window, awaitable from C++ and fire-and-forget from QML.
 */
#include "features/sales/sales_route.h"

#include "screen_kit/qml_page.h"

QCoro::Task<> openSales(QQuickItem *context) {
    return showQmlPage(context, QStringLiteral("features/sales/SalesRoute.qml"), "the sales screen");
}

// The leading `::` picks the free function; without it the method would call itself.
void SalesScreens::openSales(QQuickItem *context) { auto showing = ::openSales(context); }
