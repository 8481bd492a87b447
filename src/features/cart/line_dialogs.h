#pragma once

// The cart panel's way in from QML to a line's note and price dialogs:
// `LineDialogs.openNote(item, key)`, `LineDialogs.openPrice(item, key)`. Each finds the line in the
// current registry's cart and opens its dialog on the item's window; a key no longer in the cart
// opens nothing.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

class LineDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE void openNote(QQuickItem *context, const QString &key);
    // In the menu's currency symbol ("Rs" while no menu is loaded).
    Q_INVOKABLE void openPrice(QQuickItem *context, const QString &key);
};
