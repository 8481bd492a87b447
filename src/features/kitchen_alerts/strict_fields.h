#pragma once

// Readings of the call-centre and pass answers. A missing or null value takes its default; a value
// of another JSON type makes the whole answer unreadable, so a garbled answer never shows half a
// list.

#include "core/json_values.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class UnreadableAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace strict_fields {

using Json = nlohmann::ordered_json;

inline const Json *present(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

inline std::optional<QString> text(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw UnreadableAnswer(std::string("not a text: ") + key);
    return QString::fromStdString(value->get<std::string>());
}

inline std::optional<double> number(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) throw UnreadableAnswer(std::string("not a number: ") + key);
    return value->get<double>();
}

// A number read as an amount by the till's one reader (`json_values::money`): one that is no amount
// (beyond ±1e12) reads as 0.
inline std::optional<double> amount(const Json &object, const char *key) {
    if (!number(object, key)) return std::nullopt;
    return json_values::money(*present(object, key));
}

// The number's whole part; a value no 64-bit integer holds reads as none.
inline std::optional<std::int64_t> whole(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) throw UnreadableAnswer(std::string("not a number: ") + key);
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return std::nullopt;
        return value->get<std::int64_t>();
    }
    const double truncated = std::trunc(value->get<double>());
    if (!std::isfinite(truncated) || truncated < -9.2e18 || truncated > 9.2e18) return std::nullopt;
    return std::int64_t(truncated);
}

// The list under `key` (missing or null: empty) with its entries that are objects.
template <class Row> std::vector<Row> objects(const Json &answer, const char *key) {
    std::vector<Row> rows;
    const Json *list = present(answer, key);
    if (!list) return rows;
    if (!list->is_array()) throw UnreadableAnswer(std::string("not a list: ") + key);
    for (const Json &entry : *list)
        if (entry.is_object()) rows.push_back(Row::fromJson(entry));
    return rows;
}

// meta.<key> when it is at least 1, else `previous`.
inline int atLeastOne(const Json &answer, const char *key, int previous) {
    const Json *meta = present(answer, "meta");
    if (!meta) return previous;
    if (!meta->is_object()) throw UnreadableAnswer("not an object: meta");
    const std::optional<std::int64_t> value = whole(*meta, key);
    if (!value || *value < 1) return previous;
    return int(std::min<std::int64_t>(*value, INT32_MAX));
}

} // namespace strict_fields
