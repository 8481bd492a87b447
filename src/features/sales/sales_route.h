#pragma once

// Opens "Sales on this till" as a whole page over the window of `context` and completes when the
// cashier goes back from it. The navigation rail and the till's action bar open it; QML reaches it
// through the `SalesScreens` singleton.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

QCoro::Task<> openSales(QQuickItem *context);

class SalesScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Started and not awaited; the page closes itself.
    Q_INVOKABLE void openSales(QQuickItem *context);
};
