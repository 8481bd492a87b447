/*
 * Reads the shop's order settings out of a menu bundle and falls back to a default when a setting
 * is absent or unusable. The flags share one reader and the two order-type functions share
 * another, so those two agree on when the shop has named types. Nothing is cached here: each call
 * looks at the bundle it is given.
 */
#include "domain/order_settings.h"

namespace {
using Json = nlohmann::ordered_json;

bool settingFlagBy(const CachedMenuBundle *bundle, const char *key) {
    const Json *settings = shopSettingsOf(bundle);
    if (!settings) return true;
    // The dotted name is one flat key, not a path into nested objects.
    const auto found = settings->find(key);
    if (found == settings->end()) return true;
    // Only a JSON false turns the flag off: 0, null or the text "false" leave it true.
    return !(found->is_boolean() && !found->get<bool>());
}

// A list element in its text form: a text as it is, anything else as JSON writes it (1 gives "1").
QString orderTypeWordOf(const Json &element) {
    if (element.is_string()) return QString::fromStdString(element.get<std::string>());
    return QString::fromStdString(element.dump());
}

// The shop's "order.enabled_types" when it is a list with at least one element.
std::optional<QStringList> namedOrderTypesBy(const CachedMenuBundle *bundle) {
    const Json *settings = shopSettingsOf(bundle);
    if (!settings) return std::nullopt;
    const auto found = settings->find("order.enabled_types");
    if (found == settings->end() || !found->is_array() || found->empty()) return std::nullopt;
    QStringList words;
    // Order and duplicates are kept as listed: ["delivery", 1] gives "delivery", "1".
    for (const Json &element : *found)
        words.append(orderTypeWordOf(element));
    return words;
}
} // namespace

bool tableRequiredBy(const CachedMenuBundle *bundle) {
    return settingFlagBy(bundle, "order.require_table_number");
}

bool dineInHoldsFirstBy(const CachedMenuBundle *bundle) {
    return settingFlagBy(bundle, "order.dine_in_holds_first");
}

bool deliveryPaysOnReturnBy(const CachedMenuBundle *bundle) {
    return settingFlagBy(bundle, "delivery.pay_on_return");
}

OrderTypes orderTypesBy(const CachedMenuBundle *bundle) {
    if (auto named = namedOrderTypesBy(bundle)) return {.enabled = std::move(*named)};
    // The struct's default member value supplies takeaway, which keeps the list from being empty.
    return {};
}

std::optional<QStringList> knownOrderTypesBy(const CachedMenuBundle *bundle) {
    return namedOrderTypesBy(bundle);
}

QString orderTypeLabel(const QString &type) {
    if (type == u"dine_in") return QStringLiteral("Dine-in");
    if (type == u"takeaway") return QStringLiteral("Takeaway");
    if (type == u"delivery") return QStringLiteral("Delivery");
    if (type == u"retail") return QStringLiteral("Retail");
    return type;
}
