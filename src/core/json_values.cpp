#include "core/json_values.h"

#include <cmath>
#include <limits>

namespace json_values {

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

std::optional<std::int64_t> wholeIdOf(double number) {
    // -2^63 is the lowest id and 2^63 the first double past the highest; both are exact.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
    if (number < -limit || number >= limit) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

std::optional<std::int64_t> wholeId(const Json &value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(n);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) return wholeIdOf(value.get<double>());
    return std::nullopt;
}

} // namespace json_values
