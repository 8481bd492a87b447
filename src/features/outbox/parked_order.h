#pragma once

// An order parked on this till as it goes up to the service: a held order (or a placed delivery)
// under the key it was parked with. Whoever sends it, the sync pass or a payment that must find out
// what the service holds under that key, sends this same request, so the service answers it with
// the one order it keeps for the key.

#include "data/db/outbox_tables.h"

#include <nlohmann/json.hpp>

#include <optional>

// The request body; none when the stored payload is not a JSON object.
std::optional<nlohmann::ordered_json> parkedOrderBody(const LocalHold &hold);
// The round that brings the order the service answered with up to the parked order's lines,
// when it lacks them: the parked order's key reached the service before rounds were added here,
// and the service answered that key with the order as it first took it.
std::optional<nlohmann::ordered_json> parkedRoundsMissing(const LocalHold &hold,
                                                          const nlohmann::ordered_json &order);
