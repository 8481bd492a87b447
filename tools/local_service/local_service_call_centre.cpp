// Orders the call centre takes for the demo branch, and the kitchen pass. The operator adds a
// call-centre order ("/operator/incoming") or marks an order's lines ready ("/operator/kitchen/ready");
// a till lists the orders that wait for it ("orders/incoming"), accepts one (it becomes a confirmed
// order of that till, with the kitchen's tickets in the answer, and a delivery goes on the
// dispatch board) or rejects it with a reason, and
// reads the plates at the pass ("kitchen/pass", "mine" for its own orders' plates) and takes one off
// ("kitchen/plates/{id}/collected").

#include "local_service/local_service.h"

#include "local_service/kitchen_jobs.h"
#include "local_service/service_text.h"

#include <algorithm>

namespace local_service {

namespace {

// Seconds between two alarms of a waiting order, and minutes after which a plate is late.
constexpr int alarmEverySeconds = 20;
constexpr int plateLateMinutes = 5;

// Accepting and rejecting both answer 422 with this text once another answer has already settled
// the order.
const char *const notWaiting = "This order is no longer waiting to be accepted.";

// Both marks are needed: the status changes on accept or reject while "call_centre" stays true, so
// the status alone ends the waiting. An order without a status compares as null and does not wait.
bool isWaitingCall(const Json &order) {
    return order.value("call_centre", false) == true && order.value("status", Json()) == "pending";
}

// Pads the id with zeros to at least four digits and never cuts it: 7 gives "CC-0007", 12345 gives
// "CC-12345".
QString callReference(std::int64_t id) { return QStringLiteral("CC-%1").arg(id, 4, 10, QLatin1Char('0')); }

// None for a missing key and for a value that is not a JSON integer, so neither "7" nor 7.0 counts
// as 7.
std::optional<std::int64_t> wholeNumberIn(const Json &body, const char *key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

} // namespace

LocalService::Answer LocalService::callCentreOperatorCall(const Call &call) {
    if (call.method != "POST") return {404, {{"message", "Not found."}}};
    // A body that is not an object becomes an empty one, because value() throws on other JSON
    // types; such a call then runs on the defaults below.
    const Json body = call.body.is_object() ? call.body : Json::object();
    if (call.path == QLatin1String("incoming")) {
        // A pizza and two colas unless the operator names the lines.
        const Json items = body.value("items", Json()).is_array()
                               ? body["items"]
                               : Json::array({{{"variant_id", 102}, {"quantity", 1}},
                                              {{"variant_id", 301}, {"quantity", 2}}});
        const QString type = textIn(body, "type").value_or(QStringLiteral("delivery"));
        // No terminal is named yet: the order belongs to no till until acceptIncoming writes one.
        OrderRecord order;
        order.id = m_state.nextOrderId;
        Json data = Json::object();
        data["id"] = order.id;
        data["order_no"] = text(callReference(order.id));
        data["status"] = "pending";
        data["call_centre"] = true;
        data["type"] = text(type);
        // Pricing comes before the order number is used up and before anything is stored, so an
        // order refused here leaves the state as it was.
        if (!priceInto(data, {{"type", text(type)}, {"items", items}}))
            return {422, {{"message", "A product of this order is not on the menu."}}};
        data["type_label"] = text(orderTypeLabel(type));
        data["source_label"] = "Call centre";
        data["customer"] = {
            {"name", text(textIn(body, "customer").value_or(QStringLiteral("Walk-in caller")))}};
        // The area and the 45 minutes are fixed demo values for a delivery. For another type both
        // keys are still sent, as null.
        data["area_name"] = type == u"delivery" ? Json("Gulberg") : Json(nullptr);
        data["delivery_promise_minutes"] = type == u"delivery" ? Json(45) : Json(nullptr);
        data["scheduled_for"] = nullptr;
        data["taken_by"] = text(textIn(body, "taken_by").value_or(QStringLiteral("Sana (call centre)")));
        data["accepted_at"] = nullptr;
        data["amended_at"] = nullptr;
        data["created_at"] = text(isoText(now()));
        data["lines_version"] = "1";
        data["takes_rounds"] = false;
        // The record gets a copy, because the order is moved into the list below and the same data
        // is still needed for the answer.
        order.data = data;
        ++m_state.nextOrderId;
        m_state.orders.push_back(std::move(order));
        persist();
        return {201, {{"data", std::move(data)}}};
    }
    // "kitchen/ready": the lines of the named order (else of the newest open one) are ready at the pass.
    const OrderRecord *order = nullptr;
    // A whole-number "order_id" settles the choice: if no order has it, the call is refused and
    // does not fall back to the newest open one.
    if (const auto id = wholeNumberIn(body, "order_id")) {
        order = orderById(*id);
    } else {
        // Walks from the end of the list, where new orders are appended, and stops at the first
        // held or confirmed one. A call-centre order still pending is passed over until a till
        // accepts it.
        for (auto at = m_state.orders.rbegin(); at != m_state.orders.rend() && !order; ++at) {
            const Json status = at->data.value("status", Json());
            // The pointer stays valid because only plates are added below; adding to the orders
            // could move them in memory.
            if (status == "held" || status == "confirmed") order = &*at;
        }
    }
    if (!order) return {422, {{"message", "There is no open order whose lines could be ready."}}};
    Json made = Json::array();
    // Makes one plate for each line, not for each piece: a line of two colas is one plate with
    // quantity 2. An order without lines is answered with an empty list.
    for (const Json &item : order->data.value("items", Json::array())) {
        if (!item.is_object()) continue;
        Json plate = Json::object();
        plate["id"] = m_state.nextPlateId;
        plate["quantity"] = item.value("quantity", Json(1)).is_number() ? item["quantity"] : Json(1);
        plate["name"] = item.value("name", Json("")).is_string() ? item["name"] : Json("");
        // A missing name reads as null, which is not a string, so the key is looked up in the
        // constant item only when it exists.
        plate["variant_name"] =
            item.value("variant_name", Json()).is_string() ? item["variant_name"] : Json(nullptr);
        plate["order_no"] = order->data.value("order_no", Json());
        plate["table_number"] = order->data.value("table_number", Json());
        plate["ready_at"] = text(isoText(now()));
        // A plate of an order that no till has taken carries no terminal, which kitchenPass shows
        // to every till, even with "mine". The id here and the one inside the plate's data must
        // match, so the counter moves on only afterwards.
        m_state.plates.push_back({m_state.nextPlateId,
                                  order->terminalId > 0 ? std::optional(order->terminalId) : std::nullopt,
                                  plate});
        ++m_state.nextPlateId;
        made.push_back(std::move(plate));
    }
    persist();
    return {201, {{"data", std::move(made)}}};
}

// Lists the waiting orders for whichever till asks, since none of them has a terminal yet. The
// alarm interval travels with the list in "meta".
LocalService::Answer LocalService::incomingOrders(Context &context) {
    Json data = Json::array();
    bool branchOk = false;
    const std::int64_t branch =
        context.call.query.queryItemValue(QStringLiteral("branch_id")).toLongLong(&branchOk);
    // A missing, unreadable or different branch gives an empty list with status 200, not a
    // refusal.
    if (branchOk && branch == m_data.branchId)
        for (const OrderRecord &order : m_state.orders)
            if (isWaitingCall(order.data)) data.push_back(order.data);
    return {200, {{"data", std::move(data)}, {"meta", {{"alert_seconds", alarmEverySeconds}}}}};
}

// Turns a waiting order into a confirmed one of the calling till. For a delivery, placeForDispatch
// also rewrites the customer to name, phone and address; an operator's order holds just the name,
// so the other two become null.
LocalService::Answer LocalService::acceptIncoming(Context &context) {
    OrderRecord *order = orderById(context.pathId);
    // An order that exists but did not come from the call centre is answered as unknown too.
    if (!order || order->data.value("call_centre", false) != true)
        return {404, {{"message", "This order is not known to the service."}}};
    // The first till to accept changes the status, so a second till that still shows the order
    // gets this refusal and cannot take it over.
    if (!isWaitingCall(order->data)) return {422, {{"message", notWaiting}}};
    order->terminalId = context.terminal->id;
    // From here on incomingOrders leaves the order out, and the operator's "ready" call can pick
    // it as the newest open one.
    order->data["status"] = "confirmed";
    order->data["accepted_at"] = text(isoText(now()));
    order->data["accepted_by"] = text(context.user->name);
    order->data["terminal"] = text(context.terminal->name);
    // An accepted delivery waits on the dispatch board for a rider, as one the till placed does.
    if (order->data.value("type", Json()) == "delivery")
        placeForDispatch(order->data, {{"customer", order->data.value("customer", Json::object())}});
    persist();
    // The tickets go into the answer beside the order and are not written into its data. Reading
    // "order_no" as a string relies on the operator call having stored it as one.
    const Json kitchen =
        kitchenJobs(m_data, Json::array(), order->data.value("items", Json::array()),
                    QString::fromStdString(order->data["order_no"].get<std::string>()), QString(),
                    QString::fromStdString(order->data.value("type", std::string())));
    return {200, {{"data", order->data}, {"kitchen", kitchen}}};
}

// A rejected order stays in the list of orders with its reason, but gets no terminal and no
// dispatch step, so it does not reach the dispatch board.
LocalService::Answer LocalService::rejectIncoming(Context &context) {
    OrderRecord *order = orderById(context.pathId);
    if (!order || order->data.value("call_centre", false) != true)
        return {404, {{"message", "This order is not known to the service."}}};
    if (!isWaitingCall(order->data)) return {422, {{"message", notWaiting}}};
    // Trimmed first, so a reason of nothing but spaces is refused like a missing one.
    const QString reason = textIn(context.call.body, "reason").value_or(QString()).trimmed();
    if (reason.isEmpty()) {
        Refusal refusal;
        refusal.add("reason", "Say why the order cannot be taken.");
        return {422, refusal.body()};
    }
    order->data["status"] = "rejected";
    order->data["reject_reason"] = text(reason);
    order->data["rejected_at"] = text(isoText(now()));
    order->data["rejected_by"] = text(context.user->name);
    persist();
    return {200, {{"data", order->data}}};
}

LocalService::Answer LocalService::kitchenPass(Context &context) {
    const QUrlQuery &query = context.call.query;
    bool branchOk = false;
    const std::int64_t branch = query.queryItemValue(QStringLiteral("branch_id")).toLongLong(&branchOk);
    // Just the exact value "1" turns the filter on; "true" lists the plates of all tills.
    const bool mine = query.queryItemValue(QStringLiteral("mine")) == QLatin1String("1");
    Json data = Json::array();
    if (branchOk && branch == m_data.branchId)
        for (const PlateRecord &plate : m_state.plates)
            if (!mine || !plate.terminalId || *plate.terminalId == context.terminal->id)
                data.push_back(plate.data);
    // The service sends the limit and each plate's "ready_at" but marks no plate as late itself.
    return {200, {{"data", std::move(data)}, {"meta", {{"warn_minutes", plateLateMinutes}}}}};
}

// Collecting removes the plate for good: the time and the name are in the answer alone, and a
// second call for the same plate gets the 404.
LocalService::Answer LocalService::collectPlate(Context &context) {
    const auto found = std::find_if(m_state.plates.begin(), m_state.plates.end(),
                                    [&](const PlateRecord &plate) { return plate.id == context.pathId; });
    if (found == m_state.plates.end()) return {404, {{"message", "This plate is no longer at the pass."}}};
    // The answer is built before the erase, which makes the iterator invalid.
    Json data = {{"id", found->id},
                 {"collected_at", text(isoText(now()))},
                 {"collected_by", text(context.user->name)}};
    m_state.plates.erase(found);
    persist();
    return {200, {{"data", std::move(data)}}};
}

} // namespace local_service
