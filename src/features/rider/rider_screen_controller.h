#pragma once

// The rider screen's logic: it owns the rider tracker for as long as the screen is shown, turns the
// tracker's state into what the duty card, the notices and the order cards say, and runs the
// flows behind the controls (the questions before ending duty, signing out and saving a pin, the
// reasons a delivery failed, calling and navigating). It asks its view to show a question or the
// reasons sheet through signals; the view answers through the invokables.

#include "features/rider/rider_records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class LinkMonitor;
class Registry;
class RiderDevice;
class RiderTracker;

// One order as a card or a done row shows it.
QVariantMap riderCardOf(const RiderOrder &order, bool mayClaim);

class RiderScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(QString signalNotice READ signalNotice NOTIFY stateChanged)
    Q_PROPERTY(bool onDuty READ onDuty NOTIFY stateChanged)
    Q_PROPERTY(QString dutyHeading READ dutyHeading NOTIFY stateChanged)
    Q_PROPERTY(QString dutyStatus READ dutyStatus NOTIFY stateChanged)
    Q_PROPERTY(QString waitingLine READ waitingLine NOTIFY stateChanged)
    Q_PROPERTY(bool locationOff READ locationOff NOTIFY stateChanged)
    Q_PROPERTY(QString dutyError READ dutyError NOTIFY stateChanged)
    Q_PROPERTY(bool dutyMayDrop READ dutyMayDrop NOTIFY stateChanged)
    Q_PROPERTY(QVariantList activeOrders READ activeOrders NOTIFY stateChanged)
    Q_PROPERTY(QVariantList waitingOrders READ waitingOrders NOTIFY stateChanged)
    Q_PROPERTY(QVariantList finishedOrders READ finishedOrders NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
public:
    static inline const QString notSetUp = QStringLiteral("This phone could not be set up for deliveries.");
    static inline const QString keptOnPhone = QStringLiteral(
        "Some of what you marked could not go up yet. It is kept on this phone and goes up the next time "
        "you sign in here with a signal.");
    static inline const QString signOutUnfinished =
        QStringLiteral("Signing out could not finish on this phone. Try again.");
    // How long a sign-out waits for what is kept to go up.
    static constexpr std::chrono::seconds keptSendBound{20};

    // On the registry of the current generation.
    explicit RiderScreenController(QObject *parent = nullptr);
    explicit RiderScreenController(Registry &registry, QObject *parent = nullptr);
    ~RiderScreenController() override;

    RiderTracker &tracker() { return *m_tracker; }
    const RiderState &state() const;

    QString title() const;
    bool hasProfile() const;
    bool loading() const;
    bool busy() const;
    QString loadError() const;
    QString error() const;
    QString notice() const;
    QString signalNotice() const;
    bool onDuty() const;
    QString dutyHeading() const;
    QString dutyStatus() const;
    QString waitingLine() const;
    bool locationOff() const;
    QString dutyError() const;
    bool dutyMayDrop() const;
    QVariantList activeOrders() const;
    QVariantList waitingOrders() const;
    QVariantList finishedOrders() const;
    QString emptyText() const;

    // Once the screen is up.
    Q_INVOKABLE void load();
    Q_INVOKABLE void startDuty();
    Q_INVOKABLE void requestEndDuty();
    Q_INVOKABLE void requestSignOut();
    // The order actions take a card's "id" text and a reason's "id" text (a number would not hold
    // every id); one that names no order or reason does nothing.
    Q_INVOKABLE void claim(const QString &orderId);
    Q_INVOKABLE void goOut(const QString &orderId);
    Q_INVOKABLE void requestDelivered(const QString &orderId);
    Q_INVOKABLE void requestFailed(const QString &orderId);
    Q_INVOKABLE void chooseReason(const QString &orderId, const QString &reasonId);
    Q_INVOKABLE void retry(const QString &orderId);
    // Forgets the order's refused steps.
    Q_INVOKABLE void drop(const QString &orderId);
    Q_INVOKABLE void retryDuty();
    Q_INVOKABLE void dropDuty();
    Q_INVOKABLE void call(const QString &orderId);
    Q_INVOKABLE void navigate(const QString &orderId);
    Q_INVOKABLE void openSettings();
    // Pull to refresh: what is kept goes up, then the lists load again.
    Q_INVOKABLE void pullToRefresh();
    // The answer to a question the screen was asked to show (`questionAsked`).
    Q_INVOKABLE void answer(const QString &question, bool yes);

signals:
    void stateChanged();
    // Show a question: `question` names it for `answer`; `no` and `yes` are its two buttons.
    void questionAsked(const QString &question, const QString &title, const QString &text, const QString &no,
                       const QString &yes);
    // Show the failure reasons for the order: {id, name} in the profile's order.
    void reasonsAsked(const QString &orderId, const QString &title, const QVariantList &reasons);
    // The rider is signed out; the boot screen takes over.
    void signedOut();

private:
    std::optional<RiderOrder> orderById(qint64 orderId) const;
    std::optional<RiderOrder> orderById(const QString &orderId) const;
    void snack(const QString &message);
    // `anyway`: the rider chose to sign out with steps still kept.
    QCoro::Task<> signOut(bool endDutyFirst, bool anyway);
    QCoro::Task<> dial(QString phone);
    QCoro::Task<> openMap(QString address, std::optional<GeoPoint> drop);
    QCoro::Task<> foreground();
    QCoro::Task<> pullAndRefresh();

    QPointer<Registry> m_registry;
    std::unique_ptr<RiderTracker> m_tracker;
    RiderDevice *m_device = nullptr;
    LinkMonitor *m_link = nullptr;
    // The order a question or the reasons sheet is about.
    qint64 m_askedFor = 0;
    bool m_signingOut = false;
};
