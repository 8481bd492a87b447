#pragma once

// The menu records read from simdjson's tree of a bundle by the rules `JsonFields` reads nlohmann's
// with (catalogue_json.h), so a record reads the same through either. A large shop's products are
// read this way: nlohmann's tree of 50,000 products takes most of a second to build, simdjson's a
// few dozen milliseconds.
//
// A value reads as nlohmann's parser would have kept it from the same text: of a key given twice in
// one object the last value counts, at the place the key was first met; a non-negative integer is
// an unsigned number. The parse itself must have kept the depth bound of outside JSON.

#include "data/models/catalogue_json.h"

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace catalogue {

using DomValue = simdjson::dom::element;

// The value as nlohmann's tree would hold it.
Json jsonOf(DomValue value);

// Calls visit(key, value) for each field of `object` as nlohmann's tree holds them: in the order the
// keys were first met, a key given more than once with its last value.
template <class Visit> void forEachField(simdjson::dom::object object, Visit visit) {
    std::size_t at = 0;
    for (const simdjson::dom::key_value_pair field : object) {
        // An object has few keys: each is compared with the others.
        bool metBefore = false;
        DomValue last = field.value;
        std::size_t other = 0;
        for (const simdjson::dom::key_value_pair same : object) {
            if (other < at && same.key == field.key) {
                metBefore = true;
                break;
            }
            if (other > at && same.key == field.key) last = same.value;
            ++other;
        }
        if (!metBefore) visit(field.key, last);
        ++at;
    }
}

class DomFields {
public:
    // Throws unless `object` is a JSON object; `what` names it in the message ("a product").
    DomFields(DomValue object, std::string_view what);

    // The value under `key` as nlohmann's tree holds it; null when absent.
    Json operator[](std::string_view key) const;
    bool has(std::string_view key) const { return find(key).has_value(); }

    std::int64_t integer(std::string_view key) const { return readInt((*this)[key]); }
    std::int64_t id(std::string_view key) const { return readId((*this)[key]).value_or(0); }
    double money(std::string_view key) const { return json_values::money((*this)[key]); }
    std::vector<std::int64_t> ids(std::string_view key) const;
    QString text(std::string_view key) const;
    bool isTrue(std::string_view key) const;
    bool isFalse(std::string_view key) const;

    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    std::optional<std::int64_t> optionalId(std::string_view key) const;
    QString textOr(std::string_view key, const QString &fallback) const;
    std::optional<QString> optionalText(std::string_view key) const;
    std::optional<DomFields> object(std::string_view key) const;

    template <class Read> auto list(std::string_view key, Read read) const {
        std::vector<std::decay_t<std::invoke_result_t<Read, const DomValue &>>> out;
        const std::optional<simdjson::dom::array> values = listAt(key);
        if (!values) return out;
        out.reserve(values->size());
        for (const DomValue element : *values)
            out.push_back(read(element));
        return out;
    }
    template <class Record> std::vector<Record> records(std::string_view key) const {
        return list(key,
                    [](const DomValue &element) { return Record::read(DomFields(element, Record::kind)); });
    }
    std::vector<std::int64_t> integers(std::string_view key) const {
        return list(key, [](const DomValue &element) { return readInt(jsonOf(element)); });
    }
    std::vector<QString> texts(std::string_view key) const;

private:
    // The last value given under `key`.
    std::optional<DomValue> find(std::string_view key) const;
    // Absent or null is none; anything else than a list throws.
    std::optional<simdjson::dom::array> listAt(std::string_view key) const;

    simdjson::dom::object m_object;
};

} // namespace catalogue
