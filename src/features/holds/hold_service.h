#pragma once

// Sends an order to the kitchen without taking payment: holds a new order, places a delivery that
// is paid when it is delivered, or sends a further round of an order already open. When the
// service cannot be reached (no answer, a server failure, a refused session) the order is parked
// on this till, or the round queued, and the kitchen's tickets are built and printed here; the sync
// pass sends them up later. Any other refusal of the service reaches the caller as it came, with
// nothing kept on the till.
//
// The service keeps no state: every call reads the terminal, the drawer, the bundle and menu, the
// cashier, the clock and the printers from the registry when it runs. A call whose registry is
// torn down while it waits ends with `HoldInterrupted`.

#include "core/api_failure.h"
#include "core/date_time.h"
#include "core/registry.h"
#include "data/db/outbox_tables.h"
#include "domain/cart.h"
#include "features/holds/held_order.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

struct KitchenSlip;
struct PrintOutcome;

// The till restarted (or was reset) while an operation waited; its caller has gone with it.
class HoldInterrupted : public std::runtime_error {
public:
    HoldInterrupted() : std::runtime_error("the till restarted while an order was on its way") {}
};

class HoldService {
public:
    static inline const QString parkOfflineOffMessage = QStringLiteral(
        "This till is set not to work offline, so a table can only be parked with the internet on.");
    static inline const QString deliveryOfflineOffMessage = QStringLiteral(
        "This till is set not to work offline, so a delivery can only be placed with the internet on.");
    static inline const QString roundOfflineOffMessage = QStringLiteral(
        "This till is set not to work offline, so a table can only take another round with the internet on.");
    static inline const QString staleParkMessage =
        QStringLiteral("This till has not had a menu update in too long. Connect it to the internet before "
                       "parking a table.");
    static inline const QString staleRoundMessage =
        QStringLiteral("This till has not had a menu update in too long. Connect it to the internet first.");
    static inline const QString noRoundMessage =
        QStringLiteral("Only a table that is still open can take another round.");
    static inline const QString parkedGoneMessage =
        QStringLiteral("This table has already gone up to the server. Open it again from Open orders.");
    static inline const QString roundQueuedNote =
        QStringLiteral("Sent to the kitchen. The bill catches up when the connection is back.");
    static inline const QString unnotedNote = QStringLiteral(
        "The service has it, but this till could not note it: check Open orders before sending it again.");
    // Kitchen printing is on, but the till has no menu to build the tickets from.
    static inline const QString noMenuNote =
        QStringLiteral("Saved, but no kitchen ticket was printed: the menu is not loaded on this till.");

    // "Table 4 is already held — choose another table."
    static QString tableTakenMessage(const QString &table);

    explicit HoldService(Registry &registry) : m_registry(&registry) {}

    // The order goes up, and is parked here when it cannot, under the cart's sale UUID (a new one
    // when it has none), so an order whose answer was lost is known again when it is sent again.
    QCoro::Task<HeldOrder> holdOrder(Cart cart);
    QCoro::Task<HeldOrder> placeDelivery(Cart cart);
    // `removeApprovalToken` is a manager's approval for taking lines off the placed order; none on
    // the first try. A round the service turns away for an order another till changed throws
    // `ChangedElsewhere`, and nothing is kept here.
    QCoro::Task<HeldOrder> sendRound(Cart cart, std::optional<QString> removeApprovalToken = std::nullopt);

    // The distinct sentences of the prints that failed, in the order first met, joined by " ".
    static std::optional<QString> noteOf(const QList<PrintOutcome> &outcomes);

private:
    QCoro::Task<HeldOrder> placeNew(Cart cart, bool confirmed);
    QCoro::Task<HeldOrder> parkHere(Cart cart, std::int64_t branchId, bool confirmed, QString clientUuid);
    // How a round refused for a changed order ended once the order was read back.
    struct RoundAgain {
        // The service's answer: the order holding this round, or the round sent again; none when
        // that could not go up.
        std::optional<nlohmann::ordered_json> answer{};
        // The order's lines version as read back: a round queued now goes against it.
        std::optional<QString> version{};
        // False when the order could not be read: the round waits here against the version it was
        // made on, for the pass to read the order back.
        bool read = true;
    };
    // After a round that found its order changed: the order read back, with what this till knows of
    // it, tells whether only this till's own sends moved it (the round goes again against the new
    // version, or is there already). Another till's change throws `ChangedElsewhere` with the
    // merge, a round waiting here re-made from it. An order that cannot be read for want of the
    // service leaves the round to wait here; any other failure of the read throws `changed`.
    QCoro::Task<RoundAgain> afterAChange(ApiFailure changed, Cart cart, std::int64_t orderId,
                                         nlohmann::ordered_json payload, nlohmann::ordered_json body);
    QCoro::Task<HeldOrder> roundOffline(Cart cart, std::int64_t branchId, std::int64_t orderId,
                                        nlohmann::ordered_json payload,
                                        std::optional<QString> expectedVersion);
    QCoro::Task<HeldOrder> roundOnParkedTable(Cart cart, std::int64_t branchId);
    // What the service answered: the order remembered for the branch, its kitchen jobs printed;
    // with `kitchenFromHere`, the tickets of what that cart adds to what the kitchen has instead.
    QCoro::Task<HeldOrder> tookIt(nlohmann::ordered_json answer, std::int64_t branchId,
                                  std::optional<QString> unnoted = std::nullopt,
                                  std::optional<Cart> kitchenFromHere = std::nullopt);
    // Runs a write of this till's own records after the service took the order; its failure is
    // logged and told as the unnoted note, as the order is on the service all the same.
    static QCoro::Task<std::optional<QString>> noteHere(QCoro::Task<> writing, const char *what);
    QCoro::Task<std::optional<QString>> printServiceJobs(nlohmann::ordered_json answer);
    QCoro::Task<std::optional<QString>> printSlips(QList<KitchenSlip> slips);
    // The whole cart as "new" tickets, for an order parked here.
    QCoro::Task<std::optional<QString>> tellTheKitchen(Cart cart, QString orderNo, UtcTime now);
    // Only what the kitchen lacks, and what was taken off, for a round kept here.
    QCoro::Task<std::optional<QString>> tellTheKitchenWhatChanged(Cart cart, QString label);
    // The bundle's data when this till may work offline with it; refuses otherwise.
    nlohmann::ordered_json mayWorkOffline(const QString &offlineOffMessage, const QString &staleMessage);

    // The registry, or HoldInterrupted when it has gone.
    Registry &registry() const;
    std::int64_t branchId();

    QPointer<Registry> m_registry;
};
