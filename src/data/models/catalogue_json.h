#pragma once

// How the menu records read the bundle's JSON. The service sends numbers as text now and then and
// leaves keys out freely: such numbers read as parsed or 0 and never fail. A value of the wrong
// structure (a list that is an object, a list element that is not an object, an optional text that
// is a number) throws `CatalogueFormatError`: a half-read record would sell something else than the
// service meant, so the whole menu is refused instead.

#include "core/json_values.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

class CatalogueFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace catalogue {

using Json = nlohmann::ordered_json;

// A JSON number gives its integer part (toward zero, held to the 64-bit range); anything else is
// read from its text form as a decimal integer, white space around it allowed; failing that, 0.
std::int64_t readInt(const Json &value);

// An id: a JSON number only when it is a whole number within the 64-bit range
// (`json_values::wholeId`), a text only when it is a decimal integer, white space around it
// allowed; none for anything else, so no id is ever cut or clamped into another's.
std::optional<std::int64_t> readId(const Json &value);

// A list gives each element through readId, 0 where it gives none; anything else gives an empty
// list.
std::vector<std::int64_t> readIds(const Json &value);

// A text gives itself; any other value its JSON text ("5", "7.5", "true", "null").
QString textForm(const Json &value);

// Whether `id` is among `ids`: how scopes, option prices and taxes match the values chosen.
inline bool contains(const std::vector<std::int64_t> &ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The keys of one JSON object, read by the rules above. A missing key reads as null.
class JsonFields {
public:
    // Throws unless `object` is a JSON object; `what` names it in the message ("a product").
    JsonFields(const Json &object, std::string_view what);
    // The fields refer to the object they read, so it must outlive them.
    JsonFields(Json &&, std::string_view) = delete;

    const Json &operator[](std::string_view key) const;
    bool has(std::string_view key) const { return m_object.contains(key); }

    std::int64_t integer(std::string_view key) const { return readInt((*this)[key]); }
    // readId; 0, the id of nothing, when it gives none.
    std::int64_t id(std::string_view key) const { return readId((*this)[key]).value_or(0); }
    double money(std::string_view key) const { return json_values::money((*this)[key]); }
    std::vector<std::int64_t> ids(std::string_view key) const { return readIds((*this)[key]); }
    QString text(std::string_view key) const { return textForm((*this)[key]); }
    // Only the JSON value true is true.
    bool isTrue(std::string_view key) const { return (*this)[key].is_boolean() && (*this)[key].get<bool>(); }
    // Only the JSON value false is false.
    bool isFalse(std::string_view key) const {
        return (*this)[key].is_boolean() && !(*this)[key].get<bool>();
    }

    // None when the key is absent or null, else readInt.
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    // None when the key is absent or null, else `id`: a value given that is no id names nothing.
    std::optional<std::int64_t> optionalId(std::string_view key) const;
    // The text form; `fallback` when the key is absent or null.
    QString textOr(std::string_view key, const QString &fallback) const;
    // A text, or none when absent or null; any other value throws.
    std::optional<QString> optionalText(std::string_view key) const;
    // A nested object, or none when absent or null; any other value throws.
    std::optional<JsonFields> object(std::string_view key) const;

    // A list read element by element; absent or null is empty, anything else than a list throws.
    template <class Read> auto list(std::string_view key, Read read) const {
        std::vector<std::decay_t<std::invoke_result_t<Read, const Json &>>> out;
        const Json &value = listAt(key);
        out.reserve(value.size());
        for (const Json &element : value)
            out.push_back(read(element));
        return out;
    }
    template <class Record> std::vector<Record> records(std::string_view key) const {
        return list(key, &Record::fromJson);
    }
    std::vector<std::int64_t> integers(std::string_view key) const { return list(key, readInt); }
    std::vector<QString> texts(std::string_view key) const { return list(key, textForm); }

private:
    const Json &listAt(std::string_view key) const;

    const Json &m_object;
};

} // namespace catalogue
