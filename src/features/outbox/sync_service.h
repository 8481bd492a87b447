#pragma once

// Sends up what the till keeps for the service: parked orders, kitchen rounds, dispatch events,
// expenses, cash movements and then the outbox sales, in that order, one request at a time. One
// call of `run` is one pass. It is the only code that settles an outbox sale as synced,
// discrepancy or rejected.
//
// A sale the service refused for what it is (a 4xx about that sale, an order changed elsewhere)
// is marked rejected with the service's message and the pass goes on. One that could not go up for
// now (no link, no session, an unpaired till, its drawer not up yet, a service in trouble) stays
// "pending" (one more attempt) and stops the pass; the other queues never stop it. A stored sale
// that cannot be read is marked rejected too, so one bad row never holds the sales behind it back.

#include "core/device_clock.h"
#include "core/posted_record.h"
#include "core/registry.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "data/db/unknown_outcomes.h"
#include "features/outbox/sync_queue.h"
#include "features/outbox/sync_report.h"
#include "features/shifts/held_drawer_money.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>

class ShiftService;

class SyncService {
public:
    using Json = nlohmann::ordered_json;

    static constexpr int maxSalesPerPass = 50;

    static inline const QString noOrderMessage = QStringLiteral("The server answered without an order.");
    // The service answered a sale with its order still unpaid.
    static inline const QString notPaidMessage =
        QStringLiteral("The server answered with the order still unpaid; the payment goes again.");
    // "Another till changed this order before this payment went up, so it was not sent. This till
    // charged: 2 × Margherita. The order holds: 2 × Margherita, 1 × Cola. A manager checks it."
    static QString changedOrderMessage(const Json &charged, const Json &order);
    static inline const QString unreadableSaleMessage =
        QStringLiteral("This sale could not be read on this till.");
    // A sale stopped by an error that is neither the service's nor one of the till's own sentences.
    static inline const QString stoppedSaleMessage = QStringLiteral("An unexpected error stopped this sale.");
    static inline const QString unreadableRecordMessage = posted_record::unreadableRecordMessage();
    static inline const QString drawerReason =
        QStringLiteral("Waiting for this drawer's opening to reach Tavrilo — they go up by themselves.");
    static inline const QString signInReason = QStringLiteral(
        "These are waiting for somebody to sign in. Sign out and sign in again — they go up by themselves.");
    static inline const QString connectionReason = QStringLiteral("The connection went away.");

    // All three must outlive the service.
    SyncService(TavriloApi &api, OfflineStore &store, const DeviceClock &clock);
    ~SyncService();
    SyncService(const SyncService &) = delete;
    SyncService &operator=(const SyncService &) = delete;

    // One pass. `parkedInCart` names a parked order open in the cart, which stays on the till this
    // time. A call while a pass runs answers an empty report at once and touches nothing. An error
    // other than a service failure ends the pass and reaches the caller.
    QCoro::Task<SyncReport> run(std::optional<QString> parkedInCart = std::nullopt);
    // Gives the client the store's pending count, which it sends as "X-Pending-Sync"; answers it.
    QCoro::Task<std::int64_t> reportDepth();
    bool isRunning() const { return m_running; }
    // Sends the round of order `orderId` waiting here, as a pass sends it, ahead of a payment that
    // carries its lines: the kitchen has it already, and the service would tell the kitchen again
    // whatever the payment brings it. How the send went, as in a pass; none when no round was sent
    // (none waits, it waits for the cashier, or a pass runs, which sends it itself).
    QCoro::Task<std::optional<RowSent>> sendRoundOf(std::int64_t orderId);

private:
    QCoro::Task<SyncReport> pass(std::optional<QString> parkedInCart);
    // Parked orders, kitchen rounds, dispatch events, expenses and cash movements, in that order.
    QCoro::Task<> sendQueues(std::optional<QString> parkedInCart);
    // One queue's rows, as its table says; a lost link ends only this queue.
    template <class Row> QCoro::Task<> drain(SyncQueue<Row> queue);
    // `waiting`: the unsent records counted at the pass's start, less the sales it has settled.
    QCoro::Task<UploadResult> upload(OutboxOrder row, std::int64_t waiting);
    QCoro::Task<UploadResult> send(const OutboxOrder &row, Json payload, std::int64_t waiting);
    QCoro::Task<UploadResult> settle(const OutboxOrder &row, Json data);
    // Sends the drawer's opening in its turn when it has not gone up; how that went does not
    // matter to the row that names the drawer. Once a drawer's opening or close has not gone, no
    // other goes on this pass: a younger drawer opened on the service ahead of an older one would
    // keep the older one from ever opening or closing there.
    QCoro::Task<> openDrawer(QString shiftClientUuid);
    ShiftService &drawers();
    void setPendingSync(std::int64_t count);

    TavriloApi &m_api;
    OfflineStore &m_store;
    const DeviceClock &m_clock;
    bool m_running = false;
    bool m_drawersHeldBack = false;
    std::unique_ptr<ShiftService> m_drawers;
    HeldDrawerMoney m_held{m_api, m_store};
    UnknownOutcomes m_outcomes{m_store};
    ServiceLifetime m_lifetime{"the sync service"};
};

inline const Provider<SyncService> syncServiceProvider{
    "syncService", [](Registry &r) {
        return std::make_unique<SyncService>(r.read(apiProvider), r.read(offlineStoreProvider),
                                             r.read(deviceClockProvider));
    }};
