#pragma once

// What an open order read back from the service means to this till. Several hands change one open
// order (this till's rounds, queued or sent, the waiter's sends, another till's rounds and
// removals), each send carrying every line of the order and naming the lines version it was made
// on. When a send is turned away as made on an older version, or a payment finds the version moved,
// the order read back is compared with what this till knows of it: the lines and version it last
// saw, and its own sends since, each of which the order may hold or not while its answer is
// unknown. Either only this till's own sends moved it, and the till goes on against the version it
// has now; or another till changed it, and this till's lines are merged three ways with the
// other's (base: what this till last saw; mine: the cart, which holds every line this till means
// the order to have; theirs: the order now). A removal on either side stays removed, and a line
// this till sent whose answer was lost is not added a second time once the order shows it.
//
// A line is one line only when item, variant (and other half), modifiers, deal picks, typed price
// and note are all the same; the order lists the quantity of each such line. Lines the service
// gives free (an offer's) are none of the till's lines.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace order_readback {

using Json = nlohmann::ordered_json;

// The line's identity, read from a line as the till sends it ("variant_id", "modifier_ids",
// "deal_selections", "unit_price" when typed) or as the service lists it ("product_variant_id",
// "modifiers", "components", "unit_price" when "original_unit_price" says it was typed).
std::string identityOf(const Json &item);

// The quantity of each line of an "items" list, by identity.
using Counts = std::map<std::string, double>;
Counts countsOf(const Json &items);

// A send of this till's since it last saw the order: the whole list of lines it carried.
struct OwnSend {
    Json items = Json::array();
    // Taken by the service (answered), or of unknown outcome (lost answer, queued, not sent yet).
    bool answered = false;
};

struct Known {
    // The lines and version this till last saw on the service.
    Json items = Json::array();
    std::optional<std::string> version{};
    // Oldest first. A send refused is no send: it is not listed.
    std::vector<OwnSend> sends{};
};

enum class Moved {
    // The order holds what this till last saw.
    notAtAll,
    // Only this till's own sends moved it.
    byMine,
    // Another till changed it.
    byAnother,
};

struct ReadBack {
    Moved moved = Moved::notAtAll;
    // How many of the sends, from the first, the order holds.
    std::size_t landed = 0;
    // Whether the order holds every line the cart means it to have: nothing more needs to go.
    bool holdsMine = false;
    // What the order should hold now: the cart with the other till's change on top, as "items".
    Json merged = Json::array();
    // What the other till added and took off, as "items" with the quantities changed; empty
    // unless `moved` is `byAnother`.
    Json theirsAdded = Json::array();
    Json theirsTaken = Json::array();
    // The order's lines version now.
    std::optional<std::string> version{};
};

// `mine` is the cart's whole list of lines ("items" as the till sends them); `order` is the order as
// the service holds it now (its "items" and "lines_version").
ReadBack readBack(const Known &known, const Json &mine, const Json &order);

// The order's lines version, when it names one as text.
std::optional<std::string> versionOf(const Json &order);

} // namespace order_readback
