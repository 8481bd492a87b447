#pragma once

// How the sync pass turns stored rows into request bodies and reads the service's answers.

#include "core/date_time.h"
#include "core/posted_record.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace sync_json {

using Json = nlohmann::ordered_json;

inline std::string utf8(const QString &text) { return text.toStdString(); }
// The wire's time text: UTC, ISO-8601, with "Z".
inline std::string isoUtc(const StoredDateTime &time) { return utf8(toIsoUtcText(time.instant())); }

// Posting and reading the answers, by the rule every kept record shares.
using posted_record::dataOf;
using posted_record::post;
using posted_record::Posted;
using posted_record::recordOf;
using posted_record::refusesTheRecord;

// A stored payload's map; none when the text is not JSON or not a map.
std::optional<Json> storedObject(const QString &text);
// A JSON number that is a whole id within the 64-bit range; none for anything else.
std::optional<std::int64_t> wholeNumber(const Json &value);
// An amount given as a number or as numeric text; none for anything else.
std::optional<double> amount(const Json &value);
// The value under `key` of a map; null when absent or not a map.
const Json &at(const Json &object, const char *key);

} // namespace sync_json
