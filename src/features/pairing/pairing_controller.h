#pragma once

// The state and actions of the pairing screen, the first screen of a new or reset till. In the
// form step the user names the till, types the branch pairing code and, when needed, another
// service address, then registers the till, or declares the device a waiter's phone. When the
// service answers with a claim secret, the waiting step asks every few seconds whether the company
// owner has approved the till, and `paired()` follows as soon as a device token arrives.
//
// The services come from the current registry; a pairing service is made for every call. Results
// that arrive after the screen has gone are dropped, except that a device token still leads to
// `paired()`. An address the service client refuses is shown on the server field and nothing is
// stored, registered or declared with it.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "features/pairing/pairing_service.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QValidator>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class PairingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY stateChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY stateChanged)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY stateChanged)
    Q_PROPERTY(bool awaitingApproval READ awaitingApproval NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool showServer READ showServer NOTIFY stateChanged)
    Q_PROPERTY(int unsent READ unsent NOTIFY stateChanged)
    Q_PROPERTY(QString unsentMessage READ unsentMessage NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString serverError READ serverError NOTIFY stateChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY stateChanged)
    Q_PROPERTY(QString serialText READ serialText NOTIFY stateChanged)
    Q_PROPERTY(QVariantList details READ details NOTIFY detailsChanged)
    Q_PROPERTY(bool claimInFlight READ claimInFlight NOTIFY stateChanged)
    Q_PROPERTY(QString pollNote READ pollNote NOTIFY stateChanged)
    Q_PROPERTY(bool hasPollNote READ hasPollNote NOTIFY stateChanged)
    // Milliseconds between two claim attempts; tests shorten it.
    Q_PROPERTY(int pollInterval READ pollInterval WRITE setPollInterval NOTIFY pollIntervalChanged)
public:
    struct State {
        QString name;
        QString code;
        QString server;
        bool awaitingApproval = false;
        bool busy = false;
        bool showServer = false;
        qint64 unsent = 0;
        std::optional<QString> error;
        // Why the typed service address cannot be used.
        std::optional<QString> serverError;
        std::optional<QString> deviceName;
        std::optional<QString> serialText;
        bool claimInFlight = false;
        std::optional<QString> pollNote;
    };

    static inline const QString emptyFieldsMessage =
        QStringLiteral("Give the till a name and type the branch code.");
    static inline const QString unreachableNote =
        QStringLiteral("Tavrilo cannot be reached right now — still trying.");
    static inline const QString refusedAddressMessage =
        QStringLiteral("This address cannot be used. Type the full address, starting with https://.");
    static inline const QString buildLabel = QStringLiteral("v1.0.48 (49)");
    static constexpr int defaultPollInterval = 5'000;
    static constexpr int longestCode = 12;

    explicit PairingController(QObject *parent = nullptr);
    ~PairingController() override;

    // Only A to Z, a to z and 0 to 9, at most `longestCode` of them.
    static QString acceptedCode(const QString &typed);

    const State &state() const { return m_state; }
    QString name() const { return m_state.name; }
    void setName(const QString &name);
    QString code() const { return m_state.code; }
    void setCode(const QString &code);
    QString server() const { return m_state.server; }
    void setServer(const QString &server);
    bool awaitingApproval() const { return m_state.awaitingApproval; }
    bool busy() const { return m_state.busy; }
    bool showServer() const { return m_state.showServer; }
    int unsent() const { return int(m_state.unsent); }
    QString unsentMessage() const;
    QString error() const { return m_state.error.value_or(QString()); }
    bool hasError() const { return m_state.error.has_value(); }
    QString serverError() const { return m_state.serverError.value_or(QString()); }
    QString deviceName() const { return m_state.deviceName.value_or(QString()); }
    QString serialText() const { return m_state.serialText.value_or(QString()); }
    // Label and value pairs about this till for the side pane of the form step; none while waiting.
    QVariantList details() const;
    bool claimInFlight() const { return m_state.claimInFlight; }
    QString pollNote() const { return m_state.pollNote.value_or(QString()); }
    bool hasPollNote() const { return m_state.pollNote.has_value(); }
    int pollInterval() const { return m_pollInterval; }
    void setPollInterval(int milliseconds);
    bool polling() const { return m_pollTimer.isActive(); }

    // The screen's controls.
    Q_INVOKABLE void registerPressed();
    Q_INVOKABLE void changeServerPressed();
    Q_INVOKABLE void startOverPressed();
    Q_INVOKABLE void waiterPressed();

signals:
    void stateChanged();
    // Only when the details themselves change: the side pane is built again on it.
    void detailsChanged();
    void pollIntervalChanged();
    // A device token has been stored, by the registration or by a claim.
    void paired();
    // The device was set up as a waiter's phone.
    void waiterDevice();

private:
    friend class TestPairingScreen;
    using Hand = void (PairingController::*)();

    QCoro::Task<> restore();
    QCoro::Task<> readDevice();
    QCoro::Task<> registerTill();
    void startPolling();
    QCoro::Task<> check();
    QCoro::Task<> startOver();
    QCoro::Task<> asWaiterDevice();
    // Sets the device up as one of another kind, named by its kind word, then tells `hand`.
    QCoro::Task<> asOtherDevice(QString kind, Hand hand);

    // The registry of this screen's generation, while it is up.
    Registry *registry() const;
    PairingService pairing() const;
    // The rooted form of the typed address when the client accepts it; otherwise it is shown as
    // refused on the server field and none is given.
    std::optional<QString> acceptedServer();
    void publish(State next);
    // Started and not awaited; a failure the screen does not show is logged.
    static void launch(QCoro::Task<> task);

    State m_state;
    QPointer<Registry> m_registry;
    QTimer m_pollTimer;
    int m_pollInterval = defaultPollInterval;
    // Moves on as a registration is sent: the start-up read of the store leaves the step to one sent
    // while it ran.
    LatestAnswer m_registrations;
};

// A code input's rule: anything but the code's characters is dropped, also from pasted text, and
// the code is cut at its longest length.
class PairingCodeValidator : public QValidator {
    Q_OBJECT
    QML_ELEMENT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
};
