#pragma once

// An order parked on this till as it goes up to the service: a held order (or a placed delivery)
// under the key it was parked with. Whoever sends it, the sync pass or a payment that must find out
// what the service holds under that key, sends this same request, so the service answers it with
// the one order it keeps for the key.
//
// Its payment completes the order the service answers with, under a key of its own, made at its
// first attempt and kept on the till until its outcome is known: a completion whose answer was lost
// goes again under it, from the pay sheet or as the sale held here, and the service takes it once.

#include "data/db/outbox_tables.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

// The request body; none when the stored payload is not a JSON object.
std::optional<nlohmann::ordered_json> parkedOrderBody(const LocalHold &hold);
// The round that brings the order the service answered with up to the parked order's lines,
// when it lacks them: the parked order's key reached the service before rounds were added here,
// and the service answered that key with the order as it first took it.
std::optional<nlohmann::ordered_json> parkedRoundsMissing(const LocalHold &hold,
                                                          const nlohmann::ordered_json &order);

class UnknownOutcomes;

// The key the completion of parked order `parkedUuid` goes under: the one kept on the till, or a
// new one, kept before it is answered.
QCoro::Task<QString> parkedCompletionKey(UnknownOutcomes &outcomes, QString parkedUuid);
// The completion's outcome is known (or its sale kept here under its key, or the parked order gone
// up, which no payment completes as a parked one again): its key is let go.
QCoro::Task<> forgetParkedCompletion(UnknownOutcomes &outcomes, QString parkedUuid);
