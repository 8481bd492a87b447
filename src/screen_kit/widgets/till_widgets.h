#pragma once

// The till widgets' small rules as QML reaches them: `TillWidgets.moneyParts(1234.5, "Rs")`,
// `TillWidgets.initialsOf(name)`. The rules themselves live in their own files and are tested there.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class TillWidgets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString formatMoney(double amount, const QString &symbol);
    // The formatted amount as [whole, decimals], cut at its last ".".
    Q_INVOKABLE static QStringList moneyParts(double amount, const QString &symbol);
    Q_INVOKABLE static int smallDecimalsPixelSize(int stylePixelSize);
    // The image cache's source for a picture of the menu.
    Q_INVOKABLE static QUrl cachedImage(const QString &url);
    Q_INVOKABLE static QString initialsOf(const QString &name);
    // "1 PRODUCT", "0 PRODUCTS", "12 PRODUCTS".
    Q_INVOKABLE static QString stripTotalText(int total);
};
