/*
 * Builds the request for each expense or cash movement held on the till and sends those of one
 * drawer in turn. spendRow and cashMovementRow pack the body together with what to do when the
 * record is taken or refused, and sendFor passes these rows to sendRow. The store is the only
 * record of what is still held: a taken row is dropped from it and a refused one is marked in it.
 * Expenses name their drawer only inside their payload, so spendsOf reads all of them and filters.
 */
#include "features/shifts/held_drawer_money.h"

#include "core/bounded_json.h"
#include "core/date_time.h"
#include "core/json_values.h"
#include "core/posted_record.h"

#include <QLoggingCategory>

#include <string>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcHeldMoney, "tavrilo.shifts.held")

namespace {

// Named apart from the like helpers of the files it is built beside.
std::string heldText(const QString &text) { return text.toStdString(); }
std::string heldTime(const StoredDateTime &time) { return heldText(toIsoUtcText(time.instant())); }

// None unless the payload is a JSON object, since both callers look up or set keys in it.
std::optional<nlohmann::ordered_json> heldPayloadOf(const OutboxSpend &spend) {
    nlohmann::ordered_json value = bounded_json::parse(heldText(spend.payload));
    if (!value.is_object()) return std::nullopt;
    return value;
}

// A movement the service refuses for its drawer goes up once the drawer has.
bool refusesTheMovement(const ApiFailure &failure) {
    // A failure with a field error on "shift" is about the drawer and not the movement, so it does
    // not count as a refusal of this record.
    return posted_record::refusesTheRecord(failure) && !failure.fieldErrors.contains(u"shift"_s);
}

} // namespace

HeldDrawerMoney::HeldDrawerMoney(TavriloApi &api, OfflineStore &store) : m_api(api), m_store(store) {}

// None when the payload is unreadable or its drawer is not a text; spendsOf then matches the
// expense to no drawer.
std::optional<QString> HeldDrawerMoney::drawerOf(const OutboxSpend &spend) {
    const std::optional<nlohmann::ordered_json> payload = heldPayloadOf(spend);
    if (!payload) return std::nullopt;
    const nlohmann::ordered_json &drawer = json_values::at(*payload, "shift_client_uuid");
    if (!drawer.is_string()) return std::nullopt;
    return QString::fromStdString(drawer.get_ref<const std::string &>());
}

// The callbacks copy the uuid but refer to the store, so a row may outlive the expense it was made
// from, though not the store.
KeptRow HeldDrawerMoney::spendRow(const OutboxSpend &spend) const {
    KeptRow row{
        .path = u"expenses"_s,
        .refuses = posted_record::refusesTheRecord,
        .markRefused = [&store = m_store, uuid = spend.clientUuid](
                           QString sentence) { return store.markSpendPushFailed(uuid, std::move(sentence)); },
        .recordIn =
            [](const ApiAnswer &answer) {
                return recordOrKept(posted_record::recordOf(answer), lcHeldMoney, "an expense");
            },
        .whenTaken = {[&store = m_store, uuid = spend.clientUuid](const nlohmann::ordered_json &) {
            return store.dropSpend(uuid);
        }},
    };
    std::optional<nlohmann::ordered_json> body = heldPayloadOf(spend);
    if (!body) {
        // The row goes back without a body and with a message in unsendable instead; its callbacks
        // are already set, so the expense can still be marked.
        qCWarning(lcHeldMoney) << "a held expense's payload is not a JSON object";
        row.unsendable = posted_record::unreadableRecordMessage();
        return row;
    }
    (*body)["branch_id"] = spend.branchId;
    (*body)["client_uuid"] = heldText(spend.clientUuid);
    (*body)["rung_at"] = heldTime(spend.rungAt);
    // The branch, client uuid and time of the held row have by now replaced whatever the payload
    // had under those keys.
    row.body = std::move(*body);
    return row;
}

// The whole body comes from the movement's own fields, so unlike an expense it has no unreadable
// case.
KeptRow HeldDrawerMoney::cashMovementRow(const OutboxCashMovement &movement) const {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["direction"] = heldText(movement.direction);
    body["amount"] = movement.amount;
    body["cash_movement_reason_id"] = movement.reasonId;
    // Without a note the key is left out, not sent as null.
    if (movement.note) body["note"] = heldText(*movement.note);
    body["client_uuid"] = heldText(movement.clientUuid);
    body["shift_client_uuid"] = heldText(movement.shiftClientUuid);
    body["rung_at"] = heldTime(movement.rungAt);
    return {
        .path = u"cash-movements"_s,
        .body = std::move(body),
        .refuses = refusesTheMovement,
        .markRefused =
            [&store = m_store, uuid = movement.clientUuid](QString sentence) {
                return store.markCashMovementPushFailed(uuid, std::move(sentence));
            },
        .recordIn =
            [](const ApiAnswer &answer) {
                return recordOrKept(posted_record::recordOf(answer), lcHeldMoney, "a cash movement");
            },
        .whenTaken = {[&store = m_store, uuid = movement.clientUuid](const nlohmann::ordered_json &) {
            return store.dropCashMovement(uuid);
        }},
    };
}

QCoro::Task<std::vector<OutboxSpend>> HeldDrawerMoney::spendsOf(QString shiftClientUuid) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.heldSpends();
    const std::vector<OutboxSpend> all = co_await reading;
    alive.check();
    std::vector<OutboxSpend> mine;
    // An expense that names no drawer compares unequal to every uuid and is left out.
    for (const OutboxSpend &spend : all)
        if (drawerOf(spend) == shiftClientUuid) mine.push_back(spend);
    co_return mine;
}

QCoro::Task<bool> HeldDrawerMoney::sendFor(QString shiftClientUuid) {
    // Taken before the first wait and checked after each one, because this object may be gone by
    // the time the coroutine goes on.
    const auto alive = m_lifetime.token();
    // One refused before is not sent again here, and the drawer does not close over it.
    bool allTaken = true;
    auto reading = spendsOf(shiftClientUuid);
    const std::vector<OutboxSpend> spends = co_await reading;
    alive.check();
    for (const OutboxSpend &spend : spends) {
        // A row refused earlier makes the answer false but does not stop the rows after it from
        // going up.
        if (spend.pushError) {
            allTaken = false;
            continue;
        }
        auto sending = sendRow(m_api, spendRow(spend), alive);
        const RowSent sent = co_await sending;
        alive.check();
        // Once the service cannot be reached the rest would fail too, so sending stops here and
        // the remaining rows stay held.
        if (sent == RowSent::offline) co_return false;
        // Once false it stays false: with three expenses of which the second is refused, the third
        // is still sent and the result is still false.
        allTaken = allTaken && sent == RowSent::taken;
    }
    // Read only after the expenses have gone through; an offline answer above means the movements
    // are not tried at all.
    auto listing = m_store.cashMovementsForShift(shiftClientUuid);
    const std::vector<OutboxCashMovement> movements = co_await listing;
    alive.check();
    for (const OutboxCashMovement &movement : movements) {
        if (movement.pushError) {
            allTaken = false;
            continue;
        }
        auto sending = sendRow(m_api, cashMovementRow(movement), alive);
        const RowSent sent = co_await sending;
        alive.check();
        if (sent == RowSent::offline) co_return false;
        allTaken = allTaken && sent == RowSent::taken;
    }
    co_return allTaken;
}

// Counts refused rows as well as those still waiting, since both keep the drawer's money on the
// till.
QCoro::Task<int> HeldDrawerMoney::heldFor(QString shiftClientUuid) {
    const auto alive = m_lifetime.token();
    auto listing = m_store.cashMovementsForShift(shiftClientUuid);
    const std::vector<OutboxCashMovement> movements = co_await listing;
    alive.check();
    // The uuid is moved away here, so the movements have to be listed before this line.
    auto reading = spendsOf(std::move(shiftClientUuid));
    const std::vector<OutboxSpend> spends = co_await reading;
    alive.check();
    co_return int(movements.size() + spends.size());
}
