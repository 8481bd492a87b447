// The drawer corrections a till makes on the service: a drawer's opening float, and its cash
// movements listed and changed. A cashier needs a manager's approval token for either change; an
// owner or a branch manager signed in needs none.

#include "local_service/local_service.h"
#include "local_service/order_pricing.h"
#include "local_service/service_text.h"

namespace local_service {

namespace {

// With nobody signed in this is false, so the change then needs an approval token like a
// cashier's.
bool managerAtTheTill(const StaffMember *user) {
    return user &&
           (user->role == QLatin1String("company_owner") || user->role == QLatin1String("branch_manager"));
}

// A token made of spaces counts as none.
bool carriesApproval(const Json &body) {
    return textIn(body, "approval_token").value_or(QString()).trimmed().size() > 0;
}

} // namespace

// Checks run from the fields to the drawer, then whether it is open, and the approval last, so a
// till is asked for a manager only when nothing else stands in the way. Nothing is written until
// all have passed.
LocalService::Answer LocalService::changeOpeningFloat(Context &context) {
    const Json &body = context.call.body;
    const auto openingFloat = numberIn(body, "opening_float");
    Refusal refusal;
    // Zero is allowed here, for a drawer that starts empty, whereas a cash movement must be above
    // zero.
    if (!openingFloat || *openingFloat < 0)
        refusal.add("opening_float", "The opening float must be an amount of zero or more.");
    if (textIn(body, "reason").value_or(QString()).trimmed().isEmpty())
        refusal.add("reason", "Say why the opening amount changes.");
    if (refusal.any()) return {422, refusal.body()};

    // Points into the kept shifts, so the assignment below changes the stored drawer. A drawer of
    // another terminal is not matched and is answered as unknown.
    ShiftRecord *drawer = nullptr;
    for (ShiftRecord &shift : m_state.shifts)
        if (shift.id == context.pathId && shift.terminalId == context.terminal->id) drawer = &shift;
    if (!drawer) return {404, {{"message", "This drawer is not known to the service."}}};
    if (!drawer->open)
        return {422, {{"message", "This drawer is closed; its opening amount can no longer change."}}};
    if (!managerAtTheTill(context.user) && !carriesApproval(body)) {
        Refusal wanted;
        wanted.add("approval_token", "Changing the opening amount needs a manager's approval.");
        return {422, wanted.body()};
    }
    drawer->openingFloat = rounded(*openingFloat);
    persist();
    return {200, {{"data", shiftJson(*drawer)}}};
}

// Lists the movements of one drawer of the calling till. A closed drawer can still be listed; its
// rows just carry "may_edit" false.
LocalService::Answer LocalService::listCashMovements(Context &context) {
    bool known = false;
    const std::int64_t shiftId =
        context.call.query.queryItemValue(QStringLiteral("shift_id")).toLongLong(&known);
    // A shift_id that is missing or not a whole number is refused, while a readable one that
    // matches no drawer of this till gets the 404 below.
    if (!known) {
        Refusal refusal;
        refusal.add("shift_id", "Name the drawer whose cash movements to list.");
        return {422, refusal.body()};
    }
    const ShiftRecord *drawer = nullptr;
    for (const ShiftRecord &shift : m_state.shifts)
        if (shift.id == shiftId && shift.terminalId == context.terminal->id) drawer = &shift;
    if (!drawer) return {404, {{"message", "This drawer is not known to the service."}}};
    Json data = Json::array();
    for (const KeptRecord &movement : m_state.cashMovements) {
        if (movement.shiftId != shiftId) continue;
        // Works on a copy, because "may_edit" follows the drawer's present state and must not be
        // stored with the movement.
        Json listed = movement.data;
        // A movement may change while its drawer is open.
        listed["may_edit"] = drawer->open;
        data.push_back(std::move(listed));
    }
    return {200, {{"data", std::move(data)}}};
}

// Replaces the movement's direction, amount, reason and note together, so the till must send all
// of them and not just the changed one.
LocalService::Answer LocalService::changeCashMovement(Context &context) {
    const Json &body = context.call.body;
    KeptRecord *movement = nullptr;
    for (KeptRecord &kept : m_state.cashMovements)
        if (kept.id == context.pathId && kept.terminalId == context.terminal->id) movement = &kept;
    if (!movement) return {404, {{"message", "This cash movement is not known to the service."}}};

    const std::optional<QString> direction = textIn(body, "direction");
    const auto amount = numberIn(body, "amount");
    const auto reasonId = numberIn(body, "cash_movement_reason_id");
    const auto note = body.find("note");
    Refusal refusal;
    // An absent direction is an empty optional, which equals neither text, so it is refused here
    // and can be read without a further check below.
    if (direction != QStringLiteral("in") && direction != QStringLiteral("out"))
        refusal.add("direction", "Say whether the cash goes in or out.");
    if (!amount || *amount <= 0) refusal.add("amount", "The amount must be above zero.");
    if (!reasonId) refusal.add("cash_movement_reason_id", "Choose a reason.");
    // Null is a valid note and clears the old one, but leaving the key out is refused, so a note
    // is not lost by omission.
    if (note == body.end() || !(note->is_null() || note->is_string()))
        refusal.add("note", "Send the note, or null.");
    if (textIn(body, "reason").value_or(QString()).trimmed().isEmpty())
        refusal.add("reason", "Say why the movement changes.");
    if (refusal.any()) return {422, refusal.body()};

    // The drawer is found through the movement's own shift, not through the request. If that shift
    // is no longer kept, the movement is treated like one of a closed drawer.
    const ShiftRecord *drawer = nullptr;
    for (const ShiftRecord &shift : m_state.shifts)
        if (movement->shiftId == shift.id) drawer = &shift;
    if (!drawer || !drawer->open)
        return {422, {{"message", "This drawer is closed; its cash movements can no longer change."}}};
    if (!managerAtTheTill(context.user) && !carriesApproval(body)) {
        Refusal wanted;
        wanted.add("approval_token", "Changing a cash movement needs a manager's approval.");
        return {422, wanted.body()};
    }

    std::string reasonName;
    const auto reasons = m_data.menu.find("cash_movement_reasons");
    if (reasons != m_data.menu.end() && reasons->is_array())
        for (const Json &r : *reasons)
            if (numberIn(r, "id") == *reasonId && textIn(r, "name")) reasonName = text(*textIn(r, "name"));

    // A reference to the stored record: each assignment below changes it in place, which is why
    // every refusal comes before this point.
    Json &data = movement->data;
    data["direction"] = text(*direction);
    data["amount"] = rounded(*amount);
    // This is the name of the chosen reason from the menu, not the request's "reason", which says
    // why the movement is being changed.
    data["reason"] = reasonName;
    data["cash_movement_reason_id"] = std::int64_t(*reasonId);
    data["note"] = *note;
    data["edited_at"] = text(isoText(now()));
    data["edited_by"] = text(context.user->name);
    // Copied before "may_edit" is added, so the flag goes to the till and not into the record. It
    // can be plain true because a closed drawer was refused above.
    Json answer = data;
    answer["may_edit"] = true;
    // Runs after the new values are in the record and before the save, so that it works from the
    // changed movement.
    refreshFigures(movement->shiftId);
    persist();
    return {200, {{"data", std::move(answer)}}};
}

} // namespace local_service
