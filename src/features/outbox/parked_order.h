#pragma once

// An order parked on this till as it goes up to the service: a held order (or a placed delivery)
// under the key it was parked with. Whoever sends it, the sync pass or a payment that must find out
// what the service holds under that key, sends this same request, so the service answers it with
// the one order it keeps for the key.

#include "data/db/outbox_tables.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

class UnknownOutcomes;

// The request body; none when the stored payload is not a JSON object.
std::optional<nlohmann::ordered_json> parkedOrderBody(const LocalHold &hold);
// The round that brings the order the service answered with up to the parked order's lines,
// when it lacks them: the parked order's key reached the service before rounds were added here,
// and the service answered that key with the order as it first took it.
std::optional<nlohmann::ordered_json> parkedRoundsMissing(const LocalHold &hold,
                                                          const nlohmann::ordered_json &order);

// The completion of an order created under key `orderKey` (a parked order's, or a sale's that the
// service answered with the order it holds for that key) is a request of its own, under a key of
// its own made at its first attempt and kept on the till, across restarts, until its outcome is
// known: whoever sends it again, the pay sheet or the sync pass, sends it under the same key, and
// the order's key never goes with it.
//
// The key kept for that completion, or a new one, kept before it is sent.
QCoro::Task<QString> parkedCompletionKey(UnknownOutcomes &outcomes, QString orderKey);
// The key kept for that completion, if one is.
QCoro::Task<std::optional<QString>> keptCompletionKey(UnknownOutcomes &outcomes, QString orderKey);
// The completion's outcome is known (or its sale kept here under its key, or the parked order gone
// up, which no payment completes as a parked one again): its key is let go.
QCoro::Task<> forgetParkedCompletion(UnknownOutcomes &outcomes, QString orderKey);
