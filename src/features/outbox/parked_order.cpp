/*
 * Builds the request for a parked order from its stored payload and the hold's own fields, and
 * works out the round still owed when the service's answer lacks some of its lines. It also keeps
 * the key of the order's completion in UnknownOutcomes, where finding, keeping and forgetting meet
 * on one name derived from the order key.
 */
#include "features/outbox/parked_order.h"

#include "core/client_uuid.h"
#include "data/db/unknown_outcomes.h"
#include "domain/order_lines.h"
#include "features/outbox/sync_json.h"

using namespace sync_json;
using namespace Qt::StringLiterals;

namespace {

std::optional<Json> parkedPayload(const LocalHold &hold) { return storedObject(hold.payload); }

bool isConfirmed(const Json &payload) {
    const Json &status = at(payload, "status");
    return status.is_string() && status.get_ref<const std::string &>() == "confirmed";
}

// The prefix keeps this entry apart from one stored under the bare order key.
QString completionOf(const QString &orderKey) { return u"parked_completion:"_s + orderKey; }

} // namespace

std::optional<Json> parkedOrderBody(const LocalHold &hold) {
    const std::optional<Json> payload = parkedPayload(hold);
    if (!payload) return std::nullopt;
    Json body = Json::object();
    body["branch_id"] = hold.branchId;
    // Copied before the fields below, so the hold's key and times replace any the payload carries;
    // a branch_id in the payload, though, replaces the one set above.
    for (const auto &[key, value] : payload->items())
        body[key] = value;
    if (!isConfirmed(*payload)) body["hold"] = true;
    body["client_uuid"] = utf8(hold.clientUuid);
    body["rung_at"] = isoUtc(hold.heldAt);
    if (hold.shiftClientUuid) body["shift_client_uuid"] = utf8(*hold.shiftClientUuid);
    return body;
}

std::optional<Json> parkedRoundsMissing(const LocalHold &hold, const Json &order) {
    std::optional<Json> payload = parkedPayload(hold);
    // An answer that lists no lines says nothing of them.
    if (!payload || !orderStillOpen(order) || !at(order, "items").is_array() ||
        orderHoldsLines(order, *payload))
        return std::nullopt;
    // A round says what the order holds, not how it was placed.
    payload->erase("status");
    return payload;
}

QCoro::Task<std::optional<QString>> keptCompletionKey(UnknownOutcomes &outcomes, QString orderKey) {
    auto finding = outcomes.find(completionOf(orderKey));
    const std::optional<UnknownOutcomes::Write> kept = co_await finding;
    co_return kept ? std::optional(kept->clientUuid) : std::nullopt;
}

QCoro::Task<QString> parkedCompletionKey(UnknownOutcomes &outcomes, QString orderKey) {
    auto finding = keptCompletionKey(outcomes, orderKey);
    if (const std::optional<QString> kept = co_await finding) co_return *kept;
    // Only the key matters to a later attempt, so the body is left an empty object.
    const UnknownOutcomes::Write made{.clientUuid = newUuid(), .body = Json::object()};
    auto keeping = outcomes.keep(completionOf(orderKey), made);
    // Waited for before the key is returned: if keeping it fails, the error leaves here and the
    // caller gets no key to send under.
    co_await keeping;
    co_return made.clientUuid;
}

QCoro::Task<> forgetParkedCompletion(UnknownOutcomes &outcomes, QString orderKey) {
    auto forgetting = outcomes.forget(completionOf(orderKey));
    co_await forgetting;
}
