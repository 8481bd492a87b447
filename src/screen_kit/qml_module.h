#pragma once

// Where the application's QML module lives inside the library, and how an engine is made ready
// for it. Qt 6.4 has no loadFromModule, so screens are loaded by their resource URL.

#include <QString>
#include <QUrl>

class QQmlEngine;

// The resource URL of a QML file of the module, by its path under src/ ("app/AppRoot.qml").
QUrl qmlModuleUrl(const QString &pathInSource);

// Adds the module's import path so `import Tavrilo` resolves from the library's resources.
void prepareEngine(QQmlEngine &engine);
