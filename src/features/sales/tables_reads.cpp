/*
 * Gathers the board in two stages: parked tables from the till's store, then the service's list,
 * or the store's remembered copy when the service cannot be reached. The registry's generation is
 * checked after each wait, before the registry or store is used again.
 */
#include "features/sales/tables_reads.h"

#include "core/api_failure.h"
#include "core/bounded_json.h"
#include "core/failure_sentence.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "domain/open_orders_read.h"

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {

// A payload that no longer reads still gives a card, with nothing on it but what the row says.
Json decoded(const QString &payload) {
    // A payload that parses to an array, a string or null becomes an empty object too.
    Json value = bounded_json::parse(payload.toUtf8());
    return value.is_object() ? value : Json::object();
}

} // namespace

QCoro::Task<TablesRead> readOpenOrders(Registry &registry, std::int64_t branchId) {
    const GenerationGuard alive(registry);
    OfflineStore &store = registry.read(offlineStoreProvider);
    TablesRead read;
    auto parking = store.localHolds({.branchId = branchId});
    const std::vector<LocalHold> holds = co_await parking;
    if (!alive) co_return TablesRead{};
    for (const LocalHold &hold : holds)
        read.orders.push_back(OpenOrder::local(decoded(hold.payload), hold));

    // The failure is carried out of the handler because C++ forbids co_await inside a catch block,
    // and the offline path has to wait on the store. Failures of other types pass through to the
    // caller.
    std::optional<ApiFailure> failure;
    try {
        auto asking = open_orders::readAll(registry.read(apiProvider));
        PagedList answer = co_await asking;
        if (!alive) co_return TablesRead{};
        std::vector<Json> listed;
        // Entries that are not objects are skipped, so they reach neither the store nor the board.
        for (Json &order : answer.entries)
            if (order.is_object()) listed.push_back(std::move(order));
        if (answer.cut) read.notice = open_orders::cutNotice;
        // The store is given the list, and awaited, before the loop below moves the orders out of
        // it.
        auto remembering = store.rememberServerHolds(branchId, listed, !answer.unsettled);
        co_await remembering;
        if (!alive) co_return TablesRead{};
        for (Json &order : listed)
            read.orders.push_back(OpenOrder::server(std::move(order)));
        co_return read;
    } catch (const ApiFailure &caught) {
        failure.emplace(caught);
    }
    if (!alive) co_return TablesRead{};
    if (failure->kind != ApiFailureKind::offline) {
        // The parked tables go with the rest: the board shows the refusal alone.
        co_return TablesRead{
            .error = failureSentence(*failure, tablesUnreadableError, {.doing = "reading the open orders"})};
    }
    auto looking = store.rememberedHolds(branchId);
    std::vector<ServerHold> remembered = co_await looking;
    if (!alive) co_return TablesRead{};
    // Newest first, as the service lists them, so the board keeps its order when the link drops.
    std::ranges::stable_sort(remembered, std::ranges::greater{}, &ServerHold::orderId);
    for (const ServerHold &hold : remembered)
        read.orders.push_back(OpenOrder::remembered(decoded(hold.payload), hold.seenAt.instant()));
    // With 2 parked and 0 remembered tables the local-only notice shows; with 0 parked and 3
    // remembered, the remembered one; with none of either, the error replaces the board.
    if (read.orders.empty())
        read.error = tablesNeedInternetError;
    else
        read.notice = remembered.empty() ? tablesLocalOnlyNotice : tablesRememberedNotice;
    co_return read;
}
