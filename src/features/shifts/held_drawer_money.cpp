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

std::optional<nlohmann::ordered_json> heldPayloadOf(const OutboxSpend &spend) {
    nlohmann::ordered_json value = bounded_json::parse(heldText(spend.payload));
    if (!value.is_object()) return std::nullopt;
    return value;
}

} // namespace

HeldDrawerMoney::HeldDrawerMoney(TavriloApi &api, OfflineStore &store) : m_api(api), m_store(store) {}

std::optional<QString> HeldDrawerMoney::drawerOf(const OutboxSpend &spend) {
    const std::optional<nlohmann::ordered_json> payload = heldPayloadOf(spend);
    if (!payload) return std::nullopt;
    const nlohmann::ordered_json &drawer = json_values::at(*payload, "shift_client_uuid");
    if (!drawer.is_string()) return std::nullopt;
    return QString::fromStdString(drawer.get_ref<const std::string &>());
}

QCoro::Task<HeldDrawerMoney::Sent> HeldDrawerMoney::sendSpend(OutboxSpend spend) {
    const auto alive = m_lifetime.token();
    if (spend.pushError) co_return Sent::refused;
    std::optional<nlohmann::ordered_json> body = heldPayloadOf(spend);
    if (!body) {
        qCWarning(lcHeldMoney) << "a held expense's payload is not a JSON object";
        auto failing =
            m_store.markSpendPushFailed(spend.clientUuid, posted_record::unreadableRecordMessage());
        co_await failing;
        alive.check();
        co_return Sent::refused;
    }
    (*body)["branch_id"] = spend.branchId;
    (*body)["client_uuid"] = heldText(spend.clientUuid);
    (*body)["rung_at"] = heldTime(spend.rungAt);

    auto posting = posted_record::post(m_api, u"expenses"_s, std::move(*body));
    const posted_record::Posted posted = co_await posting;
    alive.check();
    if (posted.failure) {
        if (posted.failure->kind == ApiFailureKind::offline) co_return Sent::offline;
        if (!posted_record::refusesTheRecord(*posted.failure)) co_return Sent::kept;
        auto failing = m_store.markSpendPushFailed(spend.clientUuid, posted.failure->message);
        co_await failing;
        alive.check();
        co_return Sent::refused;
    }
    if (!posted_record::recordOf(*posted.answer)) {
        qCWarning(lcHeldMoney) << "the service took an expense without answering with it; it goes again";
        co_return Sent::kept;
    }
    auto dropping = m_store.dropSpend(spend.clientUuid);
    co_await dropping;
    alive.check();
    co_return Sent::taken;
}

QCoro::Task<HeldDrawerMoney::Sent> HeldDrawerMoney::sendCashMovement(OutboxCashMovement movement) {
    const auto alive = m_lifetime.token();
    if (movement.pushError) co_return Sent::refused;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["direction"] = heldText(movement.direction);
    body["amount"] = movement.amount;
    body["cash_movement_reason_id"] = movement.reasonId;
    if (movement.note) body["note"] = heldText(*movement.note);
    body["client_uuid"] = heldText(movement.clientUuid);
    body["shift_client_uuid"] = heldText(movement.shiftClientUuid);
    body["rung_at"] = heldTime(movement.rungAt);

    auto posting = posted_record::post(m_api, u"cash-movements"_s, std::move(body));
    const posted_record::Posted posted = co_await posting;
    alive.check();
    if (posted.failure) {
        const ApiFailure &failure = *posted.failure;
        if (failure.kind == ApiFailureKind::offline) co_return Sent::offline;
        // A movement the service refuses for its drawer goes up once the drawer has.
        if (!posted_record::refusesTheRecord(failure) || failure.fieldErrors.contains(u"shift"_s))
            co_return Sent::kept;
        auto failing = m_store.markCashMovementPushFailed(movement.clientUuid, failure.message);
        co_await failing;
        alive.check();
        co_return Sent::refused;
    }
    if (!posted_record::recordOf(*posted.answer)) {
        qCWarning(lcHeldMoney) << "the service took a cash movement without answering with it; it goes again";
        co_return Sent::kept;
    }
    auto dropping = m_store.dropCashMovement(movement.clientUuid);
    co_await dropping;
    alive.check();
    co_return Sent::taken;
}

QCoro::Task<std::vector<OutboxSpend>> HeldDrawerMoney::spendsOf(QString shiftClientUuid) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.heldSpends();
    const std::vector<OutboxSpend> all = co_await reading;
    alive.check();
    std::vector<OutboxSpend> mine;
    for (const OutboxSpend &spend : all)
        if (drawerOf(spend) == shiftClientUuid) mine.push_back(spend);
    co_return mine;
}

QCoro::Task<bool> HeldDrawerMoney::sendFor(QString shiftClientUuid) {
    const auto alive = m_lifetime.token();
    bool allTaken = true;
    auto reading = spendsOf(shiftClientUuid);
    const std::vector<OutboxSpend> spends = co_await reading;
    alive.check();
    for (const OutboxSpend &spend : spends) {
        auto sending = sendSpend(spend);
        const Sent sent = co_await sending;
        alive.check();
        if (sent == Sent::offline) co_return false;
        allTaken = allTaken && sent == Sent::taken;
    }
    auto listing = m_store.cashMovementsForShift(shiftClientUuid);
    const std::vector<OutboxCashMovement> movements = co_await listing;
    alive.check();
    for (const OutboxCashMovement &movement : movements) {
        auto sending = sendCashMovement(movement);
        const Sent sent = co_await sending;
        alive.check();
        if (sent == Sent::offline) co_return false;
        allTaken = allTaken && sent == Sent::taken;
    }
    co_return allTaken;
}

QCoro::Task<int> HeldDrawerMoney::heldFor(QString shiftClientUuid) {
    const auto alive = m_lifetime.token();
    auto listing = m_store.cashMovementsForShift(shiftClientUuid);
    const std::vector<OutboxCashMovement> movements = co_await listing;
    alive.check();
    auto reading = spendsOf(std::move(shiftClientUuid));
    const std::vector<OutboxSpend> spends = co_await reading;
    alive.check();
    co_return int(movements.size() + spends.size());
}
