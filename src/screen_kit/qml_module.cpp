/*
 * Both functions share one resource root, so the URL prefix must stay under the import path.
 */
#include "screen_kit/qml_module.h"

#include <QQmlEngine>

QUrl qmlModuleUrl(const QString &pathInSource) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavrilo/") + pathInSource);
}

void prepareEngine(QQmlEngine &engine) { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }
