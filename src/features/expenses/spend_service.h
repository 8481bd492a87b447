#pragma once

// Expenses on the service and on the till: the heads and places the record sheet offers, recording
// one (on the service, or held on the till for the sync pass when the service cannot take it now),
// the held ones as the Expenses screen lists them, the service's list and the void. The service
// lives with the registry, so an expense whose answer comes after its sheet has gone is still
// held when it has to be.

#include "core/registry.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "features/expenses/spend.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct SpendChoices {
    std::vector<SpendCategory> heads;
    std::vector<SpendPile> piles;

    bool operator==(const SpendChoices &) const = default;
};

enum class SpendRecorded { sent, held };

class SpendService {
public:
    using Json = nlohmann::ordered_json;

    // All three must outlive the service.
    SpendService(TavriloApi &api, OfflineStore &store, const TrustedClock &clock);
    SpendService(const SpendService &) = delete;
    SpendService &operator=(const SpendService &) = delete;

    // The company's heads and the places an expense may come from, asked for together, in the
    // service's order. A failure of either throws its ApiFailure. Entries that are no map, and
    // heads without a numeric id, are left out; an answer of another shape gives none.
    QCoro::Task<SpendChoices> choices();
    // Offline: the bundle's "expense_categories", and the till as the only place.
    static SpendChoices offlineChoices(const CachedMenuBundle *bundle);

    // `body` is the expense as the sheet wrote it. Online it is posted with the branch, a client
    // uuid and the time it was taken, all made before the post; when the post fails with a kind
    // the till falls back on (offline, server, unauthenticated) the expense is held with that same
    // uuid and time, so a post whose answer was lost is not recorded twice. Offline it is held at
    // once. Any other refusal throws and holds nothing; a failure to hold throws too.
    QCoro::Task<SpendRecorded> record(Json body, std::int64_t branchId, std::optional<QString> categoryName,
                                      bool online);

    // Every expense held on the till, oldest first (none are left out, however many wait); with
    // `shiftClientUuid`, only those naming that drawer.
    QCoro::Task<std::vector<Spend>> waiting(std::optional<QString> shiftClientUuid);
    // GET "expenses": the rows of the answer's "data" list that read as expenses, in its order.
    QCoro::Task<std::vector<Spend>> listed(ApiQuery query);
    // Only on the service; every failure reaches the caller.
    QCoro::Task<> voidSpend(std::int64_t id, QString reason);

    // The service's list as last read for one view (a drawer, or a day), named by the caller; kept
    // while the till runs, so that offline what the service already had is still listed.
    void keepListed(const QString &view, std::vector<Spend> rows);
    std::vector<Spend> lastListed(const QString &view) const;

    // The drawer a held expense's payload names; none for a payload that is not a JSON object or
    // has no "shift_client_uuid".
    static std::optional<QString> shiftOf(const OutboxSpend &row);

private:
    TavriloApi &m_api;
    OfflineStore &m_store;
    const TrustedClock &m_clock;
    ServiceLifetime m_lifetime{"the expense service"};
    std::map<QString, std::vector<Spend>> m_lastListed;
};

inline const Provider<SpendService> spendServiceProvider{
    "spendService", [](Registry &r) {
        return std::make_unique<SpendService>(r.read(apiProvider), r.read(offlineStoreProvider),
                                              r.read(trustedClockProvider));
    }};
