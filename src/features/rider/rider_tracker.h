#pragma once

// The controller of rider mode. It loads who the rider is and the rider's orders (from the service,
// or from the device's copy of the last answers when the service cannot be reached), puts the rider
// on and off duty and records the delivery steps. A duty change or step goes to the service at once
// when it can, and is kept on the device when the service cannot be reached; kept steps are laid
// over what the service says, so the rider always sees what they did.
//
// While on duty it follows the rider's position: every fix is kept as a ping, and every 30 seconds
// what is kept goes up, steps first in the order they happened, then pings in batches, oldest
// first. Uploads run strictly one after another. A step the service refuses stays with its
// message and holds back the later steps of the same order (or the later duty changes); a step of
// an order is first looked for on the order as the service has it, as one sent again after its
// answer was lost may be refused for being taken already.
//
// Everything it learns after a wait is dropped once it has been disposed or destroyed.

#include "core/api_failure.h"
#include "core/serial_queue.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "features/rider/rider_records.h"
#include "platform/rider_device.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class Registry;

class RiderTracker : public QObject {
    Q_OBJECT
public:
    RiderTracker(TavriloApi &api, OfflineStore &store, const TrustedClock &clock, RiderDevice &device,
                 QObject *parent = nullptr);
    // On the registry's own service client, store, clock and rider device; what it reads is kept
    // for the signed-in user alone.
    explicit RiderTracker(Registry &registry, QObject *parent = nullptr);
    ~RiderTracker() override;

    static inline const QString noProfileOffline = QStringLiteral(
        "Tavrilo cannot be reached, and this phone has not been told who you ride as yet. Try again once "
        "there is a signal.");
    static inline const QString needsLocation =
        QStringLiteral("Tavrilo needs your location to put you on duty. Allow it, then try again.");
    static inline const QString onDutyNotice = QStringLiteral("You are on duty.");
    static inline const QString offDutyNotice =
        QStringLiteral("You are off duty. Your location is no longer shared.");
    // A kept step the till cannot name a service path for.
    static inline const QString unsendable = QStringLiteral("This step cannot be sent from this phone.");
    static constexpr std::chrono::seconds tickInterval{30};
    static constexpr std::chrono::hours pingsKeptFor{48};
    static constexpr std::chrono::minutes trimInterval{10};

    const RiderState &state() const { return m_state; }
    bool alive() const { return !m_disposed; }
    bool tracking() const { return m_timer.isActive(); }
    // The cut-off of old pings runs on its own, whatever the uploads do.
    bool trimming() const { return m_trimTimer.isActive(); }
    std::optional<int> trackingSeconds() const { return m_trackingSeconds; }
    const std::optional<RiderFix> &lastFix() const { return m_lastFix; }

    QCoro::Task<> load();
    QCoro::Task<> refresh();
    QCoro::Task<> startDuty();
    QCoro::Task<> endDuty();
    QCoro::Task<> claim(RiderOrder order);
    QCoro::Task<> goOut(RiderOrder order);
    QCoro::Task<> delivered(RiderOrder order, bool savePin);
    QCoro::Task<> failed(RiderOrder order, FailureReason reason);
    bool offersToSavePin(const RiderOrder &order) const;
    void dismiss();
    QCoro::Task<> readPermission();

    // Starts an upload run after those already started; ends when that run has ended.
    QCoro::Task<> push();
    // Before a sign-out: a run, waited for no longer than `bound`. True when nothing of this
    // rider's is kept on the phone afterwards.
    QCoro::Task<bool> sendKeptWithin(std::chrono::milliseconds bound);
    // "Send again" on an order: its refused steps lose their message and go with a new run.
    QCoro::Task<> retry(RiderOrder order);
    // "Drop" on an order: its refused steps are forgotten and the order shows as the service has it.
    QCoro::Task<> drop(RiderOrder order);
    // "Send again" on the duty card: the refused duty changes go with a new run.
    QCoro::Task<> retryDuty();
    // Drops the refused duty changes that were sent again and refused again.
    QCoro::Task<> dropDuty();
    void addFix(const RiderFix &fix);
    // While held, no run sends anything (a sign-out is under way).
    void holdUploads(bool held) { m_uploadsHeld = held; }
    // At sign-out: the copies of this rider's profile and orders leave the phone.
    QCoro::Task<> forgetReads();
    // Stops tracking for good; nothing is published after it.
    void dispose();

    // The order's status after a step.
    static QString statusAfter(const QString &action);
    // "orders/<id>/dispatch/<action>" for a positive id and a step the service knows; else none.
    static std::optional<QString> stepPath(std::optional<std::int64_t> orderId, const QString &action);

    struct Overlay {
        std::optional<RiderProfile> profile;
        std::vector<RiderOrder> orders;
        std::vector<RiderOrder> waiting;
    };
    // Lays the kept steps, in their order, over the service's profile and lists.
    static Overlay overlay(std::optional<RiderProfile> profile, std::vector<RiderOrder> orders,
                           std::vector<RiderOrder> waiting, const std::vector<RiderStep> &steps);

signals:
    void stateChanged();
    // A run started by sendKeptWithin has ended.
    void keptSent();

private:
    enum class RefusedFate { sendAgain, drop };
    // The refused steps `picks` chooses are sent again (their message cleared) or dropped; then a
    // run starts.
    QCoro::Task<> settleRefused(std::function<bool(const RiderStep &)> picks, RefusedFate fate);

    struct Position {
        double lat = 0;
        double lng = 0;
    };

    void publish(RiderState next);
    void publishWith(const RiderState::Changes &changes) { publish(m_state.copyWith(changes)); }
    std::optional<Position> whereNow() const;
    QCoro::Task<> show(nlohmann::ordered_json me, nlohmann::ordered_json orders,
                       std::optional<UtcTime> readAt);
    QCoro::Task<> duty(QString action);
    QCoro::Task<> step(RiderOrder order, QString action, std::optional<FailureReason> reason, bool savePin);
    void place(const RiderOrder &order);
    void track();
    QCoro::Task<> untrack();
    void pace();
    QCoro::Task<> keepFix(RiderFix fix);
    QCoro::Task<> send();
    QCoro::Task<bool> pushSteps();
    QCoro::Task<> pushPings();
    QCoro::Task<> remark();
    QCoro::Task<> trimPings();
    QCoro::Task<> trimAndRecount();
    QCoro::Task<> tick();
    // `rider` is the rider the step was taken by; none for the rider shown.
    nlohmann::ordered_json stepBody(UtcTime at, std::optional<double> lat, std::optional<double> lng,
                                    const QString &action, std::optional<std::int64_t> reasonId,
                                    std::optional<double> pinAccuracy,
                                    std::optional<std::int64_t> rider) const;
    // The rider shown; none before a profile is known.
    std::optional<std::int64_t> riderId() const {
        return m_state.profile ? std::optional(m_state.profile->riderId) : std::nullopt;
    }
    // Starts `task` without waiting for it; a failure that is not the service's goes to the log.
    static QCoro::Task<> detached(QCoro::Task<> task);
    static QCoro::Task<> sendIfAlive(QPointer<RiderTracker> tracker);
    // The keys of the copies of the last answers, one pair per signed-in user.
    QString meKey() const;
    QString ordersKey() const;
    QCoro::Task<> pushAndSay();

    TavriloApi &m_api;
    OfflineStore &m_store;
    const TrustedClock &m_clock;
    RiderDevice &m_device;
    RiderState m_state;
    bool m_disposed = false;
    bool m_subscribed = false;
    bool m_uploadsHeld = false;
    // Who is signed in (e-mail, else name), so one rider never reads another's copies.
    QString m_signedIn;
    QTimer m_timer;
    QTimer m_trimTimer;
    std::optional<RiderFix> m_lastFix;
    std::optional<int> m_trackingSeconds;
    SerialQueue m_uploads;
    // Refused duty changes the rider has sent again: a second refusal lets the rider drop them.
    std::set<std::int64_t> m_dutyRetried;
};
