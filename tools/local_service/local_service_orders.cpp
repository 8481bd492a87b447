// Orders, kitchen rounds, payments, delivery steps, expenses and cash movements as the service
// takes them. A till sends a write again until it hears an answer, so every record that carries a
// "client_uuid" is kept once: the same key is answered with the stored record, as the service does.
// A key is one request: sent for another request, or on another order, it is refused.

#include "local_service/local_service.h"

#include "local_service/kitchen_jobs.h"
#include "local_service/order_pricing.h"
#include "local_service/service_text.h"

#include <array>

namespace local_service {

namespace {

// Takes the tills' writes into m_state and answers each with the stored record. An order is priced
// into a Json by priceInto, given its kitchen jobs, stored, and only then are a closed drawer's
// figures refreshed and the state persisted. A later round or payment works on a copy of the
// order's data, so a refusal leaves the stored order as it was. Client uuids are looked up before
// a body is validated, so a repeated write gets its answer even if the drawer or the order has
// changed since. Expenses and cash movements follow the same path with their own lists and
// counters.
const char *const notOnMenu = "A product of this order is not on the menu.";
const char *const drawerNotOpened = "This drawer's opening has not reached the service yet.";
const char *const keyOfAnotherRequest = "This client uuid was already used for another request.";
// A figure below a cent rounds to nothing: no money moves, so no record is made of it.
constexpr double minimumAmount = 0.01;

// Pads to four digits but never cuts: 7 under "LS-" gives "LS-0007" and 12345 gives "LS-12345".
QString numbered(const char *prefix, std::int64_t id) {
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0'));
}

Json optionalJson(const std::optional<QString> &value) { return value ? Json(text(*value)) : Json(nullptr); }

} // namespace

// The payments as the service keeps them: method, its label and amount, the account paid into, and
// for cash what was handed over.
Json LocalService::paymentsOf(const Json &body) const {
    // The result is an array in every case. createOrder relies on this: an empty one means nothing
    // was paid, which decides both the order's status and whether a missing drawer matters.
    Json payments = Json::array();
    const auto given = body.find("payments");
    if (given == body.end() || !given->is_array()) return payments;
    for (const Json &payment : *given) {
        // An entry without a method or an amount is dropped silently, not refused; the remaining
        // payments still count.
        if (!payment.is_object() || !textIn(payment, "method") || !numberIn(payment, "amount")) continue;
        const QString method = *textIn(payment, "method");
        Json kept{{"method", text(method)},
                  {"method_label", text(methodLabel(method, payment.value("payment_account_id", Json())))},
                  {"amount", rounded(*numberIn(payment, "amount"))}};
        if (const auto account = payment.find("payment_account_id");
            account != payment.end() && account->is_number_integer())
            kept["payment_account_id"] = *account;
        // A tendered figure sent with any method but cash is left out of the record.
        if (const auto tendered = numberIn(payment, "tendered"); tendered && method == u"cash")
            kept["tendered"] = rounded(*tendered);
        payments.push_back(std::move(kept));
    }
    return payments;
}

QString LocalService::methodLabel(const QString &method, const Json &accountId) const {
    // The name of the account paid into wins over the method's general label, so a "bank" payment
    // to an account on the menu shows that account's name. Without a match the label falls back to
    // the table below.
    if (accountId.is_number_integer())
        for (const Json &account : m_data.menu.value("payment_accounts", Json::array()))
            if (account.value("id", Json()) == accountId && textIn(account, "name"))
                return *textIn(account, "name");
    static const std::array<std::pair<const char *, const char *>, 5> labels{{{"cash", "Cash"},
                                                                              {"card", "Card"},
                                                                              {"wallet", "Wallet"},
                                                                              {"bank", "Bank transfer"},
                                                                              {"credit", "Credit"}}};
    for (const auto &[word, label] : labels)
        if (method == QLatin1String(word)) return QString::fromLatin1(label);
    // A method the table does not hold is shown by its own word, so the label is never missing.
    return method;
}

namespace {

bool settingIsTrue(const Json &menu, const char *key) {
    // The key is one flat name with a dot in it, not a path into nested objects. Only the JSON
    // value true counts: 1 or "true" reads as off, and so does a settings value that is no object.
    const Json settings = menu.value("settings", Json::object());
    return settings.is_object() && settings.value(key, Json()) == Json(true);
}

bool isPaid(const Json &order) {
    return order.value("status", Json()).is_string() && order["status"] == "completed";
}

} // namespace

// An order found here may be changed by the caller: the next write of the state carries it.
OrderRecord *LocalService::orderById(std::int64_t id) {
    for (OrderRecord &order : m_state.orders)
        if (order.id == id) {
            // The mark is set on lookup, before the caller has changed anything, so a caller that
            // only reads the order marks it too.
            m_touchedOrders.insert(order.id);
            return &order;
        }
    return nullptr;
}

QString LocalService::createRequest() { return QStringLiteral("create"); }
QString LocalService::completeRequest() { return QStringLiteral("complete"); }
// With an empty action this gives "step " with its trailing blank, which takenKey uses as the
// prefix common to all steps.
QString LocalService::stepRequest(const QString &action) { return QStringLiteral("step ") + action; }

LocalService::TakenKey LocalService::takenKey(const std::optional<QString> &key, const QString &request,
                                              std::optional<std::int64_t> orderId) {
    // Three outcomes: an order to replay, a refusal, or neither, which means the key is new. A
    // write without a key, or with an empty one, counts as new, so nothing guards it against being
    // taken twice.
    if (!key || key->isEmpty()) return {};
    for (OrderRecord &order : m_state.orders) {
        std::optional<QString> takenFor;
        if (order.clientUuid == key)
            takenFor = createRequest();
        else if (order.paidClientUuid == key)
            takenFor = completeRequest();
        for (const StepKey &step : order.stepKeys)
            if (step.clientUuid == *key) takenFor = stepRequest(step.action);
        // The search goes on only while no order holds the key; the first one that does settles
        // the answer.
        if (!takenFor) continue;
        // A step's key kept without its step names a step, whichever it was.
        const bool sameRequest = *takenFor == request || (*takenFor == stepRequest(QString()) &&
                                                          request.startsWith(stepRequest(QString())));
        // A new order has no id to compare, so createOrder passes none. A payment passes its own:
        // the key that paid order 5 is refused for order 6, though both requests are "complete".
        if (sameRequest && (!orderId || *orderId == order.id)) {
            m_touchedOrders.insert(order.id);
            return {&order, std::nullopt};
        }
        Refusal refusal;
        refusal.add("client_uuid", keyOfAnotherRequest);
        return {nullptr, Answer{422, refusal.body()}};
    }
    return {};
}

std::optional<LocalService::Answer> LocalService::drawerOf(const Context &context, ShiftRecord **drawer) {
    *drawer = nullptr;
    // A drawer is named by its id, or by the client uuid it was opened under.
    if (const auto id = numberIn(context.call.body, "shift_id")) {
        // The till's id is part of the match, so a drawer of another till is treated as unknown
        // even when its number is right. When the number finds nothing, the client uuid below is
        // still tried.
        for (ShiftRecord &shift : m_state.shifts)
            if (shift.terminalId == context.terminal->id && double(shift.id) == *id) *drawer = &shift;
        if (*drawer) return std::nullopt;
    }
    const std::optional<QString> named = textIn(context.call.body, "shift_client_uuid");
    // A body that names no drawer gets the till's open one. This may leave the pointer null
    // without a refusal, so callers that end here must test it before use.
    if (!named && !context.call.body.contains("shift_id")) {
        *drawer = openShiftOf(context.terminal->id);
        return std::nullopt;
    }
    for (ShiftRecord &shift : m_state.shifts)
        if (named && shift.terminalId == context.terminal->id && shift.clientUuid == *named) *drawer = &shift;
    if (*drawer) return std::nullopt;
    Refusal refusal;
    // Reached when a drawer was named but not found. The open drawer is not taken in its place,
    // which would book the money to another shift.
    refusal.add("shift", drawerNotOpened);
    return Answer{422, refusal.body()};
}

bool LocalService::priceInto(Json &data, const Json &body) const {
    // Pricing comes before the first write, so on false the caller's data is untouched.
    const std::optional<OrderPrice> price = pricedWithSwitches(body);
    if (!price) return false;
    data["items"] = price->lines;
    data["items_total"] = price->itemsTotal;
    data["discount_amount"] = price->discountAmount;
    data["discount_label"] = price->discountLabel.empty() ? Json(nullptr) : Json(price->discountLabel);
    data["tax_amount"] = price->taxAmount;
    data["tax_breakdown"] = price->taxBreakdown;
    data["delivery_charge"] = price->deliveryCharge;
    data["total"] = price->total;
    // The old discount goes first, so a body without one leaves the order without one. For an
    // order already stored, callers must therefore pass a body merged by keptWith, not the till's
    // own.
    data.erase("discount");
    if (const auto discount = body.find("discount"); discount != body.end() && discount->is_object()) {
        Json kept{{"type", discount->value("type", Json("flat"))},
                  {"value", discount->value("value", Json(0))}};
        if (discount->contains("reason")) kept["reason"] = (*discount)["reason"];
        data["discount"] = std::move(kept);
    }
    data["is_foc"] = body.value("is_foc", Json()).is_boolean() && body["is_foc"] == true;
    return true;
}

void LocalService::settleFiscal(Json &data, const Json &body) const {
    // Both fields are reset first so that they are present on each path: with the setting off they
    // stay null and false.
    data["fiscal_invoice_no"] = nullptr;
    data["fiscal_skipped"] = false;
    if (!settingIsTrue(m_data.menu, "fiscal.enabled")) return;
    const bool asked = settingIsTrue(m_data.menu, "fiscal.ask_per_sale");
    // When the shop asks per sale, silence counts as no: only send_to_authority set to true gets a
    // number, anything else marks the sale as skipped.
    if (asked && body.value("send_to_authority", Json()) != Json(true)) {
        data["fiscal_skipped"] = true;
        return;
    }
    // The number comes from the order's own id, so data must hold "id" before this call; order 42
    // gets "FBR-0042".
    data["fiscal_invoice_no"] = text(numbered("FBR-", data.value("id", Json(0)).get<std::int64_t>()));
}

Json LocalService::keptWith(const Json &order, const Json &body) {
    // Starts from what the order was priced with and lets the body override key by key. Presence
    // decides, not value: a discount left out stays, while one sent as null replaces the old and
    // priceInto then drops it.
    Json input = pricingInputOf(order);
    for (const char *key : {"type", "items", "discount", "is_foc", "free_variant_id", "free_modifier_ids",
                            "delivery_charge", "payments"})
        if (body.contains(key)) input[key] = body[key];
    return input;
}

void LocalService::refreshFigures(std::optional<std::int64_t> shiftId) {
    if (!shiftId) return;
    for (ShiftRecord &shift : m_state.shifts) {
        // Only a closed shift with stored totals is recounted, for a write that arrives after the
        // close. The till's and the closer's names are read back from the old totals, since the
        // recount needs them and replaces the object holding them.
        if (shift.id != *shiftId || shift.open || !shift.totals.is_object()) continue;
        shift.totals = totalsOf(shift, QString::fromStdString(shift.totals.value("terminal", std::string())),
                                QString::fromStdString(shift.totals.value("closed_by", std::string())));
    }
}

LocalService::Answer LocalService::createOrder(Context &context) {
    const Json &body = context.call.body;
    const std::optional<QString> key = textIn(body, "client_uuid");
    // Must come before the drawer and price checks: a repeat of an order already taken is answered
    // as kept even if its drawer or its products would now be refused.
    const TakenKey taken = takenKey(key, createRequest(), std::nullopt);
    if (taken.refused) return *taken.refused;
    if (taken.order) return keptAnswer(*taken.order, createRequest());
    ShiftRecord *drawer = nullptr;
    const Json payments = paymentsOf(body);
    // A drawer the service does not know stops the order only if money came with it; an unpaid
    // order is taken without one.
    if (auto refused = drawerOf(context, &drawer); refused && !payments.empty()) return *refused;

    const bool held = body.value("hold", Json()).is_boolean() && body["hold"] == true;
    const bool confirmed = textIn(body, "status") == QStringLiteral("confirmed");
    OrderRecord order;
    // The id is only borrowed here. The counter moves on after pricing has succeeded, so a refused
    // order uses up no number.
    order.id = m_state.nextOrderId;
    order.terminalId = context.terminal->id;
    order.clientUuid = key;
    // Hold wins over confirmed, and confirmed over payments: payments sent with hold set still
    // give a held order. With neither flag, payments decide between held and completed.
    const QString status = held               ? QStringLiteral("held")
                           : confirmed        ? QStringLiteral("confirmed")
                           : payments.empty() ? QStringLiteral("held")
                                              : QStringLiteral("completed");
    const QString type = textIn(body, "type").value_or(QStringLiteral("takeaway"));
    Json data = Json::object();
    data["id"] = order.id;
    data["order_no"] = text(numbered("LS-", order.id));
    data["client_uuid"] = optionalJson(key);
    data["status"] = text(status);
    data["type"] = text(type);
    data["table_number"] = optionalJson(textIn(body, "table_number"));
    if (!priceInto(data, body)) {
        Refusal refusal;
        refusal.add("items", notOnMenu);
        return {422, refusal.body()};
    }
    data["type_label"] = text(orderTypeLabel(type));
    data["terminal"] = text(context.terminal->name);
    data["cashier"] = text(context.user->name);
    if (status == u"completed") {
        // The shift is tied to the order only once it is paid; a held or confirmed one stays
        // without until completeOrder sets it.
        order.shiftId = drawer ? std::optional(drawer->id) : std::nullopt;
        data["payments"] = payments;
        settleFiscal(data, body);
        data["change_amount"] = changeGiven(payments);
        data["completed_at"] = text(isoText(now()));
    }
    data["shift_id"] = order.shiftId ? Json(*order.shiftId) : Json(nullptr);
    data["rung_at"] = optionalJson(textIn(body, "rung_at"));
    data["created_at"] = text(isoText(now()));
    // Kept as a string because changedSince and addLines read it with a string default; a JSON
    // number here would make that read throw.
    data["lines_version"] = "1";
    data["takes_rounds"] = status != u"completed" && type == u"dine_in";
    if (type == u"delivery") placeForDispatch(data, body);
    // kitchenJobsOf reads the lines from the record, so data must be in place before the call
    // below. It is copied, not moved, because the answer still needs it.
    order.data = data;
    // Every order the service takes goes to the kitchen, paid at once or not.
    const Json kitchen = kitchenJobsOf(order);
    // The jobs are stored with the order so that a repeat of this request returns the same ones.
    if (key) order.kitchenTold[text(createRequest())] = kitchen;

    ++m_state.nextOrderId;
    m_state.orders.push_back(std::move(order));
    // After the move above, order is empty, so the shift is read from the stored element. The
    // refresh comes before persist so that the new figures are saved with the order.
    refreshFigures(m_state.orders.back().shiftId);
    persist();
    return {201, {{"data", std::move(data)}, {"kitchen", kitchen}}};
}

std::optional<LocalService::Answer> LocalService::changedSince(const OrderRecord &order, const Json &body) {
    // Both a round and a payment carry every line of the order: one made from an older copy would
    // take another till's lines off it.
    const std::string version = order.data.value("lines_version", std::string("1"));
    // The check is the till's choice: without expected_lines_version the write goes through
    // whatever the order's version is.
    const auto expected = textIn(body, "expected_lines_version");
    if (!expected || text(*expected) == version) return std::nullopt;
    return Answer{409,
                  {{"message", "This order was changed on another till. Open it again to see it."},
                   {"code", "order_changed"}}};
}

LocalService::Answer LocalService::keptAnswer(const OrderRecord &order, const QString &request) const {
    // The data is the order as it stands now, perhaps paid or changed since, while the kitchen
    // jobs are those of the named request. Where none were stored for it the list is empty.
    return {200, {{"data", order.data}, {"kitchen", order.kitchenTold.value(text(request), Json::array())}}};
}

Json LocalService::kitchenNews(const Json &before, const Json &after) const {
    // A field that is null or no string, such as the table of a takeaway order, becomes empty
    // text, since get would throw on it.
    const auto textOf = [&after](const char *key) {
        const Json value = after.value(key, Json());
        return QString::fromStdString(value.is_string() ? value.get<std::string>() : std::string());
    };
    return kitchenJobs(m_data, before.value("items", Json::array()), after.value("items", Json::array()),
                       textOf("order_no"), textOf("table_number"), textOf("type"));
}

LocalService::Answer LocalService::completeOrder(Context &context) {
    const Json &body = context.call.body;
    const std::optional<QString> key = textIn(body, "client_uuid");
    // Looked up before the paid check: a payment sent again after its answer was lost would
    // otherwise be told that the order is already paid.
    const TakenKey taken = takenKey(key, completeRequest(), context.pathId);
    if (taken.refused) return *taken.refused;
    if (taken.order) return keptAnswer(*taken.order, completeRequest());
    OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    if (isPaid(order->data)) return {422, {{"message", "This order is already paid."}}};
    if (auto changed = changedSince(*order, body)) return *changed;
    ShiftRecord *drawer = nullptr;
    // Only a drawer that was named and not found refuses the payment. With none named and none
    // open it goes through, and shift_id is null.
    if (auto refused = drawerOf(context, &drawer)) return *refused;

    // The paying till sends the lines as its cart holds them; what it leaves out (the discount a
    // recalled cart does not carry, or the lines themselves) stays as the order has it.
    const Json priced = keptWith(order->data, body);
    // The new figures go into a copy, since kitchenNews below still needs the old lines and a
    // refusal must leave the order unchanged.
    Json data = order->data;
    if (!priceInto(data, priced)) {
        Refusal refusal;
        refusal.add("items", notOnMenu);
        return {422, refusal.body()};
    }
    data["status"] = "completed";
    data["completed_at"] = text(isoText(now()));
    data["cashier"] = text(context.user->name);
    data["payments"] = paymentsOf(body);
    data["change_amount"] = changeGiven(data["payments"]);
    data["takes_rounds"] = false;
    // Takes the till's body and not the merged one, because keptWith copies only the pricing keys
    // from it and send_to_authority is not among them.
    settleFiscal(data, body);
    order->shiftId = drawer ? std::optional(drawer->id) : std::nullopt;
    data["shift_id"] = order->shiftId ? Json(*order->shiftId) : Json(nullptr);
    if (const auto rungAt = textIn(body, "rung_at")) data["rung_at"] = text(*rungAt);
    // What the cashier added at the pay sheet is cooked too; the rest the kitchen already has.
    const Json kitchen = kitchenNews(order->data, data);
    if (key) order->kitchenTold[text(completeRequest())] = kitchen;
    // This is the key takenKey looks for, so storing it is what lets a repeated payment find this
    // order.
    order->paidClientUuid = key;
    order->paidTerminalId = context.terminal->id;
    // The old lines are replaced only after kitchenNews has compared them with the new. The order
    // must be stored before refreshFigures, which recounts from the service's state.
    order->data = data;
    refreshFigures(order->shiftId);
    persist();
    return {200, {{"data", std::move(data)}, {"kitchen", kitchen}}};
}

LocalService::Answer LocalService::addLines(Context &context) {
    const Json &body = context.call.body;
    OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    if (isPaid(order->data))
        return {422, {{"message", "This order is already paid, so it takes no further round."}}};
    // A round replaces the whole list of lines, so the version must be checked before pricing.
    if (auto changed = changedSince(*order, body)) return *changed;
    const std::string version = order->data.value("lines_version", std::string("1"));

    // A recalled order's round carries every line as it now stands, but not the discount or the
    // free of charge the order was held with: those stay.
    const Json priced = keptWith(order->data, body);
    Json data = order->data;
    if (!priceInto(data, priced)) {
        Refusal refusal;
        refusal.add("items", notOnMenu);
        return {422, refusal.body()};
    }
    // Each round raises the version by one, "3" to "4", so a till still expecting "3" gets a 409
    // from changedSince. A payment leaves the number alone.
    data["lines_version"] = std::to_string(std::stoll(version) + 1);
    // Must run while order->data still holds the old lines; after the assignment below both sides
    // would be the same.
    const Json kitchen = kitchenNews(order->data, data);
    order->data = data;
    persist();
    return {200, {{"data", std::move(data)}, {"kitchen", kitchen}}};
}

LocalService::Answer LocalService::recordExpense(Context &context) {
    const Json &body = context.call.body;
    const std::optional<QString> key = textIn(body, "client_uuid");
    // An expense may come without a key, and then each sending makes a new record. With one, the
    // stored record is returned before the body is checked, with 200 instead of 201.
    if (key) {
        for (const KeptRecord &kept : m_state.expenses)
            if (kept.clientUuid == key) return {200, {{"data", kept.data}}};
    }
    const auto amount = numberIn(body, "amount");
    const auto category = numberIn(body, "expense_category_id");
    Refusal refusal;
    if (!category) refusal.add("expense_category_id", "Choose the expense head.");
    // A missing amount, a negative one and one below a cent share this refusal: 0.01 passes, 0.009
    // does not.
    if (!amount || *amount < minimumAmount) refusal.add("amount", "The amount must be at least 0.01.");
    if (refusal.any()) return {422, refusal.body()};
    ShiftRecord *drawer = nullptr;
    drawerOf(context, &drawer); // an expense may name a drawer the service does not know yet

    // The id is used up here, after the refusals, so a refused expense leaves no gap in the
    // numbers.
    KeptRecord expense{m_state.nextExpenseId++, context.terminal->id,
                       drawer ? std::optional(drawer->id) : std::nullopt, key, Json::object()};
    Json &data = expense.data;
    data["id"] = expense.id;
    data["expense_no"] = text(numbered("EX-", expense.id));
    data["client_uuid"] = optionalJson(key);
    data["expense_category_id"] = std::int64_t(*category);
    data["amount"] = rounded(*amount);
    // A field left out is written as null, so the record has the same keys whatever the till sent.
    for (const char *optional : {"paid_from", "payee", "reference", "notes"})
        data[optional] = body.contains(optional) ? body[optional] : Json(nullptr);
    data["recorded_by"] = text(context.user->name);
    data["rung_at"] = optionalJson(textIn(body, "rung_at"));
    data["created_at"] = text(isoText(now()));
    // data refers into expense, which is moved into the list next, so the answer is copied first.
    Json answer = data;
    m_state.expenses.push_back(std::move(expense));
    refreshFigures(m_state.expenses.back().shiftId);
    persist();
    return {201, {{"data", std::move(answer)}}};
}

LocalService::Answer LocalService::recordCashMovement(Context &context) {
    const Json &body = context.call.body;
    const std::optional<QString> key = textIn(body, "client_uuid");
    // The stored movement is returned before any check, so a repeat succeeds even if its drawer
    // would no longer be found.
    if (key) {
        for (const KeptRecord &kept : m_state.cashMovements)
            if (kept.clientUuid == key) return {200, {{"data", kept.data}}};
    }
    const std::optional<QString> direction = textIn(body, "direction");
    const auto amount = numberIn(body, "amount");
    const auto reason = numberIn(body, "cash_movement_reason_id");
    Refusal refusal;
    // A missing direction fails both comparisons, since an empty optional equals no string, so it
    // needs no test of its own.
    if (direction != QStringLiteral("in") && direction != QStringLiteral("out"))
        refusal.add("direction", "Say whether the cash goes in or out.");
    if (!amount || *amount < minimumAmount) refusal.add("amount", "The amount must be at least 0.01.");
    if (!reason) refusal.add("cash_movement_reason_id", "Choose a reason.");
    if (!key) refusal.add("client_uuid", "The movement's client uuid is missing.");
    // The client uuid is asked for even when the body has a shift_id. This keeps drawerOf from
    // falling back to the till's open drawer.
    if (!textIn(body, "shift_client_uuid")) refusal.add("shift", "Open a drawer first.");
    if (refusal.any()) return {422, refusal.body()};
    ShiftRecord *drawer = nullptr;
    // The drawer has been named by now, so drawerOf either finds it or refuses; past this line the
    // pointer is not null and is used without a test.
    if (auto refused = drawerOf(context, &drawer)) return *refused;

    // Stays empty when the menu does not list the reason. The movement is still taken, and its
    // reason id is kept beside the empty name.
    std::string reasonName;
    const auto reasons = m_data.menu.find("cash_movement_reasons");
    if (reasons != m_data.menu.end() && reasons->is_array())
        for (const Json &r : *reasons)
            if (numberIn(r, "id") == *reason && textIn(r, "name")) reasonName = text(*textIn(r, "name"));

    KeptRecord movement{m_state.nextCashMovementId++, context.terminal->id, drawer->id, key, Json::object()};
    Json &data = movement.data;
    data["id"] = movement.id;
    data["movement_no"] = text(numbered("CM-", movement.id));
    data["client_uuid"] = optionalJson(key);
    data["shift_id"] = drawer->id;
    data["direction"] = text(*direction);
    data["amount"] = rounded(*amount);
    data["reason"] = reasonName;
    data["cash_movement_reason_id"] = std::int64_t(*reason);
    data["note"] = optionalJson(textIn(body, "note"));
    data["recorded_by"] = text(context.user->name);
    data["rung_at"] = optionalJson(textIn(body, "rung_at"));
    data["created_at"] = text(isoText(now()));
    data["may_edit"] = false;
    // Copied before the move below, because data refers into movement.
    Json answer = data;
    m_state.cashMovements.push_back(std::move(movement));
    // A movement that arrives after its drawer was closed changes that drawer's stored totals; for
    // an open drawer the call does nothing.
    refreshFigures(drawer->id);
    persist();
    return {201, {{"data", std::move(answer)}}};
}

} // namespace local_service
