#pragma once

// The JSON texts tests write and the bodies they read are parsed here: nlohmann's parser is a large
// template, and every test source that called Json::parse compiled its own copy of it, seconds of
// compile time each.

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The value of `text`; throws nlohmann's parse_error when it is not JSON, as Json::parse does.
nlohmann::ordered_json jsonOf(std::string_view text);
nlohmann::ordered_json jsonOf(const QByteArray &text);
inline nlohmann::ordered_json jsonOf(const char *text) { return jsonOf(std::string_view(text)); }
inline nlohmann::ordered_json jsonOf(const std::string &text) { return jsonOf(std::string_view(text)); }
