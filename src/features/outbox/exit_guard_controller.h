#pragma once

// Asks before the window closes while sales are still waiting to go up: nothing sends them while
// the application is closed. The question offers to stay open, to close anyway, or to sync first
// and close only when everything went up.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class BackgroundSync;
class OutboxNotifier;

class ExitGuardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The question is open.
    Q_PROPERTY(bool asking READ asking NOTIFY stateChanged)
    // "Sync now, then close" waits for its pass.
    Q_PROPERTY(bool syncing READ syncing NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    struct State {
        bool asking = false;
        bool syncing = false;
        // What was pending when the question opened.
        int count = 0;
    };

    static inline const QString explanation = QStringLiteral(
        "They are safe on this till, but they only upload while Tavrilo is open — this PC has nothing to "
        "send them in the background. The day cannot be closed until they are up.");

    // On the outbox of the current registry generation.
    explicit ExitGuardController(QObject *parent = nullptr);
    ExitGuardController(OutboxNotifier &outbox, BackgroundSync &background, QObject *parent = nullptr);

    bool asking() const { return m_state.asking; }
    bool syncing() const { return m_state.syncing; }
    QString title() const { return titleFor(m_state.count); }
    QString text() const { return explanation; }

    // "1 sale has not gone up yet", "3 sales have not gone up yet".
    static QString titleFor(int count);

    // The window asks whether it may close: true lets it close now; false keeps it open (the
    // question opens, unless it is open already).
    Q_INVOKABLE bool requestExit();
    // "Stay open".
    Q_INVOKABLE void stayOpen();
    // "Close anyway": `exitApproved` follows and the next request is let through.
    Q_INVOKABLE void closeAnyway();
    // "Sync now, then close": one pass, then the window closes only when nothing is pending.
    Q_INVOKABLE void syncThenClose();

signals:
    void stateChanged();
    // The window may close now; the view closes it again.
    void exitApproved();

private:
    QCoro::Task<> syncFirst();
    void answer(bool exit);
    void publish(State next);

    // The outbox and its scheduler are still there: they go with their registry generation.
    bool live() const;

    QPointer<Registry> m_registry;
    bool m_fromRegistry = false;
    QPointer<OutboxNotifier> m_outbox;
    BackgroundSync *m_background = nullptr;
    State m_state;
    bool m_approved = false;
};
