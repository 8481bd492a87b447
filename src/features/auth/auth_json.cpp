#include "features/auth/auth_json.h"

#include <cmath>
#include <limits>

namespace auth_json {

QString textForm(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const Json &at(const Json &object, const char *key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

std::optional<std::int64_t> integerPart(const Json &value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return std::int64_t(std::min<std::uint64_t>(n, std::numeric_limits<std::int64_t>::max()));
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (std::isnan(d)) return 0;
        if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
        return std::int64_t(d);
    }
    return std::nullopt;
}

std::int64_t settingInteger(const Json &value, std::int64_t fallback) {
    if (const auto number = integerPart(value)) return *number;
    bool ok = false;
    const qlonglong parsed = textForm(value).toLongLong(&ok, 10);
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
