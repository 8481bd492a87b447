#pragma once

// The number of digits of a manager PIN, following the menu bundle in use: 4 until a bundle has
// loaded, else the bundle's "approvals.pin_length" (see `pinLengthFrom`).

#include "core/derived_value.h"
#include "core/registry.h"
#include "domain/bundle_rule.h"

// The PIN length the bundle asks for (none loaded yet: the default).
int pinLengthBy(const CachedMenuBundle *bundle);

inline const Provider<DerivedValue<int>> pinLengthProvider{
    "pinLength", [](Registry &r) { return followBundle(r, &pinLengthBy); }};
