// What a rider's phone asks of the service: who the rider is with the duty and tracking settings,
// the rider's delivery orders and the branch's orders still waiting for a rider (in the rider's
// shape, built from the orders the service keeps), the duty's start and end, and the location
// samples the phone sends up. The delivery steps themselves are the orders' dispatch steps.

#include "local_service/local_service.h"
#include "local_service/service_text.h"

namespace local_service {

namespace {

// Each handler turns away a user who is not a rider with this one 403 answer before it does
// anything else. riderOrders sorts the stored deliveries into two lists, and riderOrderJson with
// riderItemOf reshapes each order, putting null or a default where a field is missing or of the
// wrong type. The duty is kept per staff id in m_riderDuty: riderDuty writes it and riderMe
// reports it. Nothing here changes an order or calls persist().
const Json riderOnly = {{"message", "Only a rider signs in to rider mode."}};

// Covers a null user too, which is why the handlers may dereference context.user once this has
// passed.
bool isRider(const StaffMember *user) { return user && user->role == u"rider"; }

// The failure reasons of the shop's menu, else the demo's own.
Json failureReasonsOf(const Json &menu) {
    const auto listed = menu.find("delivery_failure_reasons");
    // An empty list also falls back to the demo's reasons, so the phone has something to choose
    // from.
    if (listed != menu.end() && listed->is_array() && !listed->empty()) return *listed;
    return Json::array({{{"id", 1}, {"name", "Nobody at home"}},
                        {{"id", 2}, {"name", "Wrong address"}},
                        {{"id", 3}, {"name", "Customer refused the order"}}});
}

// A text of the order's own, or null.
Json textOrNull(const Json &object, const char *key) {
    // A number or any other type gives null as well, so the phone sees either text or null under
    // these keys.
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? *found : Json(nullptr);
}

// One line of the order as the rider reads it: the item, its options and its components.
Json riderItemOf(const Json &item) {
    Json options = Json::array();
    // A modifier without a text name is left out, not sent as null, so "options" is a plain list
    // of texts.
    for (const Json &modifier : item.value("modifiers", Json::array()))
        if (modifier.is_object() && modifier.value("name", Json()).is_string())
            options.push_back(modifier["name"]);
    Json components = Json::array();
    for (const Json &component : item.value("components", Json::array())) {
        // Must come before the value() calls below, which throw on anything but an object.
        if (!component.is_object()) continue;
        components.push_back({{"quantity", component.value("quantity", Json(1))},
                              {"name", textOrNull(component, "name")},
                              {"variant_name", textOrNull(component, "variant_name")}});
    }
    // The default of value() covers a missing key only; a quantity that is there but null or text
    // is turned into 1 when the answer is built.
    const Json quantity = item.value("quantity", Json(1));
    return {{"name", textOrNull(item, "name")},
            {"variant_name", textOrNull(item, "variant_name")},
            {"quantity", quantity.is_number() ? quantity : Json(1)},
            {"options", std::move(options)},
            {"components", std::move(components)},
            {"notes", textOrNull(item, "notes")}};
}

} // namespace

Json LocalService::riderOrderJson(const Json &order) const {
    Json customer = order.value("customer", Json::object());
    // value() hands back a customer stored as null as it is, so anything but an object is replaced
    // by an empty one and the three customer fields come out null.
    if (!customer.is_object()) customer = Json::object();
    Json items = Json::array();
    for (const Json &item : order.value("items", Json::array()))
        if (item.is_object()) items.push_back(riderItemOf(item));
    // Decides what the rider collects at the door: an unpaid order of 850 gives amount 850 and
    // "cash", a completed one gives 0 and "paid".
    const bool paid = order.value("status", std::string()) == "completed";
    const Json total = order.value("total", Json(0));
    // A missing dispatch status, or one that is not text, reads as "pending", the same rule
    // riderOrders uses to pick the waiting orders.
    const Json status = order.value("dispatch_status", Json("pending"));
    return {{"id", order.value("id", Json(0))},
            {"order_no", textOrNull(order, "order_no")},
            {"dispatch_status", status.is_string() ? status : Json("pending")},
            {"customer",
             {{"name", textOrNull(customer, "name")},
              {"phone", textOrNull(customer, "phone")},
              {"address", textOrNull(customer, "address")}}},
            {"area_name", textOrNull(order, "area_name")},
            {"notes", textOrNull(order, "notes")},
            {"promised_at", textOrNull(order, "promised_at")},
            {"minutes_late", nullptr},
            {"collect",
             {{"amount", paid ? Json(0) : (total.is_number() ? total : Json(0))},
              {"how", paid ? "paid" : "cash"}}},
            {"items", std::move(items)},
            {"branch", {{"phone", nullptr}}},
            {"drop", nullptr},
            {"pin", {{"saveable", true}, {"current", nullptr}}}};
}

LocalService::Answer LocalService::riderMe(Context &context) {
    if (!isRider(context.user)) return {403, riderOnly};
    const StaffMember &rider = *context.user;
    // Indexing adds a default entry for a rider who has none yet, so this read can make the map
    // grow.
    const RiderDuty &duty = m_riderDuty[rider.id];
    return {
        200,
        {{"data",
          {{"rider",
            {{"id", rider.id}, {"name", text(rider.name)}, {"code", "R-" + std::to_string(rider.id)}}},
           {"branch", {{"id", m_data.branchId}, {"name", text(m_data.branchName)}, {"phone", nullptr}}},
           {"duty",
            {{"is_open", duty.open}, {"started_at", duty.open ? Json(text(duty.startedAt)) : Json(nullptr)}}},
           {"ping_seconds_out", 15},
           {"ping_seconds_idle", 60},
           {"self_assign", true},
           {"batch", 100},
           {"failure_reasons", failureReasonsOf(m_data.menu)},
           {"pin_accuracy_metres", 50},
           {"pin_move_metres", 75}}}}};
}

LocalService::Answer LocalService::riderOrders(Context &context) {
    if (!isRider(context.user)) return {403, riderOnly};
    Json mine = Json::array();
    Json waiting = Json::array();
    for (const OrderRecord &order : m_state.orders) {
        const Json &data = order.data;
        if (data.value("type", std::string()) != "delivery" ||
            data.value("status", std::string()) == "voided")
            continue;
        // The type is checked first because value() with a text default throws when the stored
        // value is not text, and one odd order would then fail the whole list.
        const std::string status = data.value("dispatch_status", Json("pending")).is_string()
                                       ? data.value("dispatch_status", std::string("pending"))
                                       : std::string("pending");
        const Json rider = data.value("rider_id", Json());
        // The rider's own orders are listed whatever their dispatch status, completed ones
        // included; only voided ones were dropped above.
        if (rider.is_number_integer() && rider.get<std::int64_t>() == context.user->id)
            mine.push_back(riderOrderJson(data));
        else if ((status == "pending" || status == "waiting") && !rider.is_number())
            waiting.push_back(riderOrderJson(data));
    }
    return {200, {{"data", std::move(mine)}, {"waiting", std::move(waiting)}}};
}

// Serves both the start and the end of a duty. Both need a valid time, though only a start stores
// it.
LocalService::Answer LocalService::riderDuty(Context &context, bool open) {
    if (!isRider(context.user)) return {403, riderOnly};
    const std::optional<QString> at = textIn(context.call.body, "occurred_at");
    if (!at || !utcFrom(*at).isValid())
        return {422,
                {{"message", "The time of the duty change is missing."},
                 {"errors", {{"occurred_at", "Give the time as ISO-8601 text."}}}}};
    RiderDuty &duty = m_riderDuty[context.user->id];
    duty.open = open;
    // Stored as isoText writes it, not as the phone sent it, and cleared at the end. Starting
    // again during an open duty replaces the earlier start time.
    duty.startedAt = open ? isoText(utcFrom(*at)) : QString();
    return {200,
            {{"data",
              {{"is_open", duty.open}, {"started_at", open ? Json(text(duty.startedAt)) : Json(nullptr)}}}}};
}

LocalService::Answer LocalService::riderDutyStart(Context &context) { return riderDuty(context, true); }
LocalService::Answer LocalService::riderDutyEnd(Context &context) { return riderDuty(context, false); }

LocalService::Answer LocalService::riderPings(Context &context) {
    if (!isRider(context.user)) return {403, riderOnly};
    // value() returns a temporary, and binding it to a const reference keeps it alive to the end
    // of the method.
    const Json &pings = context.call.body.value("pings", Json());
    if (!pings.is_array())
        return {422,
                {{"message", "The positions are missing."},
                 {"errors", {{"pings", "Send a list of positions."}}}}};
    std::int64_t taken = 0;
    // Samples are counted, not kept. One without a numeric "lat" and "lng" is passed over without
    // an error: of 5 sent with 1 lacking "lng", "received" is 4. An empty list is accepted and
    // gives 0.
    for (const Json &ping : pings)
        if (ping.is_object() && ping.value("lat", Json()).is_number() &&
            ping.value("lng", Json()).is_number())
            ++taken;
    // One running count for all riders together.
    m_riderPingsTaken += taken;
    return {200, {{"data", {{"received", taken}}}}};
}

} // namespace local_service
