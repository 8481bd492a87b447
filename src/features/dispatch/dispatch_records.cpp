/*
 * Reads the service's JSON into dispatch records and lays this till's own work over the board. The
 * small readers at the top turn a missing or mistyped value into nullopt, zero or empty text, so
 * one odd row does not spoil the rest. projectBoard() works in a fixed order: service rows,
 * remembered orders, parked deliveries, then queued steps. Each stage looks up or replaces cards
 * the earlier ones put into the CardMap, so the stages cannot be swapped. The lane functions then
 * sort the finished cards by status.
 */
#include "features/dispatch/dispatch_records.h"

#include "core/bounded_json.h"
#include "core/json_values.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Answers a shared null for a missing key or a value that is no map, so lookups can be chained:
// without "customer", reading its "name" simply finds nothing. The reference otherwise points into
// `map` and must not outlive it.
const Json &field(const Json &map, const char *key) {
    static const Json none;
    if (!map.is_object()) return none;
    const auto found = map.find(key);
    return found == map.end() ? none : *found;
}

std::optional<double> numberAt(const Json &map, const char *key) {
    const Json &value = field(map, key);
    // Text such as "5" and flags do not count as numbers here.
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// Truncated towards zero; a number beyond the integers counts as missing. Counts only: ids are read
// whole by `json_values::wholeId`, past 9e15 too, and a fraction names no record.
std::optional<std::int64_t> integerAt(const Json &map, const char *key) {
    const std::optional<double> number = numberAt(map, key);
    // A double holds whole numbers exactly up to about 9.007e15, so the bound stays just below
    // that and keeps the cast further down within range.
    if (!number || std::fabs(*number) > 9.0e15) return std::nullopt;
    // A value stored as an integer is taken directly; only fractions go through the double, where
    // -2.7 becomes -2.
    if (field(map, key).is_number_integer()) return field(map, key).get<std::int64_t>();
    return static_cast<std::int64_t>(std::trunc(*number));
}

// Text as it is, a number or a flag written out; none for null, maps and lists.
std::optional<QString> textAt(const Json &map, const char *key) {
    const Json &value = field(map, key);
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // Integers are tested first because is_number() is true for them as well. Written as a double,
    // 1234567 would come out as "1.23457e+06".
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    if (value.is_number()) return QString::number(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? u"true"_s : u"false"_s;
    return std::nullopt;
}

int countAt(const Json &map, const char *key) {
    // Clamped while still 64 bits wide, before the narrowing cast: 3000000000 becomes 2147483647
    // instead of wrapping. A missing count is 0.
    return static_cast<int>(std::clamp<std::int64_t>(integerAt(map, key).value_or(0), INT32_MIN, INT32_MAX));
}

// Stored text that holds something other than a map counts as an empty one, so the callers can
// look fields up without a check of their own.
Json storedMap(const QString &text) {
    Json value = bounded_json::parse(text.toUtf8());
    return value.is_object() ? value : Json::object();
}

bool textIs(const Json &map, const char *key, const char *want) {
    const Json &value = field(map, key);
    return value.is_string() && value.get_ref<const std::string &>() == want;
}

// Builds a card from a delivery parked here. Its id stays 0, so key() and the queued steps go by
// the hold's uuid.
DeliveryOrder parkedCard(const LocalHold &hold) {
    DeliveryOrder card;
    card.sourceMap = storedMap(hold.payload);
    card.holdUuid = hold.clientUuid;
    card.orderNo = hold.localRef;
    card.status = u"pending"_s;
    // The parsed totals are a temporary that lives to the end of this statement. money() must
    // therefore read the field here; a reference kept for later would dangle.
    card.total = json_values::money(field(storedMap(hold.quotedTotals), "items_total"));
    const Json &customer = field(card.sourceMap, "customer");
    card.customerName = textAt(customer, "name");
    card.address = textAt(customer, "address");
    return card;
}

// Moves a card to where one queued step leaves it. An assign without a rider name keeps the rider
// already shown, and an unknown action leaves the status alone but still counts as queued.
DeliveryOrder laidOver(DeliveryOrder card, const DispatchEvent &event) {
    if (event.action == u"assign") {
        card.status = u"assigned"_s;
        if (event.riderName) card.rider = event.riderName;
    } else if (event.action == u"unassign") {
        card.status = u"pending"_s;
        card.rider.reset();
    } else if (event.action == u"out") {
        card.status = u"out"_s;
    } else if (event.action == u"delivered") {
        card.status = u"delivered"_s;
    } else if (event.action == u"failed") {
        card.status = u"failed"_s;
        if (event.reasonName) card.failureReason = event.reasonName;
    }
    ++card.queued;
    // The error and the event id are overwritten together, so a retry acts on the step whose error
    // is shown. With several refused steps the last one wins.
    if (event.pushError) {
        card.pushError = event.pushError;
        card.failedEventId = event.id;
    }
    return card;
}

// Cards by key in the order each key was first put in.
class CardMap {
public:
    bool contains(const QString &key) const { return m_index.contains(key); }
    void put(DeliveryOrder card) {
        const QString key = card.key();
        // A key already known is replaced in its old place, so the board does not reorder when a
        // card is laid again.
        if (const auto found = m_index.find(key); found != m_index.end()) {
            m_cards[found->second] = std::move(card);
            return;
        }
        m_index.emplace(key, m_cards.size());
        m_cards.push_back(std::move(card));
    }
    // Throws for an unknown key, so contains() comes first. A later put() may grow the vector and
    // invalidate the reference.
    DeliveryOrder &at(const QString &key) { return m_cards[m_index.at(key)]; }
    // Moves the cards out while m_index keeps its old positions, so this has to be the last call.
    std::vector<DeliveryOrder> take() { return std::move(m_cards); }

private:
    std::map<QString, std::size_t> m_index;
    std::vector<DeliveryOrder> m_cards;
};

} // namespace

DeliveryOrder DeliveryOrder::fromJson(const Json &row) {
    DeliveryOrder order;
    order.sourceMap = row.is_object() ? row : Json::object();
    order.id = json_values::wholeId(field(row, "id")).value_or(0);
    // The order number wins, then the call reference; with neither the dash from the declaration
    // stays.
    if (std::optional<QString> number = textAt(row, "order_no"))
        order.orderNo = *number;
    else if (std::optional<QString> call = textAt(row, "call_ref"))
        order.orderNo = *call;
    order.status = textAt(row, "dispatch_status").value_or(QString());
    order.total = json_values::money(field(row, "total"));
    const Json &customer = field(row, "customer");
    order.customerName = textAt(customer, "name");
    order.address = textAt(customer, "address");
    order.areaLabel = textAt(row, "area_name");
    order.rider = textAt(row, "rider");
    order.failureReason = textAt(row, "failed_reason");
    if (const std::optional<std::int64_t> late = integerAt(row, "minutes_late"))
        order.lateMinutes = static_cast<int>(std::clamp<std::int64_t>(*late, INT32_MIN, INT32_MAX));
    const Json &late = field(row, "is_late");
    // Lateness is the service's own flag and is not worked out from the minutes.
    order.isLate = late.is_boolean() && late.get<bool>();
    return order;
}

QString DeliveryOrder::key() const { return holdUuid ? u"h"_s + *holdUuid : u"o"_s + QString::number(id); }

RiderRun RiderRun::fromJson(const Json &row) {
    RiderRun run;
    run.riderId = json_values::wholeId(field(row, "rider_id")).value_or(0);
    run.name = textAt(row, "name").value_or(QString());
    run.delivered = countAt(row, "delivered");
    run.failed = countAt(row, "failed");
    run.unpaid = countAt(row, "unpaid");
    run.cash = json_values::money(field(row, "cash"));
    run.card = json_values::money(field(row, "card"));
    // Declared cash and variance stay optional because "not counted" differs from a count of 0.
    run.declared = json_values::moneyGiven(field(row, "declared"));
    run.variance = json_values::moneyGiven(field(row, "variance"));
    const Json &settled = field(row, "settled");
    run.settled = settled.is_boolean() && settled.get<bool>();
    return run;
}

Rider Rider::fromJson(const Json &row) {
    return {.id = json_values::wholeId(field(row, "id")).value_or(0),
            .name = textAt(row, "name").value_or(QString())};
}

// Takes the answer by value so that its rows can be moved out. Anything but a map with a "data"
// list gives no rows, and entries that are not maps are skipped.
std::vector<Json> dispatchRows(Json answer) {
    std::vector<Json> rows;
    if (!answer.is_object()) return rows;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array()) return rows;
    rows.reserve(data->size());
    for (Json &entry : *data)
        if (entry.is_object()) rows.push_back(std::move(entry));
    return rows;
}

std::vector<Rider> ridersOf(const Json &list) {
    std::vector<Rider> riders;
    if (!list.is_array()) return riders;
    for (const Json &entry : list)
        if (entry.is_object()) riders.push_back(Rider::fromJson(entry));
    return riders;
}

std::vector<DeliveryOrder> projectBoard(const std::vector<Json> &rows, const DispatchLocalWork &local) {
    CardMap cards;
    // Rows sharing an id become one card: the contents of the last at the place of the first.
    for (const Json &row : rows)
        cards.put(DeliveryOrder::fromJson(row));

    for (const ServerHold &hold : local.remembered) {
        const Json payload = storedMap(hold.payload);
        // Orders remembered from other kinds of sale, and deliveries that never had a dispatch
        // status, do not belong on the board.
        if (!textIs(payload, "type", "delivery") || field(payload, "dispatch_status").is_null()) continue;
        DeliveryOrder card = DeliveryOrder::fromJson(payload);
        // The remembered row's own id is the order's, whatever its payload says.
        card.id = hold.orderId;
        // The service's row is the newer word, so a remembered order only fills a gap.
        if (!cards.contains(card.key())) cards.put(std::move(card));
    }

    for (const LocalHold &hold : local.parked) {
        if (hold.orderType != u"delivery") continue;
        if (!textIs(storedMap(hold.payload), "status", "confirmed")) continue;
        cards.put(parkedCard(hold));
    }

    // Steps are laid in list order: an assign followed by an out leaves the card "out" with queued
    // at 2.
    for (const DispatchEvent &event : local.queued) {
        QString key;
        // The order id is tried first and the hold's uuid serves when no such card is present. A
        // step for a delivery parked as "ab" with order 57 not on the board therefore lands on key
        // "hab". A step that matches no card is skipped.
        if (event.orderId && cards.contains(u"o"_s + QString::number(*event.orderId)))
            key = u"o"_s + QString::number(*event.orderId);
        else if (event.holdUuid)
            key = u"h"_s + *event.holdUuid;
        if (key.isEmpty() || !cards.contains(key)) continue;
        DeliveryOrder &card = cards.at(key);
        card = laidOver(std::move(card), event);
    }
    return cards.take();
}

// These numbers index the array built in dispatchLanes() and the lane models of the screen
// controller, so the order must stay the same in all of them.
std::optional<std::size_t> dispatchLaneOf(const DeliveryOrder &order) {
    if (order.status == u"pending") return 0;
    if (order.status == u"assigned") return 1;
    if (order.status == u"out") return 2;
    if (order.isDone()) return 3;
    return std::nullopt;
}

// An empty list of orders gives the bare titles and hints, which the screen controller uses on
// their own.
std::array<DispatchLane, 4> dispatchLanes(const std::vector<DeliveryOrder> &orders) {
    std::array<DispatchLane, 4> lanes{DispatchLane{u"Waiting"_s, u"Nobody is carrying these yet"_s, {}},
                                      DispatchLane{u"With a rider"_s, u"Still in the building"_s, {}},
                                      DispatchLane{u"Out"_s, u"Left the building"_s, {}},
                                      DispatchLane{u"Done"_s, u"Handed over"_s, {}}};
    for (const DeliveryOrder &order : orders)
        if (const std::optional<std::size_t> lane = dispatchLaneOf(order))
            lanes[*lane].cards.push_back(order);
    return lanes;
}
