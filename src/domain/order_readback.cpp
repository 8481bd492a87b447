#include "domain/order_readback.h"

#include "core/json_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace order_readback {

namespace {

using json_values::at;
using json_values::wholeId;

bool isFree(const Json &item) {
    const Json &free = at(item, "free_offer");
    return free.is_object() || (free.is_boolean() && free.get<bool>());
}

// A line as the till sends it names its variant "variant_id"; the service's, "product_variant_id".
bool sentShape(const Json &item) { return item.contains("variant_id"); }

Json idOr(const Json &value) {
    const std::optional<std::int64_t> id = wholeId(value);
    return id ? Json(*id) : Json();
}

// Ids of a list of numbers or of objects with an "id", sorted: the order they were picked in is
// no part of what is made.
Json sortedIds(const Json &list) {
    std::vector<std::int64_t> ids;
    if (list.is_array())
        for (const Json &entry : list)
            if (const std::optional<std::int64_t> id = wholeId(entry.is_object() ? at(entry, "id") : entry))
                ids.push_back(*id);
    std::ranges::sort(ids);
    return Json(ids);
}

Json modifiersOf(const Json &item) {
    return sortedIds(sentShape(item) ? at(item, "modifier_ids") : at(item, "modifiers"));
}

Json halfModifiersOf(const Json &item) {
    Json halves = Json::array();
    const Json &listed = at(item, "half_modifier_ids");
    if (listed.is_array())
        for (const Json &half : listed)
            halves.push_back(sortedIds(half));
    while (!halves.empty() && halves.back().empty())
        halves.erase(halves.end() - 1);
    return halves;
}

double quantityOf(const Json &value) { return value.is_number() ? value.get<double>() : 1; }

// The picks of a deal, each as the till sends it, sorted.
Json picksOf(const Json &item) {
    const bool sent = sentShape(item);
    const Json &listed = sent ? at(item, "deal_selections") : at(item, "components");
    std::vector<Json> picks;
    if (listed.is_array())
        for (const Json &pick : listed) {
            if (!pick.is_object()) continue;
            Json one = Json::object();
            one["deal_item_id"] = idOr(at(pick, "deal_item_id"));
            one["product_variant_id"] = idOr(at(pick, sent ? "product_variant_id" : "variant_id"));
            if (const Json half = idOr(at(pick, "half_variant_id")); !half.is_null())
                one["half_variant_id"] = half;
            one["quantity"] = quantityOf(at(pick, "quantity"));
            picks.push_back(std::move(one));
        }
    std::ranges::sort(picks, [](const Json &a, const Json &b) { return a.dump() < b.dump(); });
    return Json(picks);
}

// The price the cashier typed, in cents; none for the menu's price.
std::optional<std::int64_t> typedCentsOf(const Json &item) {
    if (!sentShape(item) && at(item, "original_unit_price").is_null()) return std::nullopt;
    const Json &price = at(item, "unit_price");
    if (!price.is_number()) return std::nullopt;
    return std::llround(price.get<double>() * 100);
}

std::optional<std::string> noteOf(const Json &item) {
    const Json &notes = at(item, "notes");
    if (!notes.is_string()) return std::nullopt;
    std::string text = notes.get<std::string>();
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back())))
        text.pop_back();
    const auto first = std::ranges::find_if_not(text, blank);
    text.erase(text.begin(), first);
    if (text.empty()) return std::nullopt;
    return text;
}

// The line as the till sends it, whichever shape it came in, with `quantity`.
Json sentItemOf(const Json &item, double quantity) {
    Json sent = Json::object();
    sent["variant_id"] = idOr(at(item, sentShape(item) ? "variant_id" : "product_variant_id"));
    if (const Json half = idOr(at(item, "half_variant_id")); !half.is_null()) {
        sent["half_variant_id"] = half;
        if (at(item, "half_modifier_ids").is_array())
            sent["half_modifier_ids"] = at(item, "half_modifier_ids");
    }
    sent["quantity"] = std::llround(quantity);
    if (Json ids = modifiersOf(item); !ids.empty()) {
        // The till sends them in the order they were picked.
        if (sentShape(item)) ids = at(item, "modifier_ids");
        sent["modifier_ids"] = std::move(ids);
    }
    if (Json picks = picksOf(item); !picks.empty()) sent["deal_selections"] = std::move(picks);
    if (const Json &notes = at(item, "notes"); notes.is_string() && noteOf(item)) sent["notes"] = notes;
    if (const std::optional<std::int64_t> cents = typedCentsOf(item))
        sent["unit_price"] = double(*cents) / 100;
    return sent;
}

// The lines of a list by identity, in the order first met, with a line of each.
struct Lines {
    Counts counts;
    std::vector<std::string> order;
    std::map<std::string, Json> items;

    void add(const Json &item) {
        const std::string identity = identityOf(item);
        if (!items.contains(identity)) {
            order.push_back(identity);
            items.emplace(identity, item);
        }
        counts[identity] += quantityOf(at(item, "quantity"));
    }
    void addAll(const Json &list) {
        if (!list.is_array()) return;
        for (const Json &item : list)
            if (item.is_object() && !isFree(item)) add(item);
    }
};

Lines linesOf(const Json &items) {
    Lines lines;
    lines.addAll(items);
    return lines;
}

double countIn(const Counts &counts, const std::string &identity) {
    const auto found = counts.find(identity);
    return found == counts.end() ? 0 : found->second;
}

bool sameCounts(const Counts &a, const Counts &b) {
    const auto covers = [](const Counts &one, const Counts &other) {
        for (const auto &[identity, quantity] : one)
            if (std::abs(quantity - countIn(other, identity)) > 1e-9) return false;
        return true;
    };
    return covers(a, b) && covers(b, a);
}

double distance(const Counts &a, const Counts &b) {
    double apart = 0;
    for (const auto &[identity, quantity] : a)
        apart += std::abs(quantity - countIn(b, identity));
    for (const auto &[identity, quantity] : b)
        if (!a.contains(identity)) apart += std::abs(quantity);
    return apart;
}

} // namespace

std::string identityOf(const Json &item) {
    const bool sent = sentShape(item);
    Json identity = Json::array();
    identity.push_back(idOr(at(item, sent ? "variant_id" : "product_variant_id")));
    identity.push_back(idOr(at(item, "half_variant_id")));
    identity.push_back(modifiersOf(item));
    identity.push_back(halfModifiersOf(item));
    identity.push_back(picksOf(item));
    const std::optional<std::int64_t> cents = typedCentsOf(item);
    identity.push_back(cents ? Json(*cents) : Json());
    const std::optional<std::string> note = noteOf(item);
    identity.push_back(note ? Json(*note) : Json());
    return identity.dump();
}

Counts countsOf(const Json &items) { return linesOf(items).counts; }

std::optional<std::string> versionOf(const Json &order) {
    const Json &version = at(order, "lines_version");
    if (!version.is_string()) return std::nullopt;
    return version.get<std::string>();
}

ReadBack readBack(const Known &known, const Json &mine, const Json &order) {
    const Lines now = linesOf(at(order, "items"));
    const Lines meant = linesOf(mine);

    // The states this till's own sends could have left the order in: as it last saw it, then after
    // each send in turn. None before a send the service is known to have taken.
    std::vector<Lines> states{linesOf(known.items)};
    std::size_t first = 0;
    for (std::size_t i = 0; i < known.sends.size(); ++i) {
        states.push_back(linesOf(known.sends[i].items));
        if (known.sends[i].answered) first = i + 1;
    }

    ReadBack back;
    back.version = versionOf(order);
    // The latest state the order stands in exactly: only this till moved it.
    for (std::size_t i = states.size(); i-- > first;) {
        if (!sameCounts(states[i].counts, now.counts)) continue;
        // A cart that lacks lines a taken send of this till's put on the order was not the one
        // that sent it: to that cart the lines are news, merged in as any other change is.
        if (first > 0 && std::ranges::any_of(now.order, [&](const std::string &identity) {
                return countIn(meant.counts, identity) < countIn(now.counts, identity) - 1e-9;
            }))
            return readBack(Known{.items = known.items, .version = known.version}, mine, order);
        back.moved = i == 0 ? Moved::notAtAll : Moved::byMine;
        back.landed = i;
        back.holdsMine = sameCounts(now.counts, meant.counts);
        for (const std::string &identity : meant.order)
            if (const double quantity = countIn(meant.counts, identity); quantity > 0)
                back.merged.push_back(sentItemOf(meant.items.at(identity), quantity));
        return back;
    }

    // Another till changed it, from the state that explains the most of it: the latest of the
    // nearest, as a send whose answer was lost is more likely on the service than not once the
    // order is closer to it.
    std::size_t from = first;
    for (std::size_t i = first; i < states.size(); ++i)
        if (distance(states[i].counts, now.counts) <= distance(states[from].counts, now.counts)) from = i;
    back.moved = Moved::byAnother;
    back.landed = from;
    const Counts &before = states[from].counts;

    // Every line of either side, with a line of each to say it by.
    Lines all = meant;
    for (const Lines *side : {&now, static_cast<const Lines *>(&states[from])})
        for (const std::string &identity : side->order)
            if (!all.items.contains(identity)) {
                all.order.push_back(identity);
                all.items.emplace(identity, side->items.at(identity));
            }

    Counts merged;
    for (const std::string &identity : all.order) {
        const double theirs = countIn(now.counts, identity) - countIn(before, identity);
        const auto item = all.items.find(identity);
        if (theirs > 1e-9 && item != all.items.end())
            back.theirsAdded.push_back(sentItemOf(item->second, theirs));
        if (theirs < -1e-9 && item != all.items.end())
            back.theirsTaken.push_back(sentItemOf(item->second, -theirs));
        const double quantity = std::max(0.0, countIn(meant.counts, identity) + theirs);
        if (quantity <= 1e-9) continue;
        merged[identity] = quantity;
        if (item != all.items.end()) back.merged.push_back(sentItemOf(item->second, quantity));
    }
    back.holdsMine = sameCounts(now.counts, merged);
    return back;
}

} // namespace order_readback
