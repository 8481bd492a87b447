#pragma once

// The small app-wide state values of a generation.

#include "core/registry.h"

#include <QString>

#include <optional>

// The service refused the stored session token; the status strip offers signing in again.
inline const StateProvider<bool> sessionRefusedProvider{"sessionRefused", false};
// The signed-in user's name, written into records that say who did something.
inline const StateProvider<std::optional<QString>> cashierNameProvider{"cashierName", std::nullopt};
// Each change asks the boot screen to sign out.
inline const StateProvider<int> signOutRequestProvider{"signOutRequest", 0};
