#pragma once

// Both platform stores keep every secret of the till in one item: a JSON object of key -> text.
// One item, because the keyring cannot list its keys and a wipe must reach every one of them.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace secret_item {

// None when the bytes are not a JSON object.
std::optional<nlohmann::ordered_json> parse(const QByteArray &bytes);
// The text under `key`; none when it is missing or not text.
std::optional<QString> valueOf(const nlohmann::ordered_json &item, const QString &key);
void put(nlohmann::ordered_json &item, const QString &key, const QString &value);
// True when the key was there.
bool erase(nlohmann::ordered_json &item, const QString &key);
QByteArray dump(const nlohmann::ordered_json &item);

} // namespace secret_item
