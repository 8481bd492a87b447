#pragma once

// Every JSON text from outside the till (the service's answers, the payloads and caches the till
// keeps, the secrets item, the local service's files and requests) is parsed here. Its nesting is
// bounded: nlohmann's parser keeps its own stack, but copying, comparing, dumping and walking a
// value recurse once per level, so a 20 KB answer nested 10,000 deep would overflow the stack far
// from where it came in. A text nested deeper than `maxDepth` is refused while it is parsed, before
// any of it is kept.
//
// Header only: the local service program reads its files and requests with the same bound and
// links none of the till.

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace bounded_json {

using Json = nlohmann::ordered_json;

// Lists and objects inside one another: "[]" is 1 deep, {"a": [1]} is 2. The menu bundle, the
// deepest text the till reads, stays below 10.
inline constexpr int maxDepth = 64;

enum class Fault {
    none,
    notJson,
    tooDeep,
};

struct Parsed {
    // Discarded unless `fault` is none.
    Json value = Json(Json::value_t::discarded);
    Fault fault = Fault::none;
};

namespace detail {

// nlohmann's own DOM builder behind a depth count. Answering false from an event ends the parse
// there, so a refused text costs no more than its first `maxDepth + 1` levels.
class DepthBoundedBuilder {
public:
    explicit DepthBoundedBuilder(Json &root) : m_dom(root, false) {}

    bool tooDeep() const { return m_tooDeep; }

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text) {
        return m_dom.number_float(value, text);
    }
    bool string(Json::string_t &value) { return m_dom.string(value); }
    bool binary(Json::binary_t &value) { return m_dom.binary(value); }
    bool key(Json::string_t &value) { return m_dom.key(value); }

    bool start_object(std::size_t elements) { return deeper() && m_dom.start_object(elements); }
    bool end_object() {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t elements) { return deeper() && m_dom.start_array(elements); }
    bool end_array() {
        --m_depth;
        return m_dom.end_array();
    }

    template <class Exception>
    bool parse_error(std::size_t at, const std::string &token, const Exception &error) {
        return m_dom.parse_error(at, token, error);
    }

private:
    bool deeper() {
        if (++m_depth <= maxDepth) return true;
        m_tooDeep = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace detail

// The value of `text`, or why there is none.
inline Parsed read(std::string_view text) {
    Json value;
    detail::DepthBoundedBuilder builder(value);
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return {std::move(value), Fault::none};
    return {Json(Json::value_t::discarded), builder.tooDeep() ? Fault::tooDeep : Fault::notJson};
}
inline Parsed read(const QByteArray &bytes) {
    return read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// The value, or a discarded one when the text is not JSON or nests too deep: what
// `Json::parse(text, nullptr, false)` gives, with the bound.
inline Json parse(std::string_view text) { return read(text).value; }
inline Json parse(const QByteArray &bytes) { return read(bytes).value; }
inline Json parse(const char *text) { return parse(std::string_view(text)); }

} // namespace bounded_json
