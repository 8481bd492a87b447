#pragma once

// How the drawer, expense and supplier records read amounts from the service's answers and from
// the payloads the till keeps: the service sends them as numbers or as texts, and a reading never
// fails.

#include <nlohmann/json.hpp>

namespace cash_json {

// A number gives its value; a text gives the number it spells (sign, decimals and exponent
// allowed, white space around it ignored); anything else (absent, null, a boolean, a list, a map)
// gives 0, and so does a number that is no amount (`Money::isAmount`: not finite, or beyond
// ±1e12).
double money(const nlohmann::ordered_json &value);

} // namespace cash_json
