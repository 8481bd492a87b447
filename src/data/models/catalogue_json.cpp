/*
 * Converts loosely typed JSON values into integers, ids and texts, and looks up the keys of one
 * object for JsonFields. readInt always yields a number, clamping or falling back to 0, while
 * readId yields none rather than alter a value. The JsonFields getters fetch through operator[],
 * which turns a missing key into null, and then apply these readers. Wrong structure is reported
 * by throwing CatalogueFormatError, from the constructor, optionalText and listAt.
 */
#include "data/models/catalogue_json.h"

#include "core/json_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace catalogue {
namespace {

std::string quoted(std::string_view key) { return '"' + std::string(key) + '"'; }

std::int64_t truncated(double value) {
    // A float beyond the 64-bit range has no integer part to give; casting it would be undefined.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(value)) return 0;
    // 2^63 is one above the largest int64 and so is already out of range, while -2^63 is exactly
    // the smallest and may be cast; hence >= here and < below. 7.9 gives 7 and -7.9 gives -7.
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Reads the whole trimmed text form as a number of type T. The standard reader takes no "+", so
// one is dropped first (but not in front of another sign).
template <class T> std::optional<T> parsed(const Json &value) {
    // `digits` only points into `text`, so `text` has to stay alive until the number is read.
    const std::string text = textForm(value).trimmed().toStdString();
    std::string_view digits = text;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-')) return std::nullopt;
    }
    T number{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text must be used up: " +12 " gives 12, but "7.5" read as an integer stops at the
    // point and gives none. A number too large for T sets the error and also gives none.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

} // namespace

std::int64_t readInt(const Json &value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        constexpr auto max = std::numeric_limits<std::int64_t>::max();
        // Held to the maximum, since a plain cast of a larger value would turn negative.
        return number > std::uint64_t(max) ? max : std::int64_t(number);
    }
    case Json::value_t::number_float:
        return truncated(value.get<double>());
    default:
        // Texts take this path, and are stricter than numbers: the number 7.5 gives 7, the text
        // "7.5" gives 0. A text beyond the 64-bit range gives 0 as well and is not clamped.
        return parsed<std::int64_t>(value).value_or(0);
    }
}

std::optional<std::int64_t> readId(const Json &value) {
    if (value.is_number()) return json_values::wholeId(value);
    if (value.is_string()) return parsed<std::int64_t>(value);
    return std::nullopt;
}

std::vector<std::int64_t> readIds(const Json &value) {
    std::vector<std::int64_t> ids;
    if (!value.is_array()) return ids;
    ids.reserve(value.size());
    for (const Json &element : value)
        ids.push_back(readId(element).value_or(0));
    return ids;
}

QString textForm(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string &>());
    // Written on one line with non-ASCII characters left as they are. Without the replace handler,
    // dump would throw on invalid UTF-8 inside a nested text.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

JsonFields::JsonFields(const Json &object, std::string_view what) : m_object(object) {
    if (!object.is_object()) throw CatalogueFormatError(std::string(what) + " is not a JSON object");
}

const Json &JsonFields::operator[](std::string_view key) const {
    // A static null gives the returned reference something lasting to refer to. find is used
    // because nlohmann's own const operator[] must not be called with a missing key.
    static const Json missing;
    const auto found = m_object.find(key);
    return found == m_object.end() ? missing : *found;
}

std::optional<std::int64_t> JsonFields::optionalInteger(std::string_view key) const {
    const Json &value = (*this)[key];
    if (value.is_null()) return std::nullopt;
    return readInt(value);
}

std::optional<std::int64_t> JsonFields::optionalId(std::string_view key) const {
    // The null test comes first because id gives 0 for null too, which would hide that nothing was
    // given.
    if ((*this)[key].is_null()) return std::nullopt;
    return id(key);
}

QString JsonFields::textOr(std::string_view key, const QString &fallback) const {
    const Json &value = (*this)[key];
    return value.is_null() ? fallback : textForm(value);
}

std::optional<QString> JsonFields::optionalText(std::string_view key) const {
    const Json &value = (*this)[key];
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw CatalogueFormatError(quoted(key) + " is not a text");
    return textForm(value);
}

std::optional<JsonFields> JsonFields::object(std::string_view key) const {
    const Json &value = (*this)[key];
    if (value.is_null()) return std::nullopt;
    // The nested fields refer into the same tree, so the outermost object must outlive them too.
    return JsonFields(value, quoted(key));
}

const Json &JsonFields::listAt(std::string_view key) const {
    // Static, because list keeps the returned reference while it loops.
    static const Json empty = Json::array();
    const Json &value = (*this)[key];
    if (value.is_null()) return empty;
    if (!value.is_array()) throw CatalogueFormatError(quoted(key) + " is not a list");
    return value;
}

} // namespace catalogue
