// The queues a pass sends before the sales: parked orders, kitchen rounds, dispatch events,
// expenses and cash movements. None of them stops the pass; a lost link ends only its own queue.
// As with a sale, a row is done only when the answer holds its record, and one the service refused
// for what it is waits, with the service's words, for somebody to send it again or drop it (a
// dispatch step is first looked for on its order: sent again after its answer was lost, the
// service may refuse a step it took). Each queue keeps its own rule for what a refusal is;
// expenses and cash movements go as the held drawer money sends them.

#include "data/db/unknown_outcomes.h"
#include "domain/dispatch_step.h"
#include "domain/order_lines.h"
#include "domain/order_readback.h"
#include "features/outbox/order_ledger.h"
#include "features/outbox/parked_order.h"
#include "features/outbox/sync_json.h"
#include "features/outbox/sync_service.h"

#include <QLoggingCategory>

#include <set>
#include <string>

using namespace Qt::StringLiterals;
using namespace sync_json;

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {

const QString unknownDispatchStepMessage = u"This delivery step is not one the service takes."_s;

// A parked order is marked with whatever the service answered but no link.
bool refusesAnyAnswer(const ApiFailure &) { return true; }

QCoro::Task<> queueMissingRounds(OfflineStore &store, LocalHold hold, Json order) {
    std::optional<Json> round = parkedRoundsMissing(hold, order);
    if (!round) co_return;
    const std::int64_t orderId = *wholeNumber(at(order, "id"));
    const std::optional<std::string> version = order_readback::versionOf(order);
    const std::optional<QString> expected =
        version ? std::optional(QString::fromStdString(*version)) : std::nullopt;
    // The round is this till's own until the order shows it.
    auto noting = OrderLedger(store).sent(orderId, {.items = at(order, "items"), .version = version},
                                          at(*round, "items"));
    co_await noting;
    auto queueing = store.queueRound(hold.branchId, expected, orderId, std::move(*round), hold.tableNumber);
    co_await queueing;
}

// The parked order's lines the service's order lacks go up as its round, and the parked copy goes
// only as it was when they were taken from it: a round rung on the table after the pass read it,
// or while this ran, is taken in too.
QCoro::Task<> queueRoundsAndLetGo(OfflineStore &store, QString uuid, Json order) {
    for (;;) {
        auto reading = store.localHold(uuid);
        const std::optional<LocalHold> now = co_await reading;
        if (!now) co_return;
        auto queueing = queueMissingRounds(store, *now, order);
        co_await queueing;
        auto dropping = store.dropHoldAsSent(uuid, now->payload);
        if (co_await dropping) co_return;
    }
}

QCoro::Task<> letCompletionKeyGo(OfflineStore &store, QString parkedUuid) {
    UnknownOutcomes outcomes(store);
    auto forgetting = forgetParkedCompletion(outcomes, std::move(parkedUuid));
    co_await forgetting;
}

// Whether a closed order holds every line of the round: a payment that carried them settled it.
bool paidWithTheRound(const Json &order, const Json &body) {
    const order_readback::Counts held = order_readback::countsOf(at(order, "items"));
    for (const auto &[identity, quantity] : order_readback::countsOf(at(body, "items"))) {
        const auto there = held.find(identity);
        if (quantity > 0 && (there == held.end() || there->second < quantity)) return false;
    }
    return true;
}

// A round carries no key of its own, only the version of the order's lines it was made against, and
// every line of the order as this till has it. Whatever the service refuses it for, the order read
// back tells how it stands, as the order's ledger on this till reads it: holding the round's lines,
// the round is done (sent again after its answer was lost, or paid since with it). Moved only by
// this till's own sends, the round goes again against the version the order has now. Changed by
// another till, the round is made again from the three-way merge (nothing the other till took off
// comes back, nothing it added goes) and goes against that version; it waits on the till as that.
QCoro::Task<RowRecord> roundHeldAlready(OfflineStore &store, TavriloApi &api, PendingRound round, Json body,
                                        ApiFailure failure) {
    const std::int64_t orderId = round.orderId;
    std::optional<Json> order;
    try {
        auto reading = readHeldOrder(api, orderId);
        order = co_await reading;
    } catch (const ApiFailure &reading) {
        // An order the service will not show says no more than the refusal; one that could not be
        // read now is asked about again on the next pass, the round kept as it is.
        if (refusesTheRecord(reading)) co_return RowRecord{.refusal = failure.message};
        co_return RowRecord{};
    }
    if (!orderStillOpen(*order)) {
        if (paidWithTheRound(*order, body)) co_return RowRecord{.record = std::move(order)};
        co_return RowRecord{.refusal = failure.message};
    }
    if (failure.kind != ApiFailureKind::orderChanged) {
        if (orderHoldsLines(*order, body)) co_return RowRecord{.record = std::move(order)};
        co_return RowRecord{.refusal = failure.message};
    }
    OrderLedger ledger(store);
    auto knowing = ledger.known(orderId, {.items = Json::array()});
    const order_readback::ReadBack back =
        order_readback::readBack(co_await knowing, at(body, "items"), *order);
    if (back.holdsMine) co_return RowRecord{.record = std::move(order)};
    if (!back.version) co_return RowRecord{.refusal = failure.message};
    if (back.moved == order_readback::Moved::byAnother)
        qCInfo(lcSync) << "a kitchen round of order" << orderId << "was merged with another till's change";

    // The round waits as it now goes, so a pass that cannot send it sends the same again.
    body["items"] = back.merged;
    body["expected_lines_version"] = *back.version;
    Json payload = body;
    payload.erase("expected_lines_version");
    auto dropping = store.dropRound(orderId);
    co_await dropping;
    auto queueing = store.queueRound(round.branchId, QString::fromStdString(*back.version), orderId, payload,
                                     round.tableNumber);
    co_await queueing;
    auto noting = ledger.seen(
        orderId, {.items = at(*order, "items"), .version = back.version, .sends = {{.items = back.merged}}});
    co_await noting;

    auto posting = post(api, u"orders/%1/lines"_s.arg(orderId), std::move(body));
    const Posted posted = co_await posting;
    if (posted.answer)
        co_return recordOrKept(recordOf(*posted.answer, orderId), lcSync, "a kitchen round sent again");
    // Not now: the round goes again on a later pass, and is read back again if it is refused again.
    if (!refusesTheRecord(*posted.failure)) co_return RowRecord{};
    co_return RowRecord{.refusal = posted.failure->message};
}

KeptRow parkedOrderRow(OfflineStore &store, const LocalHold &hold) {
    KeptRow row{
        .path = u"orders"_s,
        .refuses = refusesAnyAnswer,
        .markRefused = [&store, uuid = hold.clientUuid](
                           QString sentence) { return store.markHoldPushFailed(uuid, std::move(sentence)); },
        .recordIn = [](const ApiAnswer &answer) -> RowRecord {
            std::optional<Json> data = dataOf(answer);
            if (!data) return {};
            // Dropped without an id, the sales that settle it could never be linked to the order.
            if (!wholeNumber(at(*data, "id"))) return {.refusal = SyncService::noOrderMessage};
            return {.record = std::move(data)};
        },
        .whenTaken =
            {
                // Paid already when its payment reached the service before the till could note it.
                [&store, branchId = hold.branchId](const Json &order) {
                    return orderPaid(order) ? store.forgetServerHold(*wholeNumber(at(order, "id")))
                                            : store.rememberServerHold(branchId, order);
                },
                [&store, uuid = hold.clientUuid](const Json &order) {
                    return store.linkHold(uuid, *wholeNumber(at(order, "id")));
                },
                // The rounds it took here go up as a round of that order, later in this same pass.
                [&store, uuid = hold.clientUuid](const Json &order) {
                    return queueRoundsAndLetGo(store, uuid, order);
                },
                // Gone up, it is no parked order any more, and no payment goes under that key again.
                [&store, uuid = hold.clientUuid](const Json &) { return letCompletionKeyGo(store, uuid); },
            },
    };
    std::optional<Json> body = parkedOrderBody(hold);
    if (!body) {
        qCWarning(lcSync) << "a parked order's payload is not a JSON object";
        row.unsendable = SyncService::unreadableRecordMessage;
        return row;
    }
    row.body = std::move(*body);
    return row;
}

KeptRow kitchenRoundRow(OfflineStore &store, TavriloApi &api, const PendingRound &round) {
    KeptRow row{
        .path = u"orders/%1/lines"_s.arg(round.orderId),
        // A round the service turns away for what it is waits for the cashier; one turned away
        // for the session (it goes after the next sign-in), a service in trouble or an unpaired
        // till goes again by itself, and the table's sale after it.
        .refuses = refusesTheRecord,
        .markRefused = [&store, orderId = round.orderId](
                           QString sentence) { return store.markRoundFailed(orderId, std::move(sentence)); },
        .recordIn =
            [orderId = round.orderId](const ApiAnswer &answer) {
                return recordOrKept(recordOf(answer, orderId), lcSync, "a kitchen round");
            },
        .whenTaken =
            {
                // Read back paid, the order is no open one of this till's any more.
                [&store, branchId = round.branchId](const Json &order) {
                    return orderPaid(order) ? store.forgetServerHold(*wholeNumber(at(order, "id")))
                                            : store.rememberServerHold(branchId, order);
                },
                [&store, orderId = round.orderId](const Json &) { return store.dropRound(orderId); },
                // Taken, nothing of this till's on the order is of unknown outcome any more; what
                // it holds now is this till's own to a cart recalled before the round.
                [&store, orderId = round.orderId](const Json &order) {
                    return orderPaid(order) ? OrderLedger(store).settled(orderId)
                                            : OrderLedger(store).taken(orderId, order);
                },
            },
    };
    std::optional<Json> body = storedObject(round.payload);
    if (!body) {
        qCWarning(lcSync) << "a kitchen round's payload is not a JSON object";
        row.unsendable = SyncService::unreadableRecordMessage;
        return row;
    }
    if (round.expectedLinesVersion) (*body)["expected_lines_version"] = utf8(*round.expectedLinesVersion);
    row.heldAlready = [&store, &api, round, sent = *body](ApiFailure failure) {
        return roundHeldAlready(store, api, round, sent, std::move(failure));
    };
    row.body = std::move(*body);
    return row;
}

// Only for an event that names its order.
KeptRow dispatchStepRow(TavriloApi &api, OfflineStore &store, const DispatchEvent &event) {
    KeptRow row{
        .path = dispatchPath(*event.orderId, event.action).value_or(QString()),
        .refuses = refusesTheRecord,
        .markRefused =
            [&store, id = event.id](QString sentence) {
                return store.markDispatchEventFailed(id, std::move(sentence));
            },
        .recordIn =
            [orderId = *event.orderId](const ApiAnswer &answer) {
                return recordOrKept(recordOf(answer, orderId), lcSync, "a dispatch step");
            },
        .heldAlready =
            [&api, orderId = *event.orderId,
             step =
                 DispatchStep{.action = event.action, .riderId = event.riderId, .reasonId = event.reasonId}](
                ApiFailure failure) { return stepHeldAlready(api, orderId, step, std::move(failure)); },
        .whenTaken = {[&store, id = event.id](const Json &) { return store.dropDispatchEvent(id); }},
    };
    // The action goes into the request path: a row that names anything but a step of the
    // service's never goes on the wire, and holds its order's later steps back like a refusal.
    if (row.path.isEmpty()) {
        row.unsendable = unknownDispatchStepMessage;
        return row;
    }
    row.body["branch_id"] = event.branchId;
    if (event.riderId) row.body["rider_id"] = *event.riderId;
    if (event.reasonId) row.body["failed_reason_id"] = *event.reasonId;
    row.body["occurred_at"] = isoUtc(event.occurredAt);
    // The service takes a step sent again under its key once.
    if (event.clientUuid) row.body["client_uuid"] = utf8(*event.clientUuid);
    return row;
}

SyncQueue<LocalHold> parkedOrders(OfflineStore &store, std::optional<QString> parkedInCart) {
    return {
        .read = [&store] { return store.holdsToPush(); },
        // One open in the cart stays on the till this time.
        .waits = [parkedInCart](
                     const LocalHold &hold) { return parkedInCart && hold.clientUuid == *parkedInCart; },
        .drawerOf = [](const LocalHold &hold) { return hold.shiftClientUuid; },
        .rowOf = [&store](const LocalHold &hold) { return parkedOrderRow(store, hold); },
    };
}

SyncQueue<PendingRound> kitchenRounds(OfflineStore &store, TavriloApi &api) {
    return {
        .read = [&store] { return store.pendingRounds(); },
        // A refused round waits for the cashier.
        .waits = [](const PendingRound &round) { return round.pushError.has_value(); },
        .rowOf = [&store, &api](const PendingRound &round) { return kitchenRoundRow(store, api, round); },
    };
}

SyncQueue<DispatchEvent> dispatchSteps(TavriloApi &api, OfflineStore &store) {
    return {
        .read = [&store] { return store.dispatchEventsToPush(); },
        // One refused before, or of a parked order not on the service yet, holds its order's later
        // ones back.
        .waits = [](const DispatchEvent &event) { return event.pushError || !event.orderId; },
        // An order's (or a parked order's) events go up in the order they were taken.
        .inOrderOf =
            [](const DispatchEvent &event) {
                return event.orderId ? u"o"_s + QString::number(*event.orderId)
                                     : u"h"_s + event.holdUuid.value_or(QString());
            },
        .rowOf = [&api, &store](const DispatchEvent &event) { return dispatchStepRow(api, store, event); },
    };
}

SyncQueue<OutboxSpend> heldExpenses(OfflineStore &store, const HeldDrawerMoney &held) {
    return {
        .read = [&store] { return store.spendsToPush(); },
        // A refused expense waits for somebody to send it again or drop it.
        .waits = [](const OutboxSpend &spend) { return spend.pushError.has_value(); },
        // An expense paid out of a drawer opened here goes after the drawer's opening.
        .drawerOf = HeldDrawerMoney::drawerOf,
        .rowOf = [&held](const OutboxSpend &spend) { return held.spendRow(spend); },
    };
}

SyncQueue<OutboxCashMovement> heldCashMovements(OfflineStore &store, const HeldDrawerMoney &held) {
    return {
        .read = [&store] { return store.cashMovementsToPush(); },
        // A refused movement waits for somebody to send it again or drop it.
        .waits = [](const OutboxCashMovement &movement) { return movement.pushError.has_value(); },
        .drawerOf =
            [](const OutboxCashMovement &movement) { return std::optional(movement.shiftClientUuid); },
        .rowOf = [&held](const OutboxCashMovement &movement) { return held.cashMovementRow(movement); },
    };
}

} // namespace

template <class Row> QCoro::Task<> SyncService::drain(SyncQueue<Row> queue) {
    const auto alive = m_lifetime.token();
    auto reading = queue.read();
    const std::vector<Row> rows = co_await reading;
    alive.check();
    // The groups of an in-order queue whose later rows wait behind one that did not go.
    std::set<QString> heldBack;
    for (const Row &row : rows) {
        const std::optional<QString> group =
            queue.inOrderOf ? std::optional(queue.inOrderOf(row)) : std::nullopt;
        if (group && heldBack.contains(*group)) continue;
        if (queue.waits(row)) {
            if (group) heldBack.insert(*group);
            continue;
        }
        KeptRow kept = queue.rowOf(row);
        // A row that cannot go is only marked: its drawer has nothing to go before.
        if (kept.unsendable.isEmpty() && queue.drawerOf) {
            if (const std::optional<QString> drawer = queue.drawerOf(row)) {
                auto opening = openDrawer(*drawer);
                co_await opening;
                alive.check();
            }
        }
        auto sending = sendRow(m_api, std::move(kept), alive);
        const RowSent sent = co_await sending;
        alive.check();
        if (sent == RowSent::offline) co_return;
        if (group && sent != RowSent::taken) heldBack.insert(*group);
    }
}

QCoro::Task<std::optional<RowSent>> SyncService::sendRoundOf(std::int64_t orderId) {
    if (m_running) co_return std::nullopt;
    m_running = true;
    const auto alive = m_lifetime.token();
    std::optional<RowSent> sent;
    std::exception_ptr error;
    try {
        auto looking = m_store.pendingRound(orderId);
        const std::optional<PendingRound> round = co_await looking;
        alive.check();
        if (round && !kitchenRounds(m_store, m_api).waits(*round)) {
            auto sending = sendRow(m_api, kitchenRoundRow(m_store, m_api, *round), alive);
            sent = co_await sending;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.isAlive()) m_running = false;
    if (error) std::rethrow_exception(error);
    co_return sent;
}

QCoro::Task<> SyncService::sendQueues(std::optional<QString> parkedInCart) {
    const auto alive = m_lifetime.token();
    auto parked = drain(parkedOrders(m_store, std::move(parkedInCart)));
    co_await parked;
    alive.check();
    auto rounds = drain(kitchenRounds(m_store, m_api));
    co_await rounds;
    alive.check();
    auto events = drain(dispatchSteps(m_api, m_store));
    co_await events;
    alive.check();
    auto spends = drain(heldExpenses(m_store, m_held));
    co_await spends;
    alive.check();
    auto movements = drain(heldCashMovements(m_store, m_held));
    co_await movements;
    alive.check();
}
