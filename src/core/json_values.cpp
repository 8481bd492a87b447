#include "core/json_values.h"

#include "core/money.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace json_values {

namespace {

// The whole trimmed text as a decimal number. The standard reader takes no "+", so one is dropped
// first (but not in front of another sign).
std::optional<double> spelled(const std::string &raw) {
    const std::string text = QString::fromStdString(raw).trimmed().toStdString();
    std::string_view digits = text;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-')) return std::nullopt;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

} // namespace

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

std::optional<Json> recordIn(const Json &answer) {
    const Json &data = at(answer, "data");
    if (!data.is_object() || !wholeId(at(data, "id"))) return std::nullopt;
    return data;
}

std::optional<std::int64_t> wholeId(const QString &text) {
    const std::string digits = text.toStdString();
    // The reader takes a "-" but no "+" and no white space, so only the form `idText` writes passes.
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return id;
}

QString idText(std::int64_t id) { return QString::number(id); }

std::optional<double> moneyGiven(const Json &value) {
    std::optional<double> amount;
    if (value.is_number())
        amount = value.get<double>();
    else if (value.is_string())
        amount = spelled(value.get_ref<const std::string &>());
    // "nan", "inf" and "1e999" are texts the number reader knows, but no amount; nor is 1e307.
    if (amount && !Money::isAmount(*amount)) return std::nullopt;
    return amount;
}

double money(const Json &value) { return moneyGiven(value).value_or(0); }

} // namespace json_values
