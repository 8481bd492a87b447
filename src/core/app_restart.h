#pragma once

// The restartable root. It owns the registry of the current generation; a wipe takes the whole
// application and its registry down, runs the wipe while nothing holds the database, shows the
// outcome, and the user's "start again" builds a new generation from scratch.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;
class QQmlEngine;
class QJSEngine;

class AppRestart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int generation READ generation NOTIFY stateChanged)
    Q_PROPERTY(bool wiping READ wiping NOTIFY stateChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY stateChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY stateChanged)
    Q_PROPERTY(bool wiped READ wiped NOTIFY stateChanged)
    Q_PROPERTY(bool restarting READ restarting NOTIFY stateChanged)
public:
    struct State {
        int generation = 0;
        bool wiping = false;
        std::optional<QString> message;
        bool wiped = true;
        // The application has left the screen so that the next generation can be built; neither
        // it nor the reset frame shows.
        bool restarting = false;
    };

    static inline const QString wipeFailedMessage = QStringLiteral(
        "This till could not be wiped — this computer would not let go of its database. Close Tavrilo, "
        "open it again and reset once more.");

    // No default constructor: QML would otherwise make a root of its own instead of asking `create`.
    explicit AppRestart(QObject *parent);
    ~AppRestart() override;

    // The root that is on screen now; null before one is made and after it is gone.
    static AppRestart *current();
    // The QML engine reaches the one root through this singleton factory.
    static AppRestart *create(QQmlEngine *, QJSEngine *);

    const State &state() const { return m_state; }
    int generation() const { return m_state.generation; }
    bool wiping() const { return m_state.wiping; }
    bool hasMessage() const { return m_state.message.has_value(); }
    QString messageText() const { return m_state.message.value_or(QString()); }
    bool wiped() const { return m_state.wiped; }
    bool restarting() const { return m_state.restarting; }

    Registry &registry() { return *m_registry; }

    // Frames are counted on this window; without one (logic tests) a zero timer stands for a frame.
    void setWindow(QQuickWindow *window);

    // Takes the application down, waits two frame ends and 300 ms, runs `wipe` and shows its
    // outcome. Completes once the outcome is on screen (or dropped if the root is gone).
    QCoro::Task<> wipeAndRestart(QString message, std::function<QCoro::Task<bool>()> wipe);

    // "restart-continue": leave the reset frame and build the next generation. Called while the
    // application shows (a boot that could not load, say), the application leaves first, its
    // registry goes at the end of the frame, and the next generation comes up in its place.
    // Nothing happens while a wipe is still running.
    Q_INVOKABLE void startAgain();

signals:
    void stateChanged();
    // A new registry is current; singletons that listen to registry values bind to it again.
    void registryReplaced();

private:
    QCoro::Task<> frameEnd();
    QCoro::Task<> renew();
    // Takes the registry down and builds the one of the next generation, which the application
    // then shows.
    void nextGeneration();
    void publish(State next);
    void buildRegistry();
    void tearDownRegistry();

    State m_state;
    std::unique_ptr<Registry> m_registry;
    QPointer<QQuickWindow> m_window;
};
