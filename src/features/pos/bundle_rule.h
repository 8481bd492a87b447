#pragma once

// Shop settings of the menu bundle in use, as values that follow the bundle: every new bundle (or
// none) works them out again.

#include "app/derived_value.h"
#include "app/registry.h"
#include "features/pos/menu_bundle.h"

#include <nlohmann/json.hpp>

#include <memory>

// The bundle's "settings" object; null with no bundle or when "settings" is not an object.
const nlohmann::ordered_json *shopSettingsOf(const CachedMenuBundle *bundle);

// A value worked out by `rule` from the bundle in use (null while none has loaded).
template <class T>
std::unique_ptr<DerivedValue<T>> followBundle(Registry &registry, T (*rule)(const CachedMenuBundle *)) {
    BundleHolder &bundle = registry.read(bundleProvider);
    auto value = std::make_unique<DerivedValue<T>>([&bundle, rule] {
        const auto held = bundle.value();
        return rule(held.get());
    });
    value->follow(&bundle, &BundleHolder::changed);
    return value;
}
