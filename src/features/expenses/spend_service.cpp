/*
 * Talks to the service for expenses and falls back on the till's store when a new one cannot be
 * sent. Recording tries the post first when online and reaches the store only after a failure that
 * allows it, or when offline. The held rows and the service's list are both given as Spend values,
 * read from separate calls. Each coroutine takes a lifetime token at its start and checks it after
 * a wait, before it goes on.
 */
#include "features/expenses/spend_service.h"

#include "core/bounded_json.h"
#include "core/client_uuid.h"
#include "core/date_time.h"
#include "core/json_values.h"

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

std::vector<SpendCategory> headsIn(const Json &list) {
    std::vector<SpendCategory> heads;
    if (!list.is_array()) return heads;
    for (const Json &entry : list) {
        if (!entry.is_object()) continue;
        if (std::optional<SpendCategory> head = SpendCategory::fromJson(entry)) heads.push_back(*head);
    }
    return heads;
}

// Unlike a head, a map is not left out for a missing field, because SpendPile::fromJson has no
// failing case.
std::vector<SpendPile> pilesIn(const Json &list) {
    std::vector<SpendPile> piles;
    if (!list.is_array()) return piles;
    for (const Json &entry : list)
        if (entry.is_object()) piles.push_back(SpendPile::fromJson(entry));
    return piles;
}

// Takes only a JSON string: a number or null under the key gives none and is not converted to
// text.
std::optional<QString> textAt(const Json &body, const char *key) {
    const Json &value = json_values::at(body, key);
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get_ref<const std::string &>());
}

} // namespace

SpendService::SpendService(TavriloApi &api, OfflineStore &store, const TrustedClock &clock)
    : m_api(api), m_store(store), m_clock(clock) {}

QCoro::Task<SpendChoices> SpendService::choices() {
    const auto alive = m_lifetime.token();
    // Both go out before either is awaited.
    auto askingHeads = m_api.get(u"expense-categories"_s);
    auto askingOptions = m_api.get(u"expenses/options"_s);
    const Json heads = co_await askingHeads;
    alive.check();
    const Json options = co_await askingOptions;
    alive.check();
    co_return SpendChoices{
        headsIn(json_values::at(heads, "data")),
        pilesIn(json_values::at(json_values::at(options, "data"), "paid_from")),
    };
}

SpendChoices SpendService::offlineChoices(const CachedMenuBundle *bundle) {
    SpendChoices choices;
    if (bundle) choices.heads = headsIn(json_values::at(bundle->data, "expense_categories"));
    choices.piles.push_back(SpendPile{u"till"_s, Spend::tillLabel});
    return choices;
}

QCoro::Task<SpendRecorded> SpendService::record(Json body, std::int64_t branchId,
                                                std::optional<QString> categoryName, bool online) {
    const auto alive = m_lifetime.token();
    const QString uuid = newUuid();
    const UtcTime rungAt = m_clock.now();

    if (online) {
        // The post gets a copy, because body must stay as the sheet wrote it in case the expense
        // has to be held below.
        Json sent = body;
        sent["branch_id"] = branchId;
        sent["client_uuid"] = uuid.toStdString();
        sent["rung_at"] = toIsoUtcText(rungAt).toStdString();
        try {
            auto posting = m_api.postObject(u"expenses"_s, std::move(sent));
            co_await posting;
            alive.check();
            co_return SpendRecorded::sent;
        } catch (const ApiFailure &failure) {
            // Failures that allow holding leave the handler here and go on to the store code. The
            // holding cannot be done in the handler itself, since C++ does not allow co_await
            // inside a catch block.
            if (!failure.mayFallBackOffline()) throw;
        }
        // A post that threw skipped the check after its co_await, so the token is checked here
        // before the store is used.
        alive.check();
    }

    // Amount and payee are read into locals first: body is moved in the holdSpend call, and the
    // order in which arguments are evaluated is not fixed.
    const double amount = json_values::money(json_values::at(body, "amount"));
    const std::optional<QString> payee = textAt(body, "payee");
    auto holding =
        m_store.holdSpend(amount, branchId, std::move(categoryName), uuid, payee, std::move(body), rungAt);
    co_await holding;
    alive.check();
    co_return SpendRecorded::held;
}

std::optional<QString> SpendService::shiftOf(const OutboxSpend &row) {
    const Json payload = bounded_json::parse(row.payload.toStdString());
    if (!payload.is_object()) return std::nullopt;
    return textAt(payload, "shift_client_uuid");
}

QCoro::Task<std::vector<Spend>> SpendService::waiting(std::optional<QString> shiftClientUuid) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.heldSpends();
    const std::vector<OutboxSpend> rows = co_await reading;
    alive.check();
    std::vector<Spend> spends;
    // Without a drawer given, each row passes. With one given, a row whose payload names no drawer
    // compares as none against a value and is left out.
    for (const OutboxSpend &row : rows)
        if (!shiftClientUuid || shiftOf(row) == shiftClientUuid) spends.push_back(WaitingSpend::of(row));
    co_return spends;
}

QCoro::Task<std::vector<Spend>> SpendService::listed(ApiQuery query) {
    const auto alive = m_lifetime.token();
    auto asking = m_api.get(u"expenses"_s, std::move(query));
    const Json answer = co_await asking;
    alive.check();
    std::vector<Spend> spends;
    const Json &data = json_values::at(answer, "data");
    if (!data.is_array()) co_return spends;
    for (const Json &row : data) {
        if (!row.is_object()) continue;
        if (std::optional<Spend> spend = Spend::fromJson(row)) spends.push_back(std::move(*spend));
    }
    co_return spends;
}

QCoro::Task<> SpendService::voidSpend(std::int64_t id, QString reason) {
    const auto alive = m_lifetime.token();
    // For id 12 this posts to "expenses/12/void".
    auto posting = m_api.post(u"expenses/%1/void"_s.arg(id), Json{{"reason", reason.toStdString()}});
    co_await posting;
    alive.check();
}

// Replaces what was kept for the view; rows of an earlier read are not merged in.
void SpendService::keepListed(const QString &view, std::vector<Spend> rows) {
    m_lastListed[view] = std::move(rows);
}

std::vector<Spend> SpendService::lastListed(const QString &view) const {
    // An unknown view gives an empty list, which the caller cannot tell from a view that was kept
    // empty.
    const auto found = m_lastListed.find(view);
    return found == m_lastListed.end() ? std::vector<Spend>() : found->second;
}
