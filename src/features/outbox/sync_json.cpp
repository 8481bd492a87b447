/*
 * Hands stored text and JSON values to the core helpers, adding only the check for a map.
 */
#include "features/outbox/sync_json.h"

#include "core/bounded_json.h"
#include "core/json_values.h"

namespace sync_json {

std::optional<Json> storedObject(const QString &text) {
    Json value = bounded_json::parse(utf8(text));
    if (!value.is_object()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> wholeNumber(const Json &value) { return json_values::wholeId(value); }

std::optional<double> amount(const Json &value) { return json_values::moneyGiven(value); }

// The reference may point into `object`, so keep that alive while using it.
const Json &at(const Json &object, const char *key) { return json_values::at(object, key); }

} // namespace sync_json
