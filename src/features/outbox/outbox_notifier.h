#pragma once

// The owner of the outbox picture. It loads the picture from the store and runs sync passes: on
// demand (boot, sign-in, the outbox screen, the exit guard), when the network or the service comes back, when
// the application returns to the foreground, and 60 s after the end of the last pass while anything is
// pending (at once after a pass that sent as many sales as a pass takes, so a long backlog drains
// pass after pass). At most one pass runs: a call that meets one running returns without effect, and the
// running one re-arms the timer when it ends.
//
// A pass always ends with `syncing` false, the picture read again and the timer re-armed, even when
// it failed with an error other than a service failure; that error then reaches whoever awaited
// `sync` (a trigger that does not await logs it).

#include "core/link_monitor.h"
#include "core/registry.h"
#include "features/outbox/outbox_state.h"
#include "features/outbox/retry_timer.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class BackgroundSync;
class OfflineStore;
class SyncService;

class OutboxNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pending READ pending NOTIFY stateChanged)
    Q_PROPERTY(int needsAttention READ needsAttention NOTIFY stateChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY stateChanged)
public:
    static constexpr std::chrono::milliseconds retryAfter{60'000};
    // The sales the picture lists at first, and how many more each look further down adds.
    static constexpr std::int64_t listPage = 50;

    // What the notifier follows. A null source stands for a platform without it.
    struct Sources {
        std::unique_ptr<ConnectivitySource> connectivity{};
        std::unique_ptr<LifecycleSource> lifecycle{};
        std::unique_ptr<RetryTimer> timer = std::make_unique<QtRetryTimer>();
        // The client UUID of the parked order open in the cart now, read at each pass.
        std::function<std::optional<QString>()> parkedInCart{};
    };

    // The three must outlive the notifier. Nothing is read until `load`.
    OutboxNotifier(SyncService &sync, OfflineStore &store, BackgroundSync &background, Sources sources,
                   QObject *parent = nullptr);
    ~OutboxNotifier() override;

    const OutboxState &state() const { return m_state; }
    int pending() const { return m_state.pending(); }
    int refused() const { return m_state.refused(); }
    int needsAttention() const { return m_state.needsAttention(); }
    bool syncing() const { return m_state.syncing; }
    // Whether it follows the application's lifecycle now.
    bool followsLifecycle() const { return m_lifecycleFollowed; }
    bool isTimerArmed() const { return m_timer && m_timer->isArmed(); }

    // Starts the triggers (once, however often it is called), reads the picture, reports the
    // outbox depth to the client and arms the timer.
    QCoro::Task<> load();
    // One pass; asked while one runs, one more once that one has ended.
    QCoro::Task<> sync();
    // Puts a sale back to pending, then syncs.
    QCoro::Task<> retry(std::int64_t id);
    // Lets a refused round go up over what another till added, then syncs.
    QCoro::Task<> retryRound(std::int64_t orderId);
    // Lists the next page of older sales, when there are any.
    QCoro::Task<> listOlder();
    // Deletes the order's round; no pass.
    QCoro::Task<> dropRound(std::int64_t orderId);
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // Triggers that do not wait: a pass (or a load and then a pass, as at boot) whose error is
    // logged.
    void startSync();
    void startLoadThenSync();
    // Reads the picture again, without a pass, after another service wrote to the outbox (a sale
    // held, a round queued); an error is logged.
    void startLoad();
    // Stops the timer and every trigger; later calls do nothing.
    void dispose();

signals:
    void stateChanged();

private:
    void publish(OutboxState next);
    // Arms the timer while anything is pending: for a minute, or for the next turn of the event
    // loop when the pass that just ended was full.
    void schedule(bool atOnce = false);
    void listen();
    static QCoro::Task<> runLogged(QPointer<OutboxNotifier> self, bool loadFirst);
    // The counts, the newest `listed` sales and the rounds, as the store holds them now.
    static QCoro::Task<OutboxState> readPicture(OfflineStore &store, std::int64_t listed);
    static QCoro::Task<> loadLogged(QPointer<OutboxNotifier> self);

    SyncService &m_sync;
    OfflineStore &m_store;
    BackgroundSync &m_background;
    Sources m_sources;
    RetryTimer *m_timer;
    OutboxState m_state;
    // How many sales the picture lists: a page, and one more for each look further down.
    std::int64_t m_listed = listPage;
    bool m_listening = false;
    bool m_lifecycleFollowed = false;
    bool m_disposed = false;
    // A pass was asked for while one ran.
    bool m_passAsked = false;
};

std::unique_ptr<OutboxNotifier> buildOutboxNotifier(Registry &registry);
inline const Provider<OutboxNotifier> outboxProvider{"outbox", buildOutboxNotifier};
