/*
 * Turns the service's JSON into rider values and derives changed copies of those values. Small
 * helpers each read one key and treat a missing key like null; some throw RiderReadError on a
 * wrong type, while flags, amounts, moments and points fall back quietly. The profile, item and
 * order readers are built from these helpers, and an order can also be read over an earlier one to
 * fill what an answer leaves out. The deriving methods return new values and leave the object they
 * are called on unchanged.
 */
#include "features/rider/rider_records.h"

#include "core/json_values.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numbers>

using Json = nlohmann::ordered_json;
using json_values::textForm;

namespace {

// Carries the key's name in the message, and being noreturn lets the readers go on as if the type
// had been checked.
[[noreturn]] void unreadable(const char *key) {
    throw RiderReadError(std::string("the rider answer's \"") + key + "\" has the wrong type");
}

// The value under `key`, or null when absent; `object` must be an object.
const Json &field(const Json &object, const char *key) {
    // Static, so the reference handed out for an absent key stays valid after the call. For a key
    // that is found the reference points into `object`, which must outlive its use.
    static const Json null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

// A nested object; missing or null reads as an empty one.
Json objectField(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (value.is_null()) return Json::object();
    if (!value.is_object()) unreadable(key);
    return value;
}

// None for missing or null. A fraction is no wrong type here: any JSON number is passed on to
// `integerPart`.
std::optional<std::int64_t> optionalInteger(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_number()) unreadable(key);
    return json_values::integerPart(value);
}

// The fallback stands in for a missing or null value; a text or a list under the key still throws.
std::int64_t integer(const Json &object, const char *key, std::int64_t fallback) {
    return optionalInteger(object, key).value_or(fallback);
}

double real(const Json &object, const char *key, double fallback) {
    const Json &value = field(object, key);
    if (value.is_null()) return fallback;
    if (!value.is_number()) unreadable(key);
    return value.get<double>();
}

// An empty string is kept as a text, distinct from none.
std::optional<QString> optionalText(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) unreadable(key);
    return QString::fromStdString(value.get<std::string>());
}

// Has no type check of its own: whatever is under the key, null included, goes to `textForm`.
QString asText(const Json &object, const char *key) { return textForm(field(object, key)); }

// Only a JSON true counts. Missing, null, 1 and "true" all read as false, without an error.
bool flag(const Json &object, const char *key) {
    const Json &value = field(object, key);
    return value.is_boolean() && value.get<bool>();
}

// Takes an amount sent as a number or as text, so " 12.50 " reads as 12.5. Text that is no number,
// or that parses to infinity or NaN, gives 0, as does any other type; nothing is thrown.
double money(const Json &value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed)) return parsed;
    }
    return 0;
}

// Anything but a non-empty string is none rather than an error, so a malformed time does not lose
// the order around it.
std::optional<UtcTime> moment(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return parseIsoToUtc(text);
}

// A list; missing or null reads as empty.
Json listField(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (value.is_null()) return Json::array();
    if (!value.is_array()) unreadable(key);
    return value;
}

// Quantity 2 of "Fries" in the variant "Large" gives "2 × Fries — Large"; the variant "Regular" is
// left off.
QString componentLine(const Json &component) {
    QString line = riderQuantityText(money(field(component, "quantity"))) + QStringLiteral(" × ") +
                   asText(component, "name");
    const Json &variant = field(component, "variant_name");
    if (!variant.is_null()) {
        const QString text = textForm(variant);
        if (text != u"Regular") line += QStringLiteral(" — ") + text;
    }
    return line;
}

} // namespace

std::optional<GeoPoint> GeoPoint::fromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const Json &lat = field(value, "lat");
    const Json &lng = field(value, "lng");
    if (!lat.is_number() || !lng.is_number()) return std::nullopt;
    return GeoPoint{lat.get<double>(), lng.get<double>()};
}

double GeoPoint::metresTo(const GeoPoint &other) const {
    constexpr double diameter = 12742017.6;
    constexpr double radians = std::numbers::pi / 180;
    const double lat1 = lat * radians;
    const double lat2 = other.lat * radians;
    const double dLat = (other.lat - lat) * radians;
    const double dLng = (other.lng - lng) * radians;
    const double a =
        std::pow(std::sin(dLat / 2), 2) + std::cos(lat1) * std::cos(lat2) * std::pow(std::sin(dLng / 2), 2);
    // The atan2 is half the angle between the points, so it is multiplied by the diameter, not the
    // radius. One degree of latitude apart comes to about 111195 m.
    return diameter * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Missing groups read as empty objects, so an answer without "rider" gives id 0 rather than an
// error; only wrong types throw.
RiderProfile RiderProfile::fromJson(const Json &data) {
    if (!data.is_object()) throw RiderReadError("the rider profile is not an object");
    const Json rider = objectField(data, "rider");
    const Json branch = objectField(data, "branch");
    const Json duty = objectField(data, "duty");
    RiderProfile profile;
    profile.riderId = integer(rider, "id", 0);
    profile.riderName = asText(rider, "name");
    profile.code = optionalText(rider, "code");
    profile.branchId = optionalInteger(branch, "id");
    profile.branchLabel = optionalText(branch, "name");
    profile.branchPhone = optionalText(branch, "phone");
    profile.onDuty = flag(duty, "is_open");
    profile.startedAt = moment(field(duty, "started_at"));
    // The fallbacks here and below repeat the defaults of the struct's members; change both
    // together.
    profile.outSeconds = integer(data, "ping_seconds_out", 15);
    profile.idleSeconds = integer(data, "ping_seconds_idle", 60);
    profile.selfAssign = flag(data, "self_assign");
    profile.batch = integer(data, "batch", 100);
    for (const Json &entry : listField(data, "failure_reasons")) {
        // A reason without a numeric id is skipped, and the rest of the profile is still read.
        if (!entry.is_object() || !field(entry, "id").is_number()) continue;
        profile.failureReasons.push_back(
            {json_values::integerPart(field(entry, "id")).value_or(0), asText(entry, "name")});
    }
    profile.pinAccuracyMetres = real(data, "pin_accuracy_metres", 50);
    profile.pinMoveMetres = real(data, "pin_move_metres", 75);
    return profile;
}

RiderProfile RiderProfile::withDuty(bool open, std::optional<UtcTime> started) const {
    RiderProfile copy = *this;
    copy.onDuty = open;
    // Going off duty clears the start time, whatever `started` holds.
    copy.startedAt = open ? started : std::nullopt;
    return copy;
}

// Expects an object; RiderOrder::fromJson checks that before calling.
RiderItem RiderItem::fromJson(const Json &object) {
    RiderItem item;
    item.name = asText(object, "name");
    item.variantName = optionalText(object, "variant_name");
    item.quantity = money(field(object, "quantity"));
    // Options may be of any JSON type, while components that are not objects are dropped.
    for (const Json &option : listField(object, "options"))
        item.options.append(textForm(option));
    for (const Json &component : listField(object, "components"))
        if (component.is_object()) item.components.append(componentLine(component));
    item.notes = optionalText(object, "notes");
    return item;
}

// Leaves `pending` and `error` empty, as they are not read from the answer; `waiting` comes from
// the caller, who knows which list the order was in.
RiderOrder RiderOrder::fromJson(const Json &object, bool waiting) {
    if (!object.is_object()) throw RiderReadError("a rider order is not an object");
    const Json customer = objectField(object, "customer");
    const Json collect = objectField(object, "collect");
    const Json pin = objectField(object, "pin");
    const Json branch = objectField(object, "branch");
    RiderOrder order;
    order.id = integer(object, "id", 0);
    order.orderNo = asText(object, "order_no");
    order.status = asText(object, "dispatch_status");
    order.customerName = optionalText(customer, "name");
    order.customerPhone = optionalText(customer, "phone");
    order.address = optionalText(customer, "address");
    order.areaLabel = optionalText(object, "area_name");
    order.notes = optionalText(object, "notes");
    order.promisedAt = moment(field(object, "promised_at"));
    order.lateMinutes = optionalInteger(object, "minutes_late");
    order.collectAmount = money(field(collect, "amount"));
    const Json &how = field(collect, "how");
    // Matches the member's default, so an order without a stated way of collecting is a cash one.
    order.collectHow = how.is_null() ? QStringLiteral("cash") : textForm(how);
    for (const Json &entry : listField(object, "items"))
        if (entry.is_object()) order.items.push_back(RiderItem::fromJson(entry));
    order.branchPhone = optionalText(branch, "phone");
    order.waiting = waiting;
    // A malformed point reads as none, unlike a malformed "customer" or "items", which throws.
    order.drop = GeoPoint::fromJson(field(object, "drop"));
    order.pinSaveable = flag(pin, "saveable");
    order.currentPin = GeoPoint::fromJson(field(pin, "current"));
    return order;
}

// Reads the whole answer first, then puts back this order's value for each key that was absent. A
// key present with null counts as given: a null "notes" clears the notes, a missing one keeps
// them. With "collect" holding only "how", the amount stays and the way of collecting changes.
RiderOrder RiderOrder::readOver(const Json &object) const {
    // Throws for an answer that is not an object, so the lookups below can rely on one.
    RiderOrder read = fromJson(object, waiting);
    const auto lacks = [](const Json &in, const char *key) { return !in.is_object() || !in.contains(key); };
    const Json none;
    // The test comes first because looking up an absent key in a const object is undefined. A
    // group that is missing or null lacks all its keys, so each of its members is kept.
    const Json &customer = lacks(object, "customer") ? none : object["customer"];
    const Json &collect = lacks(object, "collect") ? none : object["collect"];
    const Json &branch = lacks(object, "branch") ? none : object["branch"];
    const Json &pin = lacks(object, "pin") ? none : object["pin"];
    // `member` is a pointer to member, generic because the fields differ in type. A field newly
    // read in `fromJson` needs a line below, or a partial answer resets it to its default.
    const auto keep = [&](const Json &in, const char *key, auto member) {
        if (lacks(in, key)) read.*member = this->*member;
    };
    keep(object, "id", &RiderOrder::id);
    keep(object, "order_no", &RiderOrder::orderNo);
    keep(object, "dispatch_status", &RiderOrder::status);
    keep(customer, "name", &RiderOrder::customerName);
    keep(customer, "phone", &RiderOrder::customerPhone);
    keep(customer, "address", &RiderOrder::address);
    keep(object, "area_name", &RiderOrder::areaLabel);
    keep(object, "notes", &RiderOrder::notes);
    keep(object, "promised_at", &RiderOrder::promisedAt);
    keep(object, "minutes_late", &RiderOrder::lateMinutes);
    keep(collect, "amount", &RiderOrder::collectAmount);
    keep(collect, "how", &RiderOrder::collectHow);
    keep(object, "items", &RiderOrder::items);
    keep(branch, "phone", &RiderOrder::branchPhone);
    keep(object, "drop", &RiderOrder::drop);
    keep(pin, "saveable", &RiderOrder::pinSaveable);
    keep(pin, "current", &RiderOrder::currentPin);
    // The answer does not carry these two, so they are copied over by hand.
    read.pending = pending;
    read.error = error;
    return read;
}

RiderOrder RiderOrder::moved(QString newStatus, std::optional<bool> nowWaiting,
                             std::optional<QString> nowPending, std::optional<QString> nowError) const {
    RiderOrder copy = *this;
    copy.status = std::move(newStatus);
    if (nowWaiting) copy.waiting = *nowWaiting;
    // Passing none clears these, so a caller who wants to keep them must hand them in again.
    copy.pending = std::move(nowPending);
    copy.error = std::move(nowError);
    return copy;
}

// An answer that is not an object gives an empty list, but one entry with a field of the wrong
// type fails the whole list.
std::vector<RiderOrder> riderOrdersIn(const Json &answer, const char *key, bool waiting) {
    std::vector<RiderOrder> orders;
    if (!answer.is_object()) return orders;
    for (const Json &entry : listField(answer, key))
        if (entry.is_object()) orders.push_back(RiderOrder::fromJson(entry, waiting));
    return orders;
}

QString riderQuantityText(double quantity) {
    if (!std::isfinite(quantity)) return QStringLiteral("0");
    // Whole numbers go through an integer to print as plain digits; the bound keeps the cast well
    // inside 64 bits.
    if (quantity == std::trunc(quantity) && std::abs(quantity) < 1e15)
        return QString::number(std::int64_t(quantity));
    // The shortest digits that read back as the same double, so 0.1 stays "0.1".
    return QString::number(quantity, 'g', QLocale::FloatingPointShortest);
}

// For a plain optional, none means unchanged, so `profile`, `permission` and `lastFixAt` cannot be
// cleared this way. The duty error and its drop flag have no entry in Changes and carry over as
// they are.
RiderState RiderState::copyWith(const Changes &c) const {
    RiderState next = *this;
    if (c.profile) next.profile = c.profile;
    if (c.orders) next.orders = *c.orders;
    if (c.waiting) next.waiting = *c.waiting;
    if (c.loading) next.loading = *c.loading;
    if (c.busy) next.busy = *c.busy;
    // Two levels: no function keeps the old error, while a function returning none clears it.
    if (c.error) next.error = c.error();
    if (c.notice) next.notice = c.notice();
    if (c.readAt) next.readAt = c.readAt();
    if (c.permission) next.permission = c.permission;
    if (c.lastFixAt) next.lastFixAt = c.lastFixAt;
    if (c.lastAccuracy) next.lastAccuracy = c.lastAccuracy();
    if (c.waitingPings) next.waitingPings = *c.waitingPings;
    if (c.waitingSteps) next.waitingSteps = *c.waitingSteps;
    return next;
}

// Looks only at the rider's own orders, not at those in `waiting`.
bool RiderState::hasOrderOut() const {
    return std::ranges::any_of(orders, [](const RiderOrder &o) { return o.isOut(); });
}

QString riderClock(UtcTime time) {
    const QTime local = time.toQDateTime().toLocalTime().time();
    // Hours 0 and 12 both leave remainder 0 and show as 12; 15 shows as 3.
    const int hour = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(local.minute(), 2, 10, QChar(u'0'))
        .arg(local.hour() < 12 ? u"AM" : u"PM");
}
