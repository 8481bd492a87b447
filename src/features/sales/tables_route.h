#pragma once

// Opens "Open orders" as a whole page over the window of `context` and completes when the page
// closes: the cashier went back, or an order was recalled into the cart. Recalled orders are read
// against `menu` (the current menu when none). QML reaches it through the `TablesScreens` singleton;
// the till screen's own navigator shows the same screen as the rail's place.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

class Menu;

QCoro::Task<> openTables(QQuickItem *context, std::shared_ptr<const Menu> menu = {});

class TablesScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Started and not awaited; the page closes itself.
    Q_INVOKABLE void openTables(QQuickItem *context);
};
