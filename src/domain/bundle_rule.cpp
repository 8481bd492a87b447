/*
 * Finds the shop's settings inside a held bundle; the pointer lives only as long as that bundle.
 */
#include "domain/bundle_rule.h"

const nlohmann::ordered_json *shopSettingsOf(const CachedMenuBundle *bundle) {
    if (!bundle || !bundle->data.is_object()) return nullptr;
    const auto found = bundle->data.find("settings");
    if (found == bundle->data.end() || !found->is_object()) return nullptr;
    return &*found;
}
