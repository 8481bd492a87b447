#pragma once

// Every JSON text from outside the till (the service's answers, the payloads and caches the till
// keeps, the secrets item, the local service's files and requests) is parsed here. Its nesting is
// bounded: nlohmann's parser keeps its own stack, but copying, comparing, dumping and walking a
// value recurse once per level, so a 20 KB answer nested 10,000 deep would overflow the stack far
// from where it came in. A text nested deeper than `maxDepth` is refused while it is parsed, before
// any of it is kept.
//
// The local service program reads its files and requests with the same bound and links none of the
// till: it compiles bounded_json.cpp itself (the `tavrilo_bounded_json` library).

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

// The value of `text`, or why there is none. Compiled once, in bounded_json.cpp: nlohmann's parser
// is a large template, and every source that instantiated it paid seconds of compile time for it.
Parsed read(std::string_view text);
inline Parsed read(const QByteArray &bytes) {
    return read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// The value, or a discarded one when the text is not JSON or nests too deep: what
// `Json::parse(text, nullptr, false)` gives, with the bound.
inline Json parse(std::string_view text) { return read(text).value; }
inline Json parse(const QByteArray &bytes) { return read(bytes).value; }
inline Json parse(const char *text) { return parse(std::string_view(text)); }

} // namespace bounded_json
