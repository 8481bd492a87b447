#pragma once

// What the offline-credential tests share: PIN hashing at a cost that takes microseconds (the
// device's own setting takes a noticeable time per PIN) and one day in the clock's units.

#include "features/auth/offline_credentials.h"

#include <chrono>

inline const Argon2Params cheap{64, 1, 1};
inline constexpr auto day = std::chrono::duration_cast<Microseconds>(std::chrono::hours(24));
