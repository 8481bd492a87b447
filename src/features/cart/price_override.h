#pragma once

// The signed-in user's right to type a line's price, as the till screen reads it while an order is
// taken. It follows the menu bundle in use (the one kept for the branch until the service's has
// loaded) and the session. It writes nothing.

#include "core/derived_value.h"
#include "core/registry.h"
#include "domain/bundle_rule.h"
#include "features/auth/session.h"

#include <memory>
#include <optional>

// Whether a line's price may be typed now, and whether it could be with the service's menu.
struct PriceOverride {
    bool allowed = false;
    bool needsNetwork = false;

    bool operator==(const PriceOverride &) const = default;
};

// A user with the right may type prices while the menu is the service's; from the till's cache
// (or with no menu at all) the right only tells that a typed price needs the internet.
PriceOverride priceOverrideFor(const std::optional<Session> &session, const CachedMenuBundle *bundle);

std::unique_ptr<DerivedValue<PriceOverride>> buildPriceOverride(Registry &registry);
inline const Provider<DerivedValue<PriceOverride>> priceOverrideProvider{"priceOverride", buildPriceOverride};
