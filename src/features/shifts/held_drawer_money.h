#pragma once

// Sends up what was paid out of a drawer and put in or taken out of it while the service could
// not be reached: the expenses and cash movements held on the till, one request each under the
// client uuid they were taken with, so that one sent again after a lost answer is taken once.
// The sync pass sends all of them; a drawer's close sends that drawer's first and goes up only
// once none is left, because the service totals the drawer when it closes.

#include "core/kept_row.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class HeldDrawerMoney {
public:
    // Both must outlive it.
    HeldDrawerMoney(TavriloApi &api, OfflineStore &store);

    // How one held expense or cash movement goes up, by its kind's rule; the sync pass sends them
    // so too. A row refused before is not sent again: it waits for somebody.
    KeptRow spendRow(const OutboxSpend &spend) const;
    KeptRow cashMovementRow(const OutboxCashMovement &movement) const;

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
