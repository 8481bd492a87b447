// The dispatch board of the service: the delivery orders it holds with their step, riders and the
// reasons a delivery comes back, the steps themselves, and each rider's cash with the counts the
// till records. The riders are the demo shop's two fixed here and every staff member whose role is
// "rider" (so the rider's phone and the board speak of the same people); the reasons are fixed here.

#include "local_service/local_service.h"
#include "local_service/service_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace local_service {

namespace {

struct DispatchName {
    std::int64_t id;
    const char *name;
};

constexpr std::array<DispatchName, 2> fixedRiders{{{1, "Bilal Khan"}, {2, "Omar Farooq"}}};

struct RiderName {
    std::int64_t id;
    std::string name;
};

std::vector<RiderName> demoRiders(const DemoData &data) {
    std::vector<RiderName> riders;
    for (const DispatchName &rider : fixedRiders)
        riders.push_back({rider.id, rider.name});
    for (const StaffMember &member : data.staff)
        if (member.role == u"rider") riders.push_back({member.id, member.name.toStdString()});
    return riders;
}

std::optional<std::string> riderNameOf(const DemoData &data, std::int64_t id) {
    for (const RiderName &rider : demoRiders(data))
        if (rider.id == id) return rider.name;
    return std::nullopt;
}
constexpr std::array<DispatchName, 3> demoFailureReasons{
    {{1, "Customer did not answer"}, {2, "Wrong address"}, {3, "Refused at the door"}}};

template <std::size_t N>
const char *dispatchNameOf(const std::array<DispatchName, N> &names, std::int64_t id) {
    for (const DispatchName &entry : names)
        if (entry.id == id) return entry.name;
    return nullptr;
}

template <std::size_t N> Json dispatchNameList(const std::array<DispatchName, N> &names) {
    Json list = Json::array();
    for (const DispatchName &entry : names)
        list.push_back({{"id", entry.id}, {"name", entry.name}});
    return list;
}

std::optional<std::int64_t> wholeIn(const Json &map, const char *key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

double roundedMoney(double amount) { return std::round(amount * 100) / 100; }

// The state a step puts an order in; none for a step the service does not take.
const char *stateAfter(const QString &action) {
    static const std::array<std::pair<const char *, const char *>, 5> steps{{{"assign", "assigned"},
                                                                             {"unassign", "pending"},
                                                                             {"out", "out"},
                                                                             {"delivered", "delivered"},
                                                                             {"failed", "failed"}}};
    for (const auto &[name, state] : steps)
        if (action == QLatin1String(name)) return state;
    return nullptr;
}

// The order's step, or none when it is not on the board.
std::optional<std::string> dispatchStepOf(const Json &order) {
    const auto found = order.find("dispatch_status");
    if (found == order.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Whether the order stands where the step would put it: the step's state and, for one that names
// a rider or a reason, that same one.
bool tookAlready(const Json &order, const QString &action, const Json &step) {
    const char *state = stateAfter(action);
    if (!state || dispatchStepOf(order) != state) return false;
    if (action == u"assign") return wholeIn(step, "rider_id") == wholeIn(order, "rider_id");
    if (action == u"failed") return wholeIn(step, "failed_reason_id") == wholeIn(order, "failed_reason_id");
    return true;
}

bool paidFor(const Json &order) {
    const auto found = order.find("status");
    return found != order.end() && found->is_string() && *found == "completed";
}

} // namespace

void LocalService::placeForDispatch(Json &data, const Json &body) {
    data["dispatch_status"] = "pending";
    data["rider_id"] = nullptr;
    data["failed_reason_id"] = nullptr;
    // The service keeps who and where, not the till's whole customer record.
    Json customer = Json::object();
    const auto given = body.find("customer");
    if (given != body.end() && given->is_object())
        for (const char *key : {"name", "phone", "address"})
            customer[key] = given->contains(key) && (*given)[key].is_string() ? (*given)[key] : Json(nullptr);
    data["customer"] = customer;
}

LocalService::Answer LocalService::dispatchOrder(Context &context) {
    const char *reached = stateAfter(context.pathAction);
    if (!reached) return {404, {{"message", "Not found."}}};
    OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    if (order->data.value("type", std::string()) != "delivery")
        return {422, {{"message", "Only a delivery order goes out with a rider."}}};

    const Json &body = context.call.body;
    // A rider's step is answered with the order as the rider's list shows it (with what to collect).
    const auto answered = [&](const Json &data) -> Answer {
        if (context.user && context.user->role == u"rider") return {200, {{"data", riderOrderJson(data)}}};
        return {200, {{"data", data}}};
    };
    // A step sent again, under the key it was taken with or (without one) as the step the order
    // last took, is the one already taken: answered with the order as it is, not taken twice.
    const std::optional<QString> key = textIn(body, "client_uuid");
    const TakenKey taken = takenKey(key, stepRequest(context.pathAction), order->id);
    if (taken.refused) return *taken.refused;
    if (taken.order) return answered(order->data);
    if (tookAlready(order->data, context.pathAction, body)) {
        if (key && !key->isEmpty()) {
            order->stepKeys.push_back({*key, context.pathAction});
            persist();
        }
        return answered(order->data);
    }
    if (order->data.value("status", std::string()) == "voided")
        return {422, {{"message", "This delivery came back and was voided."}}};

    Json data = order->data;
    Refusal refusal;
    if (context.pathAction == u"assign") {
        const std::optional<std::int64_t> rider = wholeIn(body, "rider_id");
        if (!rider || !riderNameOf(m_data, *rider))
            refusal.add("rider_id", "Choose the rider who takes this order.");
        else
            data["rider_id"] = *rider;
    } else if (context.pathAction == u"unassign") {
        data["rider_id"] = nullptr;
    } else if (context.pathAction == u"failed") {
        const std::optional<std::int64_t> reason = wholeIn(body, "failed_reason_id");
        if (!reason || !dispatchNameOf(demoFailureReasons, *reason))
            refusal.add("failed_reason_id", "Choose why the delivery failed.");
        else
            data["failed_reason_id"] = *reason;
    }
    if (refusal.any()) return {422, refusal.body()};
    data["dispatch_status"] = reached;
    // A delivery that came back is voided: nothing is taken and the stock goes back.
    if (context.pathAction == u"failed" && !paidFor(data)) data["status"] = "voided";
    order->data = data;
    if (key && !key->isEmpty()) order->stepKeys.push_back({*key, context.pathAction});
    persist();
    return answered(data);
}

LocalService::Answer LocalService::dispatchBoard(Context &) {
    Json rows = Json::array();
    for (const OrderRecord &order : m_state.orders) {
        const std::optional<std::string> step = dispatchStepOf(order.data);
        if (!step || order.data.value("type", std::string()) != "delivery") continue;
        Json row = order.data;
        const Json rider = row.value("rider_id", Json());
        const std::optional<std::string> riderName =
            rider.is_number_integer() ? riderNameOf(m_data, rider.get<std::int64_t>()) : std::nullopt;
        row["rider"] = riderName ? Json(*riderName) : Json(nullptr);
        const Json reason = row.value("failed_reason_id", Json());
        const char *reasonName = reason.is_number_integer()
                                     ? dispatchNameOf(demoFailureReasons, reason.get<std::int64_t>())
                                     : nullptr;
        row["failed_reason"] = reasonName ? Json(reasonName) : Json(nullptr);
        // The demo shop promises no time.
        row["minutes_late"] = nullptr;
        row["is_late"] = false;
        rows.push_back(std::move(row));
    }
    return {
        200,
        {{"data", std::move(rows)},
         {"meta", {{"business_date", text(now().toLocalTime().date().toString(Qt::ISODate))}, {"late", 0}}}}};
}

LocalService::Answer LocalService::dispatchRiders(Context &) {
    Json riders = Json::array();
    for (const RiderName &rider : demoRiders(m_data))
        riders.push_back({{"id", rider.id}, {"name", rider.name}});
    return {200, {{"data", std::move(riders)}}};
}

LocalService::Answer LocalService::failureReasons(Context &) {
    return {200, {{"data", dispatchNameList(demoFailureReasons)}}};
}

LocalService::Answer LocalService::riderSettlements(Context &) {
    Json rows = Json::array();
    for (const RiderName &rider : demoRiders(m_data)) {
        int delivered = 0;
        int failed = 0;
        int unpaid = 0;
        double cash = 0;
        double card = 0;
        for (const OrderRecord &order : m_state.orders) {
            if (order.data.value("rider_id", Json()) != Json(rider.id)) continue;
            const std::optional<std::string> step = dispatchStepOf(order.data);
            if (step == "failed") ++failed;
            if (step != "delivered") continue;
            ++delivered;
            if (!paidFor(order.data)) {
                ++unpaid;
                continue;
            }
            for (const Json &payment : order.data.value("payments", Json::array())) {
                const double amount =
                    payment.value("amount", Json(0)).is_number() ? payment["amount"].get<double>() : 0;
                (payment.value("method", std::string()) == "cash" ? cash : card) += amount;
            }
        }
        const Json *last = nullptr;
        for (const Json &settlement : m_state.riderCounts)
            if (settlement.value("rider_id", Json()) == Json(rider.id)) last = &settlement;
        if (delivered == 0 && failed == 0 && !last) continue;
        rows.push_back({{"rider_id", rider.id},
                        {"name", rider.name},
                        {"delivered", delivered},
                        {"failed", failed},
                        {"unpaid", unpaid},
                        {"cash", roundedMoney(cash)},
                        {"card", roundedMoney(card)},
                        {"declared", last ? (*last)["declared_cash"] : Json(nullptr)},
                        {"variance", last ? (*last)["variance"] : Json(nullptr)},
                        {"settled", last != nullptr}});
    }
    return {200, {{"data", std::move(rows)}, {"meta", {{"enabled", true}}}}};
}

LocalService::Answer LocalService::settleRider(Context &context) {
    const Json &body = context.call.body;
    // A count sent again under the key it was first sent with is the one already taken.
    const Json key = body.value("client_uuid", Json());
    if (key.is_string() && !key.get<std::string>().empty())
        for (const Json &settlement : m_state.riderCounts)
            if (settlement.value("client_uuid", Json()) == key) return {201, {{"data", settlement}}};
    const std::optional<std::int64_t> rider = wholeIn(body, "rider_id");
    const std::optional<double> declared = numberIn(body, "declared_cash");
    Refusal refusal;
    if (!rider || !riderNameOf(m_data, *rider))
        refusal.add("rider_id", "Choose the rider whose cash this is.");
    if (!declared || !std::isfinite(*declared) || *declared < 0)
        refusal.add("declared_cash", "The counted cash is an amount of at least 0.");
    const auto notes = body.find("notes");
    if (notes != body.end() && !notes->is_null() && !notes->is_string())
        refusal.add("notes", "The notes are a text.");
    if (refusal.any()) return {422, refusal.body()};

    // What the rider owes is what the service works out now, not what the till saw.
    double expected = 0;
    const Answer runs = riderSettlements(context);
    for (const Json &row : runs.body["data"])
        if (row["rider_id"] == Json(*rider)) expected = row["cash"].get<double>();
    Json settlement{{"id", static_cast<std::int64_t>(m_state.riderCounts.size()) + 1},
                    {"client_uuid", key.is_string() ? key : Json(nullptr)},
                    {"rider_id", *rider},
                    {"declared_cash", roundedMoney(*declared)},
                    {"expected_cash", expected},
                    {"variance", roundedMoney(*declared - expected)},
                    {"notes", notes != body.end() && notes->is_string() ? *notes : Json(nullptr)},
                    {"settled_by", text(context.user->name)},
                    {"settled_at", text(isoText(now()))}};
    m_state.riderCounts.push_back(settlement);
    persist();
    return {201, {{"data", std::move(settlement)}}};
}

} // namespace local_service
