#pragma once

// Cash moved in or out of a drawer: the drawer's list (the service's movements, else its last copy
// kept on the till, and the movements still waiting here), recording a new one (on the service, or
// held for the sync pass when the service cannot take it now) and changing one the service has.
// The service keeps nothing between calls.

#include "core/derived_value.h"
#include "core/registry.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/drawer_tables.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "features/cash_movements/cash_move.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// A drawer's movements; `readAt` is set only when the service's list could not be read and the
// copy kept on the till stands in: the time that copy was fetched.
struct CashMoves {
    QList<CashMove> moves;
    std::optional<UtcTime> readAt;
};

class CashMovementService {
public:
    static inline const QString notOnServiceMessage =
        QStringLiteral("This has not reached the server yet. Change it once it has.");
    static inline const QString changeUnknownMessage = QStringLiteral(
        "The service did not say whether this changed. Look at the list again before changing it once more.");

    // All three must outlive the service.
    CashMovementService(TavriloApi &api, OfflineStore &store, const TrustedClock &clock);
    CashMovementService(const CashMovementService &) = delete;
    CashMovementService &operator=(const CashMovementService &) = delete;

    // The key under which a drawer's last listing is kept on the till.
    static QString cacheKey(std::int64_t serverShiftId);

    // The service's movements in its order, then those waiting on the till that it does not list.
    // A drawer the service does not know yet lists only what waits here, asking nothing.
    QCoro::Task<CashMoves> forShift(LocalShift shift);
    // Recorded on the service when `online`; held on the till when the link is down, the service
    // cannot take it now (offline, server, unauthenticated) or answers without the movement. Any
    // other refusal throws and holds nothing.
    QCoro::Task<CashMove> record(CashDirection direction, QString note, bool online,
                                 CashMovementReason reason, std::optional<QString> recordedBy, double amount,
                                 LocalShift shift);
    // Only on the service: a movement it does not have yet fails with `notOnServiceMessage`
    // (offline), and every failure reaches the caller. A refusal naming "approval_token" asks for
    // a manager. An answer without the movement, or none read at all (lost, or not the service's),
    // is read back from the list of drawer `shiftId`
    // (the service's id): the movement there as it was to become; else it fails with
    // `changeUnknownMessage` (server).
    QCoro::Task<CashMove> edit(CashMove move, std::optional<QString> approvalToken, CashDirection direction,
                               QString note, std::int64_t reasonId, double amount, QString reasonForChange,
                               std::optional<std::int64_t> shiftId);

private:
    TavriloApi &m_api;
    OfflineStore &m_store;
    const TrustedClock &m_clock;
    ServiceLifetime m_lifetime{"the cash movement service"};
};

inline const Provider<CashMovementService> cashMovementServiceProvider{
    "cashMovementService", [](Registry &r) {
        return std::make_unique<CashMovementService>(r.read(apiProvider), r.read(offlineStoreProvider),
                                                     r.read(trustedClockProvider));
    }};

// The reasons of the bundle in use, in its order; none without a bundle.
QList<CashMovementReason> cashMovementReasonsOf(const CachedMenuBundle *bundle);
std::unique_ptr<DerivedValue<QList<CashMovementReason>>> buildCashMovementReasons(Registry &registry);
inline const Provider<DerivedValue<QList<CashMovementReason>>> cashMovementReasonsProvider{
    "cashMovementReasons", buildCashMovementReasons};

// Cash may be moved by a cashier, a branch manager or the owner while a drawer is open here.
std::unique_ptr<DerivedValue<bool>> buildMayMoveCash(Registry &registry);
inline const Provider<DerivedValue<bool>> mayMoveCashProvider{"mayMoveCash", buildMayMoveCash};
