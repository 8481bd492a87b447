#pragma once

// How the documents the till prints itself read their JSON-like maps. Orders, tickets and drawer
// declarations come from the service or from the till's own builders, with keys left out and
// numbers sent as text now and then: every reader here answers something, and none fails. A null
// value counts as missing.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace document_values {

using Json = nlohmann::ordered_json;

// The value under `key` of a map; null when the key is missing or `map` is no map.
const Json &at(const Json &map, const char *key);

// A number gives itself; a text that spells a decimal number gives that number; anything else 0.
double number(const Json &value);
// Empty for a missing value, else its text form (a text as it stands, any other value as JSON).
QString text(const Json &value);
// Present and its text form is not empty.
bool filled(const Json &value);
// The number with three decimals, trailing zeros and a trailing point removed: 2, 1.5, 0.125;
// 1.0004 gives 1 and a missing value 0.
QString quantityText(double value);
QString quantityText(const Json &value);
// An integer as it is; another number to the nearest integer, halves away from zero; a text that
// spells an integer; anything else 0.
std::int64_t integer(const Json &value);
// The map entries of a list; nothing for a value that is no list.
QList<Json> maps(const Json &value);
// A kitchen modifier group as one line: "Sauce: Garlic, Mint", or "+ Garlic, Mint" for a group
// without a name.
QString modifierLine(const Json &group);
// False for a missing value; a bool as it is; a number when not 0; a text when neither empty nor
// "0" (so "false" is true); a list or a map when not empty.
bool truthy(const Json &value);
// Exactly the JSON value true.
bool isTrue(const Json &value);

// A magnitude as printed money: two decimals as the platform's fixed-point form writes the stored
// value (1.005 gives 1.00), a "," between groups of three integer digits. No sign, no symbol.
QString groupedMoney(double magnitude);

// "2024-03-05": year to four digits, month and day to two.
QString dateText(QDate date);
// "02:07 PM": the 12-hour clock, hour 0 as 12, "PM" from noon on.
QString clockText(QTime time);

} // namespace document_values
