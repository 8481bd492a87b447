// Records queued while the service was out of reach, besides sales: spends, cash ins and outs,
// dispatch board actions, rider steps and rider location samples.

#include "data/db/offline_store.h"

#include "core/client_uuid.h"
#include "data/db/offline_store_jobs.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace offline_store_detail;

namespace {
// Each statement binds at most this many ids: SQLite 3.15 refuses more than 999 variables.
constexpr std::size_t idsPerStatement = 500;

// The most rows spendsToPush and cashMovementsToPush return in one call. Both list the oldest
// first, so a 51st row is reached only once earlier ones have been dropped. Dispatch events and
// rider steps are read without such a limit.
constexpr std::int64_t pushBatch = 50;
} // namespace

// ---- spends -------------------------------------------------------------------------------------

QCoro::Task<std::int64_t> OfflineStore::holdSpend(double amount, std::int64_t branchId,
                                                  std::optional<QString> categoryName, QString clientUuid,
                                                  std::optional<QString> payee, Json payload,
                                                  StoredDateTime rungAt) {
    // The arguments are copied because the job may run after this call has returned. The scope and
    // the time are taken at the call, so the spend belongs to the company it was entered for even
    // if the job has to wait.
    return m_db.run([=, scope = m_scope, now = now()](SqlSession &s) {
        // Two times are stored: rungAt, given by the caller and used to sort the lists, and the
        // moment the spend was kept on this device.
        auto spend = OutboxSpendsCompanion::insert(clientUuid, branchId, rungAt, jsonText(payload), amount,
                                                   LocalTime::fromUtc(now));
        spend.companyId = scope;
        spend.categoryName = categoryName;
        spend.payee = payee;
        return s.insert(spend);
    });
}

// Spends with a push error are included, so the caller decides from the error whether to send them
// again. Equal times fall back to the order of storing.
QCoro::Task<std::vector<OutboxSpend>> OfflineStore::spendsToPush() {
    return m_db.select<OutboxSpendsTable>({.where = mine(&OutboxSpend::companyId),
                                           .orderBy = {ascending(&OutboxSpend::rungAt), storedFirst()},
                                           .limit = pushBatch});
}

// The same rows in the same order as spendsToPush, but without the batch limit.
QCoro::Task<std::vector<OutboxSpend>> OfflineStore::heldSpends() {
    return m_db.select<OutboxSpendsTable>({.where = mine(&OutboxSpend::companyId),
                                           .orderBy = {ascending(&OutboxSpend::rungAt), storedFirst()}});
}

// Only the error is recorded. The spend stays queued and counted until dropSpend removes it.
QCoro::Task<> OfflineStore::markSpendPushFailed(QString clientUuid, QString error) {
    return updateRows(m_db, equals(&OutboxSpend::clientUuid, clientUuid),
                      OutboxSpendsCompanion{.pushError = error});
}

// Clears the error and nothing else; the payload and the place in the queue stay as they were.
QCoro::Task<> OfflineStore::retrySpend(QString clientUuid) {
    return updateRows(m_db, equals(&OutboxSpend::clientUuid, clientUuid),
                      OutboxSpendsCompanion{.pushError = std::nullopt});
}

QCoro::Task<> OfflineStore::dropSpend(QString clientUuid) {
    return removeRows<OutboxSpendsTable>(m_db, equals(&OutboxSpend::clientUuid, clientUuid));
}

// Counts spends with a push error too, and is not held to the batch limit, so it can be higher
// than the number of rows spendsToPush returns.
QCoro::Task<std::int64_t> OfflineStore::pendingSpendCount() {
    return m_db.count<OutboxSpendsTable>(mine(&OutboxSpend::companyId));
}

// ---- cash ins and outs --------------------------------------------------------------------------

QCoro::Task<std::int64_t> OfflineStore::holdCashMovement(double amount, std::int64_t branchId,
                                                         QString clientUuid, QString direction,
                                                         std::optional<QString> note, std::int64_t reasonId,
                                                         QString reasonName,
                                                         std::optional<QString> recordedBy,
                                                         StoredDateTime rungAt, QString shiftClientUuid) {
    // The movement names its drawer by client uuid, which exists on the till before the service
    // has given the drawer an id. The name of the reason is stored beside its id, so the row can
    // be shown without looking the reason up.
    return m_db.run([=, scope = m_scope, now = now()](SqlSession &s) {
        auto move =
            OutboxCashMovementsCompanion::insert(clientUuid, branchId, shiftClientUuid, direction, amount,
                                                 reasonId, reasonName, rungAt, LocalTime::fromUtc(now));
        move.companyId = scope;
        move.note = note;
        move.recordedBy = recordedBy;
        return s.insert(move);
    });
}

// Movements with a push error are listed with the rest, the oldest first and at most one batch at
// a time.
QCoro::Task<std::vector<OutboxCashMovement>> OfflineStore::cashMovementsToPush() {
    return m_db.select<OutboxCashMovementsTable>(
        {.where = mine(&OutboxCashMovement::companyId),
         .orderBy = {ascending(&OutboxCashMovement::rungAt), storedFirst()},
         .limit = pushBatch});
}

// Reads only what is still queued: a movement removed by dropCashMovement no longer appears here.
// No batch limit applies, so sums over one drawer do not miss queued rows.
QCoro::Task<std::vector<OutboxCashMovement>> OfflineStore::cashMovementsForShift(QString shiftClientUuid) {
    return m_db.select<OutboxCashMovementsTable>(
        {.where = mine(&OutboxCashMovement::companyId) &&
                  equals(&OutboxCashMovement::shiftClientUuid, shiftClientUuid),
         .orderBy = {ascending(&OutboxCashMovement::rungAt), storedFirst()}});
}

// The movement stays in the queue and in the list of its drawer; only the error text changes.
QCoro::Task<> OfflineStore::markCashMovementPushFailed(QString clientUuid, QString error) {
    return updateRows(m_db, equals(&OutboxCashMovement::clientUuid, clientUuid),
                      OutboxCashMovementsCompanion{.pushError = error});
}

QCoro::Task<> OfflineStore::retryCashMovement(QString clientUuid) {
    return updateRows(m_db, equals(&OutboxCashMovement::clientUuid, clientUuid),
                      OutboxCashMovementsCompanion{.pushError = std::nullopt});
}

QCoro::Task<> OfflineStore::dropCashMovement(QString clientUuid) {
    return removeRows<OutboxCashMovementsTable>(m_db, equals(&OutboxCashMovement::clientUuid, clientUuid));
}

// Movements with a push error are part of the count, across all drawers of the company.
QCoro::Task<std::int64_t> OfflineStore::pendingCashMovementCount() {
    return m_db.count<OutboxCashMovementsTable>(mine(&OutboxCashMovement::companyId));
}

// ---- dispatch events ----------------------------------------------------------------------------

QCoro::Task<std::int64_t>
OfflineStore::queueDispatchEvent(QString action, std::int64_t branchId, std::optional<QString> holdUuid,
                                 StoredDateTime occurredAt, std::optional<std::int64_t> orderId,
                                 std::optional<std::int64_t> reasonId, std::optional<QString> reasonName,
                                 std::optional<std::int64_t> riderId, std::optional<QString> riderName,
                                 std::optional<QString> clientUuid) {
    // The client uuid is settled once, at the call, and stored with the event, so each attempt to
    // push it can carry the same one. A uuid is made here only for a caller that gives none.
    return m_db.run([=, scope = m_scope, now = now(), key = clientUuid.value_or(newUuid())](SqlSession &s) {
        auto event = DispatchEventsCompanion::insert(branchId, action, occurredAt.instant(), now);
        event.companyId = scope;
        // A step on a parked order can name it by hold uuid while the order has no service id yet;
        // linkHold fills in the order id later.
        event.holdUuid = holdUuid;
        event.orderId = orderId;
        event.reasonId = reasonId;
        event.reasonName = reasonName;
        event.riderId = riderId;
        event.riderName = riderName;
        // A new event starts without an error. markDispatchEventFailed sets one and
        // retryDispatchEvent clears it.
        event.pushError = std::nullopt;
        event.clientUuid = key;
        return s.insert(event);
    });
}

QCoro::Task<std::vector<DispatchEvent>>
OfflineStore::dispatchEventsToPush(std::optional<std::int64_t> branchId) {
    // Without a branch the events of all the company's branches are listed. There is no limit, and
    // events with a push error are included, so a caller can see that an earlier step of an order
    // is still stuck before it sends a later one.
    Condition where = mine(&DispatchEvent::companyId);
    if (branchId) where = where && equals(&DispatchEvent::branchId, *branchId);
    // The key is given as a step is kept: the order the steps were taken in, which a clock set back
    // between two steps does not change.
    return m_db.select<DispatchEventsTable>({.where = where, .orderBy = {ascending(&DispatchEvent::id)}});
}

// Events are addressed by their row id, the value the list is sorted by, and not by client uuid as
// spends and cash movements are.
QCoro::Task<> OfflineStore::markDispatchEventFailed(std::int64_t id, QString error) {
    return updateRows(m_db, equals(&DispatchEvent::id, id), DispatchEventsCompanion{.pushError = error});
}

// The row id does not change, so the event keeps its place among the steps around it.
QCoro::Task<> OfflineStore::retryDispatchEvent(std::int64_t id) {
    return updateRows(m_db, equals(&DispatchEvent::id, id),
                      DispatchEventsCompanion{.pushError = std::nullopt});
}

QCoro::Task<> OfflineStore::dropDispatchEvent(std::int64_t id) {
    return removeRows<DispatchEventsTable>(m_db, equals(&DispatchEvent::id, id));
}

// ---- rider steps --------------------------------------------------------------------------------

QCoro::Task<std::int64_t> OfflineStore::queueRiderStep(QString action, std::optional<double> lat,
                                                       std::optional<double> lng, StoredDateTime occurredAt,
                                                       RiderStepDetails details) {
    // Unlike the other queued records, a step is not stamped with the company scope; the rider id
    // is what riderSteps selects by. The client uuid is settled here once, so that repeated pushes
    // of the step can carry the same one.
    return m_db.run([=, now = now(), key = details.clientUuid.value_or(newUuid())](SqlSession &s) {
        // Both the time the step was taken and the time it was kept are stored, but neither
        // decides the order of sending; the row id does.
        auto step = RiderStepsCompanion::insert(action, occurredAt.instant(), now);
        step.lat = lat;
        step.lng = lng;
        step.orderId = details.orderId;
        step.orderNo = details.orderNo;
        step.pinAccuracy = details.pinAccuracy;
        step.reasonId = details.reasonId;
        step.reasonName = details.reasonName;
        step.riderId = details.riderId;
        step.clientUuid = key;
        return s.insert(step);
    });
}

QCoro::Task<std::vector<RiderStep>> OfflineStore::riderSteps(std::optional<std::int64_t> riderId) {
    // Steps stored without a rider are given to whichever rider asks. For rider 7 the list holds
    // the steps of 7 and those with no rider, but not those of 8. Without a rider id every step is
    // listed.
    const Condition where =
        riderId ? isNull(&RiderStep::riderId) || equals(&RiderStep::riderId, *riderId) : Condition::always();
    // The key is given as a step is kept: the order the rider took them in, which a clock set back
    // between two steps does not change.
    return m_db.select<RiderStepsTable>({.where = where, .orderBy = {ascending(&RiderStep::id)}});
}

// The step remains in the list with its error, ahead of the steps taken after it.
QCoro::Task<> OfflineStore::markRiderStepFailed(std::int64_t id, QString error) {
    return updateRows(m_db, equals(&RiderStep::id, id), RiderStepsCompanion{.pushError = error});
}

// Clears only the error, so the step is tried again from the same place in the order.
QCoro::Task<> OfflineStore::retryRiderStep(std::int64_t id) {
    return updateRows(m_db, equals(&RiderStep::id, id), RiderStepsCompanion{.pushError = std::nullopt});
}

QCoro::Task<> OfflineStore::dropRiderStep(std::int64_t id) {
    return removeRows<RiderStepsTable>(m_db, equals(&RiderStep::id, id));
}

// ---- rider pings --------------------------------------------------------------------------------

QCoro::Task<std::int64_t> OfflineStore::addRiderPing(std::optional<double> accuracy,
                                                     std::optional<std::int64_t> battery,
                                                     std::optional<double> heading, double lat, double lng,
                                                     StoredDateTime recordedAt, std::optional<double> speed,
                                                     std::optional<std::int64_t> riderId) {
    // A ping carries no client uuid, no push error and no time of storing: recordedAt is its only
    // time, and both the sorting and dropRiderPingsBefore go by it.
    return m_db.run([=](SqlSession &s) {
        auto ping = RiderPingsCompanion::insert(recordedAt.instant(), lat, lng);
        ping.accuracy = accuracy;
        ping.battery = battery;
        ping.heading = heading;
        ping.speed = speed;
        ping.riderId = riderId;
        return s.insert(ping);
    });
}

namespace {
// riderPings and riderPingCount share this condition, so the list and the count cover the same
// rows. As with the steps, pings stored without a rider belong to whichever rider asks, and no
// rider id means every ping.
Condition pingsOf(std::optional<std::int64_t> riderId) {
    if (!riderId) return Condition::always();
    return isNull(&RiderPing::riderId) || equals(&RiderPing::riderId, *riderId);
}
} // namespace

// The oldest pings come first, and the id settles equal times. The limit is the caller's, so
// riderPingCount may report more than one call returns; dropping the returned ids brings the next
// ones within reach.
QCoro::Task<std::vector<RiderPing>> OfflineStore::riderPings(std::int64_t limit,
                                                             std::optional<std::int64_t> riderId) {
    return m_db.select<RiderPingsTable>(
        {.where = pingsOf(riderId),
         .orderBy = {ascending(&RiderPing::recordedAt), ascending(&RiderPing::id)},
         .limit = limit});
}

// Takes the ids of the pings the caller is done with, so a ping added since they were read is not
// touched. Ids that are no longer stored are passed over.
QCoro::Task<> OfflineStore::dropRiderPings(std::vector<std::int64_t> ids) {
    return m_db.run([ids](SqlSession &s) {
        // 1200 ids go out in three statements: positions 0 to 499, 500 to 999 and 1000 to 1199. An
        // empty list runs none.
        for (std::size_t from = 0; from < ids.size(); from += idsPerStatement) {
            // The smaller of the two values keeps the last slice within the list: from 1000, the
            // end is 1200 and not 1500.
            const auto to = ids.begin() + std::ptrdiff_t(std::min(ids.size(), from + idsPerStatement));
            s.remove<RiderPingsTable>(
                isIn(&RiderPing::id, std::vector(ids.begin() + std::ptrdiff_t(from), to)));
        }
    });
}

// The bound is exclusive: a ping recorded exactly at `time` stays. Pings of every rider are
// removed, whether they were sent or not.
QCoro::Task<> OfflineStore::dropRiderPingsBefore(StoredDateTime time) {
    return removeRows<RiderPingsTable>(m_db, below(&RiderPing::recordedAt, StoredDateTime(time.instant())));
}

// Counts by the same rule as riderPings, so pings stored without a rider are part of each rider's
// count; adding up the counts of several riders would include them more than once.
QCoro::Task<std::int64_t> OfflineStore::riderPingCount(std::optional<std::int64_t> riderId) {
    return m_db.count<RiderPingsTable>(pingsOf(riderId));
}
