/*
 * Parses JSON text into a value while counting how deeply lists and objects nest. The parser's
 * events pass through a builder that forwards them to nlohmann's own, and the first level too many
 * stops the parse; read() then tells that case from plain bad syntax.
 */
#include "core/bounded_json.h"

#include <utility>

namespace bounded_json {

namespace {

// nlohmann's own DOM builder behind a depth count. Answering false from an event ends the parse
// there, so a refused text costs no more than its first `maxDepth + 1` levels.
class DepthBoundedBuilder {
public:
    // With false the inner builder reports a syntax error by its return value and does not throw.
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

    // The depth is checked first, so a level that is refused does not reach the inner builder.
    bool start_object(std::size_t elements) { return deeper() && m_dom.start_object(elements); }
    bool end_object() {
        // Leaving a level gives it back, so siblings do not add up: "[[],[]]" is 2 deep.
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
        // Lists and objects share the count: level 64 passes, level 65 sets the flag and ends the
        // parse.
        if (++m_depth <= maxDepth) return true;
        m_tooDeep = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

Parsed read(std::string_view text) {
    Json value;
    DepthBoundedBuilder builder(value);
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return {std::move(value), Fault::none};
    // The partly built value is dropped.
    return {Json(Json::value_t::discarded), builder.tooDeep() ? Fault::tooDeep : Fault::notJson};
}

} // namespace bounded_json
