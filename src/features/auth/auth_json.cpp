/*
 * Reads whole-number shop settings out of loosely typed JSON, so that a missing bundle, a missing
 * key or an unusable value ends in the caller's fallback.
 */
#include "features/auth/auth_json.h"

namespace auth_json {

using json_values::at;
using json_values::integerPart;
using json_values::textForm;

std::int64_t settingInteger(const Json &value, std::int64_t fallback) {
    if (const auto number = integerPart(value)) return *number;
    bool ok = false;
    const qlonglong parsed = textForm(value).toLongLong(&ok, 10);
    // Null is refused whatever its text form gives. The text "14" yields 14, while "14 days" or
    // digits too large for 64 bits leave ok false and yield the fallback.
    return ok && !value.is_null() ? parsed : fallback;
}

std::int64_t bundleSetting(const Json &bundle, const char *key, std::int64_t fallback) {
    const Json &settings = at(bundle, "settings");
    if (!settings.is_object()) return fallback;
    const Json &value = at(settings, key);
    if (value.is_null()) return fallback;
    return settingInteger(value, fallback);
}

std::int64_t offlineLoginDays(const std::optional<Json> &bundle) {
    if (!bundle) return 7;
    return bundleSetting(*bundle, "pos.offline_login_days", 7);
}

} // namespace auth_json
