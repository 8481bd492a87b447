#include "features/sales/sales_route.h"

#include "app/qml_module.h"
#include "app/sheet_end.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

QCoro::Task<> openSales(QQuickItem *context) {
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) co_return;
    QQmlComponent component(engine, qmlModuleUrl(QStringLiteral("features/sales/SalesRoute.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())}},
        qmlContext(context));
    if (!made) {
        qWarning("the sales screen could not be made: %s", qPrintable(component.errorString()));
        co_return;
    }
    QPointer<QObject> page(made);
    page->setParent(context->window()->contentItem());
    co_await openUntilEnded(made);
    if (page) page->deleteLater();
}

void SalesScreens::openSales(QQuickItem *context) { auto showing = ::openSales(context); }
