#pragma once

// Images shipped inside the library, found by their path under src/app ("assets/brand/logo.png").
// A view asks before it loads, so a missing image shows its fallback without an image-load
// warning. The lookup reads the compiled-in resource table: no disk is touched.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AssetLookup : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Assets)
    QML_SINGLETON
public:
    using QObject::QObject;

    // The resource URL of a shipped asset, or an empty URL when there is none by that path.
    Q_INVOKABLE static QUrl find(const QString &path);
};
