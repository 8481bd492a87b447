/*
 * Brings a drawer's movements on the service together with those held on the till. A listing puts
 * the service's entries before the outbox rows it does not name. A recording posts first and falls
 * back to the outbox under the same client uuid, which is how the two are matched later. A change
 * is sent once and, when its answer tells nothing, checked against a fresh listing. The coroutines
 * take a lifetime token at the start and check it after their waits before they use members again.
 * The builders at the end derive the offered reasons and the right to move cash from the registry.
 */
#include "features/cash_movements/cash_movement_service.h"

#include "core/client_uuid.h"
#include "core/date_time.h"
#include "core/json_values.h"
#include "core/money.h"
#include "domain/bundle_rule.h"
#include "features/auth/session.h"
#include "features/shifts/current_shift.h"

#include <QSet>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

std::string utf8Of(const QString &text) { return text.toStdString(); }

// A note of blanks is no note.
std::optional<QString> trimmedNote(const QString &note) {
    // Only the ends are trimmed: "  extra  change " is kept as "extra  change".
    const QString trimmed = note.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The request went and no answer of the service's was read: the link dropped it on the way (or
// before it went; the till cannot tell), or what came back was not the service's. Either way what
// became of it is not known.
bool answerUnread(const ApiFailure &failure) {
    // A server failure with a status was an answer, so it does not count here and edit passes it
    // on to the caller unchanged.
    return failure.kind == ApiFailureKind::offline ||
           (failure.kind == ApiFailureKind::server && !failure.status);
}

} // namespace

CashMovementService::CashMovementService(TavriloApi &api, OfflineStore &store, const TrustedClock &clock)
    : m_api(api), m_store(store), m_clock(clock) {}

QString CashMovementService::cacheKey(std::int64_t serverShiftId) {
    // Shift 42 gives "cash_moves:42". The key needs the service's id, so a drawer without one has
    // no kept copy.
    return u"cash_moves:"_s + QString::number(serverShiftId);
}

QCoro::Task<CashMoves> CashMovementService::forShift(LocalShift shift) {
    const auto alive = m_lifetime.token();
    // The outbox is read before the service is asked. A movement sent across in the meantime is
    // then in both lists and merged below; read the other way round, it could be missing from
    // both.
    auto listingHeld = m_store.cashMovementsForShift(shift.clientUuid);
    const std::vector<OutboxCashMovement> held = co_await listingHeld;
    alive.check();

    CashMoves out;
    if (!shift.serverId) {
        for (const OutboxCashMovement &row : held)
            out.moves.append(CashMove::waiting(row));
        co_return out;
    }

    const QString key = cacheKey(*shift.serverId);
    Json listed = Json::array();
    // Carries the failure out of the handler, because C++ does not allow co_await inside a catch
    // block and the kept copy has to be awaited.
    bool read = true;
    try {
        auto asking = m_api.get(u"cash-movements"_s, {{u"shift_id"_s, QString::number(*shift.serverId)}});
        const Json answer = co_await asking;
        alive.check();
        const Json &data = json_values::at(answer, "data");
        if (data.is_array()) listed = data;
    } catch (const ApiFailure &) {
        // Each kind of ApiFailure ends here, a refusal as much as a dropped link, so the listing
        // falls back to the copy instead of failing.
        read = false;
    }
    alive.check();
    if (read) {
        auto remembering = m_store.rememberRead(key, listed);
        co_await remembering;
        alive.check();
    } else {
        auto recalling = m_store.lastRead(key);
        const std::optional<StoredRead> copy = co_await recalling;
        alive.check();
        listed = copy && copy->payload.is_array() ? copy->payload : Json::array();
        // Without a copy readAt stays empty and the result holds just the waiting movements, as
        // for a drawer the service does not know.
        if (copy) out.readAt = copy->fetchedAt.instant();
    }

    QSet<QString> onService;
    for (const Json &entry : listed) {
        if (!entry.is_object()) continue;
        CashMove move = CashMove::fromJson(entry);
        // The uuid is taken before the move is handed to the list, which leaves it emptied.
        if (move.clientUuid) onService.insert(*move.clientUuid);
        out.moves.append(std::move(move));
    }
    // A movement the service has while its outbox row is still here is listed once, as the service's.
    for (const OutboxCashMovement &row : held)
        if (!onService.contains(row.clientUuid)) out.moves.append(CashMove::waiting(row));
    co_return out;
}

QCoro::Task<CashMove> CashMovementService::record(CashDirection direction, QString note, bool online,
                                                  CashMovementReason reason,
                                                  std::optional<QString> recordedBy, double amount,
                                                  LocalShift shift) {
    const auto alive = m_lifetime.token();
    // Made once per call and used for both the post and the outbox row. If the post arrived but
    // its answer was lost, forShift can match the two and list the movement once.
    const QString uuid = newUuid();
    // Rounded once, so the body, the outbox row and the movement returned carry the same figure.
    const double rounded = Money::round(amount);
    const std::optional<QString> kept = trimmedNote(note);

    Json body = Json::object();
    body["direction"] = utf8Of(cash_direction::wire(direction));
    body["amount"] = rounded;
    body["cash_movement_reason_id"] = reason.id;
    if (kept) body["note"] = utf8Of(*kept);
    body["client_uuid"] = utf8Of(uuid);
    // The drawer is named by its client uuid, which it has even while serverId is empty.
    body["shift_client_uuid"] = utf8Of(shift.clientUuid);

    if (online) {
        try {
            auto posting = m_api.post(u"cash-movements"_s, body);
            const Json answer = co_await posting;
            alive.check();
            const Json &data = json_values::at(answer, "data");
            if (data.is_object()) co_return CashMove::fromJson(data);
            // Taken but not answered with the movement: held under the same uuid, so the sync
            // pass's resend is recognised as this one.
        } catch (const ApiFailure &failure) {
            if (!failure.mayFallBackOffline()) throw;
        }
        alive.check();
    }

    // Read once, so the held row and the returned movement show the same instant, one in UTC and
    // the other in local time.
    const UtcTime rungAt = m_clock.now();
    auto holding = m_store.holdCashMovement(rounded, shift.branchId, uuid, cash_direction::wire(direction),
                                            kept, reason.id, reason.name, recordedBy, StoredDateTime(rungAt),
                                            shift.clientUuid);
    co_await holding;
    alive.check();
    // The id stays empty, so edit refuses this movement until a listing brings the service's own
    // entry for it.
    CashMove waiting;
    waiting.clientUuid = uuid;
    waiting.direction = direction;
    waiting.amount = rounded;
    waiting.reason = reason.name;
    waiting.reasonId = reason.id;
    waiting.note = kept;
    waiting.recordedBy = recordedBy;
    waiting.at = LocalTime::fromUtc(rungAt);
    waiting.isWaiting = true;
    co_return waiting;
}

QCoro::Task<CashMove> CashMovementService::edit(CashMove move, std::optional<QString> approvalToken,
                                                CashDirection direction, QString note, std::int64_t reasonId,
                                                double amount, QString reasonForChange,
                                                std::optional<std::int64_t> shiftId) {
    const auto alive = m_lifetime.token();
    if (!move.id) throw ApiFailure(ApiFailureKind::offline, notOnServiceMessage);

    Json body = Json::object();
    body["direction"] = utf8Of(cash_direction::wire(direction));
    body["amount"] = Money::round(amount);
    body["cash_movement_reason_id"] = reasonId;
    const std::optional<QString> kept = trimmedNote(note);
    // A blank note is sent as null, where record leaves the key out: a change has to be able to
    // clear the note the movement had.
    body["note"] = kept ? Json(utf8Of(*kept)) : Json(nullptr);
    body["reason"] = utf8Of(reasonForChange);
    if (approvalToken) body["approval_token"] = utf8Of(*approvalToken);

    // Stays null when no answer was read, so that case goes the same way as an answer without a
    // record: on to the read-back.
    Json answer;
    try {
        auto putting = m_api.put(u"cash-movements/"_s + QString::number(*move.id), body);
        answer = co_await putting;
    } catch (const ApiFailure &failure) {
        if (!answerUnread(failure)) throw;
    }
    alive.check();
    if (const std::optional<Json> changed = json_values::recordIn(answer))
        co_return CashMove::fromJson(*changed);

    // Taken without the movement in the answer (a bodyless one included), or sent with no answer
    // read (lost on the way back, or a page that is not the service's): what the service did is not
    // known until its list of the drawer shows the movement as it was to become.
    if (!shiftId) throw ApiFailure(ApiFailureKind::server, changeUnknownMessage);
    Json listed;
    try {
        auto asking = m_api.getObject(u"cash-movements"_s, {{u"shift_id"_s, QString::number(*shiftId)}});
        listed = json_values::at(co_await asking, "data");
    } catch (const ApiFailure &) {
        // The read-back's own failure is not passed on, since an offline message here would
        // suggest that the change was never sent.
        throw ApiFailure(ApiFailureKind::server, changeUnknownMessage);
    }
    alive.check();
    if (listed.is_array())
        for (const Json &entry : listed) {
            if (!entry.is_object() || json_values::wholeId(json_values::at(entry, "id")) != move.id) continue;
            CashMove found = CashMove::fromJson(entry);
            // The amount is rounded as it was in the body, because the raw figure could differ
            // from the stored one. An entry with other values does not prove a refusal, so it ends
            // in the unknown message too.
            if (found.direction == direction && found.amount == Money::round(amount) &&
                found.reasonId == reasonId && found.note == kept)
                co_return found;
        }
    throw ApiFailure(ApiFailureKind::server, changeUnknownMessage);
}

QList<CashMovementReason> cashMovementReasonsOf(const CachedMenuBundle *bundle) {
    if (!bundle || !bundle->data.is_object()) return {};
    return CashMovementReason::listFrom(json_values::at(bundle->data, "cash_movement_reasons"));
}

std::unique_ptr<DerivedValue<QList<CashMovementReason>>> buildCashMovementReasons(Registry &registry) {
    return followBundle(registry, &cashMovementReasonsOf);
}

std::unique_ptr<DerivedValue<bool>> buildMayMoveCash(Registry &registry) {
    CurrentShift &current = registry.read(currentShiftProvider);
    // Both references are kept by the function, so the registry and the shift must outlive the
    // value.
    auto may = std::make_unique<DerivedValue<bool>>([&registry, &current] {
        const std::optional<Session> &session = registry.read(sessionProvider);
        if (!session) return false;
        const bool right = session->role == u"cashier" || session->role == u"branch_manager" ||
                           session->role == u"company_owner";
        return right && current.state().has_value();
    });
    // The shift and the session are separate sources and each needs its own link; without one of
    // them the value would go stale when that source changes.
    may->follow(&current, &CurrentShift::stateChanged);
    // Taken before ownership passes to the caller. The object itself does not move, so the
    // listener's pointer still fits after the return.
    DerivedValue<bool> *value = may.get();
    registry.listen(sessionProvider, value, [value](const std::optional<Session> &) { value->recompute(); });
    return may;
}
