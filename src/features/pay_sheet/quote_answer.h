#pragma once

// The service's answer to a quote of the cart ("data" of "orders/quote") read into a `Quote`: the
// totals, the offers and the free item, the promo code, staff meal, channel, credit, prepaid and
// card offer parts. It has no priced lines: those stay the service's.

#include "domain/pricing/quote.h"

#include <nlohmann/json.hpp>

#include <optional>

// Amounts read as numbers or numeric text; an absent or null value takes its default. None when the
// answer still cannot be read: `data` is no object, a block that must be an object or a list is
// something else, or an amount is neither a number nor numeric text.
std::optional<Quote> quoteFromAnswer(const nlohmann::ordered_json &data);
