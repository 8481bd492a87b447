/*
 * Turns stored bytes into an ordered JSON object and back; lookups and changes by key work on the
 * parsed object, and a change reaches the bytes only through dump().
 */
#include "core/secret_item.h"

#include "core/bounded_json.h"

namespace secret_item {

std::optional<nlohmann::ordered_json> parse(const QByteArray &bytes) {
    auto item = bounded_json::parse(bytes);
    if (!item.is_object()) return std::nullopt;
    return item;
}

std::optional<QString> valueOf(const nlohmann::ordered_json &item, const QString &key) {
    const auto found = item.find(key.toStdString());
    if (found == item.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

void put(nlohmann::ordered_json &item, const QString &key, const QString &value) {
    // Replaces the text of a key in its place, or appends a new key last, as ordered_json keeps
    // insertion order.
    item[key.toStdString()] = value.toStdString();
}

bool erase(nlohmann::ordered_json &item, const QString &key) { return item.erase(key.toStdString()) > 0; }

QByteArray dump(const nlohmann::ordered_json &item) { return QByteArray::fromStdString(item.dump()); }

} // namespace secret_item
