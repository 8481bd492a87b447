#pragma once

// Readings of the service's JSON values that never trust a value's type: every reading has a
// default, and a wrong type never throws.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace json_values {

using Json = nlohmann::ordered_json;

// A text gives itself, absent or null gives an empty text, anything else its JSON text.
QString textForm(const Json &value);
// The value under `key` of an object, null when absent or when `object` is not an object.
const Json &at(const Json &object, const char *key);
// A JSON number's integer part (toward zero, held to the 64-bit range); none for anything else.
std::optional<std::int64_t> integerPart(const Json &value);
// An id: a whole number within the 64-bit range. A fraction, a number beyond the range, NaN or
// infinity is no id and gives none, so an id can never be cut or clamped into another record's.
std::optional<std::int64_t> wholeIdOf(double number);
// A JSON number read as an id under the same rule (an integer exactly); none for anything else.
std::optional<std::int64_t> wholeId(const Json &value);
// An id as the screens hold it: QML keeps numbers as doubles, which cannot hold every id past 2^53,
// so ids cross into QML as text (`idText`) and come back through this. Only the plain decimal
// form of a 64-bit integer is an id; anything else gives none.
std::optional<std::int64_t> wholeId(const QString &text);
QString idText(std::int64_t id);

// The record a write's answer holds: its "data" when that is an object with a whole "id"; none for
// anything else (a page that is not the service's, an answer without the record), which the writer
// takes as a fault of the service and not as the write taken.
std::optional<Json> recordIn(const Json &answer);

// The till's one reader of amounts, from the service's answers and from the payloads it keeps: the
// service sends them as numbers or as texts, and a reading never fails. A number gives its value;
// a text gives the number it spells (sign, decimals and exponent allowed, white space around it
// ignored); anything else (absent, null, a boolean, a list, a map) gives 0, and so does a number
// that is no amount (`Money::isAmount`: not finite, or beyond ±1e12).
double money(const Json &value);
// The same reading, with none where `money` gives 0 for want of an amount: the caller can tell a
// value that names no amount from one that names 0.
std::optional<double> moneyGiven(const Json &value);

} // namespace json_values
