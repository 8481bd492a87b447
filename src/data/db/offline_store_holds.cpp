// Open orders the till must know while the service is out of reach: orders parked on this till,
// open orders remembered from the service, and kitchen rounds waiting to go up.

#include "data/db/offline_store.h"

#include "core/json_values.h"
#include "data/db/offline_store_jobs.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace offline_store_detail;

namespace {

// The service's order id, when it is a positive whole number.
std::optional<std::int64_t> serverOrderIdOf(const Json &order) {
    const auto found = order.find("id");
    if (found == order.end()) return std::nullopt;
    // Zero and negative ids end as none, just like a value wholeId turns down; 1 is the lowest id
    // accepted.
    const std::optional<std::int64_t> id = json_values::wholeId(*found);
    return id && *id >= 1 ? id : std::nullopt;
}

// Text as the service sent it; a number as its digits (some answers give table numbers as numbers).
std::optional<QString> textOrNumber(const Json &order, const char *key) {
    // A table number sent as 12 becomes the text "12", the same as one sent as "12", so both
    // compare equal in tableHeldLocally. Null, a fraction or a boolean counts as no value.
    const auto found = order.find(key);
    if (found == order.end()) return std::nullopt;
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    if (found->is_number_integer()) return QString::number(found->get<std::int64_t>());
    return std::nullopt;
}

// The row one service order is remembered as; none for an order without a usable id.
std::optional<ServerHoldsCompanion> serverHoldRow(std::int64_t branchId, const Json &order,
                                                  std::optional<std::int64_t> companyId, UtcTime now) {
    if (!order.is_object()) return std::nullopt;
    const auto orderId = serverOrderIdOf(order);
    if (!orderId) return std::nullopt;
    // A type that is neither text nor null is kept as its JSON text, so 3 is stored as "3".
    QString type;
    if (const auto t = order.find("type"); t != order.end() && !t->is_null())
        type = t->is_string() ? QString::fromStdString(t->get<std::string>())
                              : QString::fromStdString(t->dump());
    // The whole order is kept as JSON text, and the columns set below repeat parts of it so that
    // conditions can use them. Text that is not valid UTF-8 makes this throw inside the caller's
    // job.
    auto row = ServerHoldsCompanion::insert(branchId, jsonText(order), now);
    row.orderId = *orderId;
    row.companyId = companyId;
    row.tableNumber = textOrNumber(order, "table_number");
    row.orderType = type;
    return row;
}

} // namespace

// ---- parked orders ------------------------------------------------------------------------------

QCoro::Task<> OfflineStore::parkTable(std::int64_t branchId, std::optional<QString> cashierName,
                                      QString clientUuid, StoredDateTime heldAt, QString localRef,
                                      QString orderType, Json payload, Json quotedTotals,
                                      std::optional<QString> shiftClientUuid,
                                      std::optional<QString> tableNumber) {
    // The arguments are copied into the job, which may run after this call has returned. The scope
    // and the time are also taken now, so a wait for the database does not shift them.
    return m_db.run([=, scope = m_scope, now = now()](SqlSession &s) {
        auto hold = LocalHoldsCompanion::insert(clientUuid, branchId, orderType, heldAt.instant(),
                                                jsonText(payload), jsonText(quotedTotals), localRef, now);
        hold.companyId = scope;
        hold.cashierName = cashierName;
        hold.shiftClientUuid = shiftClientUuid;
        hold.tableNumber = tableNumber;
        hold.pushError = std::nullopt;
        hold.closedAt = std::nullopt;
        // A plain insert: an order that is already parked is changed through updateParkedTable,
        // not by parking it again.
        s.insert(hold);
    });
}

// Without a branch the holds of all the company's branches are listed. Holds that closeHold has
// marked are left out unless the query asks for them.
QCoro::Task<std::vector<LocalHold>> OfflineStore::localHolds(LocalHoldsQuery query) {
    Condition where = mine(&LocalHold::companyId);
    if (query.branchId) where = where && equals(&LocalHold::branchId, *query.branchId);
    if (!query.includeClosed) where = where && isNull(&LocalHold::closedAt);
    return m_db.select<LocalHoldsTable>(
        {.where = where, .orderBy = {ascending(&LocalHold::heldAt), storedFirst()}});
}

QCoro::Task<std::optional<LocalHold>> OfflineStore::localHold(QString clientUuid) {
    return m_db.singleOrNone<LocalHoldsTable>({.where = equals(&LocalHold::clientUuid, clientUuid)});
}

// Replaces the payload and the totals together and clears the last push error, which was about the
// old content. False means that no row has this uuid, for instance because the hold was dropped in
// the meantime.
QCoro::Task<bool> OfflineStore::updateParkedTable(QString clientUuid, Json payload, Json quotedTotals) {
    return m_db.run([clientUuid, payload, quotedTotals](SqlSession &s) {
        return s.update(equals(&LocalHold::clientUuid, clientUuid),
                        LocalHoldsCompanion{.payload = jsonText(payload),
                                            .quotedTotals = jsonText(quotedTotals),
                                            .pushError = std::nullopt}) > 0;
    });
}

// The row stays in the table with a closing time: localHolds hides it by default, but holdsToPush
// still lists it. It goes away only through dropHold or dropHoldAsSent.
QCoro::Task<> OfflineStore::closeHold(QString clientUuid) {
    return updateRows(m_db, equals(&LocalHold::clientUuid, clientUuid),
                      LocalHoldsCompanion{.closedAt = StoredDateTime(now())});
}

QCoro::Task<> OfflineStore::dropHold(QString clientUuid) {
    return removeRows<LocalHoldsTable>(m_db, equals(&LocalHold::clientUuid, clientUuid));
}

// Removes the hold only if its payload is still the one that was sent. If P1 is sent and
// updateParkedTable writes P2 before the answer arrives, nothing matches, false comes back and P2
// stays to be pushed. The caller must pass the payload text exactly as read from the row, because
// the texts are compared as they are. A change to the quoted totals alone is not noticed.
QCoro::Task<bool> OfflineStore::dropHoldAsSent(QString clientUuid, QString payload) {
    return m_db.run([clientUuid, payload](SqlSession &s) {
        return s.remove<LocalHoldsTable>(equals(&LocalHold::clientUuid, clientUuid) &&
                                         equals(&LocalHold::payload, payload)) > 0;
    });
}

// The hold stays in the push list, as holdsToPush does not look at the error. updateParkedTable
// clears it.
QCoro::Task<> OfflineStore::markHoldPushFailed(QString clientUuid, QString error) {
    return updateRows(m_db, equals(&LocalHold::clientUuid, clientUuid),
                      LocalHoldsCompanion{.pushError = error});
}

// Closed holds and holds with a push error are included. At most 20 come back, the oldest first,
// so a 21st is listed only once an earlier one has left the table.
QCoro::Task<std::vector<LocalHold>> OfflineStore::holdsToPush() {
    return m_db.select<LocalHoldsTable>({.where = mine(&LocalHold::companyId),
                                         .orderBy = {ascending(&LocalHold::heldAt), storedFirst()},
                                         .limit = 20});
}

// Gives the service's order id to records that know the order only by its parked uuid: dispatch
// steps taken on it and the sales that settle it. Both keep the hold uuid, so linking again with
// the same id changes nothing.
QCoro::Task<> OfflineStore::linkHold(QString holdUuid, std::int64_t orderId) {
    return m_db.run([holdUuid, orderId](SqlSession &s) {
        s.update(equals(&DispatchEvent::holdUuid, holdUuid), DispatchEventsCompanion{.orderId = orderId});
        s.update(equals(&OutboxOrder::settlesHoldUuid, holdUuid),
                 OutboxOrdersCompanion{.settlesOrderId = orderId});
    });
}

// A dine-in table counts as taken if it is found among either the orders parked here or those
// remembered from the service, within the same company and branch.
QCoro::Task<bool> OfflineStore::tableHeldLocally(std::int64_t branchId, QString tableNumber) {
    const Condition parked = mine(&LocalHold::companyId) && equals(&LocalHold::branchId, branchId) &&
                             equals(&LocalHold::orderType, u"dine_in"_s) &&
                             equals(&LocalHold::tableNumber, tableNumber);
    const Condition remembered = mine(&ServerHold::companyId) && equals(&ServerHold::branchId, branchId) &&
                                 equals(&ServerHold::orderType, u"dine_in"_s) &&
                                 equals(&ServerHold::tableNumber, tableNumber);
    return m_db.run([parked, remembered](SqlSession &s) {
        // One row is enough for an answer, hence the limits. The remembered orders are read only
        // when no parked order matches.
        return !s.select<LocalHoldsTable>({.where = parked, .limit = 1}).empty() ||
               !s.select<ServerHoldsTable>({.where = remembered, .limit = 1}).empty();
    });
}

// ---- remembered server holds --------------------------------------------------------------------

QCoro::Task<> OfflineStore::rememberServerHold(std::int64_t branchId, Json order) {
    // An order without a usable id is skipped without an error. One that is already remembered is
    // written over with the newer content.
    return m_db.run([branchId, order, scope = m_scope, now = now()](SqlSession &s) {
        if (const auto row = serverHoldRow(branchId, order, scope, now)) s.insertOrUpdate(*row);
    });
}

QCoro::Task<> OfflineStore::rememberServerHolds(std::int64_t branchId, std::vector<Json> orders, bool whole) {
    // With `whole` set, the list replaces what the branch had. If orders 5 and 6 are remembered
    // and 6 and 7 arrive, 6 and 7 are left; without it, 5 stays as well. An empty whole list
    // clears the branch. The transaction keeps the old rows if storing the new ones fails.
    return m_db.transaction([branchId, orders, whole, scope = m_scope, now = now()](SqlSession &s) {
        // This must come before the loop, or it would remove the rows just stored.
        if (whole) s.remove<ServerHoldsTable>(equals(&ServerHold::branchId, branchId));
        for (const auto &order : orders)
            if (const auto row = serverHoldRow(branchId, order, scope, now)) s.insertOrUpdate(*row);
    });
}

QCoro::Task<std::vector<ServerHold>> OfflineStore::rememberedHolds(std::int64_t branchId) {
    return m_db.select<ServerHoldsTable>(
        {.where = mine(&ServerHold::companyId) && equals(&ServerHold::branchId, branchId),
         .orderBy = {ascending(&ServerHold::orderId)}});
}

// An order id that is not remembered is no error; nothing is removed.
QCoro::Task<> OfflineStore::forgetServerHold(std::int64_t orderId) {
    return removeRows<ServerHoldsTable>(m_db, equals(&ServerHold::orderId, orderId));
}

// ---- kitchen rounds -----------------------------------------------------------------------------

QCoro::Task<> OfflineStore::queueRound(std::int64_t branchId, std::optional<QString> expectedLinesVersion,
                                       std::int64_t orderId, Json payload,
                                       std::optional<QString> tableNumber) {
    // One row waits per order, so a later round replaces the payload of the one still waiting. If
    // a round made on version 3 waits and another made on version 4 arrives, the row ends with the
    // second payload, version 3 and the first round's time. The look-up and the write share a
    // transaction because the new row is built from the old one.
    return m_db.transaction([=, scope = m_scope, now = now()](SqlSession &s) {
        const auto where = equals(&PendingRound::orderId, orderId);
        const auto waiting = s.singleOrNone<PendingRoundsTable>({.where = where});
        // Keeping the first round's time keeps the order's place in pendingRounds, which sorts by
        // it.
        auto round = PendingRoundsCompanion::insert(branchId, jsonText(payload),
                                                    waiting ? waiting->createdAt : StoredDateTime(now));
        round.orderId = orderId;
        round.companyId = scope;
        round.tableNumber = tableNumber;
        // The first round's version stays even when it is none: the later round was made on top of it.
        round.expectedLinesVersion = waiting ? waiting->expectedLinesVersion : expectedLinesVersion;
        s.insertOrUpdate(round);
    });
}

QCoro::Task<std::optional<PendingRound>> OfflineStore::pendingRound(std::int64_t orderId) {
    return m_db.singleOrNone<PendingRoundsTable>({.where = equals(&PendingRound::orderId, orderId)});
}

// Rounds with a push error are listed too, so callers that want to pass over them check the error
// themselves.
QCoro::Task<std::vector<PendingRound>> OfflineStore::pendingRounds() {
    return m_db.select<PendingRoundsTable>({.where = mine(&PendingRound::companyId),
                                            .orderBy = {ascending(&PendingRound::createdAt), storedFirst()}});
}

QCoro::Task<> OfflineStore::dropRound(std::int64_t orderId) {
    return removeRows<PendingRoundsTable>(m_db, equals(&PendingRound::orderId, orderId));
}

// Only the error is recorded; the round stays queued until dropRound.
QCoro::Task<> OfflineStore::markRoundFailed(std::int64_t orderId, QString error) {
    return updateRows(m_db, equals(&PendingRound::orderId, orderId),
                      PendingRoundsCompanion{.pushError = error});
}

// The expected version is cleared along with the error, so the round no longer names the lines it
// was made on. A round queued on top of it keeps that none, as queueRound takes the version from
// the waiting row.
QCoro::Task<> OfflineStore::retryRound(std::int64_t orderId) {
    return updateRows(
        m_db, equals(&PendingRound::orderId, orderId),
        PendingRoundsCompanion{.expectedLinesVersion = std::nullopt, .pushError = std::nullopt});
}
