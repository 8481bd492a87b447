#pragma once

// The till screen (`PosScreen`) in a benchmark's window, selling, with a place's screen opened over
// it and closed again as the rail does (`goTo`): the state a cashier opens a screen in. The till's
// modules, fonts and pictures are loaded by then, and a place's screen is compiled when its place
// first opens, as on the till, so a first opening here costs what it costs the cashier.

#include "demo_till.h"
#include "event_wait.h"
#include "support/qml_harness.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QVariant>

// Loads the till screen into the harness and waits until it sells; false when it did not.
inline bool showTill(QmlHarness &h) {
    return h.loadSource(demo_till::tillPage) &&
           waitFor([&] { return h.findVisible(QStringLiteral("pos-selling")) != nullptr; }, 60'000);
}

class TillPlaces {
public:
    explicit TillPlaces(QmlHarness &h) : m_h(h) {
        if (showTill(h)) m_pos = h.find<QObject>(QStringLiteral("pos-screen"));
    }

    bool ready() const { return m_pos != nullptr; }

    // Opens `place` ("sales", "dispatch") over the till and answers its screen, found by
    // `screenName`; null when none was made.
    QObject *open(const QString &place, const QString &screenName) {
        QMetaObject::invokeMethod(m_pos, "goTo", Q_ARG(QVariant, place));
        return m_h.find<QObject>(screenName);
    }
    // Back to the till; the place's screen is gone before this returns.
    void close() {
        QMetaObject::invokeMethod(m_pos, "goTo", Q_ARG(QVariant, QStringLiteral("till")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    QmlHarness &m_h;
    QObject *m_pos = nullptr;
};
