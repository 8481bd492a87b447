#pragma once

// What happens around cash moved in or out of the drawer outside a sale: whether the drawer opens
// for a new movement, whether a cash slip prints for it, and whether the declaration at the close
// lists the drawer's movements line by line. Read from the shop settings of the bundle in use;
// only a boolean counts, anything else (the texts "true" and "false" included) keeps the default.

#include "core/derived_value.h"
#include "core/registry.h"
#include "domain/bundle_rule.h"

struct CashMovementSettings {
    // "shifts.cash_movement_opens_drawer"
    bool opensDrawer = true;
    // "shifts.cash_movement_prints_slip"
    bool printsSlip = false;
    // "shifts.cash_movement_lines_on_declaration"
    bool linesOnDeclaration = true;

    bool operator==(const CashMovementSettings &) const = default;

    // Read from the bundle's settings; the defaults with no bundle.
    static CashMovementSettings of(const CachedMenuBundle *bundle);
};

using CashMovementSettingsValue = DerivedValue<CashMovementSettings>;

inline const Provider<CashMovementSettingsValue> cashMovementSettingsProvider{
    "cashMovementSettings", [](Registry &r) { return followBundle(r, &CashMovementSettings::of); }};
