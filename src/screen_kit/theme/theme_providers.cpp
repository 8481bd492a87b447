/*
 * Turns a brightness and the registry's current brand into a token set, and works out the till
 * switch's next mode.
 */
#include "theme_providers.h"

TavriloTokens tokensFor(Registry &registry, Brightness brightness) {
    const TavriloTokens &base = brightness == Brightness::dark ? TavriloTokens::dark : TavriloTokens::light;
    return base.branded(registry.read(brandProvider).primary);
}

ThemeMode toggledThemeMode(ThemeMode current) {
    return current == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
}
