#pragma once

// How the order detail and its actions read an order map the service sent. Values of the wrong
// type never fail a screen: a reader gives 0, "" or an empty list instead, so a sale with an odd
// field still opens and shows what it can.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace order_fields {

using Json = nlohmann::ordered_json;

// The value under `key` when `map` is an object holding it; null otherwise.
const Json &at(const Json &map, std::string_view key);
// A number truncated towards zero (a number beyond the 64-bit range clamps); anything else gives 0.
std::int64_t integer(const Json &value);
// A number that is a whole id within the 64-bit range; anything else (a fraction, a number beyond
// the range) gives 0, the id of nothing.
std::int64_t id(const Json &value);
// A number as a floating-point value; anything else gives 0.
double number(const Json &value);
// "" for null; a text as it stands; a number as its decimal text ("12", "2.5"); true/false as
// "true"/"false"; a list or map as its JSON text.
QString text(const Json &value);
// The elements of a list that are objects, in order; anything else gives an empty list.
std::vector<Json> maps(const Json &value);

} // namespace order_fields
