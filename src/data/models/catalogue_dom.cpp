/*
 * Reads typed fields out of a simdjson object with the same results as JsonFields gives on
 * nlohmann's tree. Each getter looks its key up through find, then either takes a string, boolean
 * or list straight from the tree or converts that one value with jsonOf and hands it to the shared
 * readers such as readInt, readId and textForm. A rule changed in one of the two classes has to be
 * changed in the other as well. The fields are views into the parsed document, so the simdjson
 * parser that owns it must stay alive and unused for another parse while they are read.
 */
#include "data/models/catalogue_dom.h"

#include <string>

namespace catalogue {
namespace {

std::string quotedKey(std::string_view key) { return '"' + std::string(key) + '"'; }

// A string_view need not end in a zero byte, so the length is passed along.
QString utf8Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

bool absentOrNull(const std::optional<DomValue> &value) { return !value || value->is_null(); }

} // namespace

// Calls itself for nested lists and objects, so the stack it uses grows with the depth of the
// value. The value_unsafe calls skip the error check, which holds because the case has already
// settled the type.
Json jsonOf(DomValue value) {
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::ARRAY: {
        Json out = Json::array();
        const simdjson::dom::array elements = value.get_array().value_unsafe();
        out.get_ref<Json::array_t &>().reserve(elements.size());
        for (const DomValue element : elements)
            out.push_back(jsonOf(element));
        return out;
    }
    case element_type::OBJECT: {
        Json out = Json::object();
        // forEachField settles repeated keys first: {"a":1,"b":2,"a":3} arrives as a=3, then b=2.
        forEachField(value.get_object().value_unsafe(),
                     [&out](std::string_view key, DomValue field) { out[std::string(key)] = jsonOf(field); });
        return out;
    }
    case element_type::STRING:
        return Json(std::string(value.get_string().value_unsafe()));
    case element_type::INT64: {
        // nlohmann's parser keeps an integer without a sign as an unsigned number.
        const std::int64_t number = value.get_int64().value_unsafe();
        return number < 0 ? Json(number) : Json(std::uint64_t(number));
    }
    case element_type::UINT64:
        return Json(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return Json(value.get_double().value_unsafe());
    case element_type::BOOL:
        return Json(value.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        break;
    }
    return Json();
}

DomFields::DomFields(DomValue object, std::string_view what) {
    if (!object.is_object()) throw CatalogueFormatError(std::string(what) + " is not a JSON object");
    m_object = object.get_object().value_unsafe();
}

// Runs through all fields instead of stopping at the first match, because the last value of a
// repeated key counts: {"id":1,"id":2} gives 2 for "id". Each lookup therefore costs one pass over
// the object.
std::optional<DomValue> DomFields::find(std::string_view key) const {
    std::optional<DomValue> found;
    for (const simdjson::dom::key_value_pair field : m_object)
        if (field.key == key) found = field.value;
    return found;
}

Json DomFields::operator[](std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    return value ? jsonOf(*value) : Json();
}

// Keeps one entry per element, so positions match the list: [3,"4",null] gives 3, 4, 0. Unlike
// listAt, a value that is not a list gives an empty result and does not throw.
std::vector<std::int64_t> DomFields::ids(std::string_view key) const {
    std::vector<std::int64_t> ids;
    const std::optional<DomValue> value = find(key);
    if (!value || !value->is_array()) return ids;
    const simdjson::dom::array elements = value->get_array().value_unsafe();
    ids.reserve(elements.size());
    for (const DomValue element : elements)
        ids.push_back(readId(jsonOf(element)).value_or(0));
    return ids;
}

// An absent key reads as null here, and its text is "null"; textOr is the getter that tells
// absence apart.
QString DomFields::text(std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    if (value && value->is_string()) return utf8Text(value->get_string().value_unsafe());
    return textForm(value ? jsonOf(*value) : Json());
}

// An absent key, 1 or "true" gives false here and in isFalse too, so neither is the negation of
// the other.
bool DomFields::isTrue(std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    return value && value->is_bool() && value->get_bool().value_unsafe();
}

bool DomFields::isFalse(std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    return value && value->is_bool() && !value->get_bool().value_unsafe();
}

// None means absent or null. A value that is present but unreadable, such as "abc", gives 0.
std::optional<std::int64_t> DomFields::optionalInteger(std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    if (absentOrNull(value)) return std::nullopt;
    return readInt(jsonOf(*value));
}

// A present value that is no id, such as 7.5, gives 0 and not none, so callers can tell it from a
// missing one.
std::optional<std::int64_t> DomFields::optionalId(std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    if (absentOrNull(value)) return std::nullopt;
    return readId(jsonOf(*value)).value_or(0);
}

QString DomFields::textOr(std::string_view key, const QString &fallback) const {
    const std::optional<DomValue> value = find(key);
    if (absentOrNull(value)) return fallback;
    if (value->is_string()) return utf8Text(value->get_string().value_unsafe());
    return textForm(jsonOf(*value));
}

std::optional<QString> DomFields::optionalText(std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    if (absentOrNull(value)) return std::nullopt;
    if (!value->is_string()) throw CatalogueFormatError(quotedKey(key) + " is not a text");
    return utf8Text(value->get_string().value_unsafe());
}

// Any other kind of value makes the DomFields constructor throw, with the quoted key in the
// message.
std::optional<DomFields> DomFields::object(std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    if (absentOrNull(value)) return std::nullopt;
    return DomFields(*value, quotedKey(key));
}

std::vector<QString> DomFields::texts(std::string_view key) const {
    return list(key, [](const DomValue &element) {
        return element.is_string() ? utf8Text(element.get_string().value_unsafe())
                                   : textForm(jsonOf(element));
    });
}

// The none returned here becomes an empty vector in list, so a missing list and an empty one look
// the same to its callers.
std::optional<simdjson::dom::array> DomFields::listAt(std::string_view key) const {
    const std::optional<DomValue> value = find(key);
    if (absentOrNull(value)) return std::nullopt;
    if (!value->is_array()) throw CatalogueFormatError(quotedKey(key) + " is not a list");
    return value->get_array().value_unsafe();
}

} // namespace catalogue
