#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// QML's way to open the till's sheets (the cart totals' discount button and sale-details bar):
// `TillSheets.openDiscountSheet(item)`, `TillSheets.openSaleDetails(item)`.
class TillSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Started and not awaited; the sheet closes itself.
    Q_INVOKABLE void openDiscountSheet(QQuickItem *context);
    Q_INVOKABLE void openSaleDetails(QQuickItem *context);
};
