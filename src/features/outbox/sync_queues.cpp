// The queues a pass sends before the sales: parked orders, kitchen rounds, dispatch events,
// expenses and cash movements. None of them stops the pass; a lost link ends only its own queue.
// As with a sale, a row is done only when the answer holds its record, and one the service refused
// for what it is waits, with the service's words, for somebody to send it again or drop it.

#include "features/outbox/sync_json.h"
#include "features/outbox/sync_service.h"

#include <QLoggingCategory>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

using namespace Qt::StringLiterals;
using namespace sync_json;

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {

const QString unknownDispatchStepMessage = u"This delivery step is not one the service takes."_s;

// A 2xx that does not hold the record it answers: the row stays for a later pass.
bool answeredWithout(const std::optional<Json> &record, const char *what) {
    if (record) return false;
    qCWarning(lcSync) << "the service took" << what << "without answering with it; it goes again";
    return true;
}

bool isDispatchStep(const QString &action) {
    static const QString steps[] = {u"assign"_s, u"unassign"_s, u"out"_s, u"delivered"_s, u"failed"_s};
    return std::ranges::find(steps, action) != std::end(steps);
}

} // namespace

QCoro::Task<> SyncService::pushParkedTables(std::optional<QString> parkedInCart) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.holdsToPush();
    const std::vector<LocalHold> holds = co_await reading;
    alive.check();
    for (const LocalHold &hold : holds) {
        if (parkedInCart && hold.clientUuid == *parkedInCart) continue;
        const std::optional<Json> payload = storedObject(hold.payload);
        if (!payload) {
            qCWarning(lcSync) << "a parked order's payload is not a JSON object";
            auto failing = m_store.markHoldPushFailed(hold.clientUuid, unreadableRecordMessage);
            co_await failing;
            alive.check();
            continue;
        }
        const Json &status = at(*payload, "status");
        const bool confirmed = status.is_string() && status.get_ref<const std::string &>() == "confirmed";

        if (hold.shiftClientUuid) {
            auto opening = openDrawer(*hold.shiftClientUuid);
            co_await opening;
            alive.check();
        }

        Json body = Json::object();
        body["branch_id"] = hold.branchId;
        for (const auto &[key, value] : payload->items())
            body[key] = value;
        if (!confirmed) body["hold"] = true;
        body["client_uuid"] = utf8(hold.clientUuid);
        body["rung_at"] = isoUtc(hold.heldAt);
        if (hold.shiftClientUuid) body["shift_client_uuid"] = utf8(*hold.shiftClientUuid);

        auto posting = post(m_api, u"orders"_s, std::move(body));
        const Posted posted = co_await posting;
        alive.check();
        if (posted.failure) {
            if (posted.failure->kind == ApiFailureKind::offline) co_return;
            auto failing = m_store.markHoldPushFailed(hold.clientUuid, posted.failure->message);
            co_await failing;
            alive.check();
            continue;
        }
        const std::optional<Json> data = dataOf(*posted.answer);
        if (!data) continue;
        const std::optional<std::int64_t> orderId = wholeNumber(at(*data, "id"));
        if (!orderId) {
            // Dropped without an id, the sales that settle it could never be linked to the order.
            auto failing = m_store.markHoldPushFailed(hold.clientUuid, noOrderMessage);
            co_await failing;
            alive.check();
            continue;
        }
        auto remembering = m_store.rememberServerHold(hold.branchId, *data);
        co_await remembering;
        alive.check();
        auto linking = m_store.linkHold(hold.clientUuid, *orderId);
        co_await linking;
        alive.check();
        auto dropping = m_store.dropHold(hold.clientUuid);
        co_await dropping;
        alive.check();
    }
}

QCoro::Task<> SyncService::pushRounds() {
    const auto alive = m_lifetime.token();
    auto reading = m_store.pendingRounds();
    const std::vector<PendingRound> rounds = co_await reading;
    alive.check();
    for (const PendingRound &round : rounds) {
        // A refused round waits for the cashier.
        if (round.pushError) continue;
        std::optional<Json> body = storedObject(round.payload);
        if (!body) {
            qCWarning(lcSync) << "a kitchen round's payload is not a JSON object";
            auto failing = m_store.markRoundFailed(round.orderId, unreadableRecordMessage);
            co_await failing;
            alive.check();
            continue;
        }
        if (round.expectedLinesVersion) (*body)["expected_lines_version"] = utf8(*round.expectedLinesVersion);

        auto posting = post(m_api, u"orders/%1/lines"_s.arg(round.orderId), std::move(*body));
        const Posted posted = co_await posting;
        alive.check();
        if (posted.failure) {
            if (posted.failure->kind == ApiFailureKind::offline) co_return;
            if (posted.failure->kind == ApiFailureKind::server) continue;
            auto failing = m_store.markRoundFailed(round.orderId, posted.failure->message);
            co_await failing;
            alive.check();
            continue;
        }
        const std::optional<Json> data = recordOf(*posted.answer, round.orderId);
        if (answeredWithout(data, "a kitchen round")) continue;
        auto remembering = m_store.rememberServerHold(round.branchId, *data);
        co_await remembering;
        alive.check();
        auto dropping = m_store.dropRound(round.orderId);
        co_await dropping;
        alive.check();
    }
}

QCoro::Task<> SyncService::pushDispatchEvents() {
    const auto alive = m_lifetime.token();
    auto reading = m_store.dispatchEventsToPush();
    const std::vector<DispatchEvent> events = co_await reading;
    alive.check();
    // An order's (or a parked order's) events go up in the order they happened: once one of them
    // cannot go, the later ones wait behind it.
    std::set<QString> blocked;
    for (const DispatchEvent &event : events) {
        const QString key = event.orderId ? u"o"_s + QString::number(*event.orderId)
                                          : u"h"_s + event.holdUuid.value_or(QString());
        if (blocked.contains(key)) continue;
        if (event.pushError || !event.orderId) {
            blocked.insert(key);
            continue;
        }
        // The action goes into the request path: a row that names anything but a step of the
        // service's never goes on the wire, and holds its order's later steps back like a refusal.
        if (!isDispatchStep(event.action)) {
            blocked.insert(key);
            auto failing = m_store.markDispatchEventFailed(event.id, unknownDispatchStepMessage);
            co_await failing;
            alive.check();
            continue;
        }
        Json body = Json::object();
        body["branch_id"] = event.branchId;
        if (event.riderId) body["rider_id"] = *event.riderId;
        if (event.reasonId) body["failed_reason_id"] = *event.reasonId;
        body["occurred_at"] = isoUtc(event.occurredAt);

        auto posting =
            post(m_api, u"orders/%1/dispatch/%2"_s.arg(*event.orderId).arg(event.action), std::move(body));
        const Posted posted = co_await posting;
        alive.check();
        if (posted.failure) {
            if (posted.failure->kind == ApiFailureKind::offline) co_return;
            blocked.insert(key);
            if (!refusesTheRecord(*posted.failure)) continue;
            auto failing = m_store.markDispatchEventFailed(event.id, posted.failure->message);
            co_await failing;
            alive.check();
            continue;
        }
        if (answeredWithout(recordOf(*posted.answer, *event.orderId), "a dispatch step")) {
            blocked.insert(key);
            continue;
        }
        auto dropping = m_store.dropDispatchEvent(event.id);
        co_await dropping;
        alive.check();
    }
}

QCoro::Task<> SyncService::pushSpends() {
    const auto alive = m_lifetime.token();
    auto reading = m_store.spendsToPush();
    const std::vector<OutboxSpend> spends = co_await reading;
    alive.check();
    for (const OutboxSpend &spend : spends) {
        // A refused expense waits for somebody to send it again or drop it.
        if (spend.pushError) continue;
        // An expense paid out of a drawer opened here goes after the drawer's opening.
        if (const std::optional<QString> drawer = HeldDrawerMoney::drawerOf(spend)) {
            auto opening = openDrawer(*drawer);
            co_await opening;
            alive.check();
        }
        auto sending = m_held.sendSpend(spend);
        const HeldDrawerMoney::Sent sent = co_await sending;
        alive.check();
        if (sent == HeldDrawerMoney::Sent::offline) co_return;
    }
}

QCoro::Task<> SyncService::pushCashMovements() {
    const auto alive = m_lifetime.token();
    auto reading = m_store.cashMovementsToPush();
    const std::vector<OutboxCashMovement> movements = co_await reading;
    alive.check();
    for (const OutboxCashMovement &movement : movements) {
        // A refused movement waits for somebody to send it again or drop it.
        if (movement.pushError) continue;
        auto opening = openDrawer(movement.shiftClientUuid);
        co_await opening;
        alive.check();
        auto sending = m_held.sendCashMovement(movement);
        const HeldDrawerMoney::Sent sent = co_await sending;
        alive.check();
        if (sent == HeldDrawerMoney::Sent::offline) co_return;
    }
}
