#pragma once

// A page whose Loader makes the screen under test on demand, so a benchmark opens and closes the
// same screen round after round in one window: opened, the screen and the controller it declares
// are made at once; closed, both are gone before the next round.

#include "support/qml_harness.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>

// `screen` is the QML of the screen's item, e.g. "DispatchScreen {}".
inline QByteArray loaderPage(const QByteArray &screen) {
    return "import QtQuick\n"
           "import Tavrilo\n"
           "Rectangle {\n"
           "    color: TavriloTheme.tokens.background\n"
           "    Loader {\n"
           "        objectName: \"screen-loader\"\n"
           "        anchors.fill: parent\n"
           "        active: false\n"
           "        sourceComponent: Component { " +
           screen +
           " }\n"
           "    }\n"
           "}\n";
}

class ScreenLoader {
public:
    // Loads the page into the harness; ready() tells whether it did.
    ScreenLoader(QmlHarness &h, const QByteArray &screen) {
        if (h.loadSource(loaderPage(screen))) m_loader = h.find<QObject>(QStringLiteral("screen-loader"));
    }

    bool ready() const { return m_loader != nullptr; }

    // The screen's item, made now; null when it was not.
    QObject *open() {
        m_loader->setProperty("active", true);
        return m_loader->property("item").value<QObject *>();
    }
    void close() {
        m_loader->setProperty("active", false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    QObject *m_loader = nullptr;
};
