#pragma once

// The home of the application. At start it loads what the till keeps on this device, one step
// after another, and then shows exactly one whole screen at a time, chosen by its stage: a spinner
// while it loads, pairing, sign-in, opening the drawer, the till, the waiter screen or the rider
// screen. It moves between stages on the callbacks of those screens and on every sign-out request.
//
// It belongs to the registry generation current when it is made. Whatever it learns after a wait
// is dropped once it or that generation is gone. A loading step that fails does not leave the
// spinner turning: the failure's sentence shows with a way to start the till again.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "features/auth/session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

class SchemaUpgradeNotice;
class SignInController;

class BootController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The stage's name: "checking", "pairing", "signIn", "openingShift", "selling", "waiting", "riding".
    Q_PROPERTY(QString stage READ stageName NOTIFY stateChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY stateChanged)
    // The session's user name; empty without a session.
    Q_PROPERTY(QString cashierName READ cashierName NOTIFY stateChanged)
    Q_PROPERTY(bool isWaiterDevice READ isWaiterDevice NOTIFY stateChanged)
    Q_PROPERTY(bool isRiderDevice READ isRiderDevice NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString failure READ failureText NOTIFY stateChanged)
    // The first start after an update is bringing this till's data up to date, and has been for
    // more than a moment.
    Q_PROPERTY(bool upgrading READ upgrading NOTIFY stateChanged)
public:
    enum class Stage { checking, pairing, signIn, openingShift, selling, waiting, riding };
    Q_ENUM(Stage)

    struct State {
        Stage stage = Stage::checking;
        // The session the stage screens are given.
        std::optional<Session> session;
        bool waiterDevice = false;
        bool riderDevice = false;
        // Why loading stopped; while set, its page shows in place of any stage.
        std::optional<QString> failure;
        bool upgrading = false;
    };

    // How long an upgrade of the till's data runs before the boot screen says so: most take less,
    // and a word that flashes by would only alarm.
    static constexpr std::chrono::milliseconds upgradeMoment{800};

    // For a failure that brings no sentence of its own.
    static inline const QString unexplainedFailure =
        QStringLiteral("Tavrilo could not load what this till keeps on this device.");

    // Starts the boot at once, without waiting for it.
    explicit BootController(QObject *parent = nullptr);
    ~BootController() override;

    const State &state() const { return m_state; }
    Stage stage() const { return m_state.stage; }
    QString stageName() const { return nameOf(m_state.stage); }
    bool hasSession() const { return m_state.session.has_value(); }
    QString cashierName() const { return m_state.session ? m_state.session->userName : QString(); }
    bool isWaiterDevice() const { return m_state.waiterDevice; }
    bool isRiderDevice() const { return m_state.riderDevice; }
    bool failed() const { return m_state.failure.has_value(); }
    QString failureText() const { return m_state.failure.value_or(QString()); }
    bool upgrading() const { return m_state.upgrading; }

    static QString nameOf(Stage stage);

    // ---- callbacks of the stage screens ------------------------------------------------------
    // A device token is stored: the cached terminal and then the current drawer are read again
    // before sign-in shows.
    Q_INVOKABLE void paired();
    // This device is set up as a waiter's (a rider's) phone.
    Q_INVOKABLE void waiterDevice();
    Q_INVOKABLE void riderDevice();
    // A new session: it is opened, then the stage follows from it.
    void signedIn(const Session &session);
    // The same, from the sign-in screen, which keeps the session it has just opened.
    Q_INVOKABLE void signedInWith(SignInController *screen);
    // The service no longer knows this till.
    Q_INVOKABLE void unpaired();
    // A drawer is open on this till.
    Q_INVOKABLE void opened();
    // Ends the signed-in state on this till. Calls no service and deletes nothing stored: ending
    // the session there is the calling screen's business.
    Q_INVOKABLE void signedOut();

    // "boot-try-again": after a failed load, the whole application starts again in a fresh
    // registry generation, whose boot screen begins from the first step.
    Q_INVOKABLE void tryAgain();

signals:
    void stateChanged();

private:
    QCoro::Task<> decide();
    QCoro::Task<> reloadAfterPairing();
    QCoro::Task<> refreshSession();
    QCoro::Task<> refreshTerminal();
    // The stage for a known session (or, without one, for the kind of device).
    Stage afterSignIn(const State &state) const;

    // ---- the drawer, the selling gate and the outbox ------------------------------------------
    QCoro::Task<> loadCurrentDrawer();
    void startOutbox();
    bool canSell() const;
    // The selling stage was chosen while the menu bundle was still loading (and, after a sign-in,
    // while the drawer was being settled again): the gate is read once more when each has arrived.
    void readGateOnArrival(bool drawerSettling);
    void readGateAgain();
    void forgetGate();

    // The controller's generation is still up.
    bool live() const { return m_registry && !m_registry->isTornDown(); }
    void publish(State next);
    void show(Stage stage);
    // A waiter's or a rider's device: that flag goes up and sign-in shows.
    void setUpAs(bool State::*kind);
    void fail(const std::exception_ptr &failure);

    // Follows the database's upgrade of an older file while the boot loads.
    void followUpgrade();
    void upgradeRan();

    QPointer<Registry> m_registry;
    State m_state;
    QPointer<SchemaUpgradeNotice> m_upgrade;
    QTimer m_upgradeMoment;
    // Moves on at every sign-out, so a session refresh that started before one does not bring it back.
    LatestAnswer m_signOuts;
    QMetaObject::Connection m_bundleArrival;
    QMetaObject::Connection m_drawerSettled;
};
