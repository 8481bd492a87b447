/*
 * Reads the shop's fiscal settings from the menu bundle and turns them into what the sheet asks,
 * shows and presumes. The rules are plain functions of the bundle; the builders hand them to
 * followBundle() to make the registry's values.
 */
#include "features/pay_sheet/fiscal_question.h"

#include "data/models/catalogue_json.h"
#include "domain/bundle_rule.h"

using namespace Qt::StringLiterals;

namespace {
// Only the value true counts; a missing key, or any other value, is false.
bool fiscalSettingIsTrue(const CachedMenuBundle *bundle, const char *key) {
    // No settings reads as false, so every switch is off without them. The key is looked up whole,
    // dot included, not as a nested path.
    const nlohmann::ordered_json *settings = shopSettingsOf(bundle);
    if (!settings) return false;
    const auto found = settings->find(key);
    return found != settings->end() && found->is_boolean() && found->get<bool>();
}
} // namespace

std::optional<QString> fiscalAskBy(const CachedMenuBundle *bundle) {
    if (!fiscalSettingIsTrue(bundle, "fiscal.enabled") || !fiscalSettingIsTrue(bundle, "fiscal.ask_per_sale"))
        return std::nullopt;
    // Not null here: both switches above read true only when settings exist.
    const nlohmann::ordered_json *settings = shopSettingsOf(bundle);
    const auto found = settings->find("fiscal.authority");
    const QString authority =
        found == settings->end() || found->is_null() ? QString() : catalogue::textForm(*found).trimmed();
    // A missing, null, blank or "none" authority still leaves the question asked, under the
    // general name. "fbr" becomes "FBR".
    if (authority.isEmpty() || authority == u"none") return u"the tax authority"_s;
    return authority.toUpper();
}

bool fiscalButtonsShownBy(const CachedMenuBundle *bundle) {
    return fiscalSettingIsTrue(bundle, "fiscal.show_ask_buttons");
}

bool fiscalStartsAtYesBy(const CachedMenuBundle *bundle) {
    return fiscalSettingIsTrue(bundle, "fiscal.ask_default_yes");
}

std::optional<bool> fiscalAnswerFor(int key, bool modifierHeld) {
    // Tested first, so a shortcut such as Ctrl+N is not taken as a no.
    if (modifierHeld) return std::nullopt;
    if (key == Qt::Key_Y) return true;
    if (key == Qt::Key_N) return false;
    return std::nullopt;
}

std::unique_ptr<DerivedValue<std::optional<QString>>> buildFiscalAsk(Registry &registry) {
    return followBundle(registry, &fiscalAskBy);
}

std::unique_ptr<DerivedValue<bool>> buildFiscalButtonsShown(Registry &registry) {
    return followBundle(registry, &fiscalButtonsShownBy);
}

std::unique_ptr<DerivedValue<bool>> buildFiscalStartsAtYes(Registry &registry) {
    return followBundle(registry, &fiscalStartsAtYesBy);
}
