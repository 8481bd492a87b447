/*
 * Works out whether a price may be typed from the session and the menu bundle, and keeps the
 * answer current by recomputing it when either changes.
 */
#include "features/cart/price_override.h"

#include "domain/kept_bundle.h"

PriceOverride priceOverrideFor(const std::optional<Session> &session, const CachedMenuBundle *bundle) {
    if (!session || !session->mayOverridePrice) return {};
    const bool fresh = bundle && !bundle->fromCache;
    // With the right, exactly one flag is set; without it both stay false, which the price dialog
    // reads as having no right.
    return {.allowed = fresh, .needsNetwork = !fresh};
}

std::unique_ptr<DerivedValue<PriceOverride>> buildPriceOverride(Registry &registry) {
    BundleHolder &bundle = registry.read(bundleProvider);
    KeptBundle &kept = registry.read(keptBundleProvider);
    Registry *owner = &registry;
    auto value = std::make_unique<DerivedValue<PriceOverride>>([owner, &bundle, &kept] {
        auto held = bundle.value();
        // The kept bundle only stands in while the holder has none.
        if (!held) held = kept.value();
        return priceOverrideFor(owner->read(sessionProvider), held.get());
    });
    value->follow(&bundle, &BundleHolder::changed);
    value->follow(&kept, &KeptBundle::changed);
    DerivedValue<PriceOverride> *self = value.get();
    registry.listen(sessionProvider, self, [self](const std::optional<Session> &) { self->recompute(); });
    return value;
}
