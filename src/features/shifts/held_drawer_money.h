#pragma once

// Sends up what was paid out of a drawer and put in or taken out of it while the service could
// not be reached: the expenses and cash movements held on the till, one request each under the
// client uuid they were taken with, so that one sent again after a lost answer is taken once.
// The sync pass sends all of them; a drawer's close sends that drawer's first and goes up only
// once none is left, because the service totals the drawer when it closes.

#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class HeldDrawerMoney {
public:
    // How sending one held row ended.
    enum class Sent {
        // The service answered with the record; the row is deleted.
        taken,
        // Not now (a service in trouble, no session, its drawer not up yet, an answer without the
        // record): the row stays as it was and goes again.
        kept,
        // The service refused that record: the row keeps the service's words and waits for
        // somebody to send it again or drop it. A row refused before is not sent and ends so too.
        refused,
        // No service answered.
        offline,
    };

    // Both must outlive it.
    HeldDrawerMoney(TavriloApi &api, OfflineStore &store);

    QCoro::Task<Sent> sendSpend(OutboxSpend spend);
    QCoro::Task<Sent> sendCashMovement(OutboxCashMovement movement);

    // The drawer's held expenses and then its cash movements, oldest first; true when none of
    // them is left on the till. The drawer's opening must be on the service already.
    QCoro::Task<bool> sendFor(QString shiftClientUuid);
    // How many of the drawer's cash movements and expenses are still held here.
    QCoro::Task<int> heldFor(QString shiftClientUuid);

    // The drawer a held expense was paid out of, as its payload names it.
    static std::optional<QString> drawerOf(const OutboxSpend &spend);

private:
    QCoro::Task<std::vector<OutboxSpend>> spendsOf(QString shiftClientUuid);

    TavriloApi &m_api;
    OfflineStore &m_store;
    ServiceLifetime m_lifetime{"the held drawer money"};
};
