/*
 * Reads three switches from a bundle's shop settings, each falling back on its own, so one
 * unusable entry does not affect the others.
 */
#include "features/shifts/cash_movement_settings.h"

namespace {
bool flag(const nlohmann::ordered_json *settings, const char *key, bool otherwise) {
    if (!settings) return otherwise;
    // The dotted key is looked up as one flat name, not as a path into nested objects.
    const auto found = settings->find(key);
    if (found == settings->end() || !found->is_boolean()) return otherwise;
    return found->get<bool>();
}
} // namespace

CashMovementSettings CashMovementSettings::of(const CachedMenuBundle *bundle) {
    const nlohmann::ordered_json *settings = shopSettingsOf(bundle);
    // A default-built value supplies the fallbacks, so they are written once, in the struct.
    const CashMovementSettings defaults;
    return {.opensDrawer = flag(settings, "shifts.cash_movement_opens_drawer", defaults.opensDrawer),
            .printsSlip = flag(settings, "shifts.cash_movement_prints_slip", defaults.printsSlip),
            .linesOnDeclaration =
                flag(settings, "shifts.cash_movement_lines_on_declaration", defaults.linesOnDeclaration)};
}
