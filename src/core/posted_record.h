#pragma once

// Posting a record the till keeps until the service has it (a held sale, expense, cash movement,
// step) and reading the answer by the one rule they share: the record is taken only when the
// answer holds it, and a refusal of that record is told apart from a link, a session or a
// service in trouble.

#include "core/api_failure.h"
#include "core/tavrilo_api.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>

namespace posted_record {

using Json = nlohmann::ordered_json;

// One post's outcome: the answer, or the service failure it ended in.
struct Posted {
    std::optional<ApiAnswer> answer;
    std::optional<ApiFailure> failure;
};
// Posts with `postWithStatus`; a service failure is caught, any other error passes on.
QCoro::Task<Posted> post(TavriloApi &api, QString path, Json body);

// The answer's "data" when it is a map.
std::optional<Json> dataOf(const ApiAnswer &answer);
// The record a 2xx answer carries: its "data" map with a whole "id", that id when one is
// expected. A stray page with status 200 or an empty body holds none: the service is at fault and
// what was sent stays on the till.
std::optional<Json> recordOf(const ApiAnswer &answer, std::optional<std::int64_t> expectedId = std::nullopt);

// An answer about the one record sent rather than about the link, the session or the service's
// health: the service's own refusals, a closed day or period, an order changed elsewhere, and any
// other 4xx but "too slow" and "too many", which say to come back later. Sent again unchanged it
// would be refused again, so it waits for somebody to look at it.
bool refusesTheRecord(const ApiFailure &failure);

// Whether a write kept under its key until its outcome is known must stay kept after it ended in
// `failure`: no answer, or a service that failed without saying what it kept (`outcomeUnknown`).
// One `resent` under the key of an earlier attempt whose outcome was not known stays kept also
// when it was turned away before the service looked at its key (a refused session or pairing, "too
// slow", "too many"): only a refusal of the record itself says the earlier attempt was not taken.
bool keyOutcomeUnknown(const std::exception_ptr &failure, bool resent);

// What a kept record whose stored payload cannot be read is marked with.
inline QString unreadableRecordMessage() {
    return QStringLiteral("This record could not be read on this till.");
}

} // namespace posted_record
