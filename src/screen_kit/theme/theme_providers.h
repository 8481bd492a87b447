#pragma once

// The two app-wide values that feed the theme: the brand colours and the theme mode. Both live
// only in memory, so every start and every new registry generation begins unbranded and light.

#include "core/registry.h"
#include "tavrilo_tokens.h"

#include <QColor>

#include <optional>

// Only `primary` reaches the tokens; `accent` is read by the pay sheet and the customer display.
struct Brand {
    std::optional<QColor> accent;
    std::optional<QColor> primary;

    bool operator==(const Brand &) const = default;
};

enum class ThemeMode { light, dark, system };

enum class Brightness { light, dark };

inline const StateProvider<Brand> brandProvider{"brand", Brand{}};
inline const StateProvider<ThemeMode> themeModeProvider{"themeMode", ThemeMode::light};

// The base set of `brightness`, branded with the brand's primary colour.
TavriloTokens tokensFor(Registry &registry, Brightness brightness);

// The theme switch of the till screen: dark goes to light, anything else to dark.
ThemeMode toggledThemeMode(ThemeMode current);
