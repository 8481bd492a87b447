/*
 * Turns one entry of the bundle's campaign list into a Campaign and answers whether it covers a
 * given moment, order type, channel, card or sale line. The small readers give fromJson an empty
 * list, no value or 0 where a field has the wrong shape. The checks mostly take an empty list or a
 * missing value as no limit, so how a field reads decides which sales the campaign reaches. Each
 * public check judges one condition alone: runsAt says nothing of branch, channel or card.
 */
#include "domain/campaign.h"

#include "core/json_values.h"
#include "domain/clock_time.h"

#include <algorithm>

using catalogue::Json;

namespace {
// A list of anything else reads as empty: campaigns never refuse the menu.
template <class Read> auto leniently(const Json &value, Read read) {
    std::vector<std::decay_t<std::invoke_result_t<Read, const Json &>>> out;
    if (!value.is_array()) return out;
    out.reserve(value.size());
    // An entry that reads as a fallback is still kept. Dropping it could leave daysOfWeek or
    // orderTypes empty, which means no limit.
    for (const Json &element : value)
        out.push_back(read(element));
    return out;
}

// Null stays apart from an amount of 0: no cap is not a cap of nothing.
std::optional<double> optionalMoney(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return json_values::money(value);
}

std::optional<std::int64_t> optionalInt(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return catalogue::readInt(value);
}

// An id that is given but is none reads as 0, which names nothing: a campaign meant for one
// branch or channel must not run in all of them.
std::int64_t scopeId(const Json &value) { return catalogue::readId(value).value_or(0); }

std::optional<std::int64_t> optionalScopeId(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return scopeId(value);
}

// A plain date is local midnight; an unreadable one is no limit at all.
std::optional<QDateTime> date(const Json &value) {
    if (!value.is_string() || value.get_ref<const std::string &>().empty()) return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(catalogue::textForm(value), Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed;
}

// Bounds are compared as text later, so they are kept as they came.
std::optional<QString> timeBound(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return catalogue::textForm(value);
}

CampaignChannel channelOf(const Json &entry) {
    const catalogue::JsonFields fields(entry, "a campaign channel");
    const Json &id = fields["order_channel_id"];
    return {.channelId = optionalScopeId(id), .kind = fields.textOr("kind", QString())};
}
} // namespace

Campaign Campaign::fromJson(const Json &json) {
    const catalogue::JsonFields f(json, "a campaign");
    Campaign c;
    c.id = f.id("id");
    c.name = f.textOr("name", QStringLiteral("null"));
    c.scope = f.textOr("scope", QStringLiteral("all"));
    c.discountType = f.textOr("discount_type", QStringLiteral("percent"));
    c.discountValue = f.money("discount_value");
    c.maxDiscountAmount = optionalMoney(f["max_discount_amount"]);
    c.minOrderValue = optionalMoney(f["min_order_value"]);
    c.startsOn = date(f["starts_on"]);
    c.endsOn = date(f["ends_on"]);
    c.daysOfWeek = leniently(f["days_of_week"], catalogue::readInt);
    c.startsAtTime = timeBound(f["starts_at_time"]);
    c.endsAtTime = timeBound(f["ends_at_time"]);
    c.orderTypes = leniently(f["order_types"], catalogue::textForm);
    c.branchId = optionalScopeId(f["branch_id"]);
    c.priority = f.integer("priority");
    // Only an explicit false switches a campaign off; a missing, null or non-boolean value leaves
    // it active.
    c.isActive = !(f["is_active"].is_boolean() && !f["is_active"].get<bool>());
    c.categoryIds = leniently(f["category_ids"], scopeId);
    c.productIds = leniently(f["product_ids"], scopeId);
    c.rewardType = f.textOr("reward_type", QStringLiteral("discount"));
    c.freeQuantity = f.has("free_quantity") && !f["free_quantity"].is_null() ? f.integer("free_quantity") : 1;
    c.buyQuantity = optionalInt(f["buy_quantity"]);
    c.rewardRepeats = f.isTrue("reward_repeats");
    c.rewardVariantIds = leniently(f["reward_variant_ids"], scopeId);
    if (f["channels"].is_array())
        for (const Json &entry : f["channels"])
            if (entry.is_object()) c.channels.push_back(channelOf(entry));
    c.cardBins = leniently(f["card_bins"], catalogue::textForm);
    return c;
}

bool Campaign::runsAt(UtcTime now) const {
    if (!isActive) return false;
    const QDateTime utc = now.toQDateTime();
    // Bounds are days: a first day given with a time of day still runs all that day.
    const QDate today = utc.date();
    // date() is the day as written, not converted to UTC, which would move a plain date's local
    // midnight to the day before in zones east of Greenwich. Both end days are included.
    if (startsOn && today < startsOn->date()) return false;
    if (endsOn && today > endsOn->date()) return false;
    // Qt counts weekdays from 1 for Monday to 7 for Sunday, and the list is matched against those
    // numbers.
    if (!daysOfWeek.empty() && !catalogue::contains(daysOfWeek, utc.date().dayOfWeek())) return false;
    return withinHours(utc);
}

bool Campaign::withinHours(const QDateTime &now) const {
    // A bound that is missing, blank or unreadable leaves the campaign running all day.
    const std::optional<QString> start = startsAtTime ? clockTime(*startsAtTime) : std::nullopt;
    const std::optional<QString> end = endsAtTime ? clockTime(*endsAtTime) : std::nullopt;
    if (!start || !end) return true;
    // Two digits for each part make text order the same as time order: "09:30:00" sorts before
    // "10:00:00".
    const QString time = now.time().toString(u"HH:mm:ss");
    // From 22:00:00 to 02:00:00, 23:15:00 passes the first test and 01:00:00 the second, while
    // 12:00:00 fails both.
    if (*start > *end) return time >= *start || time <= *end; // over midnight
    return time >= *start && time <= *end;
}

bool Campaign::appliesToType(const QString &orderType) const {
    return orderTypes.empty() || std::ranges::find(orderTypes, orderType) != orderTypes.end();
}

bool Campaign::takesChannel(std::optional<std::int64_t> channelId) const {
    if (channels.empty()) return true;
    return std::ranges::any_of(channels, [&](const CampaignChannel &entry) {
        if (!channelId) return entry.kind == u"counter";
        // channelId is set here, so an entry without an id cannot match it.
        return entry.kind == u"channel" && entry.channelId == channelId;
    });
}

bool Campaign::takesCard(const std::optional<QString> &cardBin, bool cardOnly) const {
    if (!isCardOffer()) return true;
    // The BIN must equal a listed one in full; a shared beginning is not enough.
    return cardBin && cardOnly && std::ranges::find(cardBins, *cardBin) != cardBins.end();
}

// Keyed by position so that a caller can find the line again. Any scope but "all" goes by both
// lists, and a line without a category can match by product only.
std::map<std::size_t, double> Campaign::qualifyingLines(const std::vector<CampaignLine> &lines) const {
    std::map<std::size_t, double> covered;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CampaignLine &line = lines[i];
        if (scope == u"all" || catalogue::contains(productIds, line.productId) ||
            (line.categoryId && catalogue::contains(categoryIds, *line.categoryId)))
            covered.emplace(i, line.amount);
    }
    return covered;
}
