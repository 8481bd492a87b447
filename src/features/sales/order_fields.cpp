/*
 * Each reader here checks the JSON type before converting and falls back to a default when it does
 * not fit, so callers need no checks of their own. Lookups nest: a missing key gives null, which
 * the other readers turn into their own empty value.
 */
#include "features/sales/order_fields.h"

#include "core/json_values.h"
#include "core/money.h"

#include <cmath>
#include <limits>

namespace order_fields {

// The result refers into `map` or to one shared static null, so `map` must outlive it.
const Json &at(const Json &map, std::string_view key) {
    static const Json none;
    if (!map.is_object()) return none;
    const auto found = map.find(key);
    return found == map.end() ? none : *found;
}

std::int64_t integer(const Json &value) {
    // An unsigned value above the signed maximum is clamped before the cast, which would otherwise
    // turn it negative.
    if (value.is_number_integer())
        return value.is_number_unsigned()
                   ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                         value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                   : value.get<std::int64_t>();
    if (!value.is_number_float()) return 0;
    const double whole = std::trunc(value.get<double>());
    // NaN fails both range comparisons below, and casting it to an integer is undefined.
    if (std::isnan(whole)) return 0;
    // 2^63 is the first double past the range; anything at or beyond it clamps.
    constexpr double limit = 9223372036854775808.0;
    if (whole >= limit) return std::numeric_limits<std::int64_t>::max();
    // -2^63 itself fits, so only smaller values clamp; -2.9 has already become -2.
    if (whole < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(whole);
}

std::int64_t id(const Json &value) { return json_values::wholeId(value).value_or(0); }

double number(const Json &value) { return value.is_number() ? value.get<double>() : 0.0; }

QString text(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return value.is_number_unsigned() ? QString::number(value.get<std::uint64_t>())
                                          : QString::number(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? Money::trim(number) : QString::number(number);
    }
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(value.dump());
}

std::vector<Json> maps(const Json &value) {
    std::vector<Json> found;
    if (!value.is_array()) return found;
    for (const Json &element : value)
        if (element.is_object()) found.push_back(element);
    return found;
}

} // namespace order_fields
