/*
 * Builds cash movements from two sources, the service's JSON and rows waiting in the outbox, into
 * the same CashMove shape. Both paths share the direction parsing and the rounding of amounts. It
 * also reads the list of reasons and decides which direction each one may be used for.
 */
#include "features/cash_movements/cash_move.h"

#include "core/json_values.h"
#include "core/money.h"
#include "features/shifts/cash_json.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Text only counts when the JSON value is a string; a number gives none, while an empty string is
// kept as "".
std::optional<QString> textAt(const Json &object, const char *key) {
    const Json &value = json_values::at(object, key);
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

std::optional<LocalTime> localTimeAt(const Json &object) {
    const Json *value = &json_values::at(object, "rung_at");
    // "created_at" stands in only for a null "rung_at". A "rung_at" of another type, or one that
    // cannot be parsed, gives no time at all.
    if (value->is_null()) value = &json_values::at(object, "created_at");
    if (!value->is_string()) return std::nullopt;
    const std::optional<UtcTime> instant = parseIsoToUtc(QString::fromStdString(value->get<std::string>()));
    if (!instant) return std::nullopt;
    return LocalTime::fromUtc(*instant);
}

} // namespace

namespace cash_direction {

CashDirection from(const Json &value) {
    // The match is exact, and everything but "out" becomes cash in: "OUT", null and a number all
    // do.
    return value.is_string() && value.get<std::string>() == "out" ? CashDirection::cashOut
                                                                  : CashDirection::cashIn;
}

CashDirection from(const QString &wire) {
    return wire == u"out" ? CashDirection::cashOut : CashDirection::cashIn;
}

QString wire(CashDirection direction) { return direction == CashDirection::cashOut ? u"out"_s : u"in"_s; }

QString label(CashDirection direction) {
    return direction == CashDirection::cashOut ? u"Cash out"_s : u"Cash in"_s;
}

} // namespace cash_direction

CashMove CashMove::fromJson(const Json &object) {
    CashMove move;
    move.id = json_values::wholeId(json_values::at(object, "id"));
    move.clientUuid = textAt(object, "client_uuid");
    move.number = json_values::textForm(json_values::at(object, "movement_no"));
    move.direction = cash_direction::from(json_values::at(object, "direction"));
    move.amount = Money::round(cash_json::money(json_values::at(object, "amount")));
    move.reason = json_values::textForm(json_values::at(object, "reason"));
    move.reasonId = json_values::wholeId(json_values::at(object, "cash_movement_reason_id"));
    move.note = textAt(object, "note");
    move.recordedBy = textAt(object, "recorded_by");
    move.at = localTimeAt(object);
    const Json &mayEdit = json_values::at(object, "may_edit");
    // Editing needs an explicit true; a null or a value such as 1 reads as not allowed.
    move.mayEdit = mayEdit.is_boolean() && mayEdit.get<bool>();
    move.edited = !json_values::at(object, "edited_at").is_null();
    return move;
}

// The row's `id` is left unset here, so `clientUuid` is what identifies a waiting movement.
// `pushError` carries over whatever the row holds.
CashMove CashMove::waiting(const OutboxCashMovement &row) {
    CashMove move;
    move.clientUuid = row.clientUuid;
    move.direction = cash_direction::from(row.direction);
    move.amount = Money::round(row.amount);
    move.reason = row.reasonName;
    move.reasonId = row.reasonId;
    move.note = row.note;
    move.recordedBy = row.recordedBy;
    move.at = LocalTime::fromUtc(row.rungAt.instant());
    move.isWaiting = true;
    move.pushError = row.pushError;
    return move;
}

bool CashMovementReason::allows(CashDirection wanted) const {
    // A reason with "out" allows cash out but not cash in, "both" allows either, and an unknown
    // word allows neither.
    return direction == u"both" || direction == cash_direction::wire(wanted);
}

QList<CashMovementReason> CashMovementReason::listFrom(const Json &reasons) {
    QList<CashMovementReason> out;
    if (!reasons.is_array()) return out;
    for (const Json &entry : reasons) {
        if (!entry.is_object()) continue;
        const std::optional<std::int64_t> id = json_values::wholeId(json_values::at(entry, "id"));
        // A reason without a whole id is dropped, since `id` is not optional here.
        if (!id) continue;
        CashMovementReason reason{.id = *id, .name = json_values::textForm(json_values::at(entry, "name"))};
        // When "direction" is not text, the reason keeps the struct's default direction.
        if (const std::optional<QString> direction = textAt(entry, "direction"))
            reason.direction = *direction;
        out.append(reason);
    }
    return out;
}
