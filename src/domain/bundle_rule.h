#pragma once

// Shop settings of the menu bundle in use, as values that follow the bundle: every new bundle (or
// none) works them out again. Until a bundle has loaded, the one kept for the terminal's branch
// stands in for it.

#include "core/derived_value.h"
#include "core/registry.h"
#include "domain/kept_bundle.h"
#include "domain/menu_bundle.h"

#include <nlohmann/json.hpp>

#include <memory>

// The bundle's "settings" object; null with no bundle or when "settings" is not an object.
const nlohmann::ordered_json *shopSettingsOf(const CachedMenuBundle *bundle);

// A value worked out by `rule` from the bundle in use, else the kept one (null when neither).
template <class T>
std::unique_ptr<DerivedValue<T>> followBundle(Registry &registry, T (*rule)(const CachedMenuBundle *)) {
    BundleHolder &bundle = registry.read(bundleProvider);
    KeptBundle &kept = registry.read(keptBundleProvider);
    auto value = std::make_unique<DerivedValue<T>>([&bundle, &kept, rule] {
        auto held = bundle.value();
        if (!held) held = kept.value();
        return rule(held.get());
    });
    value->follow(&bundle, &BundleHolder::changed);
    value->follow(&kept, &KeptBundle::changed);
    return value;
}
