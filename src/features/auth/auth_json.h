#pragma once

// How sign-in and approvals read the service's user objects and the shop settings: never trusting
// a value's type, every reading has a default.

#include "core/json_values.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace auth_json {

using Json = nlohmann::ordered_json;

// A number gives its integer part; anything else is written as text and read as a decimal
// integer; `fallback` when that fails.
std::int64_t settingInteger(const Json &value, std::int64_t fallback);
// The bundle's "settings" value under the dotted `key`; `fallback` without settings or without
// the key, else read as `settingInteger`.
std::int64_t bundleSetting(const Json &bundle, const char *key, std::int64_t fallback);
// The days a user may sign in offline since their last online password sign-in on this till.
std::int64_t offlineLoginDays(const std::optional<Json> &bundle);

} // namespace auth_json
