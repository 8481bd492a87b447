#pragma once

// The shop's order settings, as the till screen and the sales screens read them while an order is
// taken. Each follows the menu bundle in use (the one kept for the branch until the service's has
// loaded). None writes anything.

#include "core/derived_value.h"
#include "core/registry.h"
#include "domain/bundle_rule.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The order types the till offers, in the shop's order; never empty.
struct OrderTypes {
    QStringList enabled{QStringLiteral("takeaway")};

    bool operator==(const OrderTypes &) const = default;
};

// The flags are true unless the setting is the boolean false; without settings they are true.
bool tableRequiredBy(const CachedMenuBundle *bundle);
bool dineInHoldsFirstBy(const CachedMenuBundle *bundle);
bool deliveryPaysOnReturnBy(const CachedMenuBundle *bundle);
// "order.enabled_types" as texts (a number becomes its digits); ["takeaway"] when it is missing,
// not a list or empty.
OrderTypes orderTypesBy(const CachedMenuBundle *bundle);
// The same list, but none whenever the shop did not name any type.
std::optional<QStringList> knownOrderTypesBy(const CachedMenuBundle *bundle);
// "Dine-in", "Takeaway", "Delivery", "Retail"; any other word as it is.
QString orderTypeLabel(const QString &type);

inline const Provider<DerivedValue<bool>> tableRequiredProvider{
    "tableRequired", [](Registry &r) { return followBundle(r, &tableRequiredBy); }};
inline const Provider<DerivedValue<bool>> dineInHoldsFirstProvider{
    "dineInHoldsFirst", [](Registry &r) { return followBundle(r, &dineInHoldsFirstBy); }};
inline const Provider<DerivedValue<bool>> deliveryPaysOnReturnProvider{
    "deliveryPaysOnReturn", [](Registry &r) { return followBundle(r, &deliveryPaysOnReturnBy); }};
inline const Provider<DerivedValue<OrderTypes>> orderTypesProvider{
    "orderTypes", [](Registry &r) { return followBundle(r, &orderTypesBy); }};
inline const Provider<DerivedValue<std::optional<QStringList>>> knownOrderTypesProvider{
    "knownOrderTypes", [](Registry &r) { return followBundle(r, &knownOrderTypesBy); }};
